// The command line as a user meets it: exit statuses, plain read errors, the usage without a
// command, diagnostics as file:line:column, and the one JSON document of `parse --json`.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"
#include "ferrowick/support/sanitizers.h"

namespace ferrowick {
namespace {

namespace fs = std::filesystem;

// A status of -1 means that the shell did not exit normally, which no expected status in these
// tests equals.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps carriage returns and control bytes for the exact comparisons below. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a directory of its own and runs the real executable in it through the shell. A
// test writes its sources with write(), calls run() with the arguments, and checks the exit status
// and the two captured streams. Because the command starts in that directory, messages show the
// short relative names the test passed.
class CommandLine : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the name one after the other, so TearDown has to empty it between them.
        dir = fs::temp_directory_path() / ("ferrowick_cli_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The overload with an error code does not throw on a failed removal, so cleaning up
        // cannot change the result of the test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The name may contain a directory, as in "cp/EXC.cpy", but that directory must exist already,
    // since ofstream does not create it. Binary mode writes CR, NUL and bytes above 0x7F
    // unchanged. The stream is closed at the end of its statement, before a command can read the
    // file.
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    // Runs the command with `arguments` (already quoted where needed) from the test directory;
    // with `kib`, its address space bounded to that many KiB.
    Outcome run(const std::string& arguments) const { return run_bounded(arguments, 0); }

    Outcome run_bounded(const std::string& arguments, std::size_t kib) const {
        // ulimit changes the shell that std::system starts and what that shell runs, so the test
        // process keeps its own limit. A kib of 524288 puts "ulimit -v 524288 && " before the
        // command, which is 512 MiB; 0 adds nothing.
        const std::string bound = kib > 0 ? "ulimit -v " + std::to_string(kib) + " && " : "";
        // The directory and the executable are quoted, but the arguments are left for the shell to
        // split, so a test that passes a path which may contain spaces quotes it itself. The steps
        // are joined by &&, so the command does not run if cd or ulimit fails. The two capture
        // files are overwritten by each run.
        const std::string command = "cd '" + dir.string() + "' && " + bound + "'" FERROWICK_CLI_PATH "' " + arguments +
                                    " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        Outcome result;
        const int raw = std::system(command.c_str());
        // std::system returns a wait status and not the exit code. It has to be unpacked, or an
        // exit code of 1 would be seen as 256 on Linux.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = slurp(dir / "stdout");
        result.err = slurp(dir / "stderr");
        return result;
    }
};

// The counts in the summary lines expected below follow from this text: two divisions, one
// paragraph, and two statements, the DISPLAY and the STOP RUN. The EBCDIC test also translates it
// character by character with a table that holds capitals, space, newline and three punctuation
// marks, so a new kind of character here needs an entry there.
const std::string GOOD = "IDENTIFICATION DIVISION.\nPROGRAM-ID. GOOD.\nPROCEDURE DIVISION.\nMAIN-PARA.\n"
                         "    DISPLAY 'HI'.\n    STOP RUN.\n";
// A verb without parser (a warning) and a lexical error on line 5, column 17.
const std::string FAULTY = "IDENTIFICATION DIVISION.\nPROGRAM-ID. FAULTY.\nPROCEDURE DIVISION.\nMAIN-PARA.\n"
                           "    DISPLAY 'A' ~ 'B'.\n    SEND CD-OUT FROM X.\n    STOP RUN.\n";

// Runs a table of command lines over one set of files. The rows share these files, so no row may
// alter them; the last one names good.cbl as an output and must leave it alone.
TEST_F(CommandLine, StatusesAndPlainMessages) {
    write("good.cbl", GOOD);
    write("faulty.cbl", FAULTY);
    write("comments.cbl", "      * nothing but a comment\n");
    write("empty.cbl", "");
    // A directory with a source file's name reaches the reading step like a file would, which
    // gives the "Is a directory" rows their case.
    fs::create_directories(dir / "sub.cbl");
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string err_line;  // a line the standard error holds ("" : no check)
    };
    // The rows keep three statuses apart: 0 when the run succeeds, 1 when a source has errors or
    // no program, and 2 when the command line is wrong or a file cannot be read or written. The
    // worst one counts, so "missing.cbl good.cbl" gives 2 although good.cbl parses. The seed rows
    // sit at the ends of a signed 64-bit integer: -9223372036854775808 is accepted, while one
    // less, and one more than the maximum 9223372036854775807, are refused.
    const Case cases[] = {
        {"no command prints the usage with the command's name", "", 2, "Usage: ferrowick [OPTIONS]"},
        {"copybook directory that does not exist", "parse -I nowhere good.cbl", 2, "nowhere"},
        {"unknown option", "parse --frobnicate good.cbl", 2, ""},
        {"good program", "parse good.cbl", 0, ""},
        {"missing file", "parse missing.cbl", 2, "ferrowick: cannot read missing.cbl: No such file or directory\n"},
        {"directory", "parse sub.cbl", 2, "ferrowick: cannot read sub.cbl: Is a directory\n"},
        {"unreadable file goes on with the next", "parse missing.cbl good.cbl", 2, "cannot read missing.cbl"},
        {"only comments", "parse comments.cbl", 1, "comments.cbl: error: no COBOL program in comments.cbl\n"},
        {"empty file", "parse --json empty.cbl", 1, "empty.cbl: error: no COBOL program in empty.cbl\n"},
        {"diagnostics with their place", "parse faulty.cbl", 1, "faulty.cbl:5:17: error: "},
        {"warning", "parse faulty.cbl", 1, "faulty.cbl:6:5: warning: Unsupported statement 'SEND' at line 6"},
        {"corpus of a missing directory", "corpus nowhere", 2, "ferrowick: cannot read nowhere: No such file or directory\n"},
        {"layouts of a program", "layouts good.cbl", 0, ""},
        {"touchpoints as JSON", "touchpoints --json good.cbl", 0, ""},
        {"layouts without a file", "layouts", 2, ""},
        {"touchpoints of a missing file", "touchpoints missing.cbl", 2,
         "ferrowick: cannot read missing.cbl: No such file or directory\n"},
        {"layouts of a directory", "layouts sub.cbl", 2, "ferrowick: cannot read sub.cbl: Is a directory\n"},
        {"layouts without a program", "layouts comments.cbl", 1, "comments.cbl: error: no COBOL program in comments.cbl\n"},
        {"touchpoints of an empty file", "touchpoints empty.cbl", 1, "empty.cbl: error: no COBOL program in empty.cbl\n"},
        {"layouts print the diagnostics", "layouts faulty.cbl", 1, "faulty.cbl:5:17: error: "},
        {"touchpoints print the diagnostics", "touchpoints faulty.cbl", 1, "faulty.cbl:6:5: warning: "},
        {"analyze of a file without a program", "analyze empty.cbl", 1, "no COBOL program in empty.cbl"},
        {"corpus on no thread", "corpus --jobs 0 .", 2, ""},
        {"fixtures of a program", "fixtures good.cbl --seed 3", 0, ""},
        {"fixtures without a file", "fixtures", 2, ""},
        {"fixtures with a seed that is no number", "fixtures good.cbl --seed x", 2, ""},
        {"fixtures with a seed past 64 bits", "fixtures good.cbl --seed 9223372036854775808", 2, "out of range"},
        {"fixtures with a seed below 64 bits", "fixtures good.cbl --seed -9223372036854775809", 2, "out of range"},
        {"fixtures with the lowest seed", "fixtures good.cbl --seed -9223372036854775808", 0, ""},
        {"fixtures of a missing file", "fixtures missing.cbl", 2, "ferrowick: cannot read missing.cbl: No such file or directory\n"},
        {"fixtures of a directory", "fixtures sub.cbl", 2, "ferrowick: cannot read sub.cbl: Is a directory\n"},
        {"fixtures without a program", "fixtures comments.cbl", 1, "comments.cbl: error: no COBOL program in comments.cbl\n"},
        {"fixtures print the diagnostics", "fixtures faulty.cbl --seed 1", 1, "faulty.cbl:5:17: error: "},
        {"fixtures into a file", "fixtures good.cbl -o good.cbl", 2, "ferrowick: cannot write good.cbl: Not a directory\n"},
    };
    for (const Case& c : cases) {
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.err;
        // The text may stand anywhere in the standard error. An empty one is skipped, so such a
        // row checks the status and the absence of library wording.
        if (!c.err_line.empty()) {
            EXPECT_NE(result.err.find(c.err_line), std::string::npos) << c.name << "\n" << result.err;
        }
        // The text of a std::filesystem exception usually contains this word, so finding it would
        // mean that an exception's own message had reached the user in place of the command's.
        EXPECT_EQ(result.err.find("filesystem"), std::string::npos) << c.name << ": library text\n" << result.err;
    }
    // A command's usage names the program as users call it, not by its path.
    EXPECT_NE(run("parse --help").out.find("Usage: ferrowick parse [OPTIONS] files..."), std::string::npos);
    if (::geteuid() != 0) {  // root reads every file
        const fs::path locked = write("locked.cbl", GOOD);
        // This replaces the whole set of permissions, so the owner cannot read the file either.
        // The full standard error is compared next, which also rules out further messages.
        fs::permissions(locked, fs::perms::none);
        const Outcome result = run("parse locked.cbl");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "ferrowick: cannot read locked.cbl: Permission denied\n");
    }
}

