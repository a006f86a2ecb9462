/*
 * Renders a condition tree as one line of text. render_guardphrase keeps a stack of steps and one
 * output buffer; steps_of expands a node into literal texts, child nodes and a closing trim, and
 * those steps go back on the stack until none is left. Nodes without a structural form end in
 * fallback_text. Steps hold views and raw pointers into the tree, so it must stay alive and
 * unchanged during a call.
 */
#include "ferrowick/analysis/routegraph/guardphrase.h"

#include <array>
#include <utility>
#include <vector>

#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::routegraph {

namespace {

using models::ASTNode;
using models::statements::CobolExpression;
using models::statements::ConditionalExpression;
using models::statements::FunctionCall;
using models::statements::LogicalExpression;
using models::statements::Operand;

struct Symbol {
    std::string_view name;
    std::string_view symbol;
};
constexpr std::array<Symbol, 6> COMPARISON_SYMBOLS{{
    {"EQUAL", "="},
    {"GREATER", ">"},
    {"LESS", "<"},
    {"GREATER_OR_EQUAL", ">="},
    {"LESS_OR_EQUAL", "<="},
    {"NOT_EQUAL", "<>"},
}};

// How a conditional node renders, decided before its operands are rendered.
enum class ConditionalForm { NONE, RELATION, CONDITION_NAME, TEST };

// Every form but NONE guarantees a left operand, which steps_of dereferences without asking again;
// RELATION also guarantees that comparison_symbol has an entry for the operator.
ConditionalForm conditional_form(const ConditionalExpression& expr) {
    if (!expr.left_operand) return ConditionalForm::NONE;
    if (detail::comparison_symbol(expr.operator_)) return ConditionalForm::RELATION;
    if (expr.operator_ == "CONDITION_NAME") return ConditionalForm::CONDITION_NAME;
    if (expr.operator_.rfind("IS", 0) == 0) return ConditionalForm::TEST;
    return ConditionalForm::NONE;
}

// The text of a node that has no structural rendering.
std::string fallback_text(const CobolExpression& expr) {
    // Sources are tried from most to least specific: the first operand, a non-empty raw condition
    // string, any other non-null raw value as JSON text, then the expression type. An empty raw
    // string counts as absent.
    if (!expr.operands.empty()) return expr.operands.front();
    const Json raw = expr.get_metadata("raw_condition");
    if (raw.is_string()) {
        if (!raw.get_ref<const std::string&>().empty()) return raw.get<std::string>();
    } else if (!raw.is_null()) {
        std::string text = support::dumps(raw);
        if (!text.empty()) return text;
    }
    return expr.expression_type;
}

// One step of rendering: append a text, render a node (null renders as nothing), or strip
// white space from both ends of what was appended since `start`.
struct Step {
    enum class Kind { EMIT, RENDER, STRIP } kind;
    std::string_view text;
    const ASTNode* node = nullptr;
    std::size_t start = 0;
};

Step emit(std::string_view text) { return {Step::Kind::EMIT, text, nullptr, 0}; }
Step render(const ASTNode* node) { return {Step::Kind::RENDER, {}, node, 0}; }

Step render_operand(const Operand& operand) {
    if (const std::string* text = models::statements::operand_text(operand)) return emit(*text);
    return render(std::get<models::NodePtr>(operand).get());
}

bool is_logical(const ASTNode* node) { return models::node_cast<LogicalExpression>(node) != nullptr; }

// Removes white space at both ends of out[start..].
void strip_from(std::string& out, std::size_t start) {
    // Trailing space goes first, one whole code point at a time so that a multi-byte space is not
    // cut apart. If everything since `start` is white space, this loop stops at `start` and the
    // rest does nothing; text before `start` is never touched.
    while (out.size() > start) {
        std::size_t pos = out.size();
        if (!support::is_space(support::prev_code_point(out, pos))) break;
        out.erase(pos);
    }
    std::size_t pos = start;
    while (pos < out.size()) {
        std::size_t next = pos;
        if (!support::is_space(support::next_code_point(out, next))) break;
        pos = next;
    }
    out.erase(start, pos - start);
}

// The steps that render `expr` after `out` has reached `start`, in rendering order.
void steps_of(const CobolExpression& expr, std::size_t start, std::vector<Step>& steps) {
    // A logical child is put in parentheses whatever its operator, so the grouping of the tree
    // stays visible: A AND (B OR C), but also (A AND B) AND C.
    auto side = [&](const ASTNode* node) {
        const bool wrap = is_logical(node);
        if (wrap) steps.push_back(emit("("));
        steps.push_back(render(node));
        if (wrap) steps.push_back(emit(")"));
    };
    if (const auto* logical = models::node_cast<LogicalExpression>(&expr)) {
        // NOT reads before its one operand, which the condition parser keeps on the left.
        if (logical->operator_ == "NOT" && !(logical->left_condition && logical->right_condition)) {
            // With a relation below it this reads NOT A = B, with a logical child NOT (A OR B). If
            // both operands are missing, the trim leaves a bare NOT. A NOT that has both sides
            // takes the general form further down.
            steps.insert(steps.end(), {emit("NOT"), emit(" ")});
            side(logical->left_condition ? logical->left_condition.get() : logical->right_condition.get());
            steps.push_back({Step::Kind::STRIP, {}, nullptr, start});
            return;
        }
        side(logical->left_condition.get());
        steps.insert(steps.end(), {emit(" "), emit(logical->operator_), emit(" ")});
        side(logical->right_condition.get());
        // A missing side still leaves its separator: without a left condition the text is " AND
        // B", which the trim turns into "AND B".
        steps.push_back({Step::Kind::STRIP, {}, nullptr, start});
        return;
    }
    if (const auto* call = models::node_cast<FunctionCall>(&expr)) {
        // Arguments are joined by a comma and a space, as in F(A, B); an empty list gives F().
        steps.insert(steps.end(), {emit(call->function_name), emit("(")});
        for (std::size_t i = 0; i < call->arguments.size(); ++i) {
            if (i > 0) steps.push_back(emit(", "));
            steps.push_back(render_operand(call->arguments[i]));
        }
        steps.push_back(emit(")"));
        return;
    }
    if (const auto* conditional = models::node_cast<ConditionalExpression>(&expr)) {
        switch (conditional_form(*conditional)) {
            case ConditionalForm::RELATION:
                steps.push_back(render_operand(*conditional->left_operand));
                steps.insert(steps.end(), {emit(" "), emit(*detail::comparison_symbol(conditional->operator_)), emit(" ")});
                if (conditional->right_operand) steps.push_back(render_operand(*conditional->right_operand));
                // Without a right operand the text so far is "A = ", and this trim makes it "A =".
                steps.push_back({Step::Kind::STRIP, {}, nullptr, start});
                return;
            case ConditionalForm::CONDITION_NAME: steps.push_back(render_operand(*conditional->left_operand)); return;
            case ConditionalForm::TEST:
                steps.insert(steps.end(), {render_operand(*conditional->left_operand), emit(" "), emit(conditional->operator_)});
                return;
            // Leaves only the switch, so a conditional without a known form goes on to the
            // fallback step.
            case ConditionalForm::NONE: break;
        }
    }
    steps.push_back({Step::Kind::STRIP, {}, &expr, start});  // marks the fallback below
}

}  // namespace

