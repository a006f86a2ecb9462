/*
 * Reads what COBOL statement parsers have in common from a token stream: keywords, operands,
 * optional phrases, nested statements and the clause bodies made of them. Phrases and operands are
 * matched by peeking and consumed only once they fit, though layout before them may already be
 * skipped. A clause body runs the registry's parsers in a loop, and these can come back here for
 * deeper statements, until a stop word, NOT, a scope terminator, a period or an apparent paragraph
 * header. Registry, host and known data names come from the stream's context; without a host,
 * reports go to the log. Word lookups expect upper case.
 */
#include "ferrowick/parsers/statements/_utils.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>

#include "ferrowick/core/registry.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.parsers.statements._utils");
    return logger;
}

// Statements nested inside one another (IF in IF ...) beyond this depth are refused.
constexpr int MAX_NESTING_DEPTH = 200;

// Look-ahead window of the paragraph-name test.
constexpr std::int64_t BOUNDARY_WINDOW = 10;

// The reserved word that the lexer gives the kind `kind` (the first of the table when several
// do); the empty text for a kind that no word has.
std::string_view keyword_text(TokenType kind) {
    // Indexed by the kind's value; the first word of the table wins, as an insertion that
    // keeps an existing entry would have it.
    static const std::array<std::string_view, TOKEN_TYPE_COUNT + 1> texts = [] {
        // Kinds are numbered from 1 up to TOKEN_TYPE_COUNT, so the array has one slot more than
        // the count. Slots that no word fills stay empty views, which is what the function returns
        // for a kind without a word. The entries are views, so the keyword texts must outlive this
        // table.
        std::array<std::string_view, TOKEN_TYPE_COUNT + 1> by_kind{};
        for (const auto& [word, type] : detail::CobolLexerPure::KEYWORDS()) {
            const auto index = static_cast<std::size_t>(type);
            if (index < by_kind.size() && by_kind[index].empty()) by_kind[index] = word;  // no keyword is empty
        }
        return by_kind;
    }();
    const auto index = static_cast<std::size_t>(kind);
    return index < texts.size() ? texts[index] : std::string_view();
}

// `keyword_of(token) == word` for an upper-case `word` that is not empty, compared in place.
bool is_keyword(const Token& token, std::string_view word) { return !is_literal(token.type) && word_is(token, word); }

// The first token at or after `offset` that is no layout token, and its offset.
const Token* first_meaningful(const core::ITokenStream& stream, std::int64_t& offset, std::int64_t limit) {
    // On success `offset` is left on the token found, so a caller goes on from `offset + 1`. The
    // limit is exclusive, and a null result does not tell the end of the stream from a window that
    // held nothing but layout.
    for (; offset < limit; ++offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr) return nullptr;
        if (!is_layout(token->type)) return token;
    }
    return nullptr;
}

// The host of a context, or nullptr.
core::IHostParser* host_of(core::ParseContext* context) { return context == nullptr ? nullptr : context->host; }

// Records the error on the host; true when the host took it.
bool record_error(core::ParseContext* context, const plugins::ParseError& error) {
    core::IHostParser* host = host_of(context);
    if (host != nullptr && host->has_add_error()) {
        host->add_error(error);
        return true;
    }
    // Without a host that takes errors the message still reaches the log, and the false result
    // tells `report_or_raise` that nobody has recorded it.
    log().warning(error.message());
    return false;
}

plugins::ParseError make_error(core::ParseContext* context, const std::string& message,
                               const models::SourceLocation& location) {
    // The host may build the error itself; the plain error is the fallback for a null context, a
    // missing host or a host without that ability. Nothing is recorded here, so the caller has to
    // pass the result on to `record_error`.
    core::IHostParser* host = host_of(context);
    if (host != nullptr && host->has_create_error()) return host->create_error(message, &location);
    return plugins::ParseError(message, location);
}

// Reads one clause body through `collect_clause_stmts` with the scope terminator as a stop.
std::vector<models::NodePtr> clause_body(core::ITokenStream& stream, std::string_view end_word) {
    // `stop` has to stay alive through the call because the array holds a view of it. An empty
    // `end_word` gives a span of length 0, so that an empty text is never among the stop words;
    // the body then ends only on the stops built into `collect_clause_body`.
    const UpperWord stop(end_word);
    const std::string_view stops[] = {stop.view()};
    return collect_clause_stmts_before(stream, std::span(stops, end_word.empty() ? 0 : 1));
}

