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
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        ParseResult result = parse_cobol(source, {.filename = "PARSEBEN.cbl"});
        model_bytes = static_cast<double>(mallinfo2().uordblks - before);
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

}  // namespace
