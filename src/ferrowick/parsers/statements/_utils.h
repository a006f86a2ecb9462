#pragma once
// Shared services of the statement parsers: stream look-ahead and skipping, reporting through
// the parse context attached to the stream, nested-statement dispatch through the statement
// registry, clause bodies (ON SIZE ERROR, INVALID KEY, ...), operand scanning and the word
// sets that tell statement verbs, scope terminators and clause boundaries apart.
//
// Conventions of every helper here:
// - Keywords are compared on the token's value upper-cased, in place (`word_is`,
//   `next_word_is`); names and literals keep their text as written.
// - "Layout" tokens (`is_layout`, lexer.h) are WHITESPACE, NEWLINE, COMMENT and CONTINUATION.
//   The front end's stream carries none, but every helper passes them where it skips, so
//   hand-built streams work too.
// - Nothing here consumes past a period unless its comment says so.
// - Without a context or host, errors and warnings go to the logger
//   "ferrowick.parsers.statements._utils" at warning level.

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/core/upperword.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/division.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::core {
class StatementParserRegistry;
}
namespace ferrowick::models::statements {
class CobolStatement;
}

namespace ferrowick::parsers::statements {

/// Upper-cased words that a token's keyword is looked up in; the sets built at run time (stop
/// words of a clause body) own their texts, unlike the lexer's immutable `WordSet`.
using KeywordSet = std::unordered_set<std::string>;
using TokenTypeSet = std::unordered_set<TokenType>;

/// Room reserved for the word texts of a condition or an expression, which are seldom more.
inline constexpr std::size_t SHORT_PHRASE_WORDS = 8;

// ---------------------------------------------------------------- word sets (built once)

/// Every statement verb in upper case, read from the verb table (verbs.def): the verbs with
/// parsers (also those that lex as identifiers, such as XML and JSON), NEXT (of NEXT
/// SENTENCE) and the verbs without a parser (EXHIBIT, NOTE, READY, ...). Holds no condition
/// word and no ELSE, WHEN, THEN or END-x word. A member never names a paragraph.
const KeywordSet& STATEMENT_KEYWORDS();
/// The `TokenType` members of statement verbs: the kinds that the lexer gives the words of
/// STATEMENT_KEYWORDS (MOVE, IF, PERFORM, NEXT, READ, GOTO, ...), and DISPLAY_STMT.
const TokenTypeSet& STATEMENT_TOKEN_TYPES();
/// True when `kind` is in STATEMENT_TOKEN_TYPES, read from a table indexed by kind.
bool is_statement_token_type(TokenType kind) noexcept;
/// Every END-x scope terminator in upper case (END-IF, END-PERFORM, END-READ, END-EXEC, ...).
const KeywordSet& SCOPE_TERMINATORS();
/// True when the upper-cased `word` is in SCOPE_TERMINATORS; a word without the END- prefix
/// is settled without a look-up.
bool is_scope_terminator(std::string_view word);
/// True when the upper-cased `word` is in STATEMENT_KEYWORDS, looked up without building a
/// string.
bool is_statement_keyword_word(std::string_view word);
/// Words that end a clause body or an expression inside an enclosing statement: ELSE, WHEN,
/// THEN and the scope terminators of the conditional statements (END-IF, END-EVALUATE,
/// END-PERFORM, END-SEARCH). Word sets combine by union.
const KeywordSet& CONTROL_FLOW_BOUNDARIES();
/// True when the upper-cased `word` is in CONTROL_FLOW_BOUNDARIES, looked up without building
/// a string.
bool is_control_flow_boundary(std::string_view word);
/// True when `word` is in `words`; asked without a heap allocation per look-up (the text is
/// hashed from a buffer the thread keeps).
bool contains_word(const KeywordSet& words, std::string_view word);
/// True for the token kinds that may be arithmetic operands: IDENTIFIER, NUMERIC_LITERAL,
/// LEVEL_NUMBER, FIGURATIVE_CONSTANT.
constexpr bool is_arithmetic_operand_token_type(TokenType kind) noexcept {
    return kind == TokenType::IDENTIFIER || kind == TokenType::NUMERIC_LITERAL || kind == TokenType::LEVEL_NUMBER ||
           kind == TokenType::FIGURATIVE_CONSTANT;
}
/// Those kinds as a set.
const TokenTypeSet& ARITHMETIC_OPERAND_TOKEN_TYPES();

// ---------------------------------------------------------------- tokens

/// The token's location; SourceLocation(0, 0) for a null token or a token without one.
models::SourceLocation token_location(const Token* token);
models::SourceLocation token_location(const Token& token);
/// The token's value upper-cased; the empty text for a null token or an empty value.
std::string token_value_upper(const Token* token);
std::string token_value_upper(const Token& token);
/// True when the token's value upper-cased is `word` (an upper-case keyword), compared without
/// building the upper-cased copy; false for a null token. Inline: the first letter turns most
/// tokens away before any call.
inline bool word_is(const Token& token, std::string_view word) {
    const std::string_view text = token.value;
    if (!text.empty() && !word.empty()) {
        // An ASCII first letter upper-cases on its own.
        const auto lead = static_cast<unsigned char>(text.front());
        if (lead < 0x80 && support::ascii_upper(text.front()) != word.front()) return false;
    }
    return support::upper_equals(text, word);
}
inline bool word_is(const Token* token, std::string_view word) { return token != nullptr && word_is(*token, word); }
/// A set of ASCII letters, one bit each, given in either case.
class Letters {
public:
    constexpr explicit Letters(std::string_view letters) {
        for (const char letter : letters) bits_ |= std::uint32_t{1} << ((letter | 0x20) - 'a');
    }
    /// Whether the ASCII byte is one of the letters in either case; no other byte is.
    constexpr bool has(unsigned char byte) const noexcept {
        const unsigned lower = byte | 0x20U;  // ASCII letters to lower case
        return lower >= 'a' && lower <= 'z' && ((bits_ >> (lower - 'a')) & 1U) != 0;
    }

private:
    std::uint32_t bits_ = 0;
};
/// Whether the token's value can be a word that begins with one of `letters`: not when its
/// first character is ASCII and none of them in either case. A value that starts with another
/// character can, since upper-casing can turn it into an ASCII letter. Settles most keyword
/// tests before any comparison.
inline bool may_begin_with(const Token& token, Letters letters) {
    if (token.value.empty()) return false;
    const auto first = static_cast<unsigned char>(token.value[0]);
    return first >= 0x80 || letters.has(first);
}
using core::UpperWord;
/// `keyword_of(token)` as an UpperWord: the value upper-cased, empty for a literal.
inline UpperWord keyword_word(const Token& token) {
    return UpperWord(is_literal(token.type) ? std::string_view() : std::string_view(token.value));
}
/// One row of a keyword table: an upper-case word (not empty) and the kind it stands for.
template <class Kind>
struct WordKind {
    std::string_view word;
    Kind kind;
};
/// A keyword table (built at compile time) that indexes its rows by first letter, so that
/// `word_kind` reads only the rows a word can match.
template <class Kind, std::size_t N>
struct WordTable {
    static_assert(N <= 64, "a WordTable indexes its rows in 64-bit masks");
    std::array<WordKind<Kind>, N> rows;
    // Bit i of [c - 'A'] is set when row i begins with the letter c; [26] holds every row that
    // begins with another character.
    std::array<std::uint64_t, 27> rows_by_lead{};

