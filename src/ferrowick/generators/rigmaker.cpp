#include "ferrowick/generators/rigmaker.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "ferrowick/analysis/constraints.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/staticeval.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/beside.h"
#include "ferrowick/support/errors.h"
#include "ferrowick/support/random.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::generators::rigmaker {

namespace fs = std::filesystem;

namespace {

std::string ref_text(const BoundaryRef& ref) { return ref.category + ":" + ref.key; }

// How a boundary's fixture is built: a CALL's from its arguments' layout, a status-only or OUT
// boundary's from its status field alone, any other's from its records' layout.
enum class BuildKind { CALL, STATUS, DATA };

BuildKind build_kind(const Boundary& boundary) {
    // Views, so that each test against a name is a length check before any bytes.
    const std::string_view category = boundary.ref.category, direction = boundary.direction;
    if (category == "CALL" || category == "DYNCALL") return BuildKind::CALL;
    if (direction == "STATUS_ONLY" || direction == "OUT") return BuildKind::STATUS;
    return BuildKind::DATA;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The invocations a scenario expects of the touchpoint "category:key" `text`: none when a
// status the scenario gives another ends the run before it, else `times`.
std::int64_t calls_on_path(std::string_view text, const PlannedScenario* override_, std::int64_t times) {
    return override_ && !override_->unreached.empty() && contains(override_->unreached, text) ? 0 : times;
}

Expectation call_count(std::string text, std::int64_t times) {
    return Expectation{.kind = "call_count",
                       .ref = std::move(text),
                       .value = times,
                       .note = "derived from this scenario's own generated sequence length"};
}

// The status of a boundary whose status field is `field` (none without one): the scenario's
// override of "category:key" `text`, else "0" for SQL and "00" for files.
data::StatusMap status_map(const Boundary& boundary, const std::optional<std::string>& field, std::string_view text,
                           const PlannedScenario* override_) {
    data::StatusMap out;
    if (!field) return out;
    std::string value = boundary.ref.category == "SQL" ? "0" : "00";
    if (override_) {
        if (const std::string* status = override_->status_overrides.find(text)) value = *status;
    }
    out[*field] = std::move(value);
    return out;
}

Expectation stub(std::string ref, std::string note) {
    return Expectation{.kind = "stub", .ref = std::move(ref), .value = std::nullopt, .note = std::move(note)};
}

std::int64_t choose_seed(std::optional<std::int64_t> seed) {
    return seed ? *seed : detail::rigmaker::draw_process_seed();
}

data::CoverageSummary count_boundaries(const BoundaryReport& report) {
    data::CoverageSummary out;
    out.total_boundaries = static_cast<std::int64_t>(report.boundaries.size());
    out.unresolved_boundaries = static_cast<std::int64_t>(
        std::count_if(report.boundaries.begin(), report.boundaries.end(),
                      [](const Boundary& b) { return !b.unresolved.empty(); }));
    out.resolved_boundaries = out.total_boundaries - out.unresolved_boundaries;
    return out;
}

std::optional<std::string> program_name_of(const models::CobolProgram& ast) {
    if (ast.program_name.empty()) return std::nullopt;
    return ast.program_name;
}

// A callee name as a CALL literal gives it: upper case, every leading and trailing quote gone.
std::string callee_name(std::string_view literal) {
    const std::string upper = support::upper(literal);
    const auto first = upper.find_first_not_of("\"'");
    if (first == std::string::npos) return {};
    const auto last = upper.find_last_not_of("\"'");
    return upper.substr(first, last - first + 1);
}

// A memo entry for the fields of a layout: one column list for all rows of its fixtures (a
// repeated column keeping its first place) and the hints of its fields' names, found once.
LayoutMemo::Entry entry_of(const std::vector<FieldSpec>& layout, const data::DataGeneratorOptions& options) {
    LayoutMemo::Entry out;
    std::vector<std::string> names;
    names.reserve(layout.size());
    out.hints.reserve(layout.size());
    for (const auto& spec : layout) {
        names.push_back(spec.column);
        out.hints.push_back(data::ValueFactory::hints_for(spec.name, options));
    }
    out.columns = data::RowColumns::of(names);
    return out;
}

std::string mode_list() {
    std::vector<std::string> quoted;
    for (auto mode : _SCENARIO_MODES) quoted.push_back(support::repr(mode));
    return "(" + support::join(quoted, ", ") + ")";
}

}  // namespace

namespace detail::rigmaker {

namespace {
std::optional<support::Rng>& process_rng() {
    static std::optional<support::Rng> rng;
    return rng;
}
}  // namespace

std::int64_t draw_process_seed() {
    auto& rng = process_rng();
    if (!rng) {
        std::random_device device;
        const std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) | device();
        rng.emplace(static_cast<std::int64_t>(bits));
    }
    return rng->integer(0, 2147483647);
}

void reset_process_random_source() { process_rng().reset(); }

}  // namespace detail::rigmaker

std::int64_t _sub_seed(std::int64_t bundle_seed, std::string_view scenario, std::string_view category,
                       std::string_view key) {
    // The CRC-32 of "scenario|category|key". A scenario's boundaries are seeded one after the
    // other, so the CRC of "scenario|" is kept for the scenario met last (one per thread) and
    // only "category|key" is added, in one pass where it fits a small buffer.
    const auto add = [](uLong crc, std::string_view piece) {
        return crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    };
    struct Head {
        std::string scenario;
        uLong crc = 0;
        bool known = false;
    };
    thread_local Head head;
    if (!head.known || scenario != head.scenario) {
        head.scenario.assign(scenario);
        head.crc = add(add(crc32_z(0L, Z_NULL, 0), scenario), "|");
        head.known = true;
    }
    uLong crc = head.crc;
    std::array<char, 128> joined;
    if (category.size() + key.size() + 1 <= joined.size()) {
        char* end = std::copy(category.begin(), category.end(), joined.data());
        *end++ = '|';
        end = std::copy(key.begin(), key.end(), end);
        crc = add(crc, std::string_view(joined.data(), static_cast<std::size_t>(end - joined.data())));
    } else {
        crc = add(add(add(crc, category), "|"), key);
    }
    const std::uint64_t mixed = static_cast<std::uint64_t>(crc & 0xFFFFFFFFu) ^ static_cast<std::uint64_t>(bundle_seed);
    return static_cast<std::int64_t>(mixed);
}

Expectation _call_count_expectation(const BoundaryRef& ref, std::int64_t times) {
    return call_count(ref_text(ref), times);
}

ProgramFixtureGenerator::ProgramFixtureGenerator(std::optional<data::DataGeneratorOptions> options)
    : options(options ? std::move(*options) : data::DataGeneratorOptions{}) {}

// ---------------------------------------------------------------- bundles

void ScenarioStream::prepared_end(const std::vector<std::string>&, std::size_t, std::vector<Expectation>) {
    throw std::logic_error("a stream whose preparers prepare expectations must take prepared_end");
}

