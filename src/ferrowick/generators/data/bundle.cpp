#include "ferrowick/generators/data/bundle.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <stdexcept>

#include "ferrowick/support/json.h"

namespace ferrowick::generators::data {

namespace {

template <class Map>
Json string_map(const Map& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = value;
    return out;
}

Json layout_to_dict(const std::vector<FieldSpec>& layout) {
    Json out = Json::array();
    for (const auto& spec : layout) out.push_back(field_spec_to_dict(spec));
    return out;
}

// The bundle's members before "scenarios".
Json head_members(const FixtureBundle& bundle) {
    Json out = Json::object();
    if (bundle.program_name) out["program_name"] = *bundle.program_name;
    out["seed"] = bundle.seed;
    return out;
}

// Adds the bundle's members after "scenarios" to `out`.
Json& add_tail_members(Json& out, const FixtureBundle& bundle) {
    Json lay = Json::object();
    for (const auto& [key, layout] : bundle.layouts) lay[key] = layout ? layout_to_dict(*layout) : Json::array();
    out["layouts"] = std::move(lay);
    out["coverage"] = bundle.coverage.to_dict();
    out["unresolved"] = bundle.unresolved;
    if (bundle.scenario_coverage) out["scenario_coverage"] = *bundle.scenario_coverage;
    return out;
}

}  // namespace

std::shared_ptr<RowColumns> RowColumns::of(const std::vector<std::string>& names) {
    auto out = std::make_shared<RowColumns>();
    out->names.reserve(names.size());
    for (const auto& name : names) {
        if (out->position(name) == out->names.size()) out->add(name);
    }
    return out;
}

std::size_t RowColumns::position(std::string_view name) const {
    if (names.size() < INDEXED_FROM) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    auto it = positions.find(std::string(name));
    return it == positions.end() ? names.size() : it->second;
}

void RowColumns::add(std::string_view name) {
    names.emplace_back(name);
    if (names.size() == INDEXED_FROM) {
        for (std::size_t i = 0; i < names.size(); ++i) positions.emplace(names[i], i);
    } else if (names.size() > INDEXED_FROM) {
        positions.emplace(names.back(), names.size() - 1);
    }
}

FixtureRow::FixtureRow(std::shared_ptr<RowColumns> columns)
    : columns_(std::move(columns)), cells_(columns_ ? columns_->names.size() : 0) {}

const std::string* FixtureRow::find(std::string_view column) const {
    if (!columns_) return nullptr;
    const std::size_t at = columns_->position(column);
    return at == cells_.size() ? nullptr : &cells_[at];
}

std::string& FixtureRow::operator[](std::string_view column) {
    if (const std::string* cell = find(column)) return cells_[static_cast<std::size_t>(cell - cells_.data())];
    // The shared list stays as the other rows know it: a row adding a column owns its list.
    if (!columns_ || columns_.use_count() > 1) {
        columns_ = columns_ ? std::make_shared<RowColumns>(*columns_) : std::make_shared<RowColumns>();
    }
    columns_->add(column);
    return cells_.emplace_back();
}

const std::string& FixtureRow::at(std::string_view column) const {
    if (const std::string* cell = find(column)) return *cell;
    throw std::out_of_range("no such column: " + std::string(column));
}

bool FixtureRow::operator==(const FixtureRow& other) const {
    if (cells_ != other.cells_) return false;
    if (columns_ == other.columns_ || cells_.empty()) return true;
    return columns_->names == other.columns_->names;
}

Json boundary_ref_to_dict(const analysis::BoundaryRef& ref) {
    Json out = Json::object();
    out["category"] = ref.category;
    out["key"] = ref.key;
    if (ref.paragraph) out["paragraph"] = *ref.paragraph;
    if (ref.line) out["line"] = *ref.line;
    return out;
}

Json field_spec_to_dict(const FieldSpec& spec) {
    Json out = Json::object();
    out["name"] = spec.name;
    out["column"] = spec.column;
    out["qualified_name"] = spec.qualified_name;
    out["path"] = spec.path;
    out["category"] = std::string(category_name(spec.category));
    out["size"] = spec.size;
    out["usage"] = spec.usage;
    out["storage_size"] = spec.storage_size;
    out["offset"] = spec.offset;
    out["is_signed"] = spec.is_signed;
    out["integer_digits"] = spec.integer_digits;
    out["decimal_digits"] = spec.decimal_digits;
    out["scaling"] = spec.scaling;
    out["condition_values"] = spec.condition_values;
    if (spec.value_clause) out["value_clause"] = *spec.value_clause;
    out["occurs"] = spec.occurs;
    return out;
}

Json BoundaryFixture::to_dict() const {
    Json out = Json::object();
    out["ref"] = boundary_ref_to_dict(ref);
    out["direction"] = direction;
    if (layout) out["layout"] = layout_to_dict(*layout);
    Json rows = Json::array();
    for (const auto& row : sequence) rows.push_back(string_map(row));
    out["sequence"] = std::move(rows);
    if (terminal) out["terminal"] = string_map(*terminal);
    if (status) out["status"] = string_map(*status);
    if (unresolved) out["unresolved"] = *unresolved;
    return out;
}

Json Expectation::to_dict() const {
    Json out = Json::object();
    out["kind"] = kind;
    out["ref"] = ref;
    if (value) std::visit([&out](const auto& v) { out["value"] = v; }, *value);
    out["note"] = note;
    return out;
}

Json Scenario::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["intent"] = intent;
    if (entry) out["entry"] = *entry;
    Json fx = Json::array();
    for (const auto& fixture : fixtures) fx.push_back(fixture.to_dict());
    out["fixtures"] = std::move(fx);
    Json ex = Json::array();
    for (const auto& expectation : expectations) ex.push_back(expectation.to_dict());
    out["expectations"] = std::move(ex);
    return out;
}