    static constexpr std::size_t lead_slot(char c) noexcept {
        return c >= 'A' && c <= 'Z' ? static_cast<std::size_t>(c - 'A') : 26;
    }
    constexpr explicit WordTable(const std::array<WordKind<Kind>, N>& table) : rows(table) {
        for (std::size_t i = 0; i < N; ++i) rows_by_lead[lead_slot(rows[i].word.front())] |= std::uint64_t{1} << i;
    }
};
/// The kind of the first row whose word the token's value is, upper-cased, whatever the
/// token's kind (literals included); nullopt when it is none of them. Compared in place, as
/// `word_is` does, and only with the rows of the value's first letter.
template <class Kind, std::size_t N>
std::optional<Kind> word_kind(const Token& token, const WordTable<Kind, N>& table) {
    const std::string_view text = token.value;
    const auto by_full_mapping = [&]() -> std::optional<Kind> {
        const std::string upper = support::upper(text);
        for (const WordKind<Kind>& row : table.rows) {
            if (row.word == upper) return row.kind;
        }
        return std::nullopt;
    };
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead >= 0x80) return by_full_mapping();
    // An ASCII first letter upper-cases on its own, so it names the rows to read (in table
    // order). Only a value that is ASCII throughout keeps its length when upper-cased.
    const char first = support::ascii_upper(text.front());
    enum class Ascii { UNKNOWN, YES, NO } ascii = Ascii::UNKNOWN;  // asked once, when a length differs
    for (std::uint64_t rows = table.rows_by_lead[table.lead_slot(first)]; rows != 0; rows &= rows - 1) {
        const WordKind<Kind>& row = table.rows[static_cast<std::size_t>(std::countr_zero(rows))];
        if (row.word.front() != first) continue;  // a row of the slot of other characters
        if (row.word.size() == text.size()) {
            if (support::upper_equals(text, row.word)) return row.kind;
        } else {
            if (ascii == Ascii::UNKNOWN) ascii = support::is_ascii(text) ? Ascii::YES : Ascii::NO;
            if (ascii == Ascii::NO) return by_full_mapping();
        }
    }
    return std::nullopt;
}
/// The division whose header word the token's value is (`models::division_of_word` on it
/// upper-cased), found without building the upper-cased copy.
std::optional<models::Division> division_of_token(const Token& token);
/// The text a node stores for a literal operand: for a STRING_LITERAL its `raw_value` when
/// present and not empty, else its value between double quotes with inner double quotes
/// doubled; every other token: its value unchanged.
std::string literal_operand_text(const Token& token);
/// Any quotation marks (double or single) at both ends removed: CALL targets, ENTRY names.
std::string strip_quotes(std::string_view text);

