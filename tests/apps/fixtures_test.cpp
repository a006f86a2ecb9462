// The fixtures command in-process: the summary, the files it writes under -o (names that
// program text cannot steer outside the directory, numbered on collision), the seed it draws
// and prints, and the failures with their statuses.
#include "commands/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// Before analysiskit.h: its namespace ferrowick::testing would hide ::testing in this header.
#include "temp_workdir.h"

#include "analysis/analysiskit.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {
namespace {

namespace fs = std::filesystem;
using testing::analysis::fixed_format;

// One program is made to yield several kinds of scenario: the IF on IN-AMT gives two arms, the
// SELECT with a FILE STATUS gives an OPEN error, and the first CALL has an ON EXCEPTION phrase.
// Both CALLs name '../../up', so the file names made from them must lose their path characters and
// then collide with each other.
constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. UPWARD.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS WS-FS.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
   05 IN-CODE PIC X(2).
   05 IN-AMT  PIC S9(3)V99.
WORKING-STORAGE SECTION.
01 WS-FS PIC XX.
01 WS-A  PIC X(4).
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE AT END DISPLAY 'EOF' END-READ
    IF IN-AMT > 10
        DISPLAY 'BIG'
    END-IF
    CALL '../../up' USING WS-A ON EXCEPTION DISPLAY 'NO' END-CALL
    DISPLAY WS-A
    CALL '../../up' USING WS-A
    DISPLAY WS-A
    CLOSE IN-FILE
    STOP RUN.
)";