namespace {

// The seeds the one-row fixtures of a run give, in build order, gathered where the run is
// built: each field's cell with the field's number when the layout memo numbered it. The
// layouts of the fixtures it did not number are kept while the seeds are.
struct RunSeeds {
    static constexpr std::uint32_t UNNUMBERED = UINT32_MAX;
    struct Cell {
        const FieldSpec* spec;
        std::uint32_t number;
        std::string text;
    };
    std::vector<Cell> cells;
    std::vector<data::LayoutPtr> layouts;

    void add(const BoundaryFixture& fixture, const LayoutMemo::Entry* entry) {
        if (fixture.sequence.size() != 1 || !fixture.layout) return;
        const bool numbered = entry && entry->layout == fixture.layout;
        if (!numbered) layouts.push_back(fixture.layout);
        const auto& row = fixture.sequence.front();
        const std::vector<FieldSpec>& layout = *fixture.layout;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const FieldSpec& spec = layout[i];
            const std::string* cell = numbered && entry->in_order ? &row.cells()[i] : row.find(spec.column);
            cells.push_back({&spec, numbered ? entry->seed_numbers[i] : UNNUMBERED, cell ? *cell : std::string()});
        }
    }
};

// The fold's seeds of a scenario, gathered a run at a time in bundle order: one per field in
// the order the fields first appear, with the last value given (seeds of overlapping storage
// apply in that order). A field the memo did not number is numbered here by its name.
class FoldSeeds {
public:
    explicit FoldSeeds(LayoutMemo::SeedNumbers& numbers) : numbers_(numbers) {}

    void add(RunSeeds&& run) {
        for (auto& [spec, given, text] : run.cells) {
            const std::uint32_t number = given != RunSeeds::UNNUMBERED ? given : numbers_.number(spec->qualified_name);
            if (number >= slots_.size()) slots_.resize(std::max<std::size_t>(numbers_.of_name.size(), number + 1), 0);
            std::uint32_t& slot = slots_[number];  // one past the seed's place, 0 before it is seeded
            if (slot == 0) {
                values_.emplace_back(spec->qualified_name, std::move(text));
                slot = static_cast<std::uint32_t>(values_.size());
            } else {
                values_[slot - 1].second = std::move(text);
            }
        }
        layouts_.insert(layouts_.end(), std::make_move_iterator(run.layouts.begin()),
                        std::make_move_iterator(run.layouts.end()));
    }

    // The "field_equals" expectations of what the fold knows from these seeds.
    std::vector<Expectation> folded(analysis::ProgramFold& fold) {
        const auto result = fold.fold({.seed_values = std::move(values_)});
        std::vector<Expectation> out;
        out.reserve(result.known.size());
        for (const auto& [name, value] : result.known) {
            out.push_back(Expectation{.kind = "field_equals",
                                      .ref = name,
                                      .value = value,
                                      .note = "constant-folded from this scenario's own mock-supplied inputs"});
        }
        return out;
    }

private:
    LayoutMemo::SeedNumbers& numbers_;
    std::vector<data::LayoutPtr> layouts_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::uint32_t> slots_;  // by number
};

// A scenario to fill: its head and the plan it follows (none for the happy path).
struct Job {
    Scenario head;
    const PlannedScenario* override_ = nullptr;
};

// Makes the memo's entry of every boundary in report order, as the first scenario's builds
// would (the layouts are registered in the same order), so that every build after it only
// reads the memo and the index.
void fill_memo(const ProgramFixtureGenerator& gen, const BoundaryReport& report, StoragemapIndex& index,
               Layouts& layouts, LayoutMemo& memo) {
    for (const auto& boundary : report.boundaries) {
        switch (build_kind(boundary)) {
        case BuildKind::CALL: {
            LayoutMemo::CallEntry unused;
            gen._call_entry(boundary, index, layouts, &memo, unused);
            break;
        }
        case BuildKind::STATUS: {
            std::optional<std::string> unused;
            ProgramFixtureGenerator::_status_field(boundary, index, &memo, unused);
            break;
        }
        case BuildKind::DATA: {
            LayoutMemo::DataEntry unused;
            gen._data_entry(boundary, index, layouts, &memo, unused);
            break;
        }
        }
    }
}

// The builds of a bundle's scenarios, made a run of boundaries at a time and handed to the
// calling thread in bundle order, and the fold of each scenario's seeds. Worker threads take
// the runs in order, RUNS_AHEAD per worker beyond the last one handed back, and up to a
// scenario's runs further while the texts prepared for the runs waiting hold under
// AHEAD_BYTES, so that they go on building while a scenario is folded and what waits to be
// written stays bounded. Each run's seeds are gathered where it is built; once every run of a
// scenario is built, a worker folds its seeds, one scenario at a time and in bundle order (the
// fold may extend the index's ambiguities and keeps what it learns for the next fold), while
// the others build on and the calling thread writes. A run handed back goes to the worker that
// built it, to be freed there (freed on the calling thread, its blocks would go back to the
// worker's malloc arena under the arena's lock, against the worker's own allocations). Without
// workers each run is built, and each scenario folded, where it is asked for. The builds only
// read the memo (filled before), the index and the plan, and each boundary draws from a
// generator of its own, so the bundle is the same byte for byte whatever the number of threads.
class Builds {
public:
    Builds(const ProgramFixtureGenerator& gen, StoragemapIndex& index, FixtureBundle& bundle,
           const BoundaryReport& report, LayoutMemo& memo, analysis::ProgramFold& fold, const std::vector<Job>& jobs,
           std::size_t threads, ScenarioStream& stream)
        : gen_(gen), index_(index), bundle_(bundle), boundaries_(report.boundaries), memo_(memo), fold_(fold),
          jobs_(jobs) {
        const std::size_t count = boundaries_.size();
        run_length_ = std::clamp<std::size_t>((count + 4 * threads - 1) / (4 * threads), 1, MAX_RUN);
        runs_per_job_ = std::max<std::size_t>(1, (count + run_length_ - 1) / run_length_);
        total_ = runs_per_job_ * jobs_.size();
        built_.assign(jobs_.size(), 0);
        start(std::min(threads - 1, total_), stream);
    }
    Builds(const Builds&) = delete;
    Builds& operator=(const Builds&) = delete;
    ~Builds() { stop(); }

    std::size_t runs_per_job() const noexcept { return runs_per_job_; }

    // A run's builds, the texts their fixtures were prepared into (which their `prepared`
    // views show) and the worker that built them.
    struct Run {
        std::vector<FixtureBuild> builds;
        std::string texts;
        std::size_t builder = 0;
    };

