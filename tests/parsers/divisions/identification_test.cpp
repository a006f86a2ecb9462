/*
 * Checks the reading of the IDENTIFICATION DIVISION into a division node whose metadata holds the
 * program name and the comment entries. Source text is lexed from its header on and parsed, and
 * the tests compare the metadata and the first token left unread. Error handling has two modes: a
 * parser without a host throws ParseError at the first fault, while one with a host records a
 * missing period there and reads on. Columns matter in the source strings, because a comment entry
 * ends at a line that starts in Area A.
 */
#include "ferrowick/parsers/divisions/identification.h"

#include <gtest/gtest.h>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/json.h"
#include "../statements/tokenkit.h"
#include "parsers/divisions/driverkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using ::ferrowick::testkit::lex;

// The metadata of the division parsed from `source` (which starts with the header).
Json parse_metadata(std::string_view source, std::string* left = nullptr) {
    TokenStream stream = lex(source);
    // No host is passed, so a syntax error leaves this helper as an exception; the Errors test
    // relies on that.
    models::NodePtr node = IdentificationDivisionParser().parse(stream);
    if (left != nullptr) *left = ::ferrowick::testkit::next_value(stream);
    // Returned by value, so the result stays valid after the node is gone.
    return node->metadata();
}

// The attributes after the name, such as INITIAL, COMMON or RECURSIVE, may come with or without IS
// and PROGRAM, and none of them may leak into the name. A quoted name loses its quotes, and a bare
// IS before the period is accepted.
TEST(IdentificationDivision, ProgramIdForms) {
    const char* forms[] = {
        "PROGRAM-ID. PAYROLL.",
        "PROGRAM-ID.\n    PAYROLL.",
        "PROGRAM-ID. 'PAYROLL'.",
        "PROGRAM-ID. PAYROLL IS INITIAL.",
        "PROGRAM-ID. PAYROLL IS COMMON.",
        "PROGRAM-ID. PAYROLL IS COMMON IS INITIAL.",
        "PROGRAM-ID. PAYROLL IS.",
        "PROGRAM-ID. PAYROLL INITIAL.",
        "PROGRAM-ID. PAYROLL COMMON INITIAL PROGRAM.",
        "PROGRAM-ID. PAYROLL IS INITIAL PROGRAM.",
        "PROGRAM-ID. PAYROLL IS RECURSIVE.",
        "PROGRAM-ID. PAYROLL RECURSIVE PROGRAM.",
        "PROGRAM-ID. PAYROLL IS INITIAL COMMON PROGRAM.",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        Json metadata = parse_metadata(std::string("IDENTIFICATION DIVISION.\n") + form + "\n");
        EXPECT_EQ(metadata["program_id"], "PAYROLL");
    }
    // Keywords match in any case, but the name keeps the spelling of the source.
    EXPECT_EQ(parse_metadata("id division.\nprogram-id. payroll.\n")["program_id"], "payroll");
    // A second PROGRAM-ID replaces the first and is not an error.
    EXPECT_EQ(parse_metadata("ID DIVISION.\nPROGRAM-ID. A.\nPROGRAM-ID. B.\n")["program_id"], "B");
}

// All seven keys are present even when their paragraph is not, with null as the value. The
// author's continuation line is indented, so it belongs to the entry and is joined with one space.
TEST(IdentificationDivision, TheMapHoldsTheSevenEntriesInOrder) {
    std::string left;
    Json metadata = parse_metadata(
        "IDENTIFICATION DIVISION.\nPROGRAM-ID. P1.\nAUTHOR. J SMITH\n    AND CO.\nDATE-WRITTEN. JAN 1 2024.\n"
        "ENVIRONMENT DIVISION.\n",
        &left);
    EXPECT_EQ(support::dumps(metadata),
              "{\"program_id\": \"P1\", \"author\": \"J SMITH AND CO\", \"installation\": null, \"date_written\": "
              "\"JAN 1 2024\", \"date_compiled\": null, \"remarks\": null, \"security\": null}");
    EXPECT_EQ(left, "ENVIRONMENT");
}

