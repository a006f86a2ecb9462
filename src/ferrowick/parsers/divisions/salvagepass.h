#pragma once
// Statement-level error recovery of the PROCEDURE DIVISION: warns about words that no
// statement parser claims, wraps unexpected failures as ParseError, records a statement's
// error on the host once, then re-throws it (fail-fast) or resynchronises the stream at the
// next statement boundary.

#include <exception>
#include <string>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/plugins/core.h"

namespace ferrowick::parsers::divisions {

class ProcedureDivisionParser;

using statements::KeywordSet;

/// The 25 scope terminators and branch words that are dropped silently where a statement
/// should begin ("ELSE", "WHEN", "THEN", "END-IF", ...).
const KeywordSet& STRAY_MARKERS();
/// The 22 verbs that no statement parser exists for ("EXHIBIT", "NOTE", "GOTO", ...); they
/// select the "Unsupported statement" wording of the warning.
const KeywordSet& UNSUPPORTED_VERBS();

class StatementRecoveryHandler {
public:
    /// Keeps a reference to its owning parser (read afresh at every call: host, registry).
    explicit StatementRecoveryHandler(ProcedureDivisionParser& parser) : _parser(&parser) {}

    /// Warns about an unclaimed word at a statement position (silent for a null token, an
    /// empty value and the words of STRAY_MARKERS); to the host's add_warning, else the log.
    void warn_unsupported_statement(const Token* token);
    /// A ParseError "Unexpected error parsing statement: <what>" at the token's location.
    plugins::ParseError wrap_unexpected(const std::exception& exc, const Token* token) const;
    /// The same for an exception that is no std::exception.
    plugins::ParseError wrap_unexpected(std::exception_ptr exc, const Token* token) const;
    /// Records `error` on the host unless already recorded; under FAIL_FAST throws it again
    /// (the same object when it is the exception being handled), else resynchronises.
    void handle_statement_error(const plugins::ParseError& error, const Token* token,
                                core::ITokenStream& token_stream);
    /// Skips to the next statement boundary: through the first period (consumed), or up to a
    /// paragraph start met before any meaningful token, or up to a verb that a registered
    /// parser claims.
    void skip_to_next_statement(core::ITokenStream& token_stream);

private:
    ProcedureDivisionParser* _parser;
};

}  // namespace ferrowick::parsers::divisions
