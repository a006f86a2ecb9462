#pragma once
// Fixture generation: for every external touchpoint of a program, PICTURE-valid rows,
// statuses and stubs, reproducibly seeded, with the call counts and constant-folded field
// values a test of the program can check.
//
//     ProgramFixtureGenerator gen;
//     auto bundle = gen.generate_with_scenarios_from_file("PAY.cbl", {.copybook_paths = dirs,
//                                                                     .mode = "all", .seed = 42});
//
// Mode "happy" gives one scenario with every boundary; "branches" one per targeted or merged
// group of branch arms (the scenario planner's); "all" adds the planner's fixed families.
// Every boundary of every scenario draws from a generator of its own, seeded from the bundle
// seed, the scenario name and the boundary's category and key, so adding a boundary never
// changes another boundary's rows. A touchpoint whose data cannot be generated is a reason in
// the bundle's `unresolved`, never an error; other failures propagate and no partial bundle
// is returned. Callee names are resolved in ascending order, so one seed gives one byte
// stream. The callee maps of `_resolve_callees` are keyed by the upper-cased name without
// quotes, the form the touchpoint inventory looks callees up by.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/staticeval.h"
#include "ferrowick/generators/data/bundle.h"
#include "ferrowick/generators/data/options.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/generators/scenarios.h"

namespace ferrowick::models {
class CobolProgram;
}

namespace ferrowick::generators::rigmaker {

using analysis::Boundary;
using analysis::BoundaryRef;
using analysis::BoundaryReport;
using data::BoundaryFixture;
using data::Expectation;
using data::FieldSpec;
using data::FixtureBundle;
using data::Scenario;
using data::StoragemapIndex;
using scenarios::PlannedScenario;
using Layouts = support::OrderedMap<data::LayoutPtr>;

inline constexpr std::string_view _SCENARIO_NAME = "happy path";
inline constexpr std::string_view _SCENARIO_MODES[] = {"happy", "branches", "all"};
inline constexpr std::string_view _CALLEE_EXTENSIONS[] = {"", ".cbl", ".CBL", ".cob", ".COB"};

// The parsed program, its layout index and its touchpoint inventory.
struct AnalyzedProgram {
    std::shared_ptr<models::CobolProgram> ast;
    StoragemapIndex index;
    BoundaryReport report;
};

// The layouts a bundle's builds have looked up, by a boundary's record names, and those of its
// CALLs' arguments, by boundary: every scenario builds every boundary, so each layout is
// flattened once per bundle and its rows in every scenario share one column list.
struct LayoutMemo {
    // The fields' qualified names numbered in the order they are first met, for the fold's
    // seeds of a scenario; the names are views of layouts kept by whoever keeps the numbers.
    struct SeedNumbers {
        std::unordered_map<std::string_view, std::uint32_t> of_name;
        std::uint32_t number(std::string_view name) {
            return of_name.try_emplace(name, static_cast<std::uint32_t>(of_name.size())).first->second;
        }
    };
    struct Entry {
        data::LayoutPtr layout;  // null when the names give no generatable field
        std::shared_ptr<data::RowColumns> columns;
        std::vector<data::detail::values::NameHints> hints;  // of the layout's fields, in order
        std::vector<std::uint32_t> seed_numbers;             // of the layout's fields, in order
        bool in_order = false;  // no column repeats: a row's i-th cell is the layout's i-th field's
    };
    // A CALL's layout with the reasons and stubs its arguments give.
    struct CallEntry {
        Entry entry;
        std::vector<std::string> unresolved;
        std::vector<Expectation> stubs;
    };
    // What a data boundary's builds share in every scenario: its layout, its "category:key" and
    // its status field.
    struct DataEntry {
        std::shared_ptr<const Entry> entry;  // shared by the boundaries of the same record names
        std::string ref_text;
        std::optional<std::string> status_field;
    };
    // A memo for the builds of the elements of `boundaries` (the list outlives it); a build of
    // any other boundary is made without the memo.
    explicit LayoutMemo(const std::vector<Boundary>& boundaries)
        : data_slots_(boundaries.size(), NONE),
          call_slots_(boundaries.size(), NONE),
          status_slots_(boundaries.size(), NONE),
          first_(boundaries.data()) {}

    // The place of `boundary` in the memo's list, none for a boundary not in it.
    std::optional<std::size_t> place_of(const Boundary& boundary) const {
        const std::less<const Boundary*> before;
        if (before(&boundary, first_) || !before(&boundary, first_ + data_slots_.size())) return std::nullopt;
        return static_cast<std::size_t>(&boundary - first_);
    }

