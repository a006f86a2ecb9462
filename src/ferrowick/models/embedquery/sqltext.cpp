// Embedded SQL text tools: patterns, keyword sets, scrubbing, tokenizing and extraction.

#include "ferrowick/models/embedquery/sqltext.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "ferrowick/support/integers.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {

// Breaks embedded SQL into depth-marked tokens and reads statement kind, table names, select
// columns and fetch details from them, beside a set of regex patterns for single clauses. Text
// with quotes or comments should be scrubbed first, because the tokenizer knows neither and would
// split their contents into ordinary tokens. The token readers look for clause keywords at depth
// 0, so a FROM or comma inside parentheses does not end or split an outer clause. Table extraction
// also needs the statement kind, which decides whether FROM, INTO or UPDATE introduces a table.
// The functions keep no state between calls apart from the regexes, each built on first use.
Json SQLStatementInfo::to_dict() const {
    Json out = Json::object();
    out["table"] = table ? Json(*table) : Json(nullptr);
    out["query"] = query ? Json(*query) : Json(nullptr);
    out["cursor"] = cursor ? Json(*cursor) : Json(nullptr);
    return out;
}

namespace detail::embedquery {

namespace {

using support::Regex;
using support::RegexFlags;

constexpr auto I = RegexFlags::IGNORECASE;

// A keyword only counts where it starts a word: not inside WS-FROM, :FROM or XINTO.
#define FW_KW_START R"((?<![\w$#@:-]))"
// A table name, schema-qualified or not, taken whole: never the bare prefix of SCHEMA.TABLE
// or SCHEMA . TABLE.
#define FW_TABLE_NAME R"(([A-Za-z_][A-Za-z0-9_]*+(?:\.[A-Za-z_][A-Za-z0-9_]*+)*+)(?![\w$#@.]|\s*+\.))"
// One INTO or USING list item: a host variable with an optional indicator variable.
#define FW_HOST_ITEM R"(:[\w-]++(?:\s*+(?:INDICATOR\s++)?:[\w-]++)?)"

// The comparison is exact, so callers must pass the word already in upper case.
bool in_word_set(std::string_view word, const std::string_view* begin, const std::string_view* end) {
    return std::find(begin, end, word) != end;
}

constexpr std::array<std::string_view, 14> SQL_KEYWORD_WORDS = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "WHERE", "INTO", "VALUES",
    "SET",    "AND",    "OR",     "NULL",   "NOT",   "IN",   "LIKE"};

// These words, together with SQL_KEYWORD_WORDS, cannot be a table name or a bare alias. In FROM A
// LEFT JOIN B, LEFT would be skipped as the alias of A if it were missing here.
constexpr std::array<std::string_view, 24> SQL_TABLE_STOP_WORDS = {
    "WHERE", "GROUP", "ORDER", "HAVING", "ON",   "UNION", "EXCEPT", "INTERSECT",
    "FETCH", "FOR",   "WITH",  "SET",    "VALUES", "INNER", "LEFT", "RIGHT",
    "FULL",  "OUTER", "CROSS", "JOIN",   "AS",   "USING", "OPTIMIZE", "AT"};

bool is_alnum_or(char32_t c, std::u32string_view extras) {
    return support::is_alnum(c) || extras.find(c) != std::u32string_view::npos;
}

constexpr std::u32string_view WORD_START_EXTRAS = U"_$#@";
// A hyphen or dot may continue a word but not start one. WS-COUNT and PROD.EMP are therefore
// single tokens, while a free-standing - or . becomes a token of its own. The token readers depend
// on both forms.
constexpr std::u32string_view WORD_CONTINUE_EXTRAS = U"_-$#@.";
constexpr std::u32string_view HOST_VAR_EXTRAS = U"_-";
// Two hyphens straight after a letter, digit or one of these characters belong to a name, not to a
// comment, as in WS--X.
constexpr std::u32string_view COMMENT_GUARD = U"_-:";

// Byte offset just past the run of characters that are alphanumeric or in `extras`.
std::size_t scan_run(std::string_view text, std::size_t pos, std::u32string_view extras) {
    while (pos < text.size()) {
        // Decoding moves a copy of the position, so when the character does not belong to the run,
        // pos still points at its first byte.
        std::size_t next = pos;
        if (!is_alnum_or(support::next_code_point(text, next), extras)) break;
        pos = next;
    }
    return pos;
}

std::string upper_at_top(const SqlTokens& tokens, std::size_t index) {
    // Past the end or inside parentheses the result is empty, which equals no keyword. Callers can
    // therefore look one or two tokens ahead without a bounds check of their own.
    if (index >= tokens.size() || tokens[index].depth != 0) return {};
    return support::upper(tokens[index].text);
}

bool is_top_word(const SqlTokens& tokens, std::size_t index) {
    return index < tokens.size() && tokens[index].depth == 0 && _is_sql_word(tokens[index].text);
}

}  // namespace

