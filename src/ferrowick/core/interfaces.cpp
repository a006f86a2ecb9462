/*
 * Supplies the fallback behaviour of a host parser, the deferred set of known data names and the
 * parse context's dispatch and error reporting. Host members that are not overridden throw, so the
 * context asks the matching `has_...()` before it calls one. Nested statements go through the
 * registry when there is one and through the host otherwise. Errors end up at the host or, failing
 * that, in the log.
 */
#include "ferrowick/core/interfaces.h"

#include <stdexcept>

#include "ferrowick/core/registry.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/logging.h"

namespace ferrowick::core {

namespace {
const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.core.interfaces");
    return logger;
}

[[noreturn]] void lacks(const char* member) {
    throw std::logic_error(std::string("the host parser does not offer ") + member);
}
}  // namespace

std::optional<plugins::ErrorRecoveryMode> IHostParser::error_recovery() const { return std::nullopt; }

void IHostParser::add_error(const plugins::ParseError& error) {
    (void)error;
    lacks("add_error");
}

void IHostParser::add_warning(const std::string& message) {
    (void)message;
    lacks("add_warning");
}

plugins::ParseError IHostParser::create_error(const std::string& message, const models::SourceLocation* location) {
    (void)message;
    (void)location;
    lacks("create_error");
}

models::NodePtr IHostParser::parse_statement() { lacks("parse_statement"); }

// Every caller gets the same object, so comparing two such pointers, as `KnownDataNames` does,
// finds them equal.
NameSetPtr empty_name_set() {
    static const NameSetPtr empty = std::make_shared<const NameSet>();
    return empty;
}

KnownDataNames KnownDataNames::deferred(std::function<NameSetPtr()> make) {
    KnownDataNames known(nullptr);
    // Held by shared pointer so that copies of the result see one `make` and one set.
    known.deferred_ = std::make_shared<Deferred>(Deferred{std::move(make), nullptr});
    return known;
}

const NameSetPtr& KnownDataNames::names() const {
    if (deferred_ == nullptr) return names_;
    // A non-empty `make` means the set is still to be made. It is cleared only after the result is
    // stored: if it throws, the next read tries again, while a null result is kept and not asked
    // for twice.
    if (deferred_->make) {
        deferred_->names = deferred_->make();
        deferred_->make = nullptr;
    }
    return deferred_->names;
}

ParseContext::ParseContext(IHostParser* host_parser, StatementParserRegistry* statement_registry,
                           NameSetPtr data_names)
    : host(host_parser),
      registry(statement_registry),
      parser(host_parser),
      known_data_names(std::move(data_names)) {}

std::optional<std::string> ParseContext::current_section() const {
    return host != nullptr ? host->current_section() : std::nullopt;
}

std::optional<std::string> ParseContext::current_division() const {
    return host != nullptr ? host->current_division() : std::nullopt;
}

models::NodePtr ParseContext::parse_nested_statement(ITokenStream* stream) {
    if (stream != nullptr && registry != nullptr) {
        // The registry must see the verb as the next token, so filler goes first; it stays
        // consumed even when no parser is found.
        stream->skip_whitespace_and_comments();
        IStatementParser* found = registry->find_parser(*stream);
        // An unclaimed statement ends here and does not fall through to the host, which would read
        // from its own stream.
        if (found == nullptr) return nullptr;
        return found->parse(*stream, this);
    }
    if (host != nullptr && host->has_parse_statement()) return host->parse_statement();
    return nullptr;
}

// Creating and recording are tested separately, so a host may offer either one alone.
void ParseContext::error(const std::string& message, const models::SourceLocation* location) {
    // The error is never dropped: made here when the host cannot make it, logged when the
    // host cannot record it.
    plugins::ParseError made = host != nullptr && host->has_create_error() ? host->create_error(message, location)
                               : location != nullptr                       ? plugins::ParseError(message, *location)
                                                                           : plugins::ParseError(message);
    if (host != nullptr && host->has_add_error()) {
        host->add_error(made);
    } else {
        log().warning(made.to_string());
    }
}

// The cast selects the location overload; a bare `nullptr` would be ambiguous among the three
// pointer overloads.
void ParseContext::error(const std::string& message) { error(message, static_cast<const models::SourceLocation*>(nullptr)); }

void ParseContext::error(const std::string& message, const Token* token) {
    if (token == nullptr) return error(message);
    const models::SourceLocation location = token->location;
    error(message, &location);
}

void ParseContext::error(const std::string& message, const models::ASTNode* node) {
    const models::SourceLocation* location = nullptr;
    // Points into the node, which therefore has to live until the call below returns; a node
    // without a location reports none.
    if (node != nullptr && node->location) location = &*node->location;
    error(message, location);
}

}  // namespace ferrowick::core
