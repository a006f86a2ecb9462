#include "ferrowick/models/statements/hostcommands.h"

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models::statements {

// ---------------------------------------------------------------- EXEC CICS

ExecCicsStatement::ExecCicsStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EXEC-CICS", std::move(location_)) { set_kind(NodeKind::EXEC_CICS_STATEMENT); }

void ExecCicsStatement::set_command(std::string command) {
    std::string upper_command = support::upper(command);
    detail::set_leading_operand(
        *this, cics_command.empty() ? std::nullopt : std::optional<std::string>(cics_command),
        upper_command);
    cics_command = std::move(upper_command);
}

void ExecCicsStatement::add_option(std::string name, std::string value) {
    if (!value.empty()) add_operand(value);
    options.set(support::upper(name), std::move(value));
}

std::optional<FieldValue> ExecCicsStatement::field(std::string_view name) const {
    if (name == "cics_command") return FieldValue(cics_command);
    if (name == "cics_text") return FieldValue(cics_text);
    if (name == "options") return FieldValue(options.to_dict());
    return CobolStatement::field(name);
}

Json ExecCicsStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["cics_command"] = cics_command;
    out["cics_text"] = cics_text;
    out["options"] = options.to_dict();
    return out;
}

// ---------------------------------------------------------------- EXEC DLI / IMS

ExecImsStatement::ExecImsStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EXEC-IMS", std::move(location_)) { set_kind(NodeKind::EXEC_IMS_STATEMENT); }

void ExecImsStatement::set_command(std::string command) {
    std::string upper_command = support::upper(command);
    detail::set_leading_operand(
        *this, ims_command.empty() ? std::nullopt : std::optional<std::string>(ims_command),
        upper_command);
    ims_command = std::move(upper_command);
}

void ExecImsStatement::add_argument(std::string argument) {
    add_operand(argument);
    arguments.push_back(std::move(argument));
}

std::optional<FieldValue> ExecImsStatement::field(std::string_view name) const {
    if (name == "ims_command") return FieldValue(ims_command);
    if (name == "ims_text") return FieldValue(ims_text);
    if (name == "arguments") return FieldValue(arguments);
    return CobolStatement::field(name);
}

Json ExecImsStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["ims_command"] = ims_command;
    out["ims_text"] = ims_text;
    out["arguments"] = arguments;
    return out;
}

}  // namespace ferrowick::models::statements
