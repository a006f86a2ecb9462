// Control statement nodes: IF, EVALUATE with its WHEN branches, PERFORM, GO TO, STOP and
// SEARCH. Plain data holders filled by the statement parsers through their setters; every
// nested statement or expression is kept in its typed field and among the node's children.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/optionalbox.h"

namespace ferrowick::models::statements {

// The selector records of one WHEN branch, one per EVALUATE subject. Each record is a map with
// "type" ("Literal", "Identifier", "Any", "Range", "Condition") and the keys of that kind. The
// list is shared with whoever built it: later changes show in the clause.
using SelectorList = std::shared_ptr<std::vector<Json>>;

// One WHEN branch of an EVALUATE (node type "WhenClause").
class WhenClause : public models::ASTNode {
public:
    // A null `selectors` starts an empty list of the clause's own.
    WhenClause(SelectorList selectors, SourceLocation location);
    std::string class_name() const override { return "WhenClause"; }

    SelectorList selectors;
    NodeList statements;

    void add_statement(NodePtr statement);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // "node_type", "selectors" (the records as stored), "statements", "location", "metadata".
    Json to_dict() const override;
};
using WhenClausePtr = std::shared_ptr<WhenClause>;

// An EVALUATE subject: a text ("TRUE", "FALSE", a data name) or an expression.
using EvaluateSubject = std::variant<std::string, ExpressionPtr>;

// EVALUATE (statement type "EVALUATE").
class EvaluateStatement : public CobolStatement {
public:
    explicit EvaluateStatement(SourceLocation location);
    std::string class_name() const override { return "EvaluateStatement"; }

    std::vector<EvaluateSubject> subjects;
    std::vector<WhenClausePtr> when_clauses;
    WhenClausePtr default_when;  // WHEN OTHER, or null

    // An expression subject becomes a child, a text subject an operand.
    void add_subject(EvaluateSubject subject);
    void add_when_clause(WhenClausePtr clause);
    // Replaces the WHEN OTHER branch; an earlier one stays among the children.
    void set_default_when(WhenClausePtr clause);

    // WHEN_CLAUSES and DEFAULT_WHEN answer with the clause nodes.
    using CobolStatement::clause;
    const NodeList* clause(ClauseName name) const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "subjects", "when_clauses", "default_when".
    Json to_dict() const override;

private:
    NodeList when_clause_nodes_;
    NodeList default_when_nodes_;
};

// IF ... ELSE ... END-IF (statement type "IF").
class IfStatement : public CobolStatement {
public:
    explicit IfStatement(SourceLocation location);
    std::string class_name() const override { return "IfStatement"; }

    ExpressionPtr condition;  // null when the parser could build none
    NodeList then_statements;
    NodeList else_statements;

    // Replaces the condition; an earlier one stays among the children.
    void set_condition(ExpressionPtr condition);
    void add_then_statement(NodePtr statement);
    void add_else_statement(NodePtr statement);

    // THEN_STATEMENTS and ELSE_STATEMENTS answer with the branch lists.
    using CobolStatement::clause;
    const NodeList* clause(ClauseName name) const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "condition", "then_statements", "else_statements".
    Json to_dict() const override;
};

// A TIMES count: a whole number, or the data name that holds it.
using TimesCount = std::variant<std::int64_t, std::string>;

// The first dimension of PERFORM VARYING.
struct VaryingClause {
    std::string variable;
    std::string from_value;
    std::string by_value;
    bool operator==(const VaryingClause&) const = default;
    // {"variable", "from_value", "by_value"}
    Json to_dict() const;
};

// One AFTER dimension of PERFORM VARYING.
struct AfterClause {
    std::string variable;
    std::string from_value;
    std::string by_value;
    ExpressionPtr until_condition;  // may be null
    // {"variable", "from_value", "by_value", "until_condition" (its map or null)}
    Json to_dict() const;
};

// PERFORM in all its forms (statement type "PERFORM").
class PerformStatement : public CobolStatement {
public:
    explicit PerformStatement(SourceLocation location);
    std::string class_name() const override { return "PerformStatement"; }