// ---------------------------------------------------------------- stream look-ahead

/// The next token or nullptr, nothing consumed.
const Token* peek_token(const core::ITokenStream& token_stream);
/// The next token's value upper-cased; the empty text at the end (equal to no word).
std::string peek_value_upper(const core::ITokenStream& token_stream);
/// True when the next token has kind `kind`, or is the word `word` (and no literal); consumes
/// nothing.
bool matches_keyword(const core::ITokenStream& token_stream, TokenType kind, std::string_view word);
/// The same with the reserved word that the lexer gives the kind `kind` (MOVE for
/// TokenType::MOVE). This is the whole `matches` of most statement parsers.
bool matches_keyword(const core::ITokenStream& token_stream, TokenType kind);
/// The next token (`offset` places on), or nullptr at the end of the tokens and at the
/// end-of-input token, which no statement may take as an operand.
const Token* peek_live(const core::ITokenStream& token_stream, std::int64_t offset = 0);
/// Consumes the NEWLINE and WHITESPACE tokens standing next (`_skip_newlines`), then returns
/// the next token as `peek_live` does.
const Token* next_live(core::ITokenStream& token_stream);
/// The next token when it is there and no period (`peek_live` otherwise).
const Token* peek_operand(const core::ITokenStream& token_stream);
/// True when the next token (no end-of-input token) is the word `word` (`word_is`).
bool next_word_is(const core::ITokenStream& token_stream, std::string_view word);
/// Consumes `word` and the layout after it when it is next; true when it did.
bool skip_word(core::ITokenStream& token_stream, std::string_view word);
/// Consumes every layout token standing next (all four kinds), and semicolons, which COBOL
/// allows wherever a blank separates words.
void skip_whitespace(core::ITokenStream& token_stream);
/// Consumes NEWLINE, WHITESPACE and COMMENT tokens standing next (a CONTINUATION stays): the
/// layout that GO TO and ENTRY pass over inside their lists.
void skip_line_layout(core::ITokenStream& token_stream);
/// NEWLINE, WHITESPACE or COMMENT.
bool is_line_layout_token(const Token& token) noexcept;
/// Consumes NEWLINE and WHITESPACE tokens standing next (line ends between an operand and
/// its keyword); comments and continuations stay.
void _skip_newlines(core::ITokenStream& token_stream);
/// Consumes a period when one is next; true when it did.
bool consume_period(core::ITokenStream& token_stream);
/// Consumes `end_word` (e.g. "END-DELETE") when it is next, then a period when one is next.
/// True when the terminator was there.
bool consume_end_keyword_and_period(core::ITokenStream& token_stream, std::string_view end_word);
/// When KEY is next (after layout): consumes it and an optional IS, true. Else false and
/// nothing but layout consumed.
bool consume_key_is(core::ITokenStream& token_stream);
/// When `word` (e.g. "GIVING", "REMAINDER") is next: consumes it and the operand after it and
/// returns the operand text (an identifier with its subscript folded in, a literal's value, a
/// signed number joined); nullopt and nothing consumed when `word` is not next. When the
/// word is there but no operand follows, the word stays consumed and the result is the
/// empty text.
std::optional<std::string> consume_keyword_and_operand(core::ITokenStream& token_stream, std::string_view word);
/// When a left parenthesis is next: consumes the balanced group (nested ones included, up to
/// the end of the stream when it is not closed) and appends the text of every token of it,
/// parentheses included, to `parts`. Nothing happens otherwise.
void consume_optional_subscript(core::ITokenStream& token_stream, std::vector<std::string>& parts);
/// The same, each text appended to `text` by `append_piece` instead of listed.
void consume_optional_subscript_into(core::ITokenStream& token_stream, std::string& text);
/// Appends `piece` to `text` after a blank (none when `text` is empty); an empty piece adds
/// nothing. Pieces appended one by one read as the non-empty pieces joined by blanks.
inline void append_piece(std::string& text, std::string_view piece) {
    if (piece.empty()) return;
    if (!text.empty()) text += ' ';
    text += piece;
}

