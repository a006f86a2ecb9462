// The coverage reporter on large inputs: reading a catalog of N variations, and taking in N test
// results and generating the artefact. The time per variation stays flat when both are linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ferrowick/analysis/accesstally.h"
#include "ferrowick/support/json.h"

namespace {

using ferrowick::Json;
using ferrowick::analysis::Accesstally;

constexpr const char* VERBS[] = {"OPEN", "CLOSE", "READ", "WRITE", "REWRITE", "DELETE", "START", "UNLOCK"};

// Variation ids made of letters only: "READ-SEQ-" and the number in letters.
std::string id_of(std::size_t n) {
    // Base 26 with the lowest digit first: 0 gives "A", 25 gives "Z", 26 gives "AB" and 27 gives
    // "BB". The loop tests at its end so that 0 still yields a letter, and different numbers give
    // different ids.
    std::string letters;
    do {
        letters += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n != 0);
    // The verb follows from the number of letters, so ids of equal length share one: 0 becomes
    // "CLOSE-SEQ-A" and 26 becomes "READ-SEQ-AB".
    return std::string(VERBS[letters.size() % 8]) + "-SEQ-" + letters;
}

// A catalog and a results file of `count` variations and tests, written once per size.
std::filesystem::path inputs(std::size_t count) {
    // The process id keeps runs going on at the same time apart, and each size has a directory of
    // its own below it.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("ferrowick-accesstally-bench-" + std::to_string(::getpid())) /
                                      std::to_string(count);
    // Removed when the benchmark program ends.
    static const struct Cleanup {
        // Holds the parent of the first size's directory, which all sizes share, so one removal at
        // exit covers them all.
        std::filesystem::path dir;
        ~Cleanup() {
            // The error_code overload reports a failed removal without throwing; an exception
            // leaving this destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir.parent_path()};
    // results.json is written after the catalog's rows, so finding it means an earlier call has
    // already made both files.
    if (std::filesystem::exists(dir / "results.json")) return dir;
    std::filesystem::create_directories(dir);
    std::ofstream catalog(dir / "catalog.csv");
    catalog << "id,verb,file_organization,access_mode,qualifiers,status,requires_fd_clauses,ibm_reference,notes\n";
    Json tests = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = id_of(i);
        // The verb column is the id up to its first dash. The qualifiers are quoted because they
        // contain a comma, and the closing comma leaves the notes empty.
        catalog << id << "," << id.substr(0, id.find('-')) << ",SEQUENTIAL,SEQUENTIAL,\"AT END, NOT AT END\",PENDING,"
                << (i % 2 ? "true" : "false") << ",Language Reference,\n";
        // The variation id stands in brackets at the end of the test id. Every tenth test fails,
        // starting with the first: 2,500 of 25,000.
        tests.push_back({{"id", "tests/unit/test_io.py::test_case[" + id + "]"},
                         {"status", i % 10 == 0 ? "failed" : "passed"},
                         {"duration", 0.001}});
    }
    std::ofstream(dir / "results.json") << ferrowick::support::dumps(Json{{"tests", tests}});
    return dir;
}

void BM_LoadCatalog(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path dir = inputs(count);
    Accesstally reporter((dir / "catalog.csv").string(), "schema.json");
    // The input files are made before this loop, so only reading the catalog is timed.
    for (auto _ : state) {
        reporter.load_catalog();
        benchmark::DoNotOptimize(reporter.variations.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadCatalog)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IntakeAndGenerate(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path dir = inputs(count);
    Accesstally reporter((dir / "catalog.csv").string(), "schema.json");
    reporter.load_catalog();
    for (auto _ : state) {
        reporter.load_testrun_results((dir / "results.json").string());
        const auto artifact = reporter.generate_artifact();
        benchmark::DoNotOptimize(artifact.covered_variations);
        // Reports an error when no result matched a variation, as the time would then say nothing
        // about coverage work.
        if (artifact.covered_variations == 0) state.SkipWithError("nothing covered");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IntakeAndGenerate)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
