#include "ferrowick/generators/data/bundle.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <cstring>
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

bool RowColumns::lists(const std::vector<FieldSpec>& layout) const {
    if (names.size() != layout.size()) return false;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (names[i] != layout[i].column || position(names[i]) != i) return false;
    }
    return true;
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

// Depth of a scenario in the bundle (the "scenarios" array's items) and of a fixture's layout.
constexpr std::size_t SCENARIO_DEPTH = 2;
constexpr std::size_t LAYOUT_DEPTH = SCENARIO_DEPTH + 3;
// A scenario's text is handed to the stream in pieces of about this size.
constexpr std::size_t FLUSH_AT = 64 * 1024;

// Appends to a string kept at least as long as the text, through a pointer, so that a piece
// costs its copy and no more; `close` cuts the string to the text.
class Appender {
public:
    explicit Appender(std::string& store, std::size_t used = 0) : store_(store), used_(used) {}

    void put(std::string_view piece) {
        if (!piece.empty()) std::memcpy(room(piece.size()), piece.data(), piece.size());
    }
    void put(char c) { *room(1) = c; }
    // `text` as a JSON string literal, escaped as `dumps` escapes it; plain text is copied as
    // it is scanned.
    void quoted(std::string_view text) {
        char* at = room(text.size() + 2);
        at[0] = '"';
        if (support::json_copy_plain(text, at + 1) == text.size()) {
            at[text.size() + 1] = '"';
            return;
        }
        used_ -= text.size() + 2;
        std::string escaped;
        support::append_json_string(escaped, text);
        put(escaped);
    }
    void number(std::int64_t value) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    std::size_t size() const noexcept { return used_; }
    const char* data() const noexcept { return store_.data(); }
    void clear() noexcept { used_ = 0; }
    // Writes the text to `out` and starts again; `spill` does so once it holds FLUSH_AT bytes.
    void hand_over(std::ostream& out) {
        out.write(data(), static_cast<std::streamsize>(used_));
        clear();
    }
    void spill(std::ostream& out) {
        if (used_ >= FLUSH_AT) hand_over(out);
    }
    void close() { store_.resize(used_); }

private:
    char* room(std::size_t count) {
        if (used_ + count > store_.size()) grow(used_ + count);
        char* at = store_.data() + used_;
        used_ += count;
        return at;
    }
    void grow(std::size_t needed);

    std::string& store_;
    std::size_t used_ = 0;
};

// Growth kept out of the appends, so that they stay small enough to be inlined.
void Appender::grow(std::size_t needed) { store_.resize(std::max(2 * store_.size(), needed + 4096)); }

// "\n" and the blanks of `depth` levels.
std::string line_at(std::size_t depth) { return "\n" + std::string(2 * depth, ' '); }

// What opens a member at `depth`: the comma after an earlier member (unless `first`), the
// line, the quoted key and ": ".
std::string opening(std::size_t depth, std::string_view key, bool first = false) {
    std::string out = first ? "" : ",";
    out += line_at(depth);
    support::append_json_string(out, key);
    out += ": ";
    return out;
}

// The texts of the scenario's text that do not depend on its values, made once.
struct Openings {
    std::size_t scenario = SCENARIO_DEPTH;
    std::size_t fixture = scenario + 2, ref = fixture + 2, row = fixture + 2, expectation = scenario + 2;
    std::string name = opening(scenario + 1, "name", true), intent = opening(scenario + 1, "intent"),
                entry = opening(scenario + 1, "entry"), fixtures = opening(scenario + 1, "fixtures"),
                expectations = opening(scenario + 1, "expectations"), scenario_end = line_at(scenario) + "}";
    std::string fixture_begin = line_at(fixture) + "{", fixture_end = line_at(fixture) + "}";
    std::string ref_member = opening(fixture + 1, "ref", true), category = opening(ref, "category", true),
                key = opening(ref, "key"), paragraph = opening(ref, "paragraph"), line = opening(ref, "line"),
                ref_end = line_at(fixture + 1) + "}";
    std::string direction = opening(fixture + 1, "direction"), layout = opening(fixture + 1, "layout"),
                sequence = opening(fixture + 1, "sequence"), terminal = opening(fixture + 1, "terminal"),
                status = opening(fixture + 1, "status"), unresolved = opening(fixture + 1, "unresolved");
    std::string row_line = line_at(row), list_item = line_at(fixture + 2), fixture_list_end = line_at(fixture + 1);
    std::string expectation_begin = line_at(expectation) + "{", expectation_end = line_at(expectation) + "}",
                kind = opening(expectation + 1, "kind", true), expected_ref = opening(expectation + 1, "ref"),
                value = opening(expectation + 1, "value"), note = opening(expectation + 1, "note");
    std::string list_end = line_at(scenario + 1);
};

