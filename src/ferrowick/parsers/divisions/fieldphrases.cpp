#include "ferrowick/parsers/divisions/fieldphrases.h"

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::divisions::detail {

const std::unordered_set<TokenType>& DIVISION_TOKEN_TYPES() {
    static const std::unordered_set<TokenType> kinds{
        TokenType::IDENTIFICATION_DIVISION, TokenType::ENVIRONMENT_DIVISION, TokenType::DATA_DIVISION,
        TokenType::PROCEDURE_DIVISION, TokenType::EOF_};
    return kinds;
}

const Token* peek_before_end(const core::ITokenStream& token_stream, std::int64_t offset) {
    const Token* token = token_stream.peek(offset);
    return (token == nullptr || token->type == TokenType::EOF_) ? nullptr : token;
}

}  // namespace ferrowick::parsers::divisions::detail
