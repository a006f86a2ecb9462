// SQL text tools of the embedded SQL model: scrubbing, tokenizing, extraction, patterns and
// the DB2 type mapping.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {
namespace {

namespace eq = detail::embedquery;
using Strings = std::vector<std::string>;

// Each literal or comment becomes one blank, so the words around it never join. A line comment
// stops before its line break, which stays, though a carriage return goes with the comment.
// Anything left unclosed runs to the end of the text.
TEST(SqlScrub, RemovesLiteralsAndCommentsKeepsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"SELECT 'O''BRIEN' FROM T", "SELECT   FROM T"},
        {"WHERE X = 'abc", "WHERE X =  "},
        {"A -- note\nB", "A  \nB"},
        {"A -- note\r\nB", "A  \nB"},
        {"--lead\nSELECT", " \nSELECT"},
        {"WS-AMT--1", "WS-AMT--1"},
        {":HV--1", ":HV--1"},
        {"A---B", "A---B"},
        {"X --1", "X  "},
        {"A /* x */ B", "A   B"},
        {"A /* never closed", "A  "},
        {"/*/ B", " "},
        {"'--' X", "  X"},
        {"/* 'x */ Y", "  Y"},
        {"SELECT \"MY COL\" FROM T", "SELECT   FROM T"},
        {"\"it's\" A", "  A"},
        {"\xC3\x89--x", "\xC3\x89--x"},  // a letter before "--": a hyphenated name, no comment
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eq::_strip_sql_literals_and_comments(c.in), c.out);
    }
}

TEST(SqlScrub, OriginMapsEveryResultByteBack) {
    std::vector<std::size_t> origin;
    const std::string text = "A 'lit' /* c */ B";
    // Besides the text, this overload gives the source offset of each byte it returns, so a
    // position found in the scrubbed text can be traced back to the original.
    const std::string scrubbed = eq::_strip_sql_literals_and_comments(text, origin);
    EXPECT_EQ(scrubbed, "A     B");
    ASSERT_EQ(origin.size(), scrubbed.size());
    // The literal covers bytes 2 to 6 and its blank points to 2. The comment covers 8 to 14 and
    // its blank points to 8. The other bytes keep their own offsets.
    EXPECT_EQ(origin, (std::vector<std::size_t>{0, 1, 2, 7, 8, 15, 16}));
}

TEST(SqlTokens, ScanWithDepth) {
    struct Case {
        const char* in;
        SqlTokens out;
    };
    // Both parentheses carry the depth outside them and only what lies between is deeper. A
    // surplus closing one leaves the depth at 0, so later words still count as top level. A colon
    // sticks to the name right after it. Dots belong to plain names but end a host variable: :HV.F
    // gives three tokens.
    const std::vector<Case> cases = {
        {"SELECT COUNT(*) FROM T",
         {{"SELECT", 0}, {"COUNT", 0}, {"(", 0}, {"*", 1}, {")", 0}, {"FROM", 0}, {"T", 0}}},
        {"(A))B", {{"(", 0}, {"A", 1}, {")", 0}, {")", 0}, {"B", 0}}},
        {":WS-NAME:WS-IND", {{":WS-NAME", 0}, {":WS-IND", 0}}},
        {": X", {{":", 0}, {"X", 0}}},
        {":HV.F", {{":HV", 0}, {".", 0}, {"F", 0}}},
        {"#T$1.X-Y @V -X", {{"#T$1.X-Y", 0}, {"@V", 0}, {"-", 0}, {"X", 0}}},
        {"A<=1.5", {{"A", 0}, {"<", 0}, {"=", 0}, {"1.5", 0}}},
        {"\xC3\x89T\xC2\xA0X", {{"\xC3\x89T", 0}, {"X", 0}}},  // letter É; U+00A0 is white space
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eq::_scan_sql_tokens(c.in), c.out);
    }
}

