#pragma once
// Embedded SQL text tools: statement kinds, the compiled patterns and keyword sets, scrubbing of
// literals and comments, the SQL tokenizer, and table and select-list extraction. Part of the
// embedquery module; include "ferrowick/models/embedquery.h" rather than this header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::support {
class Regex;
}

namespace ferrowick::models {

// The kinds an EXEC SQL node's `sql_type` holds. Never instantiated.
struct SQLStatementType {
    SQLStatementType() = delete;
    static constexpr std::string_view SELECT = "SELECT";
    static constexpr std::string_view INSERT = "INSERT";
    static constexpr std::string_view UPDATE = "UPDATE";
    static constexpr std::string_view DELETE = "DELETE";
    static constexpr std::string_view DECLARE_CURSOR = "DECLARE CURSOR";
    static constexpr std::string_view DECLARE_TABLE = "DECLARE TABLE";
    static constexpr std::string_view OPEN_CURSOR = "OPEN";
    static constexpr std::string_view FETCH = "FETCH";
    static constexpr std::string_view CLOSE_CURSOR = "CLOSE";
    static constexpr std::string_view COMMIT = "COMMIT";
    static constexpr std::string_view ROLLBACK = "ROLLBACK";
    static constexpr std::string_view PREPARE = "PREPARE";
    static constexpr std::string_view EXECUTE = "EXECUTE";
    static constexpr std::string_view INCLUDE = "INCLUDE";
    static constexpr std::string_view WHENEVER = "WHENEVER";
    static constexpr std::string_view UNKNOWN = "UNKNOWN";
};

// Summary of one EXEC SQL statement: the table it works on, its query text, its cursor phrase.
struct SQLStatementInfo {
    std::optional<std::string> table;
    std::optional<std::string> query;
    std::optional<std::string> cursor;

    // {"table", "query", "cursor"}, always all three (null when absent).
    Json to_dict() const;
    bool operator==(const SQLStatementInfo&) const = default;
};

// One SQL token and the number of "(" still open before it.
struct SqlToken {
    std::string text;
    std::size_t depth = 0;
    bool operator==(const SqlToken&) const = default;
};
using SqlTokens = std::vector<SqlToken>;

// A table name read from a token list and the index just past it.
struct QualifiedName {
    std::string name;
    std::size_t next_index = 0;
    bool operator==(const QualifiedName&) const = default;
};

namespace detail::embedquery {

// ---- compiled patterns (built on first use, shared for the process)
// Names and group layout follow the classic embedded-SQL searches; keyword patterns only
// match where the keyword starts a word (not inside :WS-FROM or XINTO), and table patterns
// take a schema-qualified name whole and never its bare prefix.
const support::Regex& SQL_HOST_VAR_RE();         // :name -> name
const support::Regex& SQL_INDICATOR_RE();        // :name :indicator -> name, indicator
const support::Regex& SQL_INDICATOR_KW_RE();     // INDICATOR :name -> name
const support::Regex& SQL_FROM_TABLE_RE();       // FROM table
const support::Regex& SQL_JOIN_TABLE_RE();       // JOIN table
const support::Regex& SQL_INTO_TABLE_RE();       // INTO table
const support::Regex& SQL_UPDATE_TABLE_RE();     // UPDATE table
const support::Regex& SQL_INTO_VARS_RE();        // INTO :a [:ai], :b ... -> the whole list
const support::Regex& SQL_DECLARE_CURSOR_RE();   // DECLARE name ... CURSOR -> name
const support::Regex& SQL_DECLARE_TABLE_RE();    // DECLARE [schema.]name TABLE -> name
const support::Regex& SQL_COLUMN_DEF_RE();       // name type [(n[,m])] [NOT NULL]
const support::Regex& SQL_FETCH_RE();            // FETCH [NEXT] [FROM] cursor
const support::Regex& SQL_OPEN_RE();             // OPEN cursor
const support::Regex& SQL_CLOSE_RE();            // CLOSE cursor
const support::Regex& SQL_PREPARE_RE();          // PREPARE name ... FROM
const support::Regex& SQL_EXECUTE_RE();          // EXECUTE name
const support::Regex& SQL_FOR_SELECT_RE();       // FOR (SELECT ... to the end)
const support::Regex& SQL_USING_VARS_RE();       // USING :a [:ai], :b ... -> the whole list
const support::Regex& SQL_SAVEPOINT_RE();        // TO [SAVEPOINT] name

// ---- keyword sets (upper-case words)
// The fourteen words that a table pattern may capture in place of a table name.
bool is_sql_keyword(std::string_view upper_word);
// The words that end a FROM list (the keywords above and 24 more).
bool is_sql_table_stop_keyword(std::string_view upper_word);

// ---- scrubbing and tokenizing
// `sql` with every string literal, quoted name, `--` line comment and block comment replaced by
// one blank; everything else (line feeds included) unchanged.
std::string _strip_sql_literals_and_comments(std::string_view sql);
// As above; `origin` receives, per byte of the result, the byte offset in `sql` it comes from
// (for a blank standing in for a literal or comment: where that literal or comment began).
std::string _strip_sql_literals_and_comments(std::string_view sql, std::vector<std::size_t>& origin);
// The tokens of a (scrubbed) SQL text with their parenthesis depth.
SqlTokens _scan_sql_tokens(std::string_view sql);
// Non-empty, not a host variable, and starting with a letter, a digit or one of _$#@.
bool _is_sql_word(std::string_view token);
// The parts joined by blanks, with the blanks inside "( )" and around "." removed, trimmed.
std::string _tidy_sql_fragment(const std::vector<std::string>& parts);
// Whitespace-separated words of `text` joined by single blanks.
std::string _normalize_sql_spacing(std::string_view text);
// The variable of each item of an INTO or USING list (":A :A-IND, :B" gives A, B): the first
// host variable of each comma-separated item, without its colon.
std::vector<std::string> _host_list_names(std::string_view list);

// ---- extraction
// The select-list items of a SELECT token list, each as tidy text.
std::vector<std::string> _extract_select_columns(const SqlTokens& tokens);
// A table name starting at `index`, possibly written in parts (SCHEMA. TABLE, SCHEMA . TABLE).
// Throws std::out_of_range when `index` is beyond the list's end.
QualifiedName _read_qualified_name(const SqlTokens& tokens, std::size_t index);
// The top-level tables of a statement of kind `sql_type`: FROM lists (for SELECT, DELETE and
// DECLARE CURSOR), JOIN targets, the INSERT INTO target and the UPDATE target.
std::vector<std::string> _extract_tables_tokenized(const SqlTokens& tokens, std::string_view sql_type);

// The kind of a statement from its words (upper-cased text or tokens of it).
std::string_view _sql_kind_of(const SqlTokens& tokens);

// What a FETCH statement's words say: the positioning word, the cursor and a FOR n ROWS count.
struct FetchPhrase {
    std::optional<std::string> direction;
    std::optional<std::string> cursor;
    std::optional<std::int64_t> row_count;
};
FetchPhrase _read_fetch_phrase(const SqlTokens& tokens);

}  // namespace detail::embedquery
}  // namespace ferrowick::models
