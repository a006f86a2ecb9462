// The mainframe and call-interface analyses on the three largest NIST programs and on a
// generated 50,000-line program with dynamic and static CALLs, MOVEs, DL/I calls, ENTRY
// points, LINKAGE items and intrinsic functions. The parse happens once, outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchcards.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/callableservices.h"
#include "ferrowick/analysis/callargaudit.h"
#include "ferrowick/analysis/hierdbprobe.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/dialects/mainframedialect.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

// Builds the program in two parts, data items up to a quarter of the target and then paragraphs up
// to the target. The deck's size is checked only between whole groups, so the result can run
// somewhat past target_lines.
std::string generate_program(std::size_t target_lines) {
    ferrowick::bench::CardDeck deck("CALLBENC");
    const auto add = [&](const std::string& text) { deck.add(text); };
    add("IDENTIFICATION DIVISION.");
    add("PROGRAM-ID. CALLBENC.");
    add("DATA DIVISION.");
    add("WORKING-STORAGE SECTION.");
    add("01  FUNC-GU   PIC X(4) VALUE 'GU  '.");
    add("01  FUNC-GN   PIC X(4) VALUE 'GN  '.");
    const std::size_t data_lines = target_lines / 4;
    // Each pass declares one numbered set of five cards: a program name, a segment search argument
    // with its two fields, and an area. The paragraphs below refer to these sets by number.
    for (std::size_t i = 0; deck.size() < data_lines; ++i) {
        const std::string id = std::to_string(i);
        add("01  WS-PGM-" + id + "     PIC X(8) VALUE 'PGM" + id + "'.");
        add("01  SSA-" + id + ".");
        add("    05  SSA-NAME-" + id + " PIC X(8) VALUE 'SEG" + id + "'.");
        add("    05  FILLER  PIC X VALUE SPACE.");
        add("01  WS-AREA-" + id + "    PIC X(80).");
    }
    add("LINKAGE SECTION.");
    add("01  DB-PCB    PIC X(40).");
    add("01  LK-PARM   PIC X(20).");
    add("PROCEDURE DIVISION USING DB-PCB LK-PARM.");
    add("MAIN-PARA.");
    add("    ENTRY 'DLITCBL' USING DB-PCB.");
    // How many numbered sets the paragraphs may use, kept no higher than the number declared: a
    // target of 50,000 gives 12,500 data lines and (12,500 - 8) / 5 = 2,498. The lower bound of 1
    // keeps the modulo below from dividing by zero. The subtraction is unsigned, so target_lines
    // must be at least 32.
    const std::size_t pool = std::max<std::size_t>(1, (data_lines - 8) / 5);
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string id = std::to_string(i % pool);
        // Wraps round to set 0 after the last one, so a paragraph's second area is declared too:
        // with a pool of 2,498, paragraph 2,497 uses sets 2,497 and 0.
        const std::string next = std::to_string((i + 1) % pool);
        // Named by `i`, not by `id`: the data sets are used again once the pool runs out, but
        // paragraph names must stay unique.
        add("P" + std::to_string(i) + "-PARA.");
        // Gives the CALL target below a second possible value besides its VALUE clause: WS-PGM-3
        // can hold 'PGM3' or 'ALT3'. No period follows until END-IF, so the whole paragraph is one
        // sentence.
        add("    MOVE 'ALT" + id + "' TO WS-PGM-" + id);
        add("    MOVE WS-PGM-" + id + " TO WS-AREA-" + next);
        add("    CALL WS-PGM-" + id + " USING WS-AREA-" + id);
        add("    CALL 'CBLTDLI' USING FUNC-GU DB-PCB WS-AREA-" + id + " SSA-" + id);
        add("    MOVE 'SEGX' TO SSA-NAME-" + id);
        add("    CALL 'CEEGMT' USING WS-AREA-" + id + " LK-PARM");
        add("    CALL 'SUBPGM' USING BY VALUE LK-PARM");
        add("    MOVE FUNCTION UPPER-CASE(WS-AREA-" + id + ") TO WS-AREA-" + next);
        add("    IF WS-AREA-" + id + " = SPACES");
        add("        CALL 'CBLTDLI' USING FUNC-GN DB-PCB WS-AREA-" + id);
        add("    END-IF.");
    }
    // Has the same name as the literal CALL in each paragraph, so the program contains both calls
    // to SUBPGM and an entry point for it.
    add("    ENTRY 'SUBPGM' USING LK-PARM.");
    add("    GOBACK.");
    return deck.text();
}

