/*
 * Checks which COBOL paragraphs and sections the analyzer reports as dead, and how it counts the
 * live ones. The table test turns short procedure divisions into program models through
 * cobol_program, analyzes each and compares the dead names and the totals. In these expectations
 * life starts at the first procedure, or at unnamed main-line code, and spreads from live code
 * through PERFORM, GO TO, SORT and MERGE procedures, ALTER targets and fall-through. Further tests
 * cover the map form of a report, programs without procedures, models assembled by hand and a
 * large input.
 */
#include "ferrowick/analysis/unreachables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::cobol_program;
using testing::analysis::Lines;
using Names = std::vector<std::string>;

// Keeps report order and any repeats, so comparing the result with a literal list also checks the
// order of the dead items and that a name is reported once.
Names dead_names(const UnreachablesReport& report) {
    Names names;
    for (const UnreachablesItem& item : report.dead_items) names.push_back(item.name);
    return names;
}

struct Case {
    const char* name;
    // Source lines of the procedure division: names start at the left edge and statements are
    // indented. A row may open with statements and no name, which makes them the main line.
    Lines procedure;
    // Upper-case names in the order the report lists them, whatever case the row's source uses.
    Names dead;
    // Distinct named procedures, with sections and paragraphs both counted. MAIN, S SECTION, S1
    // and S2 give 4; two paragraphs named DUP beside MAIN give 2; main-line statements without a
    // name add nothing.
    std::int64_t total;
};

