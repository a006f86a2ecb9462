/*
 * Runs short CALL statements through the parser catalog and checks the CallStatement that comes
 * back. Two tables drive most of it: one for the target, arguments and results, one for the bodies
 * of the exception and overflow phrases. Each row is lexed by a CatalogHarness, parsed as one
 * statement and compared field by field, and then the next unread token is compared too, which
 * pins where the statement stops. The whole catalog is needed because bodies hold other statements
 * and because an argument list has to end where another verb begins. Two separate tests cover the
 * flat operand list and very deep nesting.
 */
#include "ferrowick/parsers/statements/callverb.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogkit.h"
#include "ferrowick/models/statements/call.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::CallParameter;
using models::statements::CallStatement;
using testkit::CatalogHarness;
using testkit::clause_classes;
using testkit::clause_is_children;

// One input with the fields expected from it. An unset target, returning or giving means the
// parser must leave that field empty, and left is the value of the token after the statement, with
// "" for the end of the input.
struct CallCase {
    const char* source;
    std::optional<std::string> target;
    bool dynamic;
    std::vector<CallParameter> using_parameters;
    std::optional<std::string> returning;
    std::optional<std::string> giving;
    const char* left;
    // Defaults to zero, so only rows with malformed input spell it out.
    std::size_t errors = 0;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallCase. Failures then show the COBOL text instead of the raw bytes of the struct.
void PrintTo(const CallCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class CallForms : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallForms, TargetArgumentsAndResults) {
    const CallCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<CallStatement>();
    // A fatal check, since the lines below dereference the pointer.
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->called_program, c.target);
    EXPECT_EQ(stmt->is_dynamic, c.dynamic);
    EXPECT_EQ(stmt->using_parameters, c.using_parameters);
    EXPECT_EQ(stmt->returning_parameter, c.returning);
    EXPECT_EQ(stmt->giving_parameter, c.giving);
    // Catches a parser that stops early or runs into the next statement even when all fields are
    // right.
    EXPECT_EQ(h.next(), c.left);
    EXPECT_EQ(h.host.errors.size(), c.errors);
}

// The mode of an argument that no BY phrase precedes. It differs from an explicit BY REFERENCE,
// which is recorded as "REFERENCE".
const std::optional<std::string> NO_MODE;

// A quoted target is static and loses its quotes, with a doubled quote reduced to one: "PG""M"
// becomes PG"M. A bare name such as WS-PGM is dynamic. Literal arguments do keep quotes, written
// as double quotes, so 'LIT' is expected as "LIT" in them. A missing target or a RETURNING without
// a name reports one error and still yields a statement.
INSTANTIATE_TEST_SUITE_P(
    Forms, CallForms,
    ::testing::Values(
        CallCase{"CALL 'PGMA'. X", "PGMA", false, {}, std::nullopt, std::nullopt, "X"},
        CallCase{"CALL \"PG\"\"M\" END-CALL X", "PG\"M", false, {}, std::nullopt, std::nullopt, "X"},
        CallCase{"CALL WS-PGM USING A B.", "WS-PGM", true, {{"A", NO_MODE}, {"B", NO_MODE}}, {}, {}, ""},
        // A BY phrase governs every item after it until the next one; BY may be left out.
        CallCase{"CALL 'X' USING A BY REFERENCE B BY CONTENT C, D BY VALUE 5 E CONTENT F.",
                 "X",
                 false,
                 {{"A", NO_MODE}, {"B", "REFERENCE"}, {"C", "CONTENT"}, {"D", "CONTENT"}, {"5", "VALUE"},
                  {"E", "VALUE"}, {"F", "CONTENT"}},
                 {},
                 {},
                 ""},
        CallCase{"CALL 'X' USING BY CONTENT LENGTH OF X ADDRESS OF Y OMITTED 'LIT' RETURNING R.",
                 "X",
                 false,
                 {{"LENGTH OF X", "CONTENT"}, {"ADDRESS OF Y", "CONTENT"}, {"OMITTED", "CONTENT"},
                  {"\"LIT\"", "CONTENT"}},
                 "R",
                 {},
                 ""},
        CallCase{"CALL 'X' USING TAB(I) REC OF GRP GIVING G END-CALL MOVE A TO B",
                 "X",
                 false,
                 {{"TAB ( I )", NO_MODE}, {"REC OF GRP", NO_MODE}},
                 {},
                 "G",
                 "MOVE"},
        CallCase{"call 'sub1' using by value a.", "sub1", false, {{"a", "VALUE"}}, {}, {}, ""},
        // A procedure name on a new line after a missing period ends the list.
        CallCase{"CALL 'X' USING A\nNEXT-PARA.\n", "X", false, {{"A", NO_MODE}}, {}, {}, "NEXT-PARA"},
        // The list ends before another statement.
        CallCase{"CALL 'X' USING A DISPLAY B", "X", false, {{"A", NO_MODE}}, {}, {}, "DISPLAY"},
        CallCase{"CALL USING A.", std::nullopt, false, {{"A", NO_MODE}}, {}, {}, "", 1},
        CallCase{"CALL 'X' RETURNING.", "X", false, {}, {}, {}, "", 1}));

