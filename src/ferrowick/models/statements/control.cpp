// Control statement nodes: IF, EVALUATE/WHEN, PERFORM, GO TO, STOP and SEARCH.

#include "ferrowick/models/statements/control.h"

#include <algorithm>
#include <utility>

#include "ferrowick/support/errors.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models::statements {

namespace {

// A null entry becomes a JSON null instead of being dropped, so positions in the array match those
// in the list. Nested statements are written by recursion through to_dict(), so the call depth
// follows the nesting of the source.
Json nodes_to_dict(const NodeList& nodes) {
    Json out = Json::array();
    for (const NodePtr& node : nodes) out.push_back(node ? node->to_dict() : Json(nullptr));
    return out;
}

Json node_or_null(const models::NodePtr& node) { return node ? node->to_dict() : Json(nullptr); }

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// An unset text gives std::monostate inside a present result, which lets callers of field() tell a
// known field without a value from an unknown name. An empty string counts as set and comes back
// as text.
models::FieldValue text_field(const std::optional<std::string>& text) {
    if (text) return *text;
    return std::monostate{};
}

// A null pointer is turned into std::monostate, so a reader that finds a node here can use it
// without a null test.
models::FieldValue node_field(const models::NodePtr& node) {
    if (node) return node;
    return std::monostate{};
}

}  // namespace

// ---------------------------------------------------------------- WhenClause

WhenClause::WhenClause(SelectorList selectors_, SourceLocation location_)
    : ASTNode("WhenClause", location_),
      selectors(selectors_ ? std::move(selectors_) : std::make_shared<std::vector<Json>>()) { set_kind(NodeKind::WHEN_CLAUSE); }

// The statement goes both into the typed list and among the children; pushing onto statements
// directly would hide it from walks over children. The move comes last because the list needs its
// own copy of the pointer.
void WhenClause::add_statement(NodePtr statement) {
    statements.push_back(statement);
    add_child(std::move(statement));
}

std::optional<models::FieldValue> WhenClause::field(std::string_view name) const {
    // The dereference relies on the constructor, which replaces a null selector list with an empty
    // one.
    if (name == "selectors") return Json(*selectors);
    if (name == "statements") return statements;
    return ASTNode::field(name);
}

Json WhenClause::to_dict() const {
    // Built from an empty map, since WhenClause derives from ASTNode and not from CobolStatement:
    // it has no statement type or operands to write.
    Json out = Json::object();
    out["node_type"] = node_type();
    out["selectors"] = Json(*selectors);
    out["statements"] = nodes_to_dict(statements);
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    return out;
}

// ---------------------------------------------------------------- EvaluateStatement

namespace {
// Text subjects as they are, expression subjects as their maps.
Json subjects_to_dict(const std::vector<EvaluateSubject>& subjects) {
    Json out = Json::array();
    for (const EvaluateSubject& subject : subjects) {
        // A text subject and an expression subject share one array, so a reader tells them apart
        // by JSON type: a string for text, a map for an expression, null for a null expression.
        if (const auto* text = std::get_if<std::string>(&subject)) {
            out.push_back(*text);
        } else {
            out.push_back(node_or_null(std::get<ExpressionPtr>(subject)));
        }
    }
    return out;
}
}  // namespace

EvaluateStatement::EvaluateStatement(SourceLocation location_) : CobolStatement("EVALUATE", location_) { set_kind(NodeKind::EVALUATE_STATEMENT); }

// The two kinds of subject take different paths: an expression becomes a child and is not added to
// the operands, while a text becomes an operand. The list gets its copy first because the text
// branch moves the string out of subject.
void EvaluateStatement::add_subject(EvaluateSubject subject) {
    subjects.push_back(subject);
    if (auto* expression = std::get_if<ExpressionPtr>(&subject)) {
        add_child(*expression);
    } else {
        add_operand(std::get<std::string>(std::move(subject)));
    }
}

void EvaluateStatement::add_when_clause(WhenClausePtr clause_node) {
    // The same node is kept in two lists that must stay in step: to_dict() reads the typed
    // when_clauses, while clause() and field() read when_clause_nodes_, which has the NodeList
    // type they must return. Adding to only one of them would make these readers disagree.
    when_clauses.push_back(clause_node);
    when_clause_nodes_.push_back(clause_node);
    add_child(std::move(clause_node));
}

void EvaluateStatement::set_default_when(WhenClausePtr clause_node) {
    default_when = clause_node;
    // The default branch is mirrored as a list of one node, so that clause() can return it as a
    // NodeList. For a null argument the list is emptied again, so it does not hold a null entry.
    default_when_nodes_.assign(1, clause_node);
    if (!clause_node) default_when_nodes_.clear();
    add_child(std::move(clause_node));
}