    // The entries built for the boundary at `place`, null before its first build; a kept
    // entry stays where it is while others are added.
    DataEntry* data_at(std::size_t place) { return data_slots_[place] == NONE ? nullptr : &data_[data_slots_[place]]; }
    CallEntry* call_at(std::size_t place) { return call_slots_[place] == NONE ? nullptr : &calls_[call_slots_[place]]; }
    DataEntry& keep_data(std::size_t place, DataEntry entry) {
        data_slots_[place] = static_cast<std::uint32_t>(data_.size());
        return data_.emplace_back(std::move(entry));
    }
    CallEntry& keep_call(std::size_t place, CallEntry entry) {
        call_slots_[place] = static_cast<std::uint32_t>(calls_.size());
        return calls_.emplace_back(std::move(entry));
    }
    // The status field of the status-only or OUT boundary at `place`, null before it is kept;
    // each distinct field is kept once, as many boundaries (an OPEN, a CLOSE) share one.
    const std::optional<std::string>* status_at(std::size_t place) const {
        return status_slots_[place] == NONE ? nullptr : &status_fields_[status_slots_[place]];
    }
    const std::optional<std::string>& keep_status(std::size_t place, std::optional<std::string> field);

    std::unordered_map<std::string, std::shared_ptr<const Entry>> by_record_names;
    SeedNumbers seed_numbers;

    // Numbers the fields of `entry`'s layout (kept by the entry) for the fold's seeds.
    void number_seeds(Entry& entry);

    // `_sequence_length` for a scenario's boundaries, the scenario's constraints indexed once
    // (an empty-input scenario has one per READ, so a scan per boundary grows as their product).
    // A scenario not indexed yet is indexed here; once `index_lengths` has indexed every
    // scenario of a bundle, calls from several threads at once only read.
    std::int64_t sequence_length(const Boundary& boundary, const PlannedScenario* override_, std::int64_t default_rows);
    void index_lengths(const PlannedScenario& scenario);

private:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    // By the boundary's place, the position of its entry (NONE: not built yet): the builds of a
    // scenario, made in list order, walk them in order, and a list of many boundaries holds a
    // slot of four bytes for each, not a whole entry.
    std::vector<std::uint32_t> data_slots_;
    std::vector<std::uint32_t> call_slots_;
    std::vector<std::uint32_t> status_slots_;
    std::deque<DataEntry> data_;
    std::deque<CallEntry> calls_;
    std::deque<std::optional<std::string>> status_fields_;
    std::unordered_map<std::string, std::uint32_t> status_numbers_;  // of the fields kept
    const Boundary* first_;
    // By scenario, the lengths its constraints give, by "category\nkey".
    std::unordered_map<const PlannedScenario*, std::unordered_map<std::string, std::int64_t>> lengths_;
};

// One boundary's build: the fixture (absent when the boundary gets none), its expectations and
// the reason texts for the bundle's `unresolved`.
struct FixtureBuild {
    std::optional<BoundaryFixture> fixture;
    std::vector<Expectation> expectations;
    std::vector<std::string> unresolved;
    // The memo's entry of the fixture's layout, when it was built with a memo.
    const LayoutMemo::Entry* layout_entry = nullptr;
    // What the stream's preparer made of the fixture (a view of the texts its run keeps) and
    // of the expectations, when one did.
    std::optional<std::string_view> prepared;
    std::optional<std::string> prepared_expectations;
};

// A bundle and, in modes "branches" and "all", the plan its scenarios were made from.
struct PlannedBundle {
    FixtureBundle bundle;
    std::optional<scenarios::ScenarioPlan> plan;
};

// Takes each scenario of a bundle as soon as it is made, in bundle order. `bundle` holds the
// program name and the seed by then; its other members are filled only after the last
// scenario.
using ScenarioSink = std::function<void(const FixtureBundle& bundle, Scenario scenario)>;

// Takes each scenario of a bundle piece by piece as it is made, so that not even one whole
// scenario is held: its head (`begin`: the name, intent and entry, with no fixtures or
// expectations), each fixture as soon as it is built (gone once `fixture` returns: a stream
// that keeps it moves it away), then its expectations in scenario order. `bundle` is as a sink
// sees it.
//
// A stream whose work on a fixture partly depends on that fixture alone (its JSON text, say)
// may give a preparer for each thread that builds fixtures: the preparer then makes that part
// on its thread as the fixture is built, and the fixture comes to `prepared` with what it made
// instead of to `fixture`. A preparer may make the text of each build's expectations as well
// (always or never): the scenario then ends in `prepared_end` instead of `end`. A fixture
// built on the calling thread is not prepared.
class FixturePreparer {
public:
    virtual ~FixturePreparer() = default;
    virtual std::string prepare(const BoundaryFixture& fixture) = 0;
    // The fixture's text, valid until the preparer's next call: what `prepare` makes, unless a
    // preparer makes it in a room of its own.
    virtual std::string_view prepare_view(const BoundaryFixture& fixture) {
        made_ = prepare(fixture);
        return made_;
    }
    virtual std::optional<std::string> prepare_expectations(const std::vector<Expectation>& expectations) {
        (void)expectations;
        return std::nullopt;
    }

private:
    std::string made_;
};

// Prepares each fixture's JSON text for a `BundleJsonWriter`'s `fixture_text`, sharing the
// writer's layout texts.
class FixtureJsonPreparer final : public FixturePreparer {
public:
    explicit FixtureJsonPreparer(data::LayoutTextCache& layouts) : texts_(layouts) {}
    std::string prepare(const BoundaryFixture& fixture) override { return texts_.text(fixture); }
    std::string_view prepare_view(const BoundaryFixture& fixture) override { return texts_.text_view(fixture); }
    std::optional<std::string> prepare_expectations(const std::vector<Expectation>& expectations) override {
        return texts_.expectations_text(expectations);
    }

private:
    data::FixtureTextMaker texts_;
};

class ScenarioStream {
public:
    virtual ~ScenarioStream() = default;
    virtual void begin(const FixtureBundle& bundle, const Scenario& head) = 0;
    virtual void fixture(BoundaryFixture&& fixture) = 0;
    virtual void end(std::vector<Expectation> expectations) = 0;
    // A preparer for one building thread, or null (the default: no preparing).
    virtual std::unique_ptr<FixturePreparer> preparer() { return nullptr; }
    virtual void prepared(BoundaryFixture&& fixture, std::string_view made) {
        (void)made;
        this->fixture(std::move(fixture));
    }
    // The end of a scenario whose builds' expectations were prepared: what the preparers made
    // of the first `count` expectations, in order and in pieces, then the rest (the folded
    // ones). A stream whose preparers prepare expectations must take it; the default throws
    // std::logic_error.
    virtual void prepared_end(const std::vector<std::string>& made, std::size_t count, std::vector<Expectation> more);
};

struct CalleeMaps {
    std::map<std::string, StoragemapIndex> indexes;
    std::map<std::string, std::shared_ptr<models::CobolProgram>> asts;
};

// By-name arguments of the entry points. Without a seed one is drawn (0 to 2147483647) from
// the process-wide random source and recorded as the bundle's `seed`.
// `threads` bounds the threads that build the fixtures: 0 lets the generator choose (the
// machine's cores, at most 8, and one for a small bundle), 1 builds everything on the calling
// thread. The bundle is the same byte for byte whatever the number.
struct ScenarioRun {
    std::string mode = "happy";
    std::optional<std::int64_t> seed;
    std::size_t threads = 0;
};

// COPY statements expand only with a non-empty `copybook_paths` (and then a missing copybook
// is an error); callee source files are looked for only in `callee_paths`.
struct SourcePaths {
    std::optional<std::vector<std::string>> copybook_paths;
    std::optional<std::vector<std::string>> callee_paths;
};

struct FileRun {
    std::optional<std::vector<std::string>> copybook_paths;
    std::optional<std::vector<std::string>> callee_paths;
    std::optional<std::int64_t> seed;
};

struct ScenarioFileRun {
    std::optional<std::vector<std::string>> copybook_paths;
    std::optional<std::vector<std::string>> callee_paths;
    std::string mode = "happy";
    std::optional<std::int64_t> seed;
};

class ProgramFixtureGenerator {
public:
    explicit ProgramFixtureGenerator(std::optional<data::DataGeneratorOptions> options = std::nullopt);

