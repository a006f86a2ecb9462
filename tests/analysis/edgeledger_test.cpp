/*
 * Runs the boundary analysis on small COBOL programs and checks what it reports about their
 * contact with files, SQL, CICS, DLI, the operator and other programs. In most tests a text is
 * parsed, a StoragemapIndex is built from the program, and EdgeledgerAnalyzer walks the statements
 * with that index to resolve names. lines_of then flattens the report, so one comparison covers
 * content and order together. Names that cannot be resolved become notes, on the report or on the
 * single boundary, and do not stop the analysis. The analyzer also keeps the EXEC texts it
 * gathered, which some tests read after analyze has run.
 */
#include "ferrowick/analysis/edgeledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::parse_fixture;

constexpr std::string_view TOUCH_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. TOUCHES.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT Cust-File ASSIGN TO CUSTDD
        ORGANIZATION IS INDEXED
        ACCESS MODE IS DYNAMIC
        RECORD KEY IS CUST-ID
        FILE STATUS IS WS-FS.
    SELECT OUT-FILE ASSIGN TO OUTDD FILE STATUS IS WS-OUT-FS.
DATA DIVISION.
FILE SECTION.
FD CUST-FILE.
01 CUST-REC.
   05 CUST-ID   PIC X(6).
   05 CUST-NAME PIC X(20).
01 CUST-ALT-REC PIC X(26).
FD OUT-FILE.
01 OUT-REC PIC X(80).
WORKING-STORAGE SECTION.
01 WS-FS     PIC XX.
01 WS-OUT-FS PIC XX.
01 WS-REC.
   05 WS-NAME  PIC X(20).
   05 WS-AMT   PIC 9(5)V99.
   05 WS-ID    PIC 9(6).
01 WS-REPLY  PIC X.
01 WS-D      PIC 9(8).
01 WS-PGM    PIC X(8) VALUE 'SUBA'.
01 WS-OTHER  PIC X(8).
01 ARG-A     PIC X(4).
01 ARG-B     PIC X(4).
01 ARG-C     PIC X(4).
01 RES-R     PIC 9(4).
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT CUST-FILE OUTPUT OUT-FILE
    READ CUST-FILE INTO WS-REC
        AT END CALL 'ENDPGM'
        NOT AT END DISPLAY 'OK'
    END-READ
    READ CUST-FILE
        INVALID KEY DISPLAY 'BAD'
    END-READ
    WRITE OUT-REC
    WRITE NO-SUCH-REC
    REWRITE CUST-REC
    DELETE CUST-FILE RECORD
    ACCEPT WS-REPLY
    ACCEPT ws-reply FROM CONSOLE
    ACCEPT WS-D FROM DATE YYYYMMDD
    ACCEPT WS-D FROM day-of-week
    ACCEPT UNKNOWN-ITEM
    EXEC SQL SELECT NAME INTO :WS-NAME, :WS-AMT
        FROM CUSTOMER WHERE ID = :WS-ID END-EXEC
    EXEC SQL SELECT BALANCE INTO :WS-AMT
        FROM ACCOUNT WHERE ID = :NOPE-VAR END-EXEC
    EXEC SQL COMMIT END-EXEC
    EXEC CICS RETURN END-EXEC
    EXEC CICS READ FILE('X') INTO(WS-REC) RESP(WS-FS) END-EXEC
    EXEC CICS SEND FROM(WS-REC) END-EXEC
    MOVE 'X' TO ARG-A
    CALL 'SUBA' USING ARG-A BY CONTENT ARG-B
        BY REFERENCE ARG-C RETURNING RES-R
    DISPLAY ARG-A ARG-C
    CALL WS-PGM
    CALL WS-OTHER
    CLOSE CUST-FILE
    STOP RUN.
)";

// The result carries the index beside the report, so a test can also look up fields that the
// analysis relied on.
testing::analysis::Inventoried run(std::string_view text) { return testing::analysis::inventoried(text); }

