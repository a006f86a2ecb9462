// Contracts every parser is written against: the token stream, division and statement
// parsers, the host parser that records errors, and the per-statement parse context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ferrowick/core/diagnostic.h"
#include "ferrowick/support/text.h"

namespace ferrowick {
struct Token;
}
namespace ferrowick::plugins {
class ParseError;
enum class ErrorRecoveryMode;
}  // namespace ferrowick::plugins
namespace ferrowick::models {
class ASTNode;
struct SourceLocation;
class CobolProgram;
using NodePtr = std::shared_ptr<ASTNode>;
}  // namespace ferrowick::models

namespace ferrowick::core {

class ParseContext;
class StatementParserRegistry;

// Minimal navigation over a stream of lexical tokens. The position is the next unconsumed token.
class ITokenStream {
public:
    virtual ~ITokenStream() = default;

    // The token `offset` places from the position (0 next, -1 the one consumed last), or
    // nullptr beyond either end. Never moves the stream. The pointer stays valid as long as
    // the stream lives.
    virtual const Token* peek(std::int64_t offset = 0) const = 0;
    // Removes and returns the next token; throws UnexpectedEndOfInput when none is left.
    virtual const Token& consume() = 0;
    // Consumes the next token when its value equals `value` ignoring case; otherwise throws
    // TokenMismatch (or UnexpectedEndOfInput at the end) and the token stays next.
    virtual const Token& expect(std::string_view value) = 0;
    virtual bool is_empty() const = 0;
    // Consumes WHITESPACE, COMMENT, NEWLINE and CONTINUATION tokens standing next.
    virtual void skip_whitespace_and_comments() = 0;

    // The parse context attached to the stream. The base stream carries none: reading yields
    // nullptr and writing discards the value. A stream that carries one overrides both.
    virtual ParseContext* context() const { return nullptr; }
    virtual void context(ParseContext* value) { (void)value; }
    // Attaches a context that a stream able to own one keeps alive until the next is attached;
    // the base only attaches it (`context(value)`), so the caller keeps it alive as well.
    virtual void attach_context(std::shared_ptr<ParseContext> value) { context(value.get()); }
    // True when token locations are columns of fixed-format source (Area A tests use it).
    virtual bool fixed_format() const { return false; }

protected:
    ITokenStream() = default;
    ITokenStream(const ITokenStream&) = default;
    ITokenStream& operator=(const ITokenStream&) = default;
};

// Parser of one division. Base bodies of the abstract operations yield none.
class IDivisionParser {
public:
    virtual ~IDivisionParser() = default;
    // Parses the division at the stream's position; throws ParseError when it cannot.
    virtual models::NodePtr parse(ITokenStream& token_stream) = 0;
    virtual bool can_parse(ITokenStream& token_stream) = 0;

protected:
    IDivisionParser() = default;
    IDivisionParser(const IDivisionParser&) = default;
    IDivisionParser& operator=(const IDivisionParser&) = default;
};

// Parser of one statement; implementations take no constructor arguments and keep no state
// between calls. `matches` only looks and consumes nothing; `parse` finds the verb still next.
class IStatementParser {
public:
    virtual ~IStatementParser() = default;
    // The context is usually nullptr: the procedure division attaches it to the stream
    // instead (read it through `token_stream.context()`); nested dispatch passes it here.
    virtual models::NodePtr parse(ITokenStream& token_stream, ParseContext* context = nullptr) = 0;
    virtual bool matches(ITokenStream& token_stream) = 0;

protected:
    IStatementParser() = default;
    IStatementParser(const IStatementParser&) = default;
    IStatementParser& operator=(const IStatementParser&) = default;
};

// The front end's parser object as statement and division parsers see it. Every member is
// optional: a host answers `has_...()` false for a member it lacks, and callers then take their
// fallback (log instead of warn, record nothing, and so on). The base class lacks everything,
// so a host overrides exactly the members it offers. Calling a member the host lacks throws
// std::logic_error. Accessors whose absence and "none" mean the same thing (program, recovery
// mode, section, division) just yield an empty value.
class IHostParser {
public:
    virtual ~IHostParser() = default;

    // The program under construction, or nullptr (no such member, or no program yet).
    virtual models::CobolProgram* current_program() const { return nullptr; }
    // The recovery mode, or nullopt when the host sets none.
    virtual std::optional<plugins::ErrorRecoveryMode> error_recovery() const;
    // The section / division being parsed, or nullopt.
    virtual std::optional<std::string> current_section() const { return std::nullopt; }
    virtual std::optional<std::string> current_division() const { return std::nullopt; }

    virtual bool has_add_error() const { return false; }
    virtual void add_error(const plugins::ParseError& error);