// ---------------------------------------------------------------- patterns

const Regex& SQL_HOST_VAR_RE() {
    static const Regex re(R"(:([A-Za-z][A-Za-z0-9_-]*+))");
    return re;
}
const Regex& SQL_INDICATOR_RE() {
    // Group 1 is the host variable and group 2 its indicator, with or without spaces around the
    // second colon: :A:B and :A : B both give A and B.
    static const Regex re(R"(:([A-Za-z][A-Za-z0-9_-]*+)\s*+:\s*+([A-Za-z][A-Za-z0-9_-]*+))");
    return re;
}
const Regex& SQL_INDICATOR_KW_RE() {
    static const Regex re(FW_KW_START R"(INDICATOR\s++:([A-Za-z][A-Za-z0-9-]*+))", I);
    return re;
}
const Regex& SQL_FROM_TABLE_RE() {
    // Group 1 is the full name. FROM PROD.EMP E gives PROD.EMP, while FROM PROD . EMP gives no
    // match there, because the lookahead finds the dot behind the space; _read_qualified_name can
    // join that spelling.
    static const Regex re(FW_KW_START R"(FROM\s++)" FW_TABLE_NAME, I);
    return re;
}
const Regex& SQL_JOIN_TABLE_RE() {
    static const Regex re(FW_KW_START R"(JOIN\s++)" FW_TABLE_NAME, I);
    return re;
}
const Regex& SQL_INTO_TABLE_RE() {
    // The name must start with a letter or underscore, so INTO :X is left to SQL_INTO_VARS_RE.
    static const Regex re(FW_KW_START R"(INTO\s++)" FW_TABLE_NAME, I);
    return re;
}
const Regex& SQL_UPDATE_TABLE_RE() {
    static const Regex re(FW_KW_START R"(UPDATE\s++)" FW_TABLE_NAME, I);
    return re;
}
const Regex& SQL_INTO_VARS_RE() {
    // Group 1 is the whole list, indicators included: INTO :A, :B:BI FROM T gives ":A, :B:BI".
    // _host_list_names can then reduce such a list to A and B.
    static const Regex re(FW_KW_START R"(INTO\s++()" FW_HOST_ITEM R"((?:\s*+,\s*+)" FW_HOST_ITEM R"()*+))", I);
    return re;
}
const Regex& SQL_DECLARE_CURSOR_RE() {
    static const Regex re(FW_KW_START R"(DECLARE\s++([A-Za-z_][A-Za-z0-9_-]*+)\s++CURSOR(?![\w$#@-]))", I);
    return re;
}
const Regex& SQL_DECLARE_TABLE_RE() {
    static const Regex re(
        FW_KW_START R"(DECLARE\s++([A-Za-z_][A-Za-z0-9_]*+(?:\.[A-Za-z_][A-Za-z0-9_]*+)*+)\s++TABLE(?![\w$#@-]))", I);
    return re;
}
const Regex& SQL_COLUMN_DEF_RE() {
    // The groups are name, type, length, scale and NOT NULL. SALARY DECIMAL(9, 2) NOT NULL fills
    // all five; HIRED DATE leaves the last three unset, so they must be tested before use.
    static const Regex re(
        R"(([A-Za-z_][A-Za-z0-9_]*+)\s++([A-Za-z][A-Za-z0-9]*+))"
        R"((?:\s*+\(\s*+(\d++)(?:\s*+,\s*+(\d++))?\s*+\))?(?:\s++(NOT\s++NULL))?)",
        I);
    return re;
}
const Regex& SQL_FETCH_RE() {
    static const Regex re(FW_KW_START R"(FETCH\s++(?:NEXT\s++)?(?:FROM\s++)?([A-Za-z_][A-Za-z0-9_-]*+))", I);
    return re;
}
const Regex& SQL_OPEN_RE() {
    static const Regex re(FW_KW_START R"(OPEN\s++([A-Za-z_][A-Za-z0-9_-]*+))", I);
    return re;
}
const Regex& SQL_CLOSE_RE() {
    static const Regex re(FW_KW_START R"(CLOSE\s++([A-Za-z_][A-Za-z0-9_-]*+))", I);
    return re;
}
const Regex& SQL_PREPARE_RE() {
    static const Regex re(FW_KW_START R"(PREPARE\s++([A-Za-z_][A-Za-z0-9_-]*+)\s++FROM(?![\w$#@-]))", I);
    return re;
}
const Regex& SQL_EXECUTE_RE() {
    static const Regex re(FW_KW_START R"(EXECUTE\s++([A-Za-z_][A-Za-z0-9_-]*+))", I);
    return re;
}
const Regex& SQL_FOR_SELECT_RE() {
    // DOTALL lets the capture cross line breaks, so group 1 runs from SELECT to the end of the
    // text, including any clauses that follow the query.
    static const Regex re(FW_KW_START R"(FOR\s++(SELECT(?![\w$#@-]).+))", I | RegexFlags::DOTALL);
    return re;
}
const Regex& SQL_USING_VARS_RE() {
    static const Regex re(FW_KW_START R"(USING\s++()" FW_HOST_ITEM R"((?:\s*+,\s*+)" FW_HOST_ITEM R"()*+))", I);
    return re;
}
const Regex& SQL_SAVEPOINT_RE() {
    // SAVEPOINT is optional: TO SAVEPOINT S1 and TO S1 both capture S1.
    static const Regex re(FW_KW_START R"(TO\s++(?:SAVEPOINT\s++)?([A-Za-z_][A-Za-z0-9_-]*+))", I);
    return re;
}