// One line per boundary: category key direction [records] status {handlers}.
std::vector<std::string> lines_of(const BoundaryReport& report) {
    std::vector<std::string> out;
    for (const auto& b : report.boundaries) {
        // A CALL has an empty direction, which leaves two spaces before the bracket in the
        // expected lines. An absent status field prints as a dash.
        std::string line = b.ref.category + " " + b.ref.key + " " + b.direction + " [";
        for (std::size_t i = 0; i < b.record_names.size(); ++i) line += (i ? "," : "") + b.record_names[i];
        line += "] " + b.status_field.value_or("-") + " {";
        for (std::size_t i = 0; i < b.handlers.size(); ++i) line += (i ? "," : "") + b.handlers[i];
        line += "}";
        // Only calls have arguments, so the other kinds of boundary end at the closing brace.
        for (const auto& a : b.call_args)
            line += " " + a.name + ":" + a.passing_mode + ":" + a.direction + ":" + a.provenance;
        out.push_back(line);
    }
    return out;
}

// DISPLAY gives no boundary, and neither does ACCEPT from DATE or DAY-OF-WEEK, while ACCEPT FROM
// CONSOLE counts like a plain ACCEPT. READ INTO lists only the receiving record; without INTO,
// both records of the file are listed. In the CALL of SUBA, ARG-A is set before and shown after,
// so it is BIDIRECTIONAL, and ARG-C is only shown after, so it is IN.
TEST(Edgeledger, EveryTouchpointKindWithItsKeyDirectionRecordsStatusAndHandlers) {
    auto r = run(TOUCH_PROGRAM);
    EXPECT_EQ(r.report.program_name, "TOUCHES");
    // The full list is compared, so a surplus, missing or misplaced boundary fails as well as a
    // wrong one.
    EXPECT_EQ(lines_of(r.report),
              (std::vector<std::string>{
                  "OPEN CUST-FILE STATUS_ONLY [] WS-FS {}",
                  "OPEN OUT-FILE STATUS_ONLY [] WS-OUT-FS {}",
                  "READ CUST-FILE IN [WS-REC] WS-FS {AT_END}",
                  "CALL ENDPGM  [] - {}",  // nested in AT END, after its READ
                  "READ CUST-FILE IN [CUST-REC,CUST-ALT-REC] WS-FS {INVALID_KEY}",
                  // WRITE and REWRITE carry their file's status field, for the tests after them.
                  "WRITE OUT-REC OUT [OUT-REC] WS-OUT-FS {}",
                  "WRITE NO-SUCH-REC OUT [] - {}",
                  "REWRITE CUST-REC OUT [CUST-REC] WS-FS {}",
                  "DELETE CUST-FILE STATUS_ONLY [CUST-ID] WS-FS {}",
                  "ACCEPT WS-REPLY IN [WS-REPLY] - {}",
                  "ACCEPT WS-REPLY IN [WS-REPLY] - {}",
                  "ACCEPT UNKNOWN-ITEM IN [] - {}",
                  "SQL SELECT NAME IN [WS-REC.WS-NAME,WS-REC.WS-AMT,WS-REC.WS-ID] SQLCODE {}",
                  "SQL SELECT BALANCE IN [WS-REC.WS-AMT] SQLCODE {}",
                  "SQL COMMIT STATUS_ONLY [] SQLCODE {}",
                  // CICS reads come in, sends go out; RESP is the status field.
                  "CICS RETURN BIDIRECTIONAL [] - {}",
                  "CICS READ IN [WS-REC,WS-FS] WS-FS {}",
                  "CICS SEND OUT [WS-REC] - {}",
                  "CALL SUBA  [] - {} ARG-A:REFERENCE:BIDIRECTIONAL:caller-dataflow ARG-B:CONTENT:OUT:by-content-rule "
                  "ARG-C:REFERENCE:IN:caller-dataflow RES-R:REFERENCE:IN:giving-parameter",
                  "DYNCALL WS-PGM  [] - {}",
                  "DYNCALL WS-OTHER  [] - {}",
                  "CLOSE CUST-FILE STATUS_ONLY [] WS-FS {}",
                  // A CICS program starts with the EXEC interface block: an input of no statement.
                  "CICS DFHEIBLK IN [DFHEIBLK] - {}",
              }));
    // An unresolved name leaves a note but keeps its boundary. WS-PGM is absent here because its
    // VALUE 'SUBA' supplies a target.
    EXPECT_EQ(r.report.unresolved, (std::vector<std::string>{
                                       "WRITE NO-SUCH-REC: record not resolvable in layout index",
                                       "ACCEPT target UNKNOWN-ITEM not resolvable in layout index",
                                       "SQL host variable NOPE-VAR not resolvable in layout index",
                                       "dynamic CALL WS-OTHER: no possible target values resolved",
                                   }));
    // Position 15 is the CICS RETURN. Its note sits on the boundary itself and does not appear in
    // the list of the report checked above.
    const auto& cics_return = r.report.boundaries[15];
    EXPECT_EQ(cics_return.unresolved,
              (std::vector<std::string>{"CICS command data-transfer operand not resolvable (best-effort v1: no fixed "
                                        "INTO/FROM attribute to key off)"}));
    EXPECT_EQ(r.report.boundaries[0].ref.paragraph, "MAIN-PARA");
    EXPECT_EQ(r.report.boundaries[0].ref.line, 38);
    // The interface block comes last and belongs to no statement, so it has no line.
    EXPECT_FALSE(r.report.boundaries.back().ref.line);
    // The program declares no EIBCALEN, so finding it shows that the index itself holds the
    // interface block.
    ASSERT_TRUE(r.index.resolve("EIBCALEN"));
    EXPECT_EQ(r.index.resolve("EIBCALEN")->spec.qualified_name, "DFHEIBLK.EIBCALEN");
}