    // The builds of run `n`, the run after the last one handed back; a build's error is thrown
    // here. A worker that runs out of memory (its thread's arena may find no address space
    // where the calling thread's still has room) stops the workers: that run and every later
    // one are built on the calling thread, the same builds.
    Run take(std::size_t n) {
        Slot taken;
        if (!workers_.empty()) {
            std::unique_lock hold(lock_);
            Slot& slot = slots_[n % slots_.size()];
            done_.wait(hold, [&slot] { return slot.ready; });
            taken = std::move(slot);
            slot = {};
            waiting_bytes_ -= taken.bytes;
        }
        if (taken.error && out_of_memory(taken.error)) halt();
        if (workers_.empty()) {
            taken = build(n, own_preparer_.get());
            if (!taken.error) seeds_.emplace(n, std::move(taken.seeds));
        }
        if (taken.error) std::rethrow_exception(taken.error);
        return std::move(taken.run);
    }
    // Hands run `n` back once its fixtures are written. Its builder is woken to free it (and to
    // keep its texts' room for a run to come); the run this lets in goes to the first worker
    // that looks for one.
    void give_back(std::size_t n, Run spent) {
        if (workers_.empty()) return;
        const std::size_t builder = spent.builder;
        {
            const std::lock_guard hold(lock_);
            spent_[builder].push_back(std::move(spent));
            handed_ = n + 1;
        }
        wake_[builder].notify_one();
    }
    // The "field_equals" expectations the fold of scenario `job`'s seeds gives, once every run
    // of it has been taken: a worker's fold, or (without workers) one made here. A fold's error
    // is thrown here.
    std::vector<Expectation> folded(std::size_t job) {
        std::optional<Folded> made;
        {
            std::unique_lock hold(lock_);
            if (!workers_.empty()) done_.wait(hold, [&] { return folds_.contains(job); });
            if (auto at = folds_.find(job); at != folds_.end()) {
                made = std::move(at->second);
                folds_.erase(at);
            }
        }
        if (!made) made = fold(job_seeds(job));
        if (made->error) std::rethrow_exception(made->error);
        return std::move(made->expectations);
    }

private:
    static constexpr std::size_t MAX_RUN = 64, RUNS_AHEAD = 4, MAX_AHEAD = 4096, MAX_ROOMS = 4;
    static constexpr std::size_t AHEAD_BYTES = std::size_t{96} << 20;

    struct Slot {
        Run run;
        RunSeeds seeds;
        std::exception_ptr error;
        std::size_t bytes = 0;  // the texts its builds were prepared into
        bool ready = false;
    };
    struct Folded {
        std::vector<Expectation> expectations;
        std::exception_ptr error;
    };

    void start(std::size_t workers, ScenarioStream& stream) {
        if (workers == 0) return;
        fixed_ahead_ = workers * RUNS_AHEAD;
        slots_.resize(std::max(fixed_ahead_, MAX_AHEAD));
        spent_.resize(workers);
        wake_ = std::make_unique<std::condition_variable[]>(workers);
        for (std::size_t w = 0; w < workers; ++w) preparers_.push_back(stream.preparer());
        preparing_ = preparers_.front() != nullptr;
        workers_.reserve(workers);
        try {
            // The calling thread's own preparer, for the runs it builds once workers stop.
            own_preparer_ = stream.preparer();
            for (std::size_t w = 0; w < workers; ++w) workers_.emplace_back([this, w] { work(w); });
        } catch (...) {
            // No thread (or no memory) for another worker: the ones started are stopped and the
            // calling thread builds every run, as it does without workers.
            halt();
            own_preparer_.reset();
        }
    }
    static bool out_of_memory(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    void stop() {
        {
            const std::lock_guard hold(lock_);
            stopping_ = true;
        }
        for (std::size_t w = 0; w < workers_.size(); ++w) wake_[w].notify_one();
        for (auto& worker : workers_) {
            if (worker.joinable()) worker.join();
        }
    }
    // Stops the workers for good: the calling thread builds and folds what is left.
    void halt() {
        stop();
        workers_.clear();
    }

    // Builds run `n`, its fixtures' texts (with a preparer) in `room`, the room of a run
    // handed back.
    Slot build(std::size_t n, FixturePreparer* preparer = nullptr, std::string room = {}) const {
        Slot made;
        made.ready = true;
        try {
            const Job& job = jobs_[n / runs_per_job_];
            const std::size_t first = (n % runs_per_job_) * run_length_;
            const std::size_t last = std::min(boundaries_.size(), first + run_length_);
            std::vector<FixtureBuild>& builds = made.run.builds;
            std::string& texts = made.run.texts = std::move(room);
            texts.clear();
            builds.reserve(last - first);
            std::vector<std::size_t> ends;  // of the fixtures' texts, by build
            if (preparer) ends.reserve(last - first);
            for (std::size_t b = first; b < last; ++b) {
                FixtureBuild& build = builds.emplace_back(gen_._build_fixture(
                    boundaries_[b], index_, bundle_.seed, bundle_.layouts, job.head.name, job.override_, &memo_));
                if (build.fixture) made.seeds.add(*build.fixture, build.layout_entry);
                if (!preparer) continue;
                if (build.fixture) texts += preparer->prepare_view(*build.fixture);
                ends.push_back(texts.size());
                build.prepared_expectations = preparer->prepare_expectations(build.expectations);
                if (build.prepared_expectations) made.bytes += build.prepared_expectations->size();
            }
            // The views once the texts no longer move.
            for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
                if (builds[i].fixture) builds[i].prepared = std::string_view(texts).substr(start, ends[i] - start);
            }
            made.bytes += texts.size();
        } catch (...) {
            made.run = {};
            made.seeds = {};
            made.error = std::current_exception();
        }
        return made;
    }

    // The seeds of scenario `job`'s runs, which are all built, in run order (under the lock
    // while workers run).
    std::vector<RunSeeds> job_seeds(std::size_t job) {
        std::vector<RunSeeds> runs;
        runs.reserve(runs_per_job_);
        for (std::size_t r = job * runs_per_job_; r < (job + 1) * runs_per_job_; ++r) {
            runs.push_back(std::move(seeds_.extract(r).mapped()));
        }
        return runs;
    }
    Folded fold(std::vector<RunSeeds> runs) {
        Folded made;
        try {
            FoldSeeds seeds(memo_.seed_numbers);
            for (RunSeeds& run : runs) seeds.add(std::move(run));
            runs = {};
            made.expectations = seeds.folded(fold_);
        } catch (...) {
            made.expectations.clear();
            made.error = std::current_exception();
        }
        return made;
    }