// Consumes `words` (upper case) in order, layout between them skipped, when all of them stand
// next, the ones marked optional allowed to be missing. Consumes nothing otherwise.
struct PhraseWord {
    const char* word;
    bool optional;
};
// With ON optional before SIZE and ERROR, and the tokens SIZE, a space, ERROR next, ON does not
// match and leaves the offset at 0, SIZE moves it to 1 and ERROR, found at 2, moves it to 3. Three
// tokens are then consumed, the space included. Layout after the last word stays in the stream.
bool consume_phrase(core::ITokenStream& stream, std::initializer_list<PhraseWord> words) {
    // Look first, so that a phrase that does not match consumes nothing.
    std::int64_t offset = 0;
    std::vector<std::int64_t> taken;
    for (const PhraseWord& phrase_word : words) {
        std::int64_t at = offset;
        const Token* token = first_meaningful(stream, at, offset + BOUNDARY_WINDOW);
        if (token != nullptr && is_keyword(*token, phrase_word.word)) {
            offset = at + 1;
        } else if (!phrase_word.optional) {
            return false;
        }
    }
    for (std::int64_t i = 0; i < offset; ++i) stream.consume();
    // An offset of 0 here means that every word was optional and none was found, which counts as
    // no match.
    return offset > 0;
}

}  // namespace

// ---------------------------------------------------------------- word sets

const KeywordSet& STATEMENT_KEYWORDS() {
    // The list of verbs is expanded twice over from one definition file: entries with a parser
    // give all their words, unsupported verbs their single word. A verb added there therefore also
    // reaches the token kinds and the boundary words derived from this set, and an unsupported
    // verb still ends the operands of the statement before it.
    static const KeywordSet words = {
#define STATEMENT_PARSER(Parser, ...) __VA_ARGS__,
#define UNSUPPORTED_VERB(word) word,
#include "ferrowick/parsers/statements/verbs.def"
    };
    return words;
}

const TokenTypeSet& STATEMENT_TOKEN_TYPES() {
    static const TokenTypeSet types = [] {
        // DISPLAY_STMT is the kind of no reserved word, yet a token of it begins a statement.
        TokenTypeSet kinds = {TokenType::DISPLAY_STMT};
        for (const std::string& word : STATEMENT_KEYWORDS()) {
            // A verb without a kind of its own in the lexer's table adds nothing here.
            // `is_statement_boundary` still recognises it, since it looks at the word after the
            // kind.
            if (std::optional<TokenType> kind = detail::CobolLexerPure::KEYWORDS().find(word)) kinds.insert(*kind);
        }
        return kinds;
    }();
    return types;
}

bool is_statement_token_type(TokenType kind) noexcept {
    static const std::bitset<TOKEN_TYPE_COUNT + 1> kinds = [] {
        std::bitset<TOKEN_TYPE_COUNT + 1> table;
        for (const TokenType member : STATEMENT_TOKEN_TYPES()) table.set(static_cast<std::size_t>(member));
        return table;
    }();
    const auto index = static_cast<std::size_t>(kind);
    // The range check comes first because `bitset::test` throws on an index outside the set, and
    // an exception leaving this noexcept function would end the program.
    return index < kinds.size() && kinds.test(index);
}

const KeywordSet& SCOPE_TERMINATORS() {
    static const KeywordSet words = {
        "END-ACCEPT", "END-ADD", "END-CALL", "END-COMPUTE", "END-DELETE", "END-DISPLAY", "END-DIVIDE",
        "END-EVALUATE", "END-EXEC", "END-IF", "END-INVOKE", "END-JSON", "END-MULTIPLY", "END-PERFORM",
        "END-READ", "END-RECEIVE", "END-RETURN", "END-REWRITE", "END-SEARCH", "END-SET", "END-START",
        "END-STRING", "END-SUBTRACT", "END-UNSTRING", "END-WRITE", "END-XML",
    };
    return words;
}

namespace {
// A word set of views of the texts of `words`, which live as long as the process.
WordSet word_set_of(const KeywordSet& words) { return WordSet(std::vector<std::string_view>(words.begin(), words.end())); }
}  // namespace

bool is_scope_terminator(std::string_view word) {
    static const WordSet words = word_set_of(SCOPE_TERMINATORS());
    // The prefix test turns away most words before the lookup. It relies on each entry of
    // SCOPE_TERMINATORS starting with END-; a terminator added without that prefix would never be
    // recognised here.
    return word.starts_with("END-") && words.contains(word);
}

bool is_statement_keyword_word(std::string_view word) {
    static const WordSet words = word_set_of(STATEMENT_KEYWORDS());
    return words.contains(word);
}

bool is_control_flow_boundary(std::string_view word) {
    static const WordSet words = word_set_of(CONTROL_FLOW_BOUNDARIES());
    return words.contains(word);
}

