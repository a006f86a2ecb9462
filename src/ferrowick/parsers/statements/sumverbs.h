#pragma once
// The arithmetic statement parsers (ADD, SUBTRACT, MULTIPLY, DIVIDE, COMPUTE), their shared
// operand and target scanners, and the builder of the COMPUTE expression tree.
//
// These parsers report what is missing through `report_or_raise` (located at the verb) and go
// on; every `parse` returns its node unless the host's recovery mode makes the report throw.
// Operand and target texts are built from the source token texts, never upper-cased: a signed
// number is the sign directly followed by the number ("-1.3"), a subscripted identifier the
// identifier and its group's texts joined by single blanks ("TABLE1 ( INDEX1 )").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::models::statements {
class ArithmeticStatement;
}

namespace ferrowick::parsers::statements {

/// ADD [CORR[ESPONDING]] operands {TO targets [GIVING targets] | GIVING targets}
/// [ON SIZE ERROR ...] [NOT ON SIZE ERROR ...] [END-ADD]. A literal or figurative constant after TO
/// is taken when GIVING follows. END-ADD is consumed with a period right after it; else the
/// period stays in the stream. SUBTRACT, MULTIPLY, DIVIDE and COMPUTE end the same way.
class AddStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// SUBTRACT [CORR[ESPONDING]] operands {FROM targets [GIVING targets] | GIVING targets}
/// [size-error phrases]. The first FROM target may also be a literal, a signed number or a
/// figurative constant.
class SubtractStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// MULTIPLY a BY b [ROUNDED] [targets] | MULTIPLY a BY b GIVING c [ROUNDED] [targets]
/// [size-error phrases].
class MultiplyStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// DIVIDE a {INTO | BY} b [GIVING c] [ROUNDED] [targets] [REMAINDER d] [size-error phrases];
/// the separator word is the node's `division_mode`.
class DivideStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// COMPUTE target [ROUNDED] [[,] target [ROUNDED]] ... = expression [size-error phrases].
/// Keeps the expression as text and, when it can be read, as a tree.
class ComputeStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// The expression tree of the token texts of one COMPUTE expression, every node located at
/// `location`: ArithmeticExpression for "+", "-", "*", "/", "**" and "NEGATE" (right operand
/// only), FunctionCall for FUNCTION name [(arguments)], leaf texts for operands ("A ( I )"
/// for a subscripted name), and a CobolExpression "OPERAND" wrapping a lone leaf at the root.
/// Empty and blank texts are dropped and two "*" in a row read as "**". Best effort: null for
/// anything it does not fully understand, for nesting deeper than MAX_EXPRESSION_NESTING and
/// for trees deeper than MAX_EXPRESSION_TREE_DEPTH; never throws, records nothing.
models::statements::ExpressionPtr build_compute_expression_tree(const std::vector<std::string>& tokens,
                                                                const models::SourceLocation& location);

/// Parentheses, signs, powers and function calls nested deeper than this give no tree.
inline constexpr std::size_t MAX_EXPRESSION_NESTING = 200;
/// A tree deeper than this (also a long chain such as A + B + C + ...) is not built.
inline constexpr std::size_t MAX_EXPRESSION_TREE_DEPTH = 1000;

namespace detail::sumverbs {

/// The five binary operator texts, in order: "+", "-", "*", "/", "**".
inline constexpr std::string_view EXPR_BINARY_OPS[] = {"+", "-", "*", "/", "**"};

/// Line ends skipped first. A signed number, or an arithmetic operand token (identifier,
/// numeric literal, level number, figurative constant); an identifier takes its first
/// subscript group into the text, and further groups and OF/IN qualifiers are consumed but
/// not recorded. nullopt (nothing but line ends consumed) when no operand is next.
std::optional<std::string> _consume_arithmetic_operand(core::ITokenStream& stream);
/// Line ends skipped first. An identifier with its subscript group folded in; nullopt when
/// no identifier is next (literals are no targets). As for an operand, further groups and
/// OF/IN qualifiers (CNT OF REC) are consumed but not recorded.
std::optional<std::string> _consume_arithmetic_target(core::ITokenStream& stream);
/// Line ends skipped first; consumes ROUNDED when it is next.
bool _consume_optional_rounded(core::ITokenStream& stream);
/// The rest of a target list: identifiers (each with an optional ROUNDED), commas passed
/// over, up to GIVING, REMAINDER, a verb, a scope terminator, a clause boundary, a word that
/// looks like a paragraph name (with the warning) or anything that is no target.
void _consume_additional_arithmetic_targets(core::ITokenStream& stream,
                                            models::statements::ArithmeticStatement& stmt);
/// The same for the rest of a GIVING list, which stops at REMAINDER but not at GIVING.
void _consume_additional_giving_targets(core::ITokenStream& stream, models::statements::ArithmeticStatement& stmt);

}  // namespace detail::sumverbs

}  // namespace ferrowick::parsers::statements
