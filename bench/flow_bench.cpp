// The control-flow report and the code-quality analyses on the three largest NIST programs
// (when the corpus is present), on a generated 50,000-line batch program, and on 10,000
// paragraphs chained by PERFORM with a GO TO loop through all of them. Every analysis should
// take time linear in program size plus output: compare the time per statement across rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchkit.h"
#include "ferrowick/analysis/assignfit.h"
#include "ferrowick/analysis/idlefields.h"
#include "ferrowick/analysis/redundancy.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

// Each paragraph performs its successor and then jumps to it. With 3 paragraphs, P0 leads to P1,
// P1 to P2 and P2 back to P0. A count of 1 makes P0 name itself, and 0 leaves just the headers.
std::string chain_program(int paragraphs) {
    std::string text = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. CHAIN.\n       PROCEDURE DIVISION.\n";
    for (int i = 0; i < paragraphs; ++i) {
        // The remainder closes the ring: the last paragraph gets P0 instead of a name that is
        // never defined.
        const std::string next = "P" + std::to_string((i + 1) % paragraphs);
        text += "       P" + std::to_string(i) + ".\n           PERFORM " + next + ".\n           GO TO " + next + ".\n";
    }
    return text;
}

struct Subject {
    std::string name;
    std::shared_ptr<models::CobolProgram> program;
};

// The programs, parsed once.
const std::vector<Subject>& subjects() {
    // The lambda runs once, on the first call, and the order of its insertions fixes the indexes
    // the benchmarks use.
    static const std::vector<Subject> all = [] {
        std::vector<Subject> out;
        const std::filesystem::path nist = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
        for (const char* file : {"NC105A.CBL", "NC218A.CBL", "IX209A.CBL"}) {
            // An absent file is left out and later entries move down, whereas a parse that yields
            // a null program keeps its slot.
            if (std::filesystem::exists(nist / file)) out.push_back({file, parse_cobol_file(nist / file).ast});
        }
        out.push_back({"generated-50000", parse_cobol(bench::program(50000)).ast});
        out.push_back({"chain-10000", parse_cobol(chain_program(10000)).ast});
        return out;
    }();
    return all;
}

// Hands the parsed program to the given analysis once per iteration and reports the cost per
// statement.
template <class Run>
void run_on_subject(benchmark::State& state, Run&& run) {
    const auto index = static_cast<std::size_t>(state.range(0));
    // The range test must come first, since the second test indexes the list. It also covers the
    // slots whose program is null.
    if (index >= subjects().size() || !subjects()[index].program) {
        state.SkipWithError("program not available");
        return;
    }
    const Subject& subject = subjects()[index];
    // Counted before the loop, so that collecting the statements is not timed.
    const auto statements = static_cast<double>(subject.program->get_all_statements()->size());
    // The result is a temporary, so destroying it is part of each iteration's time. DoNotOptimize
    // keeps the compiler from dropping the work.
    for (auto _ : state) benchmark::DoNotOptimize(run(*subject.program));
    state.SetLabel(subject.name);
    state.counters["statements"] = statements;
    // Inverted, the rate is time per statement in seconds: 20 ms for 40,000 statements gives 5e-7,
    // or 500 ns.
    state.counters["ns_per_statement"] = benchmark::Counter(
        statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Like the benchmarks below, it constructs its analyzer inside the timed call, so that cost is
// included.
void BM_Routegraph(benchmark::State& state) {
    run_on_subject(state, [](const models::CobolProgram& p) { return analysis::RoutegraphAnalyzer().analyze(p); });
}
void BM_Unreachables(benchmark::State& state) {
    run_on_subject(state, [](const models::CobolProgram& p) { return analysis::UnreachablesAnalyzer().analyze(p); });
}
void BM_UnusedVariables(benchmark::State& state) {
    run_on_subject(state, [](const models::CobolProgram& p) { return analysis::UnusedVariableAnalyzer().analyze(p); });
}
void BM_Redundancy(benchmark::State& state) {
    run_on_subject(state, [](const models::CobolProgram& p) { return analysis::RedundancyAnalyzer().analyze(p); });
}
void BM_Assignfit(benchmark::State& state) {
    run_on_subject(state, [](const models::CobolProgram& p) { return analysis::Assignfit().check(p); });
}

// The range includes 4, matching three corpus programs plus two generated ones. Indexes past a
// shorter list end in the skip above.
#define FLOW_SUBJECTS DenseRange(0, 4)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Routegraph)->FLOW_SUBJECTS;
BENCHMARK(BM_Unreachables)->FLOW_SUBJECTS;
BENCHMARK(BM_UnusedVariables)->FLOW_SUBJECTS;
BENCHMARK(BM_Redundancy)->FLOW_SUBJECTS;
BENCHMARK(BM_Assignfit)->FLOW_SUBJECTS;
#undef FLOW_SUBJECTS

}  // namespace
