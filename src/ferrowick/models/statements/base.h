// Statement and expression bases: every statement node derives from CobolStatement (node type
// "Statement"), every expression node from CobolExpression (node type "Expression").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {

using models::NodeList;
using models::NodePtr;
using models::SourceLocation;

// The fixed clause names under which statements keep nested statement lists, in the order
// whole-program walks visit them.
enum class ClauseName : std::uint8_t {
    AT_END_CLAUSE,
    NOT_AT_END_CLAUSE,
    INVALID_KEY_CLAUSE,
    NOT_INVALID_KEY_CLAUSE,
    AT_EOP_CLAUSE,
    NOT_AT_EOP_CLAUSE,
    ON_EXCEPTION,
    NOT_ON_EXCEPTION,
    ON_OVERFLOW,
    NOT_ON_OVERFLOW,
    ON_SIZE_ERROR,
    NOT_ON_SIZE_ERROR,
    WHEN_CLAUSES,
    DEFAULT_WHEN,
    THEN_STATEMENTS,
    ELSE_STATEMENTS,
    INLINE_STATEMENTS,
};

inline constexpr std::size_t CLAUSE_COUNT = 17;

// The clause names as texts ("at_end_clause", ...), in ClauseName order.
inline constexpr std::array<std::string_view, CLAUSE_COUNT> CLAUSE_NAMES = {
    "at_end_clause",     "not_at_end_clause", "invalid_key_clause", "not_invalid_key_clause",
    "at_eop_clause",     "not_at_eop_clause", "on_exception",       "not_on_exception",
    "on_overflow",       "not_on_overflow",   "on_size_error",      "not_on_size_error",
    "when_clauses",      "default_when",      "then_statements",    "else_statements",
    "inline_statements",
};

// The text of a clause name.
constexpr std::string_view clause_name_text(ClauseName name) noexcept {
    return CLAUSE_NAMES[static_cast<std::size_t>(name)];
}
// The clause name for a text (exact, case-sensitive), or nullopt.
std::optional<ClauseName> clause_name_from_text(std::string_view text) noexcept;

// Base of every statement node.
class CobolStatement : public models::ASTNode {
public:
    CobolStatement(std::string statement_type, std::optional<SourceLocation> location);
    ~CobolStatement() override;

    std::string class_name() const override { return "CobolStatement"; }

    // The verb in capitals ("MOVE", "GOTO", "EXEC-SQL", ...); writable.
    std::string statement_type;
    // Operand texts in source order.
    std::vector<std::string> operands;

    // Appends `value` to the operands.
    void add_operand(std::string value);
    // Adds `value` unless it is already an operand: first when `front`, else last.
    void _add_unique_operand(std::string value, bool front = false);

    // --- clause store ---
    // The statements held under `name`, or nullptr when none were ever stored there (an empty
    // list stored is present and empty). Node classes that keep a clause in a typed field of
    // their own override the ClauseName form so that every reader sees it (and add
    // `using CobolStatement::clause;` to keep the text form visible).
    virtual const NodeList* clause(ClauseName name) const;
    // By text; nullptr also for a text that is no clause name.
    const NodeList* clause(std::string_view name) const;
    // True when a non-empty list is held under `name`.
    bool has_clause(ClauseName name) const;
    // Stores `statements` under `name`, replacing an earlier list, and makes them children
    // (the statements of the replaced list stop being children unless another clause still
    // holds them). The text form throws std::out_of_range for a text that is no clause name.
    void _set_clause(ClauseName name, NodeList statements);
    void _set_clause(std::string_view name, NodeList statements);
    // One key per named clause, in the order given, mapped to the list of its statements'
    // maps. With `omit_empty`, clauses that are absent or empty give no key; without it an
    // absent clause gives null and an empty one an empty list. The text form throws
    // std::out_of_range for a text that is no clause name.
    Json _serialize_clauses(std::initializer_list<ClauseName> names, bool omit_empty = true) const;
    Json _serialize_clauses(std::initializer_list<std::string_view> names,
                            bool omit_empty = true) const;