// The programs under test, parsed once: "generated" and the three largest NIST programs.
const std::map<std::string, std::shared_ptr<models::CobolProgram>>& programs() {
    // Filled on the first call and shared by all benchmarks after that. run_on hands out the
    // programs by non-const reference, so whatever an analysis changes in a tree stays changed for
    // the benchmarks that follow.
    static const auto parsed = [] {
        std::map<std::string, std::shared_ptr<models::CobolProgram>> out;
        out["generated"] = parse_cobol(generate_program(50000)).ast;
        out["generated-12500"] = parse_cobol(generate_program(12500)).ast;
        const std::filesystem::path nist = std::filesystem::path(FERROWICK_BENCH_CORPUS_DIR) / "nist";
        for (const char* name : {"NC105A.CBL", "NC218A.CBL", "IX209A.CBL"}) {
            // A missing corpus file is left out of the map; its benchmarks are still registered,
            // and run_on then skips them.
            if (std::filesystem::exists(nist / name)) out[name] = parse_cobol_file(nist / name).ast;
        }
        return out;
    }();
    return parsed;
}

template <class Run>
void run_on(benchmark::State& state, const std::string& name, Run&& run) {
    const auto found = programs().find(name);
    // Covers both a name that is not in the map and a parse that gave no program.
    if (found == programs().end() || !found->second) {
        state.SkipWithError("program not available");
        return;
    }
    models::CobolProgram& program = *found->second;
    // Statements and nodes are counted before the timed loop and serve only the counters below.
    const auto statements = analysis::detail::statements_of(program).size();
    std::size_t nodes = 0;
    program.traverse_depth_first([&](const models::ASTNode&) { ++nodes; });
    for (auto _ : state) run(program);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["nodes"] = static_cast<double>(nodes);
    // The library multiplies this value by the iterations and divides by the time: 1,000
    // statements over 10 iterations in 2 seconds show as 5,000 per second.
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsIterationInvariantRate);
}

// This and the benchmarks below build a new analyzer in every iteration, so its construction is
// part of the time.
void BM_DynamicCallAnalyzer(benchmark::State& state, const std::string& name) {
    run_on(state, name, [](models::CobolProgram& p) { analysis::DynamicCallAnalyzer().analyze(p); });
}
void BM_Hierdbprobe(benchmark::State& state, const std::string& name) {
    run_on(state, name, [](models::CobolProgram& p) { benchmark::DoNotOptimize(analysis::Hierdbprobe().analyze(p)); });
}
void BM_Callargaudit(benchmark::State& state, const std::string& name) {
    run_on(state, name, [](models::CobolProgram& p) { benchmark::DoNotOptimize(analysis::Callargaudit().check(p)); });
}
void BM_LanguageEnvironmentAnalyzer(benchmark::State& state, const std::string& name) {
    run_on(state, name, [](models::CobolProgram& p) {
        benchmark::DoNotOptimize(analysis::LanguageEnvironmentAnalyzer().analyze(p));
    });
}

// The second argument is the label in the report; the string is the key looked up in programs()
// and must match it exactly. The last line has no semicolon because each use supplies it.
#define FERROWICK_ANALYSIS_BENCH(fn)                                                                       \
    BENCHMARK_CAPTURE(fn, generated, std::string("generated"))->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(fn, generated_12500, std::string("generated-12500"))->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(fn, NC105A, std::string("NC105A.CBL"))->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(fn, NC218A, std::string("NC218A.CBL"))->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(fn, IX209A, std::string("IX209A.CBL"))->Unit(benchmark::kMillisecond)

// The two generated sizes differ by a factor of four, so an analysis with linear cost shows about
// the same statements/s for both.
FERROWICK_ANALYSIS_BENCH(BM_DynamicCallAnalyzer);
FERROWICK_ANALYSIS_BENCH(BM_Hierdbprobe);
FERROWICK_ANALYSIS_BENCH(BM_Callargaudit);
FERROWICK_ANALYSIS_BENCH(BM_LanguageEnvironmentAnalyzer);

}  // namespace
