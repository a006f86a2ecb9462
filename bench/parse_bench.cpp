// The whole parse of a large generated batch program (12,500 to 200,000 fixed-format lines): the
// lexer pipeline, the ENVIRONMENT and DATA drivers, the PROCEDURE DIVISION and its statement
// parsers, and the model. Reports lines per second, the memory the model holds, and the
// process's peak resident size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>

#include <string>
#include <vector>

#include "benchkit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/profiling.h"
#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/profiler.h"

namespace {

using namespace ferrowick;

using ferrowick::bench::program;

std::int64_t peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ParseWholeProgram(benchmark::State& state) {
    // The time per line stays flat across sizes when the parse is linear.
    const std::string& source = program(static_cast<std::size_t>(state.range(0)));
    const auto lines = static_cast<std::int64_t>(std::count(source.begin(), source.end(), '\n'));
    double model_bytes = 0;
    std::size_t statements = 0;
    // The memory in use: the heap's arena and its separately mapped blocks, and the node pool's
    // blocks (whole, the unused end of the current one included).
    const auto heap_in_use = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd + support::nodepool::held_bytes();
    };
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        ParseResult result = parse_cobol(source, {.filename = "PARSEBEN.cbl"});
        model_bytes = static_cast<double>(heap_in_use() - before);
        statements = result.ast ? result.ast->get_all_statements()->size() : 0;
        benchmark::DoNotOptimize(result.ast);
        if (!result.errors.empty()) state.SkipWithError(result.errors.front().c_str());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["model_MiB"] = model_bytes / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
BENCHMARK(BM_ParseWholeProgram)->Arg(12500)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same parse of 50,000 lines measured from the inside: 0 with a function profiler enabled,
// 1 with allocation tracing on, 2 inside a whole ProfilerContext (both, and its result).
void BM_ParseWhileProfiling(benchmark::State& state) {
    const std::string& source = program(50000);
    const std::int64_t mode = state.range(0);
    for (auto _ : state) {
        support::FunctionProfiler profiler;
        if (mode == 0) profiler.enable();
        if (mode == 1) support::alloctrace::start();
        ProfilerContext context;
        if (mode == 2) context.enter();
        ParseResult result = parse_cobol(source, {.filename = "PARSEBEN.cbl"});
        benchmark::DoNotOptimize(result.ast);
        if (mode == 2) context.leave();
        if (mode == 1) support::alloctrace::stop();
        profiler.disable();
        if (!result.errors.empty()) state.SkipWithError(result.errors.front().c_str());
    }
    state.SetLabel(mode == 0 ? "profiler" : mode == 1 ? "tracing" : "context");
}
BENCHMARK(BM_ParseWhileProfiling)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