    // Field-style reads of the clauses (nullptr when absent).
    const NodeList* at_end_clause() const { return clause(ClauseName::AT_END_CLAUSE); }
    const NodeList* not_at_end_clause() const { return clause(ClauseName::NOT_AT_END_CLAUSE); }
    const NodeList* invalid_key_clause() const { return clause(ClauseName::INVALID_KEY_CLAUSE); }
    const NodeList* not_invalid_key_clause() const {
        return clause(ClauseName::NOT_INVALID_KEY_CLAUSE);
    }
    const NodeList* at_eop_clause() const { return clause(ClauseName::AT_EOP_CLAUSE); }
    const NodeList* not_at_eop_clause() const { return clause(ClauseName::NOT_AT_EOP_CLAUSE); }
    const NodeList* on_exception() const { return clause(ClauseName::ON_EXCEPTION); }
    const NodeList* not_on_exception() const { return clause(ClauseName::NOT_ON_EXCEPTION); }
    const NodeList* on_overflow() const { return clause(ClauseName::ON_OVERFLOW); }
    const NodeList* not_on_overflow() const { return clause(ClauseName::NOT_ON_OVERFLOW); }
    const NodeList* on_size_error() const { return clause(ClauseName::ON_SIZE_ERROR); }
    const NodeList* not_on_size_error() const { return clause(ClauseName::NOT_ON_SIZE_ERROR); }

    // Fields by name: the base adds "statement_type", "operands" and the 17 clause names (a
    // clause without statements gives std::monostate), then asks ASTNode.
    std::optional<models::FieldValue> field(std::string_view name) const override;

    // "node_type", "statement_type", "operands", "location", "metadata".
    Json to_dict() const override;

private:
    // Only the clauses actually stored; most statements hold none, so the table is made
    // when the first is stored.
    using ClauseTable = std::vector<std::pair<ClauseName, NodeList>>;
    std::unique_ptr<ClauseTable> clauses_;
};

using StatementPtr = std::shared_ptr<CobolStatement>;

// An operand of an expression: a leaf text or a sub-expression node.
using Operand = std::variant<std::string, NodePtr>;
// The operand's map form: the text itself, or the node's to_dict() (null for a null node).
Json operand_to_dict(const Operand& operand);
// The text when the operand is a text, else nullptr.
const std::string* operand_text(const Operand& operand) noexcept;
// The node when the operand is a node, else nullptr.
NodePtr operand_node(const Operand& operand) noexcept;

class CobolExpression;
using ExpressionPtr = std::shared_ptr<CobolExpression>;

// Base of every expression node: a type tag ("OPERAND", "CONDITION", "ARITHMETIC", ...), an
// operand list of texts and an optional structured condition tree.
class CobolExpression : public models::ASTNode {
public:
    CobolExpression(std::string expression_type, std::optional<SourceLocation> location);
    ~CobolExpression() override;

    std::string class_name() const override { return "CobolExpression"; }

    std::string expression_type;
    std::vector<std::string> operands;
    // The parsed condition (ConditionalExpression / LogicalExpression nodes), or null. It is
    // not a child of this node.
    ExpressionPtr condition_tree;

    void add_operand(std::string value);
    void set_condition_tree(ExpressionPtr tree);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // "node_type", "expression_type", "operands", "location", "metadata", and
    // "condition_tree" (its map) when a tree is set; the kinds below add their own keys. Built
    // with a work list, not by recursion: a chain of 100,000 AND terms is 100,000 levels deep.
    Json to_dict() const final;

protected:
    // A nested node whose map goes under `key` of the map being built (at `index` of the list
    // held there, when given).
    struct PendingMap {
        std::string_view key;
        std::optional<std::size_t> index;
        const models::ASTNode* node;
    };
    // Writes this node's own keys into `out`, in order. A nested node's place gets null and
    // the node is listed in `pending`; `to_dict` fills the place with its map.
    virtual void fill_dict(Json& out, std::vector<PendingMap>& pending) const;
    // The place of an operand: its text, or null with its node listed in `pending`.
    static Json operand_place(const Operand& operand, std::string_view key, std::optional<std::size_t> index,
                              std::vector<PendingMap>& pending);
};

