#pragma once
// Test helpers of the statement and division parser tests: token streams from source text or
// from hand-made tokens, a host that records what it is told, and a registry of the parsers
// that clause bodies in these tests use.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/plugins/core.h"

namespace ferrowick::testkit {

/// The front end's stream for free-format `source` (no layout tokens, EOF at the end).
inline TokenStream lex(std::string_view source) {
    return TokenStream::from_lexer_tokens(tokenize_cobol(source, {.free_form = true}));
}

/// A hand-made token.
inline Token tok(TokenType type, std::string value, std::int64_t line = 1, std::int64_t column = 1) {
    return Token(type, std::move(value), models::SourceLocation(line, column));
}

/// A stream over hand-made tokens (layout tokens kept), EOF appended.
inline TokenStream stream_of(std::vector<Token> tokens) {
    tokens.push_back(tok(TokenType::EOF_, "", 99, 1));
    return TokenStream(std::move(tokens));
}

/// The value of the next token ("" for none and for the end-of-input token).
inline std::string next_value(const core::ITokenStream& stream) {
    const Token* token = stream.peek(0);
    return token == nullptr ? std::string() : token->value;
}

/// A host that keeps every warning and error it is given.
class RecordingHost : public core::IHostParser {
public:
    bool has_add_warning() const override { return true; }
    void add_warning(const std::string& message) override { warnings.push_back(message); }
    bool has_add_error() const override { return true; }
    void add_error(const plugins::ParseError& error) override { errors.push_back(error.what()); }

    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

/// A stream with a recording host and a registry of `Parsers...` attached.
template <class... Parsers>
struct Harness {
    explicit Harness(TokenStream s) : stream(std::move(s)), context(&host, &registry) {
        (registry.add<Parsers>(), ...);
        stream.context(&context);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    RecordingHost host;
    core::StatementParserRegistry registry;
    TokenStream stream;
    core::ParseContext context;
};

}  // namespace ferrowick::testkit
