/*
 * Checks the base statement and expression nodes: how operands are added, how clause bodies are
 * stored, and what the maps look like. A clause set through _set_clause can be read back by enum
 * value, by text name, through field and in the serialized map, and its statements also become
 * children whose parent is the owning node. Readers can tell three states apart, namely never set,
 * stored empty and filled. Expression trees are built by hand from operand setters, except in the
 * chain test, which parses a COBOL program to get a condition of a chosen length.
 */
#include "ferrowick/models/statements/base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {
namespace {

using support::dumps;

// The fixed column 8 shows up in the expected JSON text of the tests, so changing it breaks those
// strings.
StatementPtr stmt(const std::string& verb, int64_t line = 1) {
    return std::make_shared<CobolStatement>(verb, SourceLocation(line, 8));
}

TEST(CobolStatementTest, BaseMapKeysInOrder) {
    auto s = stmt("MOVE", 3);
    s->add_operand("A");
    s->add_operand("B");
    s->set_metadata("k", 1);
    EXPECT_EQ(s->node_type(), "Statement");
    EXPECT_EQ(dumps(s->to_dict()),
              R"({"node_type": "Statement", "statement_type": "MOVE", "operands": ["A", "B"], )"
              R"("location": {"line": 3, "column": 8}, "metadata": {"k": 1}})");
    s->statement_type = "DECLARE-CURSOR";  // writable after construction
    EXPECT_EQ(s->to_dict()["statement_type"], "DECLARE-CURSOR");
}

TEST(CobolStatementTest, UniqueOperandsFrontAndBack) {
    struct Step {
        std::string value;
        bool front;
    };
    struct Case {
        const char* name;
        std::vector<std::string> start;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"append when new", {}, {{"P9", false}}, {"P9"}},
        {"front goes first", {}, {{"P9", false}, {"P2", true}}, {"P2", "P9"}},
        {"present value is not moved", {"X", "P2"}, {{"P2", true}}, {"X", "P2"}},
        {"operand from add_operand counts", {"A"}, {{"A", false}}, {"A"}},
        {"repeats dropped", {}, {{"B", false}, {"C", false}, {"B", false}}, {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = stmt("ADD");
        for (const auto& v : c.start) s->add_operand(v);
        // The front flag only matters for a value that is new. With X, P2 in place, adding P2 at
        // the front changes nothing.
        for (const auto& step : c.steps) s->_add_unique_operand(step.value, step.front);
        EXPECT_EQ(s->operands, c.expected);
    }
}

TEST(CobolStatementTest, ClauseStoreByNameAndField) {
    auto s = stmt("ADD");
    auto err1 = stmt("DISPLAY", 4);
    auto err2 = stmt("MOVE", 5);
    EXPECT_EQ(s->clause(ClauseName::ON_SIZE_ERROR), nullptr);
    EXPECT_EQ(s->on_size_error(), nullptr);

    s->_set_clause("on_size_error", {err1, err2});
    s->_set_clause(ClauseName::NOT_ON_SIZE_ERROR, {});
    ASSERT_NE(s->on_size_error(), nullptr);
    EXPECT_EQ(*s->clause("on_size_error"), (NodeList{err1, err2}));
    EXPECT_TRUE(s->has_clause(ClauseName::ON_SIZE_ERROR));
    // Stored empty: present, but not "has".
    ASSERT_NE(s->not_on_size_error(), nullptr);
    EXPECT_TRUE(s->not_on_size_error()->empty());
    EXPECT_FALSE(s->has_clause(ClauseName::NOT_ON_SIZE_ERROR));
    // Clause statements are children too.
    EXPECT_EQ(s->children, (NodeList{err1, err2}));
    EXPECT_EQ(err1->parent_node(), s);
    // Replacing keeps one entry; a statement dropped from every clause stops being a child.
    s->_set_clause("on_size_error", {err2});
    EXPECT_EQ(*s->on_size_error(), NodeList{err2});
    EXPECT_EQ(s->children, NodeList{err2});
    EXPECT_EQ(err1->parent_node(), nullptr);

    // Reading under an unknown name gives null, but storing under one throws, so a misspelt clause
    // name cannot lose its statements silently.
    EXPECT_EQ(s->clause("no_such_clause"), nullptr);
    EXPECT_THROW(s->_set_clause("on_size_erorr", {}), std::out_of_range);

    // By field name: a clause never set is a field without value; unknown names are absent.
    auto f = s->field("on_size_error");
    ASSERT_TRUE(f);
    // A field is an optional around a variant: an empty optional means the name is unknown, and
    // monostate means the name is known but holds no value.
    EXPECT_EQ(std::get<NodeList>(*f), NodeList{err2});
    ASSERT_TRUE(s->field("at_end_clause"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*s->field("at_end_clause")));
    EXPECT_FALSE(s->field("at_end").has_value());
    EXPECT_EQ(std::get<std::vector<std::string>>(*s->field("operands")), std::vector<std::string>{});
}

TEST(CobolStatementTest, ClauseNamesAreTheSeventeenInWalkOrder) {
    EXPECT_EQ(CLAUSE_NAMES.size(), 17u);
    EXPECT_EQ(CLAUSE_NAMES.front(), "at_end_clause");
    EXPECT_EQ(clause_name_text(ClauseName::NOT_AT_EOP_CLAUSE), "not_at_eop_clause");
    EXPECT_EQ(clause_name_text(ClauseName::INLINE_STATEMENTS), "inline_statements");
    // The cast works only while the enum values run from zero in the same order as the name table,
    // so a clause inserted in one must go to the same place in the other.
    for (std::size_t i = 0; i < CLAUSE_NAMES.size(); ++i) {
        EXPECT_EQ(clause_name_from_text(CLAUSE_NAMES[i]), static_cast<ClauseName>(i));
    }
    EXPECT_EQ(clause_name_from_text("AT_END_CLAUSE"), std::nullopt);
}

TEST(CobolStatementTest, SerializeClauses) {
    auto s = stmt("READ");
    s->_set_clause("at_end_clause", {stmt("DISPLAY", 7)});
    s->_set_clause("not_at_end_clause", {});

    // By default, clauses that are unset or stored empty are left out, so only one of the three
    // names survives.
    Json omitted = s->_serialize_clauses({"not_at_end_clause", "at_end_clause", "invalid_key_clause"});
    EXPECT_EQ(dumps(omitted),
              R"({"at_end_clause": [{"node_type": "Statement", "statement_type": "DISPLAY", )"
              R"("operands": [], "location": {"line": 7, "column": 8}, "metadata": {}}]})");

    // With false as the second argument every requested name gets a key, in the order asked: null
    // for a clause never set, an empty array for one stored empty.
    Json all = s->_serialize_clauses(
        {ClauseName::INVALID_KEY_CLAUSE, ClauseName::NOT_AT_END_CLAUSE, ClauseName::AT_END_CLAUSE},
        false);
    ASSERT_EQ(all.size(), 3u);
    auto it = all.begin();
    EXPECT_EQ(it.key(), "invalid_key_clause");
    EXPECT_TRUE(it->is_null());
    ++it;
    EXPECT_EQ(it.key(), "not_at_end_clause");
    EXPECT_EQ(*it, Json::array());
    ++it;
    EXPECT_EQ(it.key(), "at_end_clause");
    EXPECT_EQ(it->size(), 1u);

    EXPECT_THROW(s->_serialize_clauses({"at_end_clause", "bogus"}), std::out_of_range);
}

// A statement kind that keeps a clause in a typed field and answers the store through it.
class BranchingStatement : public CobolStatement {
public:
    BranchingStatement() : CobolStatement("IF", SourceLocation(1, 1)) {}
    // Filled directly, without _set_clause, so the store in the base class knows nothing of these
    // statements.
    NodeList then_statements;
    using CobolStatement::clause;
    // Returns the address of the member, so the pointer is valid only as long as the node and
    // shows later changes. The using line keeps the overload that takes a text name visible, since
    // this override would otherwise hide it.
    const NodeList* clause(ClauseName name) const override {
        if (name == ClauseName::THEN_STATEMENTS) return &then_statements;
        return CobolStatement::clause(name);
    }
};

TEST(CobolStatementTest, TypedClauseFieldsAreSeenByNameReaders) {
    BranchingStatement s;
    s.then_statements.push_back(stmt("MOVE"));
    // All three lookups go by text name, and each finds the one statement only if it passes
    // through the virtual enum overload.
    EXPECT_EQ(s.clause("then_statements")->size(), 1u);
    EXPECT_EQ(std::get<NodeList>(*s.field("then_statements")).size(), 1u);
    EXPECT_EQ(s._serialize_clauses({"then_statements"})["then_statements"].size(), 1u);
}

TEST(CobolExpressionTest, OperandWrapperAndConditionTree) {
    auto wrapper = std::make_shared<CobolExpression>("CONDITION", SourceLocation(0, 0));
    wrapper->operands = {"WS-EOF = 1"};
    EXPECT_EQ(wrapper->node_type(), "Expression");
    EXPECT_EQ(dumps(wrapper->to_dict()),
              R"({"node_type": "Expression", "expression_type": "CONDITION", )"
              R"("operands": ["WS-EOF = 1"], "location": {"line": 0, "column": 0}, )"
              R"("metadata": {}})");

    auto cmp = std::make_shared<ConditionalExpression>("EQUAL", SourceLocation(0, 0));
    cmp->set_left_operand(std::string("WS-EOF"));
    cmp->set_right_operand(std::string("1"));
    wrapper->set_condition_tree(cmp);
    EXPECT_TRUE(wrapper->children.empty());  // the tree is not a child
    EXPECT_EQ(dumps(wrapper->to_dict()["condition_tree"]),
              R"({"node_type": "Expression", "expression_type": "CONDITIONAL", "operands": [], )"
              R"("location": {"line": 0, "column": 0}, "metadata": {}, "operator": "EQUAL", )"
              R"("left_operand": "WS-EOF", "right_operand": "1"})");
    EXPECT_EQ(std::get<NodePtr>(*wrapper->field("condition_tree")), cmp);
}

TEST(CobolExpressionTest, ArithmeticAndFunctionTree) {
    // FUNCTION MAX ( A , B + 1 ) / 2
    SourceLocation at(9, 12);
    auto plus = std::make_shared<ArithmeticExpression>("+", at);
    plus->set_left_operand(std::string("B"));
    plus->set_right_operand(std::string("1"));
    auto max = std::make_shared<FunctionCall>("MAX", at);
    max->add_argument(std::string("A"));
    max->add_argument(plus);
    auto div = std::make_shared<ArithmeticExpression>("/", at);
    div->set_left_operand(max);
    div->set_right_operand(std::string("2"));

    // Only node operands become children. The text 2 is an operand of div but does not appear in
    // its children, and max likewise lists plus but not A.
    EXPECT_EQ(div->children, NodeList{max});
    EXPECT_EQ(max->children, NodeList{plus});
    EXPECT_EQ(plus->parent_node(), max);

    Json d = div->to_dict();
    EXPECT_EQ(d["operator"], "/");
    EXPECT_EQ(d["right_operand"], "2");
    EXPECT_EQ(d["left_operand"]["function_name"], "MAX");
    EXPECT_EQ(d["left_operand"]["arguments"][0], "A");
    EXPECT_EQ(d["left_operand"]["arguments"][1]["operator"], "+");
    EXPECT_EQ(d["left_operand"]["arguments"][1]["expression_type"], "ARITHMETIC");

    // A unary minus uses the right side only, so the left operand is null in the map and monostate
    // as a field.
    auto neg = std::make_shared<ArithmeticExpression>("NEGATE", at);
    neg->set_right_operand(std::string("5"));
    EXPECT_FALSE(neg->left_operand.has_value());
    EXPECT_TRUE(neg->to_dict()["left_operand"].is_null());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*neg->field("left_operand")));
    EXPECT_EQ(std::get<std::string>(*neg->field("operator")), "NEGATE");

