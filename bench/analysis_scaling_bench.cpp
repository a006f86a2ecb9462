// How `analyze` (every analysis with its JSON report, written as `analyze --json` writes it), both
// flowcharts and `fixtures` (mode "all", bundle.json written as it is made) grow with the program, on generated shapes of N paragraphs (1k, 10k, 100k):
//   - cycle: each paragraph reads a file and PERFORMs the next, the last the first;
//   - goto_web: each paragraph jumps to three others (GO TO ... DEPENDING ON) or falls on;
//   - chain: each paragraph reads a file and PERFORMs the next, the last one stops;
//   - diamond: each paragraph reads a file and PERFORMs the next two;
//   - clones: paragraphs that are exact copies of each other, and copies up to renaming;
//   - files: a file per paragraph, opened, read and closed there, the main line PERFORMs each;
//   - branches: IF and EVALUATE in every paragraph, each arm moving or displaying.
// Linear growth shows as a flat ns_per_paragraph across the sizes of one shape. peak_rss_MiB is
// the process's peak resident size while the program was parsed and run (on Linux the peak is
// reset before each; elsewhere it is the peak so far); only the program at hand is kept.
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "bundlestream.h"
#include "measures.h"
#include "scalingshapes.h"
#include "commands/analyze.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/data/bundle.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"

namespace {

using namespace ferrowick;
using namespace ferrowick::bench;

// The program of (shape, size), parsed when another one was kept before (or the kept one was
// taken); the peak resident size is reset after the old one is freed, before the new one is
// parsed.
std::shared_ptr<models::CobolProgram>& kept_subject(Shape shape, std::int64_t size) {
    static std::pair<int, std::int64_t> key{-1, 0};
    static std::shared_ptr<models::CobolProgram> kept;
    const bool fresh = !kept || key != std::pair<int, std::int64_t>{shape, size};
    if (fresh) kept.reset();
    bench::reset_peak();  // the old program's pages go back, so the new peak starts low
    if (fresh) {
        kept = parse_cobol(shape_program(shape, static_cast<std::size_t>(size))).ast;
        key = {shape, size};
    }
    return kept;
}

std::shared_ptr<models::CobolProgram> shared_subject(Shape shape, std::int64_t size) {
    return kept_subject(shape, size);
}

models::CobolProgram& subject(Shape shape, std::int64_t size) { return *shared_subject(shape, size); }

void count(benchmark::State& state, std::size_t output_bytes) {
    const auto paragraphs = static_cast<double>(state.range(1));
    state.counters["ns_per_paragraph"] =
        benchmark::Counter(paragraphs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["output_bytes"] = static_cast<double>(output_bytes);
    state.counters["peak_rss_MiB"] = bench::peak_mib();
}

void BM_AnalyzeScaling(benchmark::State& state) {
    models::CobolProgram& program = subject(static_cast<Shape>(state.range(0)), state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // As `analyze --json` writes a program: each section as it is made.
        bench::ByteCount counter;
        std::ostream out(&counter);
        std::string buffer;
        support::JsonTextWriter json(buffer, 0, &out);
        json.open('{');
        cli::write_program_report(program, json);
        json.close('}');
        json.flush();
        bytes = counter.bytes;
        benchmark::DoNotOptimize(bytes);
    }
    count(state, bytes);
}

template <class Generator>
void BM_FlowchartScaling(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // As the flowchart command draws: the dynamic CALL targets first, then the graph, and
        // the chart from the report alone, the parsed program freed before its text is made
        // (the program is taken from the cache, so the next run parses it again).
        state.PauseTiming();
        auto program = std::move(kept_subject(shape, state.range(1)));
        state.ResumeTiming();
        analysis::DynamicCallAnalyzer().analyze(*program);
        const auto report = analysis::RoutegraphAnalyzer().analyze(*program);
        program.reset();
        bytes = Generator().generate(report).size();
        benchmark::DoNotOptimize(bytes);
    }
    count(state, bytes);
}

void BM_FixturesShapeScaling(benchmark::State& state) {
    const auto program = shared_subject(static_cast<Shape>(state.range(0)), state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // As the fixtures command does: layout index, touchpoints, then each scenario written as it is made.
        auto index = generators::data::StoragemapIndex::build(program);
        const auto report = analysis::EdgeledgerAnalyzer().analyze(*program, index);
        bench::ByteCount counter;
        std::ostream out(&counter);
        generators::data::BundleJsonWriter writer(out);
        BundleJsonStream stream(writer);
        const auto planned = generators::rigmaker::ProgramFixtureGenerator().generate_planned(
            *program, index, report, {.mode = "all", .seed = 42}, stream);
        stream.finish(planned.bundle);
        bytes = counter.bytes;
        benchmark::DoNotOptimize(bytes);
    }
    count(state, bytes);
}

void shapes(benchmark::internal::Benchmark* b) {
    for (int shape = CYCLE; shape <= BRANCHES; ++shape) {
        for (std::int64_t paragraphs : {1'000, 10'000, 100'000}) b->Args({shape, paragraphs});
    }
    b->ArgNames({"shape", "paragraphs"});
}

}  // namespace

BENCHMARK(BM_AnalyzeScaling)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlowchartScaling<generators::MermaidFlowchartGenerator>)
    ->Apply(shapes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FlowchartScaling<generators::DotFlowchartGenerator>)
    ->Apply(shapes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FixturesShapeScaling)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
