// EXEC SQL statement nodes, their text analysis, and the factory parse_exec_sql.

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {

namespace eq = detail::embedquery;

namespace {

// Comparison is exact, so names that differ only in case are kept as two entries. The scan is
// linear, which suits adding single values; use append_all_unique for lists.
void append_unique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

// Appends each value not yet in `list`, in order; one pass, so that a text naming thousands of
// variables stays linear.
void append_all_unique(std::vector<std::string>& list, std::vector<std::string> values) {
    // Seeding the set with the present entries drops both values already in the list and repeats
    // within the new values.
    std::unordered_set<std::string> seen(list.begin(), list.end());
    for (std::string& value : values) {
        // The insert copies the value into the set, so moving it into the list afterwards is
        // sound.
        if (seen.insert(value).second) list.push_back(std::move(value));
    }
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// An empty value is reported as monostate inside a filled optional, so a caller can tell a known
// field without a value from an empty optional.
FieldValue text_field(const std::optional<std::string>& text) {
    if (text) return *text;
    return std::monostate{};
}

// The text of the top-level word at `index`, or nullptr.
const std::string* top_word(const SqlTokens& tokens, std::size_t index) {
    // An index past the end gives nullptr, which lets callers ask for the next word without a
    // bounds check. The pointer refers into `tokens` and must not outlive it.
    if (index >= tokens.size() || tokens[index].depth != 0 || !eq::_is_sql_word(tokens[index].text)) return nullptr;
    return &tokens[index].text;
}

bool is_top_word(const SqlTokens& tokens, std::size_t index, std::string_view upper_word) {
    const std::string* word = top_word(tokens, index);
    // Only the token is folded, so the word passed in must already be upper case.
    return word && support::upper(*word) == upper_word;
}

bool has_top_word(const SqlTokens& tokens, std::string_view upper_word) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Nested tokens are passed over: a WHERE that stands only inside a parenthesised subquery
        // does not count.
        if (is_top_word(tokens, i, upper_word)) return true;
    }
    return false;
}

bool has_top_word_pair(const SqlTokens& tokens, std::string_view first, std::string_view second) {
    // The two words must be adjacent tokens, both at top level. Writing the bound as i + 1 < size
    // also keeps an empty token list from wrapping around.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (is_top_word(tokens, i, first) && is_top_word(tokens, i + 1, second)) return true;
    }
    return false;
}

std::string analysis_copy(std::string_view sql) {
    // The order of the two calls matters. With "SELECT A -- key" on one line and "FROM T" on the
    // next, joining the lines first would put FROM T inside the comment.
    return eq::_normalize_sql_spacing(eq::_strip_sql_literals_and_comments(sql));
}

// The SELECT after FOR, as written in `text` (literals and comments kept): the search runs on
// the scrubbed text and the match is mapped back to the original.
std::optional<std::string> select_after_for(std::string_view text) {
    std::vector<std::size_t> origin;
    // `origin` receives, for each position of the scrubbed text, its position in `text`. Without
    // it the match offset could not be used on the original, where literals and comments still
    // take up room.
    const std::string scrubbed = eq::_strip_sql_literals_and_comments(text, origin);
    auto match = eq::SQL_FOR_SELECT_RE().search(scrubbed);
    if (!match) return std::nullopt;
    // The result runs from SELECT to the end of the text, so trailing clauses such as FOR UPDATE
    // stay in it.
    return support::strip(text.substr(origin.at(match->start(1))));
}

}  // namespace

// ---------------------------------------------------------------- ExecSQLStatement

ExecSQLStatement::ExecSQLStatement(SourceLocation location_) : CobolStatement("EXEC-SQL", location_) { set_kind(NodeKind::EXEC_SQL_STATEMENT); }

// The node keeps the trimmed original while all searches read the scrubbed copy. Subclasses that
// override this call it first for the shared analysis, then read their own parts.
void ExecSQLStatement::set_sql_text(std::string_view text) {
    sql_text = support::strip(text);
    _parse_sql_statement();
}

void ExecSQLStatement::add_host_variable(std::string variable) { append_unique(host_variables, std::move(variable)); }

