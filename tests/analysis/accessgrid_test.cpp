/*
 * Checks the matrix of create, read, update and delete marks that `AccessgridGenerator` builds
 * from a parsed COBOL program. Five tests parse a program text, pass the result to `analyze` and
 * compare the grid with hand-written rows; the last one fills a grid by hand, so the renderings
 * are tested apart from the parsing. `typed_rows` flattens a grid for the tests that mix resource
 * types. Order matters in the expected values: the entry lists and `to_dict` keep the stored
 * order, while `to_csv` and `entries()` go by resource name.
 */
#include "ferrowick/analysis/accessgrid.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/program.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

// The statements include several that must leave no trace: `WRITE NO-SUCH-REC` names a record of
// no FD, `NEVER-CUR` has no DECLARE, and COMMIT touches no table. `in-file` is written in lower
// case in its SELECT and in upper case elsewhere, yet must end up as one entry. Changing a
// statement here also affects the repeated-run test, which expects three file entries.
constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. CRUDPGM.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT in-file ASSIGN TO INDD
        ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC
        RECORD KEY IS IN-KEY.
    SELECT OUT-FILE ASSIGN TO OUTDD.
    SELECT ONLY-SELECTED ASSIGN TO XDD
        ORGANIZATION IS SEQUENTIAL.
    SELECT OUT-FILE ASSIGN TO OUTDD2 ORGANIZATION IS SEQUENTIAL.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
   05 IN-KEY PIC X(8).
FD OUT-FILE.
01 OUT-REC PIC X(80).
WORKING-STORAGE SECTION.
01 WS-NAME PIC X(20).
01 WS-ID PIC 9(4).
PROCEDURE DIVISION.
P1.
    EXEC SQL FETCH EMP-CUR INTO :WS-NAME END-EXEC.
    OPEN INPUT IN-FILE OUTPUT OUT-FILE.
    OPEN I-O IN-FILE.
    OPEN INPUT IN-FILE.
    READ IN-FILE.
    WRITE OUT-REC.
    WRITE NO-SUCH-REC.
    REWRITE IN-REC.
    DELETE IN-FILE.
    START IN-FILE KEY IS EQUAL TO IN-KEY.
    EXEC SQL INSERT INTO EMP (NAME) VALUES (:WS-NAME) END-EXEC.
    EXEC SQL SELECT NAME INTO :WS-NAME FROM EMP
        WHERE ID = :WS-ID END-EXEC.
    EXEC SQL DECLARE EMP-CUR CURSOR FOR
        SELECT NAME FROM DEPT END-EXEC.
    EXEC SQL FETCH EMP-CUR INTO :WS-NAME END-EXEC.
    EXEC SQL FETCH NEVER-CUR INTO :WS-NAME END-EXEC.
    EXEC SQL UPDATE PAY SET X = 1 END-EXEC.
    EXEC SQL DELETE FROM PAY END-EXEC.
    EXEC SQL COMMIT END-EXEC.
    STOP RUN.
)";