// The returned pointers refer to members of this node, so they must not outlive it, and they show
// later additions. WHEN_CLAUSES gives a list even when there are no branches, whereas DEFAULT_WHEN
// gives nullptr until a default is set.
const NodeList* EvaluateStatement::clause(ClauseName name) const {
    if (name == ClauseName::WHEN_CLAUSES) return &when_clause_nodes_;
    if (name == ClauseName::DEFAULT_WHEN) return default_when ? &default_when_nodes_ : nullptr;
    return CobolStatement::clause(name);
}

std::optional<models::FieldValue> EvaluateStatement::field(std::string_view name) const {
    if (name == "subjects") return subjects_to_dict(subjects);
    if (name == "when_clauses") return when_clause_nodes_;
    // Answered before the base is asked, because the base knows this clause name too. Here the
    // result is the WhenClause node itself and not a list of one.
    if (name == "default_when") return node_field(default_when);
    return CobolStatement::field(name);
}

Json EvaluateStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    Json subject_maps = subjects_to_dict(subjects);
    Json when_maps = Json::array();
    for (const WhenClausePtr& when : when_clauses) when_maps.push_back(node_or_null(when));
    out["subjects"] = std::move(subject_maps);
    out["when_clauses"] = std::move(when_maps);
    out["default_when"] = node_or_null(default_when);
    return out;
}

// ---------------------------------------------------------------- IfStatement

IfStatement::IfStatement(SourceLocation location_) : CobolStatement("IF", location_) { set_kind(NodeKind::IF_STATEMENT); }

// The condition becomes a child as well as a field, so walks over children reach the expression
// and not just the nested statements.
void IfStatement::set_condition(ExpressionPtr condition_) {
    condition = condition_;
    add_child(std::move(condition_));
}

// The order of calls is the order of the THEN branch. Children are added in call order too, so
// mixing THEN and ELSE calls interleaves the two branches there, while the typed lists stay
// separate.
void IfStatement::add_then_statement(NodePtr statement) {
    then_statements.push_back(statement);
    add_child(std::move(statement));
}

void IfStatement::add_else_statement(NodePtr statement) {
    else_statements.push_back(statement);
    add_child(std::move(statement));
}

// Both branches live in typed fields, not in the base's clause store, so without this override
// clause readers would miss them. An IF without ELSE gives an empty list here, not nullptr;
// has_clause() is the test for content.
const NodeList* IfStatement::clause(ClauseName name) const {
    if (name == ClauseName::THEN_STATEMENTS) return &then_statements;
    if (name == ClauseName::ELSE_STATEMENTS) return &else_statements;
    return CobolStatement::clause(name);
}

std::optional<models::FieldValue> IfStatement::field(std::string_view name) const {
    if (name == "condition") return node_field(condition);
    if (name == "then_statements") return then_statements;
    if (name == "else_statements") return else_statements;
    return CobolStatement::field(name);
}

Json IfStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["condition"] = node_or_null(condition);
    out["then_statements"] = nodes_to_dict(then_statements);
    out["else_statements"] = nodes_to_dict(else_statements);
    return out;
}

// ---------------------------------------------------------------- PerformStatement

Json VaryingClause::to_dict() const {
    // There is no UNTIL key here: the condition that ends the VARYING loop is kept in
    // until_condition of the statement. An AFTER clause differs and carries its own condition.
    Json out = Json::object();
    out["variable"] = variable;
    out["from_value"] = from_value;
    out["by_value"] = by_value;
    return out;
}

Json AfterClause::to_dict() const {
    Json out = Json::object();
    out["variable"] = variable;
    out["from_value"] = from_value;
    out["by_value"] = by_value;
    out["until_condition"] = node_or_null(until_condition);
    return out;
}

PerformStatement::PerformStatement(SourceLocation location_) : CobolStatement("PERFORM", location_) { set_kind(NodeKind::PERFORM_STATEMENT); }

void PerformStatement::set_target_paragraph(std::string paragraph) {
    target_paragraph = paragraph;
    // Passing true puts the paragraph in front even if the THRU name came first: setting THRU B
    // and then target A gives the operands A, B. For PERFORM A THRU A the operands hold A once.
    _add_unique_operand(std::move(paragraph), true);
}

void PerformStatement::set_thru_paragraph(std::string paragraph) {
    thru_paragraph = paragraph;
    _add_unique_operand(std::move(paragraph));
}

// perform_type follows the last of the TIMES, UNTIL and VARYING setters to run. Fields filled by
// an earlier setter are not cleared, so the type tells which form applies.
void PerformStatement::set_times_clause(TimesCount count) {
    perform_type = "TIMES";
    times_count = std::move(count);
}