#undef FW_KW_START
#undef FW_TABLE_NAME
#undef FW_HOST_ITEM

// ---------------------------------------------------------------- keyword sets

bool is_sql_keyword(std::string_view upper_word) {
    return in_word_set(upper_word, SQL_KEYWORD_WORDS.data(), SQL_KEYWORD_WORDS.data() + SQL_KEYWORD_WORDS.size());
}

bool is_sql_table_stop_keyword(std::string_view upper_word) {
    // General keywords count as stop words too, so WHERE or SET need not depend on the second
    // list.
    return is_sql_keyword(upper_word) ||
           in_word_set(upper_word, SQL_TABLE_STOP_WORDS.data(),
                       SQL_TABLE_STOP_WORDS.data() + SQL_TABLE_STOP_WORDS.size());
}

// ---------------------------------------------------------------- scrubbing

namespace {

// Copies the text but puts one blank in place of each literal, delimited name or comment. When
// origin is given, it gets one entry per output byte, holding the input offset that byte came
// from. For A='x''y' B the output is "A=", two blanks and "B", with origins 0, 1, 2, 8, 9.
std::string scrub(std::string_view sql, std::vector<std::size_t>* origin) {
    std::string out;
    out.reserve(sql.size());
    if (origin) {
        origin->clear();
        origin->reserve(sql.size());
    }
    auto blank_for = [&](std::size_t from) {
        out.push_back(' ');
        if (origin) origin->push_back(from);
    };
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char ch = sql[i];
        if (ch == '\'' || ch == '"') {
            // A literal or delimited name; a doubled quote stays inside. Quote bytes never occur
            // inside a multi-byte UTF-8 sequence, so a byte-wise walk is exact.
            const std::size_t start = i++;
            // If the closing quote is missing, the walk stops at the end of the text and
            // everything from the opening quote on becomes one blank.
            while (i < n) {
                if (sql[i] == ch) {
                    if (i + 1 < n && sql[i + 1] == ch) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            blank_for(start);
            continue;
        }
        if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
            bool starts_comment = i == 0;
            if (!starts_comment) {
                // The preceding character is decoded whole from the input, so a non-ASCII letter
                // before the hyphens also counts as part of a name.
                std::size_t back = i;
                starts_comment = !is_alnum_or(support::prev_code_point(sql, back), COMMENT_GUARD);
            }
            if (starts_comment) {
                const std::size_t start = i;
                const std::size_t lf = sql.find('\n', i);
                // The line feed itself stays unread and is copied on the next pass, so line breaks
                // after comments survive. Without one, the comment takes the rest of the text.
                i = lf == std::string_view::npos ? n : lf;
                blank_for(start);
                continue;
            }
        }
        if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t start = i;
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            blank_for(start);
            continue;
        }
        std::size_t next = i;
        support::next_code_point(sql, next);
        out.append(sql.substr(i, next - i));
        if (origin) {
            // All bytes of a multi-byte character map to its first byte, so a mapped offset does
            // not land in the middle of a character.
            for (std::size_t k = i; k < next; ++k) origin->push_back(i);
        }
        i = next;
    }
    return out;
}

}  // namespace

