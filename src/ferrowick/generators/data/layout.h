#pragma once
// Field layouts of a record for the test-data chain: one `FieldSpec` per generatable
// elementary entry of a record, in record order.
//
//   - Category, size and digits come from the PICTURE analysis and USAGE: COMP-1 and COMP-2
//     are FLOAT; N and G pictures, USAGE NATIONAL and DISPLAY-1 are NATIONAL; INDEX and the
//     pointer usages, and entries without a usable PICTURE, are left out (an invalid PICTURE
//     with one warning naming the entry on "ferrowick.generators.data.layout").
//   - `size` counts character positions, not bytes; digits are never negative.
//   - `qualified_name` and `path` hold the names from the record down as written; `column` is
//     the qualified name with each FILLER numbered in record order ("FILLER#1", "FILLER#2";
//     '#' cannot occur in a COBOL name, so a column never collides with a written name).
//   - An OCCURS table is not expanded: its entry gives one field whose `occurs` is the product
//     of the enclosing OCCURS counts (saturating).
//   - `condition_values`: the level-88 values without quotes, a THRU range as its two bounds;
//     `value_clause`: the entry's VALUE text as written.
//   - FILLER and REDEFINES entries (with everything below them) only when the options ask.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/generators/data/options.h"

namespace ferrowick::models {
class CobolDataItem;
}

namespace ferrowick::generators::data {

enum class FieldCategory { NUMERIC, NUMERIC_EDITED, FLOAT, ALPHANUMERIC, ALPHABETIC, NATIONAL };

// "NUMERIC", "NUMERIC_EDITED", ...
std::string_view category_name(FieldCategory category) noexcept;

struct FieldSpec {
    std::string name;
    std::string column;
    std::string qualified_name;
    std::vector<std::string> path;
    FieldCategory category = FieldCategory::ALPHANUMERIC;
    std::int64_t size = 0;
    bool is_signed = false;
    std::int64_t integer_digits = 0;
    std::int64_t decimal_digits = 0;
    std::vector<std::string> condition_values;
    std::optional<std::string> value_clause;
    std::int64_t occurs = 1;

    bool operator==(const FieldSpec&) const = default;
};

struct FieldSpecHash {
    std::size_t operator()(const FieldSpec& spec) const noexcept;
};

std::vector<FieldSpec> flatten_record(const models::CobolDataItem& record, const DataGeneratorOptions& options);

namespace detail::layout {
// The literal without one pair of enclosing quotes (after trimming white space); other texts
// come back trimmed.
std::string _strip_literal_quotes(std::string_view text);
// One level-88 value text as its values: "1 THRU 5" gives "1" and "5", quotes removed.
std::vector<std::string> condition_value_bounds(std::string_view text);
}  // namespace detail::layout

}  // namespace ferrowick::generators::data