    // Worker `w`: folds the next scenario once its runs are built and no other worker folds,
    // else builds the next run that may be built, and frees the runs handed back to it.
    void work(std::size_t w) {
        std::vector<std::string> rooms;  // the texts' rooms of runs handed back, for the next runs
        std::unique_lock hold(lock_);
        // Past the fixed share a run is built only within a scenario's runs more and while the
        // texts waiting leave room; a stream without preparers makes no texts and keeps to the
        // fixed share.
        const auto may_build = [this] {
            if (next_ >= total_) return false;
            return next_ < handed_ + fixed_ahead_ ||
                   (preparing_ && next_ < handed_ + std::min(fixed_ahead_ + runs_per_job_, slots_.size()) &&
                    waiting_bytes_ < AHEAD_BYTES);
        };
        const auto may_fold = [this] {
            return !folding_ && next_fold_ < jobs_.size() && built_[next_fold_] == runs_per_job_;
        };
        // Frees the runs handed back, keeping up to MAX_ROOMS of their texts' rooms.
        const auto free_spent = [&rooms](std::vector<Run>& spent) {
            for (Run& done : spent) {
                if (rooms.size() < MAX_ROOMS) rooms.push_back(std::move(done.texts));
            }
            spent.clear();
        };
        for (;;) {
            wake_[w].wait(hold, [&] { return stopping_ || !spent_[w].empty() || may_fold() || may_build(); });
            auto spent = std::move(spent_[w]);
            spent_[w].clear();
            if (stopping_) {
                hold.unlock();
                return;  // the runs left are freed here too
            }
            if (may_fold()) {
                const std::size_t job = next_fold_;
                folding_ = true;
                std::vector<RunSeeds> runs = job_seeds(job);
                hold.unlock();
                free_spent(spent);
                Folded made = fold(std::move(runs));
                hold.lock();
                folds_.emplace(job, std::move(made));
                folding_ = false;
                ++next_fold_;
                done_.notify_one();
                continue;
            }
            const bool building = may_build();
            const std::size_t run = building ? next_++ : 0;
            hold.unlock();
            free_spent(spent);
            std::string room;
            if (building && !rooms.empty()) {
                room = std::move(rooms.back());
                rooms.pop_back();
            }
            Slot made = building ? build(run, preparers_[w].get(), std::move(room)) : Slot{};
            made.run.builder = w;
            hold.lock();
            if (building) {
                waiting_bytes_ += made.bytes;
                if (!made.error) {
                    seeds_.emplace(run, std::move(made.seeds));
                    ++built_[run / runs_per_job_];
                }
                slots_[run % slots_.size()] = std::move(made);
                done_.notify_one();
            }
        }
    }

    const ProgramFixtureGenerator& gen_;
    StoragemapIndex& index_;
    FixtureBundle& bundle_;
    const std::vector<Boundary>& boundaries_;
    LayoutMemo& memo_;
    analysis::ProgramFold& fold_;
    const std::vector<Job>& jobs_;
    std::size_t run_length_ = 1, runs_per_job_ = 1, total_ = 0;

    std::mutex lock_;
    std::condition_variable done_;                     // a run is ready, or a scenario folded
    std::unique_ptr<std::condition_variable[]> wake_;  // by worker: a run may be built or freed
    std::size_t next_ = 0;                             // the first run no worker has taken
    std::size_t handed_ = 0;                           // runs handed back
    std::size_t fixed_ahead_ = 0;                      // runs a worker may build past them in any case
    std::size_t waiting_bytes_ = 0;                    // the texts of the runs built and not taken
    bool preparing_ = false;                           // the workers prepare texts
    bool stopping_ = false;
    std::vector<Slot> slots_;  // run n waits in slot n % size until it is taken
    std::vector<std::vector<Run>> spent_;                        // by worker: runs to free
    std::vector<std::unique_ptr<FixturePreparer>> preparers_;    // by worker, null entries for none
    std::unique_ptr<FixturePreparer> own_preparer_;              // the calling thread's, once workers ran
    std::vector<std::thread> workers_;

    std::map<std::size_t, RunSeeds> seeds_;  // by run: the seeds of the runs built and not folded
    std::vector<std::size_t> built_;         // by scenario: its runs built
    std::size_t next_fold_ = 0;              // the first scenario no worker has folded
    bool folding_ = false;
    std::map<std::size_t, Folded> folds_;    // by scenario: folded, not taken yet
};

// The threads for `builds` boundary builds: the caller's choice, else the machine's cores (at
// most 8) for a bundle big enough to repay starting them.
std::size_t threads_for(std::size_t chosen, std::size_t builds) {
    constexpr std::size_t MAX_THREADS = 8, MIN_BUILDS = 256;
    if (chosen > 0) return chosen;
    if (builds < MIN_BUILDS) return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
}

// Every scenario of `jobs` handed to `stream` in order: its head, the fixture of every boundary
// in report order, then the expectations of the builds and the folded ones; the reasons the
// builds add go to the bundle's `unresolved`. The memo holds the entry of every boundary (its
// layouts are the bundle's); each scenario's seeds are folded by `fold`.
void fill_scenarios(const ProgramFixtureGenerator& gen, FixtureBundle& bundle, const std::vector<Job>& jobs,
                    LayoutMemo& memo, analysis::ProgramFold& fold, StoragemapIndex& index, const BoundaryReport& report,
                    std::size_t threads, ScenarioStream& stream) {
    if (jobs.empty()) return;
    for (const Job& job : jobs) {
        if (job.override_) memo.index_lengths(*job.override_);
    }
    Builds builds(gen, index, bundle, report, memo, fold, jobs,
                  threads_for(threads, report.boundaries.size() * jobs.size()), stream);
    std::size_t run = 0;
    for (const Job& job : jobs) {
        stream.begin(bundle, job.head);
        std::vector<Expectation> expectations;
        // The texts of the expectations that preparers made, a run's in one piece, and their count.
        std::vector<std::string> prepared;
        std::size_t prepared_count = 0;
        for (std::size_t r = 0; r < builds.runs_per_job(); ++r, ++run) {
            auto made = builds.take(run);
            std::size_t run_bytes = 0;
            for (const FixtureBuild& build : made.builds) {
                if (build.prepared_expectations) run_bytes += build.prepared_expectations->size();
            }
            std::string& run_text = prepared.emplace_back();
            run_text.reserve(run_bytes);
            for (FixtureBuild& build : made.builds) {
                if (build.fixture) {
                    if (build.prepared) {
                        stream.prepared(std::move(*build.fixture), *build.prepared);
                    } else {
                        stream.fixture(std::move(*build.fixture));
                    }
                }
                if (build.prepared_expectations) {
                    run_text += *build.prepared_expectations;
                    prepared_count += build.expectations.size();
                } else {
                    if (expectations.capacity() == 0) expectations.reserve(report.boundaries.size());
                    expectations.insert(expectations.end(), std::make_move_iterator(build.expectations.begin()),
                                        std::make_move_iterator(build.expectations.end()));
                }
                bundle.unresolved.insert(bundle.unresolved.end(), std::make_move_iterator(build.unresolved.begin()),
                                         std::make_move_iterator(build.unresolved.end()));
            }
            if (run_text.empty()) prepared.pop_back();
            builds.give_back(run, std::move(made));
        }
        if (prepared_count > 0 && !expectations.empty()) {
            throw std::logic_error("a stream's preparers prepared the expectations of some builds only");
        }
        auto folded = builds.folded(static_cast<std::size_t>(&job - jobs.data()));
        if (prepared_count > 0) {
            stream.prepared_end(prepared, prepared_count, std::move(folded));
            continue;
        }
        expectations.insert(expectations.end(), std::make_move_iterator(folded.begin()),
                            std::make_move_iterator(folded.end()));
        stream.end(std::move(expectations));
    }
}