// The JSON is compared as text, which makes the order of the keys part of the expectation. Absent
// optionals must appear as null and empty lists as [], not be left out.
TEST(Edgeledger, MapsKeepTheirKeyOrder) {
    // Positional initialisation, so a member added or moved in Boundary changes what these braces
    // mean: reference, direction, records, status field, handlers, call arguments. The notes are
    // left at their default, empty.
    Boundary b{{"CALL", "SUB", std::nullopt, std::nullopt},  "", {}, std::nullopt, {},
               {{"A", "REFERENCE", "IN", "caller-dataflow"}}};
    BoundaryReport report{"P", {b}, {"note"}};
    EXPECT_EQ(
        support::dumps(report.to_dict()),
        R"({"program_name": "P", "boundaries": [{"category": "CALL", "key": "SUB", "paragraph": null, "line": null, )"
        R"("direction": "", "record_names": [], "status_field": null, "handlers": [], "call_args": [{"name": "A", )"
        R"("passing_mode": "REFERENCE", "direction": "IN", "provenance": "caller-dataflow"}], "unresolved": []}], )"
        R"("unresolved": ["note"]})");
    EXPECT_EQ(support::dumps(BoundaryReport{std::nullopt}.to_dict()),
              R"({"program_name": null, "boundaries": [], "unresolved": []})");
    // The references differ from the first one in only the line or only the paragraph, so equality
    // has to look at both.
    BoundaryRef a{"SQL", "K", "P", 3}, same{"SQL", "K", "P", 3}, other_line{"SQL", "K", "P", 4},
        other_para{"SQL", "K", "Q", 3};
    EXPECT_EQ(a, same);
    // Equal references must hash alike or a hashed container would lose them. Hashes of unequal
    // ones are not compared, because a collision is allowed.
    EXPECT_EQ(BoundaryRefHash{}(a), BoundaryRefHash{}(same));
    EXPECT_NE(a, other_line);
    EXPECT_NE(a, other_para);
}

TEST(Edgeledger, ProgramWithoutProcedureDivisionKeepsTheIndexNotes) {
    // The program is made without a parse and has no divisions, so the analysis has no statements
    // to walk.
    auto program = std::make_shared<models::CobolProgram>("EMPTY", models::SourceLocation());
    auto index = StoragemapIndex::build(program);
    // The note is planted by hand. The report must take over what the index already recorded even
    // when it finds no boundary itself.
    index.unresolved.push_back("from the index");
    EdgeledgerAnalyzer analyzer;
    auto report = analyzer.analyze(*program, index);
    EXPECT_TRUE(report.boundaries.empty());
    EXPECT_EQ(report.unresolved, (std::vector<std::string>{"from the index"}));
    // No EXEC was met, so the map has no category at all, not even an empty list under SQL.
    EXPECT_TRUE(analyzer._exec_texts.empty());
}