class FixturesCommandTest : public testing_support::InTempWorkdir {
protected:
    // Parses the arguments as the command line would and runs the command in this process. CLI11
    // takes a vector of arguments from its back, hence the reversal: {"a.cbl", "-I", "cpy"} is
    // passed as {"cpy", "-I", "a.cbl", "fixtures"}. The app and the command are new for each call,
    // so no option carries over from an earlier run. A parse error is thrown out of here and is
    // not turned into an outcome.
    static CommandOutcome run(std::vector<std::string> args) {
        CLI::App app;
        FixturesCommand command;
        command.attach(app);
        args.insert(args.begin(), "fixtures");
        std::reverse(args.begin(), args.end());
        app.parse(args);
        return command.fixtures();
    }
    // Lists regular files only, relative to root and with forward slashes, so that the expected
    // names are the same on each platform. An empty directory does not show up in the result.
    static std::vector<std::string> files(const fs::path& root) {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), root).generic_string());
        // Directory iteration has no defined order; the tests compare by index or as whole vectors
        // and need a fixed one.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FixturesCommandTest, SummaryFilesAndSafeNames) {
    write("src/UPWARD.cbl", fixed_format(PROGRAM));
    const auto outcome = run({"src/UPWARD.cbl", "--seed", "42", "-o", "out/new"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string expected =
        "program UPWARD, seed 42\n"
        "scenario 01 MAIN-PARA: ELSE: fixtures 5, rows 5, expectations 6\n"
        "scenario 02 MAIN-PARA: THEN: fixtures 5, rows 5, expectations 6\n"
        "scenario 03 empty input: fixtures 5, rows 2, expectations 6\n"
        "scenario 04 error status: OPEN IN-FILE not found: fixtures 5, rows 5, expectations 6\n"
        "scenario 05 error status: CALL ../../up ON EXCEPTION: fixtures 5, rows 5, expectations 6\n"
        "scenario 06 boundary values: minimum: fixtures 5, rows 5, expectations 6\n"
        "scenario 07 boundary values: maximum: fixtures 5, rows 5, expectations 6\n"
        "arm coverage: total 2, targeted 2, merged 0, missed 0\n"
        "unresolved texts: 0\n"
        "wrote bundle.json, plan.json and 21 CSV files to out/new\n";
    EXPECT_EQ(outcome.out, expected);
    const auto written = files("out/new");
    // Seven scenarios with three CSV files each (two CALLs and one READ) make 21, and bundle.json
    // and plan.json bring it to 23.
    ASSERT_EQ(written.size(), 23u);
    // The six characters of "../../" each become "_". The second CALL gets "-2", yet it sorts
    // first because '-' comes before '.' in ASCII.
    EXPECT_EQ(written[0], "01-MAIN-PARA__ELSE/CALL-______up-2.csv");
    EXPECT_EQ(written[1], "01-MAIN-PARA__ELSE/CALL-______up.csv");
    EXPECT_EQ(written[2], "01-MAIN-PARA__ELSE/READ-IN-FILE.csv");
    // In the directory name ": " turns into two underscores, and the blank before "../../up" adds
    // a seventh to the six of the path.
    EXPECT_NE(std::find(written.begin(), written.end(), "05-error_status__CALL_______up_ON_EXCEPTION/READ-IN-FILE.csv"),
              written.end());
    EXPECT_FALSE(fs::exists("up") || fs::exists("../up"));
    const std::string csv = read("out/new/03-empty_input/READ-IN-FILE.csv");
    // The empty input still gets its header line, ended by CR LF, so the file exists and names its
    // columns.
    EXPECT_EQ(csv, "IN-REC.IN-CODE,IN-REC.IN-AMT\r\n");
    const std::string rows = read("out/new/02-MAIN-PARA__THEN/READ-IN-FILE.csv");
    // Four line ends are the header and three records. These three are also the difference between
    // the 5 rows in the summary of this scenario and the 2 rows of the empty input.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4);

    const Json bundle = support::loads(read("out/new/bundle.json"));
    EXPECT_EQ(bundle["seed"], 42);
    EXPECT_EQ(bundle["scenarios"].size(), 7u);
    const Json plan = support::loads(read("out/new/plan.json"));
    EXPECT_EQ(plan["coverage"], bundle["scenario_coverage"]);
    EXPECT_EQ(plan["scenarios"].size(), 7u);
    // Pins the two-blank indentation of the JSON text.
    EXPECT_EQ(read("out/new/bundle.json").substr(0, 4), "{\n  ");

    // Without --seed the drawn seed is printed, and giving it back repeats the run.
    const auto drawn = run({"src/UPWARD.cbl", "-o", "again"});
    // The match holds iterators into drawn.out, not copies, so drawn has to stay alive and
    // unchanged until seed[1] has been read below.
    std::smatch seed;
    ASSERT_TRUE(std::regex_search(drawn.out, seed, std::regex("seed ([0-9]+)\n")));
    run({"src/UPWARD.cbl", "--seed", seed[1].str(), "-o", "repeat"});
    EXPECT_EQ(read("again/bundle.json"), read("repeat/bundle.json"));
}

// A repeated file name takes the first free number after it, also when a later stem is itself
// a numbered name ("CALL-SUB-2") and when a stem repeats many times.
TEST_F(FixturesCommandTest, RepeatedFileNamesTakeTheNextFreeNumber) {
    // In program order the stems are SUB, SUB-2, SUB, SUB-2, SUB, SUB. The third finds CALL-SUB
    // and CALL-SUB-2 taken and becomes CALL-SUB-3, the fourth becomes CALL-SUB-2-2, and the last
    // two take 4 and 5. The IF is there to give the scenario directory its ELSE name.
    write("src/REPEAT.cbl", fixed_format(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. REPEAT.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-A PIC X(4).
PROCEDURE DIVISION.
MAIN-PARA.
    IF WS-A = 'X'
        DISPLAY 'X'
    END-IF
    CALL 'SUB' USING WS-A
    CALL 'SUB-2' USING WS-A
    CALL 'SUB' USING WS-A
    CALL 'SUB-2' USING WS-A
    CALL 'SUB' USING WS-A
    CALL 'SUB' USING WS-A
    STOP RUN.
)"));
    const auto outcome = run({"src/REPEAT.cbl", "--seed", "42", "-o", "out"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> expected = {"CALL-SUB-2-2.csv", "CALL-SUB-2.csv", "CALL-SUB-3.csv",
                                               "CALL-SUB-4.csv",   "CALL-SUB-5.csv", "CALL-SUB.csv"};
    EXPECT_EQ(files("out/01-MAIN-PARA__ELSE"), expected);
}

// -o writes the bundle whole: an earlier bundle in the directory is replaced as a whole (no
// stale scenario left), a directory of other files is refused untouched, and no summary is
// printed when nothing was written.
TEST_F(FixturesCommandTest, OutputDirectoryReplacedWholeOrLeftAlone) {
    write("src/UPWARD.cbl", fixed_format(PROGRAM));
    ASSERT_EQ(run({"src/UPWARD.cbl", "--seed", "42", "-o", "out"}).status, 0);
    // Puts a scenario directory that no run produces into the existing bundle; merely overwriting
    // files of the same name would leave it behind.
    write("out/99-stale/READ-IN-FILE.csv", "old\r\n");
    const auto again = run({"src/UPWARD.cbl", "--seed", "42", "-o", "out"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(fs::exists("out/99-stale"));
    EXPECT_TRUE(fs::exists("out/bundle.json"));
    EXPECT_EQ(files("out").size(), 23u);
    // Nothing is left beside it either.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(".")) beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    // The exact list also catches a temporary or backup directory left over from the replacement.
    EXPECT_EQ(beside, (std::vector<std::string>{"out", "src"}));

    // A directory with files but no bundle in it must be refused before anything in it changes,
    // which the last check of this test confirms.
    write("notes/keep.txt", "mine");
    const auto refused = run({"src/UPWARD.cbl", "--seed", "42", "-o", "notes"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "ferrowick: cannot write notes: the directory holds files but no fixture bundle\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(files("notes"), std::vector<std::string>{"keep.txt"});
}

TEST_F(FixturesCommandTest, SafeFileNames) {
    struct Case {
        std::string text, name;
    };
    // ASCII letters, digits, "-" and "_" stay, and other characters become "_". Empty text gives
    // "_", so a name is never empty, and 100 characters are cut to 64.
    const Case cases[] = {
        {"READ-CUST_FILE9", "READ-CUST_FILE9"},
        {"../../etc/passwd", "______etc_passwd"},
        {"a b\tc:d", "a_b_c_d"},
        {"\xC3\xA9t\xC3\xA9", "_t_"},  // one "_" per character, not per byte
        {"", "_"},
        {std::string(100, 'x'), std::string(64, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.text), c.name) << c.text;
}

TEST_F(FixturesCommandTest, FailuresAndTheirStatuses) {
    write("NOPROG.cbl", "      * a comment only\n");
    write("COPIES.cbl", fixed_format("IDENTIFICATION DIVISION.\nPROGRAM-ID. C.\nDATA DIVISION.\n"
                                     "WORKING-STORAGE SECTION.\nCOPY NOPE.\nPROCEDURE DIVISION.\nP.\n    STOP RUN.\n"));
    // This empty directory serves twice: as an input that is not a file, and further down as a
    // copybook directory without the member NOPE.
    fs::create_directories("cpy");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    };
    const Case cases[] = {
        {{"missing.cbl"}, 2, "ferrowick: cannot read missing.cbl: No such file or directory\n"},
        {{"cpy"}, 2, "ferrowick: cannot read cpy: Is a directory\n"},
        {{"NOPROG.cbl"}, 1, "NOPROG.cbl: error: no COBOL program in NOPROG.cbl\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = run(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args[0];
        // Compares the start of the text only; substr stops at the end of a shorter message, so
        // that case fails the comparison and does not throw.
        EXPECT_EQ(outcome.err.substr(0, c.err_start.size()), c.err_start) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // A missing member is an error at its COPY: the rest of the program is still planned.
    const auto outcome = run({"COPIES.cbl", "-I", "cpy"});
    // Status 1 does not mean an empty output here: the error goes to err while the summary is
    // still printed. The COPY is on the fifth source line, hence 5:8.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "COPIES.cbl:5:8: error: Copybook 'NOPE' not found in directories: cpy\n");
    EXPECT_NE(outcome.out.find("program C"), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace ferrowick::cli