// A stream that gathers each scenario whole and hands it to a sink.
class Gathering final : public ScenarioStream {
public:
    Gathering(const ScenarioSink& sink, std::size_t boundaries) : sink_(sink), boundaries_(boundaries) {}

    void begin(const FixtureBundle& bundle, const Scenario& head) override {
        bundle_ = &bundle;
        scenario_ = head;
        scenario_.fixtures.reserve(boundaries_);
    }
    void fixture(BoundaryFixture&& fixture) override { scenario_.fixtures.push_back(std::move(fixture)); }
    void end(std::vector<Expectation> expectations) override {
        scenario_.expectations = std::move(expectations);
        sink_(*bundle_, std::move(scenario_));
        scenario_ = {};
    }

private:
    const ScenarioSink& sink_;
    std::size_t boundaries_;
    const FixtureBundle* bundle_ = nullptr;
    Scenario scenario_;
};

// A sink that keeps every scenario in `kept`, for the entry points that return whole bundles.
ScenarioSink keeping(std::vector<Scenario>& kept) {
    return [&kept](const FixtureBundle&, Scenario scenario) { kept.push_back(std::move(scenario)); };
}

// `generate`'s bundle, its one scenario handed to `stream`.
FixtureBundle happy_bundle(const ProgramFixtureGenerator& gen, const models::CobolProgram& ast, StoragemapIndex& index,
                           const BoundaryReport& report, std::optional<std::int64_t> seed, std::size_t threads,
                           ScenarioStream& stream) {
    FixtureBundle bundle;
    bundle.program_name = program_name_of(ast);
    bundle.seed = choose_seed(seed);
    Scenario head{.name = std::string(_SCENARIO_NAME),
                  .intent = "layout-valid values for every boundary, no branch targeting",
                  .entry = ProgramFixtureGenerator::_entry_paragraph(ast)};
    bundle.unresolved = report.unresolved;
    LayoutMemo memo(report.boundaries);
    fill_memo(gen, report, index, bundle.layouts, memo);
    analysis::ProgramFold fold(ast, index);
    fill_scenarios(gen, bundle, {Job{.head = std::move(head)}}, memo, fold, index, report, threads, stream);
    bundle.coverage = count_boundaries(report);
    return bundle;
}

}  // namespace

FixtureBundle ProgramFixtureGenerator::generate(const models::CobolProgram& ast, StoragemapIndex& index,
                                                const BoundaryReport& report, std::optional<std::int64_t> seed) const {
    FERROWICK_PROFILE_FUNCTION();
    std::vector<Scenario> made;
    const ScenarioSink sink = keeping(made);
    Gathering gathering(sink, report.boundaries.size());
    FixtureBundle bundle = happy_bundle(*this, ast, index, report, seed, 0, gathering);
    bundle.scenarios = std::move(made);
    return bundle;
}

FixtureBundle ProgramFixtureGenerator::generate_with_scenarios(const models::CobolProgram& ast, StoragemapIndex& index,
                                                               const BoundaryReport& report,
                                                               const ScenarioRun& run) const {
    FERROWICK_PROFILE_FUNCTION();
    return generate_planned(ast, index, report, run).bundle;
}

PlannedBundle ProgramFixtureGenerator::generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                                        const BoundaryReport& report, const ScenarioRun& run) const {
    std::vector<Scenario> made;
    PlannedBundle out = generate_planned(ast, index, report, run, keeping(made));
    out.bundle.scenarios = std::move(made);
    return out;
}

PlannedBundle ProgramFixtureGenerator::generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                                        const BoundaryReport& report, const ScenarioRun& run,
                                                        const ScenarioSink& sink) const {
    Gathering gathering(sink, report.boundaries.size());
    return generate_planned(ast, index, report, run, gathering);
}

PlannedBundle ProgramFixtureGenerator::generate_planned(const models::CobolProgram& ast, StoragemapIndex& index,
                                                        const BoundaryReport& report, const ScenarioRun& run,
                                                        ScenarioStream& stream) const {
    FERROWICK_PROFILE_FUNCTION();
    if (std::find(std::begin(_SCENARIO_MODES), std::end(_SCENARIO_MODES), run.mode) == std::end(_SCENARIO_MODES)) {
        throw ValueError("unknown scenario mode: " + support::repr(run.mode) + " (expected one of " + mode_list() + ")");
    }
    if (run.mode == "happy") return {happy_bundle(*this, ast, index, report, run.seed, run.threads, stream), std::nullopt};
    const std::int64_t bundle_seed = choose_seed(run.seed);

    // The control flow is walked beside the extraction, and the layout memo and the fold are
    // made beside the planning: the program is only read (its lazily kept statement list is
    // made before), and of the index only the extraction, then the memo and the fold, make
    // lookups (which may extend its ambiguities), in the order they would make them one after
    // the other. The memo's layouts go to the bundle only if a scenario is built.
    const bool alone = run.threads == 1;
    PlannedBundle out;
    Layouts layouts;
    LayoutMemo memo(report.boundaries);
    std::optional<analysis::ProgramFold> fold;
    {
        // The control-flow and constraint reports serve the planner only: gone before the scenarios are made.
        ast.get_all_statements();
        auto flowing = support::beside([&ast] { return analysis::RoutegraphAnalyzer().branches(ast); }, alone);
        auto constraints = analysis::ConstraintExtractor().extract(ast, index, report);
        const auto flow = flowing.get();
        auto preparing = support::beside(
            [&] {
                fill_memo(*this, report, index, layouts, memo);
                fold.emplace(ast, index);
            },
            alone);
        out.plan = scenarios::ScenarioPlanner{.threads = run.threads}.plan(constraints, flow, report, run.mode);
        preparing.get();
    }
    const scenarios::ScenarioPlan& plan = *out.plan;
    FixtureBundle& bundle = out.bundle;
    bundle.program_name = program_name_of(ast);
    bundle.seed = bundle_seed;
    bundle.unresolved = report.unresolved;
    std::vector<Job> jobs;
    jobs.reserve(plan.scenarios.size());
    const std::optional<std::string> entry = _entry_paragraph(ast);
    for (const auto& planned : plan.scenarios) {
        jobs.push_back({.head = {.name = planned.name, .intent = planned.intent, .entry = entry}, .override_ = &planned});
    }
    if (!jobs.empty()) bundle.layouts = std::move(layouts);
    fill_scenarios(*this, bundle, jobs, memo, *fold, index, report, run.threads, stream);
    bundle.coverage = count_boundaries(report);
    bundle.scenario_coverage = plan.coverage.to_dict();
    return out;
}

