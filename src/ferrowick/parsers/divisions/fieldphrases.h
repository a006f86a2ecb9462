#pragma once
// What the division readers share: the token kinds that end the DATA DIVISION readers'
// entries, and the location that the ENVIRONMENT DIVISION readers' maps carry.

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/support/jsonfwd.h"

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

namespace ferrowick::parsers::divisions::detail {

/// A location as the ENVIRONMENT DIVISION readers' maps carry it to the node made from them:
/// "line" and "column" in the parsed text, and "source_map" when that text has a line map, so
/// that the node stands where its token does (in a copybook too).
Json location_map(const models::SourceLocation& location);
/// The location that the "location" of `map` holds; absent when it holds none.
std::optional<models::SourceLocation> location_in_map(const Json& map);

}  // namespace ferrowick::parsers::divisions::detail
