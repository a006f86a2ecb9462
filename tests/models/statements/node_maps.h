// Small helpers for the statement-node tests.
#pragma once

#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::test_support {

// The keys of a JSON object, in their order.
inline std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace ferrowick::test_support