std::string_view ExecSQLStatement::_determine_sql_type(std::string_view upper_sql) {
    return eq::_sql_kind_of(eq::_scan_sql_tokens(upper_sql));
}

void ExecSQLStatement::_parse_sql_statement() {
    // Empty text ends the analysis here, so a new node keeps the kind UNKNOWN and a reused one
    // keeps its earlier results.
    if (sql_text.empty()) return;
    analysis_text_ = analysis_copy(sql_text);
    const SqlTokens tokens = eq::_scan_sql_tokens(analysis_text_);
    // The kind has to be settled before the steps below, because the table, select list and cursor
    // steps all branch on _sql_type.
    _sql_type = std::string(eq::_sql_kind_of(tokens));
    _extract_host_variables(analysis_text_);
    _extract_tables(analysis_text_);
    // The token pass adds only names that the patterns did not find. Pattern matches therefore
    // come first in the list, which matters because tables.front() becomes the table of the
    // structured output.
    append_all_unique(tables, eq::_extract_tables_tokenized(tokens, _sql_type));
    // Assigned for each kind, so the columns of an earlier SELECT do not survive when the node is
    // given, say, an UPDATE.
    select_columns = _sql_type == SQLStatementType::SELECT ? eq::_extract_select_columns(tokens)
                                                           : std::vector<std::string>{};
    where_present = has_top_word(tokens, "WHERE");
    _extract_into_variables(analysis_text_);
    _extract_cursor_info(tokens);
}

void ExecSQLStatement::_extract_host_variables(std::string_view sql) {
    std::vector<std::string> names;
    for (const support::Match& m : eq::SQL_HOST_VAR_RE().finditer(sql)) {
        std::string name(*m.group(1));
        const std::string upper_name = support::upper(name);
        // A captured NULL or INDICATOR is an SQL word and not a program variable, so it is dropped
        // in any letter case.
        if (upper_name == "NULL" || upper_name == "INDICATOR") continue;
        names.push_back(std::move(name));
    }
    append_all_unique(host_variables, std::move(names));
    std::vector<std::string> indicators;
    // Two spellings are collected: the indicator written directly after its variable, as in
    // :AMT:AMT-IND, and the one introduced by the keyword, as in :AMT INDICATOR :AMT-IND. Names of
    // the first form precede those of the second, whatever their order in the text.
    for (const support::Match& m : eq::SQL_INDICATOR_RE().finditer(sql)) indicators.emplace_back(*m.group(2));
    for (const support::Match& m : eq::SQL_INDICATOR_KW_RE().finditer(sql)) indicators.emplace_back(*m.group(1));
    append_all_unique(null_indicators, std::move(indicators));
}

void ExecSQLStatement::_extract_tables(std::string_view sql) {
    // Which words introduce a table depends on the kind: FROM names one in a DELETE, but INTO does
    // so only in an INSERT, since in a SELECT it introduces host variables. Kinds not listed leave
    // this empty and add nothing here.
    std::vector<const support::Regex*> patterns;
    if (_sql_type == SQLStatementType::SELECT || _sql_type == SQLStatementType::DECLARE_CURSOR) {
        patterns = {&eq::SQL_FROM_TABLE_RE(), &eq::SQL_JOIN_TABLE_RE()};
    } else if (_sql_type == SQLStatementType::INSERT) {
        patterns = {&eq::SQL_INTO_TABLE_RE()};
    } else if (_sql_type == SQLStatementType::UPDATE) {
        patterns = {&eq::SQL_UPDATE_TABLE_RE()};
    } else if (_sql_type == SQLStatementType::DELETE) {
        patterns = {&eq::SQL_FROM_TABLE_RE()};
    }
    std::vector<std::string> names;
    // Each pattern runs over the whole text before the next one starts, so for a SELECT the tables
    // after FROM come before those after JOIN.
    for (const support::Regex* pattern : patterns) {
        for (const support::Match& m : pattern->finditer(sql)) {
            std::string name(*m.group(1));
            // A captured SQL keyword is not a table name and is skipped.
            if (!eq::is_sql_keyword(support::upper(name))) names.push_back(std::move(name));
        }
    }
    append_all_unique(tables, std::move(names));
}