void PerformStatement::set_until_clause(ExpressionPtr condition) {
    perform_type = "UNTIL";
    until_condition = condition;
    add_child(std::move(condition));
}

// Records the form without its details: varying_clause stays as it was, so a reader must allow for
// type VARYING with a null clause.
void PerformStatement::mark_varying() { perform_type = "VARYING"; }

void PerformStatement::set_varying_clause(std::string variable, std::string from_value, std::string by_value,
                                          ExpressionPtr until_condition_) {
    perform_type = "VARYING";
    varying_clause = VaryingClause{std::move(variable), std::move(from_value), std::move(by_value)};
    // The field is shared with the plain UNTIL form, so a later call to either setter replaces the
    // condition.
    until_condition = until_condition_;
    add_child(std::move(until_condition_));
}

void PerformStatement::add_after_clause(std::string variable, std::string from_value, std::string by_value,
                                        ExpressionPtr until_condition_) {
    // The record takes a copy of the condition pointer, so that the parameter can still be tested
    // and moved below. Records keep the order of the calls, and perform_type is left alone.
    after_clauses.push_back(AfterClause{std::move(variable), std::move(from_value), std::move(by_value),
                                        until_condition_});
    if (until_condition_) add_child(std::move(until_condition_));
}

PerformStatement& PerformStatement::set_test_timing(std::string_view test_timing_) {
    // The check runs on a local copy, so a throw leaves test_timing unchanged. Input in another
    // case, such as "after", is stored as "AFTER", while the error message quotes the text as it
    // was given.
    std::string timing = support::upper(test_timing_);
    if (timing != "BEFORE" && timing != "AFTER") {
        throw ValueError("Invalid test timing: " + std::string(test_timing_));
    }
    test_timing = std::move(timing);
    return *this;
}

void PerformStatement::add_inline_statement(NodePtr statement) {
    inline_statements.push_back(statement);
    add_child(std::move(statement));
}

// Inline statements are kept in this node's own list, which is returned even when empty, so a
// PERFORM of a paragraph gives a present list with no entries.
const NodeList* PerformStatement::clause(ClauseName name) const {
    if (name == ClauseName::INLINE_STATEMENTS) return &inline_statements;
    return CobolStatement::clause(name);
}

std::optional<models::FieldValue> PerformStatement::field(std::string_view name) const {
    if (name == "target_paragraph") return text_field(target_paragraph);
    if (name == "thru_paragraph") return text_field(thru_paragraph);
    if (name == "perform_type") return perform_type;
    // The count has three outcomes: std::monostate when there is no TIMES phrase, an integer when
    // it was stored as a number, otherwise the stored text, such as a data name.
    if (name == "times_count") {
        if (!times_count) return models::FieldValue(std::monostate{});
        if (const auto* number = std::get_if<std::int64_t>(&*times_count)) return *number;
        return std::get<std::string>(*times_count);
    }
    if (name == "until_condition") return node_field(until_condition);
    if (name == "test_timing") return test_timing;
    if (name == "varying_clause") {
        if (!varying_clause) return models::FieldValue(std::monostate{});
        return varying_clause->to_dict();
    }
    if (name == "inline_statements") return inline_statements;
    return CobolStatement::field(name);
}

Json PerformStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["target_paragraph"] = text_or_null(target_paragraph);
    out["thru_paragraph"] = text_or_null(thru_paragraph);
    out["perform_type"] = perform_type;
    // The JSON type mirrors how the count was stored: 5 is written as a number, WS-COUNT as a
    // string, and a missing count as null.
    if (!times_count) {
        out["times_count"] = nullptr;
    } else if (const auto* number = std::get_if<std::int64_t>(&*times_count)) {
        out["times_count"] = *number;
    } else {
        out["times_count"] = std::get<std::string>(*times_count);
    }
    out["until_condition"] = node_or_null(until_condition);
    out["test_timing"] = test_timing;
    out["varying_clause"] = varying_clause ? varying_clause->to_dict() : Json(nullptr);
    out["inline_statements"] = nodes_to_dict(inline_statements);
    // This key appears only when there is at least one AFTER clause, unlike varying_clause, which
    // is written as null when unset.
    if (!after_clauses.empty()) {
        Json after = Json::array();
        for (const AfterClause& clause_record : after_clauses) after.push_back(clause_record.to_dict());
        out["after_clauses"] = std::move(after);
    }
    return out;
}

// ---------------------------------------------------------------- GoStatement

