// Every NIST program and every program of our own gets its matrix, its I/O log, its I/O walk
// and both flowcharts; the documents go through the real renderers when they are installed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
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
    // How many of the documents come from the NIST corpus (they stand first).
    std::size_t corpus = 0;
};

// Parses every file and draws every outermost program, running the file analyses on the way.
const Documents& documents() {
    static const Documents all = [] {
        Documents out;
        const std::size_t nist_files = testing::programs::nist_program_files().size();
        std::size_t file_index = 0;
        for (const fs::path& file : program_files()) {
            const bool from_corpus = file_index++ < nist_files;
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
                out.corpus += from_corpus ? 1 : 0;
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

std::string slurp(const fs::path& path);
std::size_t documents_corpus_count() { return documents().corpus; }

// The README shows the drawing of this text; `make flowchart-docs` writes both anew.
TEST(FlowchartCorpus, ExampleFlowchartMatchesTheCommittedCopy) {
    const fs::path source = fs::path(FERROWICK_SOURCE_DIR);
    const ParseResult result = parse_cobol_file(source / "examples" / "PAYROLL.cbl");
    ASSERT_NE(result.ast, nullptr);
    const std::string text = MermaidFlowchartGenerator().generate(analysis::RoutegraphAnalyzer().analyze(*result.ast));
    EXPECT_EQ(text + "\n", slurp(source / "docs" / "PAYROLL-flowchart.mmd"))
        << "the example's flowchart changed: run `make flowchart-docs`";
}

// The documents the render tests draw: those of our own programs, and with
// FERROWICK_RENDER_CORPUS=1 those of the whole NIST corpus too (minutes of layout and browser
// time, and mmdc's page loads time out on a busy machine).
std::vector<std::string> to_render(const std::vector<std::string>& documents) {
    const char* all = std::getenv("FERROWICK_RENDER_CORPUS");
    if (all != nullptr && std::string(all) == "1") return documents;
    return {documents.begin() + static_cast<std::ptrdiff_t>(documents_corpus_count()), documents.end()};
}

// The full path of a command found on PATH, or empty.
std::string tool_path(const std::string& tool) {
    std::string path;
    if (FILE* pipe = ::popen(("command -v " + tool + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) path += buffer;
        ::pclose(pipe);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

bool tool_present(const std::string& tool) { return !tool_path(tool).empty(); }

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

// All graphs in one input: dot renders each graph of a file, so it starts once.
TEST(FlowchartRender, EveryDotDocumentRendersWithoutComplaint) {
    if (!tool_present("dot")) GTEST_SKIP() << "dot (Graphviz) is not installed";
    const fs::path input = scratch("charts.dot");
    const fs::path errors = scratch("dot.err");
    std::string graphs;
    for (const std::string& document : to_render(documents().dot)) graphs += document + "\n";
    std::ofstream(input, std::ios::binary) << graphs;
    const std::string command = "dot -Tsvg '" + input.string() + "' -o /dev/null >/dev/null 2>'" + errors.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(slurp(errors), "");
    fs::remove_all(input.parent_path());
}

// All diagrams in one Markdown input, so that the browser starts once.
TEST(FlowchartRender, EveryMermaidDocumentRendersWithoutASyntaxError) {
    if (!tool_present("mmdc")) GTEST_SKIP() << "mmdc (mermaid-cli) is not installed";
    const std::string chromium = tool_path("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
    const fs::path input = scratch("charts.md");
    const fs::path output = scratch("charts-out.md");
    std::string markdown;
    for (const std::string& document : to_render(documents().mermaid)) {
        markdown += "```mermaid\n" + document + "\n```\n\n";
    }
    std::ofstream(input, std::ios::binary) << markdown;
    // The chromium on PATH; without its sandbox only as root, where the sandbox refuses to start.
    const fs::path config = scratch("puppeteer.json");
    std::ofstream(config) << nlohmann::json{{"executablePath", chromium},
                                            {"args", ::geteuid() == 0 ? std::vector<std::string>{"--no-sandbox"}
                                                                      : std::vector<std::string>{}}};
    // The largest programs pass Mermaid's default text and edge limits.
    const fs::path limits = scratch("mermaid.json");
    std::ofstream(limits) << R"({"maxTextSize": 100000000, "maxEdges": 1000000})";
    const std::string command = "mmdc -q -p '" + config.string() + "' -c '" + limits.string() + "' -i '" +
                                input.string() + "' -o '" + output.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const auto& entry : fs::directory_iterator(output.parent_path())) {
        if (entry.path().extension() != ".svg") continue;
        EXPECT_EQ(slurp(entry.path()).find("Syntax error"), std::string::npos) << entry.path();
    }
    fs::remove_all(input.parent_path());
}

}  // namespace
}  // namespace ferrowick::generators
