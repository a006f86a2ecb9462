// How `fixtures` (mode "all": extraction, control flow, planning, every scenario's fixtures
// and folded expectations, each fixture written as JSON as soon as it is built, as the command
// streams it)
// grows with the program, beside the parse of the same text, on three generated shapes:
//   - lines: the many-boundary program of the fixtures benchmark (10k, 50k and 200k lines);
//   - files: N indexed files, each OPENed and READ with INVALID KEY (100 to 1,000);
//   - branches: N IFs on the fields of one record (1k to 40k).
// Linear growth shows as a constant time per item across the sizes of one shape. The files
// shape plans an OPEN and an INVALID KEY scenario per file, each holding a fixture for every
// boundary, so its bundle (and time) grows as files squared while its memory stays linear.
// The counters give the scenarios, the JSON bytes written and the peak resident size during
// the run (the peak is reset before each run; the parsed program is part of it).
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "benchcards.h"
#include "bundlestream.h"
#include "chainsubjects.h"
#include "measures.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/bundle.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;

std::string files_program(std::size_t files) {
    bench::CardDeck deck("FIXFILES");
    const auto add = [&](const std::string& text) { deck.add(text); };
    for (const char* line : {"IDENTIFICATION DIVISION.", "PROGRAM-ID. FIXFILES.", "ENVIRONMENT DIVISION.",
                             "INPUT-OUTPUT SECTION.", "FILE-CONTROL."})
        add(line);
    for (std::size_t f = 0; f < files; ++f) {
        const std::string n = std::to_string(f);
        add("    SELECT F" + n + " ASSIGN TO D" + n + " ORGANIZATION IS INDEXED");
        add("        ACCESS MODE IS RANDOM RECORD KEY IS K" + n);
        add("        FILE STATUS IS S" + n + ".");
    }
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (std::size_t f = 0; f < files; ++f) {
        const std::string n = std::to_string(f);
        add("FD  F" + n + ".");
        add("01  R" + n + ".");
        add("    05 K" + n + " PIC 9(6).");
        add("    05 V" + n + " PIC X(10).");
    }
    add("WORKING-STORAGE SECTION.");
    for (std::size_t f = 0; f < files; ++f) add("01  S" + std::to_string(f) + " PIC XX.");
    add("PROCEDURE DIVISION.");
    add("MAIN-PARA.");
    for (std::size_t f = 0; f < files; ++f) {
        const std::string n = std::to_string(f);
        add("    OPEN I-O F" + n);
        add("    READ F" + n + " INVALID KEY DISPLAY 'NF' END-READ");
    }
    add("    STOP RUN.");
    return deck.text();
}

std::string branches_program(std::size_t branches) {
    bench::CardDeck deck("FIXIFS");
    const auto add = [&](const std::string& text) { deck.add(text); };
    for (const char* line : {"IDENTIFICATION DIVISION.", "PROGRAM-ID. FIXIFS.", "ENVIRONMENT DIVISION.",
                             "INPUT-OUTPUT SECTION.", "FILE-CONTROL.", "    SELECT IN-F ASSIGN TO INDD",
                             "        FILE STATUS IS FS.", "DATA DIVISION.", "FILE SECTION.", "FD IN-F.", "01 IN-R."})
        add(line);
    for (int i = 0; i < 50; ++i) add("    05 C" + std::to_string(i) + " PIC 9(4).");
    for (const char* line :
         {"WORKING-STORAGE SECTION.", "01 FS PIC XX.", "PROCEDURE DIVISION.", "MAIN-PARA.", "    OPEN INPUT IN-F",
          "    READ IN-F"})
        add(line);
    for (std::size_t i = 0; i < branches; ++i) {
        add("    IF C" + std::to_string(i % 50) + " > " + std::to_string(i % 9000));
        add("        DISPLAY 'A' ELSE DISPLAY 'B' END-IF");
    }
    add("    STOP RUN.");
    return deck.text();
}

struct Subject {
    std::shared_ptr<models::CobolProgram> program;
    std::unique_ptr<generators::data::StoragemapIndex> index;
    analysis::BoundaryReport boundaries;
};

std::string text_of(int shape, std::int64_t size) {
    const auto n = static_cast<std::size_t>(size);
    return shape == 0 ? bench::boundary_program(n) : shape == 1 ? files_program(n) : branches_program(n);
}

// Parsed once per (shape, size); only the latest is kept, so that a run's peak resident size
// holds its own program and no other.
const Subject& subject(int shape, std::int64_t size) {
    static std::pair<int, std::int64_t> key{-1, 0};
    static Subject made;
    if (key != std::pair{shape, size}) {
        made = {};
        key = {shape, size};
        made.program = parse_cobol(text_of(shape, size)).ast;
        made.index = std::make_unique<generators::data::StoragemapIndex>(
            generators::data::StoragemapIndex::build(made.program));
        made.boundaries = analysis::EdgeledgerAnalyzer().analyze(*made.program, *made.index);
    }
    return made;
}

void BM_ParseScaling(benchmark::State& state) {
    const std::string text = text_of(static_cast<int>(state.range(0)), state.range(1));
    bench::reset_peak();
    for (auto _ : state) benchmark::DoNotOptimize(parse_cobol(text));
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.counters["peak_rss_MiB"] = bench::peak_mib();
}

void BM_FixturesScaling(benchmark::State& state) {
    const Subject& s = subject(static_cast<int>(state.range(0)), state.range(1));
    const generators::rigmaker::ProgramFixtureGenerator generator;
    std::size_t scenarios = 0, bytes = 0;
    bench::reset_peak();
    for (auto _ : state) {
        bench::ByteCount buffer;
        std::ostream out(&buffer);
        generators::data::BundleJsonWriter writer(out);
        bench::BundleJsonStream stream(writer);
        auto planned = generator.generate_planned(*s.program, *s.index, s.boundaries, {.mode = "all", .seed = 42}, stream);
        stream.finish(planned.bundle);
        scenarios = stream.scenarios;
        bytes = buffer.bytes;
        benchmark::DoNotOptimize(planned);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.counters["scenarios"] = static_cast<double>(scenarios);
    state.counters["bundle_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = bench::peak_mib();
}

void shapes(benchmark::internal::Benchmark* b) {
    for (std::int64_t lines : {10'000, 50'000, 200'000}) b->Args({0, lines});
    for (std::int64_t files : {100, 200, 400, 1'000}) b->Args({1, files});
    for (std::int64_t branches : {1'000, 4'000, 10'000, 40'000}) b->Args({2, branches});
    b->ArgNames({"shape", "size"});
}

}  // namespace

BENCHMARK(BM_ParseScaling)->Apply(shapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixturesScaling)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
