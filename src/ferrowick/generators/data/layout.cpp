#include "ferrowick/generators/data/layout.h"

#include <functional>
#include <memory>
#include <utility>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::data {

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.generators.data.layout");
    return logger;
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return INT64_MAX;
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

// The field layout of an elementary entry, or nullopt when it is not generatable.
std::optional<FieldSpec> elementary_spec(const models::CobolDataItem& item) {
    const std::string usage = support::upper(item.usage);
    if (is_ungeneratable_usage(usage)) return std::nullopt;
    FieldSpec spec;
    spec.name = item.name;
    spec.value_clause = item.value_clause;
    const auto& picture = item.picture_clause;
    if (usage == "COMP-1" || usage == "COMP-2") {
        spec.category = FieldCategory::FLOAT;
        spec.is_signed = true;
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
    if (spec.category == FieldCategory::NATIONAL || spec.category == FieldCategory::ALPHABETIC ||
        spec.category == FieldCategory::ALPHANUMERIC) {
        spec.integer_digits = spec.decimal_digits = 0;
    }
    return spec;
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
    return "ALPHANUMERIC";
}

std::size_t FieldSpecHash::operator()(const FieldSpec& spec) const noexcept {
    std::size_t h = 0;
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
    return h;
}

std::vector<FieldSpec> flatten_record(const models::CobolDataItem& record, const DataGeneratorOptions& options) {
    struct Frame {
        const models::CobolDataItem* item;
        std::vector<std::string> path;     // names down to the item, as written
        std::vector<std::string> columns;  // column parts down to the parent
        std::int64_t occurs;
    };
    std::vector<FieldSpec> out;
    std::int64_t fillers = 0;
    // Pre-order with an explicit stack; an entry's column part is made when it is reached, so
    // FILLERs are numbered in record order.
    std::vector<Frame> stack;
    stack.push_back({&record, {record.name}, {}, occurs_count(record)});
    while (!stack.empty()) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        const models::CobolDataItem& item = *frame.item;
        frame.columns.push_back(item.is_filler ? "FILLER#" + std::to_string(++fillers) : item.name);
        auto children = item.data_children();
        if (children.empty()) {
            if (auto spec = elementary_spec(item)) {
                spec->qualified_name = join(frame.path);
                spec->column = join(frame.columns);
                spec->path = std::move(frame.path);
                spec->occurs = frame.occurs;
                for (const auto& condition : item.condition_names())
                    for (const std::string& value : condition->values)
                        for (std::string& bound : detail::layout::condition_value_bounds(value))
                            spec->condition_values.push_back(std::move(bound));
                out.push_back(std::move(*spec));
            }
            continue;
        }
        if (frame.path.size() >= models::CobolDataItem::MAX_DEPTH) continue;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const models::CobolDataItem& child = **it;
            if (child.is_filler && !options.include_filler) continue;
            if (child.redefines && !options.include_redefines) continue;
            Frame next{&child, frame.path, frame.columns, saturating_mul(frame.occurs, occurs_count(child))};
            next.path.push_back(child.name);
            stack.push_back(std::move(next));
        }
    }
    return out;
}

namespace detail::layout {

std::string _strip_literal_quotes(std::string_view text) {
    std::string_view s = support::strip_view(text);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::vector<std::string> condition_value_bounds(std::string_view text) {
    // Find THRU / THROUGH as a word outside quotes.
    char quote = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (quote) {
            if (ch == quote) quote = 0;
            ++i;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            quote = ch;
            ++i;
            continue;
        }
        bool boundary = i == 0 || support::is_space(static_cast<unsigned char>(text[i - 1]));
        if (boundary) {
            for (std::string_view word : {std::string_view("THROUGH"), std::string_view("THRU")}) {
                std::size_t end = i + word.size();
                if (end <= text.size() && support::equals_ci(text.substr(i, word.size()), word) &&
                    (end == text.size() || support::is_space(static_cast<unsigned char>(text[end]))) && i > 0) {
                    return {_strip_literal_quotes(text.substr(0, i)), _strip_literal_quotes(text.substr(end))};
                }
            }
        }
        ++i;
    }
    return {_strip_literal_quotes(text)};
}

}  // namespace detail::layout

}  // namespace ferrowick::generators::data
