// Arithmetic statement nodes: ADD, SUBTRACT, MULTIPLY, DIVIDE and COMPUTE.

#include "ferrowick/models/statements/arithmetic.h"

#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

namespace {

// Only an absent text becomes monostate; an empty text is returned as an empty text.
models::FieldValue text_field(const std::optional<std::string>& text) {
    if (text) return *text;
    return std::monostate{};
}

// Empty counts as absent for the JSON maps, so a target set to "" is left out of to_dict() while
// field("target") still returns it.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// ---------------------------------------------------------------- ArithmeticStatement

ArithmeticStatement::ArithmeticStatement(std::string statement_type_, SourceLocation location_)
    : CobolStatement(std::move(statement_type_), location_) { set_kind(NodeKind::ARITHMETIC_STATEMENT); }

// The text is copied into target and targets before the last use moves it into the operands. Calls
// with A, B, A leave target A, targets A, B, A and operands A, B.
void ArithmeticStatement::set_target(std::string target_) {
    if (!target) target = target_;
    targets.push_back(target_);
    _add_unique_operand(std::move(target_));
}

void ArithmeticStatement::set_corresponding(bool is_corresponding_) { is_corresponding = is_corresponding_; }

// Works as set_target does, on the same operand list: a name given both as target and as GIVING
// target stands in targets and in givings but only once among the operands.
void ArithmeticStatement::set_giving(std::string giving_) {
    if (!giving) giving = giving_;
    givings.push_back(giving_);
    _add_unique_operand(std::move(giving_));
}

void ArithmeticStatement::set_rounded(bool rounded_) { rounded = rounded_; }

// Setting the clause again replaces the earlier list, and the base brings the child list in line
// with it.
void ArithmeticStatement::set_on_size_error_clause(NodeList statements) {
    _set_clause(ClauseName::ON_SIZE_ERROR, std::move(statements));
}

void ArithmeticStatement::set_not_on_size_error_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_SIZE_ERROR, std::move(statements));
}

// An absent single text gives monostate, while the lists come back as they are, even when empty.
// The size-error clauses are answered by the base, which knows the clause names.
std::optional<models::FieldValue> ArithmeticStatement::field(std::string_view name) const {
    if (name == "target") return text_field(target);
    if (name == "targets") return targets;
    if (name == "giving") return text_field(giving);
    if (name == "givings") return givings;
    if (name == "rounded") return rounded;
    if (name == "is_corresponding") return is_corresponding;
    return CobolStatement::field(name);
}

Json ArithmeticStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    if (present(target)) out["target"] = *target;
    if (!targets.empty()) out["targets"] = targets;
    if (present(giving)) out["giving"] = *giving;
    if (!givings.empty()) out["givings"] = givings;
    if (rounded) out["rounded"] = true;
    if (is_corresponding) out["is_corresponding"] = true;
    // The flag leaves out clauses that are unset or empty, so a statement without size-error
    // handling gets neither key.
    out.update(_serialize_clauses({ClauseName::ON_SIZE_ERROR, ClauseName::NOT_ON_SIZE_ERROR}, true));
    return out;
}

// The base constructors have already set their own, more general kinds by the time this body runs,
// so the last call, made by the most derived class, decides. A new subclass must set its kind the
// same way.
AddStatement::AddStatement(SourceLocation location_) : ArithmeticStatement("ADD", location_) { set_kind(NodeKind::ADD_STATEMENT); }
SubtractStatement::SubtractStatement(SourceLocation location_) : ArithmeticStatement("SUBTRACT", location_) { set_kind(NodeKind::SUBTRACT_STATEMENT); }
MultiplyStatement::MultiplyStatement(SourceLocation location_) : ArithmeticStatement("MULTIPLY", location_) { set_kind(NodeKind::MULTIPLY_STATEMENT); }

// ---------------------------------------------------------------- DivideStatement

DivideStatement::DivideStatement(SourceLocation location_) : ArithmeticStatement("DIVIDE", location_) { set_kind(NodeKind::DIVIDE_STATEMENT); }

