#pragma once
// COBOL condition texts to condition trees: relations (symbols and words, NOT, IS), class and
// sign tests, condition names, NOT, AND/OR with AND binding tighter, parentheses, and
// abbreviated combined relations (A = 1 OR 2, A > 1 AND < 9).
//
// Trees: ConditionalExpression leaves with the operator names "EQUAL", "GREATER", "LESS",
// "GREATER_OR_EQUAL", "LESS_OR_EQUAL", "NOT_EQUAL", "CONDITION_NAME" or "IS [NOT ]<word>"
// (NUMERIC, ALPHABETIC, ALPHABETIC-LOWER, ALPHABETIC-UPPER, DBCS, KANJI, POSITIVE, NEGATIVE,
// ZERO), operand texts, and the leaf's source text under the metadata key "raw_condition";
// LogicalExpression nodes "AND" / "OR" (two sides) and "NOT" (left side only). A negated
// relation or class test folds into its operator (NOT A = B is NOT_EQUAL).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::parsers::statements {

/// The text of one condition token: a string literal in its stored operand form (see
/// `literal_operand_text`), any other token its value.
std::string condition_token_text(const Token& token);

/// The condition tree of the texts, every node at `location`; nullptr when the texts are no
/// condition (empty, unbalanced parentheses, a dangling operator, words left over, or nesting
/// deeper than the builder's limit).
models::statements::ExpressionPtr build_condition_expression(const std::vector<std::string>& texts,
                                                             const models::SourceLocation& location);

/// The texts without the parentheses that enclose all of them (repeatedly).
std::vector<std::string> strip_enclosing_parens(const std::vector<std::string>& tokens);
/// Index of the first `op` (compared in upper case) outside parentheses, or nullopt.
std::optional<std::size_t> find_top_level_operator(const std::vector<std::string>& tokens, std::string_view op);

/// Relation symbols and their operator names: "=" EQUAL, ">" GREATER, "<" LESS,
/// ">=" GREATER_OR_EQUAL, "<=" LESS_OR_EQUAL, "<>" NOT_EQUAL.
const std::vector<std::pair<std::string_view, std::string_view>>& COMPARISON_OPS();

}  // namespace ferrowick::parsers::statements