// Only the command a line names is declared; the line reads as it would against every command:
// the help lists them all, --version needs none, and a command's name among the files is a file.
TEST_F(CommandLine, EveryCommandIsThereWhereALineMayNeedIt) {
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"parse", "corpus", "analyze", "layouts", "touchpoints", "crud", "flowchart", "fixtures"}) {
        // The line break and indentation before the name, and the space after it, tie the match to
        // the command list, so that a word like "parse" inside some description does not count.
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << help.out;
        const Outcome own = run(std::string(command) + " --help");
        EXPECT_EQ(own.status, 0) << command;
        EXPECT_NE(own.out.find(std::string("Usage: ferrowick ") + command + " [OPTIONS]"), std::string::npos) << own.out;
        EXPECT_NE(own.out.find("--max-errors"), std::string::npos) << command;
    }
    const Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_FALSE(version.out.empty());
    // With --version in front, the command after it asks for no files and adds nothing to the
    // output.
    EXPECT_EQ(run("--version parse").out, version.out);
    write("good.cbl", GOOD);
    // Once parse has been chosen, "analyze" is an ordinary argument and is looked for as a file.
    // The status is 2 because no such file exists, but good.cbl is still summarised.
    const Outcome named = run("parse good.cbl analyze");
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "ferrowick: cannot read analyze: No such file or directory\n");
    EXPECT_EQ(named.out, "GOOD: divisions 2, paragraphs 1, statements 2, data items 0, errors 0, warnings 0\n");
    EXPECT_EQ(run("parse").status, 2);
    EXPECT_NE(run("parse").err.find("files is required"), std::string::npos);
}

// A file that is no COBOL source says so first, prints a bounded number of diagnostics (no raw
// control byte among them) and gives status 1, in every command.
// Each message stands where its text stands (the main file or the copybook), at the COPY
// statement for a copybook that cannot be expanded, and a message carries no second place.
TEST_F(CommandLine, MessagesStandWhereTheirTextStands) {
    const std::string head = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. T.\n       PROCEDURE DIVISION.\n";
    fs::create_directories(dir / "cp");
    write("cp/EXC.cpy", "           EXEC XYZ READ A END-EXEC.\n");
    write("cp/SELF.cpy", "           COPY SELF.\n");
    // The two bytes 0xFF 0xFE are not valid UTF-8. DISPLAY starts in column 12, the quote is in 20
    // and the A in 21, so the warning points at column 22, the first byte that could not be
    // decoded.
    write("lossy.cbl", head + "           DISPLAY \"A\xff\xfe\".\n           COPY EXC.\n           STOP RUN.\n");
    write("circ.cbl", head + "           COPY SELF.\n           STOP RUN.\n");
    // COPY is indented by 13 blanks here and not 11, so the expected column is 14. That shows the
    // column is taken from the statement and is not a constant.
    write("trav.cbl", head + "             COPY \"../x\".\n           STOP RUN.\n");
    struct Case {
        const char* file;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {"lossy.cbl", 0, "lossy.cbl:4:22: warning: Lossy decode of 'lossy.cbl'"},
        {"lossy.cbl", 0, "cp/EXC.cpy:1:12: warning: EXEC XYZ block skipped: only"},
        {"circ.cbl", 1, "cp/SELF.cpy:1:12: error: Circular copybook reference"},
        {"trav.cbl", 1, "trav.cbl:4:14: error: Path traversal refused for '../x'"},
    };
    for (const Case& c : cases) {
        const Outcome result = run(std::string("parse -I cp ") + c.file);
        EXPECT_EQ(result.status, c.status) << c.file;
        EXPECT_NE(result.err.find(c.line), std::string::npos) << c.line << "\n" << result.err;
        // The place already stands before the message, so the text must not name a line again.
        EXPECT_EQ(result.err.find(" at line "), std::string::npos) << result.err;
    }
    // at() throws when a key or an element is absent, so a document of another shape ends the test
    // here with an exception and does not go on with a null value.
    const Json circular = support::loads(run("parse --json -I cp circ.cbl").out).at("files").at(0).at("errors").at(0);
    EXPECT_EQ(circular.at("line"), 1);
    EXPECT_EQ(circular.at("column"), 12);
    EXPECT_EQ(fs::path(circular.at("file").get<std::string>()).filename(), "SELF.cpy");
}

