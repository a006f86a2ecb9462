#pragma once
// The statement parser of PERFORM, out-of-line (PERFORM procedure [THRU procedure] [n TIMES]
// [WITH TEST BEFORE|AFTER] [VARYING ... | UNTIL ...]) and inline (PERFORM [WITH TEST ...]
// UNTIL ..., PERFORM VARYING ..., PERFORM n TIMES, each with imperative statements up to
// END-PERFORM or a period). Errors go through the parse context and are never thrown.

#include <cstdint>
#include <string>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::models::statements {
class PerformStatement;
}

namespace ferrowick::parsers::statements {

class PerformStatementParser : public core::IStatementParser {
public:
    using PerformStatement = models::statements::PerformStatement;

    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;

    // VARYING and AFTER phrases.
    void _parse_varying_clause(core::ITokenStream& stream, PerformStatement& stmt);
    void _parse_out_of_line_varying_clause(core::ITokenStream& stream, PerformStatement& stmt);
    void _parse_varying_header(core::ITokenStream& stream, PerformStatement& stmt);
    void _parse_after_clauses(core::ITokenStream& stream, PerformStatement& stmt);
    // UNTIL conditions.
    std::vector<std::string> _collect_until_condition_tokens(core::ITokenStream& stream, bool for_varying = false);
    void _parse_until_clause(core::ITokenStream& stream, PerformStatement& stmt);
    models::statements::ExpressionPtr _collect_until_expression(core::ITokenStream& stream);
    void _parse_until_condition_only(core::ITokenStream& stream, PerformStatement& stmt);
    // Inline bodies.
    void _parse_inline_statements(core::ITokenStream& stream, PerformStatement& stmt);
    void _try_consume_period(core::ITokenStream& stream);

private:
    void test_phrase(core::ITokenStream& stream, PerformStatement& stmt);
};

namespace detail::loopverb {
/// An identifier, or an all-digit number: a token that can name a paragraph or section.
bool _is_procedure_name_token(const Token* token);
/// The first token at or after `start_offset` that is no layout token, or nullptr.
const Token* _peek_next_meaningful(const core::ITokenStream& stream, std::int64_t start_offset);
/// The "CONDITION" expression of the words (joined text in `operands`, tree when one builds).
models::statements::ExpressionPtr _make_until_condition_expression(const std::vector<std::string>& condition_tokens);
/// Warns about a token after the target that was dropped.
void _warn_stray_trailing_token(const core::ITokenStream& stream, const Token* token);
/// Warns that a VARYING phrase left `varying_clause` unset.
void _warn_incomplete_varying_clause(const core::ITokenStream& stream, const models::statements::PerformStatement& stmt);
}  // namespace detail::loopverb

}  // namespace ferrowick::parsers::statements