// Shared shape of the operator nodes below: an operator text and up to two operands, each a
// text or a sub-expression. Not a design kind of its own; test for the concrete kinds.
class OperatorExpression : public CobolExpression {
public:
    std::string class_name() const override { return "OperatorExpression"; }

    std::string operator_;  // "operator" in maps and by field name
    std::optional<Operand> left_operand;
    std::optional<Operand> right_operand;

    // Store the operand; a node operand also becomes a child.
    void set_left_operand(Operand operand);
    void set_right_operand(Operand operand);

    std::optional<models::FieldValue> field(std::string_view name) const override;

protected:
    // Base map, then "operator", "left_operand", "right_operand" (text, map or null).
    void fill_dict(Json& out, std::vector<PendingMap>& pending) const override;
    OperatorExpression(std::string expression_type, std::string operator_text,
                       std::optional<SourceLocation> location);
};

// A binary arithmetic operation ("+", "-", "*", "/", "**") or a negation ("NEGATE", right
// operand only). Expression type "ARITHMETIC".
class ArithmeticExpression : public OperatorExpression {
public:
    ArithmeticExpression(std::string operator_text, std::optional<SourceLocation> location);
    std::string class_name() const override { return "ArithmeticExpression"; }
};

// FUNCTION name(arguments). Expression type "FUNCTION_CALL".
class FunctionCall : public CobolExpression {
public:
    FunctionCall(std::string function_name, std::optional<SourceLocation> location);
    std::string class_name() const override { return "FunctionCall"; }

    std::string function_name;
    std::vector<Operand> arguments;

    // Appends the argument; a node argument also becomes a child.
    void add_argument(Operand argument);

    std::optional<models::FieldValue> field(std::string_view name) const override;

protected:
    // Base map, then "function_name", "arguments" (texts and maps).
    void fill_dict(Json& out, std::vector<PendingMap>& pending) const override;
};

// One comparison or test: operator "EQUAL", "GREATER", "LESS", "GREATER_OR_EQUAL",
// "LESS_OR_EQUAL", "NOT_EQUAL", "CONDITION_NAME" or a test beginning with "IS"; the operands
// are texts or expressions. Expression type "CONDITIONAL".
class ConditionalExpression : public OperatorExpression {
public:
    ConditionalExpression(std::string operator_text, std::optional<SourceLocation> location);
    std::string class_name() const override { return "ConditionalExpression"; }
};

// AND / OR (or NOT with a left side only) over sub-conditions. Expression type "LOGICAL".
class LogicalExpression : public CobolExpression {
public:
    LogicalExpression(std::string operator_text, std::optional<SourceLocation> location);
    std::string class_name() const override { return "LogicalExpression"; }

    /// The longest chain of one operator written as nested maps.
    static constexpr std::size_t MAX_NESTED_CHAIN = 32;

    std::string operator_;  // "operator" in maps and by field name
    ExpressionPtr left_condition;
    ExpressionPtr right_condition;

    // Store the sub-condition (null allowed); a node also becomes a child.
    void set_left_condition(ExpressionPtr condition);
    void set_right_condition(ExpressionPtr condition);

    std::optional<models::FieldValue> field(std::string_view name) const override;

protected:
    // Base map, then "operator", "left_condition", "right_condition" (maps or null); a chain of
    // more than MAX_NESTED_CHAIN terms joined by this operator has, instead of the two sides,
    // "conditions": the list of its terms, left to right.
    void fill_dict(Json& out, std::vector<PendingMap>& pending) const override;
};

}  // namespace ferrowick::models::statements