TEST(Accessgrid, MatrixOfFilesAndTables) {
    auto program = parse_fixture(PROGRAM);
    ASSERT_NE(program, nullptr);
    const Accessgrid grid = AccessgridGenerator().analyze(*program);
    EXPECT_EQ(grid.program_name, "CRUDPGM");
    struct WantFile {
        std::string name;
        std::string crud;
        Strings modes;
        std::optional<std::string> organization, access_mode;
    };
    // SELECT entries first, in their order; the second SELECT of OUT-FILE wins.
    const std::vector<WantFile> files = {
        {"IN-FILE", "-RUD", {"INPUT", "I-O"}, "INDEXED", "DYNAMIC"},
        {"OUT-FILE", "C---", {"OUTPUT"}, "SEQUENTIAL", std::nullopt},
        {"ONLY-SELECTED", "----", {}, "SEQUENTIAL", std::nullopt},
    };
    // Asserted rather than expected, because the loop below indexes the grid's entries by the
    // positions of the expected list.
    ASSERT_EQ(grid.file_entries.size(), files.size()) << grid.to_json();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const FileEntry& entry = grid.file_entries[i];
        EXPECT_EQ(entry.program_name, "CRUDPGM");
        EXPECT_EQ(entry.file_name, files[i].name);
        EXPECT_EQ(entry.crud.as_string(), files[i].crud);
        EXPECT_EQ(entry.open_modes, files[i].modes);
        EXPECT_EQ(entry.organization, files[i].organization);
        EXPECT_EQ(entry.access_mode, files[i].access_mode);
    }
    struct WantTable {
        std::string name;
        std::string crud;
        Strings cursors;
    };
    // The FETCH before the DECLARE still finds the cursor's table; DEPT is created there.
    const std::vector<WantTable> tables = {
        {"DEPT", "-R--", {"EMP-CUR"}},
        {"EMP", "CR--", {}},
        {"PAY", "--UD", {}},
    };
    ASSERT_EQ(grid.table_entries.size(), tables.size()) << grid.to_json();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].name);
        EXPECT_EQ(grid.table_entries[i].table_name, tables[i].name);
        EXPECT_EQ(grid.table_entries[i].crud.as_string(), tables[i].crud);
        EXPECT_EQ(grid.table_entries[i].cursors, tables[i].cursors);
    }
    // Files are stored first, then tables; the CSV sorts by program and resource name.
    EXPECT_EQ(grid.to_csv(),
              "Program,ResourceType,ResourceName,C,R,U,D,CRUD,Extra,Organization\r\n"
              "CRUDPGM,TABLE,DEPT,,R,,,-R--,EMP-CUR,\r\n"
              "CRUDPGM,TABLE,EMP,C,R,,,CR--,,\r\n"
              "CRUDPGM,FILE,IN-FILE,,R,U,D,-RUD,I-O|INPUT,INDEXED\r\n"
              "CRUDPGM,FILE,ONLY-SELECTED,,,,,----,,SEQUENTIAL\r\n"
              "CRUDPGM,FILE,OUT-FILE,C,,,,C---,OUTPUT,SEQUENTIAL\r\n"
              "CRUDPGM,TABLE,PAY,,,U,D,--UD,,\r\n");
}

// A cursor declared in WORKING-STORAGE, opened and fetched in the PROCEDURE DIVISION.
TEST(Accessgrid, CursorDeclaredInTheDataDivisionIsRead) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. CURS.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-NAME PIC X(20).
    EXEC SQL DECLARE C1 CURSOR FOR
        SELECT NAME FROM CUSTOMER END-EXEC.
PROCEDURE DIVISION.
P1.
    EXEC SQL OPEN C1 END-EXEC.
    EXEC SQL FETCH C1 INTO :WS-NAME END-EXEC.
    EXEC SQL CLOSE C1 END-EXEC.
    GOBACK.
)");
    // CUSTOMER is named only in the DECLARE, and the procedure code names only C1, so the table
    // can be found only by carrying the cursor over from the data division.
    const Accessgrid grid = AccessgridGenerator().analyze(*program);
    ASSERT_EQ(grid.table_entries.size(), 1U) << grid.to_json();
    EXPECT_EQ(grid.table_entries[0].table_name, "CUSTOMER");
    EXPECT_EQ(grid.table_entries[0].crud.as_string(), "-R--");
    EXPECT_EQ(grid.table_entries[0].cursors, Strings{"C1"});
}

// An online program's datasets and an IMS program's segments: EXEC CICS file commands mark
// their dataset, DL/I calls the segment of their last SSA.
// "TYPE NAME CRUD" per entry, in the matrix's order.
Strings typed_rows(const Accessgrid& grid) {
    // The name order spans the types, so segments and CICS files come out interleaved in the rows
    // instead of grouped.
    Strings rows;
    for (const auto& entry : grid.entries()) {
        rows.push_back(entry.resource_type() + " " + entry.resource_name() + " " + entry.crud().as_string());
    }
    return rows;
}