bool contains_word(const KeywordSet& words, std::string_view word) {
    if (words.empty()) return false;
    // The set is keyed by strings, so the view has to be copied into one before the lookup.
    // Keeping the buffer per thread reuses its capacity from call to call and lets threads look up
    // words at the same time. The comparison is exact, so `word` must have the same case as the
    // entries.
    thread_local std::string text;
    text.assign(word);
    return words.count(text) != 0;
}

const KeywordSet& CONTROL_FLOW_BOUNDARIES() {
    static const KeywordSet words =
        {"ELSE", "WHEN", "THEN", "END-IF", "END-EVALUATE", "END-PERFORM", "END-SEARCH"};
    return words;
}

const TokenTypeSet& ARITHMETIC_OPERAND_TOKEN_TYPES() {
    static const TokenTypeSet types = [] {
        TokenTypeSet kinds;
        // The set is filled by asking the predicate about each kind from 1 to TOKEN_TYPE_COUNT
        // inclusive, so the two cannot disagree when the predicate changes.
        for (std::size_t value = 1; value <= TOKEN_TYPE_COUNT; ++value) {
            const auto kind = static_cast<TokenType>(value);
            if (is_arithmetic_operand_token_type(kind)) kinds.insert(kind);
        }
        return kinds;
    }();
    return types;
}

// ---------------------------------------------------------------- tokens

models::SourceLocation token_location(const Token* token) {
    return token == nullptr ? models::SourceLocation(0, 0) : token->location.source();
}
models::SourceLocation token_location(const Token& token) { return token.location; }

std::string token_value_upper(const Token* token) {
    return token == nullptr ? std::string() : token_value_upper(*token);
}
std::string token_value_upper(const Token& token) {
    return token.value.empty() ? std::string() : support::upper(token.value);
}

std::optional<models::Division> division_of_token(const Token& token) {
    using models::Division;
    // The first code point upper-cases on its own: an ASCII first letter that begins no header
    // word settles the answer. An ASCII value keeps its length when upper-cased and the header
    // words differ in length, so the length names the one word to compare. Other values take
    // the full mapping.
    const std::string_view text = token.value;
    if (text.empty() || is_literal(token.type)) return std::nullopt;
    if (static_cast<unsigned char>(text.front()) < 0x80 && detail::DIVISION_FIRST.find(text.front()) == std::string_view::npos) {
        return std::nullopt;
    }
    if (!support::is_ascii(text)) return models::division_of_word(support::upper(text));
    std::string_view word;
    Division division{};
    // For the value Date the length 4 selects DATA, and `word_is` then refuses it; Data has the
    // same length and gives the DATA division. No value is compared with more than one word, and a
    // length outside the cases is no header word at all.
    switch (text.size()) {
        case 2: word = "ID", division = Division::IDENTIFICATION; break;
        case 4: word = "DATA", division = Division::DATA; break;
        case 9: word = "PROCEDURE", division = Division::PROCEDURE; break;
        case 11: word = "ENVIRONMENT", division = Division::ENVIRONMENT; break;
        case 14: word = "IDENTIFICATION", division = Division::IDENTIFICATION; break;
        default: return std::nullopt;
    }
    if (!word_is(token, word)) return std::nullopt;
    return division;
}

std::string literal_operand_text(const Token& token) {
    if (token.type != TokenType::STRING_LITERAL) return token.value;
    // The raw text is preferred when there is one. Otherwise the literal is rebuilt in double
    // quotes with inner double quotes doubled, so the value say "hi" becomes "say ""hi""", and a
    // reader of the operand text can still tell a literal from a name.
    if (token.raw_value && !token.raw_value->empty()) return *token.raw_value;
    std::string text = "\"";
    for (char c : token.value) {
        text += c;
        if (c == '"') text += '"';
    }
    text += '"';
    return text;
}

std::string strip_quotes(std::string_view text) { return std::string(support::strip_view(text, "\"'")); }

// ---------------------------------------------------------------- stream look-ahead

const Token* peek_token(const core::ITokenStream& token_stream) { return token_stream.peek(0); }

std::string peek_value_upper(const core::ITokenStream& token_stream) {
    return token_value_upper(token_stream.peek(0));
}

bool matches_keyword(const core::ITokenStream& token_stream, TokenType kind) {
    return matches_keyword(token_stream, kind, keyword_text(kind));
}

bool matches_keyword(const core::ITokenStream& token_stream, TokenType kind, std::string_view word) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr) return false;
    if (token->type == kind) return true;
    // Literals are kept out so that a quoted word is not taken for the keyword it spells. The word
    // is compared as well as the kind, because a token may carry the keyword's text under another
    // kind.
    return !is_literal(token->type) && !token->value.empty() && word_is(*token, word);
}

