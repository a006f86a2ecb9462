/*
 * Builds condition trees by hand and checks the one line of text that render_guardphrase gives for
 * them. The helpers relation and logical make comparisons and connectives, the table pairs a
 * builder with its expected text, and one parameterized test renders the rows. Many rows concern
 * incomplete nodes, where the renderer falls back from the left operand to the first listed
 * operand, then to the raw_condition metadata and at last to the node's type. The closing tests
 * call the detail helpers directly and render a very long chain.
 */
#include "ferrowick/analysis/routegraph/guardphrase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {
namespace {

using models::statements::CobolExpression;
using models::statements::ConditionalExpression;
using models::statements::ExpressionPtr;
using models::statements::FunctionCall;
using models::statements::LogicalExpression;

const models::SourceLocation HERE(1, 8);

// An operand passed as nullopt is left unset, which differs from an empty string: the renderer
// takes an empty left operand as present and an unset one as a reason to fall back.
ExpressionPtr relation(const std::string& op, std::optional<std::string> left, std::optional<std::string> right) {
    auto node = std::make_shared<ConditionalExpression>(op, HERE);
    if (left) node->set_left_operand(*left);
    if (right) node->set_right_operand(*right);
    return node;
}

// Either side may be null; the rows for a missing side rely on that and expect the operator
// without a stray blank.
ExpressionPtr logical(const std::string& op, ExpressionPtr left, ExpressionPtr right) {
    auto node = std::make_shared<LogicalExpression>(op, HERE);
    node->set_left_condition(std::move(left));
    node->set_right_condition(std::move(right));
    return node;
}

struct Case {
    const char* name;
    // A function rather than a finished tree, so the nodes are made when the test runs and not
    // while the static table is set up.
    std::function<ExpressionPtr()> build;
    std::string expected;
};
// GoogleTest finds this overload by argument type and prints the row's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RenderGuardphrase : public ::testing::TestWithParam<Case> {};

TEST_P(RenderGuardphrase, RendersTheConditionText) {
    EXPECT_EQ(render_guardphrase(GetParam().build()), GetParam().expected);
}

// A connective puts parentheses around a child that is itself a connective, on either side and
// even where precedence would not ask for them: AND under OR gives (A = 1 AND B = 2) OR C = 3.
// Comparisons under a connective stay bare.
const Case CASES[] = {
    {"absent", [] { return ExpressionPtr(); }, ""},
    {"equal", [] { return relation("EQUAL", "WS-A", "1"); }, "WS-A = 1"},
    {"greater", [] { return relation("GREATER", "WS-A", "1"); }, "WS-A > 1"},
    {"less", [] { return relation("LESS", "WS-A", "1"); }, "WS-A < 1"},
    {"greater_or_equal", [] { return relation("GREATER_OR_EQUAL", "WS-A", "1"); }, "WS-A >= 1"},
    {"less_or_equal", [] { return relation("LESS_OR_EQUAL", "WS-A", "1"); }, "WS-A <= 1"},
    {"not_equal", [] { return relation("NOT_EQUAL", "WS-A", "1"); }, "WS-A <> 1"},
    {"equal_without_right", [] { return relation("EQUAL", "WS-A", std::nullopt); }, "WS-A ="},
    {"and_of_two_comparisons",
     [] { return logical("AND", relation("EQUAL", "A", "1"), relation("GREATER", "B", "2")); }, "A = 1 AND B > 2"},
    {"or_with_an_and_on_the_left",
     [] { return logical("OR", logical("AND", relation("EQUAL", "A", "1"), relation("EQUAL", "B", "2")),
                         relation("EQUAL", "C", "3")); },
     "(A = 1 AND B = 2) OR C = 3"},
    {"nested_connective_on_the_right",
     [] { return logical("AND", relation("EQUAL", "A", "1"),
                         logical("OR", relation("EQUAL", "B", "2"), relation("EQUAL", "C", "3"))); },
     "A = 1 AND (B = 2 OR C = 3)"},
    {"logical_without_right", [] { return logical("AND", relation("EQUAL", "A", "1"), nullptr); }, "A = 1 AND"},
    {"logical_without_left", [] { return logical("NOT", nullptr, relation("EQUAL", "A", "1")); }, "NOT A = 1"},
    {"condition_name", [] { return relation("CONDITION_NAME", "WS-EOF", std::nullopt); }, "WS-EOF"},
    {"condition_name_empty_operand_skips_fallbacks",
     [] {
         // The empty operand counts as set, so the result is the empty text and RAW is not looked
         // at.
         auto node = relation("CONDITION_NAME", "", std::nullopt);
         node->add_operand("RAW");
         return node;
     },
     ""},
    {"class_test", [] { return relation("IS NUMERIC", "WS-A", std::nullopt); }, "WS-A IS NUMERIC"},
    {"class_test_without_operand_falls_back",
     [] {
         auto node = relation("IS NUMERIC", std::nullopt, std::nullopt);
         node->set_metadata("raw_condition", "WS-A NUMERIC");
         return node;
     },
     "WS-A NUMERIC"},
    {"relation_without_left_takes_first_operand",
     [] {
         // A right operand alone does not make a relation. The listed operand is taken before the
         // metadata, which is set here to prove that order.
         auto node = relation("EQUAL", std::nullopt, "1");
         node->add_operand("A = 1 verbatim");
         node->set_metadata("raw_condition", "raw");
         return node;
     },
     "A = 1 verbatim"},
    {"relation_without_left_takes_raw_condition",
     [] {
         auto node = relation("EQUAL", std::nullopt, "1");
         node->set_metadata("raw_condition", "raw text");
         return node;
     },
     "raw text"},
    {"unknown_operator_with_left_falls_back_to_type",
     [] { return relation("SOMETHING", "A", "B"); }, "CONDITIONAL"},
    {"plain_expression_first_operand_before_metadata",
     [] {
         auto node = std::make_shared<CobolExpression>("CONDITION", HERE);
         node->add_operand("WS-X = 'Y'");
         node->set_metadata("raw_condition", "other");
         return ExpressionPtr(node);
     },
     "WS-X = 'Y'"},
    {"plain_expression_with_empty_raw_condition_gives_type",
     [] {
         // An empty raw_condition counts as absent, unlike an empty left operand, so the type name
         // is what remains.
         auto node = std::make_shared<CobolExpression>("CONDITION", HERE);
         node->set_metadata("raw_condition", "");
         return ExpressionPtr(node);
     },
     "CONDITION"},
    {"function_without_arguments", [] { return ExpressionPtr(std::make_shared<FunctionCall>("CURRENT-DATE", HERE)); },
     "CURRENT-DATE()"},
    {"function_with_text_and_expression_arguments",
     [] {
         // An argument is either text or a node; the inner call is rendered first to ABS(WS-B) and
         // then placed in the outer list.
         auto call = std::make_shared<FunctionCall>("MAX", HERE);
         call->add_argument(std::string("WS-A"));
         auto inner = std::make_shared<FunctionCall>("ABS", HERE);
         inner->add_argument(std::string("WS-B"));
         call->add_argument(models::NodePtr(inner));
         return ExpressionPtr(call);
     },
     "MAX(WS-A, ABS(WS-B))"},
    {"comparison_with_a_logical_operand_is_not_parenthesized",
     [] {
         // Parentheses come from an enclosing connective; a comparison adds none, so the OR stands
         // bare before the second equals sign.
         auto node = std::make_shared<ConditionalExpression>("EQUAL", HERE);
         node->set_left_operand(models::NodePtr(logical("OR", relation("EQUAL", "A", "1"), relation("EQUAL", "B", "2"))));
         node->set_right_operand(std::string("X"));
         return ExpressionPtr(node);
     },
     "A = 1 OR B = 2 = X"},
};

// GoogleTest builds test names from these texts, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RenderGuardphrase, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

TEST(RenderGuardphrase, ComparisonSymbolsAreTheSixOfTheTable) {
    EXPECT_EQ(detail::comparison_symbol("NOT_EQUAL"), "<>");
    EXPECT_EQ(detail::comparison_symbol("CONDITION_NAME"), std::nullopt);
    // The empty result tells the caller to fall back, which is how the same node renders as
    // CONDITIONAL in the table. The cast is needed because relation returns a pointer to the base
    // type.
    EXPECT_EQ(detail::_render_conditional(*std::static_pointer_cast<ConditionalExpression>(relation("SOMETHING", "A", "B"))),
              std::nullopt);
    EXPECT_EQ(detail::_render_value(std::string("  TEXT ")), "  TEXT ");
}

// The condition parser builds A OR B OR ... as a left-deep chain as long as the source.
TEST(RenderGuardphrase, LongChainsRenderWithoutDeepRecursion) {
    ExpressionPtr chain = relation("EQUAL", "A", "0");
    for (int i = 1; i < 100000; ++i) chain = logical("OR", std::move(chain), relation("EQUAL", "A", std::to_string(i)));
    const std::string text = render_guardphrase(chain);
    // The loop makes 99999 ORs and all but the outermost are parenthesized, hence 99998 opening
    // signs. The innermost pair, A = 0 OR A = 1, closes first.
    const std::string head = std::string(99998, '(') + "A = 0 OR A = 1) OR A = 2)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The tail is 14 characters long. With nothing after 99999, it also shows that the outermost
    // OR has no closing parenthesis.
    EXPECT_EQ(text.substr(text.size() - 14), ") OR A = 99999");
}

}  // namespace
}  // namespace ferrowick::analysis::routegraph