TEST(IdentificationDivision, CommentEntriesEndAtTheNextLineInAreaA) {
    struct Case {
        const char* body;
        const char* key;
        Json expected;
    } cases[] = {
        // No period: the value ends with its line, INSTALLATION starts in Area A.
        {"AUTHOR. JOHN\nINSTALLATION. HQ.\n", "author", "JOHN"},
        {"AUTHOR. JOHN\nINSTALLATION. HQ.\n", "installation", "HQ"},
        // The period ends the value; the rest of the entry is dropped.
        {"AUTHOR. J. SMITH.\n", "author", "J"},
        {"AUTHOR.\nSECURITY. NONE.\n", "author", ""},
        // Indented deeper than the header: no comment entry, the value runs to the period.
        {"   AUTHOR. JOHN\n   INSTALLATION. HQ.\n", "author", "JOHN INSTALLATION"},
        // A division header in Area B inside a comment entry is documentation.
        {"REMARKS. SEE\n    DATA DIVISION.\n    TEXT.\n", "remarks", "SEE DATA DIVISION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // PROGRAM-ID goes in front of each body because the division is rejected without it.
        Json metadata = parse_metadata(std::string("IDENTIFICATION DIVISION.\nPROGRAM-ID. P1.\n") + c.body);
        // A paragraph with no text gives an empty string, as for "AUTHOR." followed by SECURITY;
        // null is kept for a paragraph that is absent.
        EXPECT_EQ(metadata[c.key], c.expected);
    }
}

// REMARKS ends at the period after SEE, so the indented PROCEDURE DIVISION falls in the part of
// the entry that is skipped. Reading SECURITY afterwards proves the division was still open; the
// DATA header in column 1 closes it.
TEST(IdentificationDivision, ADivisionHeaderInAreaBInsideACommentEntryDoesNotEndTheDivision) {
    std::string left;
    Json metadata = parse_metadata(
        "IDENTIFICATION DIVISION.\nPROGRAM-ID. P1.\nREMARKS. SEE.\n    PROCEDURE DIVISION.\n    DISPLAY X.\n"
        "SECURITY. NONE.\nDATA DIVISION.\n",
        &left);
    EXPECT_EQ(metadata["remarks"], "SEE");
    EXPECT_EQ(metadata["security"], "NONE");
    EXPECT_EQ(left, "DATA");
}

TEST(IdentificationDivision, Errors) {
    struct Case {
        const char* body;
        const char* message;
        std::optional<std::int64_t> line;
    } cases[] = {
        {"PROGRAM-ID PAYROLL.\n", "Expected '.' after PROGRAM-ID keyword", 2},
        {"PROGRAM-ID.", "Expected program name after PROGRAM-ID.", std::nullopt},
        {"PROGRAM-ID. .\n", "Expected program name after PROGRAM-ID.", std::nullopt},
        {"PROGRAM-ID.\n  PAYROLL IS FOO.\n", "Expected '.' after program name 'PAYROLL'", 3},
        {"PROGRAM-ID. PAYROLL\nAUTHOR. X.\n", "Expected '.' after program name 'PAYROLL'", 2},
        {"AUTHOR. X.\n", "PROGRAM-ID is mandatory in IDENTIFICATION DIVISION", std::nullopt},
        {"DATA DIVISION.\n", "PROGRAM-ID is mandatory in IDENTIFICATION DIVISION", std::nullopt},
        {"PROGRAM-ID. P1.\nAUTHOR JOHN.\n", "Expected '.' after clause keyword", 3},
        {"PROGRAM-ID. P1.\nAUTHOR", "Expected '.' after clause keyword", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            parse_metadata(std::string("IDENTIFICATION DIVISION.\n") + c.body);
            // Reached only if nothing was thrown; without it such a row would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const plugins::ParseError& error) {
            // Converted to a string so that the texts are compared and not two pointers.
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.line_number, c.line);
        }
    }
}

// With a host a missing period is an error on its paragraph: the name and the other
// paragraphs stay.
TEST(IdentificationDivision, AMissingPeriodCostsOnlyItsParagraphWithAHost) {
    // The rows repeat the three missing-period errors that are thrown when there is no host.
    struct Case {
        const char* body;
        const char* message;
        std::int64_t line;
        const char* author;
    } cases[] = {
        {"PROGRAM-ID. P1.\nAUTHOR JOHN SMITH.\nINSTALLATION. HQ.\n", "Expected '.' after clause keyword", 3, "JOHN SMITH"},
        {"PROGRAM-ID P1.\nAUTHOR. A.\nINSTALLATION. HQ.\n", "Expected '.' after PROGRAM-ID keyword", 2, "A"},
        {"PROGRAM-ID. P1\nAUTHOR. A.\nINSTALLATION. HQ.\n", "Expected '.' after program name 'P1'", 2, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TokenStream stream = lex(std::string("IDENTIFICATION DIVISION.\n") + c.body);
        // Collects the errors that would otherwise be thrown.
        testkit::WarningHost host;
        const Json metadata = IdentificationDivisionParser(&host).parse(stream)->metadata();
        // Exactly one error: recovery must not cause follow-on errors in the later paragraphs. It
        // also guards the access to errors[0].
        ASSERT_EQ(host.errors.size(), 1U);
        EXPECT_EQ(std::string(host.errors[0].what()), c.message);
        EXPECT_EQ(host.errors[0].line_number, c.line);
        EXPECT_EQ(metadata["program_id"], "P1");
        // In the first row the period after AUTHOR is missing, and the value still starts right
        // after the keyword.
        EXPECT_EQ(metadata["author"], c.author);
        EXPECT_EQ(metadata["installation"], "HQ");
    }
}

// Calls the node builder directly with a partial map. The node takes the seven known keys in fixed
// order, fills the absent ones with null and leaves out "extra".
TEST(IdentificationDivision, TheNodeTakesMissingKeysAsNull) {
    Json content = Json::object();
    content["program_id"] = "X";
    content["extra"] = 1;
    models::NodePtr node =
        IdentificationDivisionParser()._create_ast_node(nullptr, content, models::SourceLocation(3, 8));
    auto division = std::dynamic_pointer_cast<models::CobolDivision>(node);
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->division_name(), "IDENTIFICATION");
    EXPECT_EQ(support::dumps(node->metadata()),
              "{\"program_id\": \"X\", \"author\": null, \"installation\": null, \"date_written\": null, "
              "\"date_compiled\": null, \"remarks\": null, \"security\": null}");
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
