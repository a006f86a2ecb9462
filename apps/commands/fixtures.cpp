// The fixtures command: the fixture bundle of one program in mode "all", as a summary and,
// with -o, as bundle.json, plan.json and one CSV per data fixture.
#include "commands/fixtures.h"

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/generators/scenarios.h"
#include "ferrowick/support/csv.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

namespace fs = std::filesystem;
using generators::data::BoundaryFixture;
using generators::data::FixtureBundle;
using generators::data::Scenario;
using generators::rigmaker::ProgramFixtureGenerator;

constexpr std::size_t MAX_NAME = 64;

std::string shown(std::string_view text) { return support::escape_control_characters(text); }

std::int64_t counter(const std::optional<Json>& coverage, const char* key) {
    return coverage && coverage->contains(key) ? (*coverage)[key].get<std::int64_t>() : 0;
}

// The summary lines of the scenarios, counted as their pieces go by.
class ScenarioLines : public generators::rigmaker::ScenarioStream {
public:
    void begin(const FixtureBundle&, const Scenario& head) override {
        name_ = head.name;
        fixtures_ = rows_ = 0;
    }
    void fixture(BoundaryFixture&& fixture) override { count(fixture); }
    void end(std::vector<generators::data::Expectation> expectations) override { count_end(expectations.size()); }

    const std::string& lines() const { return lines_; }

protected:
    void count(const BoundaryFixture& fixture) {
        ++fixtures_;
        rows_ += fixture.sequence.size();
    }
    // Ends the scenario with its line; scenarios are numbered from 1.
    void count_end(std::size_t expectations) {
        lines_ += fmt::format("scenario {:02d} {}: fixtures {}, rows {}, expectations {}\n", ++number_, shown(name_),
                              fixtures_, rows_, expectations);
    }
    std::size_t number() const { return number_; }

private:
    std::string lines_;
    std::string name_;
    std::size_t number_ = 0, fixtures_ = 0, rows_ = 0;
};

// The summary: the program and seed, the scenarios' lines, the coverage and unresolved texts.
std::string summary(const FixtureBundle& bundle, const std::string& scenario_lines) {
    std::string out = fmt::format("program {}, seed {}\n", shown(bundle.program_name.value_or("<none>")), bundle.seed);
    out += scenario_lines;
    const auto& c = bundle.scenario_coverage;
    out += fmt::format("arm coverage: total {}, targeted {}, merged {}, missed {}\n", counter(c, "total_arms"),
                       counter(c, "targeted"), counter(c, "merged"), counter(c, "missed"));
    out += fmt::format("unresolved texts: {}\n", bundle.unresolved.size());
    for (const auto& text : bundle.unresolved) out += "  " + shown(text) + "\n";
    return out;
}

// Names already taken in one directory; a repeat gets "-2", "-3", ... after its cut stem.
class NameSet {
public:
    std::string claim(const std::string& stem) {
        if (taken_.insert(stem).second) return stem;
        // The names a stem has tried stay taken, so its next repeat goes on from the last one:
        // a stem met n times costs n tries, not n squared.
        int& n = next_.try_emplace(stem, 2).first->second;
        for (;; ++n) {
            const std::string suffix = "-" + std::to_string(n);
            std::string name = stem.substr(0, MAX_NAME - suffix.size()) + suffix;
            if (taken_.insert(name).second) {
                ++n;
                return name;
            }
        }
    }

private:
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, int> next_;  // by stem: the suffix its next repeat tries first
};

// The CSV file names of one scenario's fixtures, by their refs: "CATEGORY-KEY" made safe and
// numbered on repeat. A name depends only on the refs before it in the scenario, and scenarios
// mostly write the same boundaries in the same order, so while a scenario's refs follow those
// of one met before, its names are that one's, neither made nor claimed again.
class CsvNames {
public:
    void begin_scenario() {
        if (!following_) known_ = std::move(made_);
        made_.clear();
        following_ = true;
        at_ = 0;
        taken_ = {};
    }

