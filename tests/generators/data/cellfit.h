// Whether a generated cell fits its data item's PICTURE as the PICTURE analysis reads it: a
// plain number within the digits, decimals and sign, or a text within the size; shared by the
// corpus tests of the value factory and of the fixture generator, and the test-data fuzz harness.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/generators/data/layout.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/text.h"

namespace ferrowick::testing::cellfit {

namespace detail = generators::data::detail;

// The data items of a record by the qualified name the layout gives them.
inline std::map<std::string, std::vector<const models::CobolDataItem*>> items_by_qualified_name(
    const models::CobolDataItem& record) {
    std::map<std::string, std::vector<const models::CobolDataItem*>> out;
    std::vector<std::pair<const models::CobolDataItem*, std::string>> stack{{&record, record.name}};
    while (!stack.empty()) {
        auto [item, name] = stack.back();
        stack.pop_back();
        out[name].push_back(item);
        for (const auto& child : item->data_children()) stack.emplace_back(child.get(), name + "." + child->name);
    }
    return out;
}

inline bool is_number_text(std::string_view text) {
    auto d = support::Decimal::from_text(text);
    return d && d->is_finite();
}

// Why the numeric cell does not fit the PICTURE, or "" when it does.
inline std::string numeric_misfit(const std::string& cell, const models::PictureClause& picture) {
    std::string_view digits = cell;
    if (!digits.empty() && digits.front() == '-') {
        // An edited picture shows a sign with +, -, CR or DB.
        bool is_signed = picture.is_signed;
        for (const auto& run : models::PictureClause::symbol_runs(picture.pattern))
            is_signed = is_signed || run.symbol == "+" || run.symbol == "-" || run.symbol == "CR" || run.symbol == "DB";
        if (!is_signed) return "a sign on an unsigned field";
        digits.remove_prefix(1);
    }
    std::int64_t integer = std::max<std::int64_t>(0, picture.integer_digits.value_or(0));
    std::int64_t decimals = std::max<std::int64_t>(0, picture.decimal_digits.value_or(0));
    std::int64_t trailing_zeros = 0;
    if (picture.scaling_factor > 0 && !picture.is_edited) {
        // P positions are digits of the value: before the nines they sit in the fraction
        // (VPP99 holds at most 0.0099), after them they are zeros of the integer (99PPP).
        bool p_first = false;
        for (const auto& run : models::PictureClause::symbol_runs(picture.pattern)) {
            if (run.symbol == "9") break;
            if (run.symbol == "P") p_first = true;
        }
        if (p_first) {
            decimals = integer + decimals + picture.scaling_factor;
            integer = 0;
        } else {
            integer += picture.scaling_factor;
            trailing_zeros = picture.scaling_factor;
        }
    }
    auto point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    auto all_digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!all_digits(whole)) return "no plain number";
    if (trailing_zeros > 0 && whole != "0" &&
        (static_cast<std::int64_t>(whole.size()) <= trailing_zeros ||
         whole.find_first_not_of('0', whole.size() - static_cast<std::size_t>(trailing_zeros)) != std::string_view::npos))
        return "not a multiple of the P scaling";
    if (static_cast<std::int64_t>(whole.size()) > std::max<std::int64_t>(integer, 1)) return "too many integer digits";
    if (decimals == 0 && point != std::string_view::npos) return "a point without decimals";
    // Within the PICTURE's decimals: VALUE ZERO renders "0" as it stands.
    if (point != std::string_view::npos &&
        (static_cast<std::int64_t>(fraction.size()) > decimals || !all_digits(fraction)))
        return "more decimals than the PICTURE's";
    return "";
}

// Why the cell does not fit the field's data item, or "" (also when the item is not unique).
inline std::string field_misfit(generators::data::StoragemapIndex& index, const generators::data::FieldSpec& spec, const std::string& cell) {
    auto field = index.resolve(spec.qualified_name);
    if (!field || !field->record) return "";
    const auto items = items_by_qualified_name(*field->record);
    auto found = items.find(spec.qualified_name);
    if (found == items.end() || found->second.size() != 1) return "";
    const models::CobolDataItem& item = *found->second.front();
    switch (spec.category) {
        case generators::data::FieldCategory::FLOAT: return "";
        case generators::data::FieldCategory::NUMERIC:
        case generators::data::FieldCategory::NUMERIC_EDITED:
            if (!item.picture_clause) return "no PICTURE";
            return numeric_misfit(cell, *item.picture_clause);
        default:
            if (spec.size > 0 && support::code_point_count(cell) > static_cast<std::size_t>(spec.size)) return "too long";
            return "";
    }
}

}  // namespace ferrowick::testing::cellfit
