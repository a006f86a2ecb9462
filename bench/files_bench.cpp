// The file and data-access analyses and both flowchart generators on the three largest NIST
// programs (when the corpus is present), on a generated 50,000-line batch program with file
// statements, and, for the I/O sequence walk, on a PERFORM hierarchy of depth 20 whose every
// level performs the next one twice (2^20 leaf runs for a walk without memory of performed
// ranges). Compare the time per statement across rows: each should stay near linear.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchkit.h"
#include "ferrowick/analysis/accessgrid.h"
#include "ferrowick/analysis/fileorder.h"
#include "ferrowick/analysis/filetrace.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

// Builds one paragraph per level: with depth 2, L0 performs L1 twice, L1 performs L2 twice, and L2
// holds the file statements. Each extra level adds one paragraph to the text but doubles the leaf
// runs reached through the PERFORMs.
std::string hierarchy_program(int depth) {
    std::string text = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. TREE.\n       PROCEDURE DIVISION.\n";
    for (int level = 0; level < depth; ++level) {
        const std::string next = "L" + std::to_string(level + 1);
        text += "       L" + std::to_string(level) + ".\n           PERFORM " + next + ".\n           PERFORM " + next +
                ".\n";
    }
    // The loop stops at the paragraph before the leaf, whose PERFORMs already name it. Depth 0
    // gives the leaf alone.
    text += "       L" + std::to_string(depth) + ".\n           OPEN INPUT F.\n           READ F.\n           CLOSE F.\n";
    return text;
}

// The report is kept beside the program so that the flowchart benchmarks time generation without
// the control-flow analysis it needs.
struct Subject {
    std::string name;
    std::shared_ptr<models::CobolProgram> program;
    analysis::RoutegraphReport report;
};

// Built on the first call and then shared, so a benchmark's argument is a position in this list.
// An absent corpus file takes no slot: with none of the three present, the generated program is at
// 0 and the hierarchy at 1.
const std::vector<Subject>& subjects() {
    static const std::vector<Subject> all = [] {
        std::vector<Subject> out;
        auto add = [&](std::string name, std::shared_ptr<models::CobolProgram> program) {
            if (!program) return;
            // The report must be made before the next line moves the program away.
            auto report = analysis::RoutegraphAnalyzer().analyze(*program);
            out.push_back({std::move(name), std::move(program), std::move(report)});
        };
        const std::filesystem::path nist = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
        for (const char* file : {"NC105A.CBL", "NC218A.CBL", "IX209A.CBL"}) {
            if (std::filesystem::exists(nist / file)) add(file, parse_cobol_file(nist / file).ast);
        }
        add("generated-50000", parse_cobol(bench::program(50000)).ast);
        add("hierarchy-20x2", parse_cobol(hierarchy_program(20)).ast);
        return out;
    }();
    return all;
}

// The bounds check makes the first call to subjects(), so parsing and the reports stay outside the
// timed loop.
template <class Run>
void run_on_subject(benchmark::State& state, Run&& run) {
    const auto index = static_cast<std::size_t>(state.range(0));
    if (index >= subjects().size()) {
        state.SkipWithError("program not available");
        return;
    }
    const Subject& subject = subjects()[index];
    const auto statements = static_cast<double>(subject.program->get_all_statements()->size());
    for (auto _ : state) benchmark::DoNotOptimize(run(subject));
    state.SetLabel(subject.name);
    state.counters["statements"] = statements;
    // The rate flag gives statements times iterations over elapsed time, and the inversion turns
    // that into seconds per statement: 50,000 statements in 10 ms per iteration give 2e-7, which
    // is 200 ns.
    state.counters["ns_per_statement"] = benchmark::Counter(
        statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fileorder(benchmark::State& state) {
    run_on_subject(state, [](const Subject& s) { return analysis::FileorderAnalyzer().analyze(*s.program); });
}
void BM_Accessgrid(benchmark::State& state) {
    // The CSV text is built inside the timed call, so its cost counts along with the analysis.
    run_on_subject(state, [](const Subject& s) { return analysis::AccessgridGenerator().analyze(*s.program).to_csv(); });
}
void BM_Filetrace(benchmark::State& state) {
    run_on_subject(state, [](const Subject& s) { return analysis::Filetrace().analyze(*s.program).to_json(); });
}
void BM_MermaidFlowchart(benchmark::State& state) {
    // Reads only the stored report, yet the time is still divided by the program's statement
    // count.
    run_on_subject(state, [](const Subject& s) { return generators::MermaidFlowchartGenerator().generate(s.report); });
}
void BM_DotFlowchart(benchmark::State& state) {
    run_on_subject(state, [](const Subject& s) { return generators::DotFlowchartGenerator().generate(s.report); });
}

// Both ends are included, so this gives five runs, one for each subject of a full list. It must
// grow when a subject is added.
#define FILE_SUBJECTS DenseRange(0, 4)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Fileorder)->FILE_SUBJECTS;
BENCHMARK(BM_Accessgrid)->FILE_SUBJECTS;
BENCHMARK(BM_Filetrace)->FILE_SUBJECTS;
BENCHMARK(BM_MermaidFlowchart)->FILE_SUBJECTS;
BENCHMARK(BM_DotFlowchart)->FILE_SUBJECTS;
#undef FILE_SUBJECTS

}  // namespace