const Openings& openings() {
    static const Openings made;
    return made;
}

// A container of `items` at the depth whose line `close` gives, each item on a line of its own
// (`item_line`) written by `write`; "{}" or "[]" when empty.
template <class Items, class Write>
void append_items(Appender& out, const Items& items, std::string_view brackets, std::string_view item_line,
                  std::string_view close, Write write) {
    out.put(brackets[0]);
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.put(',');
        first = false;
        out.put(item_line);
        write(item);
    }
    if (!first) out.put(close);
    out.put(brackets[1]);
}

void append_text_map(Appender& out, const StatusMap& map, std::string_view item_line, std::string_view close) {
    append_items(out, map, "{}", item_line, close, [&out](const auto& entry) {
        out.quoted(entry.first);
        out.put(": ");
        out.quoted(entry.second);
    });
}

void append_text_list(Appender& out, const std::vector<std::string>& list, std::string_view item_line,
                      std::string_view close) {
    append_items(out, list, "[]", item_line, close, [&out](const std::string& text) { out.quoted(text); });
}

// A row's object at its depth in a fixture's sequence, from member openings made once per
// column list and kept in `keys`: "{", each member's opening and quoted cell, the closing line.
void append_row(Appender& out, FixtureTextMaker::RowKeys& keys, const FixtureRow& row) {
    const Openings& at = openings();
    if (row.empty()) {
        out.put("{}");
        return;
    }
    auto [it, fresh] = keys.try_emplace(row.columns().get());
    FixtureTextMaker::RowOpenings& openings = it->second;
    if (fresh) {
        openings.columns = row.columns();
        const std::string line = line_at(at.row + 1);
        openings.ends.reserve(row.columns()->names.size());
        for (const auto& name : row.columns()->names) {
            if (!openings.ends.empty()) openings.text += ',';
            openings.text += line;
            support::append_json_string(openings.text, name);
            openings.text += ": ";
            openings.ends.push_back(openings.text.size());
        }
    }
    out.put('{');
    const auto& cells = row.cells();
    const std::string_view text = openings.text;
    for (std::size_t i = 0, begin = 0; i < cells.size(); begin = openings.ends[i++]) {
        out.put(text.substr(begin, openings.ends[i] - begin));
        out.quoted(cells[i]);
    }
    out.put(at.row_line);
    out.put('}');
}

// The layout's array as `dumps(layout_to_dict(layout), {.indent = 2})` writes it, its lines
// after the first indented `depth` levels more.
void append_layout(Appender& out, const std::vector<FieldSpec>& layout, std::size_t depth) {
    if (layout.empty()) {
        out.put("[]");
        return;
    }
    const std::string field_line = line_at(depth + 1), member_line = line_at(depth + 2);
    const std::string item_line = line_at(depth + 3);
    const auto member = [&](std::string_view name) {
        out.put(',');
        out.put(member_line);
        out.quoted(name);
        out.put(": ");
    };
    const auto number = [&](std::string_view name, std::int64_t value) {
        member(name);
        out.number(value);
    };
    const auto texts = [&](std::string_view name, const std::vector<std::string>& list) {
        member(name);
        append_text_list(out, list, item_line, member_line);
    };
    out.put('[');
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const FieldSpec& spec = layout[i];
        if (i > 0) out.put(',');
        out.put(field_line);
        out.put('{');
        out.put(member_line);
        out.put("\"name\": ");
        out.quoted(spec.name);
        member("column");
        out.quoted(spec.column);
        member("qualified_name");
        out.quoted(spec.qualified_name);
        texts("path", spec.path);
        member("category");
        out.quoted(category_name(spec.category));
        number("size", spec.size);
        member("usage");
        out.quoted(spec.usage);
        number("storage_size", spec.storage_size);
        number("offset", spec.offset);
        member("is_signed");
        out.put(spec.is_signed ? "true" : "false");
        number("integer_digits", spec.integer_digits);
        number("decimal_digits", spec.decimal_digits);
        number("scaling", spec.scaling);
        texts("condition_values", spec.condition_values);
        if (spec.value_clause) {
            member("value_clause");
            out.quoted(*spec.value_clause);
        }
        number("occurs", spec.occurs);
        out.put(field_line);
        out.put('}');
    }
    out.put(line_at(depth));
    out.put(']');
}

}  // namespace

