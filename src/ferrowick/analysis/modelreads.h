#pragma once
// Small reads of the program model that several analyses share.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/models/nodekind.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

// Present and not the empty text.
inline bool is_set(const std::optional<std::string>& text) { return text && !text->empty(); }

// A CALL target as a program name: every quote character around it dropped (blanks stay),
// upper case.
inline std::string called_name(std::string_view target) { return support::upper(support::strip_view(target, "'\"")); }

// Whether a program name (as `called_name` gives it) is a Language Environment or compiler
// service that ends the run unit with an abend.
inline bool is_abend_service(std::string_view name) {
    return name == "CEE3ABD" || name == "CEE3AB2" || name == "ILBOABN0";
}

// How a statement ends the path of the run through it, or nullopt when control can go on past
// it: "STOP RUN", "GOBACK", "EXIT PROGRAM", "EXEC CICS RETURN" or "EXEC CICS XCTL", or "CALL"
// and the abend service a CALL names. A dynamic CALL ends the path when every target it may
// take is an abend service and none is unknown; its kind names the first of them.
inline std::optional<std::string> path_end_kind(const models::ASTNode& node) {
    namespace st = models::statements;
    if (const auto* stop = models::node_cast<st::StopStatement>(&node)) {
        return stop->stop_type == "RUN" ? std::optional<std::string>("STOP RUN") : std::nullopt;
    }
    if (models::node_cast<st::GobackStatement>(&node)) return "GOBACK";
    if (const auto* exit = models::node_cast<st::ExitStatement>(&node)) {
        return exit->exit_type == "PROGRAM" ? std::optional<std::string>("EXIT PROGRAM") : std::nullopt;
    }
    if (const auto* cics = models::node_cast<st::ExecCicsStatement>(&node)) {
        const std::string command = support::upper(cics->cics_command);
        if (command == "RETURN" || command == "XCTL") return "EXEC CICS " + command;
        return std::nullopt;
    }
    const auto* call = models::node_cast<st::CallStatement>(&node);
    if (call == nullptr || !is_set(call->called_program)) return std::nullopt;
    if (!call->is_dynamic) {
        std::string service = called_name(*call->called_program);
        return is_abend_service(service) ? std::optional<std::string>("CALL " + service) : std::nullopt;
    }
    const auto& values = call->possible_values;
    if (values.empty() || call->has_metadata("possible_values_incomplete") ||
        !std::all_of(values.begin(), values.end(), [](const std::string& value) { return is_abend_service(called_name(value)); })) {
        return std::nullopt;
    }
    return "CALL " + called_name(values.front());
}

}  // namespace ferrowick::analysis
