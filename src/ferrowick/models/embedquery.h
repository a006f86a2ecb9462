#pragma once
// Embedded SQL model: the EXEC SQL statement nodes, which classify and analyse their SQL text as
// soon as it is set (kind, tables, host variables, INTO variables, cursors, select list), the
// DCLGEN column records with the DB2-to-COBOL type mapping, and the factory `parse_exec_sql`.
//
// The text a node keeps (`sql_text`) is the text as written. Every search runs on a copy
// scrubbed of literals and comments first and normalised after, so a `--` comment never
// swallows the rest of a block and nothing inside a literal is mistaken for SQL.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/embedquery/sqltext.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {

// ---------------------------------------------------------------- DB2 type mapping

// The COBOL PICTURE a host variable for a DB2 column of this type needs: nullopt for a type
// word without a mapping (compared upper-cased, not trimmed). Throws ValueError for a DECIMAL
// whose precision or scale is invalid.
std::optional<std::string> db2_type_to_cobol_pic(std::string_view db2_type,
                                                 std::optional<std::int64_t> length = std::nullopt,
                                                 std::optional<std::int64_t> precision = std::nullopt,
                                                 std::optional<std::int64_t> scale = std::nullopt);
// "COMP-3", "COMP", "COMP-1", "COMP-2" or "DISPLAY".
std::string db2_type_to_cobol_usage(std::string_view db2_type);

// The optional parts of a column declaration.
struct DB2ColumnShape {
    std::optional<std::int64_t> length;     // character columns
    std::optional<std::int64_t> precision;  // DECIMAL columns
    std::optional<std::int64_t> scale;      // DECIMAL columns
    bool nullable = true;                   // false when NOT NULL is declared
};

// One column of a DECLARE TABLE block, with the PICTURE and USAGE derived at construction.
struct DB2ColumnDefinition {
    // Throws ValueError (and builds nothing) for an invalid DECIMAL precision or scale.
    DB2ColumnDefinition(std::string name, std::string db2_type, DB2ColumnShape shape = {});

    std::string name;      // as written
    std::string db2_type;  // as given
    std::optional<std::int64_t> length;
    std::optional<std::int64_t> precision;
    std::optional<std::int64_t> scale;
    bool nullable = true;
    std::optional<std::string> cobol_picture;
    std::string cobol_usage;

    // {"name", "db2_type", "length", "precision", "scale", "nullable", "cobol_picture",
    // "cobol_usage"}, always all eight.
    Json to_dict() const;
    bool operator==(const DB2ColumnDefinition&) const = default;
};