FixtureBundle ProgramFixtureGenerator::generate_from_file(const fs::path& path, const FileRun& run) const {
    auto analyzed = analyze_from_file(path, {.copybook_paths = run.copybook_paths, .callee_paths = run.callee_paths});
    return generate(*analyzed.ast, analyzed.index, analyzed.report, run.seed);
}

FixtureBundle ProgramFixtureGenerator::generate_with_scenarios_from_file(const fs::path& path,
                                                                         const ScenarioFileRun& run) const {
    auto analyzed = analyze_from_file(path, {.copybook_paths = run.copybook_paths, .callee_paths = run.callee_paths});
    return generate_with_scenarios(*analyzed.ast, analyzed.index, analyzed.report,
                                   {.mode = run.mode, .seed = run.seed});
}

AnalyzedProgram ProgramFixtureGenerator::analyze_from_file(const fs::path& path, const SourcePaths& paths) const {
    // from_file raises StoragemapError rather than give an index without its program.
    return analyze_indexed(StoragemapIndex::from_file(path, paths.copybook_paths, true), paths.callee_paths);
}

AnalyzedProgram ProgramFixtureGenerator::analyze_indexed(StoragemapIndex index,
                                                         const std::optional<std::vector<std::string>>& callee_paths) const {
    if (!index.ast) throw std::logic_error("analyze_indexed: the index holds no program");
    std::shared_ptr<models::CobolProgram> program = index.ast;
    CalleeMaps callees = _resolve_callees(*program, callee_paths);
    analysis::CalleeIndexes callee_indexes;
    for (const auto& [name, callee_index] : callees.indexes) callee_indexes[name] = &callee_index;
    BoundaryReport report = analysis::EdgeledgerAnalyzer().analyze(*program, index, &callee_indexes, &callees.asts);
    return AnalyzedProgram{std::move(program), std::move(index), std::move(report)};
}

// ---------------------------------------------------------------- boundary fixtures

FixtureBuild ProgramFixtureGenerator::_build_fixture(const Boundary& boundary, StoragemapIndex& index,
                                                     std::int64_t bundle_seed, Layouts& layouts,
                                                     std::string_view scenario_name, const PlannedScenario* override_,
                                                     LayoutMemo* memo) const {
    const BoundaryRef& ref = boundary.ref;
    // The boundary's own generator, seeded only for a build that draws values.
    const auto seeded = [&] { return support::Rng(_sub_seed(bundle_seed, scenario_name, ref.category, ref.key)); };
    const std::string_view direction = boundary.direction;
    const BuildKind kind = build_kind(boundary);
    if (memo && !memo->place_of(boundary)) memo = nullptr;
    // Every path returns `out`, so that the build is made where the caller keeps it.
    FixtureBuild out;
    if (kind == BuildKind::CALL) {
        support::Rng rng = seeded();
        data::ValueFactory factory(rng, options);
        out = _build_call_fixture(boundary, index, factory, layouts, override_, memo);
        return out;
    }
    out.unresolved = boundary.unresolved;
    if (kind == BuildKind::STATUS) {
        std::optional<std::string> made;
        const std::optional<std::string>& status_field = _status_field(boundary, index, memo, made);
        std::string text = ref_text(ref);
        if (direction == "STATUS_ONLY") {
            out.fixture = BoundaryFixture{.ref = ref, .direction = boundary.direction};
            out.fixture->status = status_map(boundary, status_field, text, override_);
            out.expectations.push_back(_call_count_expectation(ref, calls_on_path(text, override_, 1)));
            return out;
        }
        // Nothing of what the program writes is generated, but a scenario about the status the
        // write reports (an INVALID KEY, a failed INSERT) gets it as a status-only fixture:
        // without one no data would drive the status tests after the write.
        if (override_ && override_->status_overrides.find(text)) {
            if (auto status = status_map(boundary, status_field, text, override_); !status.empty()) {
                out.fixture = BoundaryFixture{.ref = ref, .direction = boundary.direction, .status = std::move(status)};
            }
        }
        out.expectations.push_back(stub(std::move(text), "value produced by the program under test"));
        return out;
    }
    LayoutMemo::DataEntry made;
    const LayoutMemo::DataEntry& known = _data_entry(boundary, index, layouts, memo, made);
    const LayoutMemo::Entry& entry = *known.entry;
    if (memo) out.layout_entry = &entry;
    if (!entry.layout) {
        if (!boundary.record_names.empty()) {
            out.unresolved.push_back(ref.category + " " + ref.key + ": no generatable fields in resolved layout");
        }
    } else {
        const std::int64_t rows_count =
            memo ? memo->sequence_length(boundary, override_, options.rows) : _sequence_length(boundary, override_, options.rows);
        support::Rng rng = seeded();
        data::ValueFactory factory(rng, options);
        BoundaryFixture& fixture = out.fixture.emplace();
        fixture.ref = ref;
        fixture.direction = boundary.direction;
        fixture.layout = entry.layout;
        fixture.sequence.reserve(static_cast<std::size_t>(std::max<std::int64_t>(rows_count, 0)));
        // Columns are unique in a data layout, so each field's cell is the one at its position.
        const PlannedScenario* pinning = override_ && !override_->witnesses.empty() ? override_ : nullptr;
        for (std::int64_t row = 0; row < rows_count; ++row) {
            data::FixtureRow& cells = fixture.sequence.emplace_back(entry.columns);
            const std::vector<FieldSpec>& layout = *entry.layout;
            for (std::size_t column = 0; column < layout.size(); ++column) {
                cells.cell(column) = _value_for(layout[column], entry.hints[column], factory, row, pinning);
            }
        }
        const bool has_terminal_invocation = contains(boundary.handlers, "AT_END");
        if (has_terminal_invocation && known.status_field) {
            fixture.terminal.emplace()[*known.status_field] = "10";
        }
        fixture.status = status_map(boundary, known.status_field, known.ref_text, override_);
        fixture.unresolved = boundary.unresolved;
        const std::int64_t rows_made = static_cast<std::int64_t>(fixture.sequence.size());
        // The EXEC interface block (no statement, no line) is handed over, not called.
        if (ref.line) {
            const std::int64_t calls = rows_made + (has_terminal_invocation ? 1 : 0);
            out.expectations.push_back(call_count(known.ref_text, calls_on_path(known.ref_text, override_, calls)));
        }
    }
    if (direction == "BIDIRECTIONAL") {
        out.expectations.push_back(stub(known.ref_text, "bidirectional: OUT aspect not asserted in v1"));
    }
    return out;
}

