/*
 * Pins down the I/O log that Filetrace builds from a COBOL program: which statements become
 * operations, and with what category, direction, variables, target, line and details. Fixture text
 * goes through parse_fixture, the program through Filetrace, and the report is compared row by row
 * by expect_operations, then through its filtered views and its JSON form. The large fixture and
 * its table of wanted rows must change together, because the rows hold line numbers of the
 * fixture. The last test also fills a report by hand, without a parser.
 */
#include "ferrowick/analysis/filetrace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/models/program.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. LOGPGM.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-PGM PIC X(8) VALUE 'PGMA'.
01 A PIC X.
01 B PIC X.
01 C PIC X.
01 R PIC X.
01 WS-NAME PIC X(20).
01 WS-ID PIC 9(4).
01 WS-DATE PIC 9(8).
01 WS-TOTAL PIC 9(4).
01 WS-REC PIC X(80).
PROCEDURE DIVISION.
P1.
    CALL 'SUBPROG'.
    CALL 'SUB2' USING BY REFERENCE A BY CONTENT B BY VALUE C
        RETURNING R.
    CALL WS-PGM USING A.
    ENTRY 'ALT1'.
    ENTRY 'ALT2' USING A B.
    EXEC SQL SELECT NAME INTO :WS-NAME FROM EMP
        WHERE ID = :WS-ID END-EXEC.
    EXEC SQL COMMIT END-EXEC.
    EXEC SQL UPDATE EMP SET NAME = :WS-NAME
        WHERE ID = :WS-ID END-EXEC.
    OPEN I-O MASTER.
    OPEN EXTEND LOG-FILE.
    OPEN INPUT IN-A I-O OUT-B EXTEND EXT-C.
    READ IN-A INTO WS-REC.
    CLOSE IN-A OUT-B.
    DELETE MASTER.
    START MASTER KEY IS EQUAL TO A.
    UNLOCK MASTER RECORD.
    ACCEPT WS-DATE FROM DATE.
    DISPLAY 'TOTAL' WS-TOTAL UPON CONSOLE.
    MOVE 'PGMB' TO WS-PGM.
    STOP RUN.
)";

struct Want {
    std::string category, operation, direction;
    Strings variables;
    std::optional<std::string> target;
    std::int64_t line;
};

// The operations of a log against the wanted ones, field by field.
void expect_operations(const IOLogReport& log, const std::vector<Want>& wanted) {
    // A size mismatch leaves before the loop can index past the end of the log. The fatal
    // assertion returns from this helper alone, so the calling test goes on and has to guard its
    // own indexing.
    ASSERT_EQ(log.operations.size(), wanted.size()) << log.to_json();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const IOOperation& op = log.operations[i];
        SCOPED_TRACE("operation " + std::to_string(i) + ": " + op.to_dict().dump());
        EXPECT_EQ(op.category, wanted[i].category);
        EXPECT_EQ(op.operation, wanted[i].operation);
        EXPECT_EQ(op.direction, wanted[i].direction);
        EXPECT_EQ(op.variables, wanted[i].variables);
        EXPECT_EQ(op.target, wanted[i].target);
        EXPECT_EQ(op.line, wanted[i].line);
    }
}