// The data flow around a CALL is read from the statement list that directly holds it. MOVE 'A'
// stands outside the IF, so THENPGM falls back to assumed-bidirectional, while MOVE 'B' shares the
// ELSE list with ELSEPGM and makes its argument OUT.
TEST(Edgeledger, NestedStatementsKeepTheirParagraphAndSiblingList) {
    auto r = run(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. NESTS.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 FLAG-X PIC X.
01 ARG-A  PIC X(4).
PROCEDURE DIVISION.
FIRST-PARA.
    MOVE 'A' TO ARG-A
    IF FLAG-X = 'Y'
        CALL 'THENPGM' USING ARG-A
    ELSE
        MOVE 'B' TO ARG-A
        CALL 'ELSEPGM' USING ARG-A
    END-IF
    EVALUATE FLAG-X
        WHEN 'A' CALL 'WHENPGM'
        WHEN OTHER CALL 'OTHERPGM'
    END-EVALUATE.
SECOND-PARA.
    CALL 'LASTPGM'.
)");
    EXPECT_EQ(lines_of(r.report), (std::vector<std::string>{
                                      // The MOVE before the IF is not a sibling of the nested CALL.
                                      "CALL THENPGM  [] - {} ARG-A:REFERENCE:BIDIRECTIONAL:assumed-bidirectional",
                                      "CALL ELSEPGM  [] - {} ARG-A:REFERENCE:OUT:caller-dataflow",
                                      "CALL WHENPGM  [] - {}",
                                      "CALL OTHERPGM  [] - {}",
                                      "CALL LASTPGM  [] - {}",
                                  }));
    // OTHERPGM is nested inside EVALUATE and still reports the paragraph around it; LASTPGM shows
    // that the paragraph changes at the next label.
    EXPECT_EQ(r.report.boundaries[3].ref.paragraph, "FIRST-PARA");
    EXPECT_EQ(r.report.boundaries[4].ref.paragraph, "SECOND-PARA");
}

// Directions are seen from the caller: OUT carries data into the called program, IN brings it
// back. A write before the call speaks for OUT, a mention after it for IN, both together for
// BIDIRECTIONAL, and with neither the direction is assumed.
TEST(Edgeledger, CallerDataflowLadder) {
    struct Case {
        const char* before;
        const char* after;
        const char* expected;
    };
    // A write to the parent group ARG-GRP counts for ARG-A, but the neighbour ARG-N does not.
    // After the call even MOVE 'Y' TO ARG-A gives IN, because a later mention counts whether it
    // reads or writes.
    const Case cases[] = {
        {"MOVE 'X' TO ARG-A", "DISPLAY ARG-A", "BIDIRECTIONAL:caller-dataflow"},
        {"MOVE 'X' TO ARG-A", "CONTINUE", "OUT:caller-dataflow"},
        {"CONTINUE", "DISPLAY ARG-A", "IN:caller-dataflow"},
        {"MOVE SPACES TO ARG-GRP", "CONTINUE", "OUT:caller-dataflow"},  // the parent group
        {"CONTINUE", "MOVE 'Y' TO ARG-A", "IN:caller-dataflow"},
        {"CONTINUE", "MOVE ARG-A TO OTHER-X", "IN:caller-dataflow"},
        {"CONTINUE", "ADD 1 TO ARG-N", "BIDIRECTIONAL:assumed-bidirectional"},  // another field
        {"CONTINUE", "CONTINUE", "BIDIRECTIONAL:assumed-bidirectional"},
    };
    for (const Case& c : cases) {
        // The cases share one assertion, so the trace is what tells them apart in a failure
        // message.
        SCOPED_TRACE(std::string(c.before) + " / " + c.after);
        auto r = run(std::string(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. FLOWS.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 ARG-GRP.
   05 ARG-A PIC X(4).
   05 ARG-N PIC 9(4).
01 OTHER-X PIC X(4).
PROCEDURE DIVISION.
MAIN-PARA.
    )") + c.before + "\n    CALL 'SUB' USING ARG-A\n    " +
                     c.after + "\n    STOP RUN.\n");
        // An assertion and not an expectation, because the next line takes the first boundary and
        // there must be one.
        ASSERT_EQ(r.report.boundaries.size(), 1u);
        const auto& arg = r.report.boundaries[0].call_args.at(0);
        EXPECT_EQ(arg.direction + ":" + arg.provenance, c.expected);
    }
}

