// `ferrowick fixtures` on a realistic program of our own (FD records, a READ loop with AT END,
// IF and EVALUATE on record fields, a CALL whose callee source sits beside it, EXEC SQL) with
// --seed 42: bundle.json, plan.json and every CSV equal the checked-in files byte for byte,
// and two runs are identical. scripts/regen-fixture-goldens.sh rewrites the checked-in files
// on purpose; this test only reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "programs/programkit.h"

namespace ferrowick {
namespace {

namespace fs = std::filesystem;

// Relative path -> content of every file under `root`.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out[fs::relative(entry.path(), root).generic_string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return out;
}

fs::path run_into(const std::string& name) {
    const fs::path out = fs::temp_directory_path() / ("ferrowick-golden-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(out);
    const std::string command = "cd '" + testing::programs::data_path("fixtures").string() + "' && '" FERROWICK_CLI_PATH
                                "' fixtures INVOICE.cbl --seed 42 -o '" + out.string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

TEST(FixturesGolden, InvoiceBundlePlanAndCsvsMatchTheCheckedInFiles) {
    const auto golden = tree(testing::programs::data_path("fixtures/INVOICE.golden"));
    ASSERT_TRUE(golden.contains("bundle.json"));
    ASSERT_TRUE(golden.contains("plan.json"));
    const fs::path first = run_into("a");
    const fs::path second = run_into("b");
    const auto got = tree(first);
    EXPECT_EQ(got, tree(second));
    std::vector<std::string> names, golden_names;
    for (const auto& [name, text] : got) names.push_back(name);
    for (const auto& [name, text] : golden) golden_names.push_back(name);
    EXPECT_EQ(names, golden_names);
    for (const auto& [name, text] : golden) {
        auto it = got.find(name);
        if (it == got.end()) continue;
        EXPECT_EQ(it->second, text) << name << " differs; run scripts/regen-fixture-goldens.sh only if the change is meant";
    }
    fs::remove_all(first);
    fs::remove_all(second);
}

}  // namespace
}  // namespace ferrowick
