/*
 * Runs AnalyzeCommand inside the test process, with string streams in place of the console, and
 * checks the report, the diagnostics and the exit status. A test fills the command's fields,
 * passes it to run() and inspects the Outcome that comes back, whose JSON document is parsed from
 * the report text itself. Expected results come from stored JSON files, from literal report lines,
 * or from a document rebuilt with load_program_file and analyze_program. Two tests create a
 * directory of their own under the system's temporary directory and delete it as their last step.
 * The corpus test checks that sections are present, not what they contain.
 */
#include "commands/analyze.h"
#include "commands/filesdocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"
#include "programs/programkit.h"

namespace ferrowick::cli {
namespace {

using testing::programs::data_path;

// Reads in binary mode, so the bytes arrive as they are stored. A path that cannot be opened gives
// an empty string, not an exception.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned and a command reads it. An existing file is truncated.
// The text ends at its first NUL, since it comes in as a plain char pointer.
std::filesystem::path write_text(const std::filesystem::path& path, const char* text) {
    std::ofstream(path) << text;
    return path;
}

// What `analyze` wrote: its report (with --json, read back as the document), the diagnostics
// and the exit status.
struct Outcome {
    std::string text;
    Json document;
    std::string diagnostics;
    int status = 0;
};

Outcome run(const AnalyzeCommand& command) {
    std::ostringstream out;
    std::ostringstream diagnostics;
    Outcome outcome;
    outcome.status = command.analyze(out, diagnostics);
    outcome.text = out.str();
    outcome.diagnostics = diagnostics.str();
    // The text is parsed whatever the exit status, so a run that reports errors must still have
    // written a whole document. Without json the document stays a null value.
    if (command.json) outcome.document = support::loads(outcome.text);
    return outcome;
}

// The document with each "file" reduced to its file name, so that it does not depend on
// where the checkout lives.
Json portable(Json document) {
    // The document was taken by value, so the caller keeps the full paths. An entry such as
    // "/work/data/ORDERS.cbl" becomes "ORDERS.cbl" in the copy alone.
    for (Json& file : document["files"]) {
        file["file"] = std::filesystem::path(file["file"].get<std::string>()).filename().string();
    }
    return document;
}

// Each program of our own against its reviewed `analyze --json` output.
class AnalyzeJson : public ::testing::TestWithParam<const char*> {};

// One name selects both sides of the comparison: "ORDERS" reads ORDERS.cbl as input and
// ORDERS.analyze.json as the expected document. On a mismatch the actual document is printed after
// the same path reduction, so it can be compared directly with the stored one.
TEST_P(AnalyzeJson, MatchesTheReviewedDocument) {
    const std::string name = GetParam();
    AnalyzeCommand command;
    command.files = {data_path(name + ".cbl").string()};
    command.json = true;
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.status, 0) << outcome.diagnostics;
    const Json expected = support::loads(read_text(data_path(name + ".analyze.json")));
    EXPECT_EQ(portable(outcome.document), expected) << support::dumps(portable(outcome.document), {.indent = 2});
}

// A name added here needs both its .cbl and its .analyze.json in the data directory.
INSTANTIATE_TEST_SUITE_P(OwnPrograms, AnalyzeJson, ::testing::Values("IMSBATCH", "CICSLE", "ORDERS", "LOOPER"));

TEST(AnalyzeCommand, TextLinesAndCountsPerProgram) {
    AnalyzeCommand command;
    command.files = {data_path("ORDERS.cbl").string()};
    const Outcome outcome = run(command);
    const std::string file = data_path("ORDERS.cbl").string();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(file + ": program ORDERS\n"), std::string::npos) << outcome.text;
    // The path appears exactly as it was put into command.files, then the line number and the
    // section name. The expected prefix is therefore built from the same data_path call.
    EXPECT_NE(outcome.text.find(file + ":20: linkage: CALL 'PRICER' passes 1 argument(s) but entry declares 2\n"),
              std::string::npos)
        << outcome.text;
    // The totals line carries no file name, and the search starts at its first word, so the
    // indentation before it is not checked here.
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
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.status, 0) << outcome.diagnostics;
    // Entries that end in a newline pin the end of the report line; the others match only the
    // beginning of a longer message. The totals agree with the entries above them: two
    // control_flow lines, four recursion_hazards, one unreachable, two redundancy and one
    // move_types.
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
        // An entry that starts with ':' is a place in the program and gets the path put before it,
        // so ":28: unreachable" is searched as the path followed by ":28: unreachable". The totals
        // entry starts with spaces and is searched as it stands.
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
    const Outcome outcome = run(command);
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
    // The directory name is fixed. One left behind by a run that stopped at an ASSERT is used
    // again: create_directories accepts an existing directory and write_text truncates the files
    // in it.
    std::filesystem::create_directories(dir);
    // WS-LOW starts as LOW-VALUE and is then given HIGH-VALUES, so the CALL through it has two
    // possible targets. The malformed IF makes the run end with parse errors while the CALL after
    // it must still be analysed.
    const std::filesystem::path broken = write_text(dir / "BROKEN.cbl",
               "       IDENTIFICATION DIVISION.\n"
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
               "           GOBACK.\n");
    const std::filesystem::path empty = write_text(dir / "EMPTY.cbl", "");

    AnalyzeCommand broken_run;
    broken_run.files = {broken.string()};
    broken_run.json = true;
    const Outcome outcome = run(broken_run);
    EXPECT_EQ(outcome.status, EXIT_PARSE_ERRORS);
    // These are ASSERTs because the lines after them index element 0.
    ASSERT_EQ(outcome.document["files"][0]["programs"].size(), 1U);
    const Json& calls = outcome.document["files"][0]["programs"][0]["dynamic_calls"]["calls"];
    ASSERT_EQ(calls.size(), 1U);
    // The NUL needs the length constructor: a literal "\0" taken as a C string would be empty.
    // Each figurative constant is expected as one character, although WS-LOW is eight long.
    EXPECT_EQ(calls[0]["possible_values"], Json::array({std::string(1, '\0'), "\u00FF"}));
    // LOW-VALUE and HIGH-VALUE are text like any other, escaped in the JSON text.
    const std::string text = support::dumps(outcome.document, {.indent = 2});
    // The raw string keeps the backslash, so this looks for the written escape with its quotes and
    // not for a control character.
    EXPECT_NE(text.find(R"("\u0000")"), std::string::npos);
    EXPECT_NE(text.find(R"("\u00ff")"), std::string::npos);

    AnalyzeCommand missing;
    // The unreadable file comes first, to show that the run goes on to the empty one and that the
    // status for a file that cannot be read outranks that for a file without a program.
    missing.files = {(dir / "MISSING.cbl").string(), empty.string()};
    const Outcome missing_outcome = run(missing);
    EXPECT_EQ(missing_outcome.status, EXIT_CANNOT_READ);
    EXPECT_NE(missing_outcome.diagnostics.find("ferrowick: cannot read " + (dir / "MISSING.cbl").string()), std::string::npos);
    EXPECT_NE(missing_outcome.text.find("EMPTY.cbl: no program"), std::string::npos) << missing_outcome.text;
    std::filesystem::remove_all(dir);
}

