/*
 * Turns a parsed COBOL record into a flat list of field layouts, and VALUE literals into the text
 * of a data cell. flatten_record walks the record's tree, works out byte offsets and table counts
 * on the way down, and asks elementary_spec for category and digits once it meets an entry without
 * data children. The finished spec goes to condition_value_bounds, which splits a THRU range and
 * hands the parts to literal_cell, so category and size must be set before the literals are read.
 * largest_value and grid_exponent rely on the digit counts and the sign of scaling that
 * apply_scaling leaves in a spec.
 */
#include "ferrowick/generators/data/layout.h"

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::data {

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.generators.data.layout");
    return logger;
}

// An overflow is capped at INT64_MAX instead of being undefined behaviour. The cap is the positive
// one, which fits the caller: occurs_count gives at least 1, so a product of table counts is
// positive.
std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return INT64_MAX;
    return out;
}

// Serves digit counts and byte offsets. Once a sum has reached INT64_MAX, adding further
// non-negative amounts leaves it there.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return INT64_MAX;
    return out;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (word == w) return true;
    return false;
}

// Usages that hold no generatable value.
bool is_ungeneratable_usage(std::string_view usage) {
    return is_one_of(usage, {"INDEX", "POINTER", "POINTER-32", "PROCEDURE-POINTER", "FUNCTION-POINTER", "OBJECT",
                             "OBJECT-REFERENCE"});
}

// True when the picture holds nothing but A and B and has at least one A: A(5)BA(3) passes, BB
// fails for want of an A, and AX fails on the X. A picture without runs is not alphabetic.
bool is_alphabetic_picture(std::string_view pattern) {
    auto runs = models::PictureClause::symbol_runs(pattern);
    if (runs.empty()) return false;
    bool any_a = false;
    for (const auto& run : runs) {
        if (run.symbol == "A") {
            any_a = true;
        } else if (run.symbol != "B") {
            return false;
        }
    }
    return any_a;
}

// The count from times() goes first and the clause's maximum stands in when there is none. A
// missing, zero or negative count becomes 1, so the product over nested tables in flatten_record
// cannot drop to zero.
std::int64_t occurs_count(const models::CobolDataItem& item) {
    if (!item.occurs_clause) return 1;
    auto times = item.occurs_clause->times();
    if (!times && item.occurs_clause->max_times) times = item.occurs_clause->max_times;
    return times && *times > 0 ? *times : 1;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += '.';
        out += part;
    }
    return out;
}

// The entry's bytes; 0 for a tree deeper than the model sizes.
std::int64_t storage_bytes(const models::CobolDataItem& item) {
    try {
        return item.calculate_size();
    } catch (const std::length_error&) {
        return 0;
    }
}

// P positions as digits of the value: to the right of the nines they scale the integer part
// (999PPP: 6 integer digits), to their left the fraction (VPP99, PP99: 4 decimal digits).
void apply_scaling(FieldSpec& spec, std::string_view pattern) {
    // Traced for 999PPP: nines is 3 when the first P arrives, so p_first stays false and the
    // result is 6 integer digits with scaling 3. For VPP99 the P run arrives while nines is 0, so
    // the result is 4 decimal digits with scaling -2.
    std::int64_t nines = 0, p = 0;
    bool p_first = false;
    for (const auto& run : models::PictureClause::symbol_runs(pattern)) {
        if (run.symbol == "9") {
            nines = saturating_add(nines, run.count);
        } else if (run.symbol == "P") {
            if (nines == 0) p_first = true;
            p = saturating_add(p, run.count);
        }
    }
    if (p_first) {
        spec.integer_digits = 0;
        spec.decimal_digits = saturating_add(nines, p);
        // The sign tells grid_exponent and largest_value on which side the P positions stand.
        // Negation cannot overflow, as p is between 0 and INT64_MAX.
        spec.scaling = -p;
    } else {
        spec.integer_digits = saturating_add(nines, p);
        spec.decimal_digits = 0;
        spec.scaling = p;
    }
}