    auto none = std::make_shared<FunctionCall>("CURRENT-DATE", at);
    EXPECT_EQ(none->to_dict()["arguments"], Json::array());
}

TEST(CobolExpressionTest, LogicalTreeAndKindTests) {
    SourceLocation at(0, 0);
    auto left = std::make_shared<ConditionalExpression>("GREATER", at);
    left->set_left_operand(std::string("A"));
    left->set_right_operand(std::string("1"));
    auto cond_name = std::make_shared<ConditionalExpression>("CONDITION_NAME", at);
    cond_name->set_left_operand(std::string("WS-DONE"));
    auto both = std::make_shared<LogicalExpression>("AND", at);
    both->set_left_condition(left);
    both->set_right_condition(cond_name);
    auto half = std::make_shared<LogicalExpression>("OR", at);
    half->set_left_condition(both);
    half->set_right_condition(nullptr);

    EXPECT_EQ(both->children, (NodeList{left, cond_name}));
    Json d = half->to_dict();
    EXPECT_EQ(d["expression_type"], "LOGICAL");
    EXPECT_TRUE(d["right_condition"].is_null());
    EXPECT_EQ(d["left_condition"]["right_condition"]["operator"], "CONDITION_NAME");
    EXPECT_TRUE(d["left_condition"]["right_condition"]["right_operand"].is_null());

    // Kind tests stay apart: a comparison is no arithmetic node and vice versa.
    ExpressionPtr as_base = left;
    EXPECT_NE(std::dynamic_pointer_cast<ConditionalExpression>(as_base), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<ArithmeticExpression>(as_base), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<LogicalExpression>(as_base), nullptr);
    EXPECT_EQ(left->class_name(), "ConditionalExpression");
    // The search goes below the direct children: both matches, left and cond_name, sit under the
    // inner AND node.
    EXPECT_EQ(half->find_all_by_type("ConditionalExpression").size(), 2u);
}

