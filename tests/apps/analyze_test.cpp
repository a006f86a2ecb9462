#include "commands/analyze.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"
#include "programs/programkit.h"

namespace ferrowick::cli {
namespace {

using testing::programs::data_path;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document with each "file" reduced to its file name, so that it does not depend on
// where the checkout lives.
Json portable(Json document) {
    for (Json& file : document["files"]) {
        file["file"] = std::filesystem::path(file["file"].get<std::string>()).filename().string();
    }
    return document;
}

// Each program of our own against its reviewed `analyze --json` output.
class AnalyzeJson : public ::testing::TestWithParam<const char*> {};

TEST_P(AnalyzeJson, MatchesTheReviewedDocument) {
    const std::string name = GetParam();
    AnalyzeCommand command;
    command.files = {data_path(name + ".cbl").string()};
    command.json = true;
    const AnalyzeOutcome outcome = command.analyze();
    EXPECT_EQ(outcome.status, 0) << outcome.diagnostics;
    const Json expected = support::loads(read_text(data_path(name + ".analyze.json")));
    EXPECT_EQ(portable(outcome.document), expected) << support::dumps(portable(outcome.document), {.indent = 2});
}

INSTANTIATE_TEST_SUITE_P(OwnPrograms, AnalyzeJson, ::testing::Values("IMSBATCH", "CICSLE", "ORDERS", "LOOPER"));

TEST(AnalyzeCommand, TextLinesAndCountsPerProgram) {
    AnalyzeCommand command;
    command.files = {data_path("ORDERS.cbl").string()};
    const AnalyzeOutcome outcome = command.analyze();
    const std::string file = data_path("ORDERS.cbl").string();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(file + ": program ORDERS\n"), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(file + ":20: linkage: CALL 'PRICER' passes 1 argument(s) but entry declares 2\n"),
              std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.text.find("structure 0, dynamic_calls 1, ims 0, linkage 3, language_environment 0, "
                                "control_flow 0, recursion_hazards 0, unreachable 0, redundancy 2, move_types 0, file_order 0, crud 0, io_log 8\n"),
              std::string::npos)
        << outcome.text;
}

// The control-flow and code-quality findings, each at the line of the procedure, CALL, data
// entry or MOVE it concerns.
TEST(AnalyzeCommand, ControlFlowAndQualityLines) {
    AnalyzeCommand command;
    const std::string file = data_path("LOOPER.cbl").string();
    command.files = {file};
    const AnalyzeOutcome outcome = command.analyze();
    EXPECT_EQ(outcome.status, 0) << outcome.diagnostics;
    const char* expected[] = {
        ":22: control_flow: GOTO_LOOP cycle 1000-RETRY -> 1000-RETRY\n",
        ":38: control_flow: PERFORM_RECURSION cycle 4000-PING -> 5000-PONG -> 4000-PING\n",
        ":22: recursion_hazards: MEDIUM GOTO: 1000-RETRY -> 1000-RETRY forms a GO TO cycle, but at least one",
        ":38: recursion_hazards: HIGH PERFORM: 4000-PING -> 5000-PONG -> 4000-PING forms an out-of-line PERFORM",
        ":19: recursion_hazards: HIGH CALL: This CALL targets 'LOOPER', the program's own PROGRAM-ID.",
        ":20: recursion_hazards: HIGH CALL: This CALL dynamically targets 'LOOPER', the program's own PROGRAM-ID.",
        ":28: unreachable: PARAGRAPH 1500-UNUSED is never reached\n",
        ":30: redundancy: TYPE_1 clones of 3 statements: 2000-COPY-A (line 30), 3000-COPY-B (line 34)\n",
        ":12: redundancy: data item WS-SPARE (level 01, WORKING-STORAGE) is never used\n",
        ":39: move_types: Suspicious MOVE: moving ALPHANUMERIC item 'WS-NAME' to NUMERIC_EDITED item 'WS-EDITED'",
        "  structure 0, dynamic_calls 1, ims 0, linkage 0, language_environment 0, control_flow 2, "
        "recursion_hazards 4, unreachable 1, redundancy 2, move_types 1, file_order 0, crud 0, io_log 5\n",
    };
    for (const char* line : expected) {
        const std::string wanted = line[0] == ':' ? file + line : line;
        EXPECT_NE(outcome.text.find(wanted), std::string::npos) << wanted << "\nin\n" << outcome.text;
    }
}

// With -I a finding names the file and line its text came from: a copybook's own line for
// its data items, the program's line for what follows the COPY statement.
TEST(AnalyzeCommand, FindingsAtTheirOriginThroughTheLineMap) {
    const std::filesystem::path examples = std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples";
    AnalyzeCommand command;
    const std::string file = (examples / "PAYROLL.cbl").string();
    command.files = {file};
    command.copybooks.directories = {(examples / "copybooks").string()};
    const AnalyzeOutcome outcome = command.analyze();
    EXPECT_EQ(outcome.status, 0) << outcome.diagnostics;
    const std::string wanted[] = {
        "EMPREC.cpy:4: redundancy: data item EMP-NAME (level 05, FILE) is never used\n",
        file + ":56: file_order: File 'EMPLOYEE-FILE' is still open when program terminates",
    };
    for (const std::string& line : wanted) {
        EXPECT_NE(outcome.text.find(line), std::string::npos) << line << "\nin\n" << outcome.text;
    }
}

TEST(AnalyzeCommand, ExitStatusesAndBadFiles) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ferrowick_analyze_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path broken = dir / "BROKEN.cbl";
    {
        std::ofstream out(broken);
        out << "       IDENTIFICATION DIVISION.\n"
               "       PROGRAM-ID. BROKEN.\n"
               "       DATA DIVISION.\n"
               "       WORKING-STORAGE SECTION.\n"
               "       01 WS-LOW PIC X(8) VALUE LOW-VALUE.\n"
               "       01 WS-HIGH PIC X(8).\n"
               "       PROCEDURE DIVISION.\n"
               "       MAIN-PARA.\n"
               "           MOVE HIGH-VALUES TO WS-LOW.\n"
               "           IF THEN ELSE.\n"
               "           CALL WS-LOW.\n"
               "           GOBACK.\n";
    }
    const std::filesystem::path empty = dir / "EMPTY.cbl";
    { std::ofstream out(empty); }