TEST(UnreachablesAnalyzer, Cases) {
    // Rows often come in pairs that differ in one rule. A GO TO within PERFORM F1 THRU F-EX still
    // returns at F-EX, so AFTER-P is dead; a GO TO from performed P1 to P3 leaves the range, so P3
    // runs on into P4 and P2 alone is dead. A section that is reached by name or is the entry
    // keeps all its paragraphs alive, even those after a GOBACK: GO TO T leaves T2 live although
    // T1 ends control.
    const Case cases[] = {
        {"single paragraph is the entry point", {"P1.", "    DISPLAY 'A'."}, {}, 1},
        {"unreferenced chain marks nothing",
         {"P1.", "    STOP RUN.", "P2.", "    DISPLAY 'B'.", "P3.", "    DISPLAY 'C'."}, {"P2", "P3"}, 3},
        {"fall-through until GOBACK",
         {"P1.", "    DISPLAY 'A'.", "P2.", "    GOBACK.", "P3.", "    DISPLAY 'C'."}, {"P3"}, 3},
        {"STOP RUN in the middle stops fall-through",
         {"P1.", "    STOP RUN.", "    DISPLAY 'X'.", "P2.", "    DISPLAY 'B'."}, {"P2"}, 2},
        {"STOP RUN inside IF does not",
         {"P1.", "    IF 1 = 1", "        STOP RUN", "    END-IF.", "P2.", "    DISPLAY 'B'."}, {}, 2},
        {"STOP literal, EXIT, GO TO DEPENDING and GO TO without target fall through",
         {"P1.", "    STOP 'LIT'.", "P2.", "    EXIT.", "P3.", "    GO TO P4 P5 DEPENDING ON X.", "P4.",
          "    DISPLAY 'D'.", "P5.", "    EXIT PROGRAM.", "P6.", "    DISPLAY 'F'."},
         {"P6"}, 6},
        {"GO TO with a target ends control",
         {"P1.", "    GO TO P3.", "P2.", "    DISPLAY 'B'.", "P3.", "    STOP RUN."}, {"P2"}, 3},
        {"lower-case PERFORM marks the upper-cased name",
         {"MAIN.", "    PERFORM para-a.", "    STOP RUN.", "para-a.", "    GOBACK.", "para-b.", "    EXIT."},
         {"PARA-B"}, 3},
        {"THRU range marks its interior",
         {"MAIN.", "    PERFORM A THRU C.", "    STOP RUN.", "A.", "    EXIT.", "B.", "    EXIT.", "C.", "    GOBACK.",
          "D.", "    EXIT."},
         {"D"}, 5},
        {"inverted THRU range marks only its ends",
         {"MAIN.", "    PERFORM A THRU C.", "    STOP RUN.", "C.", "    GOBACK.", "B.", "    GOBACK.", "A.", "    GOBACK."},
         {"B"}, 4},
        {"THRU to no procedure marks the start only",
         {"MAIN.", "    PERFORM A THRU NOWHERE.", "    STOP RUN.", "A.", "    GOBACK.", "B.", "    GOBACK."}, {"B"}, 3},
        {"THRU range into a section marks the whole section",
         {"MAIN.", "    PERFORM A THRU S1.", "    STOP RUN.", "A.", "    GOBACK.", "S SECTION.", "S1.", "    GOBACK.",
          "S2.", "    GOBACK."},
         {}, 5},
        {"PERFORM of a section marks its paragraphs",
         {"MAIN.", "    PERFORM S.", "    STOP RUN.", "S SECTION.", "S1.", "    GOBACK.", "S2.", "    GOBACK."}, {}, 4},
        {"a performed paragraph keeps its section, not its siblings",
         {"MAIN.", "    PERFORM S2.", "    STOP RUN.", "S SECTION.", "S1.", "    GOBACK.", "S2.", "    GOBACK."},
         {"S1"}, 4},
        {"GO TO DEPENDING marks every target and falls through",
         {"MAIN.", "    GO TO X Y Z DEPENDING ON WS-I.", "NEXT-P.", "    STOP RUN.", "X.", "    GOBACK.", "Y.",
          "    GOBACK.", "Z.", "    GOBACK."},
         {}, 5},
        {"ALTER marks the new target, not the altered paragraph; a GO TO in dead code marks nothing",
         {"MAIN.", "    ALTER P1 TO PROCEED TO P5.", "    STOP RUN.", "P1.", "    GO TO P2.", "P2.", "    GOBACK.",
          "P5.", "    GOBACK."},
         {"P1", "P2"}, 4},
        {"SORT procedures with THRU; MERGE output only",
         {"MAIN.", "    SORT SF ON ASCENDING KEY K", "        INPUT PROCEDURE S1 THRU S3", "        OUTPUT PROCEDURE O1.",
          "    MERGE MF ON ASCENDING KEY K USING F1 F2", "        OUTPUT PROCEDURE O2.", "    STOP RUN.", "S1.", "    GOBACK.",
          "S2.", "    GOBACK.", "S3.", "    GOBACK.", "O1.", "    GOBACK.", "O2.", "    GOBACK.", "O3.", "    GOBACK."},
         {"O3"}, 7},
        {"ENTRY with a name marks its paragraph",
         {"MAIN.", "    GOBACK.", "ALT-ENTRY.", "    ENTRY 'ALTPGM'.", "    GOBACK.", "DEAD.", "    GOBACK."}, {"DEAD"},
         3},
        {"PERFORM of no procedure counts nothing", {"MAIN.", "    PERFORM GHOST.", "    STOP RUN."}, {}, 1},
        {"a first section is the entry point and marks its paragraphs",
         {"S SECTION.", "S1.", "    GOBACK.", "S2.", "    GOBACK.", "T SECTION.", "T1.", "    GOBACK."}, {"T", "T1"}, 5},
        {"a section header falls into its first paragraph",
         {"MAIN.", "    GO TO T.", "S SECTION.", "S1.", "    GOBACK.", "T SECTION.", "T1.", "    GOBACK.", "T2.",
          "    GOBACK."},
         {"S", "S1"}, 6},
        {"two paragraphs of one name count once",
         {"MAIN.", "    STOP RUN.", "DUP.", "    GOBACK.", "DUP.", "    DISPLAY 'X'."}, {"DUP"}, 2},
        {"the main line is the entry and is not counted",
         {"    PERFORM INIT-P.", "    IF WS-X = 1 PERFORM WORK-P END-IF.", "    STOP RUN.", "INIT-P.", "    EXIT.",
          "WORK-P.", "    EXIT.", "UNUSED-P.", "    EXIT."},
         {"UNUSED-P"}, 3},
        {"a performed paragraph returns: it passes nothing on",
         {"MAIN.", "    PERFORM P1.", "    STOP RUN.", "P1.", "    DISPLAY 'A'.", "P2.", "    DISPLAY 'B'."}, {"P2"}, 3},
        {"a GO TO inside a PERFORM THRU range returns at the range's end",
         {"MAIN.", "    PERFORM F1 THRU F-EX.", "    STOP RUN.", "F1.", "    IF WS-X = 1 GO TO F2 END-IF.", "    GO TO F-EX.",
          "F2.", "    DISPLAY 'F2'.", "F-EX.", "    EXIT.", "AFTER-P.", "    DISPLAY 'A'."},
         {"AFTER-P"}, 5},
        {"a GO TO out of a performed paragraph runs on in sequence",
         {"MAIN.", "    PERFORM P1.", "    STOP RUN.", "P1.", "    GO TO P3.", "P2.", "    DISPLAY 'B'.", "P3.",
          "    DISPLAY 'C'.", "P4.", "    DISPLAY 'D'."},
         {"P2"}, 5},
        {"declarative sections are reached, and their STOP RUN hides nothing",
         {"DECLARATIVES.", "D1 SECTION.", "    USE AFTER ERROR PROCEDURE ON F1.", "D1-P.", "    STOP RUN.",
          "END DECLARATIVES.", "M SECTION.", "M1.", "    PERFORM M2.", "    STOP RUN.", "M2.", "    EXIT."},
         {}, 5},
    };
    for (const Case& c : cases) {
        auto program = cobol_program(c.procedure, {"01  WS-X  PIC 9."});
        // The dereference below needs a program. A failed ASSERT leaves the whole test, so later
        // rows do not run, while the EXPECT checks let the loop go on; c.name tells which row
        // failed.
        ASSERT_TRUE(program) << c.name;
        const UnreachablesReport report = UnreachablesAnalyzer().analyze(*program);
        EXPECT_EQ(dead_names(report), c.dead) << c.name;
        EXPECT_EQ(report.total_procedures, c.total) << c.name;
        // Each counted procedure is either referenced or dead, never both or neither. In the DUP
        // row that is 1 + 1 = 2. The cast keeps the sum signed, like the total.
        EXPECT_EQ(report.referenced_procedures + static_cast<std::int64_t>(report.dead_count()), c.total) << c.name;
    }
}

