// Embedded host commands: the EXEC block reader and the statement parser that builds the EXEC
// CICS, EXEC DLI/IMS and EXEC SQL nodes (the nodes themselves are statement models).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::statements {

using models::statements::CobolStatement;
using models::statements::ExecCicsStatement;
using models::statements::ExecImsStatement;
using models::statements::TextMap;
using models::SourceLocation;

// ---------------------------------------------------------------- EXEC block parsing

// The host that offers the normalized source lines (core/interfaces.h).
using core::ISourceTextHost;

// The source lines the host of the stream's context offers, or nullptr.
const support::SourceLines* source_lines_of(const core::ITokenStream& token_stream);

// One EXEC ... END-EXEC block as read from a stream.
struct ExecBlock {
    // The word after EXEC in capitals ("SQL", "CICS", "DLI"); empty when none stands there.
    std::string kind;
    // The text between that word and END-EXEC as written, line breaks kept (not trimmed).
    std::string text;
    // Where EXEC stands.
    SourceLocation location;
    // False when the block had no END-EXEC.
    bool terminated = false;
};

// Reads EXEC kind ... END-EXEC and a period right after it; EXEC must be next (else
// std::logic_error). The block ends at the first END-EXEC outside literals (and, in SQL,
// outside `--` comments); without one, at the first period that ends a line (consumed) or at
// the end of the input. With the `source` lines (whose text at EXEC must read EXEC) the text
// is their slice and the end is found there, so a quote inside a `--` comment cannot hide
// END-EXEC; otherwise the tokens are laid out at their lines and columns (string literals
// between apostrophes). Reports nothing.
ExecBlock read_exec_block(core::ITokenStream& token_stream, const support::SourceLines* source = nullptr);

// The options of an EXEC CICS / DLI text (the model reads them too).
using models::statements::ExecOption;
using models::statements::read_exec_options;

// EXEC SQL / CICS / DLI ... END-EXEC [.]:
// - SQL: the node `parse_exec_sql` builds for the block text (a plain ExecSQLStatement, with
//   the error reported, when the text cannot fill the node it picks);
// - CICS: ExecCicsStatement, the command the first word, `cics_text` the rest trimmed, the
//   options in order (the value of an option without operand empty);
// - DLI: ExecImsStatement, the function the first word, `ims_text` the rest trimmed, the
//   arguments the operands of the options in order.
// A block without END-EXEC is reported as an error and still becomes its node. Any other
// word after EXEC: the block is skipped with a warning and no node is made.
class ExecStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