// The USING order is the reverse of the LINKAGE order, so matching arguments by the wrong list
// would swap the two directions and show up in the test.
constexpr std::string_view CALLEE_BY_USING = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SUBPGM.
DATA DIVISION.
LINKAGE SECTION.
01 LK-A PIC X(4).
01 LK-B.
   05 LK-B-FIELD PIC 9.
PROCEDURE DIVISION USING LK-B LK-A.
MAIN-PARA.
    MOVE 1 TO LK-B-FIELD
    GOBACK.
)";

// When the called program is at hand, its own code decides: a parameter it writes is IN for the
// caller, and one it does not write is OUT, even LK-A, which its statements do not mention.
// Writing the child LK-B-FIELD counts as writing LK-B. The caller does nothing else with its
// arguments, so those without an answer end as assumed-bidirectional.
TEST(Edgeledger, CalleeSourceFollowsTheCalleesUsingList) {
    const std::string caller = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. CALLER.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 ARG-1 PIC X(4).
01 ARG-2 PIC X(4).
01 ARG-3 PIC X(4).
PROCEDURE DIVISION.
MAIN-PARA.
    CALL 'subpgm' USING ARG-1 ARG-2 ARG-3
    STOP RUN.
)";
    struct Case {
        std::string_view callee;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // USING LK-B LK-A: argument 1 is LK-B (written), 2 is LK-A (only read), 3 has no place.
        {CALLEE_BY_USING, {"IN:callee-source", "OUT:callee-source", "BIDIRECTIONAL:assumed-bidirectional"}},
        // Without a USING list the LINKAGE source order decides: LK-A first.
        {R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SUBPGM.
DATA DIVISION.
LINKAGE SECTION.
01 LK-A PIC X(4).
01 LK-B.
   05 LK-B-FIELD PIC 9.
PROCEDURE DIVISION.
MAIN-PARA.
    MOVE 1 TO LK-B-FIELD
    GOBACK.
)",
         {"OUT:callee-source", "IN:callee-source", "BIDIRECTIONAL:assumed-bidirectional"}},
        // A USING name the LINKAGE SECTION lacks gives no answer.
        {R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SUBPGM.
DATA DIVISION.
LINKAGE SECTION.
01 LK-A PIC X(4).
PROCEDURE DIVISION USING LK-MISSING LK-A.
MAIN-PARA.
    GOBACK.
)",
         {"BIDIRECTIONAL:assumed-bidirectional", "OUT:callee-source", "BIDIRECTIONAL:assumed-bidirectional"}},
    };
    for (const Case& c : cases) {
        auto callee = parse_fixture(c.callee);
        auto callee_index = StoragemapIndex::build(callee);
        auto program = parse_fixture(caller);
        auto index = StoragemapIndex::build(program);
        // The map holds the address of callee_index, so that index has to stay alive until analyze
        // has returned. The key is in upper case while the CALL says 'subpgm', so the lookup must
        // ignore case.
        CalleeIndexes indexes{{"SUBPGM", &callee_index}};
        CalleeAsts asts{{"SUBPGM", callee}};
        // Both maps are passed as optional extras; the other tests leave them out and get only
        // what the caller shows.
        auto report = EdgeledgerAnalyzer().analyze(*program, index, &indexes, &asts);
        ASSERT_EQ(report.boundaries.size(), 1u);
        std::vector<std::string> got;
        for (const auto& a : report.boundaries[0].call_args) got.push_back(a.direction + ":" + a.provenance);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(report.boundaries[0].ref.key, "subpgm");  // the program name as written
    }
}

