/*
 * Handles statements that fail to parse or that begin with an unclaimed word. A failure of another
 * type is first turned into a ParseError by wrap_unexpected, so that handle_statement_error has
 * one type to deal with. That method consults the host for its recovery mode and ends either in a
 * throw or in skip_to_next_statement, which leaves the stream where parsing can resume. Warnings
 * take a separate path and move nothing in the stream.
 */
#include "ferrowick/parsers/divisions/salvagepass.h"

#include <algorithm>
#include <string>

#include "ferrowick/_errors.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/parsers/divisions/paragraphedges.h"
#include "ferrowick/parsers/divisions/procedure.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.parsers.divisions.salvagepass");
    return logger;
}

std::string quoted(const std::string& text) { return support::repr(text); }

// Throws `error` again: the very object when it is the exception being handled, else a copy
// of its own dynamic type.
[[noreturn]] void rethrow_error(const plugins::ParseError& error) {
    // Null when no exception is being handled; the error is then thrown through its own rethrow().
    const std::exception_ptr active = std::current_exception();
    bool same = false;
    if (active) {
        try {
            std::rethrow_exception(active);
        } catch (const plugins::ParseError& handled) {
            // Identity is decided by address, which works only because the handler catches by
            // reference: a copy would have an address of its own.
            same = &handled == &error;
        } catch (...) {
        }
    }
    if (same) std::rethrow_exception(active);
    error.rethrow();
    std::terminate();  // not reached: rethrow() always throws
}

}  // namespace

const KeywordSet& STRAY_MARKERS() {
    static const KeywordSet words = {
        "ELSE", "WHEN", "THEN", "END-IF", "END-PERFORM", "END-EVALUATE", "END-READ", "END-WRITE", "END-SEARCH",
        "END-CALL", "END-ADD", "END-SUBTRACT", "END-MULTIPLY", "END-DIVIDE", "END-COMPUTE", "END-STRING",
        "END-UNSTRING", "END-START", "END-DELETE", "END-REWRITE", "END-RETURN", "END-ACCEPT", "END-DISPLAY",
        "END-XML", "END-JSON",
    };
    return words;
}

const KeywordSet& UNSUPPORTED_VERBS() {
    // The same list fills the parser registry in create_statement_registry. Here STATEMENT_PARSER
    // expands to nothing and UNSUPPORTED_VERB to its word and a comma, so just the verbs without a
    // parser end up in the set.
    static const KeywordSet words = {
#define STATEMENT_PARSER(Parser, ...)
#define UNSUPPORTED_VERB(word) word,
#include "ferrowick/parsers/statements/verbs.def"
    };
    return words;
}

void StatementRecoveryHandler::warn_unsupported_statement(const Token* token) {
    const std::string word = (token == nullptr || token->value.empty()) ? std::string() : support::upper(token->value);
    if (word.empty() || STRAY_MARKERS().count(word) != 0) return;

    // Stays empty when the location's line is 0, so the message then names no line.
    std::string line_part;
    // The line where the token's text stands (in its copybook when it comes from one).
    if (token->location.line != 0) line_part = " at line " + std::to_string(token->location.source().origin().line);
    std::string message;
    const bool unsupported = UNSUPPORTED_VERBS().count(word) != 0;
    if (unsupported) {
        message = "Unsupported statement '" + word + "'" + line_part +
                  " skipped: no parser is registered for this verb; its tokens were discarded up to the next "
                  "statement boundary";
    } else {
        message = "Unparsed tokens starting at '" + word + "'" + line_part +
                  " skipped: clause or statement not fully supported; content dropped from the AST up to the next "
                  "statement boundary";
    }
    core::IHostParser* host = _parser->host();
    if (host != nullptr && host->has_add_warning()) {
        // The token's line stays in the text as the reader's message has it; the warning stands there too.
        host->add_warning_at(
            token->location,
            unsupported ? core::DiagnosticKind::UNSUPPORTED_STATEMENT : core::DiagnosticKind::UNPARSED_TOKENS, word,
            message);
    } else {
        log().warning(message);
    }
}

plugins::ParseError StatementRecoveryHandler::wrap_unexpected(const std::exception& exc, const Token* token) const {
    std::optional<models::SourceLocation> location;
    // Without a token, line, column and location all stay unset instead of pointing at a made-up
    // position.
    if (token != nullptr) location = token->location;
    plugins::ParseError error("Unexpected error parsing statement: " + std::string(exc.what()),
                              location ? std::optional<std::int64_t>(location->line) : std::nullopt,
                              location ? std::optional<std::int64_t>(location->column) : std::nullopt, location);
    return error;
}

plugins::ParseError StatementRecoveryHandler::wrap_unexpected(std::exception_ptr exc, const Token* token) const {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. A null pointer throws
        // nothing and, like a type outside std::exception, ends in the "unknown exception" text
        // below.
        if (exc) std::rethrow_exception(exc);
    } catch (const std::exception& e) {
        plugins::ParseError error = wrap_unexpected(e, token);
        // Keeps the original exception reachable, since the message carries only its what() text.
        error.cause = exc;
        return error;
    } catch (...) {
    }
    plugins::ParseError error = wrap_unexpected(std::runtime_error("unknown exception"), token);
    error.cause = exc;
    return error;
}

void StatementRecoveryHandler::handle_statement_error(const plugins::ParseError& error, const Token* token,
                                                      core::ITokenStream& token_stream) {
    // The check avoids building the text when debug logging is off.
    if (log().is_enabled_for(support::LogLevel::DEBUG)) {
        const std::string line = token == nullptr ? "None" : std::to_string(token->location.line);
        const std::string value = token == nullptr ? "None" : quoted(token->value);
        log().debug("Statement error at line " + line + " (token " + value + "): " + error.message());
    }
    core::IHostParser* host = _parser->host();
    // An error already marked as recorded is not added again, so one failure that passes through
    // several handlers is not listed twice.
    if (host != nullptr && host->has_add_error() && !error._already_recorded) host->add_error(error);

    const std::optional<plugins::ErrorRecoveryMode> mode =
        host == nullptr ? std::nullopt : host->error_recovery();
    // With no host the mode is empty, which does not equal FAIL_FAST, so recovery goes ahead.
    if (mode == plugins::ErrorRecoveryMode::FAIL_FAST) {
        log().debug("FAIL_FAST: re-raising statement error");
        rethrow_error(error);
    }
    log().debug("COLLECT_ALL: recovering past failed statement");
    skip_to_next_statement(token_stream);
}

void StatementRecoveryHandler::skip_to_next_statement(core::ITokenStream& token_stream) {
    // Cleared once a token other than layout has been consumed. From then on a name is taken as
    // part of the failed statement, not as a paragraph heading.
    bool at_call_start = true;
    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr) return;
        if (token->value == ".") {
            token_stream.consume();
            return;
        }
        if (at_call_start && is_paragraph_or_section_start(token_stream)) return;
        // Both tests must hold: a keyword that no registered parser claims is skipped like any
        // other word. The verb is left unconsumed, so from X Y MOVE A the skip stops at MOVE. If
        // the stream already stands at such a verb, nothing is consumed; a caller that needs
        // progress must have moved past the failed verb first.
        if (!token->value.empty() && is_statement_keyword(token->value) &&
            _parser->statement_registry() != nullptr && _parser->statement_registry()->find_parser(token_stream) != nullptr) {
            return;
        }
        const Token& consumed = token_stream.consume();
        if (!is_layout(consumed.type)) at_call_start = false;
    }
}

}  // namespace ferrowick::parsers::divisions
