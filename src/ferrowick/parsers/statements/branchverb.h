#pragma once
// The statement parser of IF: the condition tree, the THEN branch and the ELSE branch, with
// nested statements (nested IFs included) parsed through the statement registry. An ELSE pairs
// with the nearest IF that has none yet; a period ends every open IF; END-IF ends its own.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::parsers::statements {

class IfStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

    /// The comparison-operator table of the condition helpers (the same object).
    static const std::vector<std::pair<std::string_view, std::string_view>>& _COMPARISON_OPS();

    models::statements::ExpressionPtr _build_condition_expression(const std::vector<std::string>& tokens,
                                                                  const models::SourceLocation& location) const;
    static std::vector<std::string> _strip_enclosing_parens(const std::vector<std::string>& tokens);
    static std::optional<std::size_t> _find_top_level_operator(const std::vector<std::string>& tokens,
                                                               std::string_view op);
    bool _is_statement_keyword(const std::string& token_upper) const;
    /// Consumes the very next token when it is a period (nothing skipped before it).
    void _try_consume_period(core::ITokenStream& stream) const;
    /// The token consumed last that is no layout token, or nullptr.
    static const Token* _previous_meaningful_token(const core::ITokenStream& stream);
};

}  // namespace ferrowick::parsers::statements