TEST(UnreachablesAnalyzer, EmptyReportAndItsMap) {
    // Has no divisions at all, so the analyzer must cope without a procedure division.
    auto program = std::make_shared<models::CobolProgram>("EMPTY", models::SourceLocation(1, 8));
    const UnreachablesReport report = UnreachablesAnalyzer().analyze(*program);
    EXPECT_FALSE(report.has_unreachables());
    // Compares the full text, so key order and spacing are fixed as well as the values.
    EXPECT_EQ(support::dumps(report.to_dict()),
              R"({"unreachables": [], "summary": {"total_procedures": 0, "referenced_procedures": 0, "dead_procedures": 0}})");
    // A procedure division with no paragraphs must give the same report as none: equal to a
    // default-constructed one.
    program->add_division(std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(2, 8)));
    EXPECT_EQ(UnreachablesAnalyzer().analyze(*program), UnreachablesReport{});
}

TEST(UnreachablesAnalyzer, ItemMapsAndFindUnreachables) {
    auto program = cobol_program({"MAIN.", "    STOP RUN.", "lost-para.", "    DISPLAY 'X'."});
    // Goes through the program's own method instead of an analyzer object.
    const UnreachablesReport report = program->find_unreachables();
    // Must stop the test on failure, because dead_items[0] is read next.
    ASSERT_EQ(report.dead_count(), 1u);
    EXPECT_EQ(support::dumps(report.dead_items[0].to_dict()),
              R"({"name": "LOST-PARA", "type": "PARAGRAPH", "location": {"line": 8, "column": 8}})");
    EXPECT_EQ(report.to_dict()["summary"]["dead_procedures"], 1);
}

