/*
 * Runs the layouts and touchpoints commands on one small program written to a temporary directory,
 * setting their fields directly and bypassing command line parsing. Each command is called first
 * for its text, which is compared in full, and then again on the same object with json set, where
 * selected values of the document are checked. The fixture writes the program before each test and
 * removes the directory after it. The last test gives both commands the same bad inputs and
 * expects the same status and message start from each.
 */
#include "commands/layouts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/analysiskit.h"
#include "commands/touchpoints.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {
namespace {

// The fields take 2 + 7 = 9 bytes while RECORD CONTAINS says 10, so a reported 10 can only come
// from the clause. Expected line numbers further down count from the first line of this text;
// adding or removing a line shifts them.
constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SHOWN.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS WS-FS.
DATA DIVISION.
FILE SECTION.
FD IN-FILE RECORD CONTAINS 10 CHARACTERS.
01 IN-REC.
   05 IN-CODE PIC X(2).
      88 IN-OK VALUE 'OK'.
   05 IN-AMT  PIC S9(5)V99.
WORKING-STORAGE SECTION.
01 WS-FS PIC XX.
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE AT END CALL 'EOFPGM' USING IN-AMT END-READ
    CLOSE IN-FILE
    STOP RUN.
)";

class ReportCommands : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so each has to clean up before the next one starts.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("layouts_cmd_" + std::to_string(::getpid()));
    std::string program_file;
    void SetUp() override {
        std::filesystem::create_directories(dir);
        program_file = (dir / "SHOWN.cbl").string();
        // An ofstream does not create directories, so the directory has to exist by now. The
        // stream is a temporary and closes at the end of the statement, which puts the text on
        // disk before a command reads it.
        std::ofstream(program_file) << testing::analysis::fixed_format(PROGRAM);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(ReportCommands, LayoutsLinesAndDocument) {
    LayoutsCommand command;
    command.file = program_file;
    CommandOutcome text = command.layouts();
    EXPECT_EQ(text.status, EXIT_OK) << text.err;
    // IN-AMT is PIC S9(5)V99: five and two digits make size 7, and neither the sign nor the
    // implied point adds a byte in DISPLAY usage. Its offset 2 is the length of IN-CODE. The 88
    // level has no line of its own and is shown with its value on IN-CODE.
    EXPECT_EQ(text.out, program_file +
                            ": program SHOWN\n"
                            "section file\n"
                            "  record IN-REC\n"
                            "    IN-REC.IN-CODE ALPHANUMERIC size 2 usage DISPLAY bytes 2 offset 0 digits 0.0 unsigned 88: OK\n"
                            "    IN-REC.IN-AMT NUMERIC size 7 usage DISPLAY bytes 7 offset 2 digits 5.2 signed\n"
                            "section working_storage\n"
                            "  record WS-FS\n"
                            "    WS-FS ALPHANUMERIC size 2 usage DISPLAY bytes 2 offset 0 digits 0.0 unsigned\n"
                            "file IN-FILE FD: organization -, access -, record key -, status WS-FS, records [IN-REC], "
                            "record contains 10 (min -, max -), recording mode -\n");
    command.json = true;
    CommandOutcome json = command.layouts();
    Json doc = support::loads(json.out);
    EXPECT_EQ(doc["program_name"], "SHOWN");
    EXPECT_EQ(doc["sections"]["file"][0]["fields"][1]["decimal_digits"], 2);
    EXPECT_EQ(doc["sections"]["file"][0]["fields"][1]["storage_size"], 7);
    EXPECT_EQ(doc["sections"]["file"][0]["fields"][1]["offset"], 2);
    EXPECT_EQ(doc["files"][0]["record_contains"], 10);
    EXPECT_EQ(doc["unresolved"], Json::array());
    // Collects the keys in the order the document holds them, so the comparison pins their order
    // as well as their presence.
    std::vector<std::string> keys;
    for (const auto& [key, _] : doc.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"file", "program_name", "sections", "files", "unresolved", "ambiguities"}));
}

TEST_F(ReportCommands, TouchpointsLinesAndReportMap) {
    TouchpointsCommand command;
    command.file = program_file;
    CommandOutcome text = command.touchpoints();
    EXPECT_EQ(text.status, EXIT_OK) << text.err;
    EXPECT_EQ(
        text.out,
        program_file +
            ": program SHOWN\n"
            "OPEN IN-FILE paragraph MAIN-PARA line 18 direction STATUS_ONLY status WS-FS\n"
            "READ IN-FILE paragraph MAIN-PARA line 19 direction IN records [IN-REC] status WS-FS handlers [AT_END]\n"
            "CALL EOFPGM paragraph MAIN-PARA line 19 arg IN-AMT (REFERENCE BIDIRECTIONAL assumed-bidirectional)\n"
            "CLOSE IN-FILE paragraph MAIN-PARA line 20 direction STATUS_ONLY status WS-FS\n");
    command.json = true;
    Json doc = support::loads(command.touchpoints().out);
    EXPECT_EQ(doc["boundaries"].size(), 4u);
    EXPECT_EQ(doc["boundaries"][1]["handlers"], Json::array({"AT_END"}));
}

TEST_F(ReportCommands, ExitStatuses) {
    struct Case {
        std::string file;
        int status;
        std::string err_start;
    };
    std::ofstream(dir / "junk.cbl") << "not a program at all\n";
    // The expected texts for unreadable inputs stop after the colon, because the reason that
    // follows is left open here.
    const Case cases[] = {
        {(dir / "missing.cbl").string(), EXIT_CANNOT_READ,
         "ferrowick: cannot read " + (dir / "missing.cbl").string() + ": "},
        {dir.string(), EXIT_CANNOT_READ, "ferrowick: cannot read " + dir.string() + ": "},
        {(dir / "junk.cbl").string(), EXIT_PARSE_ERRORS, (dir / "junk.cbl").string() + ": error: no COBOL program in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LayoutsCommand layouts;
        layouts.file = c.file;
        TouchpointsCommand touchpoints;
        touchpoints.file = c.file;
        for (const CommandOutcome& outcome : {layouts.layouts(), touchpoints.touchpoints()}) {
            EXPECT_EQ(outcome.status, c.status);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for a prefix.
            EXPECT_EQ(outcome.err.rfind(c.err_start, 0), 0u) << outcome.err;
            EXPECT_TRUE(outcome.out.empty());
        }
    }
}

}  // namespace
}  // namespace ferrowick::cli
