#pragma once
// Small reads of the program model that several analyses share.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace ferrowick::analysis