// The field layout of an elementary entry, or nullopt when it is not generatable.
std::optional<FieldSpec> elementary_spec(const models::CobolDataItem& item) {
    // The usage comparisons below are exact, so the word is folded to upper case once and stored
    // in that form; float_digits and largest_value compare it again later.
    const std::string usage = support::upper(item.usage);
    if (is_ungeneratable_usage(usage)) return std::nullopt;
    FieldSpec spec;
    spec.name = item.name;
    spec.value_clause = item.value_clause;
    spec.usage = usage;
    // Divides the entry's whole size down to one occurrence: PIC X(5) with OCCURS 3 takes 15
    // bytes, and 15 / 3 gives 5. The divisor is at least 1, so an absent or zero maximum causes no
    // division by zero.
    const std::int64_t own_occurs = item.occurs_clause && item.occurs_clause->max_times && *item.occurs_clause->max_times > 0
                                        ? *item.occurs_clause->max_times
                                        : 1;
    spec.storage_size = storage_bytes(item) / own_occurs;
    const auto& picture = item.picture_clause;
    // Must come before the PICTURE test below: a COMP-1 or COMP-2 entry normally has no PICTURE
    // and would otherwise be dropped as not generatable. Its size stays 0 unless a picture
    // supplies one.
    if (usage == "COMP-1" || usage == "COMP-2") {
        spec.category = FieldCategory::FLOAT;
        spec.is_signed = true;
        // About 7 and 16 significant digits (float_digits), split so that generated values have
        // a fraction; the range is the hexadecimal float's (largest_value), not these digits'.
        spec.integer_digits = usage == "COMP-1" ? 4 : 9;
        spec.decimal_digits = usage == "COMP-1" ? 3 : 7;
        if (picture && picture->size) spec.size = std::max<std::int64_t>(0, *picture->size);
        return spec;
    }
    if (!picture) return std::nullopt;
    if (!picture->is_valid) {
        log().warning("data item " + item.name + " left out of the layout: invalid PICTURE '" + picture->pattern + "'");
        return std::nullopt;
    }
    spec.size = std::max<std::int64_t>(0, picture->size.value_or(0));
    spec.is_signed = picture->is_signed;
    spec.integer_digits = std::max<std::int64_t>(0, picture->integer_digits.value_or(0));
    spec.decimal_digits = std::max<std::int64_t>(0, picture->decimal_digits.value_or(0));
    // Replaces the digit counts set just above, so it has to run after them. Edited pictures keep
    // the counts from the analysis.
    if (picture->has_scaling_factor && picture->scaling_factor > 0 && !picture->is_edited) apply_scaling(spec, picture->pattern);
    // The first match decides, so the order of the cases matters. PIC 9(5) with USAGE NATIONAL
    // becomes NATIONAL, not NUMERIC, and its digit counts are cleared further down.
    if (picture->is_double_byte() || usage == "NATIONAL" || usage == "DISPLAY-1") {
        spec.category = FieldCategory::NATIONAL;
    } else if (picture->is_numeric_edited) {
        spec.category = FieldCategory::NUMERIC_EDITED;
    } else if (!picture->is_edited && picture->integer_digits.has_value()) {
        spec.category = FieldCategory::NUMERIC;
    } else if (is_alphabetic_picture(picture->pattern)) {
        spec.category = FieldCategory::ALPHABETIC;
    } else {
        spec.category = FieldCategory::ALPHANUMERIC;
    }
    if (spec.category == FieldCategory::NUMERIC_EDITED && !spec.is_signed) {
        // +, -, CR and DB show a sign, so the edited field holds negative values too.
        for (const auto& run : models::PictureClause::symbol_runs(picture->pattern))
            if (is_one_of(run.symbol, {"+", "-", "CR", "DB"})) spec.is_signed = true;
    }
    // Text categories carry no digits, whatever the analysis counted, so largest_value finds none
    // to work with.
    if (spec.category == FieldCategory::NATIONAL || spec.category == FieldCategory::ALPHABETIC ||
        spec.category == FieldCategory::ALPHANUMERIC) {
        spec.integer_digits = spec.decimal_digits = 0;
    }
    return spec;
}

// One level-88 value text split at a THRU / THROUGH word outside quotes: one or two parts.
std::vector<std::string_view> split_thru(std::string_view text) {
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quote) {
            // A doubled quote needs no case of its own: in 'A''B THRU C' the second quote ends the
            // literal and the third opens it again at once, so the THRU still counts as quoted.
            if (ch == quote) quote = 0;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            quote = ch;
            continue;
        }
        // The keyword has to follow white space, so 1THRU 5 stays whole. The test for i == 0 also
        // keeps text[i - 1] inside the text.
        if (i == 0 || !support::is_space(static_cast<unsigned char>(text[i - 1]))) continue;
        // Neither word is a prefix of the other, so the order in which they are tried does not
        // affect the result.
        for (std::string_view word : {std::string_view("THROUGH"), std::string_view("THRU")}) {
            // In "1 THRU 5" the word starts at 2 and end is 6, which gives "1 " and " 5";
            // literal_cell trims the blanks. The parts are views, so the caller's text must
            // outlive them. The first keyword found ends the search.
            const std::size_t end = i + word.size();
            if (end <= text.size() && support::equals_ci(text.substr(i, word.size()), word) &&
                (end == text.size() || support::is_space(static_cast<unsigned char>(text[end])))) {
                return {text.substr(0, i), text.substr(end)};
            }
        }
    }
    return {text};
}

}  // namespace

