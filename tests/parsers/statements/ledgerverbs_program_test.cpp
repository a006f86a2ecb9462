// The arithmetic, light-verb, SORT/MERGE and INITIALIZE/INSPECT parsers inside a whole
// program read by the front end: every statement lands in its paragraph as its own node,
// without errors, and no paragraph is swallowed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parser.h"
#include "ledgerkit.h"

namespace ferrowick::parsers::statements {
namespace {

namespace ms = models::statements;

// Text starts in column 8 for headers and column 12 for statements, as in fixed-format COBOL. The
// ADD of 4000-OUT has no period before the next paragraph header; the warning count at the end of
// the test depends on that, so adding a period would break it. SRT-F, OUT-F and the other file
// names have no declaration, yet the test expects no errors.
const char* const PROGRAM =
    "       IDENTIFICATION DIVISION.\n"
    "       PROGRAM-ID. LEDGER.\n"
    "       DATA DIVISION.\n"
    "       WORKING-STORAGE SECTION.\n"
    "       01  WS-A        PIC 9(5).\n"
    "       01  WS-B        PIC 9(5).\n"
    "       01  WS-C        PIC 9(5).\n"
    "       01  WS-T        PIC X(20).\n"
    "       PROCEDURE DIVISION.\n"
    "       1000-SUMS.\n"
    "           ADD 1 TO WS-A ROUNDED\n"
    "               ON SIZE ERROR DISPLAY 'OVER'\n"
    "           END-ADD\n"
    "           SUBTRACT WS-B FROM WS-A GIVING WS-C\n"
    "           MULTIPLY 2 BY WS-A\n"
    "           DIVIDE WS-A BY 3 GIVING WS-B REMAINDER WS-C\n"
    "           COMPUTE WS-C ROUNDED = (WS-A + WS-B) ** 2\n"
    "                                  - FUNCTION MAX(WS-A, 1)\n"
    "           .\n"
    "       2000-TEXT.\n"
    "           INITIALIZE WS-T REPLACING ALPHANUMERIC BY SPACES\n"
    "           INSPECT WS-T TALLYING WS-A FOR ALL SPACES\n"
    "                   REPLACING ALL SPACES BY ZERO\n"
    "           SORT SRT-F ON ASCENDING KEY SRT-K\n"
    "               INPUT PROCEDURE 3000-IN THRU 3000-EXIT\n"
    "               GIVING OUT-F\n"
    "           MERGE SRT-F ON DESCENDING SRT-K USING IN-1 IN-2\n"
    "               OUTPUT PROCEDURE 4000-OUT\n"
    "           CONTINUE.\n"
    "       3000-IN.\n"
    "           RELEASE SRT-R FROM WS-T\n"
    "           RETURN SRT-F INTO WS-T AT END CONTINUE END-RETURN\n"
    "           ALTER 1000-SUMS TO PROCEED TO 2000-TEXT\n"
    "           CANCEL 'SUBPROG'\n"
    "           COMMIT WORK\n"
    "           ROLLBACK\n"
    "           EJECT\n"
    "           GENERATE RPT\n"
    "           EXIT PARAGRAPH.\n"
    "       3000-EXIT.\n"
    "           EXIT.\n"
    "       4000-OUT.\n"
    "           ADD WS-A TO WS-B\n"
    "       4100-NEXT.\n"
    "           GOBACK RETURNING WS-C.\n";

// Parses the program once, first compares the shape of all paragraphs, then looks into the nodes
// of selected statements.
TEST(LedgerVerbsProgram, EveryStatementLandsInItsParagraph) {
    const ParseResult result = parse_cobol(PROGRAM);
    ASSERT_TRUE(result.ast);
    // The joined messages are printed on failure, so the offending statement can be found without
    // a debugger.
    EXPECT_TRUE(result.errors.empty()) << testkit::joined(result.errors);
    std::shared_ptr<models::CobolDivision> procedure = result.ast->procedure_division();
    ASSERT_TRUE(procedure);
    // A vector of pairs rather than a map, so paragraph order and repeated names count in the
    // comparison.
    std::vector<std::pair<std::string, std::string>> paragraphs;
    // Paragraphs may hang under a section or directly under the division. Both places are read, so
    // the check doesn't depend on which one the front end uses for a program without section
    // headers; a paragraph held in both would appear twice and fail.
    for (const auto& section : procedure->section_table()) {
        for (const auto& paragraph : section.second->paragraphs) {
            paragraphs.emplace_back(paragraph->paragraph_name, testkit::class_names_of(paragraph->statements));
        }
    }
    for (const auto& paragraph : procedure->paragraphs) {
        paragraphs.emplace_back(paragraph->paragraph_name, testkit::class_names_of(paragraph->statements));
    }
    // Only the direct statements of a paragraph are listed. The DISPLAY inside ON SIZE ERROR is
    // therefore absent from 1000-SUMS, and the CONTINUE inside AT END is absent from 3000-IN,
    // where RETURN is followed at once by ALTER.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1000-SUMS", "AddStatement|SubtractStatement|MultiplyStatement|DivideStatement|ComputeStatement"},
        {"2000-TEXT", "InitializeStatement|InspectStatement|SortStatement|MergeStatement|ContinueStatement"},
        {"3000-IN",
         "ReleaseStatement|ReturnStatement|AlterStatement|CancelStatement|CommitStatement|RollbackStatement|"
         "EjectStatement|GenerateStatement|ExitStatement"},
        {"3000-EXIT", "ExitStatement"},
        {"4000-OUT", "AddStatement"},
        {"4100-NEXT", "GobackStatement"},
    };
    EXPECT_EQ(paragraphs, expected);