// The widest of the three skippers, as it also takes semicolons, which COBOL treats as separators.
// `skip_line_layout` stops at a semicolon but passes comments, and `_skip_newlines` stops at both,
// so swapping one for another changes which tokens the caller gets to see.
void skip_whitespace(core::ITokenStream& token_stream) {
    for (const Token* token = token_stream.peek(0);
         token != nullptr && (is_layout(token->type) || token->type == TokenType::SEMICOLON);
         token = token_stream.peek(0)) {
        token_stream.consume();
    }
}

bool is_line_layout_token(const Token& token) noexcept {
    return token.type == TokenType::NEWLINE || token.type == TokenType::WHITESPACE || token.type == TokenType::COMMENT;
}

void skip_line_layout(core::ITokenStream& token_stream) {
    for (const Token* token = token_stream.peek(0); token != nullptr && is_line_layout_token(*token);
         token = token_stream.peek(0)) {
        token_stream.consume();
    }
}

void _skip_newlines(core::ITokenStream& token_stream) {
    for (const Token* token = token_stream.peek(0);
         token != nullptr && (token->type == TokenType::NEWLINE || token->type == TokenType::WHITESPACE);
         token = token_stream.peek(0)) {
        token_stream.consume();
    }
}

// Looks at the very next token only. A period behind a space or a line break is not seen, so
// callers that allow layout there must skip it first.
bool consume_period(core::ITokenStream& token_stream) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr || token->type != TokenType::PERIOD) return false;
    token_stream.consume();
    return true;
}

bool consume_end_keyword_and_period(core::ITokenStream& token_stream, std::string_view end_word) {
    skip_whitespace(token_stream);
    const Token* token = token_stream.peek(0);
    // Without the end word a period can still close the statement, so it is consumed here too, and
    // the false result says only that the end word was missing. Any other token stays for the
    // caller, but the layout before it is gone in both cases.
    if (token == nullptr || keyword_word(*token).view() != UpperWord(end_word).view()) {
        consume_period(token_stream);
        return false;
    }
    token_stream.consume();
    skip_whitespace(token_stream);
    consume_period(token_stream);
    return true;
}

bool consume_key_is(core::ITokenStream& token_stream) {
    skip_whitespace(token_stream);
    const Token* token = token_stream.peek(0);
    if (token == nullptr || !is_keyword(*token, "KEY")) return false;
    token_stream.consume();
    skip_whitespace(token_stream);
    const Token* is = token_stream.peek(0);
    if (is != nullptr && is_keyword(*is, "IS")) {
        token_stream.consume();
        skip_whitespace(token_stream);
    }
    return true;
}

// The result has three cases: nullopt when the keyword is not next, an empty string when the
// keyword was consumed but no operand follows, and the operand's text otherwise. A caller that
// tests only for a value cannot tell the last two apart.
std::optional<std::string> consume_keyword_and_operand(core::ITokenStream& token_stream, std::string_view word) {
    _skip_newlines(token_stream);
    const Token* token = token_stream.peek(0);
    if (token == nullptr || keyword_word(*token).view() != UpperWord(word).view()) return std::nullopt;
    token_stream.consume();
    _skip_newlines(token_stream);
    return consume_operand_text(token_stream, false).value_or(std::string());
}

namespace {
// The loop of both `consume_optional_subscript` forms; `take(token)` receives each token's text.
template <class Take>
void consume_subscript_group(core::ITokenStream& token_stream, const Take& take) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr || token->type != TokenType::LEFT_PAREN) return;
    std::int64_t depth = 0;
    while (!token_stream.is_empty()) {
        const Token* next = token_stream.peek(0);
        if (next == nullptr || next->type == TokenType::EOF_) break;
        // For ( I ( 2 ) ) the depth runs 1, 1, 2, 2, 1, 0, and the loop ends just after the
        // parenthesis that brings it to 0. The parentheses themselves are passed to `take`, layout
        // is not, and a group that is never closed ends at the end of the stream. `take` runs
        // before the token is consumed.
        if (next->type == TokenType::LEFT_PAREN) ++depth;
        if (next->type == TokenType::RIGHT_PAREN) --depth;
        if (!is_layout(next->type)) take(*next);
        token_stream.consume();
        if (depth == 0) break;
    }
}
}  // namespace

void consume_optional_subscript(core::ITokenStream& token_stream, std::vector<std::string>& parts) {
    consume_subscript_group(token_stream, [&](const Token& token) { parts.push_back(literal_operand_text(token)); });
}

void consume_optional_subscript_into(core::ITokenStream& token_stream, std::string& text) {
    consume_subscript_group(token_stream, [&](const Token& token) {
        if (token.type == TokenType::STRING_LITERAL) {
            append_piece(text, literal_operand_text(token));
        } else {
            append_piece(text, token.value);
        }
    });
}

