// Arithmetic statement nodes: ADD, SUBTRACT, MULTIPLY and DIVIDE on a shared base, and COMPUTE.
// Plain data holders filled by the statement parsers; targets, GIVING targets and the
// remainder are also kept, once each, among the operands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/optionalbox.h"

namespace ferrowick::models::statements {

// Shared base of ADD, SUBTRACT, MULTIPLY and DIVIDE. The size-error statements live in the
// base clause store: on_size_error(), not_on_size_error().
class ArithmeticStatement : public CobolStatement {
public:
    ArithmeticStatement(std::string statement_type, SourceLocation location);
    std::string class_name() const override { return "ArithmeticStatement"; }

    std::optional<std::string> target;  // the first target given
    std::vector<std::string> targets;   // every target, repeats kept
    support::OptionalText giving;       // the first GIVING target (rare: behind one pointer)
    std::vector<std::string> givings;   // every GIVING target, repeats kept
    bool rounded = false;
    bool is_corresponding = false;
    // ADD and SUBTRACT: the sending operands before TO, FROM or GIVING as written, repeats
    // kept (`operands` holds each text once, so ADD X, Y TO X cannot be read back from it).
    // Empty when the builder did not record them.
    std::vector<std::string> sending_operands;

    void set_target(std::string target);
    void set_corresponding(bool is_corresponding = true);
    void set_giving(std::string giving);
    void set_rounded(bool rounded = true);
    void set_on_size_error_clause(NodeList statements);
    void set_not_on_size_error_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then (each only when set and non-empty) "target", "targets", "giving",
    // "givings", "rounded", "is_corresponding", "on_size_error", "not_on_size_error".
    Json to_dict() const override;
};

class AddStatement : public ArithmeticStatement {
public:
    explicit AddStatement(SourceLocation location);
    std::string class_name() const override { return "AddStatement"; }
};

class SubtractStatement : public ArithmeticStatement {
public:
    explicit SubtractStatement(SourceLocation location);
    std::string class_name() const override { return "SubtractStatement"; }
};

class MultiplyStatement : public ArithmeticStatement {
public:
    explicit MultiplyStatement(SourceLocation location);
    std::string class_name() const override { return "MultiplyStatement"; }
};

class DivideStatement : public ArithmeticStatement {
public:
    explicit DivideStatement(SourceLocation location);
    std::string class_name() const override { return "DivideStatement"; }

    std::optional<std::string> remainder;
    // "BY" or "INTO" as the parser gives it; readers take an absent mode as "INTO".
    std::optional<std::string> division_mode;

    void set_division_mode(std::string mode);
    // Replaces the remainder; the earlier one stays among the operands.
    void set_remainder(std::string remainder);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // The arithmetic map, then "remainder" and "division_mode" when set and non-empty.
    Json to_dict() const override;
};

// COMPUTE (statement type "COMPUTE"): several targets, the expression as text (or node) and
// as a tree. The size-error statements live in the base clause store.
class ComputeStatement : public CobolStatement {
public:
    explicit ComputeStatement(SourceLocation location);
    std::string class_name() const override { return "ComputeStatement"; }

    std::vector<std::string> targets;  // repeats kept
    bool rounded = false;
    std::optional<Operand> expression;  // the text, or an expression node
    ExpressionPtr expression_tree;      // null when no tree could be built

    void add_target(std::string target);
    void set_rounded(bool rounded = true);
    // A node expression also becomes a child.
    void set_expression(Operand expression);
    // Null stores absent; a node also becomes a child (an earlier tree stays a child).
    void set_expression_tree(ExpressionPtr tree);
    void set_on_size_error_clause(NodeList statements);
    void set_not_on_size_error_clause(NodeList statements);

    // The expression's text form: the text, or nullopt for a node or no expression.
    std::optional<std::string> expression_text() const;

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "targets", "expression" (text, map, or null when absent or empty),
    // "expression_tree" (map or null), "rounded" when true, and the size-error keys when
    // non-empty.
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