// The key is the shortest run of leading words that no other text starts with. "OPEN C1" is also
// the start of "OPEN C10", so no shorter key is free and its full text remains. The comparison
// respects case and uses the other texts with their spacing: "SELECT A" is free because the other
// one has two spaces, but the reverse needs the text up to U.
TEST(Edgeledger, UniquePrefixKeys) {
    struct Case {
        std::vector<std::string> texts;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {{"SELECT NAME INTO :WS-NAME FROM CUSTOMER WHERE ID = :WS-ID", "SELECT BALANCE INTO :WS-BAL FROM ACCOUNT",
          "COMMIT"},
         {"SELECT NAME", "SELECT BALANCE", "COMMIT"}},
        {{"OPEN C1", "OPEN C10"}, {"OPEN C1", "OPEN C10"}},
        {{"SELECT A FROM T", "SELECT  A FROM U"}, {"SELECT A", "SELECT A FROM U"}},
        {{"select a", "SELECT A"}, {"select", "SELECT"}},
        {{"SAME TEXT", "SAME TEXT"}, {"SAME TEXT", "SAME TEXT"}},
        {{"RETURN"}, {"RETURN"}},
        {{"   "}, {""}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            std::vector<std::string> others = c.texts;
            // Removes one entry by position and not by value, so that a duplicate such as SAME
            // TEXT still meets its twin among the others.
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_EQ(EdgeledgerAnalyzer::_unique_prefix(c.texts[i], others), c.keys[i]) << c.texts[i];
        }
    }
}

// The analysis finds its keys through an index, the static helper by comparing with a list of
// other texts. This test holds the two against each other.
TEST(Edgeledger, SortedPrefixIndexGivesThePlainRulesKeys) {
    // Many EXEC SQL sites sharing leading words: the analysis's keys equal the plain rule's.
    std::string program = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. MANY.
PROCEDURE DIVISION.
MAIN-PARA.
)";
    const char* verbs[] = {"OPEN C", "CLOSE C", "FETCH C", "OPEN CX"};
    // The verbs repeat every 4 and the numbers every 13 sites, so the pairs start over at 52:
    // sites 1 and 53 are both CLOSE C1 X, a true duplicate. Numbers up to 12 also make C1 a prefix
    // of C10, C11 and C12.
    for (int i = 0; i < 60; ++i)
        program +=
            std::string("    EXEC SQL ") + verbs[i % 4] + std::to_string(i % 13) + (i % 5 ? " X" : "") + " END-EXEC\n";
    // Texts broken over lines keep their inner white space; the candidates are single-spaced.
    program += "    EXEC SQL SELECT A\n        FROM T END-EXEC\n";
    program += "    EXEC SQL SELECT A FROM U END-EXEC\n";
    program += "    EXEC SQL SELECT A\n        FROM U END-EXEC\n";
    program += "    STOP RUN.\n";
    auto parsed = parse_fixture(program);
    auto index = StoragemapIndex::build(parsed);
    EdgeledgerAnalyzer analyzer;
    auto report = analyzer.analyze(*parsed, index);
    ASSERT_EQ(report.boundaries.size(), 63u);
    // The first of the three texts has a line break after A, so the second, written on one line,
    // is free from "SELECT A FROM" on. The first itself must go up to T, since the second starts
    // with its shorter candidates.
    EXPECT_EQ(report.boundaries[60].ref.key, "SELECT A FROM T");
    EXPECT_EQ(report.boundaries[61].ref.key, "SELECT A FROM");
    // Every candidate of the last one is taken: its key collapses to the text of another site.
    EXPECT_EQ(report.boundaries[62].ref.key, "SELECT A FROM U");
    // The texts and the boundaries share one index only because the program holds nothing but EXEC
    // SQL sites, in source order. The list is filled by analyze, so it must be read afterwards.
    const auto& texts = analyzer._exec_texts.at("SQL");
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(report.boundaries[i].ref.key,
                  EdgeledgerAnalyzer::_unique_prefix(texts[i], analyzer._other_texts("SQL", texts[i])))
            << texts[i];
}