// Hand-built models: "." paragraphs, a PERFORM in a contained program (which cannot run the
// outer program's paragraphs), and reuse of one analyzer.
TEST(UnreachablesAnalyzer, HandBuiltModels) {
    using namespace models;
    // Returns a fresh program on each call, with equal content for equal arguments. Every
    // paragraph ends in GOBACK, so nothing falls through and TARGET can be live only if something
    // refers to it.
    auto build = [](const std::string& name, bool with_contained) {
        auto program = std::make_shared<CobolProgram>(name, SourceLocation(1, 8));
        auto division = std::make_shared<CobolDivision>("PROCEDURE", SourceLocation(2, 8));
        // Each paragraph takes two lines, its header and its GOBACK: MAIN is at 3, "." at 5 and
        // TARGET at 7.
        int line = 3;
        for (const char* paragraph_name : {"MAIN", ".", "TARGET"}) {
            auto paragraph = std::make_shared<CobolParagraph>(paragraph_name, SourceLocation(line++, 8));
            paragraph->add_statement(std::make_shared<statements::GobackStatement>(SourceLocation(line++, 12)));
            division->add_paragraph(paragraph);
        }
        program->add_division(division);
        if (with_contained) {
            auto inner = std::make_shared<CobolProgram>("INNER", SourceLocation(20, 8));
            auto inner_division = std::make_shared<CobolDivision>("PROCEDURE", SourceLocation(21, 8));
            auto paragraph = std::make_shared<CobolParagraph>("IN-MAIN", SourceLocation(22, 8));
            auto perform = std::make_shared<statements::PerformStatement>(SourceLocation(23, 12));
            // Lower case on purpose of the match: PERFORM names are compared upper-cased, so a
            // lookup that crossed into the outer program would find TARGET and drop it from the
            // dead list.
            perform->set_target_paragraph("target");
            paragraph->add_statement(perform);
            inner_division->add_paragraph(paragraph);
            inner->add_division(inner_division);
            program->add_contained_program(inner);
        }
        return program;
    };
    UnreachablesAnalyzer analyzer;
    // The temporary program is gone after this statement, yet the report is read below, so a
    // report must not depend on the program staying alive.
    const UnreachablesReport plain = analyzer.analyze(*build("A", false));
    EXPECT_EQ(dead_names(plain), Names{"TARGET"});
    EXPECT_EQ(plain.total_procedures, 2);  // "." is neither counted nor reported
    EXPECT_EQ(dead_names(analyzer.analyze(*build("B", true))), Names{"TARGET"});
    // The shared analyzer has already handled two programs; matching a new analyzer's report shows
    // that no marks or counts carry over between calls.
    EXPECT_EQ(analyzer.analyze(*build("A", false)), UnreachablesAnalyzer().analyze(*build("A", false)));
}

TEST(UnreachablesAnalyzer, ThruRangesOfManyPerformsStayLinear) {
    Lines lines{"MAIN."};
    // Walking the full range for each statement would take 3000 × 3000 = 9 million visits, against
    // 3000 when a range already marked is not walked again.
    for (int i = 0; i < 3000; ++i) lines.push_back("    PERFORM P0 THRU P2999.");
    lines.push_back("    STOP RUN.");
    for (int i = 0; i < 3000; ++i) {
        lines.push_back("P" + std::to_string(i) + ".");
        // Ends control in each paragraph, so P1 to P2999 owe their life to the THRU range and
        // P2999 does not fall into DEAD.
        lines.push_back("    GOBACK.");
    }
    lines.push_back("DEAD.");
    lines.push_back("    GOBACK.");
    const UnreachablesReport report = UnreachablesAnalyzer().analyze(*cobol_program(lines));
    EXPECT_EQ(dead_names(report), Names{"DEAD"});
    // MAIN plus the 3000 paragraphs of the range; repeated PERFORMs do not raise the count.
    EXPECT_EQ(report.referenced_procedures, 3001);
}

}  // namespace
}  // namespace ferrowick::analysis
