#pragma once
// Small reads of the program model that several analyses share.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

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

// STOP RUN and GOBACK wherever they stand report and forget every open file.
inline bool reports_open_files(const models::ASTNode& node) {
    if (models::node_cast<models::statements::GobackStatement>(&node) != nullptr) return true;
    const auto* stop = models::node_cast<models::statements::StopStatement>(&node);
    return stop != nullptr && stop->stop_type == "RUN";
}

// A statement after which its path goes nowhere: STOP RUN, GOBACK, EXIT PROGRAM, EXEC CICS
// RETURN or XCTL, and a CALL of an abend service (a dynamic one when every target it may
// take is one).
inline bool ends_path(const models::ASTNode& stmt) {
    namespace st = models::statements;
    if (reports_open_files(stmt)) return true;
    if (const auto* exit = models::node_cast<st::ExitStatement>(&stmt)) return exit->exit_type == "PROGRAM";
    if (const auto* cics = models::node_cast<st::ExecCicsStatement>(&stmt)) {
        return cics->cics_command == "RETURN" || cics->cics_command == "XCTL";
    }
    const auto* call = models::node_cast<st::CallStatement>(&stmt);
    if (call == nullptr || !call->called_program || call->called_program->empty()) return false;
    if (!call->is_dynamic) return is_abend_service(called_name(*call->called_program));
    return !call->possible_values.empty() && !call->has_metadata("possible_values_incomplete") &&
           std::all_of(call->possible_values.begin(), call->possible_values.end(),
                       [](const std::string& value) { return is_abend_service(called_name(value)); });
}

}  // namespace ferrowick::analysis