    auto all = result.ast->get_all_statements();
    ASSERT_TRUE(all);
    // Each block below runs only when a node of its type turns up. That the statements exist at
    // all is established by the paragraph comparison above.
    for (const ms::StatementPtr& statement : *all) {
        if (auto compute = std::dynamic_pointer_cast<ms::ComputeStatement>(statement)) {
            // The text is rebuilt from tokens with single spaces, so the line break before `-
            // FUNCTION MAX` in the source leaves no trace and parentheses and commas stand apart.
            EXPECT_EQ(compute->expression_text(), "( WS-A + WS-B ) ** 2 - FUNCTION MAX ( WS-A , 1 )");
            ASSERT_TRUE(compute->expression_tree);
            EXPECT_EQ(compute->expression_tree->class_name(), "ArithmeticExpression");
            EXPECT_TRUE(compute->rounded);
        }
        if (auto inspect = std::dynamic_pointer_cast<ms::InspectStatement>(statement)) {
            // One INSPECT carrying both phrases gets a combined type, and each phrase fills its
            // own clause list.
            EXPECT_EQ(inspect->inspect_type, "TALLYING_REPLACING");
            ASSERT_EQ(inspect->tallying_clauses.size(), 1u);
            EXPECT_EQ(inspect->tallying_clauses[0].value, "SPACES");
            // The size is asserted before indexing, since reading element 0 of an empty list would
            // be undefined behaviour.
            ASSERT_EQ(inspect->replacing_clauses.size(), 1u);
            EXPECT_EQ(inspect->replacing_clauses[0].to_value, "ZERO");
        }
        if (auto sort = std::dynamic_pointer_cast<ms::SortStatement>(statement)) {
            EXPECT_EQ(sort->input_procedure, "3000-IN");
            EXPECT_EQ(sort->input_procedure_thru, "3000-EXIT");
            EXPECT_EQ(sort->giving_files, std::vector<std::string>{"OUT-F"});
        }
        // The program has two ADD statements. The `rounded` test picks the one in 1000-SUMS; the
        // one in 4000-OUT has neither ROUNDED nor a size error phrase, so the checks inside would
        // fail on it.
        if (auto add = std::dynamic_pointer_cast<ms::AddStatement>(statement); add && add->rounded) {
            ASSERT_NE(add->on_size_error(), nullptr);
            EXPECT_EQ(testkit::class_names_of(*add->on_size_error()), "DisplayStatement");
        }
    }
    // The ADD of 4000-OUT lacks its period: the list stopped at 4100-NEXT with a warning.
    EXPECT_EQ(result.warnings.size(), 1u) << testkit::joined(result.warnings);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
