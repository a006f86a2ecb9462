#pragma once
// Test helpers of the statement and division parser tests: token streams from source text or
// from hand-made tokens, a host that records what it is told, and the one statement harness:
// a stream with a host and a registry (given as an argument) attached.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/parsers/statements/hostcommands.h"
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

/// The class names of a list of statement nodes ("null" for a null node).
inline std::vector<std::string> class_names(const models::NodeList& nodes) {
    std::vector<std::string> result;
    for (const models::NodePtr& node : nodes) result.push_back(node ? node->class_name() : "null");
    return result;
}

/// A host that keeps every warning and error it is given.
class RecordingHost : public core::IHostParser {
public:
    bool has_add_warning() const override { return true; }
    void add_warning(const std::string& message) override { add_warning_at({}, {}, {}, message); }
    void add_warning_at(const models::SourceLocation& location, core::DiagnosticKind, const std::string&,
                        const std::string& message) override {
        warnings.push_back(message);
        warning_places.push_back(location);
    }
    bool has_add_error() const override { return true; }
    void add_error(const plugins::ParseError& error) override { errors.push_back(error.what()); }

    std::vector<std::string> warnings;
    // Where each warning stands (line 0: where the host's stream is).
    std::vector<models::SourceLocation> warning_places;
    std::vector<std::string> errors;
};

/// The host of every statement harness: records what it is told, answers the recovery mode
/// it is given (none by default), and hands out source lines and a program when given them.
class StatementHost : public RecordingHost, public parsers::statements::ISourceTextHost {
public:
    std::optional<plugins::ErrorRecoveryMode> error_recovery() const override { return mode; }
    const support::SourceLines* source_lines() const override { return lines ? &*lines : nullptr; }
    models::CobolProgram* current_program() const override { return program.get(); }

    std::optional<plugins::ErrorRecoveryMode> mode;
    std::optional<support::SourceLines> lines;
    std::shared_ptr<models::CobolProgram> program;
};

/// A registry of `Parsers...`, in that order.
template <class... Parsers>
std::unique_ptr<core::StatementParserRegistry> registry_of() {
    auto registry = std::make_unique<core::StatementParserRegistry>();
    (registry->add<Parsers>(), ...);
    return registry;
}

/// The one harness of the statement tests: `stream` with a StatementHost and `registry`
/// attached through its context.
struct StatementHarness {
    StatementHarness(std::unique_ptr<core::StatementParserRegistry> parsers, TokenStream s)
        : registry(std::move(parsers)), stream(std::move(s)), context(&host, registry.get()) {
        stream.context(&context);
    }
    StatementHarness(const StatementHarness&) = delete;
    StatementHarness& operator=(const StatementHarness&) = delete;

    /// The statement at the stream's position through the parser the registry finds (null
    /// when none claims it or the parser gives none).
    models::NodePtr parse() {
        core::IStatementParser* parser = registry->find_parser(stream);
        return parser == nullptr ? nullptr : parser->parse(stream);
    }
    template <class T>
    std::shared_ptr<T> parse_as() {
        return std::dynamic_pointer_cast<T>(parse());
    }
    std::string next() const { return next_value(stream); }

    StatementHost host;
    std::unique_ptr<core::StatementParserRegistry> registry;
    TokenStream stream;
    core::ParseContext context;
};

/// The harness over a registry of `Parsers...`.
template <class... Parsers>
struct Harness : StatementHarness {
    explicit Harness(TokenStream s) : StatementHarness(registry_of<Parsers...>(), std::move(s)) {}
};

}  // namespace ferrowick::testkit
