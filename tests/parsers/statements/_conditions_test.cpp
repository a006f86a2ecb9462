/*
 * Checks how a list of condition words becomes a tree of relations, class and sign tests,
 * condition names and logical connectives. Each table text is split into words, built into a tree
 * and printed in a compact form that is compared as a string. Text that is no condition, or is
 * nested too deeply, has to give a null tree and not an exception. Further tests cover what the
 * compact form leaves out, such as locations and stored source text, and call the helper functions
 * directly.
 */
#include "ferrowick/parsers/statements/_conditions.h"

#include <gtest/gtest.h>

#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::ConditionalExpression;
using models::statements::ExpressionPtr;
using models::statements::LogicalExpression;

// A compact form of a tree: OP[left,right] for leaves, (L OP R) and NOT(L) for connectives.
std::string shape(const ExpressionPtr& expr) {
    // The rows for texts that are not conditions rely on this word.
    if (!expr) return "null";
    if (auto* logical = dynamic_cast<LogicalExpression*>(expr.get())) {
        // NOT has one operand, kept on the left, so the right side is not read.
        if (logical->operator_ == "NOT") return "NOT(" + shape(logical->left_condition) + ")";
        return "(" + shape(logical->left_condition) + " " + logical->operator_ + " " +
               shape(logical->right_condition) + ")";
    }
    if (auto* leaf = dynamic_cast<ConditionalExpression*>(expr.get())) {
        // Class, sign and name tests have no right operand and print without a comma, as in IS
        // NUMERIC[A].
        std::string text = leaf->operator_ + "[";
        if (leaf->left_operand) text += *models::statements::operand_text(*leaf->left_operand);
        if (leaf->right_operand) text += "," + *models::statements::operand_text(*leaf->right_operand);
        return text + "]";
    }
    // A node of some other type makes the comparison fail with readable text.
    return "?";
}

std::string build(std::string_view text) {
    // The words are split at blanks, so the table sets parentheses apart, and "> =" reaches the
    // builder as two words that it has to join.
    return shape(build_condition_expression(support::split(text), models::SourceLocation(3, 12)));
}

struct ConditionCase {
    const char* text;
    const char* tree;
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class ConditionTrees : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionTrees, Build) { EXPECT_EQ(build(GetParam().text), GetParam().tree) << GetParam().text; }

// An abbreviated relation takes over what it lacks: "A > 1 AND < 9" reuses only A, while "A = 1 OR
// 2" reuses A and the equals sign. That is why C in "A = B AND C" is an operand, but B after "WS-A
// IS MY-CLASS OR" is a condition name: there is no relation to carry on. NOT is folded into a
// relation (NOT A = 1 gives NOT_EQUAL) and stays a node of its own around parentheses and
// condition names.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionTrees,
    ::testing::Values(
        // relations, symbols and words
        ConditionCase{"A = B", "EQUAL[A,B]"}, ConditionCase{"A > = 1", "GREATER_OR_EQUAL[A,1]"},
        ConditionCase{"A < > B", "NOT_EQUAL[A,B]"}, ConditionCase{"A <= B", "LESS_OR_EQUAL[A,B]"},
        ConditionCase{"A NOT = 1", "NOT_EQUAL[A,1]"}, ConditionCase{"NOT A = 1", "NOT_EQUAL[A,1]"},
        ConditionCase{"A IS NOT GREATER THAN B", "LESS_OR_EQUAL[A,B]"},
        ConditionCase{"A GREATER OR EQUAL B", "GREATER_OR_EQUAL[A,B]"},
        ConditionCase{"A IS LESS THAN OR EQUAL TO B", "LESS_OR_EQUAL[A,B]"},
        ConditionCase{"A EQUAL TO 'X'", "EQUAL[A,'X']"},
        ConditionCase{"A + 1 = B * 2", "EQUAL[A + 1,B * 2]"},
        ConditionCase{"( A + B ) > C", "GREATER[( A + B ),C]"},
        ConditionCase{"TAB ( I ) = ZERO", "EQUAL[TAB ( I ),ZERO]"},
        ConditionCase{"FUNCTION LENGTH ( X ) > 0", "GREATER[FUNCTION LENGTH ( X ),0]"},
        ConditionCase{"A OF B = - 1", "EQUAL[A OF B,- 1]"},
        // precedence and parentheses
        ConditionCase{"A = 1 OR B = 2 AND C = 3", "(EQUAL[A,1] OR (EQUAL[B,2] AND EQUAL[C,3]))"},
        ConditionCase{"( A = 1 OR B = 2 ) AND C = 3", "((EQUAL[A,1] OR EQUAL[B,2]) AND EQUAL[C,3])"},
        ConditionCase{"NOT ( A = 1 AND B = 2 )", "NOT((EQUAL[A,1] AND EQUAL[B,2]))"},
        // abbreviated combined relations
        ConditionCase{"A = 1 OR 2 OR 3", "((EQUAL[A,1] OR EQUAL[A,2]) OR EQUAL[A,3])"},
        ConditionCase{"A > 1 AND < 9", "(GREATER[A,1] AND LESS[A,9])"},
        ConditionCase{"A = 1 OR NOT 2", "(EQUAL[A,1] OR NOT_EQUAL[A,2])"},
        ConditionCase{"A = B AND C", "(EQUAL[A,B] AND EQUAL[A,C])"},
        ConditionCase{"A = '0' OR = '1' OR = T AND = E ( 5 )",
                      "((EQUAL[A,'0'] OR EQUAL[A,'1']) OR (EQUAL[A,T] AND EQUAL[A,E ( 5 )]))"},
        ConditionCase{"A = 1 ; OR 2", "(EQUAL[A,1] OR EQUAL[A,2])"},
        ConditionCase{"N ** 2 = 9 * * 2", "EQUAL[N ** 2,9 * * 2]"},
        ConditionCase{"ALL 'BA' > X", "GREATER[ALL 'BA',X]"},
        ConditionCase{"WS-A NOT ORDINAL-ONLY", "IS NOT ORDINAL-ONLY[WS-A]"},
        ConditionCase{"WS-A IS MY-CLASS OR B", "(IS MY-CLASS[WS-A] OR CONDITION_NAME[B])"},
        // class, sign and condition-name tests
        ConditionCase{"A IS NUMERIC", "IS NUMERIC[A]"}, ConditionCase{"A NOT ALPHABETIC-UPPER", "IS NOT ALPHABETIC-UPPER[A]"},
        ConditionCase{"NOT A IS POSITIVE", "IS NOT POSITIVE[A]"}, ConditionCase{"A ZERO", "IS ZERO[A]"},
        ConditionCase{"WS-EOF", "CONDITION_NAME[WS-EOF]"}, ConditionCase{"NOT WS-EOF", "NOT(CONDITION_NAME[WS-EOF])"},
        ConditionCase{"FLAG ( I )", "CONDITION_NAME[FLAG ( I )]"},
        ConditionCase{"X AND NOT Y", "(CONDITION_NAME[X] AND NOT(CONDITION_NAME[Y]))"},
        // not conditions
        ConditionCase{"A =", "null"}, ConditionCase{"( A = B", "null"}, ConditionCase{"A = B C", "null"},
        ConditionCase{"AND", "null"}, ConditionCase{"= 1", "null"}, ConditionCase{"1", "null"},
        ConditionCase{"A = 1 OR", "null"}, ConditionCase{"A ( 1", "null"}));

