// A DB2 program: SQLCA, a DCLGEN DECLARE TABLE with its host structure and a cursor in
// WORKING-STORAGE; OPEN, FETCH, UPDATE, CLOSE and COMMIT in the PROCEDURE DIVISION.
#include <gtest/gtest.h>

#include "ferrowick/analysis/accessgrid.h"
#include "ferrowick/models/embedquery.h"
#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

using models::DeclareCursorStatement;
using models::DeclareTableStatement;
using models::ExecSQLStatement;

// Follows embedded SQL from the blocks of the DATA DIVISION through the statements of the
// PROCEDURE DIVISION to the access grid built from both. The fixture tests share one program, in
// which a cursor declared in WORKING-STORAGE is opened, fetched and closed by later statements.
// The recovery test at the end parses its own short source instead, since it needs a faulty
// declaration.
class EmbeddedSqlProgram : public ProgramFixture<EmbeddedSqlProgram> {
public:
    static constexpr const char* FILE = "SQLCUST.cbl";
};

TEST_F(EmbeddedSqlProgram, DataDivisionSqlBlocksAreNodesOfTheirSection) {
    EXPECT_TRUE(result_->warnings.empty());
    const auto storage = program().data_division()->find_section("WORKING-STORAGE");
    ASSERT_NE(storage, nullptr);
    std::vector<std::shared_ptr<ExecSQLStatement>> blocks;
    // SQL blocks are looked for among the section's children, because fielddefs is the list of its
    // data records.
    for (const auto& child : storage->children) {
        // The cast to the general SQL type also accepts the declare statements, which are narrowed
        // to their own types below.
        if (auto sql = std::dynamic_pointer_cast<ExecSQLStatement>(child)) blocks.push_back(sql);
    }
    ASSERT_EQ(blocks.size(), 3U);
    EXPECT_EQ(blocks[0]->sql_text, "INCLUDE SQLCA");
    // Lines count from 1, and the location is that of the block in the source file.
    EXPECT_EQ(blocks[0]->location->line, 7);
    EXPECT_EQ(blocks[0]->section_name(), "WORKING-STORAGE");

    const auto table = std::dynamic_pointer_cast<DeclareTableStatement>(blocks[1]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->table_name, "PROD.CUSTOMER");
    ASSERT_EQ(table->columns.size(), 5U);
    EXPECT_EQ(table->columns[0].name, "CUST_ID");
    EXPECT_FALSE(table->columns[0].nullable);
    // The numbers come from the column's type: 11 digits in all, 2 of them after the decimal
    // point.
    EXPECT_EQ(table->columns[3].precision, 11);
    EXPECT_EQ(table->columns[3].scale, 2);
    // The text is the source between SQL and END-EXEC, line breaks kept.
    EXPECT_NE(table->sql_text.find("CUST_NAME                      VARCHAR(40) NOT NULL,\n"), std::string::npos);

    const auto cursor = std::dynamic_pointer_cast<DeclareCursorStatement>(blocks[2]);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->cursor_name, "CUST-CUR");
    EXPECT_EQ(cursor->tables, (std::vector<std::string>{"PROD.CUSTOMER"}));
    // Host variables are listed by their COBOL names, without the colon that marks them in SQL.
    EXPECT_EQ(cursor->host_variables, (std::vector<std::string>{"REGION"}));
    EXPECT_EQ(program().data_division()->get_metadata("exec_sql_count"), 3);
}

TEST_F(EmbeddedSqlProgram, HostStructureFollowsTheDeclaration) {
    const auto name = data_item(program(), "CUST-NAME");
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->data_children().size(), 2U);
    EXPECT_EQ(name->data_children()[0]->level, 49);
    EXPECT_EQ(name->data_children()[0]->usage, "COMP");
    // A VARCHAR(40) column maps to a group of two level 49 items: a 2-byte binary length and 40
    // characters of text, so 42 bytes.
    EXPECT_EQ(name->calculate_size(), 42);
    EXPECT_EQ(data_item(program(), "CREDIT-LIMIT")->picture_clause->pattern, "S9(9)V9(2)");
    // 9 + 2 digits and a sign fill 12 half bytes in packed form, which makes 6 bytes.
    EXPECT_EQ(data_item(program(), "CREDIT-LIMIT")->calculate_size(), 6);
    // The sign written in the source is kept, so the value is the text +0 and not a number.
    EXPECT_EQ(data_item(program(), "IND-CREDIT-LIMIT")->value_clause, "+0");
    EXPECT_EQ(data_item(program(), "WS-RAISE")->value_clause, "1.05");
    EXPECT_EQ(data_item(program(), "WS-SQLCODE")->picture_clause->pattern, "-9(9)");
    EXPECT_TRUE(program().has_sql());
}

