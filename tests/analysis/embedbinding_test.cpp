/*
 * Builds small COBOL programs by hand, with EXEC SQL text parsed into nodes, and runs
 * HostVariableResolver over them to check how names written as :NAME are bound to data items and
 * to columns of DECLARE TABLE blocks. The resolver returns a report by value and also keeps a
 * symbol table and a column index, which the tests read after a run. A new run replaces those two
 * tables, while reports already returned keep their contents. One test uses the shared
 * ProgramFixture; the others build trees of their own for repeated declarations, a null program
 * and deep nesting.
 */
#include "ferrowick/analysis/embedbinding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using models::CobolDataItem;
using models::CobolDivision;
using models::CobolParagraph;
using models::CobolProgram;
using models::CobolSection;
using models::PictureClause;
using models::SourceLocation;
using Strings = std::vector<std::string>;

const SourceLocation HERE(1, 8);

// A null picture leaves the item without a picture clause, as a group item has none, and a null
// usage leaves the default, which the first test expects to read as DISPLAY.
std::shared_ptr<CobolDataItem> item(const std::string& name, int level, const char* picture = nullptr,
                                    const char* usage = nullptr) {
    auto entry = std::make_shared<CobolDataItem>(name, level, HERE);
    if (picture) entry->set_picture_clause(std::make_shared<PictureClause>(picture, HERE));
    if (usage) entry->set_usage(usage);
    return entry;
}

ExecSQLPtr sql(const std::string& text) { return models::parse_exec_sql(text, HERE); }

// A program whose PROCEDURE division comes before its DATA division, with EXEC SQL blocks at
// the top level, inside an IF branch and inside an inline PERFORM.
struct ProgramFixture {
    std::shared_ptr<CobolProgram> program = std::make_shared<CobolProgram>("HVTEST", HERE);
    // The same variable is named twice in different case, :ws-name and :WS-NAME, yet the statement
    // must be counted once for WS-NAME. GHOST has no declaration at all and FILLER occurs only as
    // a filler item, so both must end up unresolved.
    ExecSQLPtr select =
        sql("SELECT NAME INTO :ws-name, :EMPNO, :WS-REC, :GHOST, :FILLER FROM EMP WHERE X = :WS-AMT AND Y = :WS-NAME");
    ExecSQLPtr in_if = sql("UPDATE EMP SET NAME = :WS-NAME, WORKDEPT = :WORKDEPT WHERE K = :WS-PAD");
    ExecSQLPtr in_perform = sql("DELETE FROM EMP WHERE NAME = :WS-NAME");
    // EMPNO is also a data item and so tests a name bound to both, while WORKDEPT exists only as a
    // column and has to take its picture from CHAR(3).
    models::ExecSQLPtr emp =
        sql("DECLARE EMP TABLE (EMPNO CHAR(6) NOT NULL, WORKDEPT CHAR(3), X CHAR(1) DEFAULT :HIDDEN)");
    models::ExecSQLPtr dept = sql("DECLARE DEPT TABLE (WORKDEPT CHAR(3), DEPTNAME VARCHAR(36))");

    // The members above are initialised before this body runs, so the same nodes can be hung into
    // the tree here and compared by pointer in the tests. PROCEDURE goes in first so that a
    // resolver which looked names up while still collecting declarations would find none of them.
    ProgramFixture() {
        auto procedure = std::make_shared<CobolDivision>("PROCEDURE", HERE);
        auto main = std::make_shared<CobolParagraph>("MAIN", HERE);
        main->add_statement(select);
        auto branch = std::make_shared<models::statements::IfStatement>(HERE);
        branch->add_then_statement(in_if);
        main->add_statement(branch);
        auto loop = std::make_shared<models::statements::PerformStatement>(HERE);
        loop->add_inline_statement(in_perform);
        main->add_statement(loop);
        procedure->add_paragraph(main);
        program->add_division(procedure);

        auto data = std::make_shared<CobolDivision>("DATA", HERE);
        auto storage = std::make_shared<CobolSection>("WORKING-STORAGE", HERE);
        storage->add_child(emp);
        storage->add_child(dept);
        storage->add_data_item(item("WS-NAME", 1, "X(30)"));
        auto group = item("WS-REC", 1);
        group->add_child(item("WS-AMT", 5, "S9(5)V99", "COMP-3"));
        group->add_child(item("ws-name", 5, "X(5)"));  // same name again: the first one wins
        group->add_child(item("FILLER", 5, "X"));
        storage->add_data_item(group);
        // Blanks and lower case in the name must not matter: the item is stored under WS-PAD,
        // which is what :WS-PAD asks for.
        storage->add_data_item(item("  ws-pad ", 1, "X(2)"));
        storage->add_data_item(item("EMPNO", 1, "X(6)"));
        data->add_section(storage);
        program->add_division(data);
    }
};