TEST(Filetrace, OperationsInGroupsAndStatementOrder) {
    auto program = parse_fixture(PROGRAM);
    ASSERT_NE(program, nullptr);
    // The return value is dropped, so this pass matters for what it leaves on the program and has
    // to come before Filetrace reads it.
    DynamicCallAnalyzer().analyze(*program);
    const IOLogReport log = Filetrace().analyze(*program);
    const std::vector<Want> wanted = {
        {"CALL", "CALL SUBPROG", "BIDIRECTIONAL", {}, "SUBPROG", 17},
        {"CALL", "CALL SUB2", "BIDIRECTIONAL", {"A"}, "SUB2", 18},
        {"CALL", "CALL SUB2", "INPUT", {"B"}, "SUB2", 18},
        {"CALL", "CALL SUB2", "INPUT", {"C"}, "SUB2", 18},
        {"CALL", "CALL SUB2", "OUTPUT", {"R"}, "SUB2", 18},
        {"CALL", "CALL WS-PGM", "BIDIRECTIONAL", {"A"}, "WS-PGM", 20},
        {"ENTRY", "ENTRY ALT1", "BIDIRECTIONAL", {}, "ALT1", 21},
        {"ENTRY", "ENTRY ALT2", "BIDIRECTIONAL", {"A"}, "ALT2", 22},
        {"ENTRY", "ENTRY ALT2", "BIDIRECTIONAL", {"B"}, "ALT2", 22},
        {"SQL", "SELECT", "OUTPUT", {"WS-NAME"}, "EMP", 23},
        {"SQL", "SELECT", "INPUT", {"WS-ID"}, "EMP", 23},
        {"SQL", "COMMIT", "BIDIRECTIONAL", {}, std::nullopt, 25},
        {"SQL", "UPDATE", "INPUT", {"WS-NAME", "WS-ID"}, "EMP", 26},
        {"FILE-IO", "OPEN I-O", "BIDIRECTIONAL", {}, "MASTER", 28},
        {"FILE-IO", "OPEN EXTEND", "OUTPUT", {}, "LOG-FILE", 29},
        {"FILE-IO", "OPEN INPUT", "INPUT", {}, "IN-A", 30},
        {"FILE-IO", "OPEN I-O", "BIDIRECTIONAL", {}, "OUT-B", 30},
        {"FILE-IO", "OPEN EXTEND", "OUTPUT", {}, "EXT-C", 30},
        {"FILE-IO", "READ", "INPUT", {"WS-REC"}, "IN-A", 31},
        {"FILE-IO", "CLOSE", "BIDIRECTIONAL", {}, "IN-A", 32},
        {"FILE-IO", "CLOSE", "BIDIRECTIONAL", {}, "OUT-B", 32},
        {"FILE-IO", "DELETE", "OUTPUT", {}, "MASTER", 33},
        {"FILE-IO", "START", "INPUT", {}, "MASTER", 34},
        {"FILE-IO", "UNLOCK", "BIDIRECTIONAL", {}, "MASTER", 35},
        {"CONSOLE-IO", "ACCEPT", "INPUT", {"WS-DATE"}, "DATE", 36},
        {"CONSOLE-IO", "DISPLAY", "OUTPUT", {"\"TOTAL\"", "WS-TOTAL"}, "CONSOLE", 37},
    };
    expect_operations(log, wanted);
    // expect_operations may have failed and returned by now; the fixed indexes below, up to 25,
    // would then run past the end of a shorter vector.
    if (log.operations.size() != wanted.size()) return;
    const auto& ops = log.operations;
    EXPECT_EQ(ops[0].details.dump(), R"({"is_dynamic":false})");
    EXPECT_EQ(ops[1].details.dump(), R"({"is_dynamic":false,"passing_mode":"REFERENCE"})");
    EXPECT_EQ(ops[4].details.dump(), R"({"is_dynamic":false,"passing_mode":"RETURNING"})");
    EXPECT_EQ(ops[5].details["is_dynamic"], true);
    // PGMA comes from the VALUE clause and PGMB from a MOVE placed after the CALL, so candidates
    // are expected without regard to statement order.
    EXPECT_EQ(ops[5].details["possible_values"], Json::parse(R"(["PGMA", "PGMB"])"));
    EXPECT_EQ(ops[6].details, Json::object());
    EXPECT_EQ(ops[9].details["tables"], Json::parse(R"(["EMP"])"));
    EXPECT_EQ(ops[9].details, ops[10].details);
    EXPECT_EQ(ops[9].details.size(), 3U);
    // Comparing the dumped text also fixes the order of the keys: sql_type stands before sql_text,
    // which is not alphabetical.
    EXPECT_EQ(ops[11].details.dump(), R"({"sql_type":"COMMIT","sql_text":"COMMIT"})");
    EXPECT_EQ(ops[13].details.dump(), R"({"open_mode":"I-O"})");
    EXPECT_EQ(ops[17].details.dump(), R"({"open_mode":"EXTEND"})");
    EXPECT_EQ(ops[19].details, Json::object());
    EXPECT_EQ(ops[24].details.dump(), R"({"from_source":"DATE"})");
    EXPECT_EQ(ops[25].details.dump(), R"({"output_device":"CONSOLE"})");

    // calls() takes ENTRY rows along with CALL rows, 6 + 3 = 9, whereas by_category counts them
    // apart. The three direction views together add up to the whole log: 8 + 6 + 12 = 26.
    EXPECT_EQ(log.calls().size(), 9U);
    EXPECT_EQ(log.sql_operations().size(), 4U);
    EXPECT_EQ(log.file_operations().size(), 11U);
    EXPECT_EQ(log.console_operations().size(), 2U);
    EXPECT_EQ(log.inputs().size() + log.outputs().size() + log.bidirectional().size(), wanted.size());
    const Json summary = log.to_dict()["summary"];
    EXPECT_EQ(summary.dump(), R"({"total":26,"inputs":8,"outputs":6,"bidirectional":12,)"
                              R"("by_category":{"CALL":6,"ENTRY":3,"SQL":4,"FILE-IO":11,"CONSOLE-IO":2}})");
}