void ExecSQLStatement::_extract_into_variables(std::string_view sql) {
    // The list is replaced as a whole when an INTO list is found; without one, the variables of an
    // earlier text stay. Repeats are kept because the positions in this list correspond to the
    // fetched columns.
    if (auto m = eq::SQL_INTO_VARS_RE().search(sql)) into_variables = eq::_host_list_names(*m->group(1));
}

void ExecSQLStatement::_extract_cursor_info(const SqlTokens& tokens) {
    // In these statements the name is the second word: token 1 is C1 in both "OPEN C1" and
    // "DECLARE C1 CURSOR FOR ...". If that token is missing, nested or not a word, the name is
    // left as it was.
    const std::string* second = top_word(tokens, 1);
    if (_sql_type == SQLStatementType::FETCH) {
        // A FETCH can have positioning words before the cursor, as in "FETCH NEXT FROM C1", so a
        // fixed index would not do and the phrase reader finds the name.
        if (auto cursor = eq::_read_fetch_phrase(tokens).cursor) cursor_name = std::move(cursor);
    } else if (_sql_type == SQLStatementType::DECLARE_CURSOR || _sql_type == SQLStatementType::OPEN_CURSOR ||
               _sql_type == SQLStatementType::CLOSE_CURSOR) {
        if (second) cursor_name = *second;
    } else if (_sql_type == SQLStatementType::PREPARE) {
        if (second) prepared_statement_name = *second;
    } else if (_sql_type == SQLStatementType::EXECUTE) {
        // EXECUTE IMMEDIATE runs a statement text and names no prepared statement.
        if (second && support::upper(*second) != "IMMEDIATE") prepared_statement_name = *second;
    }
}

SQLStatementInfo ExecSQLStatement::get_structured_output() const {
    SQLStatementInfo info;
    if (!tables.empty()) info.table = tables.front();
    const bool cursor_kind = _sql_type == SQLStatementType::FETCH || _sql_type == SQLStatementType::OPEN_CURSOR ||
                             _sql_type == SQLStatementType::CLOSE_CURSOR;
    // The cursor text needs a name. A FETCH, OPEN or CLOSE without one drops to the last branch
    // and reports its whole text as the query.
    if (cursor_kind && cursor_name && !cursor_name->empty()) {
        info.cursor = _sql_type + " " + *cursor_name;
        if (_sql_type == SQLStatementType::FETCH && !into_variables.empty()) {
            // One colon stands before the joined list: variables A and B with cursor C1 give
            // "FETCH :A,B FROM C1".
            info.cursor = "FETCH :" + support::join(into_variables, ",") + " FROM " + *cursor_name;
        }
    } else if (_sql_type == SQLStatementType::DECLARE_CURSOR) {
        info.cursor = "DECLARE " + cursor_name.value_or("UNKNOWN") + " CURSOR";
        // The query is only the SELECT part, with its literals intact; it stays unset when the
        // text has no FOR SELECT, for example a cursor declared for a prepared statement.
        if (auto select = select_after_for(sql_text)) info.query = std::move(select);
    } else {
        info.query = sql_text;
    }
    return info;
}

std::optional<FieldValue> ExecSQLStatement::field(std::string_view name) const {
    if (name == "sql_text") return sql_text;
    if (name == "sql_type") return _sql_type;
    if (name == "host_variables") return host_variables;
    if (name == "null_indicators") return null_indicators;
    if (name == "tables") return tables;
    if (name == "cursor_name") return text_field(cursor_name);
    if (name == "prepared_statement_name") return text_field(prepared_statement_name);
    if (name == "into_variables") return into_variables;
    if (name == "select_columns") return select_columns;
    if (name == "where_present") return where_present;
    // Names not handled here go to the base class. Each subclass does the same with its own
    // fields, so a lookup climbs from the most specific class upwards.
    return CobolStatement::field(name);
}

