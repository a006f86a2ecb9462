// The test-data layer: `value_for` over a mix of field layouts, and the layout index and the touchpoint
// inventory on the largest NIST program and on a generated 50,000-line program with many FD
// records, CALLs and EXEC SQL blocks. Parsing happens once, outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchcards.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;
using generators::data::FieldCategory;
using generators::data::FieldSpec;

// Builds files, records and one-field items from the target size, then adds seven-line paragraphs
// until the deck reaches it. For 50,000 lines that is 100 files and 6,250 items, 7,459 lines
// before the first paragraph, then 6,078 paragraphs, ending at 50,005 lines.
std::string generate_program(std::size_t target_lines) {
    bench::CardDeck deck("DATABENC");
    const auto add = [&](const std::string& text) { deck.add(text); };
    // One file per 500 lines, so the number of files grows with the program; the minimum of 4
    // applies below 2,500 lines.
    const std::size_t files = std::max<std::size_t>(4, target_lines / 500);
    add("IDENTIFICATION DIVISION.");
    add("PROGRAM-ID. DATABENC.");
    add("ENVIRONMENT DIVISION.");
    add("INPUT-OUTPUT SECTION.");
    add("FILE-CONTROL.");
    for (std::size_t f = 0; f < files; ++f) {
        const std::string id = std::to_string(f);
        add("    SELECT FILE-" + id + " ASSIGN TO DD" + id);
        add("        ORGANIZATION IS INDEXED RECORD KEY IS KEY-" + id);
        add("        FILE STATUS IS FS-" + id + ".");
    }
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (std::size_t f = 0; f < files; ++f) {
        const std::string id = std::to_string(f);
        add("FD FILE-" + id + " RECORD CONTAINS 80 CHARACTERS.");
        add("01 REC-" + id + ".");
        add("   05 KEY-" + id + " PIC X(8).");
        add("   05 AMT-" + id + " PIC S9(7)V99 COMP-3.");
        add("   05 NAME-" + id + " PIC X(30).");
        add("   05 STATUS-" + id + " PIC X.");
        add("      88 ACTIVE-" + id + " VALUE 'A'.");
        // A second 01 under the same FD shares the record area with the first, whose fields take 8
        // + 5 + 30 + 1 = 44 bytes (nine COMP-3 digits and a sign pack into 5).
        add("01 ALT-REC-" + id + " PIC X(80).");
    }
    add("WORKING-STORAGE SECTION.");
    for (std::size_t f = 0; f < files; ++f) add("01 FS-" + std::to_string(f) + " PIC XX.");
    // Zero for a target under 8, but then the headers alone exceed the target and the loop that
    // takes a remainder by this count never runs.
    const std::size_t items = target_lines / 8;
    for (std::size_t i = 0; i < items; ++i) add("01 WS-" + std::to_string(i) + " PIC 9(6).");
    add("PROCEDURE DIVISION.");
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string f = std::to_string(i % files);
        const std::string w = std::to_string(i % items);
        add("P" + std::to_string(i) + "-PARA.");
        add("    READ FILE-" + f + " AT END MOVE 1 TO WS-" + w + " END-READ");
        add("    MOVE WS-" + w + " TO KEY-" + f);
        // Subprogram, column and table names repeat with different periods, so the same names keep
        // coming back in new combinations: a column and table pair recurs only after 97 * 31 =
        // 3,007 paragraphs.
        add("    CALL 'SUB" + std::to_string(i % 50) + "' USING WS-" + w + " REC-" + f);
        add("    EXEC SQL SELECT C" + std::to_string(i % 97) + " INTO :WS-" + w);
        add("        FROM T" + std::to_string(i % 31) + " WHERE K = :KEY-" + f + " END-EXEC");
        add("    WRITE REC-" + f + ".");
    }
    return deck.text();
}

const std::map<std::string, std::shared_ptr<models::CobolProgram>>& programs() {
    // The first call parses all the programs, even if only one benchmark was selected. Callers
    // reach this before their timing loop.
    static const auto parsed = [] {
        std::map<std::string, std::shared_ptr<models::CobolProgram>> out;
        out["generated"] = parse_cobol(generate_program(50000)).ast;
        out["generated-12500"] = parse_cobol(generate_program(12500)).ast;  // to see the growth
        const std::filesystem::path nist = std::filesystem::path(FERROWICK_BENCH_CORPUS_DIR) / "nist";
        // Without the corpus file the key is simply left out, and the lookup in program_named
        // reports it.
        if (std::filesystem::exists(nist / "NC105A.CBL")) out["NC105A"] = parse_cobol_file(nist / "NC105A.CBL").ast;
        return out;
    }();
    return parsed;
}

