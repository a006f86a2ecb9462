#include "ferrowick/analysis/modelreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "analysis/cobolkit.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/analysis/routegraph.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::cobol_program;

struct EndCase {
    const char* statement;
    std::optional<std::string> kind;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.statement; }

class PathEndKind : public ::testing::TestWithParam<EndCase> {};

// The last statement of the case (the one before the DISPLAY that follows it), after the
// dynamic CALL tracker has run.
TEST_P(PathEndKind, OfTheCasesLastStatement) {
    const EndCase& c = GetParam();
    auto program = cobol_program({"    " + std::string(c.statement), "    DISPLAY 'AFTER'.", "NEXT-PARA.",
                                  "    STOP RUN."},
                                 {"01 WS-ABEND PIC X(8) VALUE 'CEE3ABD'.", "01 WS-PROG PIC X(8) VALUE 'CEE3ABD'.",
                                  "01 WS-IN PIC X(8)."});
    ASSERT_NE(program, nullptr);
    DynamicCallAnalyzer().analyze(*program);
    const auto& statements = detail::statements_of(*program);
    const auto display = std::find_if(statements.begin(), statements.end(),
                                      [](const auto& statement) { return statement->statement_type == "DISPLAY"; });
    ASSERT_TRUE(display != statements.begin() && display != statements.end());
    EXPECT_EQ(path_end_kind(**(display - 1)), c.kind);
}

const EndCase END_CASES[] = {
    {"STOP RUN.", "STOP RUN"},
    {"STOP 'WAIT'.", std::nullopt},
    {"GOBACK.", "GOBACK"},
    {"EXIT PROGRAM.", "EXIT PROGRAM"},
    {"EXIT PARAGRAPH.", std::nullopt},
    {"EXEC CICS RETURN END-EXEC.", "EXEC CICS RETURN"},
    {"EXEC CICS XCTL PROGRAM('NEXT') END-EXEC.", "EXEC CICS XCTL"},
    {"EXEC CICS LINK PROGRAM('SUB') END-EXEC.", std::nullopt},
    {"CALL 'CEE3ABD' USING WS-IN.", "CALL CEE3ABD"},
    {"CALL \"ilboabn0\".", "CALL ILBOABN0"},
    {"CALL 'SUBPROG'.", std::nullopt},
    // A dynamic CALL whose every possible target is an abend service ends the path...
    {"CALL WS-ABEND.", "CALL CEE3ABD"},
    // ...but not one that may also take a value the tracker does not know.
    {"MOVE WS-IN TO WS-PROG CALL WS-PROG.", std::nullopt},
    {"CALL WS-IN.", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Statements, PathEndKind, ::testing::ValuesIn(END_CASES));

// The route graph marks a dynamic abend CALL as a way out, as the I/O order walk ends its path.
TEST(PathEndKind, RouteGraphTakesADynamicAbendCallAsAnEnd) {
    auto program = cobol_program({"MAIN-P.", "    CALL WS-ABEND.", "NEXT-P.", "    DISPLAY 'X'."},
                                 {"01 WS-ABEND PIC X(8) VALUE 'CEE3AB2'."});
    ASSERT_NE(program, nullptr);
    DynamicCallAnalyzer().analyze(*program);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    ASSERT_FALSE(report.nodes.empty());
    const auto main = std::find_if(report.nodes.begin(), report.nodes.end(),
                                   [](const routegraph::FlowNode& node) { return node.name == "MAIN-P"; });
    ASSERT_NE(main, report.nodes.end());
    EXPECT_TRUE(main->has_abend);
    EXPECT_EQ(main->exit_statement_kind, "CALL CEE3AB2");
}

}  // namespace
}  // namespace ferrowick::analysis
