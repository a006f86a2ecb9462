// EXEC SQL statement nodes, their analysis and the factory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {
namespace {

using Strings = std::vector<std::string>;

// Builds a node through the factory, so the text decides the class behind the returned base
// pointer. The location is a fixed filler that no expectation here reads. A ValueError from a bad
// column passes straight through to the caller.
ExecSQLPtr sql(const std::string& text) { return parse_exec_sql(text, SourceLocation(7, 12)); }

// The cast gives null when the factory chose another class. ASSERT_NE cannot be used in a function
// that returns a value, so the failure is only recorded here and the null is handed on; a test
// that must stop needs its own ASSERT_NE.
template <class T>
std::shared_ptr<T> sql_as(const std::string& text) {
    auto node = std::dynamic_pointer_cast<T>(sql(text));
    EXPECT_NE(node, nullptr) << text;
    return node;
}

// Leading blanks and comments are skipped before the first word is read, and words count whole, so
// SELECTX is unknown. DECLARE alone settles nothing: CURSOR or TABLE must follow as a word of its
// own, which is why CURSOR_HIST TABLE (CURSOR_ID INTEGER) is still a table declaration.
TEST(ExecSql, KindAndNodeClassFromTheLeadingWords) {
    struct Case {
        const char* text;
        std::string_view kind;
        // The node class and the statement type go together, but they are coarser than the kind.
        // OPEN and CLOSE have kinds of their own and still use the general ExecSQLStatement.
        const char* class_name;
        const char* statement_type;
    };
    const Case cases[] = {
        {"select a from t", SQLStatementType::SELECT, "ExecSQLStatement", "EXEC-SQL"},
        {"SELECTX A FROM T", SQLStatementType::UNKNOWN, "ExecSQLStatement", "EXEC-SQL"},
        {"  \n  INSERT INTO T VALUES (1)", SQLStatementType::INSERT, "ExecSQLStatement", "EXEC-SQL"},
        {"UPDATE T SET A = 1", SQLStatementType::UPDATE, "ExecSQLStatement", "EXEC-SQL"},
        {"DELETE FROM T", SQLStatementType::DELETE, "ExecSQLStatement", "EXEC-SQL"},
        {"-- pick one row\nSELECT A INTO :A FROM T", SQLStatementType::SELECT, "ExecSQLStatement", "EXEC-SQL"},
        {"/* DECLARE X CURSOR */ OPEN C1", SQLStatementType::OPEN_CURSOR, "ExecSQLStatement", "EXEC-SQL"},
        {"CLOSE C1", SQLStatementType::CLOSE_CURSOR, "ExecSQLStatement", "EXEC-SQL"},
        {"DECLARE C1 CURSOR FOR SELECT A FROM T", SQLStatementType::DECLARE_CURSOR, "DeclareCursorStatement",
         "DECLARE-CURSOR"},
        {"DECLARE C2 INSENSITIVE SCROLL CURSOR WITH HOLD FOR SELECT A FROM TABLE_X", SQLStatementType::DECLARE_CURSOR,
         "DeclareCursorStatement", "DECLARE-CURSOR"},
        {"DECLARE T1 TABLE (A INTEGER)", SQLStatementType::DECLARE_TABLE, "DeclareTableStatement", "DECLARE-TABLE"},
        {"DECLARE CURSOR_HIST TABLE (CURSOR_ID INTEGER)", SQLStatementType::DECLARE_TABLE, "DeclareTableStatement",
         "DECLARE-TABLE"},
        {"DECLARE S1 STATEMENT", SQLStatementType::UNKNOWN, "ExecSQLStatement", "EXEC-SQL"},
        {"FETCH C1 INTO :A", SQLStatementType::FETCH, "FetchStatement", "FETCH"},
        {"PREPARE S1 FROM :TXT", SQLStatementType::PREPARE, "DynamicSQLStatement", "DYNAMIC-SQL"},
        {"EXECUTE IMMEDIATE :TXT", SQLStatementType::EXECUTE, "DynamicSQLStatement", "DYNAMIC-SQL"},
        {"COMMIT WORK", SQLStatementType::COMMIT, "TransactionControlStatement", "TRANSACTION-CONTROL"},
        {"ROLLBACK", SQLStatementType::ROLLBACK, "TransactionControlStatement", "TRANSACTION-CONTROL"},
        {"INCLUDE SQLCA", SQLStatementType::INCLUDE, "ExecSQLStatement", "EXEC-SQL"},
        {"WHENEVER SQLERROR GO TO ERR-PARA", SQLStatementType::WHENEVER, "ExecSQLStatement", "EXEC-SQL"},
        {"CONNECT TO X", SQLStatementType::UNKNOWN, "ExecSQLStatement", "EXEC-SQL"},
        {"", SQLStatementType::UNKNOWN, "ExecSQLStatement", "EXEC-SQL"},
    };
    for (const Case& c : cases) {
        // Adds the SQL text to each failure message of this pass, since the line number alone
        // would not tell which case failed.
        SCOPED_TRACE(c.text);
        ExecSQLPtr node = sql(c.text);
        EXPECT_EQ(node->sql_type(), c.kind);
        EXPECT_EQ(node->class_name(), c.class_name);
        EXPECT_EQ(node->statement_type, c.statement_type);
        const std::string_view text(c.text);
        // The direct call gets text that is only stripped and upper-cased, with its comments still
        // in place. The two cases that hold a comment are therefore checked through the node
        // alone.
        if (text.find("--") == text.npos && text.find("/*") == text.npos) {
            EXPECT_EQ(ExecSQLStatement::_determine_sql_type(support::upper(support::strip(text))), c.kind);
        }
    }
}

TEST(ExecSql, HostVariablesAndIndicators) {
    struct Case {
        const char* text;
        // Names without their colon, each listed once in order of first appearance, with
        // indicators among them.
        Strings host_variables;
        // A host variable is an indicator when it follows another one with no comma between them,
        // or after the word INDICATOR. In ":FIRST-NAME :FN-IND, :LAST-NAME" the comma makes
        // LAST-NAME a new target instead of a second indicator.
        Strings null_indicators;
        // The INTO targets in written order, without indicators. Repeats stay, because position
        // ties a target to its column: "INTO :X, :X" gives X twice here but once in
        // host_variables.
        Strings into_variables;
    };
    const std::vector<Case> cases = {
        {"SELECT A INTO :WS-A:WS-IND FROM T", {"WS-A", "WS-IND"}, {"WS-IND"}, {"WS-A"}},
        {"SELECT A INTO :WS-A INDICATOR :WS-IND FROM T", {"WS-A", "WS-IND"}, {"WS-IND"}, {"WS-A"}},
        {"SELECT A, B INTO :FIRST-NAME :FN-IND, :LAST-NAME FROM T", {"FIRST-NAME", "FN-IND", "LAST-NAME"}, {"FN-IND"},
         {"FIRST-NAME", "LAST-NAME"}},
        {"SELECT A INTO :X FROM T WHERE B = ':NOT-ME' -- and :NOR-ME\n AND C = :Y /* :NOPE */",
         {"X", "Y"}, {}, {"X"}},
        {"SELECT A INTO :X, :X FROM T WHERE B = :X", {"X"}, {}, {"X", "X"}},
        {"INSERT INTO T (A) VALUES (:A)", {"A"}, {}, {}},
        {"UPDATE T SET A = :NEW WHERE K = :KEY", {"NEW", "KEY"}, {}, {}},
    };
    // A colon inside a literal or comment names no variable. In the fourth case NOT-ME, NOR-ME and
    // NOPE are dropped, while Y counts because the line comment ends at the line break before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExecSQLPtr node = sql(c.text);
        EXPECT_EQ(node->host_variables, c.host_variables);
        EXPECT_EQ(node->null_indicators, c.null_indicators);
        EXPECT_EQ(node->into_variables, c.into_variables);
    }
}

