// COPY expansion: a generated program with 400 COPY statements over 50 copybooks (a quarter
// of them with REPLACING, a fifth nested), with a cold and a warm file-content cache, and the
// whole NIST corpus through expansion and parse (its *.CPY members as the copybook directory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ferrowick/preprocess/splicework.h"

namespace {

using namespace ferrowick;
namespace fs = std::filesystem;

// Each card carries the same sequence number and ends with its own newline, so cards can be joined
// or streamed directly.
std::string card(const std::string& text) {
    std::string line = "000000 " + text;
    if (line.size() < 72) line.append(72 - line.size(), ' ');
    return line + "BENCHCPY\n";
}

// A copybook directory and a main text, made once per process.
struct Workload {
    fs::path directory;
    std::string source;

    Workload() {
        std::random_device device;
        // The random suffix keeps runs going on at the same time from sharing, and then deleting,
        // one directory.
        directory = fs::temp_directory_path() / ("ferrowick-bench-" + std::to_string(device()));
        fs::create_directories(directory);
        for (int c = 0; c < 50; ++c) {
            std::ofstream out(directory / ("CPY" + std::to_string(c) + ".cpy"));
            out << card("*  copybook " + std::to_string(c));
            for (int f = 0; f < 40; ++f) {
                out << card("    05  :TAG:-FIELD-" + std::to_string(c) + "-" + std::to_string(f) + "  PIC X(10) VALUE SPACES.");
            }
            // CPY0, CPY5 and so on to CPY45 end by copying their successor. A successor is never a
            // multiple of 5, so nesting stops after one level, can't form a cycle and never asks
            // for a member beyond CPY49.
            if (c % 5 == 0) out << card("    COPY CPY" + std::to_string(c + 1) + ".");
        }
        source += card("IDENTIFICATION DIVISION.") + card("PROGRAM-ID. BENCHCPY.") + card("DATA DIVISION.") +
                  card("WORKING-STORAGE SECTION.");
        for (int s = 0; s < 400; ++s) {
            source += card("01  REC-" + std::to_string(s) + ".");
            // 7 and 50 share no factor, so any 50 statements in a row name every copybook once,
            // and 400 statements use each eight times. Statement 8, for example, copies CPY6 (56 %
            // 50).
            const std::string member = "CPY" + std::to_string((s * 7) % 50);
            // Statement 4 copies CPY28 with :TAG: replaced by R4; statements 5 to 7 leave the
            // placeholder as it is.
            source += card(s % 4 == 0 ? "    COPY " + member + " REPLACING ==:TAG:== BY ==R" + std::to_string(s) + "==."
                                      : "    COPY " + member + ".");
        }
        source += card("PROCEDURE DIVISION.") + card("    STOP RUN.");
    }
    ~Workload() {
        // The error_code overload reports failure without throwing a filesystem error; an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

const Workload& workload() {
    // Built on the first call and destroyed at normal exit, which removes the directory.
    static const Workload instance;
    return instance;
}

void expand(benchmark::State& state, bool cold) {
    // Fetched before the loop, so writing the copybooks isn't timed.
    const Workload& work = workload();
    const std::vector<std::string> directories = {work.directory.string()};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The clearing is part of the timed work. The warm run never clears, so when it runs alone
        // its first iteration may still have to read the files.
        if (cold) preprocess::clear_file_cache();
        const preprocess::CopybookExpansion result = preprocess::expand_copybooks(work.source, directories);
        // Summed over all iterations, because SetBytesProcessed takes the total for the run; the
        // rate is in expanded bytes, not source bytes.
        bytes += result.expanded_source.size();
        benchmark::DoNotOptimize(result.expanded_source.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ExpandCold(benchmark::State& state) { expand(state, true); }
void BM_ExpandWarm(benchmark::State& state) { expand(state, false); }
BENCHMARK(BM_ExpandCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandWarm)->Unit(benchmark::kMillisecond);

void BM_NistParseWithExpansion(benchmark::State& state) {
    const fs::path corpus = fs::path(FERROWICK_BENCH_CORPUS_DIR) / "nist";
    if (!fs::is_directory(corpus)) {
        state.SkipWithError("the NIST corpus is not present");
        // Leaving here also keeps directory_iterator from throwing on the absent directory.
        return;
    }
    std::vector<std::pair<std::string, std::string>> programs;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() == ".CBL") {
            programs.emplace_back(entry.path().string(), preprocess::read_file_with_encoding(entry.path().string()));
        }
    }
    // Directory order is unspecified; sorting by path makes each run parse the programs in the
    // same order.
    std::sort(programs.begin(), programs.end());
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [file, text] : programs) {
            // The result dies at the end of each pass, so freeing it is timed and only one parsed
            // program is held at a time.
            const ParseResult result = preprocess::parse_cobol_with_expansion(text, file, {corpus.string()});
            benchmark::DoNotOptimize(result.ast.get());
            // Counts the text before expansion, unlike the expand benchmarks.
            bytes += text.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["programs"] = static_cast<double>(programs.size());
}
BENCHMARK(BM_NistParseWithExpansion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
