/*
 * Implements the statement and expression bases that the concrete nodes build on: operand lists,
 * clause storage, lookup of fields by name and rendering to JSON. A statement keeps its clause
 * bodies in a table created on first use and mirrors their nodes in the child list, so both must
 * change together through _set_clause. Expressions render without recursing into each other:
 * fill_dict writes one map with null placeholders and queues the nested nodes, and
 * CobolExpression::to_dict works through that queue. Subclasses therefore extend fill_dict for
 * expressions, but to_dict for statements.
 */
#include "ferrowick/models/statements/base.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

using models::FieldValue;

// The position in CLAUSE_NAMES is cast straight to the enum, so the table must list its texts in
// the order of the enumerators. The match is exact, including case.
std::optional<ClauseName> clause_name_from_text(std::string_view text) noexcept {
    for (std::size_t i = 0; i < CLAUSE_COUNT; ++i) {
        if (CLAUSE_NAMES[i] == text) return static_cast<ClauseName>(i);
    }
    return std::nullopt;
}

namespace {

// Used where a wrong name is a caller's error; the lookups by text treat an unknown name as an
// unset clause instead.
ClauseName require_clause_name(std::string_view text) {
    auto name = clause_name_from_text(text);
    if (!name) throw std::out_of_range("unknown clause name: " + std::string(text));
    return *name;
}

Json node_list_dict(const NodeList& nodes) {
    Json out = Json::array();
    // A null node is written as null rather than skipped, so list positions stay the same.
    for (const NodePtr& node : nodes) out.push_back(node ? node->to_dict() : Json());
    return out;
}

FieldValue node_or_none(const NodePtr& node) {
    if (node) return node;
    return std::monostate{};
}

FieldValue operand_field(const std::optional<Operand>& operand) {
    if (!operand) return std::monostate{};
    if (const std::string* text = operand_text(*operand)) return *text;
    // An operand that is not text is read as a node, and a null node ends up as monostate, just
    // like an absent operand.
    return node_or_none(std::get<NodePtr>(*operand));
}

Json operand_list_dict(const std::vector<Operand>& operands) {
    Json out = Json::array();
    for (const Operand& operand : operands) out.push_back(operand_to_dict(operand));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- CobolStatement

namespace {
// Keys of the largest statement map that holds a nested map (PERFORM, SEARCH, the I/O
// statements with their handlers stay below this).
constexpr std::size_t STATEMENT_MAP_ROOM = 16;
}  // namespace

CobolStatement::CobolStatement(std::string statement_type_,
                               std::optional<SourceLocation> location_)
    : ASTNode("Statement", std::move(location_)), statement_type(std::move(statement_type_)) { set_kind(NodeKind::COBOL_STATEMENT); }

CobolStatement::~CobolStatement() = default;

void CobolStatement::add_operand(std::string value) {
    // Most statements name two or more operands: room for two spares the first regrowth.
    if (operands.capacity() == 0) operands.reserve(2);
    operands.push_back(std::move(value));
}

// A value already in the list keeps its place, even when front is asked for. With operands A, B,
// adding B at the front changes nothing, while adding C there gives C, A, B.
void CobolStatement::_add_unique_operand(std::string value, bool front) {
    if (std::find(operands.begin(), operands.end(), value) != operands.end()) return;
    if (front) {
        operands.insert(operands.begin(), std::move(value));
    } else {
        operands.push_back(std::move(value));
    }
}

// Null means the clause was never set; a pointer to an empty list means it was set without
// statements. The pointer leads into the clause table, so do not hold it across a call of
// _set_clause.
const NodeList* CobolStatement::clause(ClauseName name) const {
    if (!clauses_) return nullptr;
    for (const auto& [key, list] : *clauses_) {
        if (key == name) return &list;
    }
    return nullptr;
}

// An unknown name gives null, the same answer as an unset clause, and does not throw.
const NodeList* CobolStatement::clause(std::string_view name) const {
    auto key = clause_name_from_text(name);
    return key ? clause(*key) : nullptr;
}

// A clause that was set to an empty list counts as not there.
bool CobolStatement::has_clause(ClauseName name) const {
    const NodeList* list = clause(name);
    return list && !list->empty();
}

// The steps depend on their order: find what the old list alone brought in, drop it from the
// children, add the new nodes, and store the list last. If the clause held s1, s2 and now gets s2,
// s3, and no other clause holds s1, then s1 leaves the children, s2 keeps its place and s3 is
// added.
void CobolStatement::_set_clause(ClauseName name, NodeList statements) {
    // Clause bodies are children as well, so every walk over children sees nested statements.
    // The statements of a replaced list stop being children unless another clause holds them.
    using NodeSet = std::unordered_set<const ASTNode*>;
    if (!clauses_) clauses_ = std::make_unique<ClauseTable>();
    NodeList* stored = nullptr;
    for (auto& [key, list] : *clauses_) {
        if (key == name) stored = &list;
    }
    if (stored && !stored->empty()) {
        // Collects the nodes that must remain children: those in the new list and those in the
        // other clauses, since one node may stand in several.
        NodeSet kept;
        for (const NodePtr& node : statements) kept.insert(node.get());
        for (std::size_t i = 0; i < CLAUSE_COUNT; ++i) {
            auto other = static_cast<ClauseName>(i);
            if (other == name) continue;
            if (const NodeList* list = clause(other)) {
                for (const NodePtr& node : *list) kept.insert(node.get());
            }
        }
        NodeSet stale;
        for (const NodePtr& node : *stored) {
            if (node && !kept.count(node.get())) stale.insert(node.get());
        }
        if (!stale.empty()) {
            for (const NodePtr& child : children) {
                // The parent link is cleared only if it still points here; a node that has since
                // been given another parent keeps that one.
                if (stale.count(child.get()) && child->parent_node().get() == this) child->parent.reset();
            }
            children.erase(std::remove_if(children.begin(), children.end(),
                                          [&stale](const NodePtr& child) { return stale.count(child.get()) > 0; }),
                           children.end());
        }
    }
    NodeSet present;
    for (const NodePtr& child : children) present.insert(child.get());
    for (const NodePtr& node : statements) {
        // The insert both tests and records, so a node already among the children, or listed twice
        // in the new clause, is added only once.
        if (node && present.insert(node.get()).second) add_child(node);
    }
    // Nothing since the search has changed the table's entries, so the pointer still leads to the
    // right list.
    if (stored) {
        *stored = std::move(statements);
    } else {
        clauses_->emplace_back(name, std::move(statements));
    }
}

void CobolStatement::_set_clause(std::string_view name, NodeList statements) {
    _set_clause(require_clause_name(name), std::move(statements));
}

namespace {

// When empty clauses are kept, the output tells the two cases apart: null for a clause never set,
// an empty list for one set without statements.
void put_clause(Json& out, ClauseName name, const NodeList* list, bool omit_empty) {
    if (!list || list->empty()) {
        if (omit_empty) return;
        out[std::string(clause_name_text(name))] = list ? Json::array() : Json();
        return;
    }
    out[std::string(clause_name_text(name))] = node_list_dict(*list);
}

}  // namespace

Json CobolStatement::_serialize_clauses(std::initializer_list<ClauseName> names,
                                        bool omit_empty) const {
    Json out = Json::object();
    for (ClauseName name : names) put_clause(out, name, clause(name), omit_empty);
    return out;
}

// A name that is not a clause name throws std::out_of_range.
Json CobolStatement::_serialize_clauses(std::initializer_list<std::string_view> names,
                                        bool omit_empty) const {
    // Every name is checked before anything is rendered.
    std::vector<ClauseName> keys;
    keys.reserve(names.size());
    for (std::string_view name : names) keys.push_back(require_clause_name(name));
    Json out = Json::object();
    for (ClauseName key : keys) put_clause(out, key, clause(key), omit_empty);
    return out;
}

std::optional<FieldValue> CobolStatement::field(std::string_view name) const {
    if (name == "statement_type") return FieldValue(statement_type);
    if (name == "operands") return FieldValue(operands);
    // Every clause name is a valid field name, so a clause that was never set gives monostate here
    // and the question does not go on to ASTNode.
    if (auto key = clause_name_from_text(name)) {
        const NodeList* list = clause(*key);
        if (!list) return FieldValue(std::monostate{});
        return FieldValue(*list);
    }
    return ASTNode::field(name);
}

// Derived statements call this first and add their own keys to the returned map.
Json CobolStatement::to_dict() const {
    // Room for the keys the statement kinds add after these, so that their nested maps are
    // never copied when the map grows.
    Json out = object_with_room(STATEMENT_MAP_ROOM);
    out["node_type"] = node_type();
    out["statement_type"] = statement_type;
    out["operands"] = operands;
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    return out;
}

// ---------------------------------------------------------------- operands

Json operand_to_dict(const Operand& operand) {
    if (const std::string* text = operand_text(operand)) return *text;
    const NodePtr& node = std::get<NodePtr>(operand);
    return node ? node->to_dict() : Json();
}

const std::string* operand_text(const Operand& operand) noexcept {
    return std::get_if<std::string>(&operand);
}

// Null stands for both a text operand and an operand holding a null node; use operand_text to tell
// them apart.
NodePtr operand_node(const Operand& operand) noexcept {
    const NodePtr* node = std::get_if<NodePtr>(&operand);
    return node ? *node : nullptr;
}

// ---------------------------------------------------------------- CobolExpression

CobolExpression::CobolExpression(std::string expression_type_,
                                 std::optional<SourceLocation> location_)
    : ASTNode("Expression", std::move(location_)),
      expression_type(std::move(expression_type_)) { set_kind(NodeKind::COBOL_EXPRESSION); }

CobolExpression::~CobolExpression() = default;

void CobolExpression::add_operand(std::string value) {
    operands.push_back(std::move(value));
}

// The tree is stored but not added to the children, so a walk over the children does not reach it
// unless it is added separately.
void CobolExpression::set_condition_tree(ExpressionPtr tree) {
    condition_tree = std::move(tree);
}

std::optional<FieldValue> CobolExpression::field(std::string_view name) const {
    if (name == "expression_type") return FieldValue(expression_type);
    if (name == "operands") return FieldValue(operands);
    if (name == "condition_tree") return node_or_none(condition_tree);
    return ASTNode::field(name);
}

Json CobolExpression::to_dict() const {
    // Each step fills one map; the places of its nested expressions are resolved only after the
    // map is complete, so no later insertion moves them. Nodes of other kinds render
    // themselves.
    Json root;
    // An explicit stack of places to fill and the expressions that belong there replaces
    // recursion, so deeply nested expressions do not use up the call stack. The places point into
    // the tree under root.
    std::vector<std::pair<Json*, const CobolExpression*>> work{{&root, this}};
    std::vector<PendingMap> pending;
    while (!work.empty()) {
        auto [place, expression] = work.back();
        work.pop_back();
        *place = Json::object();
        pending.clear();
        expression->fill_dict(*place, pending);
        // The stack hands out its last entry first, so queuing in reverse renders nested
        // expressions in the order fill_dict listed them, the left operand before the right one.
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            // fill_dict has already written this key, and for lists a null at this index, so the
            // lookup finds an existing place and inserts nothing. An insertion could move places
            // that are already on the stack.
            Json* target = &(*place)[std::string(it->key)];
            if (it->index) target = &(*target)[*it->index];
            if (const auto* nested = node_cast<CobolExpression>(it->node)) {
                work.emplace_back(target, nested);
            } else {
                *target = it->node->to_dict();
            }
        }
    }
    return root;
}

// Overrides call their base version first, write each key they queue as a null placeholder, and
// finish the map before returning. The queued node pointers are borrowed from the expression,
// which must stay unchanged while it is rendered.
void CobolExpression::fill_dict(Json& out, std::vector<PendingMap>& pending) const {
    out["node_type"] = node_type();
    out["expression_type"] = expression_type;
    out["operands"] = operands;
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    if (condition_tree) {
        out["condition_tree"] = nullptr;
        pending.push_back({"condition_tree", std::nullopt, condition_tree.get()});
    }
}

// Returns the text itself, or null as a placeholder after queuing the node; a null node is not
// queued and stays null. The key is kept as a view, so it must outlive the queue, as the string
// literals passed here do.
Json CobolExpression::operand_place(const Operand& operand, std::string_view key,
                                    std::optional<std::size_t> index, std::vector<PendingMap>& pending) {
    if (const std::string* text = operand_text(operand)) return *text;
    if (const NodePtr& node = std::get<NodePtr>(operand)) pending.push_back({key, index, node.get()});
    return nullptr;
}

// ---------------------------------------------------------------- operator expressions

namespace {

// Makes the node of an operand a child of the owner, so walks over the children reach nested
// expressions. Text operands add nothing.
void adopt(ASTNode& owner, const Operand& operand) {
    if (NodePtr node = operand_node(operand)) owner.add_child(std::move(node));
}

}  // namespace

OperatorExpression::OperatorExpression(std::string expression_type_, std::string operator_text,
                                       std::optional<SourceLocation> location_)
    : CobolExpression(std::move(expression_type_), std::move(location_)),
      operator_(std::move(operator_text)) { set_kind(NodeKind::OPERATOR_EXPRESSION); }

void OperatorExpression::set_left_operand(Operand operand) {
    left_operand = std::move(operand);
    // Reads the stored member because the parameter has been moved from. A node from an earlier
    // call is not removed from the children here.
    adopt(*this, *left_operand);
}

void OperatorExpression::set_right_operand(Operand operand) {
    right_operand = std::move(operand);
    adopt(*this, *right_operand);
}

std::optional<FieldValue> OperatorExpression::field(std::string_view name) const {
    if (name == "operator") return FieldValue(operator_);
    // An operand never set, or one holding a null node, gives monostate.
    if (name == "left_operand") return operand_field(left_operand);
    if (name == "right_operand") return operand_field(right_operand);
    return CobolExpression::field(name);
}

void OperatorExpression::fill_dict(Json& out, std::vector<PendingMap>& pending) const {
    CobolExpression::fill_dict(out, pending);
    out["operator"] = operator_;
    // An operand that was never set is written as null, so both keys are there in each operator
    // map.
    out["left_operand"] = left_operand ? operand_place(*left_operand, "left_operand", std::nullopt, pending) : Json();
    out["right_operand"] =
        right_operand ? operand_place(*right_operand, "right_operand", std::nullopt, pending) : Json();
}

ArithmeticExpression::ArithmeticExpression(std::string operator_text,
                                           std::optional<SourceLocation> location_)
    : OperatorExpression("ARITHMETIC", std::move(operator_text), std::move(location_)) { set_kind(NodeKind::ARITHMETIC_EXPRESSION); }

ConditionalExpression::ConditionalExpression(std::string operator_text,
                                             std::optional<SourceLocation> location_)
    : OperatorExpression("CONDITIONAL", std::move(operator_text), std::move(location_)) { set_kind(NodeKind::CONDITIONAL_EXPRESSION); }

// ---------------------------------------------------------------- FunctionCall

FunctionCall::FunctionCall(std::string function_name_, std::optional<SourceLocation> location_)
    : CobolExpression("FUNCTION_CALL", std::move(location_)),
      function_name(std::move(function_name_)) { set_kind(NodeKind::FUNCTION_CALL); }

void FunctionCall::add_argument(Operand argument) {
    arguments.push_back(std::move(argument));
    // The argument was moved into the list, so its node is taken from the last element.
    adopt(*this, arguments.back());
}

std::optional<FieldValue> FunctionCall::field(std::string_view name) const {
    if (name == "function_name") return FieldValue(function_name);
    if (name == "arguments") {
        // Texts and nodes mixed: as a JSON list of texts and maps.
        return FieldValue(operand_list_dict(arguments));
    }
    return CobolExpression::field(name);
}

void FunctionCall::fill_dict(Json& out, std::vector<PendingMap>& pending) const {
    CobolExpression::fill_dict(out, pending);
    out["function_name"] = function_name;
    Json places = Json::array();
    // Each argument gets one element, so the index queued with a node matches its place in the
    // list. For the arguments "A" and a node, the list is "A", null, and the node is queued with
    // index 1.
    for (std::size_t i = 0; i < arguments.size(); ++i) places.push_back(operand_place(arguments[i], "arguments", i, pending));
    out["arguments"] = std::move(places);
}

// ---------------------------------------------------------------- LogicalExpression

LogicalExpression::LogicalExpression(std::string operator_text,
                                     std::optional<SourceLocation> location_)
    : CobolExpression("LOGICAL", std::move(location_)), operator_(std::move(operator_text)) { set_kind(NodeKind::LOGICAL_EXPRESSION); }

// A null condition clears the member and adds no child.
void LogicalExpression::set_left_condition(ExpressionPtr condition) {
    left_condition = std::move(condition);
    if (left_condition) add_child(left_condition);
}

void LogicalExpression::set_right_condition(ExpressionPtr condition) {
    right_condition = std::move(condition);
    if (right_condition) add_child(right_condition);
}

std::optional<FieldValue> LogicalExpression::field(std::string_view name) const {
    if (name == "operator") return FieldValue(operator_);
    if (name == "left_condition") return node_or_none(left_condition);
    if (name == "right_condition") return node_or_none(right_condition);
    return CobolExpression::field(name);
}

namespace {

// The terms of the chain of `expression`'s operator, left to right: the nested expressions
// joined by that same operator are looked through. Stops once `limit` terms are found.
std::vector<const CobolExpression*> chain_terms(const LogicalExpression& expression, std::size_t limit) {
    std::vector<const CobolExpression*> terms;
    // The right side goes in first so that the left side is taken out first, which gives the terms
    // in reading order.
    std::vector<const CobolExpression*> todo{expression.right_condition.get(), expression.left_condition.get()};
    while (!todo.empty() && terms.size() < limit) {
        const CobolExpression* term = todo.back();
        todo.pop_back();
        const auto* link = node_cast<LogicalExpression>(term);
        // For (A AND B) AND C, the inner AND is opened and the terms are A, B, C. For (A OR B) AND
        // C, the OR stays whole and the terms are that OR expression and C.
        if (link && link->operator_ == expression.operator_) {
            todo.push_back(link->right_condition.get());
            todo.push_back(link->left_condition.get());
        } else {
            terms.push_back(term);
        }
    }
    return terms;
}

}  // namespace

void LogicalExpression::fill_dict(Json& out, std::vector<PendingMap>& pending) const {
    CobolExpression::fill_dict(out, pending);
    out["operator"] = operator_;
    // A long chain of one operator nests one map per term, so its indented text would grow with
    // the square of its length: it is written as one list instead.
    auto terms = chain_terms(*this, MAX_NESTED_CHAIN + 1);
    if (terms.size() > MAX_NESTED_CHAIN) {
        terms = chain_terms(*this, std::numeric_limits<std::size_t>::max());
        Json places = Json::array();
        // A missing condition keeps its null element, so the positions match the terms. The joined
        // expressions that were looked through get no map of their own, so their location and
        // metadata do not appear in the output.
        for (std::size_t i = 0; i < terms.size(); ++i) {
            places.push_back(nullptr);
            if (terms[i]) pending.push_back({"conditions", i, terms[i]});
        }
        out["conditions"] = std::move(places);
        return;
    }
    // A short chain keeps the nested form. Both keys are written, null when the condition is
    // missing, and a map holds either these two or conditions.
    out["left_condition"] = nullptr;
    if (left_condition) pending.push_back({"left_condition", std::nullopt, left_condition.get()});
    out["right_condition"] = nullptr;
    if (right_condition) pending.push_back({"right_condition", std::nullopt, right_condition.get()});
}

}  // namespace ferrowick::models::statements
