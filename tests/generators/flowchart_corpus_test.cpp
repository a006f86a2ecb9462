// Every NIST program and every program of our own gets its matrix, its I/O log, its I/O walk
// and both flowcharts; the documents go through the real renderers when they are installed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/analysis/accessgrid.h"
#include "ferrowick/analysis/fileorder.h"
#include "ferrowick/analysis/filetrace.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/parser.h"
#include "programs/programkit.h"

namespace ferrowick::generators {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> program_files() {
    std::vector<fs::path> files = testing::programs::nist_program_files();
    for (const auto& entry : fs::directory_iterator(testing::programs::data_path(""))) {
        if (entry.path().extension() == ".cbl") files.push_back(entry.path());
    }
    files.push_back(fs::path(FERROWICK_SOURCE_DIR) / "examples" / "PAYROLL.cbl");
    return files;
}

struct Documents {
    std::vector<std::string> mermaid;
    std::vector<std::string> dot;
};

// Parses every file and draws every outermost program, running the file analyses on the way.
const Documents& documents() {
    static const Documents all = [] {
        Documents out;
        for (const fs::path& file : program_files()) {
            ParseResult result = parse_cobol_file(file);
            for (const auto& program : result.programs) {
                if (!program) continue;
                SCOPED_TRACE(file.string());
                const auto order = analysis::FileorderAnalyzer().analyze(*program);
                const auto grid = analysis::AccessgridGenerator().analyze(*program);
                const auto log = analysis::Filetrace().analyze(*program);
                EXPECT_EQ(order.to_dict()["violation_count"], order.violations.size());
                EXPECT_EQ(grid.to_csv().substr(0, 8), "Program,");
                EXPECT_EQ(log.to_dict()["summary"]["total"], log.operations.size());
                const auto report = analysis::RoutegraphAnalyzer().analyze(*program);
                out.mermaid.push_back(MermaidFlowchartGenerator().generate(report));
                out.dot.push_back(DotFlowchartGenerator().generate(report, FlowchartOptions{.show_fall_through = true}));
            }
        }
        return out;
    }();
    return all;
}

TEST(FlowchartCorpus, EveryProgramGetsItsAnalysesAndBothDocuments) {
    const Documents& all = documents();
    ASSERT_GT(all.mermaid.size(), 10U);
    for (std::size_t i = 0; i < all.mermaid.size(); ++i) {
        EXPECT_EQ(all.mermaid[i].find("flowchart TD\n"), all.mermaid[i].find('\n') + 1);
        EXPECT_EQ(all.dot[i].substr(all.dot[i].size() - 2), "\n}");
    }
}

bool tool_present(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("ferrowick_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

TEST(FlowchartRender, EveryDotDocumentRendersWithoutComplaint) {
    if (!tool_present("dot")) GTEST_SKIP() << "dot (Graphviz) is not installed";
    const fs::path input = scratch("chart.dot");
    const fs::path errors = scratch("dot.err");
    const Documents& all = documents();
    for (std::size_t i = 0; i < all.dot.size(); ++i) {
        std::ofstream(input, std::ios::binary) << all.dot[i];
        const std::string command =
            "dot -Tsvg '" + input.string() + "' -o /dev/null 2>'" + errors.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << all.dot[i].substr(0, 200);
        EXPECT_EQ(slurp(errors), "") << all.dot[i].substr(0, 200);
    }
    fs::remove_all(input.parent_path());
}

// All diagrams in one Markdown input, so that the browser starts once.
TEST(FlowchartRender, EveryMermaidDocumentRendersWithoutASyntaxError) {
    if (!tool_present("mmdc")) GTEST_SKIP() << "mmdc (mermaid-cli) is not installed";
    const fs::path input = scratch("charts.md");
    const fs::path output = scratch("charts-out.md");
    std::string markdown;
    for (const std::string& document : documents().mermaid) markdown += "```mermaid\n" + document + "\n```\n\n";
    std::ofstream(input, std::ios::binary) << markdown;
    // Debian's chromium, without its sandbox (CI runs as root, where the sandbox refuses).
    const fs::path config = scratch("puppeteer.json");
    std::ofstream(config) << R"({"executablePath": "/usr/bin/chromium", "args": ["--no-sandbox"]})";
    const std::string command = "mmdc -q -p '" + config.string() + "' -i '" + input.string() + "' -o '" +
                                output.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const auto& entry : fs::directory_iterator(output.parent_path())) {
        if (entry.path().extension() != ".svg") continue;
        EXPECT_EQ(slurp(entry.path()).find("Syntax error"), std::string::npos) << entry.path();
    }
    fs::remove_all(input.parent_path());
}

}  // namespace
}  // namespace ferrowick::generators
