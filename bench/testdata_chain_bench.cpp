// The solver, the constraint extraction and the constant folder. `solve` on numeric (up to 31
// digits), text and level-88 fields; extraction and fold on the largest NIST program and on a
// generated 50,000-line program of nested IF/EVALUATE decisions on READ-fed fields, with every
// paragraph PERFORMing the next (one chain through the whole program). Compare the time per
// statement across the two programs: both should be linear.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcards.h"
#include "chainsubjects.h"
#include "ferrowick/analysis/constraints.h"
#include "ferrowick/analysis/domains.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/staticeval.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;
using generators::data::FieldCategory;
using generators::data::FieldSpec;

// Times three stages of the test-data chain separately. Extraction and folding go through
// run_on_subject, which takes a program from subjects by the benchmark argument; BM_Solve needs no
// program and works on hand-built field specs. decision_program writes the generated subject: each
// paragraph adds 25 cards and the deck size is tested only between paragraphs, so none is cut
// short and the deck may end past the target. The subjects are built before the timed loop starts,
// so their cost stays out of the results.
std::string decision_program(std::size_t target_lines) {
    bench::CardDeck deck("DECIDE");
    const auto add = [&](const std::string& text) { deck.add(text); };
    for (const char* line : {"IDENTIFICATION DIVISION.", "PROGRAM-ID. DECIDE.", "ENVIRONMENT DIVISION.", "INPUT-OUTPUT SECTION.",
                             "FILE-CONTROL.", "    SELECT IN-FILE ASSIGN TO INDD.", "DATA DIVISION.", "FILE SECTION.", "FD  IN-FILE.",
                             "01  IN-REC.", "    05  IN-CODE   PIC X.", "        88  IN-OK VALUE 'Y'.", "    05  IN-AMT    PIC S9(7)V99.",
                             "    05  IN-NAME   PIC X(20).", "WORKING-STORAGE SECTION.", "01  WS-EOF  PIC X.",
                             "01  WS-TOTAL PIC S9(9)V99.", "01  WS-COUNT PIC 9(5).", "PROCEDURE DIVISION.", "MAIN-PARA.",
                             "    READ IN-FILE AT END MOVE 'Y' TO WS-EOF END-READ", "    PERFORM P0-PARA",
                             "    PERFORM P0-PARA UNTIL WS-EOF = 'Y'", "    DISPLAY WS-TOTAL WS-COUNT", "    STOP RUN."}) {
        add(line);
    }
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string id = std::to_string(i);
        add("P" + id + "-PARA.");
        add("    MOVE " + id + " TO WS-COUNT");
        add("    ADD IN-AMT TO WS-TOTAL");
        // Nested decisions, 8 levels deep.
        for (int depth = 0; depth < 8; ++depth) {
            // These IFs stay open until the matching END-IF cards below, so the EVALUATE runs only
            // when all eight hold. The limits are 1, 11 and so on up to 71: an IN-AMT of 12.50
            // passes the first two and fails the third.
            add("    IF IN-AMT > " + std::to_string(depth * 10 + 1) + " AND IN-CODE = 'Y'");
        }
        add("    EVALUATE IN-NAME");
        add("        WHEN 'A' THRU 'M' MOVE 1 TO WS-COUNT");
        add("        WHEN SPACES MOVE 2 TO WS-COUNT");
        add("        WHEN OTHER MOVE 3 TO WS-COUNT");
        add("    END-EVALUATE");
        for (int depth = 0; depth < 8; ++depth) add("    END-IF");
        add("    PERFORM P" + std::to_string(i + 1) + "-PARA.");
    }
    add("P-END-PARA.");
    add("    CONTINUE.");
    return deck.text();
}

using bench::Subject;

const std::vector<Subject>& subjects() {
    // Built on the first call and then kept, since the library may call a benchmark function
    // several times while it settles the iteration count.
    static const std::vector<Subject> all = bench::chain_subjects("decisions-50000", decision_program(50000));
    return all;
}

