#pragma once
// Helpers shared by the units of the coverage reporter.

#include <string>
#include <string_view>

#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::detail::accesstally {

// A list of texts written as "['a', 'b']".
template <class Range>
std::string repr_list(const Range& texts) {
    std::string out = "[";
    bool first = true;
    for (const auto& text : texts) {
        if (!first) out += ", ";
        first = false;
        out += support::repr(text);
    }
    return out + "]";
}

// The JSON document in the text of the file `path`; a syntax error names the file.
inline Json loads_file(const std::string& path, std::string_view text) {
    try {
        return support::loads(text);
    } catch (const support::JsonError& error) {
        throw support::JsonError(path + ": " + error.what(), error.byte_offset());
    }
}

}  // namespace ferrowick::analysis::detail::accesstally
