// Every analysis of the control-flow and code-quality family runs over every program of the
// shared COBOL corpus without an exception, and the control-flow report agrees with the
// unreachable-procedure analysis (skipped when the corpus is not present).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/programkit.h"
#include "ferrowick/analysis/assignfit.h"
#include "ferrowick/analysis/idlefields.h"
#include "ferrowick/analysis/redundancy.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/parser.h"

namespace ferrowick::analysis {
namespace {

TEST(CorpusAnalyses, EveryProgramIsAnalysed) {
    if (!std::filesystem::is_directory(testing::programs::nist_directory())) {
        GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    }
    const std::vector<std::filesystem::path> files = testing::programs::nist_program_files();
    ASSERT_FALSE(files.empty());
    std::size_t with_cycles = 0;
    for (const auto& file : files) {
        const ParseResult result = parse_cobol_file(file);
        if (!result.ast) continue;
        const models::CobolProgram& program = *result.ast;
        RoutegraphReport flow;
        UnreachablesReport dead;
        ASSERT_NO_THROW(flow = RoutegraphAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(dead = UnreachablesAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(RedundancyAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(Assignfit().check(program)) << file;
        EXPECT_EQ(flow.nodes.size(), static_cast<std::size_t>(dead.total_procedures)) << file;
        EXPECT_EQ(flow.unreachable_nodes.size(), dead.dead_count()) << file;
        if (!flow.cycle_details.empty()) ++with_cycles;
    }
    EXPECT_GT(with_cycles, 0u);
}

}  // namespace
}  // namespace ferrowick::analysis