TEST_F(CommandLine, BinaryFileGivesOneClearErrorAndBoundedDiagnostics) {
    std::string binary;
    // The length is given because the text contains NUL bytes, at which a C string would stop; the
    // pieces add up to 18 bytes. The literal is split after \x7f because the E that follows is a
    // hexadecimal digit and would be read as part of the escape.
    for (int i = 0; i < 4000; ++i) binary += std::string("\x7f" "ELF\x02\x01\x00\x00 \x1b[31m'x\x00\n", 18);
    write("tool.bin", binary);
    const std::string clear = "tool.bin: error: no COBOL program in tool.bin: the file holds binary data, not source text\n";
    for (const char* command : {"parse", "analyze", "layouts", "touchpoints", "crud", "flowchart", "fixtures --seed 1"}) {
        SCOPED_TRACE(command);
        const Outcome result = run(std::string(command) + " tool.bin");
        EXPECT_EQ(result.status, 1);
        // rfind with position 0 can match only at the start, so this asks that the clear message
        // comes before the other diagnostics.
        EXPECT_EQ(result.err.rfind(clear, 0), 0u) << result.err.substr(0, 500);
        const auto lines = std::count(result.err.begin(), result.err.end(), '\n');
        // The 101 lines allow 100 diagnostics and the closing line that says more were left out.
        // The run with --max-errors 3 below shows the same sum: three and one make four lines.
        EXPECT_LE(lines, 101) << result.err.substr(0, 500);
        EXPECT_NE(result.err.find("more diagnostics not shown"), std::string::npos);
        // The input holds an escape byte that a terminal would act on, and it must not be passed
        // through. Without the cast, bytes of 0x80 and above would be negative where char is
        // signed and would count as control characters.
        EXPECT_EQ(std::count_if(result.err.begin(), result.err.end(),
                                [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
                  0);
    }
    const Outcome three = run("parse --max-errors 3 tool.bin");
    EXPECT_EQ(std::count(three.err.begin(), three.err.end(), '\n'), 4) << three.err;
    // A bound of 0 lifts the limit, so the closing line disappears and the count goes past 101. A
    // negative bound is a usage error.
    const Outcome all = run("parse --max-errors 0 tool.bin");
    EXPECT_EQ(all.err.find("more diagnostics not shown"), std::string::npos);
    EXPECT_GT(std::count(all.err.begin(), all.err.end(), '\n'), 101);
    EXPECT_EQ(run("parse --max-errors -1 tool.bin").status, 2);
}

// Memory running out on one file is said for that file, and the command goes on with the next
// (the address space is bounded for the command alone; the sanitizers reserve too much for it).
TEST_F(CommandLine, OutOfMemoryIsAnErrorForThatFileOnly) {
#if defined(FERROWICK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the bound allows";
#else
    write("good.cbl", GOOD);
    // Sparse: it takes no disk, and reading it whole needs more memory than the bound.
    fs::resize_file(write("huge.cbl", ""), std::uintmax_t{1} << 30);
    const std::string oom = "ferrowick: huge.cbl: out of memory; the file is left out\n";
    struct Case {
        const char* arguments;
        const char* out_part;  // what the other file still gives ("" : nothing to check)
    };
    // Where a second file is given it comes after the huge one, so its output shows that the
    // command went on after running out of memory.
    const Case cases[] = {
        {"parse huge.cbl good.cbl", "GOOD: divisions"}, {"analyze huge.cbl good.cbl", "good.cbl: program GOOD"},
        {"crud huge.cbl good.cbl", "GOOD"},            {"layouts huge.cbl", ""},
        {"touchpoints huge.cbl", ""},                  {"flowchart huge.cbl", ""},
        {"fixtures huge.cbl", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // 512 * 1024 KiB is 512 MiB, half of the 1 GiB that huge.cbl claims to hold, and still has
        // to be enough for the program itself and for the small file.
        const Outcome result = run_bounded(c.arguments, 512 * 1024);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(oom), std::string::npos) << result.err;
        // Searching for an empty string succeeds at position 0, so the rows without an out_part
        // pass here.
        EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
    }
    fs::create_directories(dir / "tree");
    // Moved and not written again, so the rows above must already have run. The corpus command
    // then finds the file by walking the tree and names it by its path under the directory given.
    fs::rename(dir / "huge.cbl", dir / "tree" / "huge.cbl");
    const Outcome corpus = run_bounded("corpus tree", 512 * 1024);
    EXPECT_EQ(corpus.status, 2);
    EXPECT_NE(corpus.err.find("ferrowick: tree/huge.cbl: out of memory; the file is left out\n"), std::string::npos)
        << corpus.err;
    EXPECT_NE(corpus.out.find("failures: 1\n"), std::string::npos) << corpus.out;
#endif
}

TEST_F(CommandLine, ParseJsonIsOneDocumentPerRun) {
    write("good.cbl", GOOD);
    write("faulty.cbl", FAULTY + "\n" + GOOD);  // two programs in one file
    write("comments.cbl", "      * nothing but a comment\n");
    // The entries are expected in the order of these arguments, and the unreadable file at the end
    // sets the status to 2 without taking the others out of the document.
    const Outcome result = run("parse --json good.cbl faulty.cbl comments.cbl missing.cbl");
    EXPECT_EQ(result.status, 2);
    const Json document = support::loads(result.out);
    // "files" is the document's only key.
    ASSERT_EQ(document.size(), 1U);
    const Json& files = document.at("files");
    ASSERT_EQ(files.size(), 4U);
    struct Expected {
        const char* file;
        std::size_t programs;
        std::size_t errors;
        std::size_t warnings;
        const char* first_error_kind;
    };
    const Expected expected[] = {
        {"good.cbl", 1, 0, 0, ""},
        {"faulty.cbl", 2, 1, 1, "lexer_error"},
        {"comments.cbl", 0, 1, 0, "no_program"},
        {"missing.cbl", 0, 1, 0, "cannot_read"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Json& entry = files.at(i);
        const Expected& e = expected[i];
        EXPECT_EQ(entry.at("file"), e.file);
        EXPECT_EQ(entry.at("programs").size(), e.programs) << e.file;
        EXPECT_EQ(entry.at("errors").size(), e.errors) << e.file;
        EXPECT_EQ(entry.at("warnings").size(), e.warnings) << e.file;
        // A row without errors has no first element, and at(0) on an empty list would throw.
        if (e.errors > 0) {
            EXPECT_EQ(entry.at("errors").at(0).at("kind"), e.first_error_kind) << e.file;
        }
        for (const char* list : {"errors", "warnings"}) {
            for (const Json& diagnostic : entry.at(list)) {
                // A file without a program or that cannot be read is a finding without a place;
                // every other one has one.
                if (diagnostic.at("kind") == "no_program" || diagnostic.at("kind") == "cannot_read") {
                    EXPECT_TRUE(diagnostic.at("line").is_null()) << e.file;
                    continue;
                }
                EXPECT_GE(diagnostic.at("line").get<int>(), 1) << e.file;
                EXPECT_GE(diagnostic.at("column").get<int>(), 1) << e.file;
                EXPECT_TRUE(diagnostic.at("message").is_string()) << e.file;
            }
        }
    }
    EXPECT_EQ(files.at(0).at("programs").at(0).at("program_name"), "GOOD");
    // The subject gives the verb by itself, so that a reader does not have to take it out of the
    // message.
    EXPECT_EQ(files.at(1).at("warnings").at(0).at("subject"), "SEND");
    EXPECT_EQ(files.at(1).at("errors").at(0).at("line"), 5);

    // No file at all that parses still gives a whole document.
    const Outcome none = run("parse --json comments.cbl");
    EXPECT_EQ(none.status, 1);
    // The list of programs is there and empty, not left out.
    EXPECT_EQ(support::loads(none.out).at("files").at(0).at("programs"), Json::array());
}

// The command ends without the exit-time destructors; what it wrote into the buffers of the
// standard output (a file here, so fully buffered) still reaches the file whole, in the summary
// and in the JSON document, and so do the diagnostics of the last file.
TEST_F(CommandLine, OutputLargerThanItsBufferIsWrittenWhole) {
    write("good.cbl", GOOD);
    write("faulty.cbl", FAULTY);
    // A summary line for good.cbl is 82 characters long, so 300 of them make 24600. That is more
    // than glibc's BUFSIZ of 8192, so the output needs several writes and ends with a partly
    // filled buffer, the part that would be lost without a flush.
    constexpr std::size_t COPIES = 300;
    std::string files;
    for (std::size_t i = 0; i < COPIES; ++i) files += " good.cbl";
    const std::string line = "GOOD: divisions 2, paragraphs 1, statements 2, data items 0, errors 0, warnings 0\n";

    const Outcome summary = run("parse" + files + " faulty.cbl");
    EXPECT_EQ(summary.status, 1);
    // Checks that the sample really is larger than the buffer on the platform at hand; with a
    // larger BUFSIZ, COPIES has to grow.
    ASSERT_GT(summary.out.size(), std::size_t{BUFSIZ});
    // The whole stretch is compared, so a lost, doubled or displaced block is seen and not just a
    // wrong length.
    EXPECT_EQ(summary.out.substr(0, COPIES * line.size()), [&] {
        std::string lines;
        for (std::size_t i = 0; i < COPIES; ++i) lines += line;
        return lines;
    }());
    // The faulty file comes last, so its summary line is the very end of the output, the part that
    // waits longest in the buffer.
    EXPECT_EQ(summary.out.substr(COPIES * line.size()),
              "FAULTY: divisions 2, paragraphs 1, statements 2, data items 0, errors 1, warnings 1\n");
    EXPECT_NE(summary.err.find("faulty.cbl:5:17: error:"), std::string::npos) << summary.err;

    const Outcome json = run("parse --json" + files);
    EXPECT_EQ(json.status, 0);
    // A document that was cut off would lack its closing brackets and would not parse; the count
    // then shows that no entry was lost.
    EXPECT_EQ(support::loads(json.out).at("files").size(), COPIES);
}

// A program with file statements: IN-F is read after its OPEN and left open, OTHER-F is read
// without one.
const std::string FILES = "IDENTIFICATION DIVISION.\nPROGRAM-ID. FILES.\nPROCEDURE DIVISION.\nMAIN-PARA.\n"
                          "    OPEN INPUT IN-F.\n    READ IN-F.\n    READ OTHER-F.\n    STOP RUN.\n";

TEST_F(CommandLine, CrudMatricesAsJsonAndCsv) {
    write("files.cbl", FILES);
    write("good.cbl", GOOD);
    write("faulty.cbl", FAULTY);
    const Outcome json = run("crud files.cbl good.cbl");
    EXPECT_EQ(json.status, 0) << json.err;
    // The top level is an array with one matrix for each program, and not an object with "files"
    // as for parse. A program without file statements keeps its place with an empty list, so the
    // order still matches the arguments.
    const Json matrices = support::loads(json.out);
    ASSERT_EQ(matrices.size(), 2U);
    EXPECT_EQ(matrices[0]["program_name"], "FILES");
    EXPECT_EQ(matrices[0]["files"][0]["resource_name"], "IN-F");
    EXPECT_EQ(matrices[1]["files"], Json::array());
    // The first eight characters are enough to pin the layout: the array and the object open on
    // lines of their own, and each level is indented by two blanks.
    EXPECT_EQ(json.out.substr(0, 8), "[\n  {\n  ");

    const Outcome csv = run("crud --csv good.cbl files.cbl files.cbl");
    EXPECT_EQ(csv.status, 0) << csv.err;
    // Reading a row against the header: C is empty, R is set, U and D are empty, and "-R--" sums
    // up the four. Extra holds the OPEN mode, INPUT for IN-F and nothing for OTHER-F, which is
    // never opened. Lines end in CRLF.
    const std::string rows = "FILES,FILE,IN-F,,R,,,-R--,INPUT,\r\nFILES,FILE,OTHER-F,,R,,,-R--,,\r\n";
    // The header comes once for the whole run, good.cbl adds no rows, and the file named twice
    // gives its rows twice, so results are not merged across files.
    EXPECT_EQ(csv.out, "Program,ResourceType,ResourceName,C,R,U,D,CRUD,Extra,Organization\r\n" + rows + rows);

    const Outcome faulty = run("crud faulty.cbl");
    EXPECT_EQ(faulty.status, 1);
    // A program with an error still gets its matrix; the error shows in the status and in the
    // diagnostics.
    EXPECT_EQ(support::loads(faulty.out).size(), 1U);
    EXPECT_NE(faulty.err.find("faulty.cbl:5:17: error: "), std::string::npos) << faulty.err;
    const Outcome missing = run("crud --csv missing.cbl files.cbl");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("OTHER-F"), std::string::npos);
    EXPECT_EQ(run("crud").status, 2);
}

TEST_F(CommandLine, AnalyzeReportsFileOrderCrudAndIoLogLines) {
    write("files.cbl", FILES);
    const Outcome result = run("analyze files.cbl");
    EXPECT_EQ(result.status, 0) << result.err;
    // The line numbers are those of FILES: OPEN on 5, the READ of OTHER-F on 7 and STOP RUN on 8,
    // where the file still open is reported. A crud line sums up a file over the whole program and
    // so has no line number. The totals count two files with access and three operations, the OPEN
    // and two READs.
    for (const char* line : {
             "files.cbl:7: file_order: READ on file 'OTHER-F' before it was OPENed\n",
             "files.cbl:8: file_order: File 'IN-F' is still open when program terminates (STOP RUN / GOBACK)\n",
             "files.cbl: crud: FILE IN-F -R--\n",
             "files.cbl:5: io_log: OPEN INPUT IN-F INPUT\n",
             "file_order 2, crud 2, io_log 3\n",
         }) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
}

// The README's flowchart is drawn with the example's copybooks expanded; its labels still
// carry the example's own line numbers, so it equals the committed text.
TEST_F(CommandLine, FlowchartLabelsKeepTheProgramsLinesThroughCopybooks) {
    const fs::path examples = fs::path(FERROWICK_SOURCE_DIR) / "examples";
    // The paths are put in quotes of their own, since run() leaves the arguments to the shell and
    // the source directory may contain blanks.
    const Outcome chart = run("flowchart -I '" + (examples / "copybooks").string() + "' '" +
                              (examples / "PAYROLL.cbl").string() + "'");
    EXPECT_EQ(chart.status, 0) << chart.err;
    // The comparison covers every byte, so a change to the example, to its copybooks or to the
    // drawing has to go together with a new version of the committed chart.
    EXPECT_EQ(chart.out, slurp(fs::path(FERROWICK_SOURCE_DIR) / "docs" / "PAYROLL-flowchart.mmd"));
}

TEST_F(CommandLine, FlowchartOfTheFirstProgram) {
    write("files.cbl", FILES);
    write("two.cbl", FILES + GOOD);
    const Outcome mermaid = run("flowchart files.cbl");
    EXPECT_EQ(mermaid.status, 0) << mermaid.err;
    // The 35 characters are 18 for the title line, 13 for "flowchart TD" with its line break, and
    // the four blanks that indent the first node.
    EXPECT_EQ(mermaid.out.substr(0, 35), "%% Program: FILES\nflowchart TD\n    ");
    // The node id has an underscore in place of the hyphen, while the label keeps the COBOL name.
    // The \\n is a backslash and an n in the chart's text, not a line break. The four statements
    // are OPEN, two READs and STOP RUN.
    EXPECT_NE(mermaid.out.find("    MAIN_PARA[\"MAIN-PARA\\n(4 stmts)\"]\n"), std::string::npos) << mermaid.out;
    EXPECT_TRUE(mermaid.err.empty()) << mermaid.err;

    const Outcome dot = run("flowchart --format dot two.cbl");
    EXPECT_EQ(dot.status, 0) << dot.err;
    EXPECT_EQ(dot.out.substr(0, 18), "digraph \"FILES\" {\n");
    EXPECT_EQ(dot.out.substr(dot.out.size() - 2), "}\n");
    // Only the first program is drawn. The note goes to the standard error, so the chart on the
    // standard output can be passed on as it is, and the status stays 0.
    EXPECT_EQ(dot.err, "ferrowick: note: two.cbl also holds GOOD, not drawn\n");

    const Outcome written = run("flowchart --format dot -o chart.dot files.cbl");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(written.out.empty());
    // The file must hold the same text as the run without -o prints, and the standard output stays
    // empty.
    EXPECT_EQ(slurp(dir / "chart.dot"), run("flowchart --format dot files.cbl").out);
    // After a successful write, no file with ".tmp-" in its name may be left beside the result.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }

    // A path that cannot be written leaves nothing behind and changes nothing.
    const Outcome unwritable = run("flowchart -o no-such-dir/chart.mmd files.cbl");
    EXPECT_EQ(unwritable.status, 2);
    // The reason after the last colon is left open; the start of the message and the status are
    // what the test fixes.
    EXPECT_EQ(unwritable.err.rfind("ferrowick: cannot write no-such-dir/chart.mmd: ", 0), 0U) << unwritable.err;
    fs::create_directories(dir / "taken");
    // The output names an existing directory. The run must fail and the directory must still be
    // one afterwards.
    EXPECT_EQ(run("flowchart -o taken files.cbl").status, 2);
    EXPECT_TRUE(fs::is_directory(dir / "taken"));

    EXPECT_EQ(run("flowchart --format svg files.cbl").status, 2);
    EXPECT_EQ(run("flowchart").status, 2);
    EXPECT_EQ(run("flowchart missing.cbl").status, 2);
    write("faulty.cbl", FAULTY);
    const Outcome faulty = run("flowchart faulty.cbl");
    // An error in the source does not stop the drawing: the chart is written and the status
    // reports the error.
    EXPECT_EQ(faulty.status, 1);
    EXPECT_NE(faulty.out.find("%% Program: FAULTY"), std::string::npos);
}

// Files are parsed side by side; the report and the messages still follow the files' order.
TEST_F(CommandLine, CorpusReportsInFileOrderWhateverThreadTookAFile) {
    // The 40 files fall into three kinds by i % 4: ten copy a member that does not exist, ten hold
    // FAULTY and twenty hold GOOD. The totals follow from that: 20 errors in 20 files, and SEND
    // counted ten times.
    fs::create_directories(dir / "lib");
    fs::create_directories(dir / "src");
    std::string expected_err;
    for (int i = 0; i < 40; ++i) {
        // Two digits make the order of the names the order of the numbers; without the zero, p10
        // would sort before p2.
        const std::string name = fmt::format("p{:02}.cbl", i);
        if (i % 4 == 1) {
            write("src/" + name, "IDENTIFICATION DIVISION.\nPROGRAM-ID. P.\nDATA DIVISION.\n"
                                  "WORKING-STORAGE SECTION.\nCOPY NOSUCH.\n");
            // Only the files with the missing member add to the expected messages. The errors of
            // the FAULTY files are counted in the report, but a corpus run does not print them on
            // the standard error.
            expected_err += "src/" + name + ":5:1: error: ";
        } else {
            write("src/" + name, i % 4 == 2 ? FAULTY : GOOD);
        }
    }
    const Outcome first = run("corpus -I lib src");
    EXPECT_EQ(first.status, 1) << first.err;
    // A missing copybook is an error at its COPY, and the rest of the file is read.
    EXPECT_NE(first.out.find("files: 40\nprograms: 40\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("errors: 20 (in 20 files)\n  src/p01.cbl: 1 errors\n  src/p02.cbl: "),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("  SEND                 10\n"), std::string::npos) << first.out;
    // Each missing member is one line at its COPY, in file order.
    std::string heads;
    std::istringstream lines(first.err);
    // Keeps each line up to and including ": error: ", which is nine characters long, so the
    // wording after it is left open. On a line without that text, npos + 9 wraps round to 8 and
    // the first eight characters are kept, which makes the comparison below fail.
    for (std::string line; std::getline(lines, line);) heads += line.substr(0, line.find(": error: ") + 9);
    EXPECT_EQ(heads, expected_err);
    // The same run again, on one thread, gives the same report and messages.
    const Outcome second = run("corpus --jobs 1 -I lib src");
    // Elapsed time differs between runs, so the two reports are compared in two pieces: from the
    // heading "verbs without parser" to the end, and from the start to the first "seconds". What
    // lies between them is not compared.
    const auto without_timing = [](const std::string& out) { return out.substr(out.find("verbs without parser")); };
    EXPECT_EQ(without_timing(second.out), without_timing(first.out));
    EXPECT_EQ(second.out.substr(0, second.out.find("seconds")), first.out.substr(0, first.out.find("seconds")));
    EXPECT_EQ(second.err, first.err);
}

// A member that no directory holds is an error at its COPY in every command, once per member;
// the rest of the program is read and the status is 1.
TEST_F(CommandLine, AMissingMemberNeverDropsTheProgram) {
    fs::create_directories(dir / "cpy");
    write("cpy/CUSTREC.cpy", "       01 CUST-REC.\n          05 CUST-ID PIC X(6).\n");
    write("online.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. ONLINE.\n       ENVIRONMENT DIVISION.\n"
                        "       INPUT-OUTPUT SECTION.\n       FILE-CONTROL.\n"
                        "           SELECT CUST-FILE ASSIGN TO CUSTF.\n       DATA DIVISION.\n       FILE SECTION.\n"
                        "       FD CUST-FILE.\n       COPY CUSTREC.\n       WORKING-STORAGE SECTION.\n"
                        "           COPY DFHAID.\n       01 WS-EOF PIC X.\n           COPY DFHBMSCA.\n"
                        "           COPY DFHAID.\n       PROCEDURE DIVISION.\n       MAIN-PARA.\n"
                        "           OPEN INPUT CUST-FILE.\n           READ CUST-FILE AT END MOVE 'Y' TO WS-EOF.\n"
                        "           IF WS-EOF = 'Y' DISPLAY 'EMPTY' ELSE DISPLAY CUST-ID.\n"
                        "           CLOSE CUST-FILE.\n           STOP RUN.\n");
    const std::string aid = "online.cbl:12:12: error: Copybook 'DFHAID' not found in directories: cpy\n";
    const std::string bms = "online.cbl:14:12: error: Copybook 'DFHBMSCA' not found in directories: cpy";
    for (const char* command : {"parse", "analyze", "layouts", "touchpoints", "crud", "flowchart", "fixtures"}) {
        const Outcome outcome = run(std::string(command) + " -I cpy online.cbl");
        EXPECT_EQ(outcome.status, 1) << command << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(aid), std::string::npos) << command << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(bms), std::string::npos) << command << ": " << outcome.err;
        EXPECT_EQ(outcome.err.find("DFHAID"), outcome.err.rfind("DFHAID")) << command << ": " << outcome.err;
        EXPECT_FALSE(outcome.out.empty()) << command;
    }
    // The field comes from the copybook that was found, so the errors for the others did not undo
    // its expansion.
    EXPECT_NE(run("layouts -I cpy online.cbl").out.find("CUST-REC.CUST-ID"), std::string::npos);
    const Outcome corpus = run("corpus -I cpy .");
    EXPECT_NE(corpus.err.find(aid), std::string::npos) << corpus.err;
    // The directory also holds the copybook and the captured output of earlier runs, and these
    // must not count as programs.
    EXPECT_NE(corpus.out.find("programs: 1\n"), std::string::npos) << corpus.out;
    // In JSON the errors stand in the file's list beside its program.
    const Json document = support::loads(run("parse --json -I cpy online.cbl").out);
    const Json& file = document["files"][0];
    EXPECT_EQ(file["programs"].size(), 1U);
    ASSERT_EQ(file["errors"].size(), 2U);
    EXPECT_EQ(file["errors"][0]["kind"], "copybook_not_found");
    EXPECT_EQ(file["errors"][0]["subject"], "DFHAID");
    EXPECT_EQ(file["errors"][1]["subject"], "DFHBMSCA");
    EXPECT_EQ(file["warnings"].size(), 0U);
}

// Conditional compilation with -D, the code page of sources with --encoding (an EBCDIC main
// file is detected without it, with or without -I), and copybook extensions with --copy-ext.
TEST_F(CommandLine, DefinesEncodingsAndCopybookExtensions) {
    // ENV and TRACE are not defined in the source, so each run chooses the items. Without -D the
    // EVALUATE falls to WHEN OTHER and gives TEST-ITEM, and the IF leaves TRACE-ITEM out.
    write("cond.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. COND.\n       DATA DIVISION.\n"
                      "       WORKING-STORAGE SECTION.\n       >>EVALUATE ENV\n       >>WHEN 'PROD'\n"
                      "       01 PROD-ITEM PIC X.\n       >>WHEN OTHER\n       01 TEST-ITEM PIC X.\n"
                      "       >>END-EVALUATE\n       >>IF TRACE DEFINED\n       01 TRACE-ITEM PIC X.\n"
                      "       >>END-IF\n       PROCEDURE DIVISION.\n           STOP RUN.\n");
    const std::string plain = run("parse --json cond.cbl").out;
    EXPECT_NE(plain.find("TEST-ITEM"), std::string::npos);
    EXPECT_EQ(plain.find("TRACE-ITEM"), std::string::npos);
    // PROD is given without quotes and must equal the quoted 'PROD' in the source. "trace" is
    // given in lower case and without a value, and that is enough for TRACE DEFINED.
    const std::string defined = run("parse --json -D ENV=PROD -D trace cond.cbl").out;
    EXPECT_NE(defined.find("PROD-ITEM"), std::string::npos);
    EXPECT_EQ(defined.find("TEST-ITEM"), std::string::npos);
    EXPECT_NE(defined.find("TRACE-ITEM"), std::string::npos);
    // The same program in EBCDIC (code page 037).
    std::string ebcdic;
    for (const char c : GOOD) {
        static const std::string ascii = " .'-ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
        static const std::string cp037 = "\x40\x4B\x7D\x60\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xD1\xD2\xD3\xD4\xD5"
                                         "\xD6\xD7\xD8\xD9\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\x25";
        // The two tables run in parallel: the place of a character in the first is the place of
        // its byte in the second. 'A' is at index 4, which gives 0xC1, and the newline at the end
        // gives 0x25. A character absent from the first table would give npos and an index outside
        // the second, so GOOD must stay within these 31 characters.
        ebcdic += cp037[ascii.find(c)];
    }
    write("ebcdic.cbl", ebcdic);
    fs::create_directories(dir / "cpy");
    // The code page is detected in the first two runs and named in the third. All three must give
    // the summary that the ASCII text gives, and with no warning.
    for (const char* arguments : {"parse ebcdic.cbl", "parse -I cpy ebcdic.cbl", "parse --encoding cp037 ebcdic.cbl"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << arguments << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "GOOD: divisions 2, paragraphs 1, statements 2, data items 0, errors 0, warnings 0\n")
            << arguments << ": " << outcome.err;
    }
    EXPECT_EQ(run("parse --encoding no-such-code-page ebcdic.cbl").status, 2);
    // A member found only under an extension given.
    fs::create_directories(dir / "cpy" / "DCL");
    // The library in COPY DCLEMP OF DCL is matched by the subdirectory of that name under the -I
    // directory.
    write("cpy/DCL/DCLEMP.dcl", "       01 DCLEMP.\n          05 EMP-ID PIC X(6).\n");
    write("dcl.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. D.\n       DATA DIVISION.\n"
                     "       WORKING-STORAGE SECTION.\n           COPY DCLEMP OF DCL.\n       PROCEDURE DIVISION.\n"
                     "           STOP RUN.\n");
    // Without --copy-ext the .dcl file is not considered, so the member counts as not found and
    // the status is 1. The extension is then given without its dot, and the two data items are the
    // record and its field.
    EXPECT_EQ(run("parse -I cpy dcl.cbl").status, 1);
    const Outcome found = run("parse -I cpy --copy-ext dcl dcl.cbl");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("data items 2"), std::string::npos) << found.out;
}

// A copybook's place names the directory as the user gave it, even where the working directory
// would give it a shorter name.
TEST_F(CommandLine, CopybookPathsAreShownAsTheDirectoryWasGiven) {
    fs::create_directories(dir / "cpy");
    write("cpy/REC.cpy", "       01 R.\n          05 X PIC.\n");
    write("P.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. P.\n       DATA DIVISION.\n"
                   "       WORKING-STORAGE SECTION.\n       COPY REC.\n       PROCEDURE DIVISION.\n"
                   "           STOP RUN.\n");
    // The command runs inside the test directory, so going up and back down by name reaches the
    // same cpy directory. Both spellings find the same file, and each must be printed as it was
    // typed.
    const std::string given = "../" + dir.filename().string() + "/cpy";
    for (const std::string& directory : {std::string("cpy"), given}) {
        const Outcome outcome = run("parse -I " + directory + " P.cbl");
        EXPECT_NE(outcome.err.find(directory + "/REC.cpy:2:"), std::string::npos) << directory << ": " << outcome.err;
    }
}

// A program whose record and whose last statements come from copybooks: every command shows
// each place in the file where its text stands, the copybook's own line in one.
TEST_F(CommandLine, EveryPlaceIsInTheFileWhereItsTextStands) {
    fs::create_directories(dir / "copy");
    write("copy/CUSTREC.cpy", "           05  CUST-ID    PIC 9(5).\n"
                              "           05  CUST-NAME  PIC X(20).\n");
    write("copy/CUSTPROC.cpy", "           IF CUST-ID = 1\n"
                               "               DISPLAY 'ONE'\n"
                               "           END-IF.\n"
                               "           STOP RUN.\n");
    write("copy/BADPROC.cpy", "           ADD.\n");
    const std::string head = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. LOCS.\n"
                             "       ENVIRONMENT DIVISION.\n       INPUT-OUTPUT SECTION.\n       FILE-CONTROL.\n"
                             "           SELECT CUST-FILE ASSIGN TO CUSTF.\n       DATA DIVISION.\n"
                             "       FILE SECTION.\n       FD  CUST-FILE.\n       01  CUST-REC.\n"
                             "           COPY CUSTREC.\n       WORKING-STORAGE SECTION.\n"
                             "       01  WS-FLAG PIC X.\n       PROCEDURE DIVISION.\n       MAIN-PARA.\n"
                             "           OPEN INPUT CUST-FILE.\n"                         // line 16
                             "           READ CUST-FILE AT END MOVE 'Y' TO WS-FLAG.\n"   // 17
                             "           IF WS-FLAG = 'Y' DISPLAY 'END' END-IF.\n";      // 18
    write("LOCS.cbl", head + "           COPY CUSTPROC.\n");
    write("BAD.cbl", head + "           COPY BADPROC.\n           STOP RUN.\n");

    // The model: an item of the copybook names it, one of the main file names none.
    const Outcome parsed = run("parse --json -I copy LOCS.cbl");
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    const Json document = support::loads(parsed.out);
    std::vector<Json> items;
    // Walks the document with a stack of pointers and collects the objects that have both a name
    // and a location, at whatever depth they are. The pointers refer into the document, so it must
    // neither change nor go away while the walk runs.
    std::vector<const Json*> work = {&document};
    while (!work.empty()) {
        const Json* node = work.back();
        work.pop_back();
        if (node->is_object() && node->contains("name") && node->contains("location")) items.push_back(*node);
        if (node->is_structured()) {
            for (const auto& child : *node) work.push_back(&child);
        }
    }
    // Returns the location of the first item with that name in the order of the walk, which is not
    // the order of the source, so the names asked for should be unique. An unknown name gives a
    // null value.
    const auto location_of = [&](const std::string& name) {
        for (const Json& item : items) {
            if (item["name"] == name) return item["location"];
        }
        return Json();
    };
    const Json id = location_of("CUST-ID");
    EXPECT_EQ(id["line"], 1);
    EXPECT_EQ(id["column"], 12);
    EXPECT_TRUE(id["file"].get<std::string>().ends_with("copy/CUSTREC.cpy")) << id;
    EXPECT_EQ(location_of("CUST-NAME")["line"], 2);
    // The whole object is compared, so this also shows that an item of the main file has no "file"
    // key.
    EXPECT_EQ(location_of("WS-FLAG"), support::loads(R"({"line": 13, "column": 8})"));

    // A front-end error in a copybook: its own place, no second one in the text.
    const Outcome bad = run("parse -I copy BAD.cbl");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("copy/BADPROC.cpy:1:12: error: ADD statement requires at least one operand\n"),
              std::string::npos)
        << bad.err;
    const Json bad_document = support::loads(run("parse --json -I copy BAD.cbl").out);
    const Json& error = bad_document["files"][0]["errors"][0];
    EXPECT_EQ(error["line"], 1);
    // Only the end of the path is checked, so the test does not depend on how the directory part
    // is written.
    EXPECT_TRUE(error["file"].get<std::string>().ends_with("copy/BADPROC.cpy")) << error;

    // Findings at their places; the file left open at the end has none.
    const Outcome analyzed = run("analyze -I copy LOCS.cbl");
    for (const char* line : {"copy/CUSTREC.cpy:2: redundancy: data item CUST-NAME (level 05, FILE) is never used\n",
                             "copy/CUSTPROC.cpy:4: file_order: File 'CUST-FILE' is still open",
                             "LOCS.cbl: crud: FILE CUST-FILE -R--\n", "LOCS.cbl:17: io_log: READ CUST-FILE INPUT\n",
                             "copy/CUSTPROC.cpy:2: io_log: DISPLAY OUTPUT \"ONE\"\n"}) {
        EXPECT_NE(analyzed.out.find(line), std::string::npos) << line << "\nin\n" << analyzed.out;
    }
    const Json analysis = support::loads(run("analyze --json -I copy LOCS.cbl").out);
    const Json& operations = analysis["files"][0]["programs"][0]["io_log"]["operations"];
    bool copybook_display = false;
    for (const Json& op : operations) {
        if (op["line"] == 2 && op.contains("file")) copybook_display = op["file"].get<std::string>().ends_with("CUSTPROC.cpy");
    }
    EXPECT_TRUE(copybook_display) << operations;

    // Touchpoints, the flowchart's terminal and the test-data origins.
    const Outcome touchpoints = run("touchpoints -I copy LOCS.cbl");
    EXPECT_NE(touchpoints.out.find("paragraph MAIN-PARA line 17"), std::string::npos) << touchpoints.out;
    const Outcome chart = run("flowchart -I copy LOCS.cbl");
    // The chart's label has the copybook's file name without its directory, unlike the report
    // lines above.
    EXPECT_NE(chart.out.find("STOP RUN @ CUSTPROC.cpy:4"), std::string::npos) << chart.out;
    const Outcome fixtures = run("fixtures -I copy -o out LOCS.cbl");
    EXPECT_EQ(fixtures.status, 0) << fixtures.err;
    const std::string plan = slurp(dir / "out" / "plan.json");
    EXPECT_NE(plan.find("IF@18"), std::string::npos) << plan;
    EXPECT_NE(plan.find("IF@CUSTPROC.cpy:1"), std::string::npos) << plan;
}