TEST(HostVariableResolver, ResolvesAgainstItemsAndColumnsAnywhereInTheTree) {
    ProgramFixture fixture;
    HostVariableResolver resolver;
    HostVarResolutionReport report = resolver.resolve(fixture.program);

    Strings order;
    // The order is that of first mention in the walk. The SELECT gives WS-NAME, EMPNO, WS-REC and
    // WS-AMT, the UPDATE adds WORKDEPT and WS-PAD, and the DELETE adds nothing new.
    for (const auto& [name, info] : report.resolved) order.push_back(name);
    EXPECT_EQ(order, (Strings{"WS-NAME", "EMPNO", "WS-REC", "WS-AMT", "WORKDEPT", "WS-PAD"}));
    EXPECT_EQ(report.unresolved, (std::set<std::string>{"FILLER", "GHOST"}));

    struct Expect {
        const char* name;
        // An empty optional stands for a group item such as WS-REC, which has no picture of its
        // own.
        std::optional<std::string> picture;
        const char* usage;
        bool has_item;
        bool has_column;
        // Number of distinct statements naming the variable, not of mentions: WS-NAME is mentioned
        // four times but in three statements.
        std::size_t statements;
    };
    const Expect expected[] = {
        {"WS-NAME", "X(30)", "DISPLAY", true, false, 3},     {"EMPNO", "X(6)", "DISPLAY", true, true, 1},
        {"WS-REC", std::nullopt, "DISPLAY", true, false, 1}, {"WS-AMT", "S9(5)V99", "COMP-3", true, false, 1},
        {"WORKDEPT", "X(3)", "DISPLAY", false, true, 1},     {"WS-PAD", "X(2)", "DISPLAY", true, false, 1},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const HostVariableInfo* info = report.resolved.find(e.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->picture, e.picture);
        EXPECT_EQ(info->usage, e.usage);
        EXPECT_EQ(info->data_item != nullptr, e.has_item);
        EXPECT_EQ(info->db2_column.has_value(), e.has_column);
        EXPECT_EQ(info->embedquery.size(), e.statements);
    }
    EXPECT_EQ(report.resolved.find("WS-NAME")->embedquery,
              (std::vector<ExecSQLPtr>{fixture.select, fixture.in_if, fixture.in_perform}));
    EXPECT_EQ(report.resolved.find("WORKDEPT")->db2_column->cobol_picture, "X(3)");
    EXPECT_FALSE(report.resolved.contains("HIDDEN"));  // only named inside a DECLARE TABLE block

    // WORKDEPT is declared by both tables; the index keeps the column met first.
    ASSERT_NE(report.column_name_collisions.find("WORKDEPT"), nullptr);
    EXPECT_EQ(*report.column_name_collisions.find("WORKDEPT"), (Strings{"EMP", "DEPT"}));
    EXPECT_EQ(report.column_name_collisions.size(), 1u);

    Json map = report.to_dict();
    Strings keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (Strings{"resolved_count", "unresolved_count", "collision_count", "resolved", "unresolved",
                             "declare_tables", "column_name_collisions"}));
    EXPECT_EQ(map["resolved_count"], 6);
    EXPECT_EQ(map["unresolved_count"], 2);
    EXPECT_EQ(map["collision_count"], 1);
    EXPECT_EQ(map["unresolved"], Json::parse(R"(["FILLER", "GHOST"])"));
    // The map lists the tables sorted, DEPT before EMP, although the report itself keeps them in
    // the order met.
    EXPECT_EQ(map["column_name_collisions"]["WORKDEPT"], Json::parse(R"(["DEPT", "EMP"])"));
    EXPECT_EQ(map["resolved"]["WS-NAME"], Json::parse(R"j({"name": "WS-NAME", "picture": "X(30)", "usage": "DISPLAY",
        "has_data_item": true, "db2_column": null, "sql_statement_count": 3})j"));
    EXPECT_EQ(map["resolved"]["WORKDEPT"]["db2_column"]["name"], "WORKDEPT");
    EXPECT_EQ(map["declare_tables"]["EMP"]["table_name"], "EMP");

    // The tables stay with the resolver until the next run, and come back as copies.
    EXPECT_TRUE(resolver.get_symbol_table().contains("WS-PAD"));
    EXPECT_FALSE(resolver.get_symbol_table().contains("FILLER"));
    EXPECT_EQ(resolver.get_column_index().find("WORKDEPT")->db2_type, "CHAR");
}

