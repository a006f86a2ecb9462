// Every program of the shared COBOL corpus parses through the whole front end without an
// exception, and yields its program (skipped when the corpus is not present).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"

namespace ferrowick {
namespace {

TEST(CorpusFrontEnd, EveryProgramParses) {
    const std::filesystem::path directory = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    if (!std::filesystem::is_directory(directory)) GTEST_SKIP() << directory << " not present";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file() && support::upper(entry.path().extension().string()) == ".CBL") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::size_t without_program = 0;
    for (const auto& file : files) {
        ParseResult result;
        ASSERT_NO_THROW(result = parse_cobol_file(file)) << file;
        if (result.ast == nullptr) ++without_program;
        EXPECT_GT(result.line_count, 0) << file;
    }
    EXPECT_EQ(without_program, 0U);
}

}  // namespace
}  // namespace ferrowick
