#pragma once
// Fixture bundle records: the test data and expectations that the fixture generator builds for
// one program, and their JSON form.
//
// The JSON form is a file format read by outside test-double tools (`ferrowick fixtures -o`
// writes it as bundle.json). Members come in this order; an absent member is left out, never
// written as null:
//
//   bundle:      {"program_name", "seed", "scenarios": [scenario...], "layouts": {key: [field...]},
//                 "coverage": coverage, "unresolved": [text...], "scenario_coverage"?}
//   scenario:    {"name", "intent", "entry"?, "fixtures": [fixture...], "expectations": [exp...]}
//   fixture:     {"ref": ref, "direction", "layout"?: [field...], "sequence": [row...],
//                 "terminal"?: {status field: "10"}, "status"?: {status field: status},
//                 "unresolved"?: [text...]}
//                 a row is a map from a field's "column" to its cell text
//   ref:         {"category", "key", "paragraph"?, "line"?}
//   field:       {"name", "column", "qualified_name", "path", "category", "size", "is_signed",
//                 "integer_digits", "decimal_digits", "condition_values", "value_clause"?,
//                 "occurs"}
//   expectation: {"kind", "ref", "value"?: integer or text, "note"}
//                 kinds: "call_count" (value: invocations), "field_equals" (value: the text),
//                 "stub" (no value)
//   coverage:    {"total_boundaries", "resolved_boundaries", "unresolved_boundaries"}
//   scenario_coverage: {"total_arms", "targeted", "merged", "missed", "details": [{"arm_key",
//                 "parent_proc", "status", "merged_into", "reason"}]} (scenario modes only)
//
// A fixture's "direction" is seen from the program: "IN" rows are for the mock to hand over,
// "OUT" boundaries get a "stub" expectation and a fixture only in a scenario that sets the
// status the write reports (a status and no rows), "STATUS_ONLY" fixtures have a status and
// no rows, CALL fixtures one row of the arguments the callee hands back and no
// status. "call_count" counts the rows, plus one for the end of file of a READ with AT END.
//
// Status maps hold at most one entry, keyed by a data item the program declares: "00" (files)
// or "0" (SQLCODE) by default, "10" in `terminal` for the end of file, or the scenario's
// override ("35", "23", "22", "100"). The README describes the format for its readers.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/layout.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/orderedmap.h"

namespace ferrowick::generators::data {

// One layout, shared between a bundle's `layouts` and its fixtures and changed by nobody.
using LayoutPtr = std::shared_ptr<const std::vector<FieldSpec>>;
// The columns of a fixture's rows, in layout order, with their positions: one list shared by
// every row of the fixture, so a row holds only its cells.
// Short lists are searched in order; from INDEXED_FROM names on, a hash index keeps lookups
// constant.
struct RowColumns {
    static constexpr std::size_t INDEXED_FROM = 16;

    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> positions;  // empty below INDEXED_FROM names

    // The names in order, a repeated name kept once in its first place.
    static std::shared_ptr<RowColumns> of(const std::vector<std::string>& names);
    // The position of `name`, or names.size().
    std::size_t position(std::string_view name) const;
    void add(std::string_view name);
    // Whether the names are the layout's columns, each once, in layout order: then a row over
    // this list holds the cell of the layout's i-th field at position i.
    bool lists(const std::vector<FieldSpec>& layout) const;
};

// One row: column to cell text, in column order. Rows built over one shared column list hold
// only their cells; a row that gains a column of its own takes its own copy of the list.
class FixtureRow {
public:
    FixtureRow() = default;
    // Empty cells for every column.
    explicit FixtureRow(std::shared_ptr<RowColumns> columns);

    // The cell of `column`, added after the others when the row has no such column yet.
    std::string& operator[](std::string_view column);
    const std::string* find(std::string_view column) const;
    const std::string& at(std::string_view column) const;
    // The cell at `position` in column order (below size()).
    std::string& cell(std::size_t position) { return cells_[position]; }
    bool contains(std::string_view column) const { return find(column) != nullptr; }
    std::size_t size() const noexcept { return cells_.size(); }
    bool empty() const noexcept { return cells_.empty(); }