std::string _strip_sql_literals_and_comments(std::string_view sql) { return scrub(sql, nullptr); }

std::string _strip_sql_literals_and_comments(std::string_view sql, std::vector<std::size_t>& origin) {
    // Earlier contents of origin are discarded. Afterwards it is as long as the returned text, so
    // the end offset of a match that reaches the end of that text has no entry.
    return scrub(sql, &origin);
}

// ---------------------------------------------------------------- tokenizing

SqlTokens _scan_sql_tokens(std::string_view sql) {
    SqlTokens tokens;
    std::size_t depth = 0;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t next = i;
        const char32_t ch = support::next_code_point(sql, next);
        if (support::is_space(ch)) {
            i = next;
        } else if (ch == U'(') {
            // Both parentheses carry the depth outside them and their contents one more. COUNT(*)
            // at the top level gives COUNT 0, ( 0, * 1, ) 0.
            tokens.push_back({"(", depth});
            ++depth;
            i = next;
        } else if (ch == U')') {
            // A surplus closing parenthesis leaves the depth at 0; plain subtraction would wrap
            // the unsigned value and hide the rest of the statement from the depth 0 checks.
            depth = depth == 0 ? 0 : depth - 1;
            tokens.push_back({")", depth});
            i = next;
        } else if (ch == U':') {
            // The colon stays in the token, which separates host variables from SQL words. A
            // second colon ends the run, so :A:AI becomes :A and :AI.
            const std::size_t end = scan_run(sql, next, HOST_VAR_EXTRAS);
            tokens.push_back({std::string(sql.substr(i, end - i)), depth});
            i = end;
        } else if (is_alnum_or(ch, WORD_START_EXTRAS)) {
            const std::size_t end = scan_run(sql, next, WORD_CONTINUE_EXTRAS);
            tokens.push_back({std::string(sql.substr(i, end - i)), depth});
            i = end;
        } else {
            // Other characters become one token each, so <= arrives as < and =.
            tokens.push_back({std::string(sql.substr(i, next - i)), depth});
            i = next;
        }
    }
    return tokens;
}

