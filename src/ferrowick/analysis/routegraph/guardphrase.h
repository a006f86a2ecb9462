#pragma once
// Condition rendering: turns a condition expression tree back into a short COBOL-like text
// ("WS-A = 1 AND WS-B > 2") for branch labels, statement summaries and clone fingerprints.
// Shapes the renderer does not know structurally fall back on the raw texts the condition
// parsers keep on the node (its first operand, then its "raw_condition" metadata), and last on
// the node's type tag, so every caller receives a text.
//
// Rendering keeps its own stack, so a chain of ten thousand ORs renders without deep
// recursion.

#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/models/statements/base.h"

namespace ferrowick::analysis::routegraph {

// The text of `expr`; the empty text for a null one. Any other node that is not an expression
// also renders as the empty text.
std::string render_guardphrase(const models::ASTNode* expr);
inline std::string render_guardphrase(const models::NodePtr& expr) { return render_guardphrase(expr.get()); }

namespace detail {

// The relation symbol of a comparison operator name ("EQUAL" gives "=", "NOT_EQUAL" "<>"), or
// nullopt for any other name.
std::optional<std::string_view> comparison_symbol(std::string_view operator_name) noexcept;

// The structural text of a comparison, condition-name test or class / sign test, or nullopt
// when the node has none (which makes `render_guardphrase` fall back).
std::optional<std::string> _render_conditional(const models::statements::ConditionalExpression& expr);

// A text operand as it is; an expression operand rendered.
std::string _render_value(const models::statements::Operand& operand);

}  // namespace detail

}  // namespace ferrowick::analysis::routegraph