const std::string& LayoutTextCache::text(const LayoutPtr& layout, std::string& spare) {
    {
        const std::shared_lock hold(lock_);
        if (auto it = texts_.find(layout.get()); it != texts_.end()) return it->second.second;
    }
    std::string text;
    Appender append(text);
    append_layout(append, *layout, LAYOUT_DEPTH);
    append.close();
    text.shrink_to_fit();  // the appender's room, kept for every layout, would be most of the cache
    const std::lock_guard hold(lock_);
    if (auto it = texts_.find(layout.get()); it != texts_.end()) return it->second.second;  // made meanwhile
    if (bytes_ + text.size() > budget_) {
        full_ = true;
        spare = std::move(text);
        return spare;
    }
    bytes_ += text.size();
    return texts_.emplace(layout.get(), std::pair{layout, std::move(text)}).first->second.second;
}

void LayoutTextCache::sweep() {
    const std::lock_guard hold(lock_);
    if (texts_.size() < 2 * swept_entries_ && !full_) return;
    std::erase_if(texts_, [this](const auto& entry) {
        const bool gone = entry.second.first.use_count() == 1;
        if (gone) bytes_ -= entry.second.second.size();
        return gone;
    });
    swept_entries_ = texts_.size();
    full_ = false;
}

void BundleJsonWriter::scenario(const Scenario& scenario) {
    begin_scenario(scenario);
    for (const auto& fixture : scenario.fixtures) this->fixture(fixture);
    end_scenario(scenario.expectations);
}

void BundleJsonWriter::begin_scenario(const Scenario& head) {
    const Openings& at = openings();
    Appender text(text_, text_used_);
    text.put(written_++ == 0 ? "\n    " : ",\n    ");
    text.put('{');
    text.put(at.name);
    text.quoted(head.name);
    text.put(at.intent);
    text.quoted(head.intent);
    if (head.entry) {
        text.put(at.entry);
        text.quoted(*head.entry);
    }
    text.put(at.fixtures);
    text.put('[');
    text_used_ = text.size();
    fixtures_ = 0;
}

namespace {

// The fixture's object, from the line break before its "{" to its "}".
void append_fixture(Appender& text, const BoundaryFixture& fixture, FixtureTextMaker& maker) {
    const Openings& at = openings();
    text.put(at.fixture_begin);
    text.put(at.ref_member);
    text.put('{');
    text.put(at.category);
    text.quoted(fixture.ref.category);
    text.put(at.key);
    text.quoted(fixture.ref.key);
    if (fixture.ref.paragraph) {
        text.put(at.paragraph);
        text.quoted(*fixture.ref.paragraph);
    }
    if (fixture.ref.line) {
        text.put(at.line);
        text.number(*fixture.ref.line);
    }
    text.put(at.ref_end);
    text.put(at.direction);
    text.quoted(fixture.direction);
    if (fixture.layout) {
        text.put(at.layout);
        text.put(maker.layout_text(fixture.layout));
    }
    text.put(at.sequence);
    if (fixture.sequence.empty()) {
        text.put("[]");
    } else {
        text.put('[');
        for (std::size_t r = 0; r < fixture.sequence.size(); ++r) {
            if (r > 0) text.put(',');
            text.put(at.row_line);
            append_row(text, maker.row_keys(), fixture.sequence[r]);
        }
        text.put(at.fixture_list_end);
        text.put(']');
    }
    if (fixture.terminal) {
        text.put(at.terminal);
        append_text_map(text, *fixture.terminal, at.list_item, at.fixture_list_end);
    }
    if (fixture.status) {
        text.put(at.status);
        append_text_map(text, *fixture.status, at.list_item, at.fixture_list_end);
    }
    if (fixture.unresolved) {
        text.put(at.unresolved);
        append_text_list(text, *fixture.unresolved, at.list_item, at.fixture_list_end);
    }
    text.put(at.fixture_end);
}

}  // namespace

std::string FixtureTextMaker::text(const BoundaryFixture& fixture) { return std::string(text_view(fixture)); }

std::string_view FixtureTextMaker::text_view(const BoundaryFixture& fixture) {
    // Made in the kept room, which grows (and is filled) only past the longest text so far.
    Appender text(room_);
    append_fixture(text, fixture, *this);
    return {text.data(), text.size()};
}

