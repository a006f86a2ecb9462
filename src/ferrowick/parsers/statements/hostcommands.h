// Statement nodes of embedded host commands: EXEC CICS ... END-EXEC and EXEC DLI/IMS ...
// END-EXEC. The command verb is kept in capitals, the rest of the command as text, and the
// operands in the form the touchpoint analysis reads: CICS options by name, DL/I arguments in
// call order. The EXEC block reader and the statement parser that builds these nodes (and the
// EXEC SQL ones) follow the node classes.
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
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::statements {

using models::statements::CobolStatement;
using models::statements::TextMap;
using models::SourceLocation;

// EXEC CICS command option(value) ... END-EXEC. Statement type "EXEC-CICS".
class ExecCicsStatement : public CobolStatement {
public:
    explicit ExecCicsStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ExecCicsStatement"; }

    // The command verb in capitals ("READ", "SEND", "LINK"); empty until set.
    std::string cics_command;
    // The command text after the verb, as written.
    std::string cics_text;
    // Option name in capitals -> its operand as written (empty for an option without one),
    // in source order.
    TextMap options;

    // Stores the command upper-cased; it also becomes the first operand.
    void set_command(std::string command);
    void set_text(std::string text) { cics_text = std::move(text); }
    // Sets the option (name upper-cased); a repeated option replaces its value in place. A
    // non-empty value is appended to the operands.
    void add_option(std::string name, std::string value = {});

    // "options" is a JSON object.
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "cics_command", "cics_text", "options".
    Json to_dict() const override;
};

// EXEC DLI (IMS) function argument ... END-EXEC. Statement type "EXEC-IMS".
class ExecImsStatement : public CobolStatement {
public:
    explicit ExecImsStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ExecImsStatement"; }

    // The DL/I function in capitals ("GU", "GN", "ISRT"); empty until set.
    std::string ims_command;
    // The command text after the function, as written.
    std::string ims_text;
    // The call's operands in call order, as written.
    std::vector<std::string> arguments;

    // Stores the command upper-cased; it also becomes the first operand.
    void set_command(std::string command);
    void set_text(std::string text) { ims_text = std::move(text); }
    // Appended to `arguments` and to the operands.
    void add_argument(std::string argument);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "ims_command", "ims_text", "arguments".
    Json to_dict() const override;
};

// ---------------------------------------------------------------- EXEC block parsing

// Implemented by a front-end host that hands the EXEC parser the normalized source of the
// stream it parses (found by a cross-cast of the parse context's host): its lines as the lexer
// split them, without terminators, so that every token location is a line and column of them
// (fixed format already normalized). Without it block texts are rebuilt from the tokens,
// laid out at their lines and columns.
class ISourceTextHost {
public:
    virtual ~ISourceTextHost() = default;
    // The lines of the source being parsed, or nullptr.
    virtual const std::vector<std::string>* source_lines() const = 0;

protected:
    ISourceTextHost() = default;
    ISourceTextHost(const ISourceTextHost&) = default;
    ISourceTextHost& operator=(const ISourceTextHost&) = default;
};

// The source lines the host of the stream's context offers, or nullptr.
const std::vector<std::string>* source_lines_of(const core::ITokenStream& token_stream);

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
ExecBlock read_exec_block(core::ITokenStream& token_stream, const std::vector<std::string>* source = nullptr);

// A name and its parenthesised operand in an EXEC CICS / DLI text ("INTO(WS-REC)").
struct ExecOption {
    std::string name;                  // as written
    std::optional<std::string> value;  // the text between the parentheses, trimmed; none without
    std::size_t name_end = 0;          // byte offset just past the name in the text read
};
// The options of a command text in order: words, each with the parenthesised group right
// after it (parentheses inside literals and nested groups kept in the value). Commas and
// stray groups are passed over.
std::vector<ExecOption> read_exec_options(std::string_view text);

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