TEST(ExecSql, TablesSelectListAndWhere) {
    struct Case {
        const char* text;
        // Names keep their schema, with blanks around the dot removed, and lose their alias: "DSN8
        // . EMP E" gives DSN8.EMP. Tables of nested SELECTs are included, although
        // _extract_tables_tokenized passes over them, so the node's list cannot rest on that
        // function alone.
        Strings tables;
        // The list of the outer SELECT only; other statements leave it empty.
        Strings select_columns;
        // Depends on the word WHERE outside comments and literals, not on a complete clause.
        // "SELECT A FROM WHERE" sets it, and has no tables because a keyword is not taken as a
        // table name.
        bool where_present;
    };
    const std::vector<Case> cases = {
        {"SELECT A FROM SYSIBM.SYSDUMMY1", {"SYSIBM.SYSDUMMY1"}, {"A"}, false},
        {"SELECT A FROM DSN8 . EMP E WHERE E.X = 1", {"DSN8.EMP"}, {"A"}, true},
        {"SELECT A, B FROM T1 X, T2 AS Y WHERE A = B", {"T1", "T2"}, {"A", "B"}, true},
        {"SELECT * FROM T1 LEFT OUTER JOIN DSN8.T2 ON T1.K = DSN8.T2.K", {"T1", "DSN8.T2"}, {"*"}, false},
        {"SELECT A FROM T1 WHERE A IN (SELECT B FROM T2 WHERE C = 1)", {"T1", "T2"}, {"A"}, true},
        {"SELECT A FROM T1 X WHERE EXISTS (SELECT 1 FROM T2 WHERE T2.K = X.K)", {"T1", "T2"}, {"A"}, true},
        {"SELECT A INTO :WS-FROM FROM T", {"T"}, {"A"}, false},
        {"SELECT A FROM WHERE", {}, {"A"}, true},
        {"INSERT INTO DSN8.EMP (A) VALUES (:A)", {"DSN8.EMP"}, {}, false},
        {"UPDATE EMP SET A = 1 WHERE K = 'FROM X'", {"EMP"}, {}, true},
        {"DELETE FROM T -- WHERE FROM U\n", {"T"}, {}, false},
        {"FETCH C1 INTO :A", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExecSQLPtr node = sql(c.text);
        EXPECT_EQ(node->tables, c.tables);
        EXPECT_EQ(node->select_columns, c.select_columns);
        EXPECT_EQ(node->where_present, c.where_present);
    }
}

TEST(ExecSql, FetchDirectionCursorAndRows) {
    struct Case {
        const char* text;
        // The cursor keeps its written case, so "c1" stays lower-case while the direction "prior"
        // becomes PRIOR. It is unset when INTO comes straight after FETCH.
        std::optional<std::string> cursor;
        // NEXT when the statement names no direction. ROWSET, SENSITIVE and WITH CONTINUE are
        // passed over and are taken neither as direction nor as cursor.
        const char* direction;
        // Filled only from a literal number in FOR n ROWS. The 5 of ABSOLUTE 5 and the -2 of
        // RELATIVE -2 are positions, not counts, and FOR :N ROWS has no number to read.
        std::optional<std::int64_t> count;
        // One colon followed by the targets joined with commas, so :A, :B becomes ":A,B". Without
        // targets that part is left out, and a missing cursor is written as UNKNOWN.
        const char* structured_cursor;
    };
    const Case cases[] = {
        {"FETCH C1 INTO :A", "C1", "NEXT", {}, "FETCH :A FROM C1"},
        {"FETCH C1 INTO :FIRST-NAME", "C1", "NEXT", {}, "FETCH :FIRST-NAME FROM C1"},
        {"FETCH CURSOR_HIST INTO :A, :B", "CURSOR_HIST", "NEXT", {}, "FETCH :A,B FROM CURSOR_HIST"},
        {"fetch prior from c1 into :a", "c1", "PRIOR", {}, "FETCH :a FROM c1"},
        {"FETCH NEXT FROM C1 INTO :A", "C1", "NEXT", {}, "FETCH :A FROM C1"},
        {"FETCH FIRST C1", "C1", "FIRST", {}, "FETCH FROM C1"},
        {"FETCH SENSITIVE LAST FROM C1 INTO :A", "C1", "LAST", {}, "FETCH :A FROM C1"},
        {"FETCH CURRENT FROM C1", "C1", "CURRENT", {}, "FETCH FROM C1"},
        {"FETCH BEFORE FROM C1", "C1", "BEFORE", {}, "FETCH FROM C1"},
        {"FETCH AFTER C1", "C1", "AFTER", {}, "FETCH FROM C1"},
        {"FETCH ABSOLUTE 5 FROM C1 INTO :A", "C1", "ABSOLUTE", {}, "FETCH :A FROM C1"},
        {"FETCH RELATIVE -2 C1 INTO :A", "C1", "RELATIVE", {}, "FETCH :A FROM C1"},
        {"FETCH RELATIVE :N FROM C1 INTO :A", "C1", "RELATIVE", {}, "FETCH :A FROM C1"},
        {"FETCH NEXT ROWSET FROM C1 FOR 10 ROWS INTO :A", "C1", "NEXT", 10, "FETCH :A FROM C1"},
        {"FETCH ROWSET STARTING AT ABSOLUTE 3 FROM C1 FOR :N ROWS INTO :A", "C1", "ABSOLUTE", {}, "FETCH :A FROM C1"},
        {"FETCH WITH CONTINUE C1 INTO :A", "C1", "NEXT", {}, "FETCH :A FROM C1"},
        {"FETCH INTO :A", {}, "NEXT", {}, "FETCH :A FROM UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto node = sql_as<FetchStatement>(c.text);
        // Leaves the whole test, not just this pass, before the null pointer could be used below.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->cursor_name, c.cursor);
        EXPECT_EQ(node->fetch_direction, c.direction);
        EXPECT_EQ(node->fetch_count, c.count);
        EXPECT_EQ(node->get_structured_output().cursor, c.structured_cursor);
    }
    Json map = sql("FETCH C1 INTO :A")->to_dict();
    // The default direction is written to the map too, while an absent count appears as null.
    EXPECT_EQ(map["fetch_direction"], "NEXT");
    EXPECT_TRUE(map["fetch_count"].is_null());
}

TEST(ExecSql, CursorAndStatementNamesOfTheOtherKinds) {
    struct Case {
        const char* text;
        std::optional<std::string> cursor;
        // The statement name of PREPARE or EXECUTE. EXECUTE IMMEDIATE has none, and the word
        // IMMEDIATE must not be mistaken for one.
        std::optional<std::string> prepared;
        // Fields not named in the initializer stay unset, and the comparison covers them as well.
        // A cursor statement that also filled in its query would therefore fail.
        SQLStatementInfo info;
    };
    const std::vector<Case> cases = {
        {"OPEN C1", "C1", {}, {.cursor = "OPEN C1"}},
        {"CLOSE C-2", "C-2", {}, {.cursor = "CLOSE C-2"}},
        {"PREPARE S1 FROM :TXT", {}, "S1", {.query = "PREPARE S1 FROM :TXT"}},
        {"PREPARE S2 INTO :SQLDA FROM :TXT", {}, "S2", {.query = "PREPARE S2 INTO :SQLDA FROM :TXT"}},
        {"EXECUTE S1 USING :V1", {}, "S1", {.query = "EXECUTE S1 USING :V1"}},
        {"EXECUTE IMMEDIATE :TXT", {}, {}, {.query = "EXECUTE IMMEDIATE :TXT"}},
        {"SELECT A FROM T", {}, {}, {.table = "T", .query = "SELECT A FROM T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExecSQLPtr node = sql(c.text);
        EXPECT_EQ(node->cursor_name, c.cursor);
        EXPECT_EQ(node->prepared_statement_name, c.prepared);
        EXPECT_EQ(node->get_structured_output(), c.info);
    }
}

TEST(ExecSql, DeclareCursorNode) {
    auto node = sql_as<DeclareCursorStatement>(
        "DECLARE C1 CURSOR WITH HOLD FOR SELECT A FROM T1 JOIN T2 ON X = Y FOR UPDATE");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->cursor_name, "C1");
    // The text starts at the SELECT behind FOR and runs to the end. The closing FOR UPDATE is thus
    // part of the statement and is also reported as an option.
    EXPECT_EQ(node->select_statement, "SELECT A FROM T1 JOIN T2 ON X = Y FOR UPDATE");
    EXPECT_EQ(node->tables, (Strings{"T1", "T2"}));
    EXPECT_EQ(node->cursor_options, (Strings{"WITH HOLD", "FOR UPDATE"}));
    // The summary holds the first table only, the SELECT instead of the whole DECLARE, and a short
    // form of the cursor without its options.
    EXPECT_EQ(node->get_structured_output(),
              (SQLStatementInfo{.table = "T1", .query = *node->select_statement, .cursor = "DECLARE C1 CURSOR"}));

    // Names and the SELECT keep their case, while recognised options are stored in upper case with
    // single blanks. Line breaks between the words make no difference.
    auto lower = sql_as<DeclareCursorStatement>("declare   c1  cursor\n  with hold   for select a from t1");
    EXPECT_EQ(lower->cursor_name, "c1");
    EXPECT_EQ(lower->cursor_options, (Strings{"WITH HOLD"}));

    // The SELECT is kept as written; comments and literals neither end it nor add tables.
    auto commented = sql_as<DeclareCursorStatement>(
        "DECLARE C3 CURSOR -- used for the summary\n FOR SELECT A FROM T WHERE B = 'FROM X JOIN Y'");
    // The comment holds the word "for" ahead of the real one, so the search for the SELECT must
    // not stop there.
    EXPECT_EQ(commented->select_statement, "SELECT A FROM T WHERE B = 'FROM X JOIN Y'");
    EXPECT_EQ(commented->tables, (Strings{"T"}));
    EXPECT_TRUE(commented->cursor_options.empty());

    // The words between the name and CURSOR are skipped and do not become part of the name.
    auto scroll = sql_as<DeclareCursorStatement>("DECLARE C9 SENSITIVE STATIC SCROLL CURSOR FOR SELECT A FROM DSN8.EMP");
    EXPECT_EQ(scroll->cursor_name, "C9");
    EXPECT_EQ(scroll->tables, (Strings{"DSN8.EMP"}));

    // A node built without text can be filled through its setters. No cursor name is ever set
    // here, so the summary says UNKNOWN.
    DeclareCursorStatement bare(SourceLocation(1, 1));
    bare.add_cursor_option("WITH HOLD");
    bare.add_cursor_option("WITH HOLD");
    // Repeats are dropped by exact comparison. This method does not change case, so the lower-case
    // spelling counts as a second option.
    bare.add_cursor_option("with hold");
    EXPECT_EQ(bare.cursor_options, (Strings{"WITH HOLD", "with hold"}));
    EXPECT_EQ(bare.get_structured_output().cursor, "DECLARE UNKNOWN CURSOR");
    bare.set_select_statement("  SELECT A FROM DEPT D JOIN EMP E ON D.K = E.K  ");
    // The second text replaces the first but names no table, and the tables found earlier stay.
    // The list gathers over calls instead of being rebuilt.
    bare.set_select_statement("SELECT A FROM WHERE");
    EXPECT_EQ(bare.tables, (Strings{"DEPT", "EMP"}));
    Json map = bare.to_dict();
    EXPECT_EQ(map["select_statement"], "SELECT A FROM WHERE");
    EXPECT_EQ(map["cursor_options"].size(), 2u);
}

TEST(ExecSql, DeclareTableColumns) {
    auto node = sql_as<DeclareTableStatement>(
        "DECLARE EMP TABLE ( EMPNO CHAR(6) NOT NULL, SALARY DECIMAL(9, 2), "
        "BONUS DECIMAL(9,2) NOT NULL WITH DEFAULT, HIRED DATE )");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->table_name, "EMP");
    EXPECT_EQ(node->tables, (Strings{"EMP"}));
    // The comma inside DECIMAL(9, 2) must not end the column. A column is nullable unless NOT NULL
    // follows, so SALARY keeps the default while EMPNO and BONUS do not.
    const std::vector<DB2ColumnDefinition> expected = {
        {"EMPNO", "CHAR", {.length = 6, .nullable = false}},
        {"SALARY", "DECIMAL", {.precision = 9, .scale = 2}},
        {"BONUS", "DECIMAL", {.precision = 9, .scale = 2, .nullable = false}},
        {"HIRED", "DATE", {}},
    };
    EXPECT_EQ(node->columns, expected);
    Json map = node->to_dict();
    EXPECT_EQ(map["table_name"], "EMP");
    // Precision counts all digits: 9 less the 2 decimals leaves 7 before the V.
    EXPECT_EQ(map["columns"][1]["cobol_picture"], "S9(7)V9(2)");

    struct Case {
        const char* text;
        std::optional<std::string> table;
        Strings names;
        Strings types;
    };
    // Column names keep their case, but types and the table name are upper-cased: "emp" becomes
    // EMP and "char" becomes CHAR. Entries starting with a digit or a literal give no column.
    // Unless an opening parenthesis is closed later there are no columns at all, yet the table
    // name is still read.
    const std::vector<Case> cases = {
        {"DECLARE DSN8.EMP TABLE (empno char(6))", "DSN8.EMP", {"empno"}, {"CHAR"}},
        {"declare emp table (A INTEGER(5), B DECIMAL)", "EMP", {"A", "B"}, {"INTEGER", "DECIMAL"}},
        {"DECLARE T TABLE (A CHAR(1), PRIMARY KEY (A), 1X INT, 'Q' INT)", "T", {"A", "PRIMARY"}, {"CHAR", "KEY"}},
        {"DECLARE T TABLE (A CHAR(1), -- old: (B, C)\n D INT /* , E INT */)", "T", {"A", "D"}, {"CHAR", "INT"}},
        {"DECLARE T TABLE ) A INT (", "T", {}, {}},
        {"DECLARE T TABLE ( A INT", "T", {}, {}},
        {"DECLARE GLOBAL TEMPORARY TABLE X (A INT)", {}, {"A"}, {"INT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto table = sql_as<DeclareTableStatement>(c.text);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->table_name, c.table);
        Strings names, types;
        for (const auto& column : table->columns) {
            names.push_back(column.name);
            types.push_back(column.db2_type);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(types, c.types);
        // The query is the whole statement, and the table stays unset when no name was found, as
        // with GLOBAL TEMPORARY.
        EXPECT_EQ(table->get_structured_output(), (SQLStatementInfo{.table = c.table, .query = table->sql_text}));
    }
    auto integer = sql_as<DeclareTableStatement>("DECLARE T TABLE (A INTEGER(5), B DECIMAL)");
    // A length on INTEGER is dropped, since the type has a fixed size. DECIMAL without a precision
    // records none, and its picture falls back to nine digits.
    EXPECT_FALSE(integer->columns[0].length.has_value());
    EXPECT_FALSE(integer->columns[1].precision.has_value());
    EXPECT_EQ(integer->columns[1].cobol_picture, "S9(9)");
}

TEST(ExecSql, DeclareTableWithAnInvalidColumnFailsAfterTheEarlierOnes) {
    DeclareTableStatement node(SourceLocation(1, 1));
    // B fails because scale 7 exceeds precision 5. By then the table name and column A are stored,
    // and C is never reached, so a caller that catches the error holds a partly filled node.
    EXPECT_THROW(node.set_sql_text("DECLARE T TABLE (A CHAR(2), B DECIMAL(5, 7), C INT)"), ValueError);
    EXPECT_EQ(node.table_name, "T");
    ASSERT_EQ(node.columns.size(), 1u);
    EXPECT_EQ(node.columns[0].name, "A");
    // Through the factory the same error leaves the caller with no node.
    EXPECT_THROW(sql("DECLARE T TABLE (B DECIMAL(5, 7))"), ValueError);

    node.set_sql_text("DECLARE U TABLE (Z INT)");  // a second text starts the columns afresh
    EXPECT_EQ(node.table_name, "U");
    ASSERT_EQ(node.columns.size(), 1u);
    // Columns start afresh with each text, but tables add up, so T from the failed text is still
    // there.
    EXPECT_EQ(node.tables, (Strings{"T", "U"}));
}

TEST(ExecSql, DynamicAndTransactionNodes) {
    auto execute = sql_as<DynamicSQLStatement>("EXECUTE S1 USING :V1, :V2 :I2, :V1");
    // Unlike INTO targets, repeated USING variables are listed once, and the indicator I2 is left
    // out.
    EXPECT_EQ(execute->using_variables, (Strings{"V1", "V2"}));
    // Setting the statement text does not fill this field; set_dynamic_sql does, and it trims the
    // blanks.
    EXPECT_FALSE(execute->dynamic_sql_text.has_value());
    execute->set_dynamic_sql("  SELECT 1  ");
    EXPECT_EQ(execute->to_dict()["dynamic_sql_text"], "SELECT 1");

    struct Case {
        const char* text;
        // True only for WORK as a word of its own: neither "worksp" nor a WORK inside a comment
        // counts.
        bool is_work;
        // The word SAVEPOINT is optional before the name, as in TO SP-2. When nothing follows it
        // the name stays unset, and SAVEPOINT itself is not taken as the name.
        std::optional<std::string> savepoint;
    };
    const Case cases[] = {
        {"ROLLBACK WORK TO SAVEPOINT SP1", true, "SP1"},
        {"COMMIT", false, {}},
        {"COMMIT WORK", true, {}},
        {"rollback to savepoint worksp", false, "worksp"},
        {"ROLLBACK TO SP-2", false, "SP-2"},
        {"ROLLBACK TO SAVEPOINT", false, {}},
        {"ROLLBACK -- no WORK here\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto node = sql_as<TransactionControlStatement>(c.text);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->is_work, c.is_work);
        EXPECT_EQ(node->savepoint_name, c.savepoint);
        EXPECT_EQ(node->get_structured_output(), (SQLStatementInfo{.query = node->sql_text}));
        Json map = node->to_dict();
        EXPECT_EQ(map["is_work"], c.is_work);
    }
}

TEST(ExecSql, TextLifecycleAndMap) {
    ExecSQLStatement node(SourceLocation(3, 4));
    // Blank text is accepted and gives an unknown kind with nothing collected.
    node.set_sql_text("   \n ");
    EXPECT_EQ(node.sql_type(), SQLStatementType::UNKNOWN);
    EXPECT_TRUE(node.host_variables.empty());
    EXPECT_TRUE(node.tables.empty());

    node.set_sql_text("  SELECT A INTO :X FROM T1  ");
    EXPECT_EQ(node.sql_text, "SELECT A INTO :X FROM T1");
    // A second text on the same node replaces the text, kind and select list, while host variables
    // and tables are added to those already found. Code that wants the names of one statement only
    // needs a fresh node.
    node.set_sql_text("UPDATE T2 SET B = :Y");
    EXPECT_EQ(node.sql_type(), SQLStatementType::UPDATE);
    EXPECT_EQ(node.host_variables, (Strings{"X", "Y"}));
    EXPECT_EQ(node.tables, (Strings{"T1", "T2"}));
    EXPECT_TRUE(node.select_columns.empty());
    EXPECT_EQ(node.into_variables, (Strings{"X"}));  // kept: the new text has no INTO list
    // X is already known and is ignored; Z goes to the end.
    node.add_host_variable("X");
    node.add_host_variable("Z");
    EXPECT_EQ(node.host_variables, (Strings{"X", "Y", "Z"}));

    Json map = node.to_dict();
    std::vector<std::string> keys;
    // The map must keep its keys in insertion order for this check to hold. Only the last eleven
    // keys are fixed, so keys written ahead of them may change freely.
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    const Strings expected_tail = {"sql_text",       "sql_type",       "host_variables", "null_indicators",
                                   "tables",         "cursor_name",    "prepared_statement_name",
                                   "into_variables", "select_columns", "where_present",  "structured_output"};
    // Guards the subtraction below, which would otherwise step in front of the first key.
    ASSERT_GE(keys.size(), expected_tail.size());
    EXPECT_EQ(Strings(keys.end() - static_cast<std::ptrdiff_t>(expected_tail.size()), keys.end()), expected_tail);
    EXPECT_EQ(map["statement_type"], "EXEC-SQL");
    // The table is the first one gathered, so it is still T1 from the earlier text beside the
    // query of the new one.
    EXPECT_EQ(map["structured_output"], Json::parse(R"({"table": "T1", "query": "UPDATE T2 SET B = :Y", "cursor": null})"));
}

}  // namespace
}  // namespace ferrowick::models
