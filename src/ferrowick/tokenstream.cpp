// The concrete token stream declared in tokenstream.h.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/tokenstream.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

TokenStream::TokenStream(std::vector<Token> tokens, bool fixed_format)
    : tokens_(std::move(tokens)), size_(tokens_.size()), fixed_format_(fixed_format) {}

TokenStream::TokenStream(TokenStream&& other) noexcept
    : tokens_(std::move(other.tokens_)),
      size_(std::exchange(other.size_, 0)),
      position_(other.position_),
      fixed_format_(other.fixed_format_),
      context_(other.context_),
      owned_context_(std::move(other.owned_context_)) {}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
    if (this == &other) return *this;
    tokens_ = std::move(other.tokens_);
    size_ = std::exchange(other.size_, 0);
    position_ = other.position_;
    fixed_format_ = other.fixed_format_;
    context_ = other.context_;
    owned_context_ = std::move(other.owned_context_);
    return *this;
}

TokenStream TokenStream::from_lexer_tokens(std::vector<Token> tokens, bool fixed_format) {
    // Compacted in place: tokens before the first layout token do not move, and a list
    // without layout tokens is taken as it is.
    std::vector<Token> kept = std::move(tokens);
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const Token& token) { return is_layout(token.type); }),
               kept.end());
    if (kept.empty() || kept.back().type != TokenType::EOF_) {
        models::SourceLocation end = kept.empty() ? models::SourceLocation(1, 1) : kept.back().location.source();
        kept.emplace_back(TokenType::EOF_, "", end);
    }
    return TokenStream(std::move(kept), fixed_format);
}

const Token* TokenStream::peek(std::int64_t offset) const {
    // In unsigned arithmetic a place before the first token wraps round to a huge index, and
    // no offset can wrap past the end (the position and any offset are below 2^63), so one
    // comparison covers both ends.
    const std::size_t index = position_ + static_cast<std::size_t>(offset);
    if (index >= size_) return nullptr;
    return tokens_.data() + index;
}

const Token& TokenStream::consume() {
    if (position_ >= size_) throw_end_of_input();
    return tokens_.data()[position_++];
}

void TokenStream::throw_end_of_input() const {
    throw core::UnexpectedEndOfInput(
        std::nullopt, tokens_.empty() ? std::nullopt : std::optional<models::SourceLocation>(tokens_.back().location));
}

const Token& TokenStream::expect(std::string_view value) {
    const Token* token = peek(0);
    if (token == nullptr) throw core::UnexpectedEndOfInput(std::string(value));
    if (!support::equals_ci(token->value, value)) {
        throw core::TokenMismatch(std::string(value), token->value, token->location);
    }
    return consume();
}

void TokenStream::skip_whitespace_and_comments() {
    while (position_ < size_ && is_layout(tokens_[position_].type)) ++position_;
}

void TokenStream::attach_context(std::shared_ptr<core::ParseContext> value) {
    context_ = value.get();
    owned_context_ = std::move(value);
}

void TokenStream::seek(std::size_t position) {
    if (position > size_) throw std::out_of_range("TokenStream::seek: position past the end");
    position_ = position;
}

}  // namespace ferrowick