    data::DataGeneratorOptions options;

    FixtureBundle generate(const models::CobolProgram& ast, StoragemapIndex& index, const BoundaryReport& report,
                           std::optional<std::int64_t> seed = std::nullopt) const;
    // Modes "happy", "branches" and "all"; any other mode is a ValueError before a seed is drawn.
    FixtureBundle generate_with_scenarios(const models::CobolProgram& ast, StoragemapIndex& index,
                                          const BoundaryReport& report, const ScenarioRun& run = {}) const;
    // The same bundle with the plan it was made from, so a caller that also shows the plan
    // does not plan again.
    PlannedBundle generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                   const BoundaryReport& report, const ScenarioRun& run = {}) const;
    // The same, handing every scenario to `sink` as it is made instead of keeping it: the
    // returned bundle has no scenarios, so only one scenario is held at a time.
    PlannedBundle generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                   const BoundaryReport& report, const ScenarioRun& run,
                                   const ScenarioSink& sink) const;
    // The same, handing every scenario to `stream` a fixture at a time.
    PlannedBundle generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                   const BoundaryReport& report, const ScenarioRun& run, ScenarioStream& stream) const;
    FixtureBundle generate_from_file(const std::filesystem::path& path, const FileRun& run = {}) const;
    FixtureBundle generate_with_scenarios_from_file(const std::filesystem::path& path,
                                                    const ScenarioFileRun& run = {}) const;
    // Parses (COPY expanded from `copybook_paths`, strictly), indexes, resolves callees and
    // takes the inventory. StoragemapError for a missing file, a failed parse or copybook.
    AnalyzedProgram analyze_from_file(const std::filesystem::path& path, const SourcePaths& paths = {}) const;
    // The same for a program already parsed and indexed (its `ast` set): resolves callees from
    // `callee_paths` and takes the inventory.
    AnalyzedProgram analyze_indexed(StoragemapIndex index,
                                    const std::optional<std::vector<std::string>>& callee_paths = std::nullopt) const;

    // With a memo (for the list that holds `boundary`), the layout of the boundary's record
    // names is looked up and registered only the first time the memo meets those names.
    FixtureBuild _build_fixture(const Boundary& boundary, StoragemapIndex& index, std::int64_t bundle_seed,
                                Layouts& layouts, std::string_view scenario_name,
                                const PlannedScenario* override_ = nullptr, LayoutMemo* memo = nullptr) const;
    // What a build of data boundary `boundary` shares with its builds in other scenarios: with
    // a memo, made on the first build and kept there; without one, made in `made`.
    const LayoutMemo::DataEntry& _data_entry(const Boundary& boundary, StoragemapIndex& index, Layouts& layouts,
                                             LayoutMemo* memo, LayoutMemo::DataEntry& made) const;
    // The same for the status field of a status-only or OUT boundary.
    static const std::optional<std::string>& _status_field(const Boundary& boundary, const StoragemapIndex& index,
                                                           LayoutMemo* memo, std::optional<std::string>& made);
    // The same for a CALL: its arguments' layout, looked up and registered once per boundary.
    const LayoutMemo::CallEntry& _call_entry(const Boundary& boundary, StoragemapIndex& index, Layouts& layouts,
                                             LayoutMemo* memo, LayoutMemo::CallEntry& made) const;
    // With a memo, the arguments' layout is looked up and registered once per boundary.
    FixtureBuild _build_call_fixture(const Boundary& boundary, StoragemapIndex& index, data::ValueFactory& factory,
                                     Layouts& layouts, const PlannedScenario* override_ = nullptr,
                                     LayoutMemo* memo = nullptr) const;
    static std::int64_t _sequence_length(const Boundary& boundary, const PlannedScenario* override_,
                                         std::int64_t default_rows);
    static std::string _value_for(const FieldSpec& spec, const data::detail::values::NameHints& hints,
                                  data::ValueFactory& factory, std::int64_t row, const PlannedScenario* override_);
    std::vector<FieldSpec> _fields_for_names(const std::vector<std::string>& names, StoragemapIndex& index) const;
    std::vector<FieldSpec> _fields_for_name(const std::string& name, StoragemapIndex& index) const;
    // Registers `fields` under the first record name (else the ref's key) unless the key is
    // taken, the first registration winning. Gives the list the fixture holds: the registered
    // one when it has the same fields (so a bundle shares one list per layout), else its own.
    static data::LayoutPtr _register_layout(Layouts& layouts, const Boundary& boundary, std::vector<FieldSpec> fields);
    static std::optional<std::string> _resolve_status_field(const Boundary& boundary, const StoragemapIndex& index);
    static data::StatusMap _status_dict(const Boundary& boundary, const StoragemapIndex& index,
                                        const PlannedScenario* override_ = nullptr);
    // The field expectations of one scenario: the program folded once per bundle, seeded with
    // the scenario's single-row fixtures.
    static std::vector<Expectation> _tier2_expectations(analysis::ProgramFold& fold, const Scenario& scenario);
    static std::optional<std::string> _entry_paragraph(const models::CobolProgram& ast);
    CalleeMaps _resolve_callees(const models::CobolProgram& ast,
                                const std::optional<std::vector<std::string>>& callee_paths) const;
    // None for a name holding a path separator or NUL, and for "." and "..", without touching
    // the file system.
    static std::optional<std::filesystem::path> _find_callee_file(const std::string& name,
                                                                  const std::vector<std::string>& callee_paths);
};

// CRC-32 of "scenario|category|key" (UTF-8), widened to 64 bits, XOR the seed's
// two's-complement bits.
std::int64_t _sub_seed(std::int64_t bundle_seed, std::string_view scenario, std::string_view category,
                       std::string_view key);
// "call_count" on "<category>:<key>" with the number of invocations.
Expectation _call_count_expectation(const BoundaryRef& ref, std::int64_t times);

namespace detail::rigmaker {
// The seed of an unseeded call: 0 to 2147483647 from one process-wide generator seeded once
// from std::random_device; the reset lets tests start it afresh.
std::int64_t draw_process_seed();
void reset_process_random_source();
}  // namespace detail::rigmaker

}  // namespace ferrowick::generators::rigmaker
