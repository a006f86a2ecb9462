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

#include "benchcards.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/profiling.h"
#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/profiler.h"

namespace {

using namespace ferrowick;

std::string generate_program(std::size_t target_lines) {
    ferrowick::bench::CardDeck deck("PARSEBEN");
    const auto add = [&](const std::string& text) { deck.add(text); };
    add("IDENTIFICATION DIVISION.");
    add("PROGRAM-ID. PARSEBEN.");
    add("ENVIRONMENT DIVISION.");
    add("INPUT-OUTPUT SECTION.");
    add("FILE-CONTROL.");
    for (int f = 0; f < 20; ++f) {
        add("    SELECT FILE-" + std::to_string(f) + " ASSIGN TO DD" + std::to_string(f));
        add("        ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC");
        add("        RECORD KEY IS FK-" + std::to_string(f) + " FILE STATUS IS FS-" + std::to_string(f) + ".");
    }
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (int f = 0; f < 20; ++f) {
        add("FD  FILE-" + std::to_string(f) + " RECORD CONTAINS 80 CHARACTERS.");
        add("01  FILE-REC-" + std::to_string(f) + ".");
        add("    05  FK-" + std::to_string(f) + "    PIC X(10).");
        add("    05  FILLER  PIC X(70).");
    }
    add("WORKING-STORAGE SECTION.");
    for (int f = 0; f < 20; ++f) add("01  FS-" + std::to_string(f) + "  PIC XX.");
    const std::size_t data_lines = target_lines / 3;
    for (std::size_t i = 0; deck.size() < data_lines; ++i) {
        const std::string id = std::to_string(i);
        add("01  WS-RECORD-" + id + ".");
        add("    05  WS-NAME-" + id + "        PIC X(30) VALUE 'NAME " + id + "'.");
        add("    05  WS-AMOUNT-" + id + "      PIC S9(7)V99 COMP-3 VALUE ZERO.");
        add("    05  WS-EDITED-" + id + "      PIC ZZ,ZZZ,ZZ9.99-.");
        add("    05  WS-CODE-" + id + "        PIC XX VALUE SPACES.");
        add("        88  WS-CODE-OK-" + id + "   VALUE 'OK' 'OX' THRU 'OZ'.");
        add("    05  WS-TABLE-" + id + " OCCURS 10 TIMES INDEXED BY WS-IX-" + id + ".");
        add("        10  WS-CELL-" + id + "    PIC 9(4) COMP.");
    }
    add("PROCEDURE DIVISION.");
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string id = std::to_string(i);
        const std::string file = std::to_string(i % 20);
        add("P" + id + "-PARA.");
        add("    MOVE WS-NAME-" + id + " TO WS-EDITED-" + id);
        add("    COMPUTE WS-AMOUNT-" + id + " = WS-AMOUNT-" + id + " * 1.05 + 12");
        add("    IF WS-CODE-OK-" + id + " AND WS-AMOUNT-" + id + " > 100.50");
        add("        DISPLAY 'AMOUNT ' WS-AMOUNT-" + id);
        add("    ELSE");
        add("        READ FILE-" + file + " KEY IS FK-" + file);
        add("            INVALID KEY PERFORM P0-PARA");
        add("        END-READ");
        add("    END-IF");
        add("    PERFORM VARYING WS-IX-" + id + " FROM 1 BY 1 UNTIL WS-IX-" + id + " > 10");
        add("        ADD 1 TO WS-CELL-" + id + " (WS-IX-" + id + ")");
        add("    END-PERFORM.");
    }
    return deck.text();
}

// The generated programs by size, made once each.
const std::string& program(std::size_t lines) {
    static std::map<std::size_t, std::string> programs;
    auto it = programs.find(lines);
    if (it == programs.end()) it = programs.emplace(lines, generate_program(lines)).first;
    return it->second;
}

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