// Each return of nullopt comes before the first consume, so a failed call leaves the stream as it
// was and the caller can try something else. Layout is not skipped at the start: a newline in
// front of the operand means no operand.
std::optional<std::string> consume_operand_text(core::ITokenStream& token_stream, bool keep_qualifiers) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr) return std::nullopt;
    if (token->type == TokenType::PLUS || token->type == TokenType::MINUS) {
        // The number must follow its sign directly, and the two are joined without a space, so -
        // and 5 give -5. Level numbers are accepted as well, since a small integer may reach this
        // point under that kind. A sign without a number is left in the stream.
        const Token* number = token_stream.peek(1);
        if (number != nullptr && !number->value.empty() &&
            (number->type == TokenType::NUMERIC_LITERAL || number->type == TokenType::LEVEL_NUMBER)) {
            std::string text = token->value + number->value;
            token_stream.consume();
            token_stream.consume();
            return text;
        }
        return std::nullopt;
    }
    if (token->value.empty()) return std::nullopt;
    if (token->type == TokenType::STRING_LITERAL) return literal_operand_text(token_stream.consume());
    // The keyword tests of `keyword_of`: never on a literal.
    const bool keyword = !is_literal(token->type);
    // ALL literal (a figurative repetition).
    if (keyword && word_is(*token, "ALL")) {
        const Token* literal = token_stream.peek(1);
        if (literal != nullptr && literal->type == TokenType::STRING_LITERAL) {
            std::string text = token->value + " " + literal_operand_text(*literal);
            token_stream.consume();
            token_stream.consume();
            return text;
        }
    }
    std::vector<std::string> parts;
    if (keyword && word_is(*token, "FUNCTION")) {
        const Token* function_name = token_stream.peek(1);
        if (function_name == nullptr || function_name->value.empty() || is_layout(function_name->type) ||
            function_name->type == TokenType::PERIOD) {
            return std::nullopt;
        }
        parts.push_back(token->value);
        parts.push_back(function_name->value);
        token_stream.consume();
        token_stream.consume();
        consume_optional_subscript(token_stream, parts);
    } else {
        if (!is_arithmetic_operand_token_type(token->type)) return std::nullopt;
        if (is_statement_boundary(*token)) return std::nullopt;
        const Token& first = token_stream.consume();
        // Figures and other operands that are no identifiers stand alone; a parenthesis or an OF
        // after them stays for the caller.
        if (first.type != TokenType::IDENTIFIER) return first.value;
        // A plain name, the usual operand: no group or qualifier follows, nothing to join.
        if (const Token* next = token_stream.peek(0);
            next == nullptr || (next->type != TokenType::LEFT_PAREN && next->type != TokenType::OF && next->type != TokenType::IN)) {
            return first.value;
        }
        parts.push_back(first.value);
        consume_optional_subscript(token_stream, parts);
    }
    // Qualifiers (OF / IN name) and further groups (reference modification).
    for (;;) {
        const Token* next = token_stream.peek(0);
        if (next == nullptr) break;
        if (next->type == TokenType::LEFT_PAREN) {
            std::vector<std::string> group;
            // `next` is an opening parenthesis, so at least one token is consumed and the loop
            // moves on. The group directly after the name was already kept above, so for WS-A ( 1
            // ) ( 2 : 3 ) the result is WS-A ( 1 ) without `keep_qualifiers` and the whole text
            // with it. The later group is consumed either way.
            consume_optional_subscript(token_stream, group);
            if (keep_qualifiers) parts.insert(parts.end(), group.begin(), group.end());
            continue;
        }
        if (next->type != TokenType::OF && next->type != TokenType::IN) break;
        const Token* qualifier = token_stream.peek(1);
        // OF or IN without an identifier after it is no qualifier, so both tokens stay in the
        // stream and the operand ends before them.
        if (qualifier == nullptr || qualifier->type != TokenType::IDENTIFIER || qualifier->value.empty()) break;
        if (keep_qualifiers) {
            parts.push_back(next->value);
            parts.push_back(qualifier->value);
        }
        token_stream.consume();
        token_stream.consume();
    }
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// ---------------------------------------------------------------- boundaries

bool is_statement_boundary(const Token* token) { return token != nullptr && is_statement_boundary(*token); }

