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
#include "ferrowick/preprocess/splicework.h"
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

// With its *.CPY members as the copybook directory, every program expands and parses, and no
// COPY statement of the COPY tests (the SM series) is left for the front end to skip.
TEST(CorpusFrontEnd, EveryProgramExpandsItsCopybooksAndParses) {
    if (!std::filesystem::is_directory(testing::programs::nist_directory())) {
        GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    }
    const std::vector<std::filesystem::path> files = testing::programs::nist_program_files();
    std::size_t expanded = 0;
    for (const auto& file : files) {
        preprocess::ExpandedParse parsed;
        ASSERT_NO_THROW(parsed = preprocess::expand_and_parse(preprocess::read_file_with_encoding(file.string()),
                                                              file.string(), {testing::programs::nist_directory().string()}))
            << file;
        EXPECT_NE(parsed.result.ast, nullptr) << file;
        if (!parsed.expansion.included_copybooks.empty()) ++expanded;
        if (!file.filename().string().starts_with("SM")) continue;
        for (const std::string& warning : parsed.result.warnings) {
            EXPECT_FALSE(warning.starts_with("COPY ")) << file << ": " << warning;
        }
    }
    EXPECT_GE(expanded, 14U);  // the programs of the COPY tests that name a copybook
}

}  // namespace
}  // namespace ferrowick