GoStatement::GoStatement(SourceLocation location_) : CobolStatement("GOTO", location_) { set_kind(NodeKind::GO_STATEMENT); }

namespace {
// Keeps the order of first appearance. The comparison is exact, so names differing only in case
// count as two; the linear search suits short target lists.
void append_unique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
}  // namespace

// Makes this name the main target even if another was set, but the earlier names stay in
// target_paragraphs.
void GoStatement::set_target_paragraph(std::string name) {
    target_paragraph = name;
    append_unique(target_paragraphs, name);
    _add_unique_operand(std::move(name));
}

void GoStatement::add_target_paragraph(std::string name) {
    // Only the first name becomes the main target. Adding A, B and A again leaves target_paragraph
    // at A and target_paragraphs at A, B.
    if (!target_paragraph) target_paragraph = name;
    append_unique(target_paragraphs, name);
    _add_unique_operand(std::move(name));
}

void GoStatement::set_depending_on_variable(std::string var_name) {
    // The variable joins the operands but not target_paragraphs, so that list holds paragraph
    // names alone. Called after the targets A and B, it gives the operands A, B and then the
    // variable.
    depending_on_variable = var_name;
    _add_unique_operand(std::move(var_name));
}

std::optional<models::FieldValue> GoStatement::field(std::string_view name) const {
    if (name == "target_paragraph") return text_field(target_paragraph);
    if (name == "target_paragraphs") return target_paragraphs;
    if (name == "depending_on_variable") return text_field(depending_on_variable);
    return CobolStatement::field(name);
}

Json GoStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["target_paragraph"] = text_or_null(target_paragraph);
    // An empty array here means that no target was added, while the single target above is null in
    // that case.
    out["target_paragraphs"] = target_paragraphs;
    out["depending_on_variable"] = text_or_null(depending_on_variable);
    return out;
}

// ---------------------------------------------------------------- StopStatement

StopStatement::StopStatement(SourceLocation location_) : CobolStatement("STOP", location_) { set_kind(NodeKind::STOP_STATEMENT); }

std::optional<models::FieldValue> StopStatement::field(std::string_view name) const {
    if (name == "stop_type") return stop_type;
    if (name == "returning") return text_field(returning);
    return CobolStatement::field(name);
}

Json StopStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["stop_type"] = stop_type;
    // The key is written even without a returning value, as null, so readers can rely on its
    // presence.
    out["returning"] = text_or_null(returning);
    return out;
}

// ---------------------------------------------------------------- SearchStatement

SearchStatement::SearchStatement(SourceLocation location_) : CobolStatement("SEARCH", location_) { set_kind(NodeKind::SEARCH_STATEMENT); }

// Sets the field alone and leaves the operand list untouched, unlike the paragraph setters of
// PERFORM and GO TO.
void SearchStatement::set_table_name(std::string name) { table_name = std::move(name); }

void SearchStatement::set_varying_variable(std::string variable) { varying_variable = std::move(variable); }

void SearchStatement::add_when_clause(std::string condition, NodeList statements) {
    when_clauses.push_back(SearchWhenClause{std::move(condition), std::move(statements)});
    // Runs over the stored record because the parameter has just been moved from. The WHEN
    // branches of a SEARCH are plain records and not nodes, so their statements become direct
    // children of the SEARCH.
    for (const NodePtr& statement : when_clauses.back().statements) add_child(statement);
}

void SearchStatement::set_at_end_clause(NodeList statements) {
    _set_clause(ClauseName::AT_END_CLAUSE, std::move(statements));  // also makes them children
}

std::optional<models::FieldValue> SearchStatement::field(std::string_view name) const {
    if (name == "table_name") return text_field(table_name);
    if (name == "varying_variable") return text_field(varying_variable);
    return CobolStatement::field(name);
}

Json SearchStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    // Absent and empty names are both left out of the map, so readers must test for the key.
    // field() is stricter: a name set to empty text comes back as that text.
    if (table_name && !table_name->empty()) out["table_name"] = *table_name;
    if (varying_variable && !varying_variable->empty()) out["varying_variable"] = *varying_variable;
    if (!when_clauses.empty()) {
        Json whens = Json::array();
        for (const SearchWhenClause& when : when_clauses) {
            Json record = Json::object();
            record["condition"] = when.condition;
            record["statements"] = nodes_to_dict(when.statements);
            whens.push_back(std::move(record));
        }
        out["when_clauses"] = std::move(whens);
    }
    // Adds at_end_clause only when it holds statements, which matches the other optional keys of
    // this map.
    out.update(_serialize_clauses({ClauseName::AT_END_CLAUSE}, true));
    return out;
}

}  // namespace ferrowick::models::statements
