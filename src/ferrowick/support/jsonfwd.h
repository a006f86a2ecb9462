#pragma once
// Light header for the JSON value type: model headers include this one; only the .cpp files
// that build or read values include the full "ferrowick/support/json.h".

#include <nlohmann/json_fwd.hpp>

namespace ferrowick {

/// A JSON-ready value: insertion-ordered objects, the value type of every `to_dict()`.
using Json = nlohmann::ordered_json;

}  // namespace ferrowick