    class const_iterator {
    public:
        using value_type = std::pair<const std::string&, const std::string&>;
        const_iterator(const FixtureRow* row, std::size_t at) : row_(row), at_(at) {}
        value_type operator*() const { return {row_->columns_->names[at_], row_->cells_[at_]}; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const FixtureRow* row_;
        std::size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, cells_.size()}; }
    // The column list (null for a row without columns) and the cells in its order.
    const std::shared_ptr<RowColumns>& columns() const noexcept { return columns_; }
    const std::vector<std::string>& cells() const noexcept { return cells_; }

    // Equal when both hold the same columns with the same cells in the same order.
    bool operator==(const FixtureRow& other) const;

private:
    std::shared_ptr<RowColumns> columns_;
    std::vector<std::string> cells_;
};
// Status field name to status text.
using StatusMap = support::OrderedMap<std::string>;

struct BoundaryFixture {
    analysis::BoundaryRef ref;
    std::string direction;
    LayoutPtr layout;  // null when the form has none (status-only)
    std::vector<FixtureRow> sequence;
    std::optional<StatusMap> terminal;
    std::optional<StatusMap> status;
    std::optional<std::vector<std::string>> unresolved;

    Json to_dict() const;
};

struct Expectation {
    std::string kind;
    std::string ref;
    std::optional<std::variant<std::int64_t, std::string>> value;
    std::string note;

    bool operator==(const Expectation&) const = default;
    Json to_dict() const;
};

struct Scenario {
    std::string name;
    std::string intent;
    std::optional<std::string> entry;
    std::vector<BoundaryFixture> fixtures;
    std::vector<Expectation> expectations;

    Json to_dict() const;
};

struct CoverageSummary {
    std::int64_t total_boundaries = 0;
    std::int64_t resolved_boundaries = 0;
    std::int64_t unresolved_boundaries = 0;

    bool operator==(const CoverageSummary&) const = default;
    Json to_dict() const;
};

struct FixtureBundle {
    std::optional<std::string> program_name;
    std::int64_t seed = 0;
    std::vector<Scenario> scenarios;
    support::OrderedMap<LayoutPtr> layouts;
    CoverageSummary coverage;
    std::vector<std::string> unresolved;
    std::optional<Json> scenario_coverage;

    Json to_dict() const;
};

// The JSON texts of layouts as fixtures hold them, each made once and kept while a fixture or
// the bundle still holds the layout, up to a budget of bytes (past it, a layout's text is made
// each time it is asked for). Safe to share between threads.
class LayoutTextCache {
public:
    static constexpr std::size_t BUDGET = 16 * 1024 * 1024;
    explicit LayoutTextCache(std::size_t budget = BUDGET) : budget_(budget) {}

    // The text of `layout`: the kept one, else one made now, kept when it fits the budget and
    // else left in `spare`.
    const std::string& text(const LayoutPtr& layout, std::string& spare);
    // Lets go of the texts of layouts that only the cache still holds (those of fixtures
    // already written), once the entries have doubled since the last sweep or a text found the
    // budget full, so that the sweeps cost no more than the entries made.
    void sweep();

private:
    std::size_t budget_;
    std::shared_mutex lock_;
    std::unordered_map<const std::vector<FieldSpec>*, std::pair<LayoutPtr, std::string>> texts_;
    std::size_t bytes_ = 0;          // of the texts kept
    std::size_t swept_entries_ = 0;  // left by the last sweep
    bool full_ = false;              // a text was made past the budget since the last sweep
};

// Makes the JSON text of fixtures as a bundle's text holds them, keeping what repeats from
// one fixture to the next: the texts of layouts (in a cache of its own, or one shared with
// makers on other threads) and the member openings of each column list. One thread uses a
// maker at a time.
class FixtureTextMaker {
public:
    // For a column list (kept alive), what opens each member of a row: the comma after an
    // earlier member, the line break, the indentation and the quoted key. The openings stand
    // one after another in `text`; the i-th ends at ends[i].
    struct RowOpenings {
        std::shared_ptr<RowColumns> columns;
        std::string text;
        std::vector<std::size_t> ends;
    };
    using RowKeys = std::unordered_map<const RowColumns*, RowOpenings>;