// Nodes built by hand, for the shapes a parse does not give: missing names and locations.
TEST(Edgeledger, NodesWithoutNamesTargetsOrLocations) {
    namespace st = models::statements;
    // Parsing supplies the divisions, the paragraph and the layout; only the statements are
    // replaced by hand.
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. HANDMADE.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 IO-AREA.
   05 IO-FIELD PIC X(10).
01 PCB-MASK PIC X(20).
PROCEDURE DIVISION.
P100.
    CONTINUE.
)");
    auto paragraph = program->get_division("PROCEDURE")->paragraphs.front();
    // Drops the parsed CONTINUE so that the paragraph holds the hand-made nodes alone.
    paragraph->statements.clear();
    auto rewrite = std::make_shared<st::IORewriteStatement>(std::nullopt);
    auto read = std::make_shared<st::IOReadStatement>(std::nullopt);
    auto open = std::make_shared<st::IOOpenStatement>(std::nullopt);
    auto call = std::make_shared<st::CallStatement>(std::nullopt);
    auto dyn = std::make_shared<st::CallStatement>(std::nullopt);
    // This flag alone separates the two nameless calls: it turns the category into DYNCALL and
    // selects the other note.
    dyn->is_dynamic = true;
    auto accept_none = std::make_shared<st::IOAcceptStatement>(std::nullopt);
    auto accept_omitted = std::make_shared<st::IOAcceptStatement>(std::nullopt);
    // OMITTED is a word of the language and not a field, so it is matched in lower case too and
    // gives a boundary without a note, unlike the ACCEPT with no target.
    accept_omitted->target = "omitted";
    auto dli = std::make_shared<st::ExecImsStatement>(models::SourceLocation(9, 8));
    dli->set_command("GU");
    dli->set_text("USING PCB(1) INTO(IO-AREA)");
    // The records are taken from these arguments: the literal and the empty one are passed over,
    // and the two names resolve. The IO-AREA named in the text above does not show up as a record.
    for (const char* arg : {"'GU  '", "PCB-MASK", "", "IO-FIELD"}) dli->add_argument(arg);
    auto dli_none = std::make_shared<st::ExecImsStatement>(std::nullopt);
    dli_none->set_command("GN");
    auto sql_blank = std::make_shared<models::ExecSQLStatement>(models::SourceLocation(3, 8));
    auto fetch = std::make_shared<models::FetchStatement>(models::SourceLocation(4, 8));
    // The explicit element type turns the different statement pointers into NodePtr, and the order
    // given here is the order of the report.
    for (const models::NodePtr& node : std::initializer_list<models::NodePtr>{
             rewrite, read, open, call, dyn, accept_none, accept_omitted, dli, dli_none, sql_blank, fetch})
        paragraph->statements.push_back(node);
    auto index = StoragemapIndex::build(program);
    auto report = EdgeledgerAnalyzer().analyze(*program, index);
    // REWRITE, READ and OPEN without a name give no boundary, while the two calls stay with an
    // empty key, hence three spaces in their lines.
    EXPECT_EQ(lines_of(report),
              (std::vector<std::string>{
                  "CALL   [] - {}", "DYNCALL   [] - {}", "ACCEPT OMITTED IN [] - {}",
                  "DLI GU BIDIRECTIONAL [PCB-MASK,IO-AREA.IO-FIELD] - {}", "DLI GN BIDIRECTIONAL [] - {}",
                  "SQL UNKNOWN STATUS_ONLY [] SQLCODE {}",  // no text: keyed by its type
                  "SQL UNKNOWN IN [] SQLCODE {}",           // a FETCH is input whatever its type text
              }));
    // OPEN without files is missing from the notes as well: it names nothing that could fail to
    // resolve.
    EXPECT_EQ(report.unresolved, (std::vector<std::string>{
                                     "REWRITE in P100: no record name",
                                     "READ: no file name",
                                     "CALL with no program name captured",
                                     "dynamic CALL with no identifier captured",
                                     "ACCEPT with no target captured",
                                 }));
    // The first boundary is the plain CALL, built without a location. Its line stays empty, while
    // the paragraph comes from where the node hangs.
    EXPECT_EQ(report.boundaries[0].ref.line, std::nullopt);
    EXPECT_EQ(report.boundaries[0].ref.paragraph, "P100");
    // Position 3 is GU, where two arguments resolved, so it carries no note; GN at position 4 has
    // no arguments and records that on its own boundary.
    EXPECT_TRUE(report.boundaries[3].unresolved.empty());
    EXPECT_EQ(report.boundaries[4].unresolved,
              (std::vector<std::string>{"DLI call argument not resolvable to a layout field (best-effort v1: "
                                        "positional arguments, no fixed role)"}));
}

}  // namespace
}  // namespace ferrowick::analysis
