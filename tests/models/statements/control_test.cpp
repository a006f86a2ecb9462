/*
 * Checks the nodes for EVALUATE, IF, PERFORM, GO TO, STOP and SEARCH, together with the WHEN
 * branch node. The tests drive the setters and then compare typed fields, operands, children,
 * clause lookups and the rendered map, since one setter call can change several of these. An IF
 * condition or EVALUATE default that is replaced stays among the children, so children and fields
 * can differ. Apart from SEARCH and the after_clauses of PERFORM, the statements' own keys are in
 * the map from the start with initial values.
 */
#include "ferrowick/models/statements/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {
namespace {

SourceLocation at(int line) { return SourceLocation(line, 8); }

NodePtr stmt(const std::string& verb) { return std::make_shared<CobolStatement>(verb, at(1)); }

ExpressionPtr cond(const std::string& operand) {
    auto expression = std::make_shared<CobolExpression>("CONDITION", at(1));
    expression->add_operand(operand);
    return expression;
}

std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    return keys;
}

std::vector<std::string> base_keys() { return keys_of(CobolStatement("X", at(1)).to_dict()); }

// A freshly built node renders its own keys after the base keys, with their initial values.
struct FreshCase {
    const char* name;
    std::function<std::shared_ptr<CobolStatement>()> make;
    const char* statement_type;
    Json own_keys;  // the keys that follow the base keys, in order
};

TEST(ControlNodes, FreshNodesRenderTheirInitialValues) {
    const std::vector<FreshCase> cases = {
        {"evaluate", [] { return std::make_shared<EvaluateStatement>(at(3)); }, "EVALUATE",
         Json::parse(R"({"subjects": [], "when_clauses": [], "default_when": null})")},
        {"if", [] { return std::make_shared<IfStatement>(at(3)); }, "IF",
         Json::parse(R"({"condition": null, "then_statements": [], "else_statements": []})")},
        {"perform", [] { return std::make_shared<PerformStatement>(at(3)); }, "PERFORM",
         Json::parse(R"({"target_paragraph": null, "thru_paragraph": null, "perform_type": "SIMPLE",
                         "times_count": null, "until_condition": null, "test_timing": "BEFORE",
                         "varying_clause": null, "inline_statements": []})")},
        {"goto", [] { return std::make_shared<GoStatement>(at(3)); }, "GOTO",
         Json::parse(R"({"target_paragraph": null, "target_paragraphs": [], "depending_on_variable": null})")},
        {"stop", [] { return std::make_shared<StopStatement>(at(3)); }, "STOP",
         Json::parse(R"({"stop_type": "RUN", "returning": null})")},
        {"search", [] { return std::make_shared<SearchStatement>(at(3)); }, "SEARCH", Json::object()},
    };
    for (const FreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = c.make();
        Json map = node->to_dict();
        EXPECT_EQ(map["node_type"], "Statement");
        EXPECT_EQ(map["statement_type"], c.statement_type);
        EXPECT_EQ(map["location"], Json::parse(R"({"line": 3, "column": 8})"));
        std::vector<std::string> expected_keys = base_keys();
        // One pass both extends the expected key list and checks each initial value. The list
        // comparison after the loop then catches extra or misplaced keys, which the value checks
        // alone would miss.
        for (auto it = c.own_keys.begin(); it != c.own_keys.end(); ++it) {
            expected_keys.push_back(it.key());
            EXPECT_EQ(map[it.key()], it.value()) << it.key();
        }
        EXPECT_EQ(keys_of(map), expected_keys);
        EXPECT_TRUE(node->children.empty());
    }
}

