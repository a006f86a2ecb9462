// Every NIST program through the fixture generator in mode "all" with a fixed seed, COPY
// statements and callees from the corpus directory: no failure but the layout index's own
// (a file without a program), and every cell of every data fixture fits its data item's
// PICTURE (skipped when the corpus is absent).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ferrowick/generators/rigmaker.h"
#include "generators/data/cellfit.h"
#include "programs/programkit.h"

namespace ferrowick::generators::rigmaker {
namespace {

using namespace testing::cellfit;

TEST(FixtureCorpus, EveryNistProgramGetsABundleOfFittingCells) {
    const auto files = testing::programs::nist_program_files();
    if (files.empty()) GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    const std::vector<std::string> dirs{testing::programs::nist_directory().string()};
    const ProgramFixtureGenerator generator;
    std::size_t bundles = 0, cells = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<AnalyzedProgram> analyzed;
        try {
            analyzed = generator.analyze_from_file(file, {.copybook_paths = dirs, .callee_paths = dirs});
        } catch (const data::StoragemapError&) {
            continue;  // a file without a program
        }
        FixtureBundle bundle;
        ASSERT_NO_THROW(bundle = generator.generate_with_scenarios(*analyzed->ast, analyzed->index, analyzed->report,
                                                                   {.mode = "all", .seed = 20261231}));
        ++bundles;
        ASSERT_TRUE(bundle.scenario_coverage);
        const Json& coverage = *bundle.scenario_coverage;
        EXPECT_EQ(coverage["targeted"].get<std::int64_t>() + coverage["merged"].get<std::int64_t>() +
                      coverage["missed"].get<std::int64_t>(),
                  coverage["total_arms"].get<std::int64_t>());
        for (const auto& scenario : bundle.scenarios) {
            for (const auto& fixture : scenario.fixtures) {
                if (!fixture.layout) continue;
                for (const auto& row : fixture.sequence) {
                    for (const auto& spec : *fixture.layout) {
                        const std::string* cell = row.find(spec.column);
                        ASSERT_NE(cell, nullptr) << spec.column;
                        ++cells;
                        EXPECT_EQ(field_misfit(analyzed->index, spec, *cell), "")
                            << scenario.name << " " << fixture.ref.category << " " << fixture.ref.key << " "
                            << spec.qualified_name << ": " << *cell;
                    }
                }
            }
        }
    }
    EXPECT_GE(bundles, files.size() * 9 / 10);
    EXPECT_GT(cells, 0u);
}

}  // namespace
}  // namespace ferrowick::generators::rigmaker