// The operands hold the target and then the USING items in source order, so a reader of a DL/I
// call finds the function code at index 1, here DLI-GU.
TEST(CallStatementParser, DliInterfaceCallKeepsTargetAsFirstOperand) {
    CatalogHarness h("CALL 'CBLTDLI' USING DLI-GU PCB-1 IO-AREA SSA-1.");
    auto stmt = h.parse_as<CallStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->operands, (std::vector<std::string>{"CBLTDLI", "DLI-GU", "PCB-1", "IO-AREA", "SSA-1"}));
    EXPECT_EQ(stmt->statement_type, "CALL");
}

// The four lists hold the class names of the statements in each body. An empty list matches both
// an absent phrase and a phrase with no statements, because clause_classes returns an empty vector
// for either.
struct CallClauseCase {
    const char* source;
    std::vector<std::string> on_exception;
    std::vector<std::string> not_on_exception;
    std::vector<std::string> on_overflow;
    std::vector<std::string> not_on_overflow;
    const char* left;
};
void PrintTo(const CallClauseCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class CallClauses : public ::testing::TestWithParam<CallClauseCase> {};

TEST_P(CallClauses, BodiesAreChildren) {
    const CallClauseCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<CallStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(clause_classes(stmt->on_exception()), c.on_exception);
    EXPECT_EQ(clause_classes(stmt->not_on_exception()), c.not_on_exception);
    EXPECT_EQ(clause_classes(stmt->on_overflow()), c.on_overflow);
    EXPECT_EQ(clause_classes(stmt->not_on_overflow()), c.not_on_overflow);
    // The same nodes must be reachable through the clause and through the children of the CALL,
    // and they are compared by pointer. An absent clause passes.
    EXPECT_TRUE(clause_is_children(*stmt, stmt->on_exception()));
    EXPECT_TRUE(clause_is_children(*stmt, stmt->not_on_exception()));
    EXPECT_TRUE(clause_is_children(*stmt, stmt->on_overflow()));
    EXPECT_EQ(h.next(), c.left);
}

using Names = std::vector<std::string>;

// In the nested row the outer CALL must show an empty on_exception list: the handler and the first
// END-CALL belong to the call of 'Y', and the second END-CALL closes the outer one. A period after
// END-CALL is consumed as well, so that row continues at X.
INSTANTIATE_TEST_SUITE_P(
    Forms, CallClauses,
    ::testing::Values(
        CallClauseCase{"CALL 'X' ON EXCEPTION DISPLAY 'E' MOVE 1 TO A NOT ON EXCEPTION DISPLAY 'OK' END-CALL "
                       "DISPLAY 'AFTER'",
                       Names{"DisplayStatement", "MoveStatement"}, Names{"DisplayStatement"}, {}, {}, "DISPLAY"},
        CallClauseCase{"CALL WS-P USING A EXCEPTION DISPLAY 'E'. DISPLAY 'B'", Names{"DisplayStatement"}, {}, {}, {},
                       "DISPLAY"},
        CallClauseCase{"CALL 'X' NOT EXCEPTION DISPLAY 'OK' END-CALL.", {}, Names{"DisplayStatement"}, {}, {}, ""},
        // The inner CALL takes the first END-CALL and its own handler.
        CallClauseCase{"CALL 'X' ON OVERFLOW CALL 'Y' ON EXCEPTION DISPLAY 'E' END-CALL END-CALL. X", {}, {},
                       Names{"CallStatement"}, {}, "X"},
        CallClauseCase{"CALL 'X' OVERFLOW DISPLAY 'O' NOT ON OVERFLOW DISPLAY 'N'.", {}, {}, Names{"DisplayStatement"},
                       Names{"DisplayStatement"}, ""},
        // A body statement that consumes the period ends the CALL too.
        CallClauseCase{"CALL 'X' ON EXCEPTION CLOSE F1. DISPLAY 'B'", Names{"IOCloseStatement"}, {}, {}, {},
                       "DISPLAY"},
        // An empty body.
        CallClauseCase{"CALL 'X' ON EXCEPTION END-CALL DISPLAY 'B'", Names{}, {}, {}, {}, "DISPLAY"}));

// Each handler body opens another CALL, so parsing descends one level per repetition. At 5000
// levels the parser has to give up with a ParseError, which a caller can catch, while an exhausted
// stack would end the process.
TEST(CallStatementParser, DeepNestingEndsInAParseErrorNotAStackOverflow) {
    std::string source;
    for (int i = 0; i < 5000; ++i) source += "CALL 'X' ON EXCEPTION ";
    source += "DISPLAY 'DEEP'. DISPLAY 'NEXT'";
    CatalogHarness h(source);
    EXPECT_THROW(h.parse(), plugins::ParseError);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
