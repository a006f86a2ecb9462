// The ENVIRONMENT DIVISION driver: its two sections through their readers, the SELECT entries
// as SelectStatement nodes, stray words, and where the division ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parser.h"
#include "ferrowick/parsers/divisions/environment.h"
#include "ferrowick/support/json.h"
#include "parsers/divisions/driverkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::WarningHost;

// Holds what a parse leaves behind, so that a test can check the tree, the warnings, the section
// callback and the stop position of one run together.
struct Parsed {
    std::shared_ptr<models::CobolDivision> division;
    std::vector<std::string> warnings;
    // The callback's arguments in call order. A nullopt entry stands for leaving the last section,
    // so it follows the section names.
    std::vector<std::optional<std::string>> sections_entered;
    // Text of the token the parser left unread; empty at the end of input.
    std::string next;
};

Parsed parse_environment(const std::string& body) {
    testkit::LexedText text = testkit::lex_free("ENVIRONMENT DIVISION.\n" + body);
    WarningHost host;
    Parsed parsed;
    // The callback writes into `parsed` by reference, which works because `parsed` is declared
    // before the parser and so outlives it.
    EnvironmentDivisionParser parser(
        &host, [&](const std::optional<std::string>& section) { parsed.sections_entered.push_back(section); });
    // The cast gives null when the parser returns some other node type, so a test has to check the
    // pointer before relying on it.
    parsed.division = std::dynamic_pointer_cast<models::CobolDivision>(parser.parse(text.stream));
    parsed.warnings = host.warnings;
    parsed.next = text.next_value();
    return parsed;
}

TEST(EnvironmentDivision, SectionsAndSelectNodes) {
    const Parsed parsed = parse_environment(
        "CONFIGURATION SECTION.\n"
        "SOURCE-COMPUTER. IBM-3090.\n"
        "SPECIAL-NAMES.\n"
        "    C01 IS NEW-PAGE\n"
        "    CLASS HEX-DIGIT IS '0' THRU '9' 'A' THRU 'F'.\n"
        "INPUT-OUTPUT SECTION.\n"
        "FILE-CONTROL.\n"
        "    SELECT OPTIONAL IN-FILE ASSIGN TO UT-S-INFILE\n"
        "        ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC\n"
        "        RECORD KEY IS IN-KEY FILE STATUS IS WS-FS.\n"
        "    SELECT OUT-FILE ASSIGN TO OUTFILE.\n"
        "I-O-CONTROL.\n"
        "    SAME RECORD AREA FOR IN-FILE OUT-FILE.\n"
        "DATA DIVISION.\n");
    // front() is evaluated only when the check fails, that is, when there is at least one warning
    // to show.
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    EXPECT_EQ(parsed.next, "DATA");
    std::vector<std::string> names;
    for (const auto& [name, section] : parsed.division->section_table()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"CONFIGURATION", "INPUT-OUTPUT"}));
    EXPECT_EQ(parsed.sections_entered,
              (std::vector<std::optional<std::string>>{"CONFIGURATION", "INPUT-OUTPUT", std::nullopt}));

    const Json special = parsed.division->find_section("CONFIGURATION")->get_metadata("special_names");
    EXPECT_EQ(special["mnemonic_definitions"][0]["mnemonic_name"], "NEW-PAGE");
    EXPECT_EQ(special["class_definitions"][0]["name"], "HEX-DIGIT");

    // The search goes by the base type name and still finds the SELECT nodes. The SAME RECORD AREA
    // entry of I-O-CONTROL adds none, hence two.
    const auto statements = parsed.division->find_all_by_type("Statement");
    ASSERT_EQ(statements.size(), 2U);
    const auto first = std::dynamic_pointer_cast<models::statements::SelectStatement>(statements[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->file_name, "IN-FILE");
    EXPECT_TRUE(first->is_optional);
    EXPECT_EQ(first->organization, "INDEXED");
    EXPECT_EQ(first->access_mode, "DYNAMIC");
    EXPECT_EQ(first->record_key, "IN-KEY");
    EXPECT_EQ(first->file_status, "WS-FS");
    EXPECT_EQ(first->location->line, 9);
    EXPECT_EQ(first->section_name(), "INPUT-OUTPUT");
    EXPECT_EQ(first->division_name(), "ENVIRONMENT");
    EXPECT_EQ(std::dynamic_pointer_cast<models::statements::SelectStatement>(statements[1])->file_name, "OUT-FILE");
    EXPECT_EQ(parsed.division->get_metadata("select_count"), 2);
}

TEST(EnvironmentDivision, StrayWordsAndEnds) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t warnings;
        std::string next;
    };
    // The junk case has two sentences but expects one warning, so reporting goes by the run of
    // stray words and not by the word or sentence. The last case has neither a closing period nor
    // a following header: the end of input must close the entry, the section and the division
    // without a warning.
    const std::vector<Case> cases = {
        {"empty division", "PROCEDURE DIVISION.\n", 0, "PROCEDURE"},
        {"words outside any section, reported once", "SOME JUNK HERE. AND MORE.\nDATA DIVISION.\n", 1, "DATA"},
        {"END PROGRAM ends it", "END PROGRAM P.\n", 0, "END"},
        {"end of input", "INPUT-OUTPUT SECTION.\nFILE-CONTROL.\n SELECT F ASSIGN TO X", 0, ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse_environment(c.body);
        // Stops the whole test at a null division; the case name in the message tells which row it
        // was.
        ASSERT_NE(parsed.division, nullptr) << c.name;
        EXPECT_EQ(parsed.warnings.size(), c.warnings) << c.name;
        EXPECT_EQ(parsed.next, c.next) << c.name;
    }
}

TEST(EnvironmentDivision, ThroughTheFrontEnd) {
    const ParseResult result = parse_cobol(
        "IDENTIFICATION DIVISION.\nPROGRAM-ID. ENV.\nENVIRONMENT DIVISION.\nINPUT-OUTPUT SECTION.\nFILE-CONTROL.\n"
        "    SELECT F1 ASSIGN TO DD1.\nPROCEDURE DIVISION.\nP.\n    STOP RUN.\n");
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty());
    const auto environment = result.ast->environment_division();
    ASSERT_NE(environment, nullptr);
    // Searches by the concrete type name this time, where the first test used the base type.
    EXPECT_EQ(environment->find_all_by_type("SelectStatement").size(), 1U);
    // The SELECT entries are no statements of the PROCEDURE DIVISION.
    EXPECT_EQ(result.ast->get_all_statements()->size(), 1U);
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