bool is_statement_boundary(const Token& token) {
    // The end of the stream counts as a boundary, while the pointer form answers false for null.
    // The kind tests come first as they need no word; the word table then catches verbs that
    // arrive under another kind, along with terminators, ELSE and WHEN.
    if (token.type == TokenType::PERIOD || token.type == TokenType::EOF_) return true;
    if (is_statement_token_type(token.type)) return true;
    // The words that end a statement's operands, looked up at once: the verbs, the scope
    // terminators, ELSE and WHEN.
    static const WordSet boundary_words = [] {
        std::vector<std::string_view> words(STATEMENT_KEYWORDS().begin(), STATEMENT_KEYWORDS().end());
        for (const std::string& terminator : SCOPE_TERMINATORS()) {
            if (!STATEMENT_KEYWORDS().contains(terminator)) words.emplace_back(terminator);
        }
        for (const std::string_view word : {"ELSE", "WHEN"}) {
            if (!STATEMENT_KEYWORDS().contains(std::string(word))) words.push_back(word);
        }
        return WordSet(std::move(words));
    }();
    const UpperWord word = keyword_word(token);
    return !word.empty() && boundary_words.contains(word);
}

bool looks_like_paragraph_boundary(const core::ITokenStream& token_stream) {
    std::int64_t offset = 0;
    const Token* name = first_meaningful(token_stream, offset, BOUNDARY_WINDOW);
    if (name == nullptr || name->value.empty()) return false;
    // COBOL allows procedure names made only of digits, so 100 followed by a period may be a
    // header, while a number such as 1.5 fails the digit test.
    const bool is_name = name->type == TokenType::IDENTIFIER ||
                         ((name->type == TokenType::NUMERIC_LITERAL || name->type == TokenType::LEVEL_NUMBER) &&
                          support::is_digit_text(name->value));
    if (!is_name) return false;

    // The header's period, or SECTION and its period: the cheapest test that most names fail,
    // so it comes before the word look-ups.
    std::int64_t next_offset = offset + 1;
    // The window is counted from the name, not from the start of the look: with the name at offset
    // 2 the period or SECTION must be found at offsets 3 to 11, and the period after SECTION must
    // lie within the same range.
    const Token* next = first_meaningful(token_stream, next_offset, offset + BOUNDARY_WINDOW);
    if (next == nullptr) return false;
    if (next->type != TokenType::PERIOD) {
        if (!is_keyword(*next, "SECTION")) return false;
        std::int64_t period_offset = next_offset + 1;
        const Token* period = first_meaningful(token_stream, period_offset, offset + BOUNDARY_WINDOW);
        if (period == nullptr || period->type != TokenType::PERIOD) return false;
    }
    const UpperWord word(name->value);
    if (is_statement_keyword_word(word) || is_scope_terminator(word)) return false;

    // A procedure name starts its line: a trailing operand on the line of the statement
    // ("DISPLAY WS-A.") is no paragraph header.
    const Token* previous = token_stream.peek(-1);
    if (previous != nullptr && previous->location.line > 0 && name->location.line > 0 &&
        previous->location.line == name->location.line) {
        return false;
    }
    // Fixed-format source: procedure names start in Area A.
    if (token_stream.fixed_format() && name->location.column > 0) {
        // Area A covers columns 8 to 11, counted from 1. A name at column 12 or beyond lies in
        // Area B and is read as part of a statement.
        const std::int64_t column = name->location.column;
        if (column < 8 || column > 11) return false;
    }
    // Asked last, as the context may make the name set on this first question.
    const core::ParseContext* context = get_parse_context(token_stream);
    // A data name alone on its line before a period, such as the last operand of a MOVE written
    // over several lines, has the shape of a header. The known data names settle that case;
    // without a context or a name set, the shape alone decides and the answer is yes.
    return context == nullptr || !context->known_data_names || !contains_word(*context->known_data_names, word);
}

void warn_paragraph_boundary_swallowed(core::ITokenStream& token_stream) {
    // Repeats the first look of `looks_like_paragraph_boundary` to find the same name, so it must
    // be called before that name is consumed. It only reports and leaves the stream in place.
    std::int64_t offset = 0;
    const Token* name = first_meaningful(token_stream, offset, BOUNDARY_WINDOW);
    std::string message = "Possible missing period before '";
    message += name == nullptr ? std::string() : name->value;
    message += "': it looks like a paragraph name, so the statement before it was ended there";
    if (name != nullptr) {
        report_warning(get_parse_context(token_stream), message, name->location);
    } else {
        report_warning(get_parse_context(token_stream), message);
    }
}

// ---------------------------------------------------------------- context and reporting

core::ParseContext* get_parse_context(const core::ITokenStream& token_stream) { return token_stream.context(); }

core::StatementParserRegistry* get_registry(const core::ITokenStream& token_stream) {
    core::ParseContext* context = token_stream.context();
    return context == nullptr ? nullptr : context->registry;
}

void report_parse_error(core::ParseContext* context, const std::string& message,
                        const models::SourceLocation& location) {
    record_error(context, make_error(context, message, location));
}