template <class Run>
void run_on_subject(benchmark::State& state, Run&& run) {
    const auto at = static_cast<std::size_t>(state.range(0));
    // The bounds test must come first, because the second test indexes the vector. A missing
    // program becomes a row marked with an error instead of a null dereference.
    if (at >= subjects().size() || !subjects()[at].program) {
        state.SkipWithError("program not available");
        return;
    }
    const Subject& subject = subjects()[at];
    const auto statements = static_cast<double>(subject.program->get_all_statements()->size());
    for (auto _ : state) benchmark::DoNotOptimize(run(subject));
    state.SetLabel(subject.name);
    state.counters["statements"] = statements;
    // The plain rate would be statements per second; kInvert turns it into time per statement.
    // 40,000 statements in 2 ms give 50 ns.
    state.counters["ns_per_statement"] =
        benchmark::Counter(statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ConstraintExtraction(benchmark::State& state) {
    run_on_subject(state, [](const Subject& s) { return analysis::ConstraintExtractor().extract(*s.program, *s.index, s.boundaries); });
}

void BM_ConstantFold(benchmark::State& state) {
    run_on_subject(state, [](const Subject& s) {
        // The seeds name fields that the generated IFs test: "Y" meets the IN-CODE half at every
        // level, 12.50 only the two lowest limits.
        return analysis::ConstantFolder().fold(*s.program, *s.index, {.seed_values = {{{"IN-AMT", "12.50"}, {"IN-CODE", "Y"}}}});
    });
}

// The caller works out `size`: S9(7)V99 takes 7 + 2 = 9, as neither the sign nor the implied
// decimal point takes a position. is_signed is set for text fields too.
FieldSpec spec_of(FieldCategory category, std::int64_t integer_digits, std::int64_t decimals, std::int64_t size,
                  std::vector<std::string> values = {}) {
    FieldSpec spec;
    spec.name = spec.qualified_name = "F";
    spec.category = category;
    spec.integer_digits = integer_digits;
    spec.decimal_digits = decimals;
    spec.is_signed = true;
    spec.size = size;
    spec.condition_values = std::move(values);
    return spec;
}

analysis::FieldConstraint conjunct(std::string op, std::string value) { return {nullptr, std::move(op), {std::move(value)}, "IF@1"}; }

void BM_Solve(benchmark::State& state) {
    struct Kind {
        const char* name;
        FieldSpec spec;
        std::vector<analysis::FieldConstraint> constraints;
    };
    // Static, so the loop times solve and not the building of specs. The S9(31) lower bound is a 1
    // and 29 zeros, a 30-digit number too large for a 64-bit integer. Of the level-88 values Y, N
    // and X, only N meets both constraints.
    static const std::vector<Kind> kinds = {
        {"numeric S9(7)V99", spec_of(FieldCategory::NUMERIC, 7, 2, 9), {conjunct("gt", "100.50"), conjunct("ne", "4999999.99")}},
        {"numeric S9(31)", spec_of(FieldCategory::NUMERIC, 31, 0, 31), {conjunct("ge", "1" + std::string(29, '0')), conjunct("ne", "0")}},
        {"text X(20)", spec_of(FieldCategory::ALPHANUMERIC, 0, 0, 20), {conjunct("ne", "XXXXXXXX"), conjunct("ne", "YYYYYYYY")}},
        {"level-88", spec_of(FieldCategory::ALPHANUMERIC, 0, 0, 1, {"Y", "N", "X"}), {conjunct("in_set", "N"), conjunct("ne", "Y")}},
    };
    const Kind& kind = kinds.at(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(analysis::solve(kind.spec, kind.constraints));
    state.SetLabel(kind.name);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The arguments index `kinds`, where at() throws past the end; a fifth kind would run only once
// this range is widened.
BENCHMARK(BM_Solve)->DenseRange(0, 3);
BENCHMARK(BM_ConstraintExtraction)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstantFold)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