Json ExecSQLStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    // The call is virtual, so a subclass that overrides it gets its own form under
    // "structured_output" although this base method writes the key.
    const SQLStatementInfo info = get_structured_output();
    out["sql_text"] = sql_text;
    out["sql_type"] = _sql_type;
    out["host_variables"] = host_variables;
    out["null_indicators"] = null_indicators;
    out["tables"] = tables;
    out["cursor_name"] = text_or_null(cursor_name);
    out["prepared_statement_name"] = text_or_null(prepared_statement_name);
    out["into_variables"] = into_variables;
    out["select_columns"] = select_columns;
    out["where_present"] = where_present;
    out["structured_output"] = info.to_dict();
    return out;
}

// ---------------------------------------------------------------- DeclareCursorStatement

DeclareCursorStatement::DeclareCursorStatement(SourceLocation location_) : ExecSQLStatement(location_) {
    // The base constructor has already set the general EXEC SQL kind and statement type; both are
    // replaced here, so the two must be changed together. The other subclasses follow the same
    // pattern.
    set_kind(NodeKind::DECLARE_CURSOR_STATEMENT);
    statement_type = "DECLARE-CURSOR";
}

void DeclareCursorStatement::set_select_statement(std::string_view select_sql) {
    select_statement = support::strip(select_sql);
    // Tables are added to those the node already has. When set_sql_text has run on the full
    // DECLARE text, names it found keep their places and are not repeated.
    _extract_tables_from_select(select_sql);
}

void DeclareCursorStatement::_extract_tables_from_select(std::string_view sql) {
    // The words are compared after upper-casing, so the entries must be upper case. This short
    // list serves only this method; _extract_tables uses the full keyword test.
    static constexpr std::string_view SKIPPED[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "IN"};
    const std::string scrubbed = eq::_strip_sql_literals_and_comments(sql);
    std::vector<std::string> names;
    // The FROM matches are gathered first. For "FROM A JOIN B ON ... WHERE EXISTS (SELECT 1 FROM
    // C)" the order is A, C, B.
    for (const support::Regex* pattern : {&eq::SQL_FROM_TABLE_RE(), &eq::SQL_JOIN_TABLE_RE()}) {
        for (const support::Match& m : pattern->finditer(scrubbed)) {
            std::string name(*m.group(1));
            if (std::ranges::find(SKIPPED, support::upper(name)) == std::end(SKIPPED)) names.push_back(std::move(name));
        }
    }
    append_all_unique(tables, std::move(names));
}

void DeclareCursorStatement::add_cursor_option(std::string option) { append_unique(cursor_options, std::move(option)); }

SQLStatementInfo DeclareCursorStatement::get_structured_output() const {
    SQLStatementInfo info;
    info.cursor = "DECLARE " + cursor_name.value_or("UNKNOWN") + " CURSOR";
    // The query comes from the stored SELECT and not from sql_text, so a node whose
    // set_select_statement was never called reports no query.
    if (select_statement && !select_statement->empty()) info.query = select_statement;
    if (!tables.empty()) info.table = tables.front();
    return info;
}

std::optional<FieldValue> DeclareCursorStatement::field(std::string_view name) const {
    if (name == "select_statement") return text_field(select_statement);
    if (name == "cursor_options") return cursor_options;
    return ExecSQLStatement::field(name);
}

Json DeclareCursorStatement::to_dict() const {
    Json out = ExecSQLStatement::to_dict();
    out["select_statement"] = text_or_null(select_statement);
    out["cursor_options"] = cursor_options;
    return out;
}

// ---------------------------------------------------------------- DeclareTableStatement

DeclareTableStatement::DeclareTableStatement(SourceLocation location_) : ExecSQLStatement(location_) {
    set_kind(NodeKind::DECLARE_TABLE_STATEMENT);
    statement_type = "DECLARE-TABLE";
}

void DeclareTableStatement::set_sql_text(std::string_view text) {
    // Name and columns are cleared before anything is read, because _parse_columns only appends;
    // without this a second call would mix the columns of two tables.
    table_name.reset();
    columns.clear();
    ExecSQLStatement::set_sql_text(text);
    const std::string scrubbed = eq::_strip_sql_literals_and_comments(text);
    if (auto m = eq::SQL_DECLARE_TABLE_RE().search(scrubbed)) {
        table_name = support::upper(*m->group(1));
        // The name is added after the base analysis, so it follows tables already listed.
        append_unique(tables, *table_name);
    }
    // This comes last because a column can throw; by then the text, kind and table name are
    // already stored.
    _parse_columns(text);
}

