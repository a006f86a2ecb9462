// Statement nodes of embedded host commands: EXEC CICS ... END-EXEC and EXEC DLI/IMS ...
// END-EXEC. The command verb is kept in capitals, the rest of the command as text, and the
// operands in the form the touchpoint analysis reads: CICS options by name, DL/I arguments in
// call order. The EXEC statement parser builds them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {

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
    // The operands of the SEGMENT options in `ims_text`, in order (a path call names each
    // level; the last is the segment the command works on).
    std::vector<std::string> segments() const;

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "ims_command", "ims_text", "arguments".
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