std::string_view category_name(FieldCategory category) noexcept {
    switch (category) {
        case FieldCategory::NUMERIC:
            return "NUMERIC";
        case FieldCategory::NUMERIC_EDITED:
            return "NUMERIC_EDITED";
        case FieldCategory::FLOAT:
            return "FLOAT";
        case FieldCategory::ALPHANUMERIC:
            return "ALPHANUMERIC";
        case FieldCategory::ALPHABETIC:
            return "ALPHABETIC";
        case FieldCategory::NATIONAL:
            return "NATIONAL";
    }
    // Reached only by a value outside the enumerators, such as an integer cast to the type.
    return "ALPHANUMERIC";
}

// Decimal places need no separate case for P on the left: apply_scaling has already counted those
// positions in decimal_digits, so VPP99 with its 4 decimal digits gives -4.
std::int64_t grid_exponent(const FieldSpec& spec) { return spec.scaling > 0 ? spec.scaling : -spec.decimal_digits; }

// Meaningful for FLOAT fields only, since every usage other than COMP-1 gets 16.
std::int64_t float_digits(const FieldSpec& spec) { return spec.usage == "COMP-1" ? 7 : 16; }

support::Decimal largest_value(const FieldSpec& spec) {
    if (spec.category == FieldCategory::FLOAT) {
        // (1 - 16^-6) * 16^63 short, (1 - 16^-14) * 16^63 long: 16^63 - 16^57 or 16^63 - 16^49.
        static const auto power_of_16 = [](int n) {
            support::Decimal out = support::Decimal::from_int(1);
            for (int i = 0; i < n; ++i) out = out * support::Decimal::from_int(16);
            return out;
        };
        static const support::Decimal short_max = power_of_16(63) - power_of_16(57);
        static const support::Decimal long_max = power_of_16(63) - power_of_16(49);
        return spec.usage == "COMP-1" ? short_max : long_max;
    }
    // P positions are taken off again because only the nines hold digits. 999PPP has 6 - 3 = 3
    // digits on grid 3, so (1000 - 1) * 1000 = 999000; VPP99 has 4 - 2 = 2 digits on grid -4, so
    // 99 * 0.0001 = 0.0099. A field without digits gives 10^0 - 1 = 0.
    const std::int64_t scaled = spec.scaling < 0 ? -spec.scaling : spec.scaling;
    const std::int64_t digits = std::max<std::int64_t>(0, spec.integer_digits + spec.decimal_digits - scaled);
    const std::int64_t grid = grid_exponent(spec);
    // Asked for every generated number: each (digits, grid) is worked out once per thread.
    thread_local std::map<std::pair<std::int64_t, std::int64_t>, support::Decimal> made;
    auto [it, fresh] = made.try_emplace({digits, grid});
    if (fresh)
        it->second = (support::Decimal::power_of_ten(digits) - support::Decimal::from_int(1)) *
                     support::Decimal::power_of_ten(grid);
    // Comes back by value, so the caller holds no reference into the thread's table.
    return it->second;
}

// Mixes in each member that the defaulted operator== compares, and nothing else, so equal specs
// get equal hashes. A member that equality ignores must not be added here, or equal specs could
// land in different buckets.
std::size_t FieldSpecHash::operator()(const FieldSpec& spec) const noexcept {
    std::size_t h = 0;
    // Each step depends on the hash so far, so the order counts: two specs with name and column
    // swapped do not simply cancel out.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    std::hash<std::string> hs;
    mix(hs(spec.name));
    mix(hs(spec.column));
    mix(hs(spec.qualified_name));
    for (const auto& p : spec.path) mix(hs(p));
    mix(static_cast<std::size_t>(spec.category));
    mix(std::hash<std::int64_t>{}(spec.size));
    mix(spec.is_signed ? 1 : 2);
    mix(std::hash<std::int64_t>{}(spec.integer_digits));
    mix(std::hash<std::int64_t>{}(spec.decimal_digits));
    for (const auto& v : spec.condition_values) mix(hs(v));
    mix(spec.value_clause ? hs(*spec.value_clause) : 7);
    mix(std::hash<std::int64_t>{}(spec.occurs));
    mix(std::hash<std::int64_t>{}(spec.scaling));
    mix(hs(spec.usage));
    mix(std::hash<std::int64_t>{}(spec.storage_size));
    mix(std::hash<std::int64_t>{}(spec.offset));
    return h;
}