bool _is_sql_word(std::string_view token) {
    // Digits count as a word start, so 10 is a word here; _read_fetch_phrase relies on this to
    // skip a numeric position.
    if (token.empty()) return false;
    std::size_t pos = 0;
    const char32_t first = support::next_code_point(token, pos);
    return first != U':' && is_alnum_or(first, WORD_START_EXTRAS);
}

std::string _tidy_sql_fragment(const std::vector<std::string>& parts) {
    std::string text = support::join(parts, " ");
    // The pairs are applied in order to the space-joined tokens: "COUNT ( * )" becomes "COUNT( *
    // )", "COUNT(* )" and then "COUNT(*)". The space before a comma is kept, so a call with two
    // arguments reads "F(A , B)".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> TIDY = {{
        {" (", "("}, {"( ", "("}, {" )", ")"}, {". ", "."}, {" .", "."}}};
    for (const auto& [from, to] : TIDY) text = support::replace_all(text, from, to);
    return support::strip(text);
}

std::string _normalize_sql_spacing(std::string_view text) { return support::join(support::split(text), " "); }

std::vector<std::string> _host_list_names(std::string_view list) {
    std::vector<std::string> names;
    for (const std::string& item : support::split(list, ",")) {
        // Taking just the first match in each item drops the indicator: :A INDICATOR :AI gives A.
        // Items without a host variable are left out.
        if (auto m = SQL_HOST_VAR_RE().search(item)) names.emplace_back(*m->group(1));
    }
    return names;
}

// ---------------------------------------------------------------- extraction

std::vector<std::string> _extract_select_columns(const SqlTokens& tokens) {
    std::vector<std::string> items;
    // Anything that does not begin with SELECT, including an empty token list, yields no columns.
    if (tokens.empty() || support::upper(tokens[0].text) != "SELECT") return items;
    std::size_t start = 1;
    if (tokens.size() >= 2 && tokens[1].depth == 0) {
        const std::string second = support::upper(tokens[1].text);
        if (second == "DISTINCT" || second == "ALL") start = 2;
    }
    std::vector<std::string> current;
    for (std::size_t i = start; i < tokens.size(); ++i) {
        const SqlToken& token = tokens[i];
        if (token.depth == 0) {
            const std::string word = support::upper(token.text);
            // Being at depth 0 matters: the FROM of a subquery in the column list must not end the
            // list.
            if (word == "INTO" || word == "FROM") break;
            if (token.text == ",") {
                if (!current.empty()) items.push_back(_tidy_sql_fragment(current));
                current.clear();
                continue;
            }
        }
        current.push_back(token.text);
    }
    // The last column has no comma after it, so it is added here.
    if (!current.empty()) items.push_back(_tidy_sql_fragment(current));
    return items;
}

QualifiedName _read_qualified_name(const SqlTokens& tokens, std::size_t index) {
    const std::size_t n = tokens.size();
    // An index equal to the token count is allowed and gives an empty name, which lets callers
    // pass the position after a keyword that ends the statement.
    if (index > n) throw std::out_of_range("_read_qualified_name: index beyond the token list");
    std::string name;
    while (is_top_word(tokens, index)) {
        const std::string& part = tokens[index].text;
        name += part;
        ++index;
        // The tokenizer leaves "PROD. EMP" as PROD. and EMP. The dot is already in the name, so
        // the next word is simply appended.
        if (part.ends_with('.')) continue;
        // SCHEMA . TABLE: a lone dot between two top-level words joins them.
        if (index + 1 < n && tokens[index].depth == 0 && tokens[index].text == "." && is_top_word(tokens, index + 1)) {
            name += '.';
            ++index;
            continue;
        }
        break;
    }
    return {std::move(name), index};
}