TEST_F(EmbeddedSqlProgram, ProcedureSqlStatements) {
    const auto main_para = paragraph(program(), "MAIN-PARA");
    ASSERT_NE(main_para, nullptr);
    std::vector<std::string> kinds;
    for (const auto& statement : main_para->statements) {
        if (auto sql = std::dynamic_pointer_cast<ExecSQLStatement>(statement)) kinds.push_back(sql->sql_text);
    }
    // FETCH and UPDATE are absent, since this loop sees only the statements held directly by
    // MAIN-PARA.
    EXPECT_EQ(kinds, (std::vector<std::string>{"OPEN CUST-CUR", "CLOSE CUST-CUR", "COMMIT"}));

    const auto fetch_para = paragraph(program(), "FETCH-PARA");
    ASSERT_FALSE(fetch_para->statements.empty());
    const auto fetch = std::dynamic_pointer_cast<ExecSQLStatement>(fetch_para->statements[0]);
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->statement_type, "FETCH");
    // The indicator variable counts as a host variable of its own and follows the one it belongs
    // to.
    EXPECT_EQ(fetch->host_variables, (std::vector<std::string>{"CUST-ID", "CUST-NAME", "CREDIT-LIMIT", "IND-CREDIT-LIMIT"}));
    const auto updates = procedure_nodes<ExecSQLStatement>(program(), "ExecSQLStatement");
    const auto update = std::find_if(updates.begin(), updates.end(),
                                     [](const auto& sql) { return sql->sql_text.starts_with("UPDATE"); });
    // The iterator is dereferenced below, so a search that finds nothing has to end the test here.
    ASSERT_NE(update, updates.end());
    EXPECT_EQ((*update)->tables, (std::vector<std::string>{"PROD.CUSTOMER"}));
    EXPECT_TRUE((*update)->where_present);
}

// The cursor is declared in WORKING-STORAGE: its FETCH reads the table the UPDATE changes.
TEST_F(EmbeddedSqlProgram, CrudMatrixReadsTheCursorOfTheDataDivision) {
    const analysis::Accessgrid grid = analysis::AccessgridGenerator().analyze(program());
    // The cursor's query and the UPDATE name the same table, and must be merged into one entry
    // rather than listed twice.
    ASSERT_EQ(grid.table_entries.size(), 1U) << grid.to_json();
    EXPECT_EQ(grid.table_entries[0].table_name, "PROD.CUSTOMER");
    // The four places stand for create, read, update and delete, with a dash for each kind of
    // access that doesn't occur.
    EXPECT_EQ(grid.table_entries[0].crud.as_string(), "-RU-");
    EXPECT_EQ(grid.table_entries[0].cursors, (std::vector<std::string>{"CUST-CUR"}));
}

// A DECLARE TABLE with an invalid column is an error on that block; the entries around it,
// the next block and the LINKAGE SECTION stay.
TEST(EmbeddedSqlRecovery, InvalidDeclareTableCostsOnlyItsBlock) {
    // Seven blanks open the division and section lines because fixed format starts their text in
    // column 8. T1 is faulty in its first column only: DECIMAL(2,5) asks for 5 decimal places out
    // of 2 digits.
    const std::string source =
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. BADTAB.\n"
        "       DATA DIVISION.\n"
        "       WORKING-STORAGE SECTION.\n"
        "       01 BEFORE-ITEM PIC X.\n"
        "           EXEC SQL DECLARE T1 TABLE\n"
        "             ( C1 DECIMAL(2,5) NOT NULL,\n"
        "               C2 CHAR(3) )\n"
        "           END-EXEC.\n"
        "       01 AFTER-ITEM PIC X.\n"
        "           EXEC SQL DECLARE T2 TABLE ( C3 CHAR(2) ) END-EXEC.\n"
        "       LINKAGE SECTION.\n"
        "       01 LK-ITEM PIC X.\n"
        "       PROCEDURE DIVISION.\n"
        "           GOBACK.\n";
    const ParseResult result = parse_cobol(source);
    ASSERT_NE(result.ast, nullptr);
    ASSERT_EQ(result.errors.size(), 1U);
    EXPECT_NE(result.errors[0].find("scale (5) cannot exceed precision (2)"), std::string::npos) << result.errors[0];
    ASSERT_EQ(result.diagnostics.size(), 1U);
    EXPECT_EQ(result.diagnostics[0].line, 6);
    // These items stand before the bad block, after it and in the next section, so together they
    // show that parsing resumed.
    for (const char* name : {"BEFORE-ITEM", "AFTER-ITEM", "LK-ITEM"}) EXPECT_NE(data_item(*result.ast, name), nullptr) << name;
    const auto tables = result.ast->data_division()->find_all_by_type("DeclareTableStatement");
    // The rejected T1 leaves no table node behind, not even one with its valid column C2.
    ASSERT_EQ(tables.size(), 1U);
    EXPECT_EQ(std::dynamic_pointer_cast<DeclareTableStatement>(tables[0])->table_name, "T2");
}

}  // namespace
}  // namespace ferrowick::testing::programs