void DeclareTableStatement::_parse_columns(std::string_view text) {
    // Scrubbing first keeps a parenthesis or comma inside a literal or comment from shifting the
    // block or splitting a column.
    const std::string scrubbed = eq::_strip_sql_literals_and_comments(text);
    const std::size_t open = scrubbed.find('(');
    // Pairing the first opening with the last closing parenthesis keeps those of the column types
    // inside the block.
    const std::size_t close = scrubbed.rfind(')');
    // Without a parenthesised list in this order there is nothing to read, and the node keeps an
    // empty column list.
    if (open == std::string::npos || close == std::string::npos || close <= open) return;
    const std::string_view block = std::string_view(scrubbed).substr(open + 1, close - open - 1);

    // Split at top-level commas so that DECIMAL(9,2) stays whole.
    std::vector<std::string> definitions;
    std::string piece;
    std::int64_t depth = 0;
    for (const char ch : block) {
        if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            --depth;
        } else if (ch == ',' && depth == 0) {
            // For "ID INTEGER NOT NULL, AMT DECIMAL(9,2)" the comma after NULL is at depth 0 and
            // splits, while the one between 9 and 2 is at depth 1 and is kept as text.
            definitions.push_back(support::strip(piece));
            piece.clear();
            continue;
        }
        piece.push_back(ch);
    }
    // The last definition has no comma after it, so it is still in `piece` when the loop ends.
    if (!piece.empty()) definitions.push_back(support::strip(piece));

    for (const std::string& definition : definitions) {
        if (definition.empty()) continue;
        auto m = eq::SQL_COLUMN_DEF_RE().match(definition);
        // A definition that the pattern cannot read is passed over without an error, and the
        // following ones are still read.
        if (!m) continue;
        const std::string type = support::upper(*m->group(2));
        auto number = [&](std::size_t group) -> std::optional<std::int64_t> {
            // An unmatched group stays absent rather than becoming 0, so a plain DECIMAL reaches
            // the PICTURE builder with no precision and gets its default there.
            if (auto digits = m->group(group)) return support::parse_int_unicode(*digits);
            return std::nullopt;
        };
        DB2ColumnShape shape;
        // The first number in parentheses has two meanings: CHAR(10) stores length 10,
        // DECIMAL(9,2) stores precision 9 and scale 2. For other types, such as INTEGER, it is
        // ignored.
        if (eq::is_db2_char_type(type)) {
            shape.length = number(3);
        } else if (eq::is_db2_comp3_type(type)) {
            shape.precision = number(3);
            shape.scale = number(4);
        }
        // A column is nullable unless its null clause contains NOT; having no clause at all also
        // means nullable.
        shape.nullable = !(m->matched(5) && support::upper(*m->group(5)).find("NOT") != std::string::npos);
        // The constructor derives PICTURE and USAGE and can throw: DECIMAL(2,5) fails because
        // scale 5 exceeds precision 2. The exception ends the loop and leaves set_sql_text.
        columns.emplace_back(std::string(*m->group(1)), type, shape);
    }
}

SQLStatementInfo DeclareTableStatement::get_structured_output() const {
    SQLStatementInfo info;
    // The optional is copied as it is, so an unreadable table name leaves the table absent instead
    // of falling back to `tables`.
    info.table = table_name;
    info.query = sql_text;
    return info;
}

std::optional<FieldValue> DeclareTableStatement::field(std::string_view name) const {
    if (name == "table_name") return text_field(table_name);
    if (name == "columns") {
        Json list = Json::array();
        for (const DB2ColumnDefinition& column : columns) list.push_back(column.to_dict());
        // The columns are returned as a JSON array of their maps, the same form that to_dict
        // writes under "columns".
        return list;
    }
    return ExecSQLStatement::field(name);
}

Json DeclareTableStatement::to_dict() const {
    Json out = ExecSQLStatement::to_dict();
    out["table_name"] = text_or_null(table_name);
    Json list = Json::array();
    for (const DB2ColumnDefinition& column : columns) list.push_back(column.to_dict());
    out["columns"] = std::move(list);
    return out;
}

