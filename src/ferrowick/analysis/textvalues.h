#pragma once
// How the file and data-access analyses read optional texts: a text counts as present only
// when it is neither absent nor empty; an absent text is null in a map.

#include <optional>
#include <string>

#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis::detail {

inline bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

inline Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The open mode of one file of an OPEN, as written: the mode of its own group when the
// statement knows it, else the statement's first mode (possibly absent).
inline std::optional<std::string> open_mode_of(const models::statements::IOOpenStatement& open,
                                               const std::string& file_name) {
    const std::string* own = open.file_modes.find(file_name);
    return own && !own->empty() ? std::optional(*own) : open.open_mode;
}

}  // namespace ferrowick::analysis::detail