void report_or_raise(core::ParseContext* context, const std::string& message,
                     const models::SourceLocation& location) {
    plugins::ParseError error = make_error(context, message, location);
    // The error is recorded before the mode is looked at, and the thrown copy carries whether the
    // host took it. In any other mode, and without a host, the function returns normally, so
    // callers need a way to go on after the call.
    const bool recorded = record_error(context, error);
    core::IHostParser* host = host_of(context);
    if (host != nullptr && host->error_recovery() == plugins::ErrorRecoveryMode::FAIL_FAST) {
        error._already_recorded = recorded;
        throw error;
    }
}

void report_warning(core::ParseContext* context, const std::string& message) {
    core::IHostParser* host = host_of(context);
    if (host != nullptr && host->has_add_warning()) {
        host->add_warning(message);
    } else {
        log().warning(message);
    }
}

void report_warning(core::ParseContext* context, const std::string& message, const models::SourceLocation& location) {
    core::IHostParser* host = host_of(context);
    if (host != nullptr && host->has_add_warning()) {
        host->add_warning_at(location, core::DiagnosticKind::OTHER, {}, message);
    } else {
        log().warning(message);
    }
}

// ---------------------------------------------------------------- nested statements

models::NodePtr try_parse_nested_statement(core::ITokenStream& token_stream) {
    skip_whitespace(token_stream);
    const Token* start = token_stream.peek(0);
    if (start == nullptr || start->type == TokenType::EOF_) return nullptr;
    core::StatementParserRegistry* registry = get_registry(token_stream);
    if (registry == nullptr) return nullptr;
    core::IStatementParser* parser = registry->find_parser(token_stream);
    if (parser == nullptr) return nullptr;

    // Nested statements recurse through their parsers: bound the depth (of this thread's parse).
    thread_local int depth = 0;
    // The destructor also runs when a parser throws, so an error deep inside does not leave the
    // counter raised for later parses on the same thread. The count goes up before the test: 200
    // nested calls are accepted and the 201st throws.
    struct DepthGuard {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;
    if (depth > MAX_NESTING_DEPTH) {
        throw NestingLimitError("Statements nested deeper than " + std::to_string(MAX_NESTING_DEPTH) + " levels",
                                start->location);
    }
    models::NodePtr node = parser->parse(token_stream, get_parse_context(token_stream));
    // A parser that consumed nothing made no progress: treat it as no parse, so that the
    // clause-body loops of the callers always end.
    if (token_stream.peek(0) == start) return nullptr;
    return node;
}

bool period_consumed_last(const core::ITokenStream& token_stream) {
    // Walks back from the token consumed last over layout, so a period followed by a skipped
    // newline still counts. The walk ends with false when there is nothing earlier in the stream.
    for (std::int64_t offset = -1;; --offset) {
        const Token* token = token_stream.peek(offset);
        if (token == nullptr) return false;
        if (!is_layout(token->type)) return token->type == TokenType::PERIOD;
    }
}

namespace {

// The loop of `collect_clause_stmts`; `is_stop(word)` tells the caller's stop words.
template <class IsStop>
std::vector<models::NodePtr> collect_clause_body(core::ITokenStream& token_stream, const IsStop& is_stop) {
    std::vector<models::NodePtr> statements;
    while (!token_stream.is_empty()) {
        skip_whitespace(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_ || token->type == TokenType::PERIOD) break;
        const UpperWord word = keyword_word(*token);
        // NOT stops each body because it begins the opposite phrase, such as NOT ON SIZE ERROR
        // after ON SIZE ERROR, which the clause readers look for next. The stop token is not
        // consumed, so the caller finds it at the front of the stream.
        if (!word.empty() && (is_stop(word.view()) || word == "NOT" || is_scope_terminator(word) ||
                              is_control_flow_boundary(word))) {
            break;
        }
        if (looks_like_paragraph_boundary(token_stream)) break;
        if (models::NodePtr statement = try_parse_nested_statement(token_stream)) {
            statements.push_back(std::move(statement));
            // Without this test a nested statement that took the period itself would let the loop
            // run on and collect the next sentence's statements into this clause.
            if (period_consumed_last(token_stream)) break;  // the sentence, and the body, ended
            continue;
        }
        // No parser takes the token: drop it and go on with the body.
        if (token_stream.peek(0) == token) token_stream.consume();
    }
    return statements;
}

}  // namespace

std::vector<models::NodePtr> collect_clause_stmts(core::ITokenStream& token_stream, const KeywordSet& stop_words) {
    return collect_clause_body(token_stream, [&](std::string_view word) { return contains_word(stop_words, word); });
}

std::vector<models::NodePtr> collect_clause_stmts_before(core::ITokenStream& token_stream,
                                                        std::span<const std::string_view> stop_words) {
    return collect_clause_body(token_stream, [&](std::string_view word) {
        return std::find(stop_words.begin(), stop_words.end(), word) != stop_words.end();
    });
}

// ---------------------------------------------------------------- clause readers

void parse_size_error_clauses(core::ITokenStream& token_stream, models::statements::CobolStatement& statement) {
    using models::statements::ClauseName;
    // For ON SIZE ERROR, a body, NOT ON SIZE ERROR, a body and END-ADD, the first round stops at
    // NOT, the second at END-ADD, and the third matches no phrase and returns with END-ADD
    // unconsumed. The order of the phrases does not matter. After four phrases the loop ends, and
    // a fifth would stay in the stream.
    for (int guard = 0; guard < 4; ++guard) {
        skip_whitespace(token_stream);
        if (consume_phrase(token_stream, {{"ON", true}, {"SIZE", false}, {"ERROR", false}})) {
            statement._set_clause(ClauseName::ON_SIZE_ERROR, clause_body(token_stream, ""));
        } else if (consume_phrase(token_stream, {{"NOT", false}, {"ON", true}, {"SIZE", false}, {"ERROR", false}})) {
            statement._set_clause(ClauseName::NOT_ON_SIZE_ERROR, clause_body(token_stream, ""));
        } else {
            return;
        }
        // A period ends the whole statement, so a phrase after it belongs to something else and
        // must not be attached here.
        if (period_consumed_last(token_stream)) return;
    }
}

void parse_invalid_key_clauses(core::ITokenStream& token_stream, models::statements::CobolStatement& statement,
                               std::string_view end_word) {
    using models::statements::ClauseName;
    for (int guard = 0; guard < 4; ++guard) {
        skip_whitespace(token_stream);
        // The two phrases differ in their first required word, so testing INVALID before NOT
        // cannot take one for the other. KEY may be left out in both.
        if (consume_phrase(token_stream, {{"INVALID", false}, {"KEY", true}})) {
            statement._set_clause(ClauseName::INVALID_KEY_CLAUSE, clause_body(token_stream, end_word));
        } else if (consume_phrase(token_stream, {{"NOT", false}, {"INVALID", false}, {"KEY", true}})) {
            statement._set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, clause_body(token_stream, end_word));
        } else {
            return;
        }
        if (period_consumed_last(token_stream)) return;
    }
}