// ---------------------------------------------------------------- FetchStatement

FetchStatement::FetchStatement(SourceLocation location_) : ExecSQLStatement(location_) {
    set_kind(NodeKind::FETCH_STATEMENT); statement_type = "FETCH"; }

// The word is folded to upper case but not checked against the known directions.
void FetchStatement::set_fetch_direction(std::string_view direction) { fetch_direction = support::upper(direction); }

SQLStatementInfo FetchStatement::get_structured_output() const {
    SQLStatementInfo info;
    // Unlike the base version, a FETCH without a cursor is still reported as a cursor operation,
    // under the name UNKNOWN, and the query is never set.
    const std::string cursor = cursor_name && !cursor_name->empty() ? *cursor_name : "UNKNOWN";
    if (!into_variables.empty()) {
        info.cursor = "FETCH :" + support::join(into_variables, ",") + " FROM " + cursor;
    } else {
        info.cursor = "FETCH FROM " + cursor;
    }
    return info;
}

std::optional<FieldValue> FetchStatement::field(std::string_view name) const {
    if (name == "fetch_direction") return fetch_direction;
    if (name == "fetch_count") {
        // An absent count means that no numeric row count was written; it is not reported as 1 or
        // 0.
        if (fetch_count) return *fetch_count;
        return FieldValue(std::monostate{});
    }
    return ExecSQLStatement::field(name);
}

Json FetchStatement::to_dict() const {
    Json out = ExecSQLStatement::to_dict();
    out["fetch_direction"] = fetch_direction;
    out["fetch_count"] = fetch_count ? Json(*fetch_count) : Json(nullptr);
    return out;
}

// ---------------------------------------------------------------- DynamicSQLStatement

DynamicSQLStatement::DynamicSQLStatement(SourceLocation location_) : ExecSQLStatement(location_) {
    set_kind(NodeKind::DYNAMIC_SQL_STATEMENT);
    statement_type = "DYNAMIC-SQL";
}

// Only the text is stored. It is not analysed, so tables and host variables of the dynamic
// statement do not reach the node's lists.
void DynamicSQLStatement::set_dynamic_sql(std::string_view sql) { dynamic_sql_text = support::strip(sql); }

void DynamicSQLStatement::add_using_variable(std::string variable) {
    append_unique(using_variables, std::move(variable));
}

std::optional<FieldValue> DynamicSQLStatement::field(std::string_view name) const {
    if (name == "dynamic_sql_text") return text_field(dynamic_sql_text);
    if (name == "using_variables") return using_variables;
    return ExecSQLStatement::field(name);
}

Json DynamicSQLStatement::to_dict() const {
    Json out = ExecSQLStatement::to_dict();
    out["dynamic_sql_text"] = text_or_null(dynamic_sql_text);
    out["using_variables"] = using_variables;
    return out;
}

// ---------------------------------------------------------------- TransactionControlStatement

TransactionControlStatement::TransactionControlStatement(SourceLocation location_) : ExecSQLStatement(location_) {
    set_kind(NodeKind::TRANSACTION_CONTROL_STATEMENT);
    statement_type = "TRANSACTION-CONTROL";
}

void TransactionControlStatement::set_sql_text(std::string_view text) {
    ExecSQLStatement::set_sql_text(text);
    // The words are scanned from the argument and not from analysis_text(), because the base
    // leaves the earlier copy in place when the text is empty.
    const SqlTokens tokens = eq::_scan_sql_tokens(analysis_copy(text));
    if (has_top_word(tokens, "WORK")) is_work = true;
    // ROLLBACK [WORK] TO SAVEPOINT name (the word SAVEPOINT may be left out).
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!is_top_word(tokens, i, "TO")) continue;
        // For "ROLLBACK WORK TO SAVEPOINT SP1" TO is token 2, SAVEPOINT at 3 is stepped over, and
        // token 4 gives SP1. For "ROLLBACK TO SP1" the name is directly after TO.
        std::size_t name_at = i + 1;
        if (is_top_word(tokens, name_at, "SAVEPOINT")) ++name_at;
        if (const std::string* name = top_word(tokens, name_at)) savepoint_name = *name;
        // Only the first top-level TO is considered, even if no name follows it. Without a TO, a
        // savepoint set earlier remains.
        break;
    }
}