    const std::string& name(const analysis::BoundaryRef& ref) {
        if (following_ && at_ < known_.size() && known_[at_].category == ref.category && known_[at_].key == ref.key) {
            return known_[at_++].name;
        }
        if (following_) {
            // From here on the names are claimed, past those the scenario already took.
            following_ = false;
            made_.assign(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(at_));
            for (const auto& earlier : made_) taken_.claim(earlier.name);
        }
        made_.push_back({ref.category, ref.key, taken_.claim(safe_file_name(ref.category + "-" + ref.key))});
        return made_.back().name;
    }

private:
    struct Named {
        std::string category, key, name;
    };
    std::vector<Named> known_;  // the names of a scenario met before
    std::vector<Named> made_;   // of this one, once it leaves `known_`
    bool following_ = false;
    std::size_t at_ = 0;  // of the refs in `known_` this scenario has followed
    NameSet taken_;
};

// The fixture's CSV text in `out`: its layout's columns (a repeated one once), then one row per
// record with the cell of each column, empty where the row has none. Rows over the header's
// own column list are written from their cells.
void fixture_csv(std::string& out, const BoundaryFixture& fixture) {
    out.clear();
    const auto& layout = *fixture.layout;
    const auto& first = fixture.sequence.empty() ? nullptr : fixture.sequence.front().columns();
    const generators::data::RowColumns* shared = first && first->lists(layout) ? first.get() : nullptr;
    std::vector<std::string> own;
    if (!shared) {
        std::set<std::string> seen;
        for (const auto& spec : layout)
            if (seen.insert(spec.column).second) own.push_back(spec.column);
    }
    const std::vector<std::string>& columns = shared ? shared->names : own;
    support::append_csv_row(out, columns);
    std::vector<std::string> cells;
    for (const auto& row : fixture.sequence) {
        if (shared && row.columns().get() == shared) {
            support::append_csv_row(out, row.cells());
            continue;
        }
        cells.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string* cell = row.find(columns[i]);
            cells[i] = cell ? *cell : std::string();
        }
        support::append_csv_row(out, cells);
    }
}

// A file of the bundle that could not be written; the text names it and the reason.
struct WriteFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

WriteFailure cannot_write(const std::string& path) {
    return WriteFailure("cannot write " + shown(path) + ": " + std::strerror(errno));
}

// Writes `text` as the new file `path` of a bundle's fresh directory. The directory takes the
// place of the old bundle whole once every file is written, so a file needs no temporary name
// and rename of its own (which cost more than the writing for a bundle of many small CSVs).
// Written straight to the file: a stream per file costs more than the file's few bytes.
void write_text(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw cannot_write(path);
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            throw cannot_write(path);
        }
        written += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0) throw cannot_write(path);
}

// Writes a bundle's files under `dir`, which does not exist yet, as its scenarios are made:
// bundle.json piece by piece, each fixture's CSV file as soon as it is built, plan.json at the
// end. Nothing of a written fixture is kept but the counts of its summary line.
class BundleFiles final : public ScenarioLines {
public:
    explicit BundleFiles(fs::path dir) : dir_(std::move(dir)), json_path_((dir_ / "bundle.json").string()) {
        fs::create_directory(dir_);
        json_.open(json_path_, std::ios::binary);
        check();
    }