// The report is written as each program is analysed: with --json its text is that of the
// whole document (two programs in one file, a file without a program, an unreadable file,
// each with its errors and warnings), and the lines of each program follow its head line in the text report.
TEST(AnalyzeCommand, StreamedReportIsTheWholeReport) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ferrowick_analyze_stream_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path two = write_text(dir / "TWO.cbl",
               "       IDENTIFICATION DIVISION.\n"
               "       PROGRAM-ID. FIRSTP.\n"
               "       DATA DIVISION.\n"
               "       WORKING-STORAGE SECTION.\n"
               "       01 WS-SPARE PIC X.\n"
               "       PROCEDURE DIVISION.\n"
               "       MAIN-PARA.\n"
               "           DISPLAY 'A'.\n"
               "           GOBACK.\n"
               "       UNUSED-PARA.\n"
               "           DISPLAY 'B'.\n"
               "       END PROGRAM FIRSTP.\n"
               "       IDENTIFICATION DIVISION.\n"
               "       PROGRAM-ID. SECONDP.\n"
               "       PROCEDURE DIVISION.\n"
               "       MAIN-PARA.\n"
               "           CALL 'FIRSTP'.\n"
               "           GOBACK.\n"
               "       END PROGRAM SECONDP.\n");
    const std::filesystem::path empty = write_text(dir / "EMPTY.cbl", "");
    AnalyzeCommand command;
    // The order fixes the indexes used below: 0 is ORDERS, 1 the file with two programs, 2 the
    // unreadable one and 3 the empty one.
    command.files = {data_path("ORDERS.cbl").string(), two.string(), (dir / "MISSING.cbl").string(), empty.string()};
    command.json = true;
    const Outcome streamed = run(command);
    EXPECT_EQ(streamed.status, EXIT_CANNOT_READ);

    // Each entry holds the file's programs, then its errors and warnings.
    const auto entry = [](const std::string& file, Json programs, const std::vector<Diagnostic>& diagnostics) {
        // A diagnostic goes into the list of its severity and keeps its order there. One that is
        // neither an error nor a warning would appear in neither list.
        Json errors = Json::array();
        Json warnings = Json::array();
        for (const Diagnostic& diagnostic : diagnostics) {
            if (diagnostic.severity == Diagnostic::Severity::ERROR) errors.push_back(diagnostic_json(diagnostic));
            if (diagnostic.severity == Diagnostic::Severity::WARNING) warnings.push_back(diagnostic_json(diagnostic));
        }
        return Json::object({{"file", file}, {"programs", std::move(programs)}, {"errors", errors}, {"warnings", warnings}});
    };
    Json files = Json::array();
    for (const std::string& file : command.files) {
        const LoadedFile loaded = load_program_file(file);
        // Without a result there are no diagnostics to copy, so the expected entry is made by hand
        // from read_error, with 0 for line and column because the error has no place.
        if (!loaded.result) {
            files.push_back(entry(file, Json::array(),
                                  {{Diagnostic::Severity::ERROR, loaded.read_error, 0, 0, DiagnosticKind::CANNOT_READ, file}}));
            continue;
        }
        Json programs = Json::array();
        for (const auto& program : loaded.result->programs) programs.push_back(analyze_program(*program).report);
        files.push_back(entry(file, std::move(programs), loaded.result->diagnostics));
    }
    // The expected document is built with the same library functions as the command uses, so these
    // checks make sure that the samples really contain the cases the comparison is about.
    ASSERT_EQ(files[2]["errors"].size(), 1U);  // the unreadable file
    ASSERT_EQ(files[1]["programs"].size(), 2U);
    ASSERT_EQ(files[3]["errors"].size(), 1U);  // no program in the empty file
    // The comparison is on text and not on parsed JSON, so key order, indentation and the final
    // newline must match as well.
    EXPECT_EQ(streamed.text, support::dumps(Json::object({{"files", files}}), {.indent = 2}) + "\n");

    command.json = false;
    const std::string text = run(command).text;
    const std::size_t first = text.find(two.string() + ": program FIRSTP\n");
    const std::size_t unused = text.find(two.string() + ":10: unreachable: PARAGRAPH UNUSED-PARA is never reached\n");
    const std::size_t second = text.find(two.string() + ": program SECONDP\n");
    ASSERT_NE(first, std::string::npos) << text;
    // npos is the largest size_t. If the unreachable line were absent, this check would pass but
    // the next would fail; if the second head were absent, the next would pass, which is why it
    // has a check of its own.
    EXPECT_LT(first, unused);
    EXPECT_LT(unused, second);
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find(empty.string() + ": no program\n"), std::string::npos) << text;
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
        // The extension is compared with its case, so a file ending in ".cbl" is not picked up.
        if (entry.is_regular_file() && entry.path().extension() == ".CBL") command.files.push_back(entry.path().string());
    }
    // directory_iterator gives no fixed order; sorting makes the order of files and diagnostics
    // the same from run to run.
    std::sort(command.files.begin(), command.files.end());
    ASSERT_FALSE(command.files.empty());
    // Declared before the assertion because ASSERT_NO_THROW runs its statement in a block of its
    // own, and the result is needed afterwards.
    Outcome outcome;
    ASSERT_NO_THROW(outcome = run(command));
    // Parse errors are accepted in the corpus; an unreadable file is not.
    EXPECT_NE(outcome.status, EXIT_CANNOT_READ) << outcome.diagnostics;
    std::size_t programs = 0;
    for (const Json& file : outcome.document["files"]) {
        for (const Json& program : file["programs"]) {
            ++programs;
            // A section must be present even when it has no findings, so a reader of the JSON can
            // index it without testing for it first.
            for (const char* section : {"structure", "dynamic_calls", "ims", "linkage", "language_environment",
                                        "control_flow", "recursion_hazards", "unreachable", "redundancy",
                                        "move_types", "file_order", "crud", "io_log"}) {
                EXPECT_TRUE(program.contains(section)) << file["file"] << " " << section;
            }
        }
    }
    // Compared as totals, since one file may hold several programs.
    EXPECT_GE(programs, command.files.size());
}

}  // namespace
}  // namespace ferrowick::cli