TEST(ControlNodes, IfKeepsBranchesInFieldsChildrenAndClauses) {
    IfStatement node(at(1));
    NodePtr a = stmt("MOVE");
    NodePtr b = stmt("DISPLAY");
    ExpressionPtr c = cond("X");
    node.add_then_statement(a);
    node.add_else_statement(b);
    node.set_condition(c);
    // Adding the same node again is allowed and nothing is merged: both the branch list and the
    // children get it twice, and children follow the order of the calls.
    node.add_then_statement(a);

    EXPECT_EQ(node.then_statements, (NodeList{a, a}));
    EXPECT_EQ(node.else_statements, (NodeList{b}));
    EXPECT_EQ(node.children, (NodeList{a, b, c, a}));
    // The pointers are compared, not the contents: the lookup must hand out the field itself, so
    // there is no second copy to keep in step.
    EXPECT_EQ(node.clause(ClauseName::THEN_STATEMENTS), &node.then_statements);
    EXPECT_EQ(node.clause("else_statements"), &node.else_statements);
    EXPECT_EQ(node.clause(ClauseName::INLINE_STATEMENTS), nullptr);

    Json map = node.to_dict();
    EXPECT_EQ(map["condition"], c->to_dict());
    ASSERT_EQ(map["then_statements"].size(), 2u);
    EXPECT_EQ(map["then_statements"][0]["statement_type"], "MOVE");
    EXPECT_EQ(map["else_statements"][0]["statement_type"], "DISPLAY");

    ExpressionPtr c2 = cond("Y");
    node.set_condition(c2);
    EXPECT_EQ(node.condition, c2);
    EXPECT_EQ(node.children.size(), 5u);  // the first condition stays a child
}

TEST(ControlNodes, EvaluateSubjectsAndBranches) {
    EvaluateStatement node(at(1));
    ExpressionPtr expression = cond("A");
    node.add_subject(std::string("WS-GRADE"));
    node.add_subject(expression);
    // The text subject becomes an operand and the expression subject becomes a child; neither goes
    // to both places.
    EXPECT_EQ(node.operands, (std::vector<std::string>{"WS-GRADE"}));
    EXPECT_EQ(node.children, (NodeList{expression}));

    auto first = std::make_shared<WhenClause>(nullptr, at(2));
    auto other1 = std::make_shared<WhenClause>(nullptr, at(3));
    auto other2 = std::make_shared<WhenClause>(nullptr, at(4));
    node.add_when_clause(first);
    node.set_default_when(other1);
    // The second default branch takes over the field, but other1 stays among the children, so code
    // that walks the children sees both.
    node.set_default_when(other2);
    EXPECT_EQ(node.default_when, other2);
    EXPECT_EQ(node.children, (NodeList{expression, first, other1, other2}));
    ASSERT_NE(node.clause(ClauseName::WHEN_CLAUSES), nullptr);
    // The default branch is kept apart from the others, and its own clause lookup wraps the single
    // node in a list.
    EXPECT_EQ(*node.clause(ClauseName::WHEN_CLAUSES), (NodeList{first}));
    EXPECT_EQ(*node.clause(ClauseName::DEFAULT_WHEN), (NodeList{other2}));

    Json map = node.to_dict();
    EXPECT_EQ(map["subjects"][0], "WS-GRADE");
    EXPECT_EQ(map["subjects"][1], expression->to_dict());
    EXPECT_EQ(map["when_clauses"].size(), 1u);
    EXPECT_EQ(map["default_when"]["location"]["line"], 4);
}

TEST(ControlNodes, WhenClauseSharesItsSelectorsAndRendersItsOwnMap) {
    auto selectors = std::make_shared<std::vector<Json>>();
    selectors->push_back(Json::parse(R"({"type": "Literal", "value": "1"})"));
    WhenClause clause(selectors, at(5));
    NodePtr s = stmt("DISPLAY");
    clause.add_statement(s);
    // Added after the clause was built. The clause holds the same vector, not a copy, so it sees
    // the second selector.
    selectors->push_back(Json::parse(R"({"type": "Any"})"));

    EXPECT_EQ(clause.selectors->size(), 2u);
    EXPECT_EQ(clause.children, (NodeList{s}));
    Json map = clause.to_dict();
    // This map has neither statement_type nor operands, so base_keys does not apply to it.
    EXPECT_EQ(keys_of(map), (std::vector<std::string>{"node_type", "selectors", "statements", "location", "metadata"}));
    EXPECT_EQ(map["node_type"], "WhenClause");
    EXPECT_EQ(map["selectors"][1]["type"], "Any");
    EXPECT_EQ(map["metadata"], Json::object());
    clause.set_metadata("k", 1);
    EXPECT_EQ(clause.to_dict()["metadata"], Json::parse(R"({"k": 1})"));
}