namespace detail::embedquery {
// A PICTURE builder: length, precision, scale (each may be absent).
using Db2PicFn = std::string (*)(std::optional<std::int64_t>, std::optional<std::int64_t>,
                                 std::optional<std::int64_t>);
std::string _db2_pic_char(std::optional<std::int64_t> length, std::optional<std::int64_t> _prec,
                          std::optional<std::int64_t> _scale);
std::string _db2_pic_varchar(std::optional<std::int64_t> length, std::optional<std::int64_t> _prec,
                             std::optional<std::int64_t> _scale);
std::string _db2_pic_clob(std::optional<std::int64_t> length, std::optional<std::int64_t> _prec,
                          std::optional<std::int64_t> _scale);
// Throws ValueError for precision <= 0 (after the default 9 for absent or 0), scale < 0 or
// scale > precision.
std::string _db2_pic_decimal(std::optional<std::int64_t> _l, std::optional<std::int64_t> precision,
                             std::optional<std::int64_t> scale);
std::string _db2_pic_integer(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_smallint(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_bigint(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_float(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_double(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_date(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_time(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);
std::string _db2_pic_timestamp(std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>);

// The builder for an upper-case type word, or nullptr (the eighteen mapped words).
Db2PicFn db2_pic_builder(std::string_view upper_type);
// Type families (upper-case words).
bool is_db2_comp3_type(std::string_view upper_type);  // DECIMAL, DEC, NUMERIC, NUM
bool is_db2_comp_type(std::string_view upper_type);   // INTEGER, INT, SMALLINT, BIGINT
bool is_db2_char_type(std::string_view upper_type);   // CHAR, CHARACTER, VARCHAR, CLOB, DATE, TIME, TIMESTAMP
}  // namespace detail::embedquery

// ---------------------------------------------------------------- EXEC SQL nodes

// One EXEC SQL block (statement type "EXEC-SQL"). Setting the text runs the whole analysis.
class ExecSQLStatement : public statements::CobolStatement {
public:
    explicit ExecSQLStatement(SourceLocation location);
    std::string class_name() const override { return "ExecSQLStatement"; }

    std::string sql_text;                        // trimmed, otherwise as written
    std::vector<std::string> host_variables;     // without colons, each once
    std::vector<std::string> null_indicators;    // without colons, each once
    std::vector<std::string> tables;             // each once, as written
    std::optional<std::string> cursor_name;
    std::optional<std::string> prepared_statement_name;
    std::vector<std::string> into_variables;     // without colons, repeats kept
    std::vector<std::string> select_columns;
    bool where_present = false;

    // The SQLStatementType kind text.
    const std::string& sql_type() const noexcept { return _sql_type; }

    // Stores the trimmed text and analyses it. Host variables, indicators and tables of an
    // earlier text are kept; the kind, select list and WHERE flag are replaced.
    virtual void set_sql_text(std::string_view sql_text);
    void add_host_variable(std::string variable);
    // The kind of an upper-cased, normalised statement text, decided by its words.
    static std::string_view _determine_sql_type(std::string_view upper_sql);
    virtual SQLStatementInfo get_structured_output() const;

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "sql_text", "sql_type", "host_variables", "null_indicators", "tables",
    // "cursor_name", "prepared_statement_name", "into_variables", "select_columns",
    // "where_present", "structured_output".
    Json to_dict() const override;

protected:
    void _parse_sql_statement();
    void _extract_host_variables(std::string_view sql);
    void _extract_tables(std::string_view sql);
    void _extract_into_variables(std::string_view sql);
    void _extract_cursor_info(const SqlTokens& tokens);

    // The text the analysis reads: `sql_text` scrubbed of literals and comments, then
    // normalised to single blanks.
    const std::string& analysis_text() const noexcept { return analysis_text_; }

    std::string _sql_type{SQLStatementType::UNKNOWN};

private:
    std::string analysis_text_;
};
using ExecSQLPtr = std::shared_ptr<ExecSQLStatement>;

// DECLARE cursor CURSOR ... FOR SELECT ... (statement type "DECLARE-CURSOR").
class DeclareCursorStatement : public ExecSQLStatement {
public:
    explicit DeclareCursorStatement(SourceLocation location);
    std::string class_name() const override { return "DeclareCursorStatement"; }

    std::optional<std::string> select_statement;  // trimmed, as written
    std::vector<std::string> cursor_options;      // "WITH HOLD", "FOR UPDATE", each once

    // Stores the trimmed SELECT text and adds its FROM and JOIN tables.
    void set_select_statement(std::string_view select_sql);
    // Adds the table after each FROM, then after each JOIN, of the scrubbed text.
    void _extract_tables_from_select(std::string_view sql);
    void add_cursor_option(std::string option);

    // cursor "DECLARE <name> CURSOR" (UNKNOWN for a missing name), query the SELECT, table
    // the first table.
    SQLStatementInfo get_structured_output() const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Exec SQL map, then "select_statement", "cursor_options".
    Json to_dict() const override;
};

// DECLARE table TABLE (columns...) as DCLGEN writes it (statement type "DECLARE-TABLE").
class DeclareTableStatement : public ExecSQLStatement {
public:
    explicit DeclareTableStatement(SourceLocation location);
    std::string class_name() const override { return "DeclareTableStatement"; }

    std::optional<std::string> table_name;  // upper-cased; schema-qualified when so written
    std::vector<DB2ColumnDefinition> columns;

    // Rebuilds the table name and columns from the text (after the base analysis). A column
    // with an invalid DECIMAL shape throws ValueError; the columns before it stay.
    void set_sql_text(std::string_view sql_text) override;
    // Appends one column per readable definition of the parenthesised column list.
    void _parse_columns(std::string_view sql_text);

    // table = table_name, query = sql_text.
    SQLStatementInfo get_structured_output() const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Exec SQL map, then "table_name", "columns".
    Json to_dict() const override;
};

// FETCH (statement type "FETCH").
class FetchStatement : public ExecSQLStatement {
public:
    explicit FetchStatement(SourceLocation location);
    std::string class_name() const override { return "FetchStatement"; }

    // The positioning word: NEXT, PRIOR, FIRST, LAST, CURRENT, BEFORE, AFTER, ABSOLUTE or
    // RELATIVE (also for the ROWSET forms).
    std::string fetch_direction = "NEXT";
    // The n of a multi-row FOR n ROWS, when written as a number.
    std::optional<std::int64_t> fetch_count;

    void set_fetch_direction(std::string_view direction);

    // cursor "FETCH :A,B FROM <cursor>" or "FETCH FROM <cursor>" (UNKNOWN for a missing one).
    SQLStatementInfo get_structured_output() const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Exec SQL map, then "fetch_direction", "fetch_count".
    Json to_dict() const override;
};

// PREPARE and EXECUTE (statement type "DYNAMIC-SQL").
class DynamicSQLStatement : public ExecSQLStatement {
public:
    explicit DynamicSQLStatement(SourceLocation location);
    std::string class_name() const override { return "DynamicSQLStatement"; }

    std::optional<std::string> dynamic_sql_text;
    std::vector<std::string> using_variables;  // without colons, each once

    void set_dynamic_sql(std::string_view sql);
    void add_using_variable(std::string variable);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Exec SQL map, then "dynamic_sql_text", "using_variables".
    Json to_dict() const override;
};

// COMMIT and ROLLBACK (statement type "TRANSACTION-CONTROL").
class TransactionControlStatement : public ExecSQLStatement {
public:
    explicit TransactionControlStatement(SourceLocation location);
    std::string class_name() const override { return "TransactionControlStatement"; }

    std::optional<std::string> savepoint_name;
    bool is_work = false;  // the word WORK was written; never reset

    // Base analysis, then WORK and TO [SAVEPOINT] name from the words.
    void set_sql_text(std::string_view sql_text) override;
    void set_savepoint(std::string savepoint);

    // query = sql_text.
    SQLStatementInfo get_structured_output() const override;
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Exec SQL map, then "savepoint_name", "is_work".
    Json to_dict() const override;
};

// The node for the SQL text of one EXEC SQL block (between EXEC SQL and END-EXEC), chosen by
// its leading words: DECLARE ... CURSOR, DECLARE ... TABLE, FETCH, PREPARE / EXECUTE, COMMIT /
// ROLLBACK, else a plain ExecSQLStatement. Errors of filling a node (an invalid DECIMAL column)
// propagate.
ExecSQLPtr parse_exec_sql(std::string_view sql_text, SourceLocation location);

}  // namespace ferrowick::models