TEST(SqlTokens, WordsAndTidyFragments) {
    // Numbers count as words too, so this check alone does not prove that a token is a name.
    for (const char* word : {"123", "#T", "A", "_X", "@V"}) EXPECT_TRUE(eq::_is_sql_word(word)) << word;
    for (const char* other : {"", ":HV", ",", "-X", "("}) EXPECT_FALSE(eq::_is_sql_word(other)) << other;

    struct Case {
        Strings parts;
        const char* out;
    };
    // Parentheses and dots take no blanks around them, and other tokens are set one blank apart.
    // The comma is no exception, which is why "1 , 2" has a blank on both sides.
    const std::vector<Case> cases = {
        {{"COUNT", "(", "*", ")"}, "COUNT(*)"},
        {{"A", "IN", "(", "1", ",", "2", ")"}, "A IN(1 , 2)"},
        {{"T", ".", "C"}, "T.C"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(eq::_tidy_sql_fragment(c.parts), c.out);
}

TEST(SqlExtract, TablesFromTokens) {
    struct Case {
        const char* sql;
        // The kind decides which keywords lead to a table. The same INSERT text gives T as an
        // INSERT and nothing as a SELECT, where INTO introduces host variables.
        std::string_view kind;
        Strings tables;
    };
    // Only tokens at depth 0 are considered, so tables inside a parenthesised SELECT are left out.
    // Repeats are dropped by exact spelling: "emp, EMP, emp" keeps the first two.
    const std::vector<Case> cases = {
        {"SELECT A, B FROM T1 X, T2 AS Y WHERE A = B", SQLStatementType::SELECT, {"T1", "T2"}},
        {"SELECT A FROM S. T", SQLStatementType::SELECT, {"S.T"}},
        {"SELECT A FROM S . T", SQLStatementType::SELECT, {"S.T"}},
        {"SELECT A FROM SYSIBM.SYSDUMMY1", SQLStatementType::SELECT, {"SYSIBM.SYSDUMMY1"}},
        {"SELECT * FROM T1 LEFT OUTER JOIN T2 ON T1.K = T2.K", SQLStatementType::SELECT, {"T1", "T2"}},
        {"SELECT A FROM T1 WHERE A IN (SELECT B FROM T2)", SQLStatementType::SELECT, {"T1"}},
        {"SELECT A INTO :H FROM T", SQLStatementType::SELECT, {"T"}},
        {"INSERT INTO T (A, B) VALUES (:A, :B)", SQLStatementType::INSERT, {"T"}},
        {"INSERT INTO T (A, B) VALUES (:A, :B)", SQLStatementType::SELECT, {}},
        {"UPDATE T SET A = 1", SQLStatementType::UPDATE, {"T"}},
        {"UPDATE T SET A = 1", SQLStatementType::DELETE, {}},
        {"DELETE FROM T", SQLStatementType::DELETE, {"T"}},
        {"FETCH C1 FROM T", SQLStatementType::FETCH, {}},
        {"SELECT A FROM emp, EMP, emp", SQLStatementType::SELECT, {"emp", "EMP"}},
        {"SELECT A FROM (SELECT B FROM T) X", SQLStatementType::SELECT, {}},
        {"DECLARE C CURSOR FOR SELECT A FROM T1 JOIN T2 ON X = Y", SQLStatementType::DECLARE_CURSOR, {"T1", "T2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(eq::_extract_tables_tokenized(eq::_scan_sql_tokens(c.sql), c.kind), c.tables);
    }
    // Two tokens make 2 the end position, which is allowed: the name is empty and the position
    // does not move. With a single token, 2 lies beyond the end and throws.
    EXPECT_EQ(eq::_read_qualified_name(eq::_scan_sql_tokens("A B"), 2), (QualifiedName{"", 2}));
    EXPECT_THROW(eq::_read_qualified_name(eq::_scan_sql_tokens("A"), 2), std::out_of_range);
}

TEST(SqlExtract, SelectColumns) {
    struct Case {
        const char* sql;
        Strings columns;
    };
    // The list ends at the first INTO or FROM outside parentheses, or at the end of the text.
    // Commas split it only at depth 0, so the nested SELECT stays one entry. Empty entries and a
    // leading DISTINCT or ALL are dropped.
    const std::vector<Case> cases = {
        {"SELECT A, B FROM T", {"A", "B"}},
        {"SELECT DISTINCT A, B FROM T", {"A", "B"}},
        {"SELECT ALL A FROM T", {"A"}},
        {"SELECT COUNT(*), MAX(SAL) AS M FROM T", {"COUNT(*)", "MAX(SAL) AS M"}},
        {"SELECT A,, B FROM T", {"A", "B"}},
        {"SELECT A", {"A"}},
        {"SELECT T.C, (SELECT X, Y FROM U) INTO :H FROM T", {"T.C", "(SELECT X , Y FROM U)"}},
        {"UPDATE T SET A = 1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(eq::_extract_select_columns(eq::_scan_sql_tokens(c.sql)), c.columns);
    }
}

TEST(SqlPatterns, GroupsOfTheClassicSearches) {
    const std::string into = "SELECT A INTO :WS-A:WS-A-IND FROM T";
    auto host = eq::SQL_HOST_VAR_RE().search(into);
    // The search finds the first host variable; its group leaves out the colon.
    ASSERT_TRUE(host);
    EXPECT_EQ(*host->group(1), "WS-A");
    // Group 1 is the variable and group 2 its indicator, so one match gives the pair.
    auto indicator = eq::SQL_INDICATOR_RE().search(into);
    ASSERT_TRUE(indicator);
    EXPECT_EQ(*indicator->group(1), "WS-A");
    EXPECT_EQ(*indicator->group(2), "WS-A-IND");

    // The cursor must be found behind a direction and FROM, directly behind FETCH, and behind FROM
    // alone. The group keeps the written case, hence the upper-casing before the comparison.
    for (const std::string fetch : {"fetch next from cur-1 into :a", "FETCH CUR-1 INTO :A", "Fetch From CUR-1"}) {
        auto m = eq::SQL_FETCH_RE().search(fetch);
        ASSERT_TRUE(m) << fetch;
        EXPECT_EQ(support::upper(*m->group(1)), "CUR-1");
    }

    const std::string declare = "DECLARE C1 CURSOR FOR\nSELECT A\nFROM T";
    auto select = eq::SQL_FOR_SELECT_RE().search(declare);
    ASSERT_TRUE(select);
    // The group has to run across line breaks, or it would end after "SELECT A".
    EXPECT_EQ(*select->group(1), "SELECT A\nFROM T");

    const std::string amount = "AMOUNT DECIMAL ( 9 , 2 ) NOT NULL";
    auto column = eq::SQL_COLUMN_DEF_RE().match(amount);
    ASSERT_TRUE(column);
    // Group 3 serves as precision here and as length for CHAR(20) below. Groups that took no part
    // are empty optionals, not empty strings.
    EXPECT_EQ(column->groups(), (std::vector<std::optional<std::string_view>>{"AMOUNT", "DECIMAL", "9", "2", "NOT NULL"}));
    const std::string name = "NAME CHAR(20)";
    column = eq::SQL_COLUMN_DEF_RE().match(name);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->groups(), (std::vector<std::optional<std::string_view>>{"NAME", "CHAR", "20", std::nullopt, std::nullopt}));

    // Keywords start words, and a schema prefix is never a table of its own.
    const std::string tricky = "SELECT A INTO :WS-FROM FROM DSN8.EMP WHERE B IN (SELECT C FROM SYSIBM .X)";
    Strings found;
    for (const auto& m : eq::SQL_FROM_TABLE_RE().finditer(tricky)) found.emplace_back(*m.group(1));
    // The FROM inside :WS-FROM is part of a name, and SYSIBM is followed by a blank and a dot, so
    // DSN8.EMP is the only match.
    EXPECT_EQ(found, (Strings{"DSN8.EMP"}));

    // These are two different word sets: GROUP ends a table list without being in the general
    // keyword set, while SELECT is in both.
    EXPECT_TRUE(eq::is_sql_keyword("SELECT"));
    EXPECT_TRUE(eq::is_sql_table_stop_keyword("SELECT"));
    EXPECT_FALSE(eq::is_sql_keyword("GROUP"));
    EXPECT_TRUE(eq::is_sql_table_stop_keyword("GROUP"));
    EXPECT_FALSE(eq::is_sql_table_stop_keyword("EMP"));
}

TEST(SqlPatterns, HostileTextFinishes) {
    // Long runs that would make a backtracking pattern explode: each analysis must finish
    // (the test would time out otherwise) and find what is there.
    std::string names;
    for (int i = 0; i < 20000; ++i) names += "A.";
    const std::string texts[] = {
        "SELECT X FROM " + names,
        "SELECT X INTO " + std::string(50000, ':') + " FROM T",
        "SELECT X INTO :A" + std::string(50000, ' ') + ",",
        "FETCH C INTO " + [] { std::string s; for (int i = 0; i < 5000; ++i) s += ":A :B , "; return s; }(),
        "DECLARE T TABLE (" + std::string(50000, '(') + ")",
        std::string(30000, '-') + "\nSELECT 1 FROM T",
        "SELECT A INTO :X\xff\xfe FROM T\xc3 WHERE B = :\xe2\x82",
    };
    // The last text holds broken UTF-8 sequences, so the analysis must also cope with bytes that
    // form no character.
    for (const std::string& text : texts) {
        ExecSQLPtr node = parse_exec_sql(text, SourceLocation(1, 1));
        ASSERT_NE(node, nullptr);
    }

    // Thousands of distinct names stay linear to collect.
    std::string many = "SELECT A FROM T0";
    std::string values = "INSERT INTO T (A) VALUES (";
    // The names must differ, because repeats would be merged and the lists would stay short. The
    // tables run from T0 to T39999, which makes 40000; the variables start at V1, which makes
    // 39999.
    for (int i = 1; i < 40000; ++i) {
        many += ", T" + std::to_string(i);
        values += ":V" + std::to_string(i) + ",";
    }
    EXPECT_EQ(parse_exec_sql(many, SourceLocation(1, 1))->tables.size(), 40000u);
    EXPECT_EQ(parse_exec_sql(values + ")", SourceLocation(1, 1))->host_variables.size(), 39999u);
}

TEST(Db2Types, PictureAndUsageByTypeWord) {
    using Opt = std::optional<std::int64_t>;
    struct Case {
        const char* type;
        // For decimals, precision less scale gives the digits before the V: 7 and 2 give
        // S9(5)V9(2). That part is never below 1, so 5 and 5 give S9(1)V9(5). A precision of 0
        // counts as absent and falls back to nine digits, as a character length of 0 falls back to
        // 1.
        Opt length, precision, scale;
        // Unset for types without a mapping. The type word is matched in any case but not trimmed,
        // so " CHAR" is unknown.
        std::optional<std::string> picture;
        // Depends on the type word alone, with DISPLAY for anything unknown; a missing picture
        // therefore does not mean a missing usage.
        const char* usage;
    };
    const std::vector<Case> cases = {
        {"decimal", {}, 7, 2, "S9(5)V9(2)", "COMP-3"},
        {"DECIMAL", {}, 5, 0, "S9(5)", "COMP-3"},
        {"DEC", {}, 5, {}, "S9(5)", "COMP-3"},
        {"NUMERIC", {}, {}, {}, "S9(9)", "COMP-3"},
        {"NUM", {}, 5, 5, "S9(1)V9(5)", "COMP-3"},
        {"DECIMAL", {}, 0, {}, "S9(9)", "COMP-3"},
        {"CHAR", 20, {}, {}, "X(20)", "DISPLAY"},
        {"CHARACTER", {}, {}, {}, "X(1)", "DISPLAY"},
        {"CHAR", 0, {}, {}, "X(1)", "DISPLAY"},
        {"VARCHAR", 254, {}, {}, "X(254)", "DISPLAY"},
        {"CLOB", 1000, {}, {}, "X(1000)", "DISPLAY"},
        {"FLOAT", {}, {}, {}, "COMP-1", "COMP-1"},
        {"REAL", {}, {}, {}, "COMP-1", "COMP-1"},
        {"DOUBLE", {}, {}, {}, "COMP-2", "COMP-2"},
        {"INT", {}, {}, {}, "S9(9)", "COMP"},
        {"INTEGER", 5, {}, {}, "S9(9)", "COMP"},
        {"SMALLINT", {}, {}, {}, "S9(4)", "COMP"},
        {"BIGINT", {}, {}, {}, "S9(18)", "COMP"},
        {"DATE", {}, {}, {}, "X(10)", "DISPLAY"},
        {"TIME", {}, {}, {}, "X(8)", "DISPLAY"},
        {"TIMESTAMP", {}, {}, {}, "X(26)", "DISPLAY"},
        {"GRAPHIC", 4, {}, {}, std::nullopt, "DISPLAY"},
        {"BLOB", {}, {}, {}, std::nullopt, "DISPLAY"},
        {" CHAR", 3, {}, {}, std::nullopt, "DISPLAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(db2_type_to_cobol_pic(c.type, c.length, c.precision, c.scale), c.picture);
        EXPECT_EQ(db2_type_to_cobol_usage(c.type), c.usage);
    }
}

TEST(Db2Types, InvalidDecimalShapesAreRejected) {
    struct Case {
        std::optional<std::int64_t> precision, scale;
        const char* message;
    };
    // Scale may equal precision but not exceed it.
    const Case cases[] = {
        {-3, {}, "Invalid DECIMAL precision: -3"},
        {5, -1, "Invalid DECIMAL scale: -1"},
        {5, 7, "Invalid DECIMAL definition: scale (7) cannot exceed precision (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Written out with try and catch because the message is compared as well as the error
        // type. ADD_FAILURE is reached only if the constructor accepts the values.
        try {
            DB2ColumnDefinition("AMT", "DECIMAL", {.precision = c.precision, .scale = c.scale});
            ADD_FAILURE() << "no error";
        } catch (const ValueError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(Db2Types, ColumnRecordDerivesPictureAndUsage) {
    DB2ColumnDefinition plain("HIRED", "DATE");
    // The raw string needs the delimiter j: the picture X(10) is followed by a quote, and that
    // pair would end a plain raw string too early.
    const Json expected = Json::parse(R"j({"name": "HIRED", "db2_type": "DATE", "length": null, "precision": null,
        "scale": null, "nullable": true, "cobol_picture": "X(10)", "cobol_usage": "DISPLAY"})j");
    EXPECT_EQ(plain.to_dict(), expected);
    DB2ColumnDefinition amount("AMOUNT", "DECIMAL", {.precision = 9, .scale = 2, .nullable = false});
    // Picture and usage are worked out by the constructor from the type and its sizes; the caller
    // does not pass them.
    EXPECT_EQ(amount.cobol_picture, "S9(7)V9(2)");
    EXPECT_EQ(amount.cobol_usage, "COMP-3");
    EXPECT_FALSE(amount.nullable);
    // A type without a picture shows up in the map as null.
    EXPECT_EQ(DB2ColumnDefinition("X", "BLOB").to_dict()["cobol_picture"], nullptr);
    EXPECT_EQ(amount, DB2ColumnDefinition("AMOUNT", "DECIMAL", {.precision = 9, .scale = 2, .nullable = false}));
}

TEST(SqlInfo, RecordAndKindConstants) {
    // Unset fields are written as null instead of being left out, so a reader of the map finds the
    // same three keys each time.
    EXPECT_EQ(SQLStatementInfo{}.to_dict(), Json::parse(R"({"table": null, "query": null, "cursor": null})"));
    EXPECT_EQ(SQLStatementInfo{.cursor = "OPEN C1"}.to_dict(), Json::parse(R"({"table": null, "query": null, "cursor": "OPEN C1"})"));
    // The text of a kind can be shorter than its constant's name: OPEN and CLOSE are one word,
    // while the two DECLARE kinds need the second word to tell them apart.
    EXPECT_EQ(SQLStatementType::OPEN_CURSOR, "OPEN");
    EXPECT_EQ(SQLStatementType::CLOSE_CURSOR, "CLOSE");
    EXPECT_EQ(SQLStatementType::DECLARE_CURSOR, "DECLARE CURSOR");
    EXPECT_EQ(SQLStatementType::DECLARE_TABLE, "DECLARE TABLE");
}

}  // namespace
}  // namespace ferrowick::models
