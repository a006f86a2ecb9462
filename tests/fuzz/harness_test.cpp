// The fuzz harnesses in the test suite: each replays the inputs kept under tests/fuzz/HARNESS/
// (reproducers of faults the fuzzers found, and hand-made inputs of known hazards) and runs on
// the project's own COBOL programs, whose flowcharts and fixture cells it checks as it checks a
// fuzzer's inputs. A broken property aborts the test with the harness's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ferrowick/support/files.h"
#include "harness.h"

namespace ferrowick::fuzz {
namespace {

namespace fs = std::filesystem;

using Harness = void (*)(std::string_view);

struct Case {
    const char* name;
    Harness run;
    bool reads_cobol;  // the project's COBOL programs are seeds of this harness
};

const Case CASES[] = {
    {"frontend", frontend, true},   {"copybooks", copybooks, true}, {"analyses", analyses, true},
    {"testdata", testdata, true},   {"readers", readers, false},
};

std::vector<fs::path> files_under(const fs::path& dir, bool cobol_only) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (!cobol_only || ext == ".cbl" || ext == ".CBL" || ext == ".cpy" || ext == ".cob") out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzHarness : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzHarness, KeptInputsAndOwnProgramsHoldEveryProperty) {
    const Case& harness = GetParam();
    const fs::path source(FERROWICK_SOURCE_DIR);
    std::vector<fs::path> inputs = files_under(source / "tests" / "fuzz" / harness.name, false);
    if (harness.reads_cobol) {
        for (const char* dir : {"examples", "tests/programs/data"})
            for (auto& file : files_under(source / dir, true)) inputs.push_back(std::move(file));
    }
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.string());
        harness.run(support::read_file_bytes(input.string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzHarness, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ferrowick::fuzz