// Without host variables the kind of statement gives the direction: DELETE is INPUT, a cursor OPEN
// is BIDIRECTIONAL, and FETCH is OUTPUT even when it has no INTO. The INTO names are not declared
// in this fixture and are still expected in the row.
TEST(Filetrace, SqlIntoFromTheTextAndKindDirections) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. T.
PROCEDURE DIVISION.
P1.
    EXEC SQL DELETE FROM T1 END-EXEC.
    EXEC SQL OPEN C1 END-EXEC.
    EXEC SQL FETCH C1 END-EXEC.
    EXEC SQL FETCH C1 INTO :WS-A, :WS-B :WS-B-IND END-EXEC.
    STOP RUN.
)");
    const IOLogReport log = Filetrace().analyze(*program);
    ASSERT_EQ(log.operations.size(), 4U) << log.to_json();
    // The null indicator of an INTO item is written by DB2 with it.
    EXPECT_EQ(log.operations[3].direction, "OUTPUT");
    EXPECT_EQ(log.operations[3].variables, (Strings{"WS-A", "WS-B", "WS-B-IND"}));
    EXPECT_EQ(log.operations[0].direction, "INPUT");
    EXPECT_EQ(log.operations[1].direction, "BIDIRECTIONAL");
    EXPECT_EQ(log.operations[1].target, "C1");
    EXPECT_EQ(log.operations[1].details["cursor_name"], "C1");
    EXPECT_EQ(log.operations[2].direction, "OUTPUT");
}

// The name in FILE or DATASET becomes the target and the INTO or FROM item the variable. The
// RIDFLD key is not listed, RESP goes into the details, and EXEC CICS RETURN gives no row.
TEST(Filetrace, CicsFileCommandsAreFileOperationsOnTheirDataset) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. T.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-REC PIC X(80).
01 WS-KEY PIC X(8).
01 WS-RESP PIC S9(8) COMP.
PROCEDURE DIVISION.
P1.
    EXEC CICS READ FILE('CUSTFILE') INTO(WS-REC) RIDFLD(WS-KEY)
        RESP(WS-RESP) END-EXEC.
    EXEC CICS WRITE DATASET('AUDIT') FROM(WS-REC) RIDFLD(WS-KEY)
        END-EXEC.
    EXEC CICS RETURN END-EXEC.
)");
    const IOLogReport log = Filetrace().analyze(*program);
    expect_operations(log, {
                               {"FILE-IO", "CICS READ", "INPUT", {"WS-REC"}, "CUSTFILE", 10},
                               {"FILE-IO", "CICS WRITE", "OUTPUT", {"WS-REC"}, "AUDIT", 12},
                           });
    ASSERT_FALSE(log.operations.empty());
    EXPECT_EQ(log.operations[0].details.dump(), R"({"resp":"WS-RESP"})");
}

// The hand-made rows show what the counts leave out: lower-case "input" does not match INPUT, so
// inputs is 1 and not 2, and OTHER adds to total but has no entry in by_category.
TEST(FiletraceRecords, ViewsCountsAndJson) {
    IOLogReport report{std::nullopt};
    report.operations.push_back({"CALL", "CALL X", "input"});
    report.operations.push_back({"OTHER", "X", "INPUT"});
    const Json map = report.to_dict();
    EXPECT_TRUE(map["program_name"].is_null());
    EXPECT_EQ(map["summary"].dump(), R"({"total":2,"inputs":1,"outputs":0,"bidirectional":0,)"
                                     R"("by_category":{"CALL":1,"ENTRY":0,"SQL":0,"FILE-IO":0,"CONSOLE-IO":0}})");
    EXPECT_EQ(report.inputs().size(), 1U);
    EXPECT_TRUE(report.calls().size() == 1U && report.sql_operations().empty());
    // Fields not set in the braces still appear in the JSON, as an empty list, null or an empty
    // object.
    EXPECT_EQ(map["operations"][0].dump(),
              R"({"category":"CALL","operation":"CALL X","direction":"input","variables":[],"target":null,)"
              R"("line":null,"details":{}})");
    EXPECT_EQ(report.to_json().substr(0, 26), "{\n  \"program_name\": null,\n");
    EXPECT_EQ(report.to_json(4).substr(0, 28), "{\n    \"program_name\": null,\n");

    // With no procedure division the summary keeps its full shape: the total is 0 and the five
    // categories are still present.
    auto empty = parse_fixture("IDENTIFICATION DIVISION.\nPROGRAM-ID. NONE.\n");
    const Json none = Filetrace().analyze(*empty).to_dict();
    EXPECT_EQ(none["program_name"], "NONE");
    EXPECT_EQ(none["summary"]["total"], 0);
    EXPECT_EQ(none["summary"]["by_category"].size(), 5U);
}

}  // namespace
}  // namespace ferrowick::analysis
