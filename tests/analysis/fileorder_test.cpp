/*
 * Parses COBOL text, lets FileorderAnalyzer walk the PROCEDURE division in execution order, and
 * compares the violations it reports with expected ones. The walk follows fall-through, GO TO and
 * PERFORM while tracking which files are open and which have been closed, so both the findings and
 * their order depend on the path taken. Some programs are generated with thousands of paragraphs
 * to check that repeated or cyclic PERFORMs neither change the result nor exhaust time or stack.
 * The last tests bypass the walk and call the analyzer's open, close and access checks directly,
 * where a call sees the state left by earlier ones.
 */
#include "ferrowick/analysis/fileorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"

namespace ferrowick::analysis {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into the unnamed
// namespace nested below. The overload for the enum therefore has to stand outside it, or a
// failure would not print the kind's name.
void PrintTo(IOViolationKind kind, std::ostream* os) { *os << name(kind); }

namespace {

using Kind = IOViolationKind;
using models::SourceLocation;
using models::statements::IOCloseStatement;
using models::statements::IOOpenStatement;
using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

// One expected finding: kind, file, line (0 for a violation without location).
struct Want {
    Kind kind;
    std::string file;
    std::int64_t line;
    bool operator==(const Want&) const = default;
};

void PrintTo(const Want& want, std::ostream* os) { *os << name(want.kind) << " " << want.file << " @" << want.line; }

std::vector<Want> findings(const FileorderReport& report) {
    std::vector<Want> out;
    for (const auto& v : report.violations) out.push_back({v.kind, v.file_name, v.location ? v.location->line : 0});
    return out;
}

std::string program_text(std::string_view procedure) {
    return "IDENTIFICATION DIVISION.\nPROGRAM-ID. T.\nPROCEDURE DIVISION.\n" + std::string(procedure);
}

// Line 4 is the first line after the PROCEDURE DIVISION header.
struct WalkCase {
    const char* name;
    const char* procedure;
    std::vector<Want> want;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class FileorderWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FileorderWalk, FindsTheViolationsOfTheWalk) {
    const WalkCase& c = GetParam();
    auto program = parse_fixture(program_text(c.procedure));
    ASSERT_NE(program, nullptr);
    const FileorderReport report = FileorderAnalyzer().analyze(*program);
    EXPECT_EQ(findings(report), c.want) << report.to_dict().dump(2);
}

const WalkCase WALK_CASES[] = {
    {"fall_through_opens_reads_closes",
     "P1.\n    OPEN INPUT F.\nP2.\n    READ F.\nP3.\n    CLOSE F.\n    STOP RUN.\n", {}},
    {"goto_unknown_name_ends_the_walk",
     "P1.\n    OPEN INPUT F.\n    GO TO P9.\nP2.\n    CLOSE F.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 0}}},
    {"goto_back_to_a_run_paragraph_ends_the_chain",
     "P1.\n    OPEN INPUT F.\nP2.\n    READ F.\n    GO TO P2.\nP3.\n    CLOSE F.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 0}}},
    {"goto_depending_nested_and_bare_do_not_move",
     "P1.\n    GO TO P3 DEPENDING ON X.\n    IF X = 1\n        GO TO P3\n    END-IF.\n    READ F.\nP3.\n    READ G.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 9}, {Kind::READ_BEFORE_OPEN, "G", 11}}},
    {"plain_goto_skips_the_rest_of_the_paragraph",
     "P1.\n    GO TO P3.\n    READ F.\nP2.\n    READ G.\nP3.\n    READ H.\n",
     {{Kind::READ_BEFORE_OPEN, "H", 10}}},
    {"stop_run_reports_open_files_in_order_and_ends",
     "P1.\n    OPEN INPUT G F.\nP2.\n    STOP RUN.\n    READ X.\nP3.\n    READ Y.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 7}, {Kind::FILE_LEFT_OPEN, "G", 7}}},
    {"goback_behaves_like_stop_run",
     "P1.\n    OPEN INPUT F.\n    GOBACK.\nP2.\n    READ Y.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 6}}},
    {"stop_literal_neither_ends_nor_reports",
     "P1.\n    OPEN INPUT F.\n    STOP 'X'.\n    READ Y.\n",
     {{Kind::READ_BEFORE_OPEN, "Y", 7}, {Kind::FILE_LEFT_OPEN, "F", 0}}},
    {"exit_program_ends_the_walk_without_a_report_of_its_own",
     "P1.\n    OPEN INPUT F.\n    EXIT PROGRAM.\nP2.\n    READ Y.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 0}}},
    // A STOP RUN ends its arm only: the path that passes the IF still has F open.
    {"nested_stop_run_ends_its_arm_and_the_walk_goes_on",
     "P1.\n    OPEN INPUT F.\n    IF X = 1\n        STOP RUN\n    END-IF.\n    CLOSE F.\n    READ F.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 7}, {Kind::READ_BEFORE_OPEN, "F", 10}}},
    {"an_ending_arm_leaves_no_trace_on_the_else_arm_or_after",
     "P1.\n    OPEN INPUT F.\n    IF X = 1\n        CLOSE F\n        GOBACK\n    ELSE\n        READ F\n    END-IF.\n"
     "    READ F.\n    CLOSE F.\n    STOP RUN.\n",
     {}},
    {"when_every_arm_ends_nothing_after_the_branch_runs",
     "P1.\n    OPEN INPUT F.\n    IF X = 1\n        STOP RUN\n    ELSE\n        CLOSE F\n        GOBACK\n    END-IF.\n"
     "    READ G.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 7}}},
    {"evaluate_without_when_other_can_be_passed_over",
     "P1.\n    OPEN INPUT F.\n    EVALUATE X\n        WHEN 1 STOP RUN\n        WHEN 2 CLOSE F GOBACK\n    END-EVALUATE.\n"
     "    READ F.\n    EVALUATE TRUE\n        WHEN X = 1 CLOSE F STOP RUN\n        WHEN OTHER CLOSE F GOBACK\n"
     "    END-EVALUATE.\n    READ G.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 7}}},
    {"an_end_in_an_exception_phrase_ends_that_phrase",
     "P1.\n    OPEN INPUT F.\n    READ F AT END\n        CLOSE F\n        STOP RUN\n    END-READ.\n    READ F.\n"
     "    CLOSE F.\n    STOP RUN.\n",
     {}},
    // The performed paragraph's path ends only where X = 1; the performing path goes on.
    {"an_arm_ending_inside_a_performed_paragraph_ends_that_path_only",
     "P1.\n    OPEN INPUT F.\n    PERFORM P2.\n    READ F.\n    CLOSE F.\n    STOP RUN.\nP2.\n    IF X = 1\n"
     "        STOP RUN\n    END-IF.\n",
     {{Kind::FILE_LEFT_OPEN, "F", 12}}},
    {"an_abend_call_or_cics_return_in_an_arm_ends_that_path",
     "P1.\n    OPEN INPUT F.\n    IF X = 1\n        PERFORM ABEND-P\n    END-IF.\n    IF X = 2\n        CLOSE F\n"
     "        EXEC CICS RETURN END-EXEC\n    END-IF.\n    READ F.\n    CLOSE F.\n    GOBACK.\nABEND-P.\n"
     "    CLOSE F.\n    CALL 'CEE3ABD' USING ABEND-CODE TIMING.\n",
     {}},
    {"perform_thru_runs_the_range_at_the_call_and_again_by_fall_through",
     "P1.\n    PERFORM P5 THRU P7.\n    CLOSE F.\nP5.\n    OPEN INPUT F.\nP6.\n    READ F.\nP7.\n    CLOSE F.\n",
     {{Kind::DOUBLE_CLOSE, "F", 6}}},
    {"second_perform_of_an_opening_paragraph_is_a_double_open",
     "P1.\n    PERFORM OPEN-F.\n    PERFORM OPEN-F.\n    STOP RUN.\nOPEN-F.\n    OPEN INPUT F.\n",
     {{Kind::DOUBLE_OPEN, "F", 9}, {Kind::FILE_LEFT_OPEN, "F", 7}}},
    {"perform_of_a_section_runs_all_its_paragraphs_names_any_case",
     "MAIN SECTION.\nM1.\n    PERFORM work-sec.\n    PERFORM NOWHERE.\n    STOP RUN.\nWORK-SEC SECTION.\n"
     "W1.\n    OPEN INPUT F.\nW2.\n    READ F.\n    CLOSE F.\n",
     {}},
    {"thru_before_a_section_target_runs_its_first_paragraph_alone",
     "A1.\n    PERFORM SEC THRU A1.\n    STOP RUN.\nSEC SECTION.\nS1.\n    READ F.\nS2.\n    READ G.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 9}}},
    {"paragraph_performing_itself_runs_once_more",
     "P1.\n    READ F.\n    PERFORM P1.\n    STOP RUN.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 5}, {Kind::READ_BEFORE_OPEN, "F", 5}}},
    {"mutual_perform_skips_the_running_range",
     "P0.\n    PERFORM P3.\n    STOP RUN.\nP3.\n    READ F.\n    PERFORM P4.\nP4.\n    READ G.\n    PERFORM P3.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 8}, {Kind::READ_BEFORE_OPEN, "G", 11}}},
    // The second performance of P3 starts with P2 not running, so it performs P2 and reads
    // G: a remembered performance of P3 made while P2 ran must not serve it.
    {"remembered_performance_depends_on_the_running_ranges_it_reaches",
     "P1.\n    PERFORM P2.\n    PERFORM P3.\nP2.\n    PERFORM P3.\n    READ G.\nP3.\n    READ F.\n    PERFORM P2.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 11}, {Kind::READ_BEFORE_OPEN, "G", 9},
      {Kind::READ_BEFORE_OPEN, "F", 11}, {Kind::READ_BEFORE_OPEN, "G", 9},
      {Kind::READ_BEFORE_OPEN, "F", 11}, {Kind::READ_BEFORE_OPEN, "G", 9},
      {Kind::READ_BEFORE_OPEN, "G", 9},
      {Kind::READ_BEFORE_OPEN, "F", 11},
      {Kind::READ_BEFORE_OPEN, "F", 11}, {Kind::READ_BEFORE_OPEN, "G", 9}}},
    {"goto_inside_the_range_continues_outside_ends_the_perform",
     "P1.\n    PERFORM P2 THRU P4.\n    PERFORM P5.\n    STOP RUN.\nP2.\n    GO TO P4.\nP3.\n    READ F.\n"
     "P4.\n    READ G.\nP5.\n    GO TO P2.\nP6.\n    READ H.\n",
     {{Kind::READ_BEFORE_OPEN, "G", 13}}},
    {"stop_run_in_a_performed_paragraph_ends_the_whole_walk",
     "P1.\n    PERFORM P2.\n    READ F.\nP2.\n    STOP RUN.\n", {}},
    {"perform_varying_runs_its_range_once_inline_body_in_place",
     "P1.\n    PERFORM P2 VARYING I FROM 1 BY 1 UNTIL I > 5.\n    PERFORM 3 TIMES\n        READ G\n    END-PERFORM.\n"
     "    STOP RUN.\nP2.\n    READ F.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 11}, {Kind::READ_BEFORE_OPEN, "G", 7}}},
    {"duplicate_paragraph_name_reaches_the_first",
     "P1.\n    PERFORM DUP.\n    STOP RUN.\nDUP.\n    READ F.\nDUP.\n    READ G.\n",
     {{Kind::READ_BEFORE_OPEN, "F", 8}}},
    {"close_rules",
     "P1.\n    CLOSE C.\n    CLOSE C.\n    OPEN INPUT D.\n    CLOSE D.\n    CLOSE D.\n    OPEN I-O E.\n"
     "    CLOSE E.\n    OPEN I-O E.\n    CLOSE E.\n    READ E.\n",
     {{Kind::CLOSE_NOT_OPEN, "C", 5},
      {Kind::CLOSE_NOT_OPEN, "C", 6},
      {Kind::DOUBLE_CLOSE, "D", 9},
      {Kind::READ_BEFORE_OPEN, "E", 14}}},
    {"close_reel_or_unit_keeps_the_file_open",
     "P1.\n    OPEN OUTPUT F.\n    CLOSE F UNIT.\n    WRITE F.\n    CLOSE F REEL.\n    CLOSE F.\n    STOP RUN.\n", {}},
    {"open_names_compare_upper_cased_and_keep_their_form_in_messages",
     "P1.\n    OPEN INPUT cust.\n    OPEN INPUT CUST.\n    READ Cust.\n    CLOSE cUST.\n    WRITE rec.\n",
     {{Kind::DOUBLE_OPEN, "CUST", 6}}},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores. The generated tests are registered as Cases/FileorderWalk,
// apart from the plain tests below that use the suite name FileorderWalk without the fixture
// class.
INSTANTIATE_TEST_SUITE_P(Cases, FileorderWalk, ::testing::ValuesIn(WALK_CASES),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(FileorderWalk, EmptyProgramsHaveNoViolations) {
    // One program has no PROCEDURE DIVISION at all, the other an empty one; the walk has nowhere
    // to start in either and must still return a report.
    for (const char* text : {"IDENTIFICATION DIVISION.\nPROGRAM-ID. T.\n",
                             "IDENTIFICATION DIVISION.\nPROGRAM-ID. T.\nPROCEDURE DIVISION.\n"}) {
        auto program = parse_fixture(text);
        ASSERT_NE(program, nullptr);
        const FileorderReport report = FileorderAnalyzer().analyze(*program);
        EXPECT_FALSE(report.has_violations()) << text;
    }
}

// WRITE and REWRITE name a record; the parser gives them the file of the record's FD, so an
// access before OPEN is reported under the file's name. Without it the run looks clean.
TEST(FileorderWalk, WriteAndRewriteOfARecordAreChargedToItsFile) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. T.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT OUT-FILE ASSIGN TO OUTDD.
DATA DIVISION.
FILE SECTION.
FD OUT-FILE.
01 OUT-REC PIC X(80).
PROCEDURE DIVISION.
P1.
    WRITE OUT-REC.
    REWRITE OUT-REC.
    STOP RUN.
)");
    ASSERT_NE(program, nullptr);
    const FileorderReport report = FileorderAnalyzer().analyze(*program);
    // A reported access does not count as opening the file, so the REWRITE is reported too, with a
    // kind of its own.
    EXPECT_EQ(findings(report), (std::vector<Want>{{Kind::WRITE_BEFORE_OPEN, "OUT-FILE", 13},
                                                   {Kind::REWRITE_BEFORE_OPEN, "OUT-FILE", 14}}));
    EXPECT_EQ(report.violations[0].message, "WRITE on file 'OUT-FILE' before it was OPENed");
}

// Declarative sections run when their USE condition arises: the walk enters at the main
// program, and a handler is walked only where it is PERFORMed. The main line before the first
// paragraph name is the entry when there is one.
TEST(FileorderWalk, EntersAtTheMainProgramNotAtItsHandlers) {
    const std::string environment =
        "IDENTIFICATION DIVISION.\nPROGRAM-ID. T.\nENVIRONMENT DIVISION.\nINPUT-OUTPUT SECTION.\nFILE-CONTROL.\n"
        "    SELECT F ASSIGN TO FDD.\n    SELECT G ASSIGN TO GDD.\nDATA DIVISION.\nFILE SECTION.\nFD F.\n"
        "01 F-REC PIC X(80).\nFD G.\n01 G-REC PIC X(80).\nPROCEDURE DIVISION.\n";
    struct Case {
        const char* name;
        std::string procedure;
        std::vector<Want> want;
    };
    const Case cases[] = {
        // Lines from 15 on.
        {"a_handler_ending_in_stop_run_hides_nothing",
         "DECLARATIVES.\nF-ERROR SECTION.\n    USE AFTER ERROR PROCEDURE ON F.\nF-ERROR-PARA.\n    DISPLAY 'F FAILED'\n"
         "    STOP RUN.\nEND DECLARATIVES.\nMAIN SECTION.\nMAIN-PARA.\n    READ F.\n    OPEN INPUT F.\n    CLOSE F.\n"
         "    STOP RUN.\n",
         {{Kind::READ_BEFORE_OPEN, "F", 24}}},
        {"a_handlers_write_is_no_access_in_program_order",
         "DECLARATIVES.\nG-ERROR SECTION.\n    USE AFTER ERROR PROCEDURE ON G.\nG-ERROR-PARA.\n    WRITE G-REC.\n"
         "END DECLARATIVES.\nMAIN SECTION.\nMAIN-PARA.\n    OPEN OUTPUT G.\n    WRITE G-REC.\n    CLOSE G.\n"
         "    STOP RUN.\n",
         {}},
        {"a_performed_handler_runs_at_the_perform",
         "DECLARATIVES.\nG-ERROR SECTION.\n    USE AFTER ERROR PROCEDURE ON G.\nG-ERROR-PARA.\n    WRITE G-REC.\n"
         "END DECLARATIVES.\nMAIN SECTION.\nMAIN-PARA.\n    PERFORM G-ERROR.\n    STOP RUN.\n",
         {{Kind::WRITE_BEFORE_OPEN, "G", 19}}},
        {"the_main_line_is_the_entry",
         "    OPEN INPUT F.\n    PERFORM READ-P.\n    CLOSE F.\n    STOP RUN.\nREAD-P.\n    READ F.\nLAST-P.\n"
         "    READ G.\n",
         {}},
    };
    for (const Case& c : cases) {
        auto program = parse_fixture(environment + c.procedure);
        ASSERT_NE(program, nullptr) << c.name;
        const FileorderReport report = FileorderAnalyzer().analyze(*program);
        EXPECT_EQ(findings(report), c.want) << c.name << "\n" << report.to_dict().dump(2);
    }
}

TEST(FileorderWalk, OneAnalyzerServesRunsOneAfterAnother) {
    auto first = parse_fixture(program_text("P1.\n    OPEN INPUT F.\n"));
    auto second = parse_fixture(program_text("P1.\n    READ G.\n"));
    FileorderAnalyzer analyzer;
    const FileorderReport a = analyzer.analyze(*first);
    // Were the open state or the findings of the first run kept, this report would also name F.
    // The first report is compared only after this run, so it must not change when the analyzer
    // starts again.
    const FileorderReport b = analyzer.analyze(*second);
    EXPECT_EQ(findings(a), (std::vector<Want>{{Kind::FILE_LEFT_OPEN, "F", 0}}));
    EXPECT_EQ(findings(b), (std::vector<Want>{{Kind::READ_BEFORE_OPEN, "G", 5}}));
}

// A level performs the next one twice: the plain walk runs the leaf 2^d times per chain
// start. The results stay those of the plain walk (every leaf run is reported), and a deep
// hierarchy whose leaf leaves the state unchanged ends at once.
std::string hierarchy(int depth, std::string_view leaf) {
    // Levels 0 to depth - 1 each perform the next level twice, and the leaf text becomes the body
    // of the last. For depth 1 that is L0 with two PERFORMs of L1, followed by L1. No STOP RUN is
    // added, so the walk falls from L0 into L1 and onwards, and the leaf runs 2^(depth+1) - 1
    // times in all, here 3.
    std::string text;
    for (int level = 0; level < depth; ++level) {
        text += "L" + std::to_string(level) + ".\n    PERFORM L" + std::to_string(level + 1) + ".\n    PERFORM L" +
                std::to_string(level + 1) + ".\n";
    }
    text += "L" + std::to_string(depth) + ".\n" + std::string(leaf);
    return program_text(text);
}

TEST(FileorderWalk, PerformHierarchyKeepsThePlainWalksResults) {
    auto program = parse_fixture(hierarchy(4, "    READ F.\n"));
    const FileorderReport report = FileorderAnalyzer().analyze(*program);
    // 16 + 8 + 4 + 2 + 1 leaf runs: the chain performs from L0, then falls through L1 .. L4.
    ASSERT_EQ(report.violations.size(), 31U);
    for (const auto& v : report.violations) EXPECT_EQ(v.kind, Kind::READ_BEFORE_OPEN);

    // At depth 24 the leaf would run 2^25 - 1 = 33,554,431 times if every PERFORM were replayed.
    // Opening and closing F ends with F closed each time, and opening a closed file again is no
    // violation, so repeated performances add nothing to the report.
    auto deep = parse_fixture(hierarchy(24, "    OPEN INPUT F.\n    CLOSE F.\n"));
    EXPECT_FALSE(FileorderAnalyzer().analyze(*deep).has_violations());
}

TEST(FileorderWalk, ChainOfTenThousandPerformsKeepsTheStack) {
    constexpr int N = 10000;
    std::string text;
    // P0 performs P1, P1 performs P2 and so on, so the first PERFORM nests 10000 deep, and a walk
    // that used a call frame for each would risk overflowing the stack. Fall-through then starts
    // the chain again from P1, P2 and the rest; replaying each would visit about 50 million
    // paragraphs.
    for (int i = 0; i < N; ++i) text += "P" + std::to_string(i) + ".\n    PERFORM P" + std::to_string(i + 1) + ".\n";
    text += "P" + std::to_string(N) + ".\n    READ F.\n";
    auto program = parse_fixture(program_text(text));
    ASSERT_NE(program, nullptr);
    const FileorderReport report = FileorderAnalyzer().analyze(*program);
    // The read runs once under the PERFORM chain from every paragraph, and once by fall-through.
    EXPECT_EQ(report.violations.size(), static_cast<std::size_t>(N + 1));
}

// A long PERFORM cycle: every performance reaches a running range, so replaying them by the
// ranges running at the time costs N^2. The cycle touches no file and ends no path: it is
// passed over, and the main line's file statements are checked as usual.
TEST(FileorderWalk, LongPerformCycleWithoutFileStatementsIsPassedOver) {
    constexpr int N = 20000;
    std::string text = "    OPEN INPUT F.\n    PERFORM P0.\n    READ F.\n    CLOSE F.\n    READ F.\n    STOP RUN.\n";
    for (int i = 0; i < N; ++i) {
        // The remainder makes the last paragraph perform P0, which closes the cycle.
        text += "P" + std::to_string(i) + ".\n    MOVE 1 TO X.\n    PERFORM P" + std::to_string((i + 1) % N) + ".\n";
    }
    auto program = parse_fixture(program_text(text));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(findings(FileorderAnalyzer().analyze(*program)), (std::vector<Want>{{Kind::READ_BEFORE_OPEN, "F", 8}}));
    // A cycle that reaches a file statement still runs at every PERFORM.
    auto active = parse_fixture(program_text("    PERFORM P0.\n    STOP RUN.\nP0.\n    PERFORM P1.\nP1.\n    READ F.\n"
                                             "    PERFORM P0.\n"));
    EXPECT_EQ(findings(FileorderAnalyzer().analyze(*active)), (std::vector<Want>{{Kind::READ_BEFORE_OPEN, "F", 9}}));
}

// The same cycle through file statements is run: each paragraph once under the PERFORM from
// the main line, with the state each one leaves to the next. The running ranges a performance
// depends on are numbered as one set, not spelled out in its key, so the walk stays linear.
TEST(FileorderWalk, LongPerformCycleThroughFileStatementsRunsEachParagraphOnce) {
    constexpr int N = 20000;
    std::string text = "    PERFORM P0.\n    STOP RUN.\n";
    for (int i = 0; i < N; ++i) {
        text += "P" + std::to_string(i) + ".\n    READ F.\n    PERFORM P" + std::to_string((i + 1) % N) + ".\n";
    }
    // The last paragraph opens the file: the main line's STOP RUN finds it open.
    text += "    OPEN INPUT F.\n";
    auto program = parse_fixture(program_text(text));
    ASSERT_NE(program, nullptr);
    const std::vector<Want> found = findings(FileorderAnalyzer().analyze(*program));
    // One finding for each paragraph's READ and one for the file left open. The OPEN follows the
    // last paragraph's PERFORM of P0, which is skipped as P0 is still running, so F is not open at
    // any of the reads.
    ASSERT_EQ(found.size(), static_cast<std::size_t>(N + 1));
    for (int i = 0; i < N; ++i) ASSERT_EQ(found[i], (Want{Kind::READ_BEFORE_OPEN, "F", 7 + 3 * i})) << i;
    EXPECT_EQ(found.back(), (Want{Kind::FILE_LEFT_OPEN, "F", 5}));
}

// ---------------------------------------------------------------- records and open-state rules

TEST(FileorderRecords, MapsAndMessages) {
    const FileorderReport empty;
    EXPECT_EQ(empty.to_dict(), Json::parse(R"({"has_violations": false, "violation_count": 0, "violations": []})"));
    FileorderReport one;
    one.violations.push_back({Kind::DOUBLE_CLOSE, "F", SourceLocation(12, 8), "m"});
    one.violations.push_back({Kind::FILE_LEFT_OPEN, "G", std::nullopt, "n"});
    const Json map = one.to_dict();
    EXPECT_TRUE(one.has_violations());
    EXPECT_EQ(map["violation_count"], 2);
    EXPECT_EQ(map["violations"][0].dump(),
              R"({"kind":"DOUBLE_CLOSE","file_name":"F","location":{"line":12,"column":8},"message":"m"})");
    EXPECT_TRUE(map["violations"][1]["location"].is_null());
}

TEST(FileorderRecords, VerbTableIsExact) {
    EXPECT_EQ(detail::fileorder::op_to_violation("READ"), Kind::READ_BEFORE_OPEN);
    EXPECT_EQ(detail::fileorder::op_to_violation("WRITE"), Kind::WRITE_BEFORE_OPEN);
    EXPECT_EQ(detail::fileorder::op_to_violation("REWRITE"), Kind::REWRITE_BEFORE_OPEN);
    EXPECT_EQ(detail::fileorder::op_to_violation("DELETE"), Kind::DELETE_BEFORE_OPEN);
    EXPECT_EQ(detail::fileorder::op_to_violation("START"), Kind::START_BEFORE_OPEN);
    // The lookup is case-sensitive and falls back to READ_BEFORE_OPEN for a verb it does not know,
    // so lower-case write is treated as unknown.
    EXPECT_EQ(detail::fileorder::op_to_violation("write"), Kind::READ_BEFORE_OPEN);
}

std::shared_ptr<IOOpenStatement> open_of(std::vector<std::string> names) {
    auto open = std::make_shared<IOOpenStatement>(SourceLocation(3, 8));
    for (auto& name : names) open->add_file(std::move(name), "INPUT");
    return open;
}

TEST(FileorderOpenState, MessagesAndNameForms) {
    // No analyze call is made: the one analyzer carries its open set, closed set and findings
    // through the whole test, so the order of the calls below determines the messages.
    FileorderAnalyzer analyzer;
    const SourceLocation at(7, 12);
    analyzer._check_open("custfile", "READ", at);
    // An empty name is ignored, whereas the single blank on the next line is a name like another
    // and is reported.
    analyzer._check_open("", "READ", at);
    analyzer._check_open(" ", "START", at);
    analyzer._check_open("X", "PEEK", at);
    // A opens, the empty and all-blank names are passed over, a is a duplicate of A because keys
    // are upper-cased, B opens and the second B is a duplicate. The message quotes the name as
    // this statement wrote it, hence 'a'.
    analyzer._handle_open(*open_of({"A", "", "   ", "a", "B", "B"}), at);
    auto close = std::make_shared<IOCloseStatement>(at);
    close->add_file("Z");
    // Closing a file that was never open does not record it as closed, so the second CLOSE gives
    // the same message as the first and Z does not appear in closed_files.
    analyzer._handle_close(*close, at);
    analyzer._handle_close(*close, at);
    std::vector<std::string> messages;
    for (const auto& v : analyzer.violations()) messages.push_back(v.message);
    EXPECT_EQ(messages, (Strings{"READ on file 'custfile' before it was OPENed",
                                 "START on file ' ' before it was OPENed",
                                 "PEEK on file 'X' before it was OPENed",
                                 "File 'a' is already open (duplicate OPEN)",
                                 "File 'B' is already open (duplicate OPEN)",
                                 "CLOSE of file 'Z' that was never opened",
                                 "CLOSE of file 'Z' that was never opened"}));
    EXPECT_EQ(analyzer.violations()[2].kind, Kind::READ_BEFORE_OPEN);
    EXPECT_EQ(analyzer.open_files(), (std::set<std::string>{"A", "B"}));
    auto close_a = std::make_shared<IOCloseStatement>(at);
    close_a->add_file("a");
    analyzer._handle_close(*close_a, at);
    analyzer._handle_close(*close_a, at);
    EXPECT_EQ(analyzer.violations().back().message, "CLOSE of file 'a' that is already closed (duplicate CLOSE)");
    EXPECT_EQ(analyzer.closed_files(), (std::set<std::string>{"A"}));
    // A trailing blank makes another key.
    analyzer._handle_open(*open_of({"T "}), at);
    analyzer._check_open("T", "READ", at);
    EXPECT_EQ(analyzer.violations().back().kind, Kind::READ_BEFORE_OPEN);
}

TEST(FileorderOpenState, NameSourcesOfOpenAndClose) {
    // File names recorded on the statement take precedence: X is ignored since A is there.
    // Operands serve when no file name was added, and then in the order given.
    auto with_names = open_of({"A"});
    with_names->add_operand("X");
    EXPECT_EQ(FileorderAnalyzer::_get_open_files(*with_names), (Strings{"A"}));
    auto from_operands = std::make_shared<IOOpenStatement>(SourceLocation(1, 1));
    from_operands->add_operand("X");
    from_operands->add_operand("Y");
    EXPECT_EQ(FileorderAnalyzer::_get_open_files(*from_operands), (Strings{"X", "Y"}));
    auto close = std::make_shared<IOCloseStatement>(SourceLocation(1, 1));
    close->add_operand("X");
    close->add_operand("Y");
    EXPECT_EQ(FileorderAnalyzer::_get_close_files(*close), (Strings{"X", "Y"}));
    EXPECT_TRUE(FileorderAnalyzer::_get_close_files(IOCloseStatement(SourceLocation(1, 1))).empty());
}

}  // namespace
}  // namespace ferrowick::analysis