TEST(HostVariableResolver, TableDeclaredTwiceAndProgramsWithoutSql) {
    auto program = std::make_shared<CobolProgram>("TWICE", HERE);
    auto data = std::make_shared<CobolDivision>("DATA", HERE);
    auto first = sql("DECLARE emp TABLE (A CHAR(1), A CHAR(2))");
    auto second = sql("DECLARE EMP TABLE (B INTEGER)");
    auto other = sql("DECLARE T2 TABLE (C INTEGER)");
    data->add_child(first);
    data->add_child(other);
    data->add_child(second);
    data->add_child(sql("DECLARE GLOBAL TEMPORARY TABLE X (A INT)"));  // no table name: contributes nothing
    program->add_division(data);

    HostVariableResolver resolver;
    HostVarResolutionReport report = resolver.resolve(program);
    EXPECT_TRUE(report.resolved.empty());
    EXPECT_TRUE(report.unresolved.empty());
    Strings tables;
    for (const auto& [name, node] : report.declare_tables) tables.push_back(name);
    EXPECT_EQ(tables, (Strings{"EMP", "T2"}));
    // The later declaration replaces the node but the key keeps its first place, so EMP still
    // comes before T2.
    EXPECT_EQ(*report.declare_tables.find("EMP"), second);
    // There is one entry per occurrence, so two A columns in one table give EMP twice. The index
    // keeps the first, CHAR(1), even though its declaration is no longer the one in
    // declare_tables.
    EXPECT_EQ(*report.column_name_collisions.find("A"), (Strings{"EMP", "EMP"}));
    EXPECT_EQ(resolver.get_column_index().find("A")->length, 1);

    // A later run starts afresh; the earlier report is untouched.
    HostVarResolutionReport empty = resolver.resolve(nullptr);
    EXPECT_EQ(empty.to_dict(), Json::parse(R"({"resolved_count": 0, "unresolved_count": 0, "collision_count": 0,
        "resolved": {}, "unresolved": [], "declare_tables": {}, "column_name_collisions": {}})"));
    EXPECT_TRUE(resolver.get_column_index().empty());
    EXPECT_EQ(report.declare_tables.size(), 2u);
}

TEST(HostVariableResolver, ColumnOnlyNamesAndDeepNesting) {
    // A host variable nested far below the root is still reached (the walk does not recurse).
    auto program = std::make_shared<CobolProgram>("DEEP", HERE);
    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", HERE);
    models::NodePtr parent = procedure;
    for (int i = 0; i < 3000; ++i) {
        auto branch = std::make_shared<models::statements::IfStatement>(HERE);
        // add_child hangs each IF directly under the previous one, without add_then_statement, so
        // the walk has to follow plain children as well.
        parent->add_child(branch);
        parent = branch;
    }
    auto deep = sql("SELECT A INTO :AMOUNT FROM T");
    parent->add_child(deep);
    program->add_division(procedure);
    auto data = std::make_shared<CobolDivision>("DATA", HERE);
    data->add_child(sql("DECLARE T TABLE (AMOUNT DECIMAL(9,2) NOT NULL)"));
    program->add_division(data);

    HostVarResolutionReport report = HostVariableResolver().resolve(program);
    const HostVariableInfo* amount = report.resolved.find("AMOUNT");
    ASSERT_NE(amount, nullptr);
    // With no data item the picture is derived from the column: DECIMAL(9,2) has 9 digits, 2 of
    // them after the point, leaving 9 - 2 = 7 before it, hence S9(7)V9(2), with COMP-3 as the
    // usage.
    EXPECT_EQ(amount->picture, "S9(7)V9(2)");
    EXPECT_EQ(amount->usage, "COMP-3");
    EXPECT_EQ(amount->data_item, nullptr);
    EXPECT_EQ(amount->to_dict()["has_data_item"], false);
}

}  // namespace
}  // namespace ferrowick::analysis