ArithmeticOperands parse_arithmetic_operands(core::ITokenStream& token_stream, const KeywordSet& stop_words) {
    ArithmeticOperands result;
    while (!token_stream.is_empty()) {
        _skip_newlines(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        const UpperWord word = keyword_word(*token);
        // For A , 5 TO B with TO as a stop word the result holds the operands A and 5 and the stop
        // word TO, which stays in the stream for the caller to consume. The stop test precedes the
        // operand reader, so a stop word is never read as an operand. When the list ends in
        // another way, `stop_word` is left unset.
        if (!word.empty() && contains_word(stop_words, word)) {
            result.stop_word = word.str();
            break;
        }
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
            continue;
        }
        // Groups and qualifiers beyond the first group are consumed but left out of the text. A
        // token that is no operand ends the list without being consumed.
        std::optional<std::string> operand = consume_operand_text(token_stream, false);
        if (!operand) break;
        result.operands.push_back(std::move(*operand));
    }
    return result;
}

// ---------------------------------------------------------------- free-scanning look-ahead

const Token* peek_live(const core::ITokenStream& stream, std::int64_t offset) {
    const Token* token = stream.peek(offset);
    // The end-of-file token is turned into null, so scanning loops need a single test to stop,
    // whether the stream ends with such a token or simply runs out.
    return token == nullptr || token->type == TokenType::EOF_ ? nullptr : token;
}

const Token* next_live(core::ITokenStream& stream) {
    _skip_newlines(stream);
    return peek_live(stream);
}

const Token* peek_operand(const core::ITokenStream& stream) {
    const Token* token = peek_live(stream);
    // A period counts as the end of the operands here, so null means that nothing more belongs to
    // the statement, not that the stream is empty.
    return token == nullptr || token->type == TokenType::PERIOD ? nullptr : token;
}

bool next_word_is(const core::ITokenStream& stream, std::string_view word) {
    const Token* token = peek_live(stream);
    return token != nullptr && word_is(*token, word);
}

bool skip_word(core::ITokenStream& stream, std::string_view word) {
    // Layout before the word is not skipped, but layout and semicolons after it are, so calls can
    // be chained: once the first has matched, the next finds its word directly in front. On a
    // mismatch nothing is consumed.
    if (!next_word_is(stream, word)) return false;
    stream.consume();
    skip_whitespace(stream);
    return true;
}

}  // namespace ferrowick::parsers::statements
