#include "ferrowick/parsers/divisions/fieldphrases.h"

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::divisions::detail {

const std::unordered_set<TokenType>& DIVISION_TOKEN_TYPES() {
    static const std::unordered_set<TokenType> kinds{
        TokenType::IDENTIFICATION_DIVISION, TokenType::ENVIRONMENT_DIVISION, TokenType::DATA_DIVISION,
        TokenType::PROCEDURE_DIVISION, TokenType::EOF_};
    return kinds;
}

}  // namespace ferrowick::parsers::divisions::detail