Json CoverageSummary::to_dict() const {
    Json out = Json::object();
    out["total_boundaries"] = total_boundaries;
    out["resolved_boundaries"] = resolved_boundaries;
    out["unresolved_boundaries"] = unresolved_boundaries;
    return out;
}

Json FixtureBundle::to_dict() const {
    Json out = head_members(*this);
    Json sc = Json::array();
    for (const auto& scenario : scenarios) sc.push_back(scenario.to_dict());
    out["scenarios"] = std::move(sc);
    return add_tail_members(out, *this);
}

// The pieces are the whole document's text cut at the "scenarios" array: the head object
// without its closing line, each scenario indented to its depth in the array, and the tail
// object without its opening brace.
void BundleJsonWriter::begin(const FixtureBundle& bundle) {
    std::string text = support::dumps(head_members(bundle), {.indent = 2});
    text.resize(text.size() - 2);  // "\n}"
    out_ << text << ",\n  \"scenarios\": [";
}

namespace {

// The shared JSON writer with the bundle's own values: text lists and status maps.
class IndentedText : public support::JsonTextWriter {
public:
    using JsonTextWriter::JsonTextWriter;

    void value(std::string_view value) { text(value); }
    void value(std::int64_t value) { number(value); }
    void value(const std::vector<std::string>& values) { text_list(values); }
    void value(const StatusMap& map) { text_map(map); }
    // A value built as JSON (a name of its own: text converts to JSON and to a string view alike).
    void json_value(const Json& value) { JsonTextWriter::value(value); }
    template <class T>
    void member(std::string_view name, const T& content) {
        key(name);
        value(content);
    }
    // A member of an absent value is left out.
    template <class T>
    void member(std::string_view name, const std::optional<T>& content) {
        if (content) member(name, *content);
    }
    void text_list(const std::vector<std::string>& values) {
        open('[');
        for (const auto& value : values) {
            item();
            text(value);
        }
        close(']');
    }
    template <class Map>
    void text_map(const Map& map) {
        open('{');
        for (const auto& [name, value] : map) {
            key(name);
            text(value);
        }
        close('}');
    }
};

// Depth of a scenario in the bundle (the "scenarios" array's items) and of a fixture's layout.
constexpr std::size_t SCENARIO_DEPTH = 2;
constexpr std::size_t LAYOUT_DEPTH = SCENARIO_DEPTH + 3;
// A scenario's text is handed to the stream in pieces of about this size.
constexpr std::size_t FLUSH_AT = 64 * 1024;

// `text` (indented from depth 0) with every line after the first indented `depth` levels more.
std::string indented(const std::string& text, std::size_t depth) {
    const std::string blanks(2 * depth, ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n') out += blanks;
    }
    return out;
}

}  // namespace

