// Fixture generation in mode "all" (extraction, control flow, planning, every scenario's
// fixtures and the folded expectations) on the largest NIST program and on a generated
// 50,000-line program with many boundaries and branch arms: bundles and cells per second,
// the memory the bundle holds and the process's peak resident size. The bundle grows as
// scenarios x boundaries x rows x columns; compare the cells per second across the two.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcards.h"
#include "chainsubjects.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

using bench::Subject;

const std::vector<Subject>& subjects() {
    static const std::vector<Subject> all = bench::chain_subjects("boundaries-50000", bench::boundary_program(50000));
    return all;
}

std::size_t cells_of(const generators::data::FixtureBundle& bundle) {
    std::size_t cells = 0;
    for (const auto& scenario : bundle.scenarios)
        for (const auto& fixture : scenario.fixtures)
            for (const auto& row : fixture.sequence) cells += row.size();
    return cells;
}

void BM_FixturesModeAll(benchmark::State& state) {
    const auto at = static_cast<std::size_t>(state.range(0));
    if (at >= subjects().size() || !subjects()[at].program) {
        state.SkipWithError("program not available");
        return;
    }
    const Subject& s = subjects()[at];
    const generators::rigmaker::ProgramFixtureGenerator generator;
    std::size_t cells = 0, scenarios = 0, fixtures = 0;
    double arms = 0;
    double bundle_bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto bundle = generator.generate_with_scenarios(*s.program, *s.index, s.boundaries, {.mode = "all", .seed = 42});
        bundle_bytes = static_cast<double>(mallinfo2().uordblks - before);
        cells = cells_of(bundle);
        scenarios = bundle.scenarios.size();
        arms = bundle.scenario_coverage ? (*bundle.scenario_coverage)["total_arms"].get<double>() : 0;
        fixtures = 0;
        for (const auto& scenario : bundle.scenarios) fixtures += scenario.fixtures.size();
        benchmark::DoNotOptimize(bundle);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetLabel(s.name);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells));
    state.counters["boundaries"] = static_cast<double>(s.boundaries.boundaries.size());
    state.counters["arms"] = arms;
    state.counters["scenarios"] = static_cast<double>(scenarios);
    state.counters["fixtures"] = static_cast<double>(fixtures);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["bundles_per_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bundle_MiB"] = bundle_bytes / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_FixturesModeAll)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