void DivideStatement::set_division_mode(std::string mode) { division_mode = std::move(mode); }

// The member takes a copy because the text is then moved into the operands.
void DivideStatement::set_remainder(std::string remainder_) {
    remainder = remainder_;
    _add_unique_operand(std::move(remainder_));
}

std::optional<models::FieldValue> DivideStatement::field(std::string_view name) const {
    if (name == "remainder") return text_field(remainder);
    if (name == "division_mode") return text_field(division_mode);
    return ArithmeticStatement::field(name);
}

// Extends the finished arithmetic map, so these two keys are added after the size-error clauses.
Json DivideStatement::to_dict() const {
    Json out = ArithmeticStatement::to_dict();
    if (present(remainder)) out["remainder"] = *remainder;
    if (present(division_mode)) out["division_mode"] = *division_mode;
    return out;
}

// ---------------------------------------------------------------- ComputeStatement

ComputeStatement::ComputeStatement(SourceLocation location_) : CobolStatement("COMPUTE", location_) { set_kind(NodeKind::COMPUTE_STATEMENT); }

// Unlike ArithmeticStatement there is no separate first target; targets alone holds the order and
// the repeats.
void ComputeStatement::add_target(std::string target) {
    targets.push_back(target);
    _add_unique_operand(std::move(target));
}

void ComputeStatement::set_rounded(bool rounded_) { rounded = rounded_; }

// The operand is stored first and then asked for its node. Text yields a null node and adds no
// child, and a node set earlier is not removed from the children here.
void ComputeStatement::set_expression(Operand expression_) {
    expression = expression_;
    if (NodePtr node = operand_node(expression_)) add_child(std::move(node));
}

// The pointer is copied into the member before it is moved on, so member and child list share one
// node.
void ComputeStatement::set_expression_tree(ExpressionPtr tree) {
    expression_tree = tree;
    add_child(std::move(tree));  // a null tree adds nothing
}

void ComputeStatement::set_on_size_error_clause(NodeList statements) {
    _set_clause(ClauseName::ON_SIZE_ERROR, std::move(statements));
}

void ComputeStatement::set_not_on_size_error_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_SIZE_ERROR, std::move(statements));
}

std::optional<std::string> ComputeStatement::expression_text() const {
    if (!expression) return std::nullopt;
    if (const std::string* text = operand_text(*expression)) return *text;
    return std::nullopt;
}

std::optional<models::FieldValue> ComputeStatement::field(std::string_view name) const {
    if (name == "targets") return targets;
    if (name == "rounded") return rounded;
    // Three outcomes: monostate when no expression was set, the text as it stands (even empty), or
    // the node itself.
    if (name == "expression") {
        if (!expression) return models::FieldValue(std::monostate{});
        if (const std::string* text = operand_text(*expression)) return *text;
        return operand_node(*expression);
    }
    if (name == "expression_tree") {
        if (!expression_tree) return models::FieldValue(std::monostate{});
        // The expression pointer is first turned into a NodePtr, the pointer type a field value
        // holds.
        return models::FieldValue(NodePtr(expression_tree));
    }
    return CobolStatement::field(name);
}

// In contrast to the ADD family, targets, expression and expression_tree are written even when
// empty or absent, so readers can count on these three keys.
Json ComputeStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    Json expression_value = nullptr;
    if (expression) {
        const std::string* text = operand_text(*expression);
        // No text means the operand holds a node, which is rendered as its map. An empty text
        // falls through both branches and leaves the value null.
        if (!text) {
            expression_value = operand_to_dict(*expression);
        } else if (!text->empty()) {
            expression_value = *text;
        }
    }
    out["targets"] = targets;
    out["expression"] = std::move(expression_value);
    out["expression_tree"] = expression_tree ? expression_tree->to_dict() : Json(nullptr);
    if (rounded) out["rounded"] = true;
    out.update(_serialize_clauses({ClauseName::ON_SIZE_ERROR, ClauseName::NOT_ON_SIZE_ERROR}, true));
    return out;
}

}  // namespace ferrowick::models::statements