namespace detail {

std::optional<std::string_view> comparison_symbol(std::string_view operator_name) noexcept {
    for (const Symbol& row : COMPARISON_SYMBOLS) {
        if (row.name == operator_name) return row.symbol;
    }
    return std::nullopt;
}

// Returns nullopt where render_guardphrase would give fallback text, so a caller can tell a
// structural rendering from a stand-by one.
std::optional<std::string> _render_conditional(const ConditionalExpression& expr) {
    if (conditional_form(expr) == ConditionalForm::NONE) return std::nullopt;
    return render_guardphrase(&expr);
}

std::string _render_value(const Operand& operand) {
    if (const std::string* text = models::statements::operand_text(operand)) return *text;
    return render_guardphrase(std::get<models::NodePtr>(operand).get());
}

}  // namespace detail

// Renders in text order with its own stack of steps, appending to one buffer, so that long
// chains of connectives take linear time and no call-stack depth.
std::string render_guardphrase(const ASTNode* expr) {
    std::string out;
    std::vector<Step> stack{render(expr)};
    std::vector<Step> steps;
    while (!stack.empty()) {
        // Copied before the pop, because the RENDER case below inserts into the same vector.
        const Step step = stack.back();
        stack.pop_back();
        switch (step.kind) {
            case Step::Kind::EMIT: out.append(step.text); break;
            case Step::Kind::STRIP:
                if (step.node != nullptr) {
                    // A STRIP step with a node trims nothing and appends the fallback text
                    // instead. The cast holds because only steps_of sets that node, and always to
                    // a CobolExpression.
                    out.append(fallback_text(*static_cast<const CobolExpression*>(step.node)));
                } else {
                    strip_from(out, step.start);
                }
                break;
            case Step::Kind::RENDER: {
                const auto* node = models::node_cast<CobolExpression>(step.node);
                // A node of another type adds nothing, but the separators around it are still
                // emitted; the trim of the enclosing node removes them only at its ends.
                if (node == nullptr) break;
                steps.clear();
                // out.size() is read when the node's turn comes, so its trim covers its own text
                // alone: for the second part of A AND (B OR C), `start` is 7, just after the
                // opening parenthesis.
                steps_of(*node, out.size(), steps);
                // Pushed in reverse, so the first step lies on top and the whole subtree is
                // written before the steps already waiting below it.
                stack.insert(stack.end(), steps.rbegin(), steps.rend());
                break;
            }
        }
    }
    return out;
}

}  // namespace ferrowick::analysis::routegraph