    void begin(const FixtureBundle& bundle, const Scenario& head) override {
        open(bundle);
        ScenarioLines::begin(bundle, head);
        writer_.begin_scenario(head);
        const std::string stem = fmt::format("{:02d}-{}", number() + 1, head.name);
        scenario_dir_ = (dir_ / scenario_dirs_.claim(safe_file_name(stem))).string();
        files_.begin_scenario();
        made_ = false;
    }
    void fixture(BoundaryFixture&& fixture) override {
        writer_.fixture(fixture);
        write_csv(fixture);
    }
    std::unique_ptr<generators::rigmaker::FixturePreparer> preparer() override {
        return std::make_unique<generators::rigmaker::FixtureJsonPreparer>(writer_.layout_texts());
    }
    void prepared(BoundaryFixture&& fixture, std::string_view json) override {
        writer_.fixture_text(json);
        write_csv(fixture);
    }
    void end(std::vector<generators::data::Expectation> expectations) override {
        writer_.end_scenario(expectations);
        check();
        count_end(expectations.size());
    }
    void prepared_end(const std::vector<std::string>& made, std::size_t count,
                      std::vector<generators::data::Expectation> more) override {
        writer_.end_scenario(made, more);
        check();
        count_end(count + more.size());
    }

    // Ends bundle.json and writes plan.json; gives the number of CSV files.
    std::size_t finish(const FixtureBundle& bundle, const generators::scenarios::ScenarioPlan& plan) {
        open(bundle);
        writer_.finish(bundle);
        json_ << "\n";
        json_.close();
        check();
        write_plan(bundle, plan);
        return csvs_;
    }

private:
    // After the fixture's JSON: its counts and its CSV file.
    void write_csv(const BoundaryFixture& fixture) {
        count(fixture);
        check();
        if (!fixture.layout) return;
        if (!made_) fs::create_directory(scenario_dir_);
        made_ = true;
        const std::string& name = files_.name(fixture.ref);
        fixture_csv(csv_, fixture);
        write_text(scenario_dir_ + "/" + name + ".csv", csv_);
        ++csvs_;
    }
    // The bundle's head, written once before its first scenario.
    void open(const FixtureBundle& bundle) {
        if (begun_) return;
        begun_ = true;
        writer_.begin(bundle);
    }
    void check() {
        if (!json_) throw cannot_write(json_path_);
    }
    // plan.json as the indented text of the plan's to_dict, written a scenario at a time from its
    // records; its coverage is the bundle's scenario coverage, already made from the same plan.
    void write_plan(const FixtureBundle& bundle, const generators::scenarios::ScenarioPlan& plan) const {
        const std::string path = (dir_ / "plan.json").string();
        std::ofstream out(path, std::ios::binary);
        std::string text;
        support::JsonTextWriter json(text, 0, &out);
        json.open('{');
        json.key("scenarios");
        json.open('[');
        for (const auto& scenario : plan.scenarios) {
            json.item();
            scenario.write_json(json);
        }
        json.close(']');
        json.key("coverage");
        if (bundle.scenario_coverage) {
            json.value(*bundle.scenario_coverage);
        } else {
            json.value(plan.coverage.to_dict());
        }
        json.close('}');
        json.raw("\n");
        json.flush();
        out.close();
        if (!out) throw cannot_write(path);
    }

    fs::path dir_;
    std::string json_path_;
    std::ofstream json_;
    generators::data::BundleJsonWriter writer_{json_};
    bool begun_ = false;
    std::size_t csvs_ = 0;
    NameSet scenario_dirs_;
    std::string scenario_dir_;  // of the scenario being written, made with its first CSV file
    CsvNames files_;            // in it
    bool made_ = false;
    std::string csv_;  // the text of the last CSV file, its room kept for the next
};

