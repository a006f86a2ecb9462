/*
 * Checks which data items UnusedVariableAnalyzer reports as never referenced, and how use spreads
 * between a group and its parts. Most tests build a small program from procedure and data lines,
 * run the analyzer and compare the unused names and the total. The last test goes below that level
 * and checks the tokenizer that picks names out of raw text, together with the list of words that
 * are not identifiers.
 */
#include "ferrowick/analysis/idlefields.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/lexer.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::cobol_program;
using Names = std::vector<std::string>;

// Keeps the order of the report, so the comparisons below also check that items come in the order
// of their declaration.
Names unused_names(const UnusedVariableReport& report) {
    Names names;
    for (const UnusedVariableItem& item : report.unused_items) names.push_back(item.name);
    return names;
}

// A name inside a quoted literal is no use, so WS-QUOTED is reported although DISPLAY shows that
// text. REDEFINES works one way: it marks WS-GROUP and with it WS-CHILD as used, but not WS-R2,
// the item that carries the clause.
TEST(UnusedVariableAnalyzer, ReportsWhatNothingReferences) {
    auto program = cobol_program(
        {
            "MAIN.",
            "    MOVE WS-A TO WS-TAB (WS-IX).",
            "    IF WS-FLAG-ON DISPLAY 'WS-QUOTED' END-IF.",
            "    PERFORM VARYING WS-V FROM 1 BY 1 UNTIL WS-V > WS-LIMIT",
            "        CONTINUE",
            "    END-PERFORM.",
            "    EVALUATE TRUE WHEN WS-E = 1 CONTINUE END-EVALUATE.",
            "    STOP RUN.",
        },
        {
            "01  WS-A        PIC X.",                    // used as a source
            "01  WS-QUOTED   PIC X.",                    // only inside a literal
            "01  WS-UNUSED   PIC X.",                    // never named
            "01  FILLER      PIC X.",                    // not counted
            "01  WS-REC.",                               // used through its child
            "    05  WS-TAB  PIC X OCCURS 1 TO 9 DEPENDING ON WS-CNT.",
            "01  WS-CNT      PIC 9.",                    // named by OCCURS DEPENDING ON
            "01  WS-IX       PIC 9.",                    // a subscript
            "01  WS-FLAG     PIC X.",                    // through its level-88 name
            "    88  WS-FLAG-ON VALUE 'Y'.",
            "01  WS-GROUP.",                             // a group nobody names
            "    05  WS-CHILD PIC X.",
            "01  WS-R2 REDEFINES WS-GROUP PIC X(1).",    // names WS-GROUP: group and child used
            "01  WS-V        PIC 9.",
            "01  WS-LIMIT    PIC 9.",
            "01  WS-E        PIC 9.",
        });
    const UnusedVariableReport report = UnusedVariableAnalyzer().analyze(*program);
    EXPECT_EQ(unused_names(report), (Names{"WS-QUOTED", "WS-UNUSED", "WS-R2"}));
    // The data lines declare 16 entries; FILLER and the level-88 name WS-FLAG-ON are not counted,
    // which leaves 14.
    EXPECT_EQ(report.total_variables, 14);
    ASSERT_FALSE(report.unused_items.empty());
    EXPECT_EQ(support::dumps(report.unused_items[0].to_dict()),
              R"({"name": "WS-QUOTED", "level": 1, "section": "WORKING-STORAGE", "location": {"line": 6, "column": 8}})");
}

// Names that only clause fields of the model keep: WRITE ADVANCING, START KEY, INSPECT
// phrases, SELECT PADDING.
TEST(UnusedVariableAnalyzer, UseGoesUpToEveryAncestorAndDownToEveryDescendant) {
    auto program = cobol_program({"MAIN.", "    MOVE WS-LEAF TO WS-OUT-MID.", "    STOP RUN."},
                                 {
                                     "01  WS-TOP.",
                                     "    05  WS-MID.",
                                     "        10  WS-LEAF   PIC X.",
                                     "        10  WS-NEXT   PIC X.",
                                     "    05  WS-SIB        PIC X.",
                                     "01  WS-OUT.",
                                     "    05  WS-OUT-MID.",
                                     "        10  WS-OUT-A  PIC X.",
                                     "    05  WS-OUT-B      PIC X.",
                                 });
    const UnusedVariableReport report = UnusedVariableAnalyzer().analyze(*program);
    EXPECT_EQ(unused_names(report), (Names{"WS-NEXT", "WS-SIB", "WS-OUT-B"}));
    EXPECT_EQ(report.total_variables, 9);
}

