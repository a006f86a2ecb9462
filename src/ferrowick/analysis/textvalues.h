#pragma once
// How the file and data-access analyses read optional texts: a text counts as present only
// when it is neither absent nor empty; an absent text is null in a map.

#include <optional>
#include <string>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::detail {

inline bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

inline Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace ferrowick::analysis::detail
