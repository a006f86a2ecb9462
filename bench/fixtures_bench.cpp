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

constexpr int FILES = 20;

// Twenty files read with AT END; paragraphs that ACCEPT two fields of their own and branch
// on them (IF/ELSE and a two-WHEN EVALUATE), READ one of the files and now and then run an
// SQL SELECT or CALL a subprogram; the first paragraph of each file branches on its record.
// Arms on distinct fields merge, so the scenarios stay few while boundaries and arms are
// many.
std::string boundary_program(std::size_t target_lines) {
    bench::CardDeck deck("FIXBENCH");
    const auto add = [&](const std::string& text) { deck.add(text); };
    for (const char* line : {"IDENTIFICATION DIVISION.", "PROGRAM-ID. FIXBENCH.", "ENVIRONMENT DIVISION.",
                             "INPUT-OUTPUT SECTION.", "FILE-CONTROL."})
        add(line);
    for (int f = 0; f < FILES; ++f)
        add("    SELECT FILE-" + std::to_string(f) + " ASSIGN TO DD" + std::to_string(f) + " FILE STATUS IS FS-" +
            std::to_string(f) + ".");
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (int f = 0; f < FILES; ++f) {
        const std::string n = std::to_string(f);
        add("FD  FILE-" + n + ".");
        add("01  REC-" + n + ".");
        add("    05  R" + n + "-ID     PIC 9(8).");
        add("    05  R" + n + "-NAME   PIC X(20).");
        add("    05  R" + n + "-AMT    PIC S9(7)V99.");
        add("    05  R" + n + "-CODE   PIC X.");
        add("    05  R" + n + "-DATE   PIC 9(8).");
    }
    add("WORKING-STORAGE SECTION.");
    for (int f = 0; f < FILES; ++f) add("01  FS-" + std::to_string(f) + "  PIC XX.");
    add("01  WS-EOF      PIC X.");
    add("01  WS-RATE     PIC S9(3)V99.");
    add("01  WS-TOTAL    PIC S9(9)V99.");
    const std::size_t paragraphs = target_lines / 24;
    for (std::size_t i = 0; i < paragraphs; ++i) {
        const std::string id = std::to_string(i);
        add("01  WS-QTY-" + id + "   PIC 9(4).");
        add("01  WS-KIND-" + id + "  PIC X(2).");
    }
    add("PROCEDURE DIVISION.");
    add("MAIN-PARA.");
    for (int f = 0; f < FILES; ++f) add("    OPEN INPUT FILE-" + std::to_string(f));
    add("    PERFORM P0-PARA");
    add("    DISPLAY WS-TOTAL");
    add("    STOP RUN.");
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string id = std::to_string(i % paragraphs);
        const std::string f = std::to_string(i % FILES);
        add("P" + std::to_string(i) + "-PARA.");
        add("    ACCEPT WS-QTY-" + id);
        add("    ACCEPT WS-KIND-" + id);
        add("    IF WS-QTY-" + id + " > " + std::to_string(i % 900 + 10));
        add("        ADD 1 TO WS-TOTAL");
        add("    ELSE");
        add("        SUBTRACT 1 FROM WS-TOTAL");
        add("    END-IF");
        add("    EVALUATE WS-KIND-" + id);
        add("        WHEN 'AA' ADD 2 TO WS-TOTAL");
        add("        WHEN 'BB' ADD 3 TO WS-TOTAL");
        add("    END-EVALUATE");
        add("    READ FILE-" + f + " AT END MOVE 'Y' TO WS-EOF END-READ");
        if (i < FILES) {
            add("    IF R" + f + "-CODE = 'X'");
            add("        ADD R" + f + "-AMT TO WS-TOTAL");
            add("    END-IF");
        }
        if (i % 10 == 0) {
            add("    EXEC SQL SELECT RATE INTO :WS-RATE FROM RATES");
            add("        WHERE ID = :R" + f + "-ID END-EXEC");
            add("    CALL 'SUBPGM' USING REC-" + f);
        }
        add("    PERFORM P" + std::to_string(i + 1) + "-PARA.");
    }
    add("P-LAST-PARA.");
    add("    CONTINUE.");
    return deck.text();
}

using bench::Subject;

const std::vector<Subject>& subjects() {
    static const std::vector<Subject> all = bench::chain_subjects("boundaries-50000", boundary_program(50000));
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