const std::string& BundleJsonWriter::layout_text(const LayoutPtr& layout) {
    if (auto it = layouts_.find(layout.get()); it != layouts_.end()) return it->second.second;
    std::string text = indented(support::dumps(layout_to_dict(*layout), {.indent = 2}), LAYOUT_DEPTH);
    // Past the budget a text is made each time it is written, so that a bundle of many
    // layouts does not hold them all as text.
    if (cached_bytes_ + text.size() > cache_budget_) {
        uncached_ = std::move(text);
        return uncached_;
    }
    cached_bytes_ += text.size();
    return layouts_.emplace(layout.get(), std::pair{layout, std::move(text)}).first->second.second;
}

void BundleJsonWriter::scenario(const Scenario& scenario) {
    text_.assign(written_++ == 0 ? "\n    " : ",\n    ");
    IndentedText json(text_, SCENARIO_DEPTH);
    json.open('{');
    json.member("name", scenario.name);
    json.member("intent", scenario.intent);
    json.member("entry", scenario.entry);
    json.key("fixtures");
    json.open('[');
    for (const auto& fixture : scenario.fixtures) {
        json.item();
        json.open('{');
        json.key("ref");
        json.open('{');
        json.member("category", fixture.ref.category);
        json.member("key", fixture.ref.key);
        json.member("paragraph", fixture.ref.paragraph);
        json.member("line", fixture.ref.line);
        json.close('}');
        json.member("direction", fixture.direction);
        if (fixture.layout) {
            json.key("layout");
            json.raw(layout_text(fixture.layout));
        }
        json.key("sequence");
        json.open('[');
        for (const auto& row : fixture.sequence) {
            json.item();
            json.text_map(row);
        }
        json.close(']');
        json.member("terminal", fixture.terminal);
        json.member("status", fixture.status);
        json.member("unresolved", fixture.unresolved);
        json.close('}');
        if (text_.size() >= FLUSH_AT) {
            out_ << text_;
            text_.clear();
        }
    }
    json.close(']');
    json.key("expectations");
    json.open('[');
    for (const auto& expectation : scenario.expectations) {
        json.item();
        json.open('{');
        json.member("kind", expectation.kind);
        json.member("ref", expectation.ref);
        if (expectation.value) {
            json.key("value");
            std::visit([&json](const auto& v) { json.value(v); }, *expectation.value);
        }
        json.member("note", expectation.note);
        json.close('}');
        if (text_.size() >= FLUSH_AT) {
            out_ << text_;
            text_.clear();
        }
    }
    json.close(']');
    json.close('}');
    out_ << text_;
    // Layouts that only this writer still holds belong to fixtures already written.
    std::erase_if(layouts_, [this](const auto& entry) {
        const bool gone = entry.second.first.use_count() == 1;
        if (gone) cached_bytes_ -= entry.second.second.size();
        return gone;
    });
}

void BundleJsonWriter::finish(const FixtureBundle& bundle) {
    out_ << (written_ == 0 ? "]," : "\n  ],");
    // The members of add_tail_members, each written as it is made (a layout at a time) rather
    // than copied into one document.
    std::string text;
    IndentedText json(text, 0, &out_);
    json.open('{');
    text.clear();  // the bundle's brace, written by begin
    json.key("layouts");
    json.open('{');
    for (const auto& [key, layout] : bundle.layouts) {
        json.key(key);
        json.json_value(layout ? layout_to_dict(*layout) : Json::array());
    }
    json.close('}');
    json.key("coverage");
    json.json_value(bundle.coverage.to_dict());
    json.member("unresolved", bundle.unresolved);
    if (bundle.scenario_coverage) {
        json.key("scenario_coverage");
        json.json_value(*bundle.scenario_coverage);
    }
    json.close('}');
    json.flush();
}

}  // namespace ferrowick::generators::data