const LayoutMemo::DataEntry& ProgramFixtureGenerator::_data_entry(const Boundary& boundary, StoragemapIndex& index,
                                                                  Layouts& layouts, LayoutMemo* memo,
                                                                  LayoutMemo::DataEntry& made) const {
    const std::optional<std::size_t> place = memo ? memo->place_of(boundary) : std::nullopt;
    if (place) {
        if (const LayoutMemo::DataEntry* known = memo->data_at(*place)) return *known;
    } else {
        memo = nullptr;
    }
    const std::string names_key = support::join(boundary.record_names, "\n");
    if (memo) {
        auto it = memo->by_record_names.find(names_key);
        if (it != memo->by_record_names.end()) made.entry = it->second;
    }
    if (!made.entry) {
        LayoutMemo::Entry fresh;
        std::vector<FieldSpec> fields = _fields_for_names(boundary.record_names, index);
        if (!fields.empty()) {
            fresh = entry_of(fields, options);
            fresh.layout = _register_layout(layouts, boundary, std::move(fields));
            if (memo) memo->number_seeds(fresh);
        }
        made.entry = std::make_shared<const LayoutMemo::Entry>(std::move(fresh));
        if (memo) memo->by_record_names.emplace(names_key, made.entry);
    }
    made.ref_text = ref_text(boundary.ref);
    made.status_field = _resolve_status_field(boundary, index);
    return memo ? memo->keep_data(*place, std::move(made)) : made;
}

const std::optional<std::string>& ProgramFixtureGenerator::_status_field(const Boundary& boundary,
                                                                         const StoragemapIndex& index,
                                                                         LayoutMemo* memo,
                                                                         std::optional<std::string>& made) {
    const std::optional<std::size_t> place = memo ? memo->place_of(boundary) : std::nullopt;
    if (!place) return made = _resolve_status_field(boundary, index);
    if (const std::optional<std::string>* known = memo->status_at(*place)) return *known;
    return memo->keep_status(*place, _resolve_status_field(boundary, index));
}

namespace {
// "category\nkey" of `ref` in `key`, whose buffer is reused from one boundary to the next.
const std::string& length_key(const BoundaryRef& ref, std::string& key) {
    key.assign(ref.category);
    key += '\n';
    key += ref.key;
    return key;
}
}  // namespace

const std::optional<std::string>& LayoutMemo::keep_status(std::size_t place, std::optional<std::string> field) {
    // A field is keyed by "=" and its name, none by "".
    auto [it, fresh] = status_numbers_.try_emplace(field ? "=" + *field : std::string(),
                                                   static_cast<std::uint32_t>(status_fields_.size()));
    if (fresh) status_fields_.push_back(std::move(field));
    status_slots_[place] = it->second;
    return status_fields_[it->second];
}

void LayoutMemo::number_seeds(Entry& entry) {
    entry.seed_numbers.clear();
    entry.seed_numbers.reserve(entry.layout->size());
    for (const auto& spec : *entry.layout) entry.seed_numbers.push_back(seed_numbers.number(spec.qualified_name));
    entry.in_order = entry.columns->names.size() == entry.layout->size();
}

void LayoutMemo::index_lengths(const PlannedScenario& scenario) {
    auto [lengths, fresh] = lengths_.try_emplace(&scenario);
    if (!fresh) return;
    // The first constraint with a length decides, as in `_sequence_length`.
    std::string key;
    for (const auto& constraint : scenario.sequence_constraints) {
        if (constraint.boundary && constraint.length) {
            lengths->second.emplace(length_key(*constraint.boundary, key), *constraint.length);
        }
    }
}

std::int64_t LayoutMemo::sequence_length(const Boundary& boundary, const PlannedScenario* override_,
                                         std::int64_t default_rows) {
    if (!override_) return ProgramFixtureGenerator::_sequence_length(boundary, override_, default_rows);
    auto indexed = lengths_.find(override_);
    if (indexed == lengths_.end()) {
        index_lengths(*override_);
        indexed = lengths_.find(override_);
    }
    const auto& lengths = indexed->second;
    if (lengths.empty()) return ProgramFixtureGenerator::_sequence_length(boundary, nullptr, default_rows);
    thread_local std::string probe;  // the key looked up, its buffer kept from one call to the next
    auto it = lengths.find(length_key(boundary.ref, probe));
    return it != lengths.end() ? it->second : ProgramFixtureGenerator::_sequence_length(boundary, nullptr, default_rows);
}

std::int64_t ProgramFixtureGenerator::_sequence_length(const Boundary& boundary, const PlannedScenario* override_,
                                                       std::int64_t default_rows) {
    if (override_) {
        for (const auto& constraint : override_->sequence_constraints) {
            if (constraint.boundary && constraint.boundary->category == boundary.ref.category &&
                constraint.boundary->key == boundary.ref.key && constraint.length) {
                return *constraint.length;
            }
        }
    }
    return boundary.ref.category == "READ" ? default_rows : 1;
}

std::string ProgramFixtureGenerator::_value_for(const FieldSpec& spec, const data::detail::values::NameHints& hints,
                                                data::ValueFactory& factory, std::int64_t row,
                                                const PlannedScenario* override_) {
    if (override_) {
        if (const std::string* pinned = override_->witnesses.find(spec.qualified_name)) return *pinned;
    }
    return factory.value_for(spec, row, hints);
}

std::vector<FieldSpec> ProgramFixtureGenerator::_fields_for_names(const std::vector<std::string>& names,
                                                                  StoragemapIndex& index) const {
    std::vector<FieldSpec> out;
    std::set<std::string> seen;
    for (const auto& name : names) {
        for (auto& spec : _fields_for_name(name, index)) {
            if (seen.insert(spec.column).second) out.push_back(std::move(spec));
        }
    }
    return out;
}

std::vector<FieldSpec> ProgramFixtureGenerator::_fields_for_name(const std::string& name,
                                                                 StoragemapIndex& index) const {
    if (auto field = index.resolve(name)) return {std::move(field->spec)};
    if (auto record = index.record_named(name)) return data::flatten_record(*record, options);
    return {};
}

data::LayoutPtr ProgramFixtureGenerator::_register_layout(Layouts& layouts, const Boundary& boundary,
                                                          std::vector<FieldSpec> fields) {
    const std::string& key = boundary.record_names.empty() ? boundary.ref.key : boundary.record_names.front();
    if (const data::LayoutPtr* registered = layouts.find(key)) {
        if (*registered && **registered == fields) return *registered;
        return std::make_shared<const std::vector<FieldSpec>>(std::move(fields));
    }
    auto shared = std::make_shared<const std::vector<FieldSpec>>(std::move(fields));
    layouts[key] = shared;
    return shared;
}

std::optional<std::string> ProgramFixtureGenerator::_resolve_status_field(const Boundary& boundary,
                                                                          const StoragemapIndex& index) {
    if (boundary.ref.category == "SQL") return "SQLCODE";
    if (boundary.status_field && !boundary.status_field->empty()) return *boundary.status_field;
    if (auto facts = index.file_facts(boundary.ref.key)) return facts->file_status_field;
    return std::nullopt;
}

data::StatusMap ProgramFixtureGenerator::_status_dict(const Boundary& boundary, const StoragemapIndex& index,
                                                      const PlannedScenario* override_) {
    return status_map(boundary, _resolve_status_field(boundary, index), ref_text(boundary.ref), override_);
}

// ---------------------------------------------------------------- CALL fixtures and callees