    virtual bool has_add_warning() const { return false; }
    virtual void add_warning(const std::string& message);
    // A warning with its kind and subject (the verb, the member, the token). A host that keeps
    // no kinds records the message alone, through `add_warning`.
    virtual void add_warning_of(DiagnosticKind kind, const std::string& subject, const std::string& message) {
        (void)kind;
        (void)subject;
        add_warning(message);
    }
    // A warning that stands at `location` rather than where the host's stream is. A host that
    // keeps no places records it through `add_warning_of`.
    virtual void add_warning_at(const models::SourceLocation& location, DiagnosticKind kind, const std::string& subject,
                                const std::string& message) {
        (void)location;
        add_warning_of(kind, subject, message);
    }

    virtual bool has_create_error() const { return false; }
    // The error object for `message` at `location` (nullptr: no location).
    virtual plugins::ParseError create_error(const std::string& message,
                                             const models::SourceLocation* location);

    virtual bool has_parse_statement() const { return false; }
    // Parses the next statement from the host's own stream; nullptr when it yields none.
    virtual models::NodePtr parse_statement();

protected:
    IHostParser() = default;
    IHostParser(const IHostParser&) = default;
    IHostParser& operator=(const IHostParser&) = default;
};

// Upper-cased names of the DATA DIVISION entries; shared, never copied.
using NameSet = std::unordered_set<std::string>;
using NameSetPtr = std::shared_ptr<const NameSet>;
// The one shared empty name set.
NameSetPtr empty_name_set();

// The known data names as a parse context holds them: a shared set, or a function that makes
// the set when it is first read, so that the walk over a DATA DIVISION is made only for a
// program whose statements ask. Reads like a NameSetPtr (`->count(...)`, `*`, a test, a
// comparison, a conversion). Copies share one making; one thread reads it at a time, as one
// thread runs a parse.
class KnownDataNames {
public:
    KnownDataNames(NameSetPtr names = empty_name_set()) : names_(std::move(names)) {}
    // The set that `make` returns, made on the first read.
    static KnownDataNames deferred(std::function<NameSetPtr()> make);

    // The set (made now when it is deferred and not made yet).
    const NameSetPtr& names() const;
    operator const NameSetPtr&() const { return names(); }
    const NameSet* operator->() const { return names().get(); }
    const NameSet& operator*() const { return *names(); }
    explicit operator bool() const { return names() != nullptr; }
    friend bool operator==(const KnownDataNames& known, const NameSetPtr& set) { return known.names() == set; }

private:
    struct Deferred {
        std::function<NameSetPtr()> make;
        NameSetPtr names;
    };
    NameSetPtr names_;
    std::shared_ptr<Deferred> deferred_;  // null for a set given as it is
};

// Implemented by a front-end host that hands the EXEC parser the normalized source of the
// stream it parses (found by a cross-cast of the parse context's host): its lines as the lexer
// split them, without terminators, so that every token location is a line and column of them
// (fixed format already normalized). Without it block texts are rebuilt from the tokens,
// laid out at their lines and columns.
class ISourceTextHost {
public:
    virtual ~ISourceTextHost() = default;
    // The lines of the source being parsed, or nullptr. A host that has its lines as strings
    // hands them over as `support::SourceLines(lines)`.
    virtual const support::SourceLines* source_lines() const = 0;

protected:
    ISourceTextHost() = default;
    ISourceTextHost(const ISourceTextHost&) = default;
    ISourceTextHost& operator=(const ISourceTextHost&) = default;
};

// Shared state handed to a statement parser beyond its stream. Holds references only (it owns
// neither host nor registry), validates nothing and catches nothing.
class ParseContext {
public:
    explicit ParseContext(IHostParser* host, StatementParserRegistry* registry = nullptr,
                          NameSetPtr known_data_names = empty_name_set());

    IHostParser* host;
    StatementParserRegistry* registry;
    IHostParser* parser;  // the same object as `host`
    KnownDataNames known_data_names;

    // The host's section / division being parsed, or nullopt without host.
    std::optional<std::string> current_section() const;
    std::optional<std::string> current_division() const;

    // With a stream and a registry: skips filler, asks the registry and runs the parser it
    // finds with this context (nullptr when none claims the statement). Otherwise falls back
    // to the host's parse_statement(), or nullptr.
    models::NodePtr parse_nested_statement(ITokenStream* stream = nullptr);

    // Has the host create the error at the given place and record it. Without create_error
    // on the host the ParseError is built here; without host or add_error it is logged at
    // warning level (logger "ferrowick.core.interfaces"), message and place.
    void error(const std::string& message);
    void error(const std::string& message, const Token* token);
    void error(const std::string& message, const models::ASTNode* node);
    void error(const std::string& message, const models::SourceLocation* location);
};

}  // namespace ferrowick::core