/// Consumes one operand and returns its text, or nullopt with nothing consumed: a signed
/// number ("-1.5"), a string literal in its stored form (`literal_operand_text`), ALL and a
/// literal, a numeric literal, level number or figurative constant, FUNCTION name with its
/// argument group, or an identifier with its subscript group ("TAB ( I )"). Qualifiers
/// (OF / IN name) and reference modifications after an identifier are consumed; with
/// `keep_qualifiers` they are part of the text ("A OF B", "X ( 1 : 2 )"), else dropped.
/// A statement verb or scope word is no operand.
std::optional<std::string> consume_operand_text(core::ITokenStream& token_stream, bool keep_qualifiers = true);

// ---------------------------------------------------------------- boundaries

/// True when `token` begins another statement or otherwise cannot belong to the current one:
/// a verb (kind in STATEMENT_TOKEN_TYPES or value in STATEMENT_KEYWORDS), a scope terminator,
/// ELSE, WHEN, a period or the end-of-input token. A null token gives false.
bool is_statement_boundary(const Token* token);
bool is_statement_boundary(const Token& token);
/// The next token is a procedure name written after a missing period: a name (identifier, or
/// an all-digit number) followed by "." or by SECTION and ".", that is neither one of the
/// context's `known_data_names` nor a statement keyword, and that starts in Area A (columns 8
/// to 11) when the stream comes from fixed-format source. A scope terminator (END-ADD) is no
/// name either. Consumes nothing.
bool looks_like_paragraph_boundary(const core::ITokenStream& token_stream);
/// Records the warning that a statement stopped before an apparent paragraph name (the next
/// token), through the stream's context host, or the logger.
void warn_paragraph_boundary_swallowed(core::ITokenStream& token_stream);

// ---------------------------------------------------------------- context and reporting

/// The parse context attached to the stream last (nullptr when none).
core::ParseContext* get_parse_context(const core::ITokenStream& token_stream);
/// The statement registry of the stream's context (the procedure division attaches it with
/// the context); nullptr without context or registry.
core::StatementParserRegistry* get_registry(const core::ITokenStream& token_stream);
/// Records an error at `location` on the context's host (its `create_error` when offered,
/// else a ParseError built here, handed to `add_error`). A null context, a context without
/// host, or a host without `add_error` sends the message to the logger at warning level.
void report_parse_error(core::ParseContext* context, const std::string& message,
                        const models::SourceLocation& location);
/// As `report_parse_error`; then, when the host's recovery mode is FAIL_FAST, throws the
/// ParseError (marked as already recorded when the host took it).
void report_or_raise(core::ParseContext* context, const std::string& message,
                     const models::SourceLocation& location);
