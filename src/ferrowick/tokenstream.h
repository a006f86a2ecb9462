// The concrete token stream over a token list, the one the front end hands to the division
// and statement parsers (implemented in tokenstream.cpp). It sits below the parsers, which
// reach it only through `core::ITokenStream`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"

namespace ferrowick {

/// A token stream over a token list. Consumed tokens stay addressable (negative peeks), the
/// end-of-input token is a real token (consumed like any other), and the stream carries the
/// parse context that the procedure division attaches to it (with the statement registry).
/// Token pointers handed out stay valid as long as the stream lives.
class TokenStream : public core::ITokenStream {
public:
    /// Takes the tokens as they are. `fixed_format` says the locations are columns of
    /// fixed-format source (Area A tests use it).
    explicit TokenStream(std::vector<Token> tokens, bool fixed_format = false);
    /// The front end's form: the lexer's tokens without layout tokens (WHITESPACE, NEWLINE,
    /// COMMENT, CONTINUATION); an EOF token is appended when the list has none.
    static TokenStream from_lexer_tokens(std::vector<Token> tokens, bool fixed_format = false);

    /// A moved-from stream holds no tokens.
    TokenStream(TokenStream&& other) noexcept;
    TokenStream& operator=(TokenStream&& other) noexcept;
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    const Token* peek(std::int64_t offset = 0) const override;
    const Token& consume() override;
    const Token& expect(std::string_view value) override;
    bool is_empty() const override { return position_ >= size_; }
    void skip_whitespace_and_comments() override;

    /// The context attached last (nullptr when none).
    core::ParseContext* context() const override { return context_; }
    /// Attaches a context the caller keeps alive.
    void context(core::ParseContext* value) override { context_ = value; }
    /// Attaches a context that the stream keeps alive until the next one is attached.
    void attach_context(std::shared_ptr<core::ParseContext> value) override;

    bool fixed_format() const noexcept override { return fixed_format_; }
    /// Index of the next token; tokens before it are consumed.
    std::size_t position() const noexcept { return position_; }
    /// Moves the position back (or forward) to `position`; throws std::out_of_range past the end.
    void seek(std::size_t position);
    std::size_t size() const noexcept { return size_; }
    const std::vector<Token>& tokens() const noexcept { return tokens_; }

private:
    // Throws UnexpectedEndOfInput at the end of the list (kept out of `consume`'s fast path).
    [[noreturn]] void throw_end_of_input() const;

    std::vector<Token> tokens_;
    // `tokens_.size()`, which the list never changes: peeks, made for nearly every token read,
    // compare with it instead of computing it from the list's bounds.
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    bool fixed_format_ = false;
    core::ParseContext* context_ = nullptr;
    std::shared_ptr<core::ParseContext> owned_context_;
};

}  // namespace ferrowick
