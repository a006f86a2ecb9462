#pragma once
// Token kinds that the DATA DIVISION readers treat as the end of their entries.

#include <cstdint>
#include <unordered_set>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"

namespace ferrowick::parsers::divisions::detail {

/// The kinds of the four division headers, and the end-of-input token: an FD or SD entry (or
/// any data description) never runs past one of them.
const std::unordered_set<TokenType>& DIVISION_TOKEN_TYPES();

}  // namespace ferrowick::parsers::divisions::detail

namespace ferrowick::parsers::divisions::detail {

/// The token `offset` places ahead, or nullptr beyond the end; the end-of-input token counts
/// as the end, so that no division-level reader ever consumes it. Inline: the entry readers
/// call it for nearly every test they make.
inline const Token* peek_before_end(const core::ITokenStream& token_stream, std::int64_t offset = 0) {
    const Token* token = token_stream.peek(offset);
    return (token == nullptr || token->type == TokenType::EOF_) ? nullptr : token;
}

}  // namespace ferrowick::parsers::divisions::detail