TEST(ControlNodes, PerformOperandsAndLoopForms) {
    PerformStatement node(at(1));
    node.set_thru_paragraph("P9");
    // The target goes in front of a THRU name set earlier, and setting the same target again adds
    // no second operand.
    node.set_target_paragraph("P2");
    node.set_target_paragraph("P2");
    EXPECT_EQ(node.operands, (std::vector<std::string>{"P2", "P9"}));

    // Only the type changes here; the VARYING clause and the UNTIL condition stay null until they
    // are given.
    node.mark_varying();
    Json map = node.to_dict();
    EXPECT_EQ(map["perform_type"], "VARYING");
    EXPECT_TRUE(map["varying_clause"].is_null());
    EXPECT_TRUE(map["until_condition"].is_null());

    ExpressionPtr until = cond("DONE");
    node.set_until_clause(until);
    // The last loop setter decides perform_type, yet the earlier condition is kept, so
    // until_condition may be present on a TIMES loop.
    node.set_times_clause(std::int64_t{5});
    EXPECT_EQ(node.perform_type, "TIMES");
    EXPECT_EQ(node.until_condition, until);
    EXPECT_EQ(node.children, (NodeList{until}));
    EXPECT_EQ(node.to_dict()["times_count"], 5);
    // The count is either a number or a data name, and renders as a JSON number or string
    // accordingly.
    node.set_times_clause(std::string("WS-N"));
    EXPECT_EQ(node.to_dict()["times_count"], "WS-N");
    EXPECT_EQ(node.operands, (std::vector<std::string>{"P2", "P9"}));  // loop clauses add no operands
}

TEST(ControlNodes, PerformVaryingAndAfterClauses) {
    PerformStatement node(at(1));
    // An AFTER clause may come before any VARYING. It does not change perform_type, and without a
    // condition it adds no child.
    node.add_after_clause("J", "1", "1");
    EXPECT_TRUE(node.children.empty());
    Json map = node.to_dict();
    EXPECT_EQ(map["after_clauses"], Json::parse(R"([{"variable": "J", "from_value": "1", "by_value": "1",
                                                    "until_condition": null}])"));
    EXPECT_EQ(map["perform_type"], "SIMPLE");

    ExpressionPtr first = cond("I");
    ExpressionPtr second = cond("K");
    node.set_varying_clause("I", "1", "2", first);
    node.add_after_clause("K", "3", "4", second);
    map = node.to_dict();
    EXPECT_EQ(map["perform_type"], "VARYING");
    // The condition of the main loop is rendered under the node's own until_condition key, not
    // inside varying_clause. Each AFTER entry carries its condition within itself.
    EXPECT_EQ(map["varying_clause"], Json::parse(R"({"variable": "I", "from_value": "1", "by_value": "2"})"));
    EXPECT_EQ(map["until_condition"], first->to_dict());
    EXPECT_EQ(map["after_clauses"][1]["until_condition"], second->to_dict());
    EXPECT_EQ(node.children, (NodeList{first, second}));

    NodePtr body = stmt("ADD");
    node.add_inline_statement(body);
    EXPECT_EQ(*node.clause(ClauseName::INLINE_STATEMENTS), (NodeList{body}));
    EXPECT_EQ(node.children.back(), body);
}