// Writes the bundle whole or not at all: `fill` writes it into a new directory beside `dir`,
// which then takes the place of `dir` (an earlier bundle there is replaced as a whole). A `dir`
// that holds anything but a bundle is left alone and refused before `fill` runs.
void replace_bundle(const fs::path& dir, const std::function<void(const fs::path&)>& fill) {
    const std::string shown_dir = shown(dir.string());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(dir, error);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_directory(status)) {
        throw WriteFailure("cannot write " + shown_dir + ": " + std::make_error_code(std::errc::not_a_directory).message());
    }
    if (exists && !fs::is_empty(dir, error) && !fs::exists(dir / "bundle.json", error)) {
        throw WriteFailure("cannot write " + shown_dir + ": the directory holds files but no fixture bundle");
    }
    const fs::path absolute = fs::absolute(dir).lexically_normal();
    const fs::path base = absolute.has_filename() ? absolute : absolute.parent_path();
    const std::string suffix = "-" + std::to_string(::getpid());
    const fs::path fresh = base.parent_path() / ("." + base.filename().string() + ".new" + suffix);
    const fs::path earlier = base.parent_path() / ("." + base.filename().string() + ".old" + suffix);
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    fs::create_directories(base.parent_path());
    try {
        fill(fresh);
        if (exists) fs::rename(base, earlier);
        try {
            fs::rename(fresh, base);
        } catch (const fs::filesystem_error&) {
            if (exists) fs::rename(earlier, base, ignored);
            throw;
        }
        fs::remove_all(earlier, ignored);
    } catch (...) {
        fs::remove_all(fresh, ignored);
        throw;
    }
}

}  // namespace

std::string safe_file_name(std::string_view text) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size() && count < MAX_NAME; ++count) {
        const char32_t c = support::next_code_point(text, pos);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        out += keep ? static_cast<char>(c) : '_';
    }
    return out.empty() ? "_" : out;
}

void FixturesCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Plan test scenarios and generate fixture bundles for a COBOL program");
    subcommand->add_option("file", file, "COBOL source file")->required();
    output_option = subcommand->add_option("-o,--output", output_dir,
                                           "Write bundle.json, plan.json and one CSV per data fixture to this directory");
    // Refused rather than clamped when it does not fit.
    const CLI::Validator signed_64_bits(
        [](std::string& text) -> std::string {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            (void)end;
            return error == std::errc::result_out_of_range ? "the seed is out of range (a signed 64-bit integer)"
                                                           : std::string();
        },
        "INT64");
    seed_option = subcommand->add_option("--seed", seed, "Bundle seed (drawn and printed when not given)")
                      ->check(signed_64_bits);
    copybooks.attach(*subcommand);
}

CommandOutcome FixturesCommand::fixtures() const {
    CommandOutcome outcome;
    outcome.status = for_file(file, outcome.err, [&] {
        auto index = load_index(file, copybooks, outcome, max_diagnostics);
        if (!index) return outcome.status;
        std::string parent = fs::path(file).parent_path().string();
        if (parent.empty()) parent = ".";
        ProgramFixtureGenerator generator;
        auto analyzed = generator.analyze_indexed(std::move(*index), std::vector{parent});
        const std::optional<std::int64_t> given =
            seed_option && seed_option->count() > 0 ? std::optional(seed) : std::nullopt;
        const generators::rigmaker::ScenarioRun run{.mode = "all", .seed = given};
        if (!output_option || output_option->count() == 0) {
            ScenarioLines lines;
            const auto planned = generator.generate_planned(*analyzed.ast, analyzed.index, analyzed.report, run, lines);
            outcome.out = summary(planned.bundle, lines.lines());
            return outcome.status;
        }
        try {
            std::string written;
            replace_bundle(output_dir, [&](const fs::path& fresh) {
                BundleFiles files(fresh);
                auto planned = generator.generate_planned(*analyzed.ast, analyzed.index, analyzed.report, run, files);
                const std::size_t csvs = files.finish(planned.bundle, *planned.plan);
                written = summary(planned.bundle, files.lines()) +
                          fmt::format("wrote bundle.json, plan.json and {} CSV files to {}\n", csvs, shown(output_dir));
            });
            outcome.out = std::move(written);
            return outcome.status;
        } catch (const fs::filesystem_error& error) {
            outcome.err += fmt::format("ferrowick: cannot write {}: {}\n", shown(output_dir), error.code().message());
        } catch (const WriteFailure& failure) {
            outcome.err += fmt::format("ferrowick: {}\n", failure.what());
        }
        return EXIT_CANNOT_READ;
    });
    return outcome;
}

int FixturesCommand::run() const { return print_outcome(fixtures()); }

}  // namespace ferrowick::cli
