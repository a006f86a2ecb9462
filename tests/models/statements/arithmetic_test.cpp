/*
 * Checks the nodes for ADD, SUBTRACT, MULTIPLY, DIVIDE and COMPUTE by driving their setters and
 * comparing both the fields and the map from to_dict. A name goes into its own field and into
 * operands, and an expression node also becomes a child. Optional keys such as rounded appear in
 * the map only once set, whereas COMPUTE shows its targets and expressions from the start. Key
 * order is part of what is tested, so expected lists build on the map of a plain CobolStatement.
 */
#include "ferrowick/models/statements/arithmetic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {
namespace {

SourceLocation at(int line) { return SourceLocation(line, 12); }

NodePtr stmt(const std::string& verb) { return std::make_shared<CobolStatement>(verb, at(1)); }

// Keys come back in the map's own iteration order, so comparing two results checks order as well
// as presence.
std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(ArithmeticNodes, FreshVerbNodesRenderTheBaseMapOnly) {
    struct Case {
        const char* verb;
        std::function<std::shared_ptr<ArithmeticStatement>()> make;
    };
    const std::vector<Case> cases = {
        {"ADD", [] { return std::make_shared<AddStatement>(at(2)); }},
        {"SUBTRACT", [] { return std::make_shared<SubtractStatement>(at(2)); }},
        {"MULTIPLY", [] { return std::make_shared<MultiplyStatement>(at(2)); }},
        {"DIVIDE", [] { return std::make_shared<DivideStatement>(at(2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        auto node = c.make();
        // The whole map must equal that of a plain statement with the same verb and location, so a
        // key added for an unset value would fail here.
        EXPECT_EQ(node->to_dict(), CobolStatement(c.verb, at(2)).to_dict());
        EXPECT_FALSE(node->target.has_value());
    }
}

TEST(ArithmeticNodes, TargetsAndGivingsKeepRepeatsOperandsDoNot) {
    AddStatement node(at(1));
    node.add_operand("A");
    node.set_target("B");
    node.set_target("C");
    // B is given twice and A is already an operand. Both stay in targets, giving B, C, B, A, while
    // operands takes a value only at its first use, giving A, B, C and then G.
    node.set_target("B");
    node.set_target("A");
    node.set_giving("G");
    node.set_giving("G");
    // The single field keeps the first target, not the last one, which was A.
    EXPECT_EQ(node.target, "B");
    EXPECT_EQ(node.targets, (std::vector<std::string>{"B", "C", "B", "A"}));
    EXPECT_EQ(node.giving, "G");
    EXPECT_EQ(node.givings, (std::vector<std::string>{"G", "G"}));
    EXPECT_EQ(node.operands, (std::vector<std::string>{"A", "B", "C", "G"}));
}

TEST(ArithmeticNodes, FlagsAndClausesRenderOnlyWhenSet) {
    SubtractStatement node(at(1));
    node.set_rounded();
    node.set_corresponding();
    EXPECT_TRUE(node.rounded);
    EXPECT_TRUE(node.is_corresponding);
    // An empty body leaves no on_size_error key in the map, so the expected list below has only
    // the not_on_size_error one.
    node.set_on_size_error_clause({});
    node.set_not_on_size_error_clause({stmt("DISPLAY")});
    node.set_target("T");
    Json map = node.to_dict();
    std::vector<std::string> expected = keys_of(CobolStatement("SUBTRACT", at(1)).to_dict());
    for (const char* key : {"target", "targets", "rounded", "is_corresponding", "not_on_size_error"}) expected.push_back(key);
    EXPECT_EQ(keys_of(map), expected);
    EXPECT_EQ(map["not_on_size_error"][0]["statement_type"], "DISPLAY");

    node.set_rounded(false);
    node.set_corresponding(false);
    map = node.to_dict();
    EXPECT_FALSE(map.contains("rounded"));
    EXPECT_FALSE(map.contains("is_corresponding"));
}

TEST(ArithmeticNodes, DivideKeysFollowTheClauseKeys) {
    DivideStatement node(at(1));
    EXPECT_FALSE(node.division_mode.has_value());
    node.set_target("Q");
    node.set_on_size_error_clause({stmt("DISPLAY")});
    node.set_remainder("R1");
    node.set_remainder("R2");
    node.set_division_mode("INTO");
    // A second remainder replaces the first in the field, but R1 stays among the operands.
    EXPECT_EQ(node.remainder, "R2");
    EXPECT_EQ(node.operands, (std::vector<std::string>{"Q", "R1", "R2"}));
    std::vector<std::string> keys = keys_of(node.to_dict());
    // Taking end minus three below would be undefined on a shorter list, so the test stops here
    // first.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"on_size_error", "remainder", "division_mode"}));
    EXPECT_EQ(node.to_dict()["division_mode"], "INTO");
}

TEST(ArithmeticNodes, ComputeFreshAndTargets) {
    ComputeStatement node(at(4));
    Json map = node.to_dict();
    EXPECT_EQ(map["statement_type"], "COMPUTE");
    EXPECT_EQ(map["targets"], Json::array());
    EXPECT_TRUE(map["expression"].is_null());
    EXPECT_TRUE(map["expression_tree"].is_null());
    EXPECT_FALSE(map.contains("rounded"));
    EXPECT_FALSE(map.contains("on_size_error"));

    node.add_target("X");
    node.add_target("X");
    node.set_rounded();
    EXPECT_EQ(node.targets, (std::vector<std::string>{"X", "X"}));
    EXPECT_EQ(node.operands, (std::vector<std::string>{"X"}));
    EXPECT_EQ(node.to_dict()["rounded"], true);
}

TEST(ArithmeticNodes, ComputeExpressionTextNodeAndTree) {
    auto tree = std::make_shared<ArithmeticExpression>("+", at(4));
    tree->set_left_operand(std::string("A"));
    tree->set_right_operand(std::string("1"));

    ComputeStatement node(at(4));
    node.set_expression(std::string("A + 1"));
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(node.to_dict()["expression"], "A + 1");
    EXPECT_EQ(node.expression_text(), "A + 1");

    // An empty text counts as no expression and renders as null, not as an empty string.
    node.set_expression(std::string(""));
    EXPECT_TRUE(node.to_dict()["expression"].is_null());

    // The cast to NodePtr selects the node form of the argument. The map then holds the node's own
    // map, and there is no text to return.
    node.set_expression(NodePtr(tree));
    EXPECT_EQ(node.to_dict()["expression"], tree->to_dict());
    EXPECT_FALSE(node.expression_text().has_value());

    // The tree is the same node as the expression, so it becomes a child a second time.
    node.set_expression_tree(tree);
    EXPECT_EQ(node.to_dict()["expression_tree"], tree->to_dict());
    node.set_expression_tree(nullptr);
    EXPECT_EQ(node.expression_tree, nullptr);
    EXPECT_TRUE(node.to_dict()["expression_tree"].is_null());
    EXPECT_EQ(node.children, (NodeList{tree, tree}));  // each set adds the node once; none is detached
}

}  // namespace
}  // namespace ferrowick::models::statements