// Each WS- item except WS-IDLE is named once, in an ADVANCING, INSPECT, TALLYING, FOR ALL or
// BEFORE position; if one of those were not searched, its item would join WS-IDLE in the result.
// OUT-REC has no declaration here and so cannot be reported.
TEST(UnusedVariableAnalyzer, ClauseFieldsReference) {
    auto program = cobol_program(
        {
            "MAIN.",
            "    WRITE OUT-REC AFTER ADVANCING WS-LINES LINES.",
            "    INSPECT WS-TEXT TALLYING WS-COUNT FOR ALL WS-CHAR",
            "        BEFORE WS-STOP.",
            "    STOP RUN.",
        },
        {"01  WS-LINES PIC 9.", "01  WS-TEXT PIC X(9).", "01  WS-COUNT PIC 9.", "01  WS-CHAR PIC X.",
         "01  WS-STOP PIC X.", "01  WS-IDLE PIC X."});
    EXPECT_EQ(unused_names(UnusedVariableAnalyzer().analyze(*program)), Names{"WS-IDLE"});
}

// A subprogram's parameters are used by its caller even when its own statements never name
// them; a LINKAGE item outside the USING list still counts as unused.
TEST(UnusedVariableAnalyzer, ProcedureDivisionUsingItemsAreUsed) {
    const std::string text = testing::analysis::fixed_format({
        "IDENTIFICATION DIVISION.",
        "PROGRAM-ID. SUBPGM.",
        "DATA DIVISION.",
        "LINKAGE SECTION.",
        "01  LK-REQUEST.",
        "    05  LK-CODE PIC X(4).",
        "01  LK-REPLY    PIC X(80).",
        "01  LK-SPARE    PIC X.",
        "PROCEDURE DIVISION USING LK-REQUEST LK-REPLY.",
        "MAIN-PARA.",
        "    GOBACK.",
    });
    ParseResult result = parse_cobol(text);
    ASSERT_NE(result.ast, nullptr);
    // A parse error could lose the USING list or an item and change the result for another reason,
    // so errors are ruled out first.
    EXPECT_TRUE(result.errors.empty());
    // LK-CODE is not named anywhere either; it counts as used because its group LK-REQUEST is in
    // the USING list.
    EXPECT_EQ(unused_names(UnusedVariableAnalyzer().analyze(*result.ast)), Names{"LK-SPARE"});
}

// With no divisions the report is still complete: an empty list and a total of 0, both present in
// the JSON.
TEST(UnusedVariableAnalyzer, ProgramsWithoutDataDivision) {
    auto program = std::make_shared<models::CobolProgram>("EMPTY", models::SourceLocation(1, 8));
    const UnusedVariableReport report = UnusedVariableAnalyzer().analyze(*program);
    EXPECT_TRUE(report.unused_items.empty());
    EXPECT_EQ(support::dumps(report.to_dict()), R"({"unused_items": [], "total_variables": 0})");
}

TEST(UnusedVariableAnalyzer, IdentifierTokensAndReservedWords) {
    using Tokens = std::unordered_set<std::string>;
    struct Row {
        std::string text;
        Tokens tokens;
    };
    // Tokens come out in upper case and, being a set, once: WS-A and ws-a are one entry. Quoted
    // text is skipped, and a quote that is never closed swallows the rest, so B is lost after
    // 'unterminated. OF stays in the result, since the tokenizer does not drop reserved words
    // itself.
    const Row rows[] = {
        {"WS-A OF WS-B (IX) ws-a", {"WS-A", "OF", "WS-B", "IX"}},
        {"'NOT-A-NAME' ws-x \"Q\" y", {"WS-X", "Y"}},
        {"A 'unterminated B", {"A"}},
        // A long token then a short one: nothing of the first stays with the second.
        {"ws-customer-account-number x", {"WS-CUSTOMER-ACCOUNT-NUMBER", "X"}},
        // Beyond ASCII the full upper-casing applies.
        {"stra\u00dfe-1 ws-a", {"STRASSE-1", "WS-A"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        // A new set for each row, because add_identifier_tokens adds to the set it is given.
        Tokens tokens;
        detail::add_identifier_tokens(row.text, tokens);
        EXPECT_EQ(tokens, row.tokens) << row.text;
    }
    // The list holds verbs as well as figurative constants, and the entries are looked up in the
    // same upper case that the tokenizer produces.
    EXPECT_TRUE(detail::NON_IDENTIFIER_WORDS().contains("MOVE"));
    EXPECT_TRUE(detail::NON_IDENTIFIER_WORDS().contains("ZEROS"));
    EXPECT_FALSE(detail::NON_IDENTIFIER_WORDS().contains("WS-A"));
}

}  // namespace
}  // namespace ferrowick::analysis