// A parsed IF whose condition joins `terms` comparisons with AND: short chains nest one map per
// connective; a long one is one list, so that its indented text grows linearly.
TEST(CobolExpressionTest, ChainOfOneOperatorNestsWhenShortAndIsOneListWhenLong) {
    struct Case {
        std::size_t terms;
        bool flat;
    };
    // The cases sit on both sides of the limit: a chain of exactly MAX_NESTED_CHAIN terms still
    // nests, and one more term switches to the flat list.
    for (const Case& c : {Case{2, false}, Case{LogicalExpression::MAX_NESTED_CHAIN, false},
                          Case{LogicalExpression::MAX_NESTED_CHAIN + 1, true}, Case{10000, true}}) {
        SCOPED_TRACE(c.terms);
        testing::analysis::Lines procedure{"P1.", "    IF A = 0"};
        // The IF line already holds the first term, so the loop starts at 1 and adds terms minus
        // one. The modulo keeps each literal to one digit, to match PIC 9.
        for (std::size_t i = 1; i < c.terms; ++i) procedure.push_back("       AND A = " + std::to_string(i % 10));
        procedure.insert(procedure.end(), {"       DISPLAY 'X'", "    END-IF.", "    STOP RUN."});
        auto program = testing::analysis::cobol_program(procedure, {"01 A PIC 9."});
        ASSERT_NE(program, nullptr);
        auto statements = program->get_all_statements();
        auto ifs = std::find_if(statements->begin(), statements->end(),
                                [](const StatementPtr& s) { return s->statement_type == "IF"; });
        ASSERT_NE(ifs, statements->end());
        const Json condition = (*ifs)->to_dict()["condition"];
        EXPECT_EQ(condition["operator"], "AND");
        if (c.flat) {
            EXPECT_FALSE(condition.contains("left_condition"));
            ASSERT_EQ(condition["conditions"].size(), c.terms);
            EXPECT_EQ(condition["conditions"][0]["left_operand"], "A");
            // For 10000 terms the last index is 9999, and 9999 % 10 gives 9 as the expected
            // literal. Checking the first and last entries shows that the list covers the chain
            // from end to end.
            EXPECT_EQ(condition["conditions"][c.terms - 1]["right_operand"], std::to_string((c.terms - 1) % 10));
        } else {
            EXPECT_FALSE(condition.contains("conditions"));
            EXPECT_TRUE(condition["left_condition"].is_object());
        }
        // The bound grows linearly, from 24000 characters for 2 terms to 20020000 for 10000. With
        // an indent of 2, nesting would add leading blanks at every level and make the text grow
        // with the square of the length.
        EXPECT_LT(program->to_json(2).size(), 2000 * c.terms + 20000);
    }
}

TEST(CobolExpressionTest, OperandHelpers) {
    Operand text = std::string("X");
    Operand node = std::make_shared<CobolExpression>("OPERAND", SourceLocation());
    // An Operand can hold a node pointer that is null. It renders as null instead of being
    // dereferenced.
    Operand null_node = NodePtr();
    ASSERT_NE(operand_text(text), nullptr);
    EXPECT_EQ(*operand_text(text), "X");
    EXPECT_EQ(operand_node(text), nullptr);
    EXPECT_EQ(operand_text(node), nullptr);
    EXPECT_NE(operand_node(node), nullptr);
    EXPECT_EQ(operand_to_dict(text), "X");
    EXPECT_EQ(operand_to_dict(node)["expression_type"], "OPERAND");
    EXPECT_TRUE(operand_to_dict(null_node).is_null());
}

}  // namespace
}  // namespace ferrowick::models::statements