    // The phrases most PERFORMs leave out are held behind one pointer each.
    std::optional<std::string> target_paragraph;
    support::OptionalText thru_paragraph;
    std::string perform_type = "SIMPLE";  // "SIMPLE", "TIMES", "UNTIL" or "VARYING"
    support::OptionalBox<TimesCount> times_count;
    ExpressionPtr until_condition;  // UNTIL, or the UNTIL of the first VARYING dimension
    std::string test_timing = "BEFORE";
    support::OptionalBox<VaryingClause> varying_clause;
    std::vector<AfterClause> after_clauses;
    NodeList inline_statements;

    // The target becomes the first operand (unless it already is one).
    void set_target_paragraph(std::string paragraph);
    void set_thru_paragraph(std::string paragraph);
    void set_times_clause(TimesCount count);
    void set_until_clause(ExpressionPtr condition);
    // Records the VARYING form before the rest of its phrase is known.
    void mark_varying();
    void set_varying_clause(std::string variable, std::string from_value, std::string by_value,
                            ExpressionPtr until_condition);
    void add_after_clause(std::string variable, std::string from_value, std::string by_value,
                          ExpressionPtr until_condition = nullptr);
    // BEFORE or AFTER in any case, stored upper-cased; anything else throws ValueError
    // "Invalid test timing: <text as given>" and changes nothing.
    PerformStatement& set_test_timing(std::string_view test_timing);
    void add_inline_statement(NodePtr statement);

    // INLINE_STATEMENTS answers with the inline body.
    using CobolStatement::clause;
    const NodeList* clause(ClauseName name) const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "target_paragraph", "thru_paragraph", "perform_type", "times_count",
    // "until_condition", "test_timing", "varying_clause", "inline_statements", and
    // "after_clauses" when there are any.
    Json to_dict() const override;
};

// GO TO, also computed GO TO ... DEPENDING ON (statement type "GOTO").
class GoStatement : public CobolStatement {
public:
    explicit GoStatement(SourceLocation location);
    std::string class_name() const override { return "GoStatement"; }

    std::optional<std::string> target_paragraph;
    std::vector<std::string> target_paragraphs;  // in source order, without repeats
    std::optional<std::string> depending_on_variable;

    // Replaces the first target.
    void set_target_paragraph(std::string name);
    // Sets the first target only while there is none.
    void add_target_paragraph(std::string name);
    void set_depending_on_variable(std::string var_name);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "target_paragraph", "target_paragraphs", "depending_on_variable".
    Json to_dict() const override;
};

// STOP RUN / STOP literal (statement type "STOP"). The parser assigns the fields directly.
class StopStatement : public CobolStatement {
public:
    explicit StopStatement(SourceLocation location);
    std::string class_name() const override { return "StopStatement"; }

    std::string stop_type = "RUN";
    std::optional<std::string> returning;

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "stop_type", "returning".
    Json to_dict() const override;
};

// One WHEN phrase of a SEARCH: its condition text and statements.
struct SearchWhenClause {
    std::string condition;
    NodeList statements;
};

// SEARCH / SEARCH ALL (statement type "SEARCH"); SEARCH ALL carries the metadata key
// "is_search_all" = true.
class SearchStatement : public CobolStatement {
public:
    explicit SearchStatement(SourceLocation location);
    std::string class_name() const override { return "SearchStatement"; }

    std::optional<std::string> table_name;
    std::optional<std::string> varying_variable;
    std::vector<SearchWhenClause> when_clauses;
    // The AT END statements live in the base clause store: at_end_clause().

    void set_table_name(std::string name);
    void set_varying_variable(std::string variable);
    // Each statement also becomes a child; the condition is neither operand nor child.
    void add_when_clause(std::string condition, NodeList statements);
    // Replaces the AT END list; each statement also becomes a child.
    void set_at_end_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "table_name" and "varying_variable" when non-empty, "when_clauses" when
    // there are any, and "at_end_clause" when non-empty.
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
