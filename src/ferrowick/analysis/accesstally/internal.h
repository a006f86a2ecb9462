#pragma once
// Helpers shared by the units of the coverage reporter.

#include <string>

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

}  // namespace ferrowick::analysis::detail::accesstally
