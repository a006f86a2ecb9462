// The front end's parsing services: the concrete token stream handed to the division and
// statement parsers (its implementation is in tokenstream.cpp), and fixed-format detection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"

namespace ferrowick::core {
class StatementParserRegistry;
}

namespace ferrowick {

// ---------------------------------------------------------------- token stream

/// A token stream over a token list. Consumed tokens stay addressable (negative peeks), the
/// end-of-input token is a real token (consumed like any other), and the stream carries the
/// parse context and the statement registry that the procedure division attaches to it.
/// Token pointers handed out stay valid as long as the stream lives.
class TokenStream : public core::ITokenStream {
public:
    /// Takes the tokens as they are. `fixed_format` says the locations are columns of
    /// fixed-format source (Area A tests use it).
    explicit TokenStream(std::vector<Token> tokens, bool fixed_format = false);
    /// The front end's form: the lexer's tokens without layout tokens (WHITESPACE, NEWLINE,
    /// COMMENT, CONTINUATION); an EOF token is appended when the list has none.
    static TokenStream from_lexer_tokens(std::vector<Token> tokens, bool fixed_format = false);

    TokenStream(TokenStream&&) noexcept = default;
    TokenStream& operator=(TokenStream&&) noexcept = default;
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    const Token* peek(std::int64_t offset = 0) const override;
    const Token& consume() override;
    const Token& expect(std::string_view value) override;
    bool is_empty() const override { return position_ >= tokens_.size(); }
    void skip_whitespace_and_comments() override;

    /// The context attached last (nullptr when none).
    core::ParseContext* context() const override { return context_; }
    /// Attaches a context the caller keeps alive.
    void context(core::ParseContext* value) override { context_ = value; }
    /// Attaches a context that the stream keeps alive until the next one is attached.
    void attach_context(std::shared_ptr<core::ParseContext> value);

    /// The statement registry attached to the stream, or nullptr.
    core::StatementParserRegistry* registry() const noexcept { return registry_; }
    bool has_registry() const noexcept { return registry_ != nullptr; }
    void set_registry(core::StatementParserRegistry* registry) noexcept { registry_ = registry; }

    bool fixed_format() const noexcept { return fixed_format_; }
    /// Index of the next token; tokens before it are consumed.
    std::size_t position() const noexcept { return position_; }
    /// Moves the position back (or forward) to `position`; throws std::out_of_range past the end.
    void seek(std::size_t position);
    std::size_t size() const noexcept { return tokens_.size(); }
    const std::vector<Token>& tokens() const noexcept { return tokens_; }

private:
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    bool fixed_format_ = false;
    core::ParseContext* context_ = nullptr;
    std::shared_ptr<core::ParseContext> owned_context_;
    core::StatementParserRegistry* registry_ = nullptr;
};

// ---------------------------------------------------------------- fixed-format detection

/// True when `source` reads as fixed-format COBOL: its lines keep columns 1-6 for sequence
/// numbers or blanks and column 7 for an indicator (blank, "*", "/", "-", "D", "d"), and no
/// line runs past column 80. Judged on the first lines that carry text (tabs expanded to
/// multiples of 8); a source without text is not fixed-format.
bool _detect_fixed_format(std::string_view source);

}  // namespace ferrowick