void TransactionControlStatement::set_savepoint(std::string savepoint) { savepoint_name = std::move(savepoint); }

SQLStatementInfo TransactionControlStatement::get_structured_output() const {
    SQLStatementInfo info;
    // A transaction statement has no table or cursor to report, so only the query is filled.
    info.query = sql_text;
    return info;
}

std::optional<FieldValue> TransactionControlStatement::field(std::string_view name) const {
    if (name == "savepoint_name") return text_field(savepoint_name);
    if (name == "is_work") return is_work;
    return ExecSQLStatement::field(name);
}

Json TransactionControlStatement::to_dict() const {
    Json out = ExecSQLStatement::to_dict();
    out["savepoint_name"] = text_or_null(savepoint_name);
    out["is_work"] = is_work;
    return out;
}

// ---------------------------------------------------------------- factory

ExecSQLPtr parse_exec_sql(std::string_view sql_text, SourceLocation location) {
    const std::string analysis = analysis_copy(sql_text);
    const SqlTokens tokens = eq::_scan_sql_tokens(analysis);
    // The kind is found before a node exists because it selects the class. The node then analyses
    // the text again in set_sql_text, using the same scrubbing and the same kind function, so the
    // two agree.
    const std::string_view kind = eq::_sql_kind_of(tokens);

    if (kind == SQLStatementType::DECLARE_CURSOR) {
        auto node = std::make_shared<DeclareCursorStatement>(location);
        // The full text goes in first, so that the cursor name, kind and host variables are known;
        // the SELECT then adds only tables not yet listed.
        node->set_sql_text(sql_text);
        if (auto select = select_after_for(sql_text)) node->set_select_statement(*select);
        if (has_top_word_pair(tokens, "WITH", "HOLD")) node->add_cursor_option("WITH HOLD");
        // FOR and UPDATE must be neighbours, so "FOR UPDATE OF AMT" counts, while the FOR that
        // introduces the SELECT does not.
        if (has_top_word_pair(tokens, "FOR", "UPDATE")) node->add_cursor_option("FOR UPDATE");
        return node;
    }
    if (kind == SQLStatementType::DECLARE_TABLE) {
        auto node = std::make_shared<DeclareTableStatement>(location);
        node->set_sql_text(sql_text);
        return node;
    }
    if (kind == SQLStatementType::FETCH) {
        auto node = std::make_shared<FetchStatement>(location);
        node->set_sql_text(sql_text);
        // The base analysis keeps only the cursor name of this phrase, so it is read again here
        // for the direction and the row count.
        const eq::FetchPhrase phrase = eq::_read_fetch_phrase(tokens);
        // Without a written direction the node keeps its default NEXT.
        if (phrase.direction) node->set_fetch_direction(*phrase.direction);
        node->fetch_count = phrase.row_count;
        return node;
    }
    if (kind == SQLStatementType::PREPARE || kind == SQLStatementType::EXECUTE) {
        auto node = std::make_shared<DynamicSQLStatement>(location);
        node->set_sql_text(sql_text);
        // The search runs on the scrubbed copy, so a USING inside a quoted statement text is not
        // taken for the clause of the EXECUTE.
        if (auto m = eq::SQL_USING_VARS_RE().search(analysis)) {
            // The names are added in one pass with repeats dropped, giving the same result as
            // calling add_using_variable for each.
            append_all_unique(node->using_variables, eq::_host_list_names(*m->group(1)));
        }
        return node;
    }
    if (kind == SQLStatementType::COMMIT || kind == SQLStatementType::ROLLBACK) {
        auto node = std::make_shared<TransactionControlStatement>(location);
        node->set_sql_text(sql_text);
        return node;
    }
    // Each remaining kind ends here, such as SELECT, INSERT, OPEN and CLOSE, and so does text
    // whose kind stays UNKNOWN; the caller therefore gets a node for empty text too.
    auto node = std::make_shared<ExecSQLStatement>(location);
    node->set_sql_text(sql_text);
    return node;
}

}  // namespace ferrowick::models
