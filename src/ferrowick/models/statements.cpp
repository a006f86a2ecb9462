/*
 * Edits a statement's leading operand in place and turns optional integers and source positions
 * into the field and JSON values the node classes share.
 */
#include "ferrowick/models/statements.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements::detail {

// The caller passes the old value before overwriting its own copy. With previous "A", operands A,
// B and value "C" give C, B; operands X, A give C, X, A, because A no longer leads.
void set_leading_operand(CobolStatement& statement, const std::optional<std::string>& previous,
                         std::string value) {
    auto& ops = statement.operands;
    if (previous && !ops.empty() && ops.front() == *previous) {
        ops.front() = std::move(value);
    } else {
        if (ops.capacity() == 0) ops.reserve(2);  // as add_operand does
        ops.insert(ops.begin(), std::move(value));
    }
}

models::FieldValue int_field(const std::optional<std::int64_t>& value) {
    if (value) return *value;
    return std::monostate{};
}

Json int_json(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json();
}

Json position_json(const std::optional<std::int64_t>& line, const std::optional<std::int64_t>& column) {
    if (!line && !column) return Json();
    Json out = Json::object();
    out["line"] = int_json(line);
    out["column"] = int_json(column);
    return out;
}

void merge_into(Json& out, const Json& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
}

}  // namespace ferrowick::models::statements::detail