TEST(Conditions, LeavesKeepTheirSourceTextAndLocation) {
    ExpressionPtr tree = build_condition_expression({"A", "=", "1", "OR", "2"}, models::SourceLocation(4, 9));
    auto logical = std::dynamic_pointer_cast<LogicalExpression>(tree);
    // Fatal on failure, because the lines below dereference the pointer.
    ASSERT_TRUE(logical);
    EXPECT_EQ(logical->location, models::SourceLocation(4, 9));
    EXPECT_EQ(logical->left_condition->get_metadata("raw_condition"), "A = 1");
    // The stored text is the completed relation, "A = 2", although the source has just the word 2
    // there.
    EXPECT_EQ(logical->right_condition->get_metadata("raw_condition"), "A = 2");
    EXPECT_EQ(build_condition_expression({}, models::SourceLocation(1, 1)), nullptr);
}

TEST(Conditions, DeepNestingIsRefusedWithoutRecursingWithoutBound) {
    std::vector<std::string> deep(5000, "(");
    deep.push_back("A");
    EXPECT_EQ(build_condition_expression(deep, models::SourceLocation(1, 1)), nullptr);
    // These words are balanced, unlike the parentheses above, so it is the depth alone that gives
    // null.
    std::vector<std::string> nots(5000, "NOT");
    nots.push_back("A");
    EXPECT_EQ(build_condition_expression(nots, models::SourceLocation(1, 1)), nullptr);
    // Fifty levels must still be accepted, so a depth limit has to lie above that. The parentheses
    // leave no trace in the tree.
    std::vector<std::string> nested;
    for (int i = 0; i < 50; ++i) nested.push_back("(");
    for (const char* word : {"A", "=", "1"}) nested.push_back(word);
    for (int i = 0; i < 50; ++i) nested.push_back(")");
    EXPECT_EQ(shape(build_condition_expression(nested, models::SourceLocation(1, 1))), "EQUAL[A,1]");
}

TEST(Conditions, HelpersOverTexts) {
    using V = std::vector<std::string>;
    EXPECT_EQ(strip_enclosing_parens(V{"(", "(", "A", ")", ")"}), V{"A"});
    // The first parenthesis closes after A, not at the end. Removing the outer two would leave "A
    // ) = ( B".
    EXPECT_EQ(strip_enclosing_parens(V{"(", "A", ")", "=", "(", "B", ")"}), (V{"(", "A", ")", "=", "(", "B", ")"}));
    // The "or" at index 2 is inside parentheses and is passed over; the one at index 5 is at depth
    // 0.
    EXPECT_EQ(find_top_level_operator(V{"(", "A", "or", "B", ")", "OR", "C"}, "OR"), 5u);
    EXPECT_EQ(find_top_level_operator(V{"A", "=", "B"}, "AND"), std::nullopt);
    EXPECT_EQ(COMPARISON_OPS().size(), 6u);
    const Token literal = testkit::tok(TokenType::STRING_LITERAL, "IT'S \"Q\"");
    // The token's value has no outer quotes. The text gets double quotes around it and each inner
    // double quote is doubled, while the apostrophe stays as it is.
    EXPECT_EQ(condition_token_text(literal), "\"IT'S \"\"Q\"\"\"");
}

}  // namespace
}  // namespace ferrowick::parsers::statements