TEST(ControlNodes, PerformTestTiming) {
    struct Case {
        const char* given;
        const char* stored;  // nullptr: rejected
    };
    // Case is ignored on input and the stored form is upper case, so after becomes AFTER. An empty
    // string is rejected like an unknown word.
    const Case cases[] = {{"after", "AFTER"}, {"Before", "BEFORE"}, {"AFTER", "AFTER"}, {"sideways", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        PerformStatement node(at(1));
        if (c.stored) {
            EXPECT_EQ(&node.set_test_timing(c.given), &node);
            EXPECT_EQ(node.test_timing, c.stored);
        } else {
            try {
                node.set_test_timing(c.given);
                // Reached only if the setter did not throw; without this line a value that was
                // silently ignored would pass the test.
                ADD_FAILURE() << "no error";
            } catch (const ValueError& error) {
                EXPECT_EQ(std::string(error.what()), std::string("Invalid test timing: ") + c.given);
            }
            EXPECT_EQ(node.test_timing, "BEFORE");
        }
    }
}

TEST(ControlNodes, GoToTargets) {
    GoStatement computed(at(1));
    computed.set_target_paragraph("A");
    computed.add_target_paragraph("B");
    // A is already a target, so it is dropped: the list stays A, B, and the DEPENDING ON variable
    // follows as the last operand.
    computed.add_target_paragraph("A");
    computed.set_depending_on_variable("WS-IX");
    Json map = computed.to_dict();
    EXPECT_EQ(map["target_paragraph"], "A");
    EXPECT_EQ(map["target_paragraphs"], Json::parse(R"(["A", "B"])"));
    EXPECT_EQ(map["depending_on_variable"], "WS-IX");
    EXPECT_EQ(computed.operands, (std::vector<std::string>{"A", "B", "WS-IX"}));

    GoStatement later(at(1));
    later.add_target_paragraph("X");
    // The first added paragraph also fills the single field while that is empty. A later set
    // replaces the field and appends to the list, so X is still found there.
    EXPECT_EQ(later.target_paragraph, "X");
    later.set_target_paragraph("Y");
    EXPECT_EQ(later.target_paragraph, "Y");
    EXPECT_EQ(later.target_paragraphs, (std::vector<std::string>{"X", "Y"}));
}

TEST(ControlNodes, SearchRendersOnlyWhatIsSet) {
    SearchStatement node(at(1));
    // An empty name and an empty clause both count as not given for the map.
    node.set_table_name("");
    node.set_at_end_clause({});
    EXPECT_EQ(keys_of(node.to_dict()), base_keys());
    ASSERT_NE(node.at_end_clause(), nullptr);  // stored, though empty

    NodePtr w1 = stmt("MOVE");
    NodePtr w2 = stmt("DISPLAY");
    NodePtr end = stmt("DISPLAY");
    node.set_table_name("WS-TABLE");
    node.set_varying_variable("IX");
    // The condition is plain text here, and the statements of the branch are flattened into the
    // children, ahead of the AT END ones.
    node.add_when_clause("WS-KEY (IX) = 5", {w1, w2});
    node.set_at_end_clause({end});
    EXPECT_EQ(node.children, (NodeList{w1, w2, end}));
    // The table name and the VARYING variable go into fields only, not into operands.
    EXPECT_TRUE(node.operands.empty());

    Json map = node.to_dict();
    std::vector<std::string> expected = base_keys();
    for (const char* key : {"table_name", "varying_variable", "when_clauses", "at_end_clause"}) expected.push_back(key);
    EXPECT_EQ(keys_of(map), expected);
    EXPECT_EQ(map["when_clauses"][0]["condition"], "WS-KEY (IX) = 5");
    EXPECT_EQ(map["when_clauses"][0]["statements"].size(), 2u);
    EXPECT_EQ(map["at_end_clause"].size(), 1u);

    // The mark for SEARCH ALL travels in the metadata, and the verb stays the same.
    SearchStatement all(at(1));
    all.set_metadata("is_search_all", true);
    EXPECT_EQ(all.to_dict()["metadata"], Json::parse(R"({"is_search_all": true})"));
}

}  // namespace
}  // namespace ferrowick::models::statements