TEST(Accessgrid, CicsDatasetsAndDliSegments) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. ONLINE.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-REC PIC X(80).
01 WS-KEY PIC X(8).
01 WS-RESP PIC S9(8) COMP.
01 FUNC-GU PIC X(4) VALUE 'GU  '.
01 FUNC-REPL PIC X(4) VALUE 'REPL'.
01 FUNC-DLET PIC X(4) VALUE 'DLET'.
01 ROOT-SSA PIC X(9) VALUE 'ROOT     '.
01 LEAF-SSA PIC X(9) VALUE 'LEAF     '.
LINKAGE SECTION.
01 DB-PCB PIC X(40).
PROCEDURE DIVISION.
P1.
    EXEC CICS STARTBR FILE('ACCTS') RIDFLD(WS-KEY) END-EXEC.
    EXEC CICS READNEXT FILE('ACCTS') INTO(WS-REC) RIDFLD(WS-KEY)
        END-EXEC.
    EXEC CICS WRITE DATASET('LOG') FROM(WS-REC) RIDFLD(WS-KEY)
        END-EXEC.
    EXEC CICS REWRITE FILE('ACCTS') FROM(WS-REC) RESP(WS-RESP)
        END-EXEC.
    EXEC CICS DELETE FILE('LOG') RIDFLD(WS-KEY) END-EXEC.
    EXEC CICS SEND MAP('M1') FROM(WS-REC) END-EXEC.
    CALL 'CBLTDLI' USING FUNC-GU DB-PCB WS-REC ROOT-SSA.
    CALL 'CBLTDLI' USING FUNC-REPL DB-PCB WS-REC
        ROOT-SSA LEAF-SSA.
    CALL 'CBLTDLI' USING FUNC-DLET DB-PCB WS-REC ROOT-SSA.
    GOBACK.
)");
    const Accessgrid grid = AccessgridGenerator().analyze(*program);
    const Strings rows = typed_rows(grid);
    // ACCTS is read by STARTBR and READNEXT and updated by REWRITE; LOG is written and deleted,
    // and SEND MAP adds nothing. The DL/I function comes from the VALUE of the first argument.
    // REPL passes ROOT-SSA and then LEAF-SSA, so only LEAF gets the U, while ROOT keeps R from GU
    // and D from DLET.
    EXPECT_EQ(rows, (Strings{"CICS-FILE ACCTS -RU-", "SEGMENT LEAF --U-", "CICS-FILE LOG C--D", "SEGMENT ROOT -R-D"}))
        << grid.to_json();
    EXPECT_EQ(grid.to_dict()["files"][0]["resource_type"], "CICS-FILE");
}

// A CICS-DLI program names its segments by SEGMENT options: the last one of a path command is
// the segment worked on, and a name given through a data area is not known.
TEST(Accessgrid, ExecDliCommandsMarkTheirSegment) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. DLIONL.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-CUST PIC X(80).
01 WS-ORDER PIC X(80).
01 WS-SEGNAME PIC X(8) VALUE 'ITEM'.
01 WS-ID PIC X(8).
PROCEDURE DIVISION.
    EXEC DLI GU USING PCB(1) SEGMENT(CUSTOMER)
        INTO(WS-CUST) WHERE(CUSTNO=WS-ID) END-EXEC.
    IF WS-ID NOT = SPACES
        EXEC DLI GNP USING PCB(1) SEGMENT(CUSTOMER)
            WHERE(CUSTNO=WS-ID)
            SEGMENT(ORDER) INTO(WS-ORDER) END-EXEC
    END-IF.
    PERFORM UPDATE-P.
    EXEC CICS RETURN END-EXEC.
UPDATE-P.
    EXEC DLI ISRT USING PCB(1) SEGMENT(CUSTOMER)
        WHERE(CUSTNO=WS-ID)
        SEGMENT('ORDER') FROM(WS-ORDER) END-EXEC.
    EXEC DLI GHU USING PCB(1) SEGMENT(history)
        INTO(WS-ORDER) END-EXEC.
    EXEC DLI REPL USING PCB(1) SEGMENT(HISTORY)
        FROM(WS-ORDER) END-EXEC.
    EXEC DLI DLET USING PCB(1) SEGMENT((WS-SEGNAME))
        FROM(WS-ORDER) END-EXEC.
    EXEC DLI CHKP ID('CK1') END-EXEC.
)");
    ASSERT_TRUE(program);
    const Accessgrid grid = AccessgridGenerator().analyze(*program);
    const Strings rows = typed_rows(grid);
    // The GNP and ISRT paths both start at CUSTOMER but end at ORDER, so ORDER gets R and C while
    // CUSTOMER has only the R of its own GU. The bare and the quoted ORDER are one segment, as are
    // `history` and HISTORY. The DLET yields no ITEM row, although WS-SEGNAME has that VALUE, and
    // CHKP names no segment.
    EXPECT_EQ(rows, (Strings{"SEGMENT CUSTOMER -R--", "SEGMENT HISTORY -RU-", "SEGMENT ORDER CR--"})) << grid.to_json();
}

