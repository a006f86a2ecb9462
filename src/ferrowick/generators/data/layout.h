#pragma once
// Field layouts of a record for the test-data chain: one `FieldSpec` per generatable
// elementary entry of a record, in record order.
//
//   - Category, size and digits come from the PICTURE analysis and USAGE: COMP-1 and COMP-2
//     are FLOAT; N and G pictures, USAGE NATIONAL and DISPLAY-1 are NATIONAL; INDEX and the
//     pointer usages, and entries without a usable PICTURE, are left out (an invalid PICTURE
//     with one warning naming the entry on "ferrowick.generators.data.layout").
//   - Digits count the positions of the value: a P scaling position counts as a digit, so
//     999PPP has 6 integer digits (multiples of 1000) and VPP99 4 decimal digits (at most
//     0.0099). COMP-1 and COMP-2 hold 4.3 and 9.7 digits, a range a witness can be drawn from.
//   - `size` counts character positions, not bytes; digits are never negative. `storage_size`
//     is the bytes of one occurrence as the USAGE lays it out (COMP-3 S9(10)V99 takes 7, COMP
//     9(9) 4) and `offset` the bytes before the field in its record, a REDEFINES starting
//     where the entry it redefines starts.
//   - `qualified_name` and `path` hold the names from the record down as written; `column` is
//     the qualified name with each FILLER numbered in record order ("FILLER#1", "FILLER#2";
//     '#' cannot occur in a COBOL name, so a column never collides with a written name).
//   - An OCCURS table is not expanded: its entry gives one field whose `occurs` is the product
//     of the enclosing OCCURS counts (saturating).
//   - `condition_values`: the level-88 values as cells the field holds (literal_cell), a THRU
//     range as its two bounds, values no cell carries left out;
//     `value_clause`: the entry's VALUE text as written.
//   - FILLER and REDEFINES entries (with everything below them) only when the options ask.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/generators/data/options.h"
#include "ferrowick/support/decimal.h"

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
    std::int64_t scaling = 0;       // P positions: > 0 right of the digits (999PPP), < 0 left (VPP99)
    std::string usage = "DISPLAY";  // upper case, as written
    std::int64_t storage_size = 0;  // bytes of one occurrence
    std::int64_t offset = 0;        // bytes from the start of the record to the first occurrence

    bool operator==(const FieldSpec&) const = default;
};

// The largest magnitude the field holds, exactly: 999.99 for 9(3)V99, 999000 for 999PPP,
// 0.0099 for VPP99; for COMP-1 and COMP-2 the hexadecimal float's, about 7.2E+75.
support::Decimal largest_value(const FieldSpec& spec);
// The significant decimal digits a COMP-1 (7) or COMP-2 (16) value keeps.
std::int64_t float_digits(const FieldSpec& spec);
// The exponent of one step of the field's values: -2 for 9(3)V99, 3 for 999PPP, -4 for VPP99.
std::int64_t grid_exponent(const FieldSpec& spec);

struct FieldSpecHash {
    std::size_t operator()(const FieldSpec& spec) const noexcept;
};

std::vector<FieldSpec> flatten_record(const models::CobolDataItem& record, const DataGeneratorOptions& options);

namespace detail::layout {
// The literal without one pair of enclosing quotes (after trimming white space); other texts
// come back trimmed.
std::string _strip_literal_quotes(std::string_view text);
// The cell a VALUE or level-88 literal puts in a field of this layout: quotes removed and a
// doubled quote made one, ZERO / SPACE / QUOTE (with or without ALL) as the figurative table
// gives them ("0", "" the blank cell, one '"'), ALL 'literal' repeated across a text field.
// nullopt when no cell carries it: HIGH-
// and LOW-VALUES and NULL (bytes X'FF' and X'00'), hex literals, and for a numeric field
// anything that is no number.
std::optional<std::string> literal_cell(std::string_view text, const FieldSpec& spec);
// One level-88 value text as its cells: "1 THRU 5" gives "1" and "5"; empty when a part is
// no cell the field can hold (see literal_cell).
std::vector<std::string> condition_value_bounds(std::string_view text, const FieldSpec& spec);
}  // namespace detail::layout

}  // namespace ferrowick::generators::data
