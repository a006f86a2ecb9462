// Shared helpers of the division-driver tests: a host that keeps warnings, and a free-format
// text lexed into the front end's token stream with its source lines.
#pragma once

#include <string>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/plugins/core.h"

namespace ferrowick::parsers::divisions::testkit {

class WarningHost : public core::IHostParser {
public:
    bool has_add_warning() const override { return true; }
    void add_warning(const std::string& message) override {
        warnings.push_back(message);
        warning_lines.push_back(0);
    }
    void add_warning_at(const models::SourceLocation& location, core::DiagnosticKind, const std::string&,
                        const std::string& message) override {
        warnings.push_back(message);
        warning_lines.push_back(location.line);
    }
    bool has_add_error() const override { return true; }
    void add_error(const plugins::ParseError& error) override { errors.push_back(error); }
    std::vector<std::string> warnings;
    std::vector<std::int64_t> warning_lines;  // where each warning stands (0: nowhere)
    std::vector<plugins::ParseError> errors;
};

struct LexedText {
    std::vector<std::string> lines;
    TokenStream stream;

    /// The value of the token the stream stands at ("" at the end).
    std::string next_value() const {
        const Token* next = stream.peek(0);
        return next == nullptr ? std::string() : next->value;
    }
};

inline LexedText lex_free(const std::string& text) {
    CobolLexer lexer(text, "<test>", plugins::DialectType::MAINFRAMEDIALECT, true);
    lexer.tokenize();
    return {lexer.lines, TokenStream::from_lexer_tokens(std::move(*lexer.tokens))};
}

}  // namespace ferrowick::parsers::divisions::testkit