    explicit FixtureTextMaker(std::size_t layout_cache_bytes = LayoutTextCache::BUDGET)
        : own_(std::make_unique<LayoutTextCache>(layout_cache_bytes)), layouts_(*own_) {}
    explicit FixtureTextMaker(LayoutTextCache& shared) : layouts_(shared) {}

    // The fixture's object, from the line break before its "{" to its "}", in the bundle's
    // indentation.
    std::string text(const BoundaryFixture& fixture);
    // The same text, made in the maker's room: valid until its next text.
    std::string_view text_view(const BoundaryFixture& fixture);
    // The expectations' objects the same way, each after a comma.
    std::string expectations_text(const std::vector<Expectation>& expectations);
    // Lets go of the layouts and column lists that only the maker still holds, as
    // `LayoutTextCache::sweep` does.
    void sweep();

    // The layout's text, from the maker's own table of the texts it has used (which keeps
    // their layouts, so that the cache keeps the texts), else from the cache.
    const std::string& layout_text(const LayoutPtr& layout);
    LayoutTextCache& layouts() noexcept { return layouts_; }
    RowKeys& row_keys() noexcept { return keys_; }

private:
    std::unique_ptr<LayoutTextCache> own_;
    LayoutTextCache& layouts_;
    std::string spare_;  // the last layout text made past the cache's budget
    std::string room_;   // where `text` makes a fixture's text
    // The cache's texts this maker has used, by layout: looked up without the cache's lock.
    std::unordered_map<const std::vector<FieldSpec>*, std::pair<LayoutPtr, const std::string*>> used_;
    RowKeys keys_;
    std::size_t swept_keys_ = 0;  // left by the last sweep
};

// Writes a bundle's JSON form, the text `dumps(bundle.to_dict(), {.indent = 2})` gives, as its
// scenarios are made, so that no more than one scenario is held at a time:
//
//     BundleJsonWriter writer(out);
//     writer.begin(bundle);            // program name and seed
//     writer.scenario(scenario);       // for each scenario, in order
//     writer.finish(bundle);           // layouts, coverage, unresolved, scenario coverage
//
// Scenarios that `bundle` itself holds are not written: hand each one to `scenario`. A
// scenario's text is written straight from its records, its fixtures' through a
// `FixtureTextMaker` with a budget of `layout_cache_bytes`.
class BundleJsonWriter {
public:
    static constexpr std::size_t LAYOUT_CACHE_BYTES = LayoutTextCache::BUDGET;
    using RowOpenings = FixtureTextMaker::RowOpenings;
    using RowKeys = FixtureTextMaker::RowKeys;

    explicit BundleJsonWriter(std::ostream& out, std::size_t layout_cache_bytes = LAYOUT_CACHE_BYTES)
        : out_(out), texts_(layout_cache_bytes) {}

    void begin(const FixtureBundle& bundle);
    void scenario(const Scenario& scenario);
    // The same a piece at a time, for a scenario that is not held whole: its head (fixtures and
    // expectations are not read), each fixture, then the expectations.
    void begin_scenario(const Scenario& head);
    void fixture(const BoundaryFixture& fixture);
    // A fixture whose text a `FixtureTextMaker` has made (on any thread).
    void fixture_text(std::string_view text);
    // The writer's cache of layout texts, for makers on other threads to share.
    LayoutTextCache& layout_texts() noexcept { return texts_.layouts(); }
    void end_scenario(const std::vector<Expectation>& expectations);
    // The same for expectations whose texts `FixtureTextMaker::expectations_text` has made, in
    // order (pieces of any length), followed by `more`.
    void end_scenario(const std::vector<std::string>& made, const std::vector<Expectation>& more);
    void finish(const FixtureBundle& bundle);

private:
    std::ostream& out_;
    std::size_t written_ = 0;
    std::string text_;
    std::size_t text_used_ = 0;  // of text_, not yet handed to the stream
    std::size_t fixtures_ = 0;   // of the scenario being written
    FixtureTextMaker texts_;
};

// {"category", "key", "paragraph"?, "line"?}
Json boundary_ref_to_dict(const analysis::BoundaryRef& ref);
// The field's members in declaration order; an absent value clause is left out.
Json field_spec_to_dict(const FieldSpec& spec);

}  // namespace ferrowick::generators::data