// Gives null after marking the run as skipped, so a caller must return at once instead of using
// the result. A missing name and a program whose parse gave no tree are treated alike.
std::shared_ptr<models::CobolProgram> program_named(benchmark::State& state, const std::string& name) {
    auto found = programs().find(name);
    if (found == programs().end() || !found->second) {
        state.SkipWithError("program not available");
        return nullptr;
    }
    return found->second;
}

void BM_IndexBuild(benchmark::State& state, const std::string& name) {
    auto program = program_named(state, name);
    if (!program) return;
    std::size_t fields = 0;
    for (auto _ : state) {
        auto index = generators::data::StoragemapIndex::build(program);
        // Reset on each pass so the counter shows the fields of one index, not a sum that depends
        // on the iteration count.
        fields = 0;
        // Counting walks every record of these four sections inside the loop, so the time covers
        // building the index, reading it through and freeing it.
        for (const char* s : {"file", "working_storage", "local_storage", "linkage"})
            for (const auto& record : index.section_records(s)) fields += index.fields_of(*record).size();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = static_cast<double>(fields);
}

void BM_TouchpointInventory(benchmark::State& state, const std::string& name) {
    auto program = program_named(state, name);
    if (!program) return;
    // Built once before the loop, so only the inventory is timed; the analysis of every pass uses
    // this same index.
    auto index = generators::data::StoragemapIndex::build(program);
    std::size_t boundaries = 0;
    for (auto _ : state) {
        auto report = analysis::EdgeledgerAnalyzer().analyze(*program, index);
        boundaries = report.boundaries.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["boundaries"] = static_cast<double>(boundaries);
}

BENCHMARK_CAPTURE(BM_IndexBuild, generated, std::string("generated"))->Unit(benchmark::kMillisecond);
// The second argument becomes part of the benchmark's name and is written as an identifier, hence
// the underscore; the string is the key in programs() and must match it exactly, hyphen included.
// This program has a quarter of the lines of the large one, so linear growth would show as about a
// quarter of its time.
BENCHMARK_CAPTURE(BM_IndexBuild, generated_12500, std::string("generated-12500"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TouchpointInventory, generated_12500, std::string("generated-12500"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexBuild, NC105A, std::string("NC105A"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TouchpointInventory, generated, std::string("generated"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TouchpointInventory, NC105A, std::string("NC105A"))->Unit(benchmark::kMillisecond);

// For numeric fields the callers pass the size as integer plus decimal digits, as in ACCT-BAL with
// 11 = 9 + 2; text fields leave both digit counts at zero.
FieldSpec spec(std::string name, FieldCategory category, std::int64_t size, std::int64_t digits = 0,
               std::int64_t decimals = 0) {
    FieldSpec s;
    s.name = name;
    s.column = "REC." + name;
    s.category = category;
    s.size = size;
    s.integer_digits = digits;
    s.decimal_digits = decimals;
    // The sign follows from the decimals: amounts such as BIG-TOTAL are signed, while whole
    // numbers such as CUST-ID are not.
    s.is_signed = decimals > 0;
    return s;
}

void BM_ValueFor(benchmark::State& state) {
    const std::vector<FieldSpec> specs{
        spec("CUST-ID", FieldCategory::NUMERIC, 8, 8),        spec("OPEN-DATE", FieldCategory::NUMERIC, 8, 8),
        spec("ACCT-BAL", FieldCategory::NUMERIC, 11, 9, 2),   spec("CUST-NAME", FieldCategory::ALPHANUMERIC, 30),
        spec("CUST-EMAIL", FieldCategory::ALPHANUMERIC, 40),  spec("REMARKS", FieldCategory::ALPHANUMERIC, 60),
        spec("BIG-TOTAL", FieldCategory::NUMERIC, 31, 29, 2), spec("ORDER-KEY", FieldCategory::ALPHANUMERIC, 12),
    };
    // A fixed seed makes every run start from the same random sequence.
    support::Rng rng(42);
    generators::data::DataGeneratorOptions options{.unique_fields = {"ORDER-KEY", "CUST-ID"}};
    generators::data::ValueFactory factory(rng, options);
    // The hints found once per layout, as the fixture generator does.
    std::vector<generators::data::detail::values::NameHints> hints;
    // Kept in the order of the specs, since the timed loop pairs the two lists by index.
    for (const auto& s : specs) hints.push_back(generators::data::ValueFactory::hints_for(s.name, options));
    std::int64_t row = 0;
    for (auto _ : state) {
        // One iteration makes one row, that is, one value for each of the eight specs.
        for (std::size_t i = 0; i < specs.size(); ++i) {
            benchmark::DoNotOptimize(factory.value_for(specs[i], row, hints[i]));
        }
        // The row number goes on rising through the whole run, so the unique fields are asked for
        // a new row each time.
        ++row;
    }
    // The library multiplies the spec count by the iterations and divides by the time: eight
    // values in an iteration of 2 microseconds show as 4 million per second.
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(specs.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ValueFor);

}  // namespace
