/*
 * Parses IF statements and checks how the words after the condition are split into THEN and ELSE
 * branches, and where the statement ends. Branches are compared by the class names of their direct
 * statements, so a nested IF counts as one entry whatever it holds. Further tests cover the
 * pairing of ELSE, recovery from conditions that cannot be parsed, and the shape of the condition
 * tree.
 */
#include "ferrowick/parsers/statements/branchverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::IfStatement;
using testkit::class_names;
using testkit::ParsedStatement;

using Names = std::vector<std::string>;
const std::string MOVE = "MoveStatement";
const std::string IF = "IfStatement";

struct IfCase {
    const char* source;
    Names then_branch;
    Names else_branch;
    const char* next;
    bool has_condition;
};

void PrintTo(const IfCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class IfForms : public ::testing::TestWithParam<IfCase> {};

TEST_P(IfForms, Branches) {
    const IfCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<IfStatement>();
    ASSERT_TRUE(node);
    EXPECT_EQ(class_names(node->then_statements), c.then_branch);
    EXPECT_EQ(class_names(node->else_statements), c.else_branch);
    EXPECT_EQ(parsed.next(), c.next);
    EXPECT_EQ(node->condition != nullptr, c.has_condition);
}

// IF consumes its own END-IF and the period that ends its sentence, so STOP comes next in most
// rows. A nested IF without END-IF shares the outer one's period. The quoted 'STOP' belongs to the
// condition and does not end it. A stray literal inside a branch ends the statement and stays in
// the stream, with the statements read before it kept.
INSTANTIATE_TEST_SUITE_P(
    Branchverb, IfForms,
    ::testing::Values(
        IfCase{"IF A = B MOVE 1 TO X. STOP", {MOVE}, {}, "STOP", true},
        IfCase{"IF A THEN MOVE 1 TO X ELSE MOVE 2 TO X END-IF. STOP", {MOVE}, {MOVE}, "STOP", true},
        IfCase{"IF A MOVE 1 TO X MOVE 2 TO Y ELSE MOVE 3 TO Z MOVE 4 TO W. STOP", {MOVE, MOVE}, {MOVE, MOVE}, "STOP",
               true},
        IfCase{"IF A THEN. STOP", {}, {}, "STOP", true},
        IfCase{"IF A ELSE MOVE 1 TO X. STOP", {}, {MOVE}, "STOP", true},
        IfCase{"IF A END-IF STOP", {}, {}, "STOP", true},
        IfCase{"IF A MOVE 1 TO X END-IF MOVE 2 TO Y", {MOVE}, {}, "MOVE", true},
        IfCase{"IF A THEN IF B THEN MOVE 1 TO X ELSE MOVE 2 TO X ELSE MOVE 3 TO X. STOP", {IF}, {MOVE}, "STOP", true},
        IfCase{"IF A THEN IF B THEN MOVE 1 TO X. STOP", {IF}, {}, "STOP", true},
        IfCase{"IF A THEN IF B THEN MOVE 1 TO X END-IF MOVE 2 TO Y END-IF STOP", {IF, MOVE}, {}, "STOP", true},
        IfCase{"IF A NEXT SENTENCE ELSE MOVE 1 TO X. STOP", {"NextSentenceStatement"}, {MOVE}, "STOP", true},
        IfCase{"IF WS-CMD = 'STOP' MOVE 1 TO X. STOP", {MOVE}, {}, "STOP", true},
        IfCase{"IF A MOVE 1 TO X 'JUNK' Y. STOP", {MOVE}, {}, "JUNK", true},
        IfCase{"IF A = B", {}, {}, "", true},
        IfCase{"if a > 1 and b < 2 or c move 1 to x.", {MOVE}, {}, "", true},
        // commas separate statements inside both branches
        IfCase{"IF A PERFORM P, GO TO Q; ELSE PERFORM R, GO TO S. STOP", {"PerformStatement", "GoStatement"},
               {"PerformStatement", "GoStatement"}, "STOP", true}));

TEST(IfParser, ElsePairsWithTheNearestOpenIf) {
    ParsedStatement parsed("IF A IF B NEXT SENTENCE ELSE MOVE 1 TO X ELSE MOVE 2 TO Y.");
    auto outer = parsed.as<IfStatement>();
    ASSERT_TRUE(outer);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(outer->then_statements.size(), 1u);
    auto inner = std::dynamic_pointer_cast<IfStatement>(outer->then_statements[0]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(class_names(inner->then_statements), Names{"NextSentenceStatement"});
    // The first ELSE goes to the inner IF. That one then has its ELSE, so the second ends it and
    // falls to the outer IF.
    EXPECT_EQ(class_names(inner->else_statements), Names{MOVE});
    EXPECT_EQ(class_names(outer->else_statements), Names{MOVE});
    EXPECT_EQ(parsed.next(), "");
}

TEST(IfParser, ConditionErrorsAreReportedAndTheBranchesStillParsed) {
    struct Case {
        const char* source;
        const char* error;
    };
    // The three conditions are absent, followed by surplus words, and cut off after the equals
    // sign. Each gives exactly one error and a null condition, and parsing picks up again so that
    // the MOVE still lands in the THEN branch.
    const Case cases[] = {
        {"IF THEN MOVE 1 TO X.", "IF statement requires a condition before the THEN branch"},
        {"IF A = B C D MOVE 1 TO X.", "IF statement: could not parse condition expression"},
        {"IF A = MOVE 1 TO X.", "IF statement: could not parse condition expression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        auto node = parsed.as<IfStatement>();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->condition, nullptr);
        EXPECT_EQ(parsed.errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(class_names(node->then_statements), Names{MOVE});
    }
}

TEST(IfParser, TheConditionTreeComesFromTheConditionTexts) {
    ParsedStatement parsed("IF WS-A NOT = 'X' AND WS-B > 0 MOVE 1 TO X.");
    auto node = parsed.as<IfStatement>();
    ASSERT_TRUE(node && node->condition);
    // AND is the root of the tree, with one comparison on each side.
    auto logical = std::dynamic_pointer_cast<models::statements::LogicalExpression>(node->condition);
    ASSERT_TRUE(logical);
    EXPECT_EQ(logical->operator_, "AND");
    auto left = std::dynamic_pointer_cast<models::statements::ConditionalExpression>(logical->left_condition);
    ASSERT_TRUE(left);
    // The two words "NOT =" are folded into a single operator, so no separate negation wraps the
    // comparison.
    EXPECT_EQ(left->operator_, "NOT_EQUAL");
    EXPECT_EQ(*models::statements::operand_text(*left->right_operand), "\"X\"");
    // The condition carries the position of the IF keyword at column 1, not that of its own first
    // word at column 4.
    EXPECT_EQ(node->condition->location, models::SourceLocation(1, 1));
}

}  // namespace
}  // namespace ferrowick::parsers::statements