    AnalyzeCommand broken_run;
    broken_run.files = {broken.string()};
    broken_run.json = true;
    const AnalyzeOutcome outcome = broken_run.analyze();
    EXPECT_EQ(outcome.status, EXIT_PARSE_ERRORS);
    ASSERT_EQ(outcome.document["files"][0]["programs"].size(), 1U);
    const Json& calls = outcome.document["files"][0]["programs"][0]["dynamic_calls"]["calls"];
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0]["possible_values"], Json::array({std::string(1, '\0'), "\u00FF"}));
    // LOW-VALUE and HIGH-VALUE are text like any other, escaped in the JSON text.
    const std::string text = support::dumps(outcome.document, {.indent = 2});
    EXPECT_NE(text.find(R"("\u0000")"), std::string::npos);
    EXPECT_NE(text.find(R"("\u00ff")"), std::string::npos);

    AnalyzeCommand missing;
    missing.files = {(dir / "MISSING.cbl").string(), empty.string()};
    const AnalyzeOutcome missing_outcome = missing.analyze();
    EXPECT_EQ(missing_outcome.status, EXIT_CANNOT_READ);
    EXPECT_NE(missing_outcome.diagnostics.find("ferrowick: cannot read " + (dir / "MISSING.cbl").string()), std::string::npos);
    EXPECT_NE(missing_outcome.text.find("EMPTY.cbl: no program"), std::string::npos) << missing_outcome.text;
    std::filesystem::remove_all(dir);
}

// Every program of the shared corpus goes through every analysis without an exception
// (skipped when the corpus is not present).
TEST(AnalyzeCorpus, EveryNistProgramIsAnalysed) {
    const std::filesystem::path directory = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    if (!std::filesystem::is_directory(directory)) GTEST_SKIP() << directory << " not present";
    AnalyzeCommand command;
    command.json = true;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".CBL") command.files.push_back(entry.path().string());
    }
    std::sort(command.files.begin(), command.files.end());
    ASSERT_FALSE(command.files.empty());
    AnalyzeOutcome outcome;
    ASSERT_NO_THROW(outcome = command.analyze());
    EXPECT_NE(outcome.status, EXIT_CANNOT_READ) << outcome.diagnostics;
    std::size_t programs = 0;
    for (const Json& file : outcome.document["files"]) {
        for (const Json& program : file["programs"]) {
            ++programs;
            for (const char* section : {"structure", "dynamic_calls", "ims", "linkage", "language_environment",
                                        "control_flow", "recursion_hazards", "unreachable", "redundancy",
                                        "move_types", "file_order", "crud", "io_log"}) {
                EXPECT_TRUE(program.contains(section)) << file["file"] << " " << section;
            }
        }
    }
    EXPECT_GE(programs, command.files.size());
}

}  // namespace
}  // namespace ferrowick::cli
