// Every statement node in one include: the statement and expression bases, the control and
// arithmetic statements, the CALL family, the data-manipulation statements, the I/O
// statements, the remaining verbs and SELECT, and the EXEC CICS / EXEC DLI nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"

namespace ferrowick::models::statements {

// Helpers shared by the node classes of this package (not meant for other callers).
namespace detail {

// Makes `value` the first operand of `statement`. When `previous` (the value an earlier call
// put there) still stands first, it is replaced rather than kept.
void set_leading_operand(CobolStatement& statement, const std::optional<std::string>& previous,
                         std::string value);

// A field value for an optional text (a std::optional or an OptionalText) / integer: the
// value, or std::monostate when absent. The two templates name their result through a
// defaulted parameter because Json is only declared here: the type is completed at the call.
template <class OptionalTextLike, class Value = models::FieldValue>
Value text_field(const OptionalTextLike& value) {
    if (value) return std::string(*value);
    return std::monostate{};
}
models::FieldValue int_field(const std::optional<std::int64_t>& value);
// The JSON value of an optional text / integer: the value, or null when absent.
template <class OptionalTextLike, class J = Json>
J text_json(const OptionalTextLike& value) {
    return value ? J(*value) : J();
}
Json int_json(const std::optional<std::int64_t>& value);
// {"line", "column"} (each null when absent), or null when both are absent.
Json position_json(const std::optional<std::int64_t>& line, const std::optional<std::int64_t>& column);

// A JSON list of the records' own maps (`to_dict()` of each element), in order.
template <class Range, class J = Json>
J dicts_of(const Range& records) {
    J out = J::array();
    for (const auto& record : records) out.push_back(record.to_dict());
    return out;
}

// Appends every entry of the object `extra` to the object `out`, in order (an existing key
// takes the new value where it stands).
void merge_into(Json& out, const Json& extra);

}  // namespace detail

}  // namespace ferrowick::models::statements
