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

ConditionalForm conditional_form(const ConditionalExpression& expr) {
    if (!expr.left_operand) return ConditionalForm::NONE;
    if (detail::comparison_symbol(expr.operator_)) return ConditionalForm::RELATION;
    if (expr.operator_ == "CONDITION_NAME") return ConditionalForm::CONDITION_NAME;
    if (expr.operator_.rfind("IS", 0) == 0) return ConditionalForm::TEST;
    return ConditionalForm::NONE;
}

// The text of a node that has no structural rendering.
std::string fallback_text(const CobolExpression& expr) {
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

// One piece a node's text is built from: a text already known, or a node still to render
// (null renders as the empty text).
struct Piece {
    const std::string* text = nullptr;
    const ASTNode* node = nullptr;
};

Piece piece_of(const Operand& operand) {
    if (const std::string* text = models::statements::operand_text(operand)) return {text, nullptr};
    return {nullptr, std::get<models::NodePtr>(operand).get()};
}

// The pieces of `expr` in rendering order, or none when it renders without sub-texts.
std::vector<Piece> pieces_of(const CobolExpression& expr) {
    std::vector<Piece> pieces;
    if (const auto* logical = dynamic_cast<const LogicalExpression*>(&expr)) {
        pieces.push_back({nullptr, logical->left_condition.get()});
        pieces.push_back({nullptr, logical->right_condition.get()});
    } else if (const auto* call = dynamic_cast<const FunctionCall*>(&expr)) {
        for (const Operand& argument : call->arguments) pieces.push_back(piece_of(argument));
    } else if (const auto* conditional = dynamic_cast<const ConditionalExpression*>(&expr)) {
        const ConditionalForm form = conditional_form(*conditional);
        if (form != ConditionalForm::NONE) pieces.push_back(piece_of(*conditional->left_operand));
        if (form == ConditionalForm::RELATION && conditional->right_operand) {
            pieces.push_back(piece_of(*conditional->right_operand));
        }
    }
    return pieces;
}

bool is_logical(const ASTNode* node) { return dynamic_cast<const LogicalExpression*>(node) != nullptr; }

// The text of `expr` from the texts of its pieces.
std::string compose(const CobolExpression& expr, std::vector<std::string>& texts) {
    if (const auto* logical = dynamic_cast<const LogicalExpression*>(&expr)) {
        std::string left = is_logical(logical->left_condition.get()) ? "(" + texts[0] + ")" : std::move(texts[0]);
        std::string right = is_logical(logical->right_condition.get()) ? "(" + texts[1] + ")" : std::move(texts[1]);
        return support::strip(left + " " + logical->operator_ + " " + right);
    }
    if (const auto* call = dynamic_cast<const FunctionCall*>(&expr)) {
        return call->function_name + "(" + support::join(texts, ", ") + ")";
    }
    if (const auto* conditional = dynamic_cast<const ConditionalExpression*>(&expr)) {
        switch (conditional_form(*conditional)) {
            case ConditionalForm::RELATION: {
                const std::string right = texts.size() > 1 ? texts[1] : std::string();
                return support::strip(texts[0] + " " + std::string(*detail::comparison_symbol(conditional->operator_)) +
                                      " " + right);
            }
            case ConditionalForm::CONDITION_NAME: return std::move(texts[0]);
            case ConditionalForm::TEST: return texts[0] + " " + conditional->operator_;
            case ConditionalForm::NONE: break;
        }
    }
    return fallback_text(expr);
}

}  // namespace

namespace detail {

std::optional<std::string_view> comparison_symbol(std::string_view operator_name) noexcept {
    for (const Symbol& row : COMPARISON_SYMBOLS) {
        if (row.name == operator_name) return row.symbol;
    }
    return std::nullopt;
}

std::optional<std::string> _render_conditional(const ConditionalExpression& expr) {
    if (conditional_form(expr) == ConditionalForm::NONE) return std::nullopt;
    return render_guardphrase(&expr);
}

std::string _render_value(const Operand& operand) {
    const Piece piece = piece_of(operand);
    return piece.text ? *piece.text : render_guardphrase(piece.node);
}

}  // namespace detail

// A post-order walk with its own stack: each frame renders its pieces one by one (pushing a
// frame for each sub-expression) and then composes its text for the frame below.
std::string render_guardphrase(const ASTNode* expr) {
    struct Frame {
        const CobolExpression* expr;
        std::vector<Piece> pieces;
        std::vector<std::string> texts;
    };
    const auto* root = dynamic_cast<const CobolExpression*>(expr);
    if (root == nullptr) return {};
    std::vector<Frame> stack;
    stack.push_back({root, pieces_of(*root), {}});
    std::string result;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.texts.size() < frame.pieces.size()) {
            const Piece piece = frame.pieces[frame.texts.size()];
            const auto* sub = dynamic_cast<const CobolExpression*>(piece.node);
            if (piece.text) {
                frame.texts.push_back(*piece.text);
            } else if (sub == nullptr) {
                frame.texts.emplace_back();
            } else {
                stack.push_back({sub, pieces_of(*sub), {}});
            }
            continue;
        }
        std::string text = compose(*frame.expr, frame.texts);
        stack.pop_back();
        if (stack.empty()) {
            result = std::move(text);
        } else {
            stack.back().texts.push_back(std::move(text));
        }
    }
    return result;
}

}  // namespace ferrowick::analysis::routegraph