std::vector<std::string> _extract_tables_tokenized(const SqlTokens& tokens, std::string_view sql_type) {
    std::vector<std::string> tables;
    std::unordered_set<std::string> seen;
    const std::size_t n = tokens.size();
    auto add = [&](const std::string& name) {
        // Stop words are matched in any case, but duplicates by exact spelling. The vector keeps
        // the order of first appearance, which the set alone would lose.
        if (name.empty() || is_sql_table_stop_keyword(support::upper(name))) return;
        if (seen.insert(name).second) tables.push_back(name);
    };
    auto read_table_list = [&](std::size_t index) {
        while (true) {
            // Reads names separated by commas and skips their aliases. For FROM A X, B AS Y WHERE
            // it adds A and B and returns the index of WHERE, which the main loop then examines.
            // An entry starting with a parenthesis gives an empty name and ends the list.
            QualifiedName read = _read_qualified_name(tokens, index);
            index = read.next_index;
            if (read.name.empty() || is_sql_table_stop_keyword(support::upper(read.name))) return index;
            add(read.name);
            if (index < n && tokens[index].depth == 0) {
                const std::string candidate = support::upper(tokens[index].text);
                // After AS the next word is skipped even if it is a stop word; without AS, a stop
                // word is taken as the start of the next clause.
                if (candidate == "AS") {
                    ++index;
                    if (index < n && _is_sql_word(tokens[index].text)) ++index;
                } else if (_is_sql_word(tokens[index].text) && !is_sql_table_stop_keyword(candidate)) {
                    ++index;
                }
            }
            if (index < n && tokens[index].depth == 0 && tokens[index].text == ",") {
                ++index;
                continue;
            }
            return index;
        }
    };
    auto read_one = [&](std::size_t i) {
        QualifiedName read = _read_qualified_name(tokens, i + 1);
        add(read.name);
        return std::max(read.next_index, i + 1);
    };

    // In other statements FROM can introduce something else, such as the cursor in FETCH FROM C1,
    // which must not be reported as a table.
    const bool from_lists = sql_type == SQLStatementType::SELECT || sql_type == SQLStatementType::DELETE ||
                            sql_type == SQLStatementType::DECLARE_CURSOR;
    // Only the first top-level INTO of an INSERT names the target; in a SELECT the word introduces
    // host variables.
    bool insert_into_pending = sql_type == SQLStatementType::INSERT;
    std::size_t i = 0;
    while (i < n) {
        if (tokens[i].depth != 0) {
            ++i;
            continue;
        }
        const std::string word = support::upper(tokens[i].text);
        if (word == "FROM" && from_lists) {
            i = read_table_list(i + 1);
        } else if (word == "JOIN") {
            i = read_one(i);
        } else if (word == "INTO" && insert_into_pending) {
            insert_into_pending = false;
            i = read_one(i);
        } else if (word == "UPDATE" && sql_type == SQLStatementType::UPDATE && i == 0) {
            i = read_one(i);
        } else {
            ++i;
        }
    }
    return tables;
}

std::string_view _sql_kind_of(const SqlTokens& tokens) {
    // An empty token list gives an empty word here, which falls through to UNKNOWN.
    const std::string first = upper_at_top(tokens, 0);
    if (first == "DECLARE") {
        // DECLARE name [options] CURSOR ... / DECLARE name TABLE (...): the first of the two
        // words at the top level after the declared name decides.
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            const std::string word = upper_at_top(tokens, i);
            if (word == "CURSOR") return SQLStatementType::DECLARE_CURSOR;
            if (word == "TABLE") return SQLStatementType::DECLARE_TABLE;
        }
        return SQLStatementType::UNKNOWN;
    }
    static constexpr std::array<std::string_view, 13> VERB_KINDS = {
        SQLStatementType::FETCH,  SQLStatementType::OPEN_CURSOR, SQLStatementType::CLOSE_CURSOR,
        SQLStatementType::SELECT, SQLStatementType::INSERT,      SQLStatementType::UPDATE,
        SQLStatementType::DELETE, SQLStatementType::COMMIT,      SQLStatementType::ROLLBACK,
        SQLStatementType::PREPARE, SQLStatementType::EXECUTE,    SQLStatementType::INCLUDE,
        SQLStatementType::WHENEVER};
    // The constant's own text is compared with the first token, so a kind can be listed only if
    // that text is the statement's leading word in upper case.
    for (std::string_view kind : VERB_KINDS) {
        if (first == kind) return kind;
    }
    return SQLStatementType::UNKNOWN;
}

