// The I/O sequence walk on N paragraphs in one PERFORM cycle (each performs the next, the last
// the first), 1k, 10k and 100k paragraphs, with the files opened, read and closed around the
// cycle by the main line, and (`reads`) read in every paragraph of the cycle as well. Every performance of the cycle reaches a running range, so a walk
// that replays performances by the ranges running at the time does N^2 work; compare the
// time per paragraph across the three rows: it should stay flat.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ferrowick/analysis/fileorder.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

// `reads`: each paragraph of the cycle also reads the file, so no range of it is inert.
std::string cycle_program(int paragraphs, bool reads = false) {
    std::string text = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. CYCLE.\n       PROCEDURE DIVISION.\n"
                       "           OPEN INPUT F.\n           PERFORM P0.\n           READ F.\n           CLOSE F.\n"
                       "           STOP RUN.\n";
    for (int i = 0; i < paragraphs; ++i) {
        text += "       P" + std::to_string(i) + ".\n           MOVE 1 TO X.\n";
        if (reads) text += "           READ F.\n";
        text += "           PERFORM P" + std::to_string((i + 1) % paragraphs) + ".\n";
    }
    return text;
}

void BM_FileorderPerformCycle(benchmark::State& state, bool reads) {
    const auto paragraphs = static_cast<int>(state.range(0));
    const auto program = parse_cobol(cycle_program(paragraphs, reads)).ast;
    if (!program) {
        state.SkipWithError("the program did not parse");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(analysis::FileorderAnalyzer().analyze(*program));
    state.counters["paragraphs"] = paragraphs;
    state.counters["ns_per_paragraph"] = benchmark::Counter(
        paragraphs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_FileorderPerformCycle, inert, false)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileorderPerformCycle, reads, true)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