const std::string& FixtureTextMaker::layout_text(const LayoutPtr& layout) {
    if (auto it = used_.find(layout.get()); it != used_.end()) return *it->second.second;
    const std::string& text = layouts_.text(layout, spare_);
    if (&text != &spare_) used_.emplace(layout.get(), std::pair{layout, &text});
    return text;
}

void FixtureTextMaker::sweep() {
    // A layout that only this table and the cache hold belongs to fixtures written.
    std::erase_if(used_, [](const auto& entry) { return entry.second.first.use_count() <= 2; });
    layouts_.sweep();
    if (keys_.size() < 2 * swept_keys_) return;
    std::erase_if(keys_, [](const auto& entry) { return entry.second.columns.use_count() == 1; });
    swept_keys_ = keys_.size();
}

void BundleJsonWriter::fixture(const BoundaryFixture& fixture) {
    Appender text(text_, text_used_);
    if (fixtures_++ > 0) text.put(',');
    append_fixture(text, fixture, texts_);
    text.spill(out_);
    text_used_ = text.size();
}

void BundleJsonWriter::fixture_text(std::string_view made) {
    Appender text(text_, text_used_);
    if (fixtures_++ > 0) text.put(',');
    text.put(made);
    text.spill(out_);
    text_used_ = text.size();
}

namespace {

// The expectation's object from the line break before its "{" to its "}", after a comma
// unless it is a list's first.
void append_expectation(Appender& text, const Expectation& expectation, bool comma = true) {
    const Openings& at = openings();
    if (comma) text.put(',');
    text.put(at.expectation_begin);
    text.put(at.kind);
    text.quoted(expectation.kind);
    text.put(at.expected_ref);
    text.quoted(expectation.ref);
    if (expectation.value) {
        text.put(at.value);
        if (const auto* number = std::get_if<std::int64_t>(&*expectation.value)) text.number(*number);
        else text.quoted(std::get<std::string>(*expectation.value));
    }
    text.put(at.note);
    text.quoted(expectation.note);
    text.put(at.expectation_end);
}

}  // namespace

std::string FixtureTextMaker::expectations_text(const std::vector<Expectation>& expectations) {
    Appender text(room_);
    for (const auto& expectation : expectations) append_expectation(text, expectation);
    return std::string(text.data(), text.size());
}

void BundleJsonWriter::end_scenario(const std::vector<Expectation>& expectations) {
    end_scenario({}, expectations);
}

void BundleJsonWriter::end_scenario(const std::vector<std::string>& made, const std::vector<Expectation>& more) {
    const Openings& at = openings();
    Appender text(text_, text_used_);
    if (fixtures_ > 0) text.put(at.list_end);
    text.put(']');
    text.put(at.expectations);
    text.put('[');
    // A made text opens each expectation with a comma, which the list's first one drops.
    bool first = true;
    for (const std::string& piece : made) {
        if (piece.empty()) continue;
        text.put(std::string_view(piece).substr(first ? 1 : 0));
        text.spill(out_);
        first = false;
    }
    for (const auto& expectation : more) {
        text.spill(out_);
        append_expectation(text, expectation, !first);
        first = false;
    }
    if (!first) text.put(at.list_end);
    text.put(']');
    text.put(at.scenario_end);
    text.hand_over(out_);
    text_used_ = 0;
    // Layouts and column lists that only the writer still holds belong to fixtures written.
    texts_.sweep();
}

void BundleJsonWriter::finish(const FixtureBundle& bundle) {
    out_ << (written_ == 0 ? "]," : "\n  ],");
    // The tail object without its opening brace, handed to the stream as it is made: the
    // layouts from their own text, a layout at a time, the rest written where it stands.
    std::string text;
    support::JsonTextWriter json(text, 0, &out_);
    json.open('{');
    text.clear();  // the bundle's brace, written by begin
    json.key("layouts");
    json.flush();
    std::string layouts;
    Appender lay(layouts);
    append_items(lay, bundle.layouts, "{}", line_at(2), line_at(1), [&](const auto& entry) {
        lay.quoted(entry.first);
        lay.put(": ");
        if (entry.second) append_layout(lay, *entry.second, 2);
        else lay.put("[]");
        lay.spill(out_);
    });
    lay.hand_over(out_);
    json.key("coverage");
    json.value(bundle.coverage.to_dict());
    json.key("unresolved");
    json.value(Json(bundle.unresolved));
    if (bundle.scenario_coverage) {
        json.key("scenario_coverage");
        json.value(*bundle.scenario_coverage);
    }
    json.close('}');
    json.flush();
}

}  // namespace ferrowick::generators::data