FetchPhrase _read_fetch_phrase(const SqlTokens& tokens) {
    FetchPhrase phrase;
    if (upper_at_top(tokens, 0) != "FETCH") return phrase;
    // i marks the next unread token, and each step below moves it only past words it recognises.
    // FETCH ABSOLUTE -5 FROM C1 is read as direction ABSOLUTE, sign, 5, FROM, then cursor C1.
    std::size_t i = 1;
    auto word = [&](std::size_t k) { return upper_at_top(tokens, k); };
    // ABSOLUTE / RELATIVE take a host variable or a signed integer constant.
    auto skip_position_operand = [&] {
        // The tokenizer splits a sign from its number, so -5 takes two steps.
        if (i < tokens.size() && (tokens[i].text == "+" || tokens[i].text == "-")) ++i;
        // FROM is itself a word, so it is excluded here; otherwise a missing operand would make
        // this step swallow it.
        if (i < tokens.size() && tokens[i].depth == 0 && word(i) != "FROM" &&
            (tokens[i].text.starts_with(':') || _is_sql_word(tokens[i].text)))
            ++i;
    };
    auto read_absolute_relative = [&] {
        const std::string w = word(i);
        if (w != "ABSOLUTE" && w != "RELATIVE") return false;
        phrase.direction = w;
        ++i;
        skip_position_operand();
        return true;
    };

    if (word(i) == "INSENSITIVE" || word(i) == "SENSITIVE") ++i;
    if (word(i) == "WITH" && word(i + 1) == "CONTINUE") i += 2;
    const std::string w = word(i);
    if (w == "NEXT" || w == "PRIOR" || w == "FIRST" || w == "LAST" || w == "CURRENT") {
        phrase.direction = w;
        ++i;
        if (word(i) == "ROWSET") ++i;
    } else if (w == "BEFORE" || w == "AFTER") {
        phrase.direction = w;
        ++i;
    } else if (w == "ROWSET") {
        // ROWSET is not stored as the direction; for ROWSET STARTING AT ABSOLUTE 5 the direction
        // becomes ABSOLUTE.
        ++i;
        if (word(i) == "STARTING") ++i;
        if (word(i) == "AT") ++i;
        read_absolute_relative();
    } else {
        read_absolute_relative();
    }
    if (word(i) == "FROM") ++i;
    // With no cursor name before INTO or USING, the cursor stays unset instead of taking the
    // keyword.
    if (is_top_word(tokens, i) && word(i) != "INTO" && word(i) != "USING") {
        phrase.cursor = tokens[i].text;
        ++i;
    }
    // The search goes on past other clauses, so in FETCH C1 INTO :X FOR 10 ROWS it still finds 10.
    // The first FOR with ROW or ROWS two tokens later ends it, and a count that does not parse as
    // an integer leaves row_count untouched.
    for (; i + 2 < tokens.size(); ++i) {
        if (word(i) == "FOR" && (word(i + 2) == "ROWS" || word(i + 2) == "ROW")) {
            if (auto count = support::parse_int(tokens[i + 1].text)) phrase.row_count = count;
            break;
        }
    }
    return phrase;
}

}  // namespace detail::embedquery
}  // namespace ferrowick::models