/// Records `message` as a warning on the context's host (`add_warning`), else logs it.
void report_warning(core::ParseContext* context, const std::string& message);
/// As `report_warning`, the warning standing at `location` (the host's `add_warning_at`).
void report_warning(core::ParseContext* context, const std::string& message, const models::SourceLocation& location);

// ---------------------------------------------------------------- nested statements

/// What `try_parse_nested_statement` throws past the nesting limit. A statement parser that
/// suppresses the errors of its body lets this one through, so that every kind of body (IF,
/// EVALUATE, inline PERFORM, ...) ends the same way and the error reaches the division.
class NestingLimitError : public plugins::ParseError {
public:
    using plugins::ParseError::ParseError;
};

/// Parses the statement at the current token (after layout) with the parser that the
/// registry of the stream finds, handing it the stream's context. nullptr, with nothing but
/// layout consumed, when there is no registry, no token, the end-of-input token, or no parser
/// claims the token (ELSE, WHEN, END-x, a period, ...). A parser that returns nullptr or
/// consumes nothing counts as no parse. A parser's exception passes through. Statements
/// nested more than 200 levels deep throw a NestingLimitError instead of recursing further.
models::NodePtr try_parse_nested_statement(core::ITokenStream& token_stream);
/// True when the token consumed last, layout passed over, is a period: the statement just
/// parsed (DISPLAY X.) ended the sentence, and with it every statement it is nested in.
bool period_consumed_last(const core::ITokenStream& token_stream);
/// The statements of a clause body, from its first token: nested statements in source order,
/// passing over (dropping) a token that no parser takes. Stops without consuming at a period,
/// at a word of `stop_words`, at NOT (the opposite phrase), at a word of SCOPE_TERMINATORS or
/// CONTROL_FLOW_BOUNDARIES, at the end-of-input token, or at an apparent paragraph name; and
/// after a nested statement that consumed the sentence's period (`period_consumed_last`), since
/// the sentences after it belong to no clause.
std::vector<models::NodePtr> collect_clause_stmts(core::ITokenStream& token_stream, const KeywordSet& stop_words);
/// `collect_clause_stmts` with a handful of upper-case stop words, compared in turn (no set).
std::vector<models::NodePtr> collect_clause_stmts_before(core::ITokenStream& token_stream,
                                                        std::span<const std::string_view> stop_words);

/// Builds a statement node of class `T` at the location of the verb, which it consumes.
template <class T>
struct CreatedStatement {
    std::shared_ptr<T> node;
    const Token* verb;
};
template <class T>
CreatedStatement<T> create_statement(core::ITokenStream& token_stream) {
    const Token& verb = token_stream.consume();
    return {support::make_pooled<T>(token_location(verb)), &verb};
}

// ---------------------------------------------------------------- clause readers

/// Reads [ON] SIZE ERROR body and NOT [ON] SIZE ERROR body, in either order, into the
/// node's `on_size_error` / `not_on_size_error` clause lists. Consumes nothing when neither
/// phrase is next. A body whose last statement consumed the sentence's period ends the
/// phrases (`period_consumed_last` is then true for the caller).
void parse_size_error_clauses(core::ITokenStream& token_stream, models::statements::CobolStatement& statement);
/// Reads INVALID [KEY] body and NOT INVALID [KEY] body into the node's `invalid_key_clause`
/// / `not_invalid_key_clause` lists; the bodies stop before `end_word` (which stays). A body
/// that ended the sentence ends the phrases, as for the size-error phrases.
void parse_invalid_key_clauses(core::ITokenStream& token_stream, models::statements::CobolStatement& statement,
                               std::string_view end_word);

/// Operands of an arithmetic statement up to one of `stop_words`.
struct ArithmeticOperands {
    std::vector<std::string> operands;   // operand texts in source order
    std::optional<std::string> stop_word;  // the upper-cased stop word met (left unconsumed)
};
/// Reads operands (identifiers with subscripts folded in and qualifiers consumed, literals,
/// signed numbers, figurative constants; commas passed over) until a word of `stop_words`
/// (reported and left in the stream), or until anything that is no operand (no stop word).
ArithmeticOperands parse_arithmetic_operands(core::ITokenStream& token_stream, const KeywordSet& stop_words);

}  // namespace ferrowick::parsers::statements