namespace {

// The layout of a CALL's arguments handed to the program (registered in `layouts`), the
// reasons for the arguments that do not resolve and the stubs of those it hands over.
LayoutMemo::CallEntry call_layout(const ProgramFixtureGenerator& gen, const Boundary& boundary, StoragemapIndex& index,
                                  Layouts& layouts) {
    const BoundaryRef& ref = boundary.ref;
    LayoutMemo::CallEntry out;
    std::vector<FieldSpec> layout;
    for (const auto& arg : boundary.call_args) {
        std::vector<FieldSpec> fields = gen._fields_for_names({arg.name}, index);
        if (fields.empty()) {
            out.unresolved.push_back(ref.category + " " + ref.key + ": argument " + arg.name +
                                     " not resolvable in layout index");
            continue;
        }
        if (arg.direction == "IN" || arg.direction == "BIDIRECTIONAL") {
            layout.insert(layout.end(), std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end()));
        }
        if (arg.direction == "OUT") {
            out.stubs.push_back(stub(arg.name, "value supplied by the program under test, not mock-generated (provenance=" +
                                                   arg.provenance + ")"));
        } else if (arg.direction == "BIDIRECTIONAL") {
            out.stubs.push_back(stub(arg.name,
                                     "bidirectional: the OUT aspect (value the caller supplies) is not asserted in v1 "
                                     "(provenance=" + arg.provenance + ")"));
        }
    }
    if (!layout.empty()) {
        out.entry = entry_of(layout, gen.options);
        out.entry.layout = ProgramFixtureGenerator::_register_layout(layouts, boundary, std::move(layout));
    }
    return out;
}

}  // namespace

FixtureBuild ProgramFixtureGenerator::_build_call_fixture(const Boundary& boundary, StoragemapIndex& index,
                                                          data::ValueFactory& factory, Layouts& layouts,
                                                          const PlannedScenario* override_, LayoutMemo* memo) const {
    const BoundaryRef& ref = boundary.ref;
    if (memo && !memo->place_of(boundary)) memo = nullptr;
    LayoutMemo::CallEntry made;
    const LayoutMemo::CallEntry* known = &_call_entry(boundary, index, layouts, memo, made);
    FixtureBuild out;
    if (memo) out.layout_entry = &known->entry;
    out.unresolved = boundary.unresolved;
    out.unresolved.insert(out.unresolved.end(), known->unresolved.begin(), known->unresolved.end());
    if (!known->entry.layout) {
        out.expectations = known->stubs;
        return out;
    }
    data::FixtureRow row(known->entry.columns);
    const std::vector<FieldSpec>& layout = *known->entry.layout;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        row[layout[i].column] = _value_for(layout[i], known->entry.hints[i], factory, 0, override_);
    }
    BoundaryFixture fixture{.ref = ref, .direction = boundary.direction};
    fixture.sequence.push_back(std::move(row));
    fixture.layout = known->entry.layout;
    fixture.unresolved = boundary.unresolved;
    out.fixture = std::move(fixture);
    out.expectations.push_back(_call_count_expectation(ref, calls_on_path(ref_text(ref), override_, 1)));
    out.expectations.insert(out.expectations.end(), known->stubs.begin(), known->stubs.end());
    return out;
}

const LayoutMemo::CallEntry& ProgramFixtureGenerator::_call_entry(const Boundary& boundary, StoragemapIndex& index,
                                                                  Layouts& layouts, LayoutMemo* memo,
                                                                  LayoutMemo::CallEntry& made) const {
    const std::optional<std::size_t> place = memo ? memo->place_of(boundary) : std::nullopt;
    if (!place) return made = call_layout(*this, boundary, index, layouts);
    if (const LayoutMemo::CallEntry* known = memo->call_at(*place)) return *known;
    LayoutMemo::CallEntry& kept = memo->keep_call(*place, call_layout(*this, boundary, index, layouts));
    if (kept.entry.layout) memo->number_seeds(kept.entry);
    return kept;
}

CalleeMaps ProgramFixtureGenerator::_resolve_callees(const models::CobolProgram& ast,
                                                     const std::optional<std::vector<std::string>>& callee_paths) const {
    CalleeMaps out;
    for (const auto& contained : ast.contained_programs) {
        if (!contained) continue;
        const std::string name = support::upper(contained->program_name);
        if (name.empty()) continue;
        out.asts[name] = contained;
        out.indexes.insert_or_assign(name, StoragemapIndex::build(contained));
    }
    if (!callee_paths || callee_paths->empty()) return out;
    // Ascending order, so one run resolves (and reads) callees in one order.
    std::set<std::string> names;
    for (const auto& statement : *ast.get_all_statements()) {
        const auto* call = models::node_cast<models::statements::CallStatement>(statement.get());
        if (!call || call->is_dynamic || !call->called_program || call->called_program->empty()) continue;
        names.insert(callee_name(*call->called_program));
    }
    for (const auto& name : names) {
        if (name.empty() || out.asts.contains(name)) continue;
        auto path = _find_callee_file(name, *callee_paths);
        if (!path) continue;
        try {
            StoragemapIndex index = StoragemapIndex::from_file(*path);
            out.asts[name] = index.ast;
            out.indexes.insert_or_assign(name, std::move(index));
        } catch (const data::StoragemapError&) {
            // A callee that is gone or does not parse is simply not mapped.
        }
    }
    return out;
}

std::optional<fs::path> ProgramFixtureGenerator::_find_callee_file(const std::string& name,
                                                                   const std::vector<std::string>& callee_paths) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    const std::string candidates[] = {name, support::lower(name)};
    for (const auto& directory : callee_paths) {
        for (const auto& candidate : candidates) {
            for (auto ending : _CALLEE_EXTENSIONS) {
                fs::path path = fs::path(directory) / (candidate + std::string(ending));
                std::error_code ec;
                if (fs::is_regular_file(path, ec)) return path;
            }
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- expectations

std::vector<Expectation> ProgramFixtureGenerator::_tier2_expectations(analysis::ProgramFold& fold,
                                                                      const Scenario& scenario) {
    LayoutMemo::SeedNumbers numbers;
    FoldSeeds seeds(numbers);
    RunSeeds run;
    for (const auto& fixture : scenario.fixtures) run.add(fixture, nullptr);
    seeds.add(std::move(run));
    return seeds.folded(fold);
}

std::optional<std::string> ProgramFixtureGenerator::_entry_paragraph(const models::CobolProgram& ast) {
    const auto division = ast.get_division("PROCEDURE");
    if (!division) return std::nullopt;
    if (!division->paragraphs.empty()) return division->paragraphs.front()->paragraph_name;
    for (const auto& entry : division->sections()) {
        const auto section = models::node_cast<models::CobolSection>(entry);
        if (section && !section->paragraphs.empty()) return section->paragraphs.front()->paragraph_name;
    }
    return std::nullopt;
}

}  // namespace ferrowick::generators::rigmaker
