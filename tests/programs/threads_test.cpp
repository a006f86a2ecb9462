// Parses on several threads at once give what the same parses give one after another: the
// shared statement registry, node factory, copybook file cache and logging serve every thread,
// and the nesting limits count each thread's own depth.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/json.h"

namespace ferrowick {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(FERROWICK_SOURCE_DIR) / "tests/programs/data";

struct Source {
    std::string name;
    std::string text;
    bool expand = false;
};

// Everything a parse shows: the model, the errors and the warnings.
std::string outcome(const Source& source) {
    const ParseResult result =
        source.expand ? preprocess::parse_cobol_with_expansion(source.text, source.name,
                                                               {(DATA / "app/cpy").string(), (DATA / "app/cpy-bms").string()})
                      : parse_cobol(source.text, {.filename = source.name});
    std::string text = result.ast ? support::dumps(result.ast->to_dict()) : "no model";
    for (const std::string& error : result.errors) text += "\nerror: " + error;
    for (const std::string& warning : result.warnings) text += "\nwarning: " + warning;
    return text;
}

// IF statements nested `depth` deep: far within the nesting limit on one thread, past it if
// the threads' depths were added up.
std::string nested_ifs(int depth) {
    std::string text = "IDENTIFICATION DIVISION.\nPROGRAM-ID. DEEP.\nPROCEDURE DIVISION.\nMAIN-PARA.\n";
    for (int i = 0; i < depth; ++i) text += "IF A = 1\n";
    text += "DISPLAY 'IN'\n";
    for (int i = 0; i < depth; ++i) text += "END-IF\n";
    return text + ".\nSTOP RUN.\n";
}

TEST(ParallelParses, GiveWhatTheSameParsesGiveOneAfterAnother) {
    std::vector<Source> sources;
    for (const auto& entry : fs::directory_iterator(DATA)) {
        if (entry.path().extension() != ".cbl") continue;
        sources.push_back({entry.path().filename().string(), preprocess::read_file_with_encoding(entry.path().string())});
    }
    for (const auto& entry : fs::directory_iterator(DATA / "app/cbl")) {
        sources.push_back({entry.path().filename().string(), preprocess::read_file_with_encoding(entry.path().string()), true});
    }
    sources.push_back({"DEEP.cbl", nested_ifs(120)});
    ASSERT_GT(sources.size(), 8U);

    std::vector<std::string> expected;
    for (const Source& source : sources) expected.push_back(outcome(source));
    ASSERT_EQ(expected.back().find("nested deeper"), std::string::npos);

    // Each thread parses every source three times, starting at its own place in the list.
    constexpr std::size_t THREADS = 8;
    std::vector<std::vector<std::string>> seen(THREADS, std::vector<std::string>(sources.size()));
    std::vector<int> mismatches(THREADS, 0);
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < THREADS; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t round = 0; round < 3 * sources.size(); ++round) {
                    const std::size_t i = (t + round) % sources.size();
                    seen[t][i] = outcome(sources[i]);
                    if (seen[t][i] != expected[i]) ++mismatches[t];
                }
            });
        }
    }
    for (std::size_t t = 0; t < THREADS; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        // Compared whole, named on failure: the models are too long to print.
        for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_TRUE(seen[t][i] == expected[i]) << sources[i].name;
    }
}

}  // namespace
}  // namespace ferrowick