TEST(Accessgrid, ProgramWithoutFilesOrSqlAndRepeatedRuns) {
    auto bare = parse_fixture("IDENTIFICATION DIVISION.\nPROGRAM-ID. BARE.\n");
    auto full = parse_fixture(PROGRAM);
    // One generator serves both runs, the full program first, so anything kept from that run would
    // show up in the bare program's grid. The first grid is looked at again after the second run
    // to show that it still holds its entries.
    AccessgridGenerator generator;
    const Accessgrid first = generator.analyze(*full);
    const Accessgrid second = generator.analyze(*bare);
    EXPECT_EQ(second.to_dict(), Json::parse(R"({"program_name": "BARE", "files": [], "tables": [],
        "summary": {"total_files": 0, "total_tables": 0, "total_resources": 0}})"));
    EXPECT_EQ(second.to_csv(), "Program,ResourceType,ResourceName,C,R,U,D,CRUD,Extra,Organization\r\n");
    EXPECT_EQ(first.file_entries.size(), 3U);
}

TEST(AccessgridRecords, FlagsEntriesAndRenderings) {
    CRUDFlags flags;
    EXPECT_FALSE(flags.any());
    EXPECT_EQ(flags.as_string(), "----");
    flags.delete_ = true;
    EXPECT_TRUE(flags.any());
    // The positional values stand for create, read, update and delete, the order of the letters in
    // the text.
    EXPECT_EQ((CRUDFlags{true, true, true, true}).as_string(), "CRUD");
    EXPECT_EQ((CRUDFlags{false, true, true, false}).as_string(), "-RU-");
    EXPECT_EQ((CRUDFlags{false, true, true, false}).to_dict().dump(),
              R"({"create":false,"read":true,"update":true,"delete":false,"summary":"-RU-"})");

    // The repeated and unsorted modes and cursors are deliberate: the entries hold them as given,
    // and the renderings sort them and drop repeats. The name `A,"x"` and the organization
    // `REL"ATIVE` are there to force CSV quoting.
    Accessgrid grid{std::nullopt};
    grid.file_entries.push_back({"P", "B", {}, {"OUTPUT", "INPUT", "OUTPUT"}, std::nullopt, std::nullopt});
    grid.file_entries.push_back({"P", "A,\"x\"", {}, {}, "REL\"ATIVE", std::nullopt});
    grid.table_entries.push_back({"P", "B", {}, {"C2", "C1", "C2"}});
    const Json map = grid.to_dict();
    EXPECT_TRUE(map["program_name"].is_null());
    EXPECT_EQ(map["files"][0]["resource_name"], "B");  // stored order
    EXPECT_EQ(map["files"][0]["open_modes"], Json::parse(R"(["INPUT", "OUTPUT"])"));
    EXPECT_TRUE(map["files"][0]["organization"].is_null());
    EXPECT_EQ(map["tables"][0]["cursors"], Json::parse(R"(["C1", "C2"])"));
    // Two files and one table; equal names of different types are not merged, so B counts twice.
    EXPECT_EQ(map["summary"]["total_resources"], 3);
    // The file named B stands before the table named B.
    EXPECT_EQ(grid.to_csv(),
              "Program,ResourceType,ResourceName,C,R,U,D,CRUD,Extra,Organization\r\n"
              "P,FILE,\"A,\"\"x\"\"\",,,,,----,,\"REL\"\"ATIVE\"\r\n"
              "P,FILE,B,,,,,----,INPUT|OUTPUT,\r\n"
              "P,TABLE,B,,,,,----,C1|C2,\r\n");
    const std::string two = grid.to_json();
    // The 28 characters reach just past the indent of the second member, which pins the default
    // indent at two. With an indent of four, the first member's line grows by two, so 30
    // characters end halfway through the second member's indent.
    EXPECT_EQ(two.substr(0, 28), "{\n  \"program_name\": null,\n  ");
    EXPECT_EQ(grid.to_json(4).substr(0, 30), "{\n    \"program_name\": null,\n  ");
    EXPECT_NE(two.back(), '\n');
}

}  // namespace
}  // namespace ferrowick::analysis