// The result is in record order, and each spec is complete when it is pushed. An entry that has
// data children gives no spec itself; it only passes its path, columns, count and offset down.
std::vector<FieldSpec> flatten_record(const models::CobolDataItem& record, const DataGeneratorOptions& options) {
    struct Frame {
        const models::CobolDataItem* item;
        std::vector<std::string> path;     // names down to the item, as written
        std::vector<std::string> columns;  // column parts down to the parent
        std::int64_t occurs;
        std::int64_t offset;  // bytes before the entry in the record
    };
    std::vector<FieldSpec> out;
    std::int64_t fillers = 0;
    // Pre-order with an explicit stack; an entry's column part is made when it is reached, so
    // FILLERs are numbered in record order.
    std::vector<Frame> stack;
    stack.push_back({&record, {record.name}, {}, occurs_count(record), 0});
    while (!stack.empty()) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        const models::CobolDataItem& item = *frame.item;
        // A number is taken when an entry leaves the stack. A FILLER below the record that the
        // options leave out is never pushed and takes none, so "FILLER#2" can mean another entry
        // under other options.
        frame.columns.push_back(item.is_filler ? "FILLER#" + std::to_string(++fillers) : item.name);
        auto children = item.data_children();
        if (children.empty()) {
            if (auto spec = elementary_spec(item)) {
                // Must be built before the path is moved into the spec two steps below.
                spec->qualified_name = join(frame.path);
                spec->column = join(frame.columns);
                spec->path = std::move(frame.path);
                spec->occurs = frame.occurs;
                spec->offset = frame.offset;
                // Runs after the layout is known, since literal_cell judges a literal by the
                // spec's category and size.
                for (const auto& condition : item.condition_names())
                    for (const std::string& value : condition->values)
                        for (std::string& bound : detail::layout::condition_value_bounds(value, *spec))
                            spec->condition_values.push_back(std::move(bound));
                out.push_back(std::move(*spec));
            }
            continue;
        }
        // The path holds one name for each level, the record included. A group at the depth limit
        // is not entered, and its members give no fields.
        if (frame.path.size() >= models::CobolDataItem::MAX_DEPTH) continue;
        // Members follow one another; a REDEFINES starts where the entry it names starts.
        std::vector<std::int64_t> offsets;
        std::unordered_map<std::string, std::int64_t> starts;
        std::int64_t next_offset = frame.offset;
        for (const auto& child : children) {
            if (child->redefines && !child->redefines->empty()) {
                auto it = starts.find(support::upper(*child->redefines));
                // For A PIC X(4), B REDEFINES A and C PIC X(2) the offsets are 0, 0 and 4: B takes
                // A's start and does not move next_offset. A name not found among the earlier
                // members falls back to the running offset.
                offsets.push_back(it == starts.end() ? next_offset : it->second);
                continue;
            }
            offsets.push_back(next_offset);
            starts.emplace(support::upper(child->name), next_offset);
            next_offset = saturating_add(next_offset, storage_bytes(*child));
        }
        // Pushed last to first, so that the first child is popped first. Offsets were worked out
        // for all children beforehand, so a FILLER skipped here still shifts the members after it.
        for (std::size_t i = children.size(); i-- > 0;) {
            const models::CobolDataItem& child = *children[i];
            if (child.is_filler && !options.include_filler) continue;
            if (child.redefines && !options.include_redefines) continue;
            // Path and columns are copied because siblings extend the same prefix. Counts multiply
            // on the way down: a table of 4 inside a table of 3 gives 12.
            Frame next{&child, frame.path, frame.columns, saturating_mul(frame.occurs, occurs_count(child)), offsets[i]};
            next.path.push_back(child.name);
            stack.push_back(std::move(next));
        }
    }
    return out;
}

