// Every program of the shared COBOL corpus parses through the whole front end without an
// exception, and yields its program (skipped when the corpus is not present).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/programkit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"

namespace ferrowick {
namespace {

TEST(CorpusFrontEnd, EveryProgramParses) {
    if (!std::filesystem::is_directory(testing::programs::nist_directory())) {
        GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    }
    const std::vector<std::filesystem::path> files = testing::programs::nist_program_files();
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