// A tab-indented fixed-format member (a licence comment, letters in columns 1-6) brought in with
// a REPLACING whose BY operands add lines, then statements and IF branches: every command, in
// text and in JSON, puts each place at the line and column of the file where its text stands,
// and a finding without a place prints without one.
TEST_F(CommandLine, EveryCommandPlacesTextThroughATabIndentedMemberAndItsReplacing) {
    fs::create_directories(dir / "copy");
    // In fixed format the asterisk in column 7 makes this line a comment, and the letters before
    // it are the sequence area. With tab stops every eight columns, the two tabs on the next lines
    // put the level number in column 17.
    write("copy/CUSTREC.cpy", "ABCDEF* You may obtain a copy of the License at\n"
                              "\t\t05  CUST-ID      PIC X(8).\n"
                              "\t\t05  CUST-AMT     PIC 9(5).\n"
                              "\t\t05  CUST-NAME    PIC X(20).\n");
    // One tab reaches column 9, so the three blanks after it put IF in column 12 and the seven
    // before DISPLAY put that in column 16.
    write("copy/CUSTPROC.cpy", "LIC001* Licensed under the License\n"
                               "\t   IF CUST-AMT > 100\n"
                               "\t       DISPLAY :MSG:\n"
                               "\t   ELSE\n"
                               "\t       ADD 1 TO WS-COUNT\n"
                               "\t   END-IF.\n");
    write("SWEEP.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. SWEEP.\n       ENVIRONMENT DIVISION.\n"
                       "       INPUT-OUTPUT SECTION.\n       FILE-CONTROL.\n"
                       "           SELECT CUST-FILE ASSIGN TO CUSTF\n"
                       "               FILE STATUS IS WS-STAT.\n"
                       "       DATA DIVISION.\n       FILE SECTION.\n       FD  CUST-FILE.\n"
                       "       01  CUST-REC.\n"                                                     // 11
                       "           COPY CUSTREC REPLACING ==PIC 9(5).== BY ==PIC 9(5).\n"          // 12
                       "                     05  CUST-EXTRA PIC X(3).\n"                           // 13
                       "                     05  CUST-MORE  PIC X(2).==.\n"                        // 14
                       "       WORKING-STORAGE SECTION.\n"
                       "       01  WS-STAT   PIC XX.\n       01  WS-COUNT  PIC 9(4) VALUE 0.\n"    // 16-17
                       "       PROCEDURE DIVISION.\n       MAIN-PARA.\n"
                       "           OPEN INPUT CUST-FILE.\n"                                         // 20
                       "           READ CUST-FILE\n               AT END MOVE 0 TO WS-COUNT.\n"   // 21-22
                       "           COPY CUSTPROC REPLACING ==:MSG:== BY =='BIG'\n"                 // 23
                       "                                                'AMOUNT'==.\n"
                       "           IF WS-STAT = '10'\n               DISPLAY 'EOF'\n"               // 25-26
                       "           ELSE\n               DISPLAY CUST-NAME\n           END-IF.\n"  // 27-29
                       "           CLOSE CUST-FILE.\n           STOP RUN.\n");                    // 30-31
    // These are the lengths of SWEEP.cbl and of CUSTPROC.cpy, the longer of the two members, and
    // have to be changed together with those texts.
    constexpr int MAIN_LINES = 31;
    constexpr int MEMBER_LINES = 6;
    // Every place in a JSON document: in the main file within its lines, in a member within its.
    const auto check_places = [&](const std::string& what, const Json& document) {
        std::vector<const Json*> work = {&document};
        std::size_t places = 0;
        while (!work.empty()) {
            const Json* node = work.back();
            work.pop_back();
            // An object whose line is null, such as a finding without a place, is passed over.
            if (node->is_object() && node->contains("line") && (*node)["line"].is_number_integer()) {
                ++places;
                const auto line = (*node)["line"].get<std::int64_t>();
                // A "file" key beside a line marks text from a member; without it the place is in
                // the main file and the higher limit holds.
                const bool in_member = node->contains("file");
                EXPECT_GE(line, 1) << what << ": " << *node;
                EXPECT_LE(line, in_member ? MEMBER_LINES : MAIN_LINES) << what << ": " << *node;
                if (in_member) {
                    EXPECT_TRUE((*node)["file"].get<std::string>().ends_with(".cpy")) << what << ": " << *node;
                }
            }
            if (node->is_structured()) {
                for (const auto& child : *node) work.push_back(&child);
            }
        }
        // Without this, a document with no places would pass.
        EXPECT_GT(places, 0U) << what;
    };
    for (const char* command : {"parse --json", "analyze --json", "layouts --json", "touchpoints --json"}) {
        const Outcome result = run(std::string(command) + " -I copy SWEEP.cbl");
        EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
        EXPECT_EQ(result.err, "") << command;  // no member comment read as text, no diagnostic
        check_places(command, support::loads(result.out));
    }

    // The model: data items and statements of either file, the BY operand's lines where written.
    const Json model = support::loads(run("parse --json -I copy SWEEP.cbl").out);
    // Maps "name@line" to "file:column". A place in the main file has no file, so its value starts
    // with the colon: CUST-ID gives "CUST-ID@2" with "CUSTREC.cpy:17", and CUST-EXTRA gives
    // "CUST-EXTRA@13" with ":22". Statements have no name and are listed under their
    // statement_type.
    std::map<std::string, std::string> places;
    std::vector<const Json*> work = {&model};
    while (!work.empty()) {
        const Json* node = work.back();
        work.pop_back();
        if (node->is_object() && node->contains("location") && (*node)["location"].is_object()) {
            const Json& at = (*node)["location"];
            const std::string name = node->contains("name") ? (*node)["name"].get<std::string>()
                                                             : node->value("statement_type", std::string("?"));
            places[name + "@" + std::to_string(at["line"].get<int>())] =
                fs::path(at.value("file", std::string())).filename().string() + ":" + std::to_string(at["column"].get<int>());
        }
        if (node->is_structured()) {
            for (const auto& child : *node) work.push_back(&child);
        }
    }
    for (const auto& [key, place] : std::map<std::string, std::string>{
             {"CUST-ID@2", "CUSTREC.cpy:17"}, {"CUST-NAME@4", "CUSTREC.cpy:17"}, {"CUST-EXTRA@13", ":22"},
             {"CUST-MORE@14", ":22"}, {"WS-STAT@16", ":8"}, {"IF@2", "CUSTPROC.cpy:12"},
             {"DISPLAY@3", "CUSTPROC.cpy:16"}, {"IF@25", ":12"}, {"DISPLAY@28", ":16"}, {"CLOSE@30", ":12"}}) {
        // operator[] adds an empty entry for a key that is absent, so a place the model lacks
        // fails the comparison and is shown by its key.
        EXPECT_EQ(places[key], place) << key;
    }

    // Text reports: each finding at its file and line; the CRUD row has no place.
    const Outcome analyzed = run("analyze -I copy SWEEP.cbl");
    for (const char* line : {"copy/CUSTREC.cpy:2: redundancy: data item CUST-ID", "SWEEP.cbl:13: redundancy: data item CUST-EXTRA",
                             "SWEEP.cbl: crud: FILE CUST-FILE -R--\n", "SWEEP.cbl:21: io_log: READ CUST-FILE INPUT\n",
                             "copy/CUSTPROC.cpy:3: io_log: DISPLAY OUTPUT \"BIG\", \"AMOUNT\"\n",
                             "SWEEP.cbl:28: io_log: DISPLAY OUTPUT CUST-NAME\n"}) {
        EXPECT_NE(analyzed.out.find(line), std::string::npos) << line << "\nin\n" << analyzed.out;
    }
    // A finding without a place must not be printed with 0 as its line.
    EXPECT_EQ(analyzed.out.find(":0"), std::string::npos) << analyzed.out;
    EXPECT_EQ(analyzed.out.find(":1: "), std::string::npos) << analyzed.out;
    EXPECT_NE(run("touchpoints -I copy SWEEP.cbl").out.find("CLOSE CUST-FILE paragraph MAIN-PARA line 30"), std::string::npos);
    EXPECT_NE(run("flowchart -I copy SWEEP.cbl").out.find("STOP RUN @ 31"), std::string::npos);
    const Outcome crud = run("crud -I copy SWEEP.cbl");
    EXPECT_EQ(crud.status, 0) << crud.err;

    // Test data: origins and branch ids at the lines of the decisions.
    const Outcome fixtures = run("fixtures -I copy -o out SWEEP.cbl");
    EXPECT_EQ(fixtures.status, 0) << fixtures.err;
    const std::string plan = slurp(dir / "out" / "plan.json");
    // The first two are whole ids, as their quotes show. The other two name a branch by paragraph,
    // line, column and arm; for a decision in a member, its file name stands before the line.
    for (const char* text : {"\"IF@25\"", "\"IF@CUSTPROC.cpy:2\"", "MAIN-PARA@25:12/THEN", "MAIN-PARA@CUSTPROC.cpy:2:12/ELSE"}) {
        EXPECT_NE(plan.find(text), std::string::npos) << text << "\n" << plan;
    }
    // No origin or id names a line past the file's own.
    for (std::size_t at = plan.find('@'); at != std::string::npos; at = plan.find('@', at + 1)) {
        std::size_t digits = at + 1;
        // The nine characters of "CUSTPROC." show that a file name follows the @ and not a number.
        // The number then starts after the next colon: in "@CUSTPROC.cpy:2:12" it is the 2, and in
        // "@25:12" the 25 directly after the sign.
        const bool in_member = plan.compare(digits, 9, "CUSTPROC.") == 0;
        if (in_member) digits = plan.find(':', digits) + 1;
        const std::size_t end = plan.find_first_not_of("0123456789", digits);
        if (end == digits) continue;  // no line: not a place
        EXPECT_LE(std::stoi(plan.substr(digits, end - digits)), in_member ? MEMBER_LINES : MAIN_LINES)
            << plan.substr(at, end - at);
    }
}

}  // namespace
}  // namespace ferrowick