namespace detail::layout {

// Unlike literal_cell, this leaves doubled quotes inside the literal alone: 'A''B' gives A''B. A
// single quote character on its own is too short to be a pair and stays.
std::string _strip_literal_quotes(std::string_view text) {
    std::string_view s = support::strip_view(text);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::optional<std::string> literal_cell(std::string_view text, const FieldSpec& spec) {
    const bool numeric = spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED ||
                         spec.category == FieldCategory::FLOAT;
    std::string_view s = support::strip_view(text);
    // Upper case serves the keyword tests only; s keeps the spelling that ends up in the cell. A
    // quoted 'SPACES' still has its quotes here and so is not taken for the figurative word.
    const std::string word = support::upper(s);
    if (word.starts_with("ALL ")) {
        // ALL literal repeats the literal across the field; a number holds only ALL ZERO.
        const std::string_view rest = support::strip_view(s.substr(4));
        // Refusing a second ALL limits the recursion to one level.
        if (support::starts_with_ci(rest, "ALL ")) return std::nullopt;
        auto unit = literal_cell(rest, spec);
        const bool quoted = !rest.empty() && (rest.back() == '\'' || rest.back() == '"');
        if (!unit || !quoted) return unit;  // ALL ZERO is ZERO
        if (numeric) return std::nullopt;
        // The size is counted in characters and taken as at least 1. ALL 'AB' in a field of 5
        // grows to ABABAB and is cut to ABABA, at a code point and not within one.
        const auto size = static_cast<std::size_t>(std::max<std::int64_t>(spec.size, 1));
        std::string out;
        while (support::code_point_count(out) < size) out += *unit;
        return std::string(support::substr_cp(out, 0, size));
    }
    // The cells of the figurative table: ZERO "0", SPACE "" (the blank cell), QUOTE one '"'.
    if (word == "ZERO" || word == "ZEROS" || word == "ZEROES") return std::string("0");
    if (word == "SPACE" || word == "SPACES") return numeric ? std::nullopt : std::optional<std::string>("");
    if (word == "QUOTE" || word == "QUOTES") return numeric ? std::nullopt : std::optional<std::string>("\"");
    // HIGH-VALUES, LOW-VALUES and NULL are bytes X'FF' and X'00', which no text cell carries.
    if (word == "HIGH-VALUE" || word == "HIGH-VALUES" || word == "LOW-VALUE" || word == "LOW-VALUES" || word == "NULL" ||
        word == "NULLS") {
        return std::nullopt;
    }
    // Looks for one or two letters directly before a quote, so a bare word such as AB is not taken
    // for a prefix. Lower-case prefixes are accepted too.
    std::size_t prefix = 0;
    while (prefix < s.size() && prefix < 2 && std::isalpha(static_cast<unsigned char>(s[prefix]))) ++prefix;
    if (prefix > 0 && prefix < s.size() && (s[prefix] == '\'' || s[prefix] == '"')) {
        // X'..' and NX'..' are bytes in the program's code page; N'..', G'..', Z'..' hold text.
        const std::string kind = support::upper(s.substr(0, prefix));
        if (kind != "N" && kind != "G" && kind != "Z") return std::nullopt;
        s.remove_prefix(prefix);
    }
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        const char quote = s.front();
        std::string inner;
        const std::string_view body = s.substr(1, s.size() - 2);
        for (std::size_t i = 0; i < body.size(); ++i) {
            inner += body[i];
            // Skips the second of two quotes after the first has been copied: the body IT''S
            // becomes IT'S.
            if (body[i] == quote && i + 1 < body.size() && body[i + 1] == quote) ++i;  // a doubled quote is one
        }
        if (numeric) {
            auto number = support::Decimal::from_text(inner);
            // A value that reads as a number but is not finite is refused as well. An accepted
            // number keeps its text as written and is not reformatted.
            if (!number || !number->is_finite()) return std::nullopt;
        }
        return inner;
    }
    if (numeric) {
        auto number = support::Decimal::from_text(s);
        if (!number || !number->is_finite()) return std::nullopt;
    }
    return std::string(s);
}

std::vector<std::string> condition_value_bounds(std::string_view text, const FieldSpec& spec) {
    std::vector<std::string> out;
    for (std::string_view bound : split_thru(text)) {
        auto cell = literal_cell(bound, spec);
        // One bound that no cell can hold drops the whole range: 'A' THRU HIGH-VALUES gives
        // nothing rather than a lone "A" that would look like a single value.
        if (!cell) return {};
        out.push_back(std::move(*cell));
    }
    return out;
}

}  // namespace detail::layout

}  // namespace ferrowick::generators::data
