// COBOL source text to tokens: the token model, the vocabulary tables, the lexer object with
// its line loop and readers, the character cursor, and the tokenization pipeline (fixed-format
// detection, normalization, free-format lexing and restoration of comment lines).
//
// Positions and lengths count code points; lines and columns of every location are 1-based,
// positions and line indexes handed to the readers are 0-based. Lexical problems never stop a
// run: they are recorded as `LexerError`s and warning texts and lexing goes on; only
// `tokenize_cobol` raises, and only the first recorded error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/optionalbox.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

// ---------------------------------------------------------------- token kinds

namespace detail {

/// Position of each kind in tokenkinds.def (0-based); `TokenType` values are these plus one.
enum class TokenKindIndex : std::uint16_t {
#define TOKEN_KIND(member, category) member,
#include "ferrowick/lexer/tokenkinds.def"
    COUNT_
};

}  // namespace detail

/// The 237 token kinds, values 1 to 237 in the order of tokenkinds.def. A member compares
/// equal to its integer value (`TokenType::PERIOD == 214`) and hashes as that integer.
enum class TokenType : std::uint16_t {
#define TOKEN_KIND(member, category) \
    member = static_cast<std::uint16_t>(detail::TokenKindIndex::member) + 1,
#include "ferrowick/lexer/tokenkinds.def"
};

inline constexpr std::size_t TOKEN_TYPE_COUNT = static_cast<std::size_t>(detail::TokenKindIndex::COUNT_);
static_assert(TOKEN_TYPE_COUNT == 237, "token kinds keep their values: add kinds at the end only");

/// The member's integer value.
constexpr int to_int(TokenType type) noexcept { return static_cast<int>(type); }

/// A member compares equal to its integer value (either operand order, by rewriting).
template <class Int>
requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool>) constexpr bool operator==(
    TokenType type, Int value) noexcept {
    return static_cast<long long>(to_int(type)) == static_cast<long long>(value);
}

/// The member's name as listed ("PERIOD", "EOF", ...). Throws std::out_of_range for a value
/// that is no member.
std::string_view name(TokenType type);
/// The member with this integer value, if any.
std::optional<TokenType> token_type_from_int(long long value) noexcept;
/// The member with this name ("EOF" for `EOF_`), if any.
std::optional<TokenType> token_type_from_name(std::string_view member_name) noexcept;
/// Every member, in value order.
const std::vector<TokenType>& all_token_types();

std::ostream& operator<<(std::ostream& out, TokenType type);

/// What kind of kind a token kind is (tokenkinds.def gives each kind one category).
enum class TokenCategory : std::uint8_t {
#define TOKEN_CATEGORY(category, predicate) category,
#include "ferrowick/lexer/tokenkinds.def"
};

namespace detail {

inline constexpr TokenCategory TOKEN_CATEGORIES[] = {
#define TOKEN_KIND(member, category) TokenCategory::category,
#include "ferrowick/lexer/tokenkinds.def"
};

}  // namespace detail

/// The kind's category; INVALID for a value that is no member.
constexpr TokenCategory category_of(TokenType type) noexcept {
    const int value = to_int(type);
    if (value < 1 || value > static_cast<int>(TOKEN_TYPE_COUNT)) return TokenCategory::INVALID;
    return detail::TOKEN_CATEGORIES[value - 1];
}

/// One predicate per category, named in tokenkinds.def: `is_literal` (STRING_LITERAL,
/// NUMERIC_LITERAL, BOOLEAN_LITERAL), `is_division_header` (the four division headers),
/// `is_layout` (WHITESPACE, NEWLINE, COMMENT, CONTINUATION), ...
#define TOKEN_CATEGORY(category, predicate) \
    constexpr bool predicate(TokenType type) noexcept { return category_of(type) == TokenCategory::category; }
#include "ferrowick/lexer/tokenkinds.def"

// ---------------------------------------------------------------- token and lexical error

/// Where a token starts: line and column (1-based, in code points) and the line map of the
/// text, held as `models::SourceLocation` holds them (positions beyond the 32-bit range read as
/// the nearest bound), so that a token stays small. Converts to and compares with
/// `models::SourceLocation`.
struct TokenLocation {
    std::int32_t line = 1;
    std::int32_t column = 1;
    std::uint32_t source_map = 0;

    TokenLocation() = default;
    TokenLocation(const models::SourceLocation& location) noexcept  // NOLINT(google-explicit-constructor)
        : line(location.line), column(location.column), source_map(location.source_map) {}

    operator models::SourceLocation() const noexcept {  // NOLINT(google-explicit-constructor)
        models::SourceLocation location(line, column);
        location.source_map = source_map;
        return location;
    }
    models::SourceLocation source() const noexcept { return *this; }

    bool operator==(const TokenLocation& other) const noexcept { return source() == other.source(); }
    friend bool operator==(const TokenLocation& a, const models::SourceLocation& b) noexcept {
        return a.source() == b;
    }

    /// "line:column", e.g. "12:8".
    std::string to_string() const { return source().to_string(); }
};

std::ostream& operator<<(std::ostream& out, const TokenLocation& location);

/// An optional text behind one pointer: eight bytes when absent, for a field that nearly every
/// token leaves empty. Reads like `std::optional<std::string>`; copies copy the text.
using support::OptionalText;

/// One lexical token. Equal when all four fields are equal; no ordering, no hash.
struct Token {
    std::string value;
    /// For typed literals (X'1F', N'abc', ...): the source text including the prefix.
    OptionalText raw_value;
    TokenLocation location;
    TokenType type;

    Token(TokenType type_, std::string value_, models::SourceLocation location_)
        : value(std::move(value_)), location(location_), type(type_) {}
    Token(TokenType type_, std::string value_, models::SourceLocation location_,
          std::optional<std::string> raw_value_)
        : value(std::move(value_)), raw_value(std::move(raw_value_)), location(location_), type(type_) {}
    /// The text copied straight from `value_`, with no string in between (how the lexer makes
    /// its tokens).
    Token(TokenType type_, std::string_view value_, TokenLocation location_)
        : value(value_), location(location_), type(type_) {}

    bool operator==(const Token&) const = default;

    /// Text form: name "(" value ")", e.g. "PERIOD(.)".
    std::string str() const;
    /// Debugging form: "Token(" name ", '" value "', " location ")", e.g.
    /// "Token(PERIOD, '.', 1:12)". Nothing is escaped.
    std::string repr() const;
};

static_assert(sizeof(Token) <= 56, "a token stays small: the lexer makes one per word");

/// Writes the text form.
std::ostream& operator<<(std::ostream& out, const Token& token);

/// The token's keyword form: its value upper-cased; the empty text for a literal (a quoted
/// 'STOP' is no verb) and for an empty value.
std::string keyword_of(const Token& token);

/// A lexical error: the base carries the message, line number and column; `location` is the
/// location given here and `token_value` the source text concerned (empty unless given).
class LexerError : public plugins::ParseError {
public:
    LexerError(const std::string& message, const models::SourceLocation& location_,
               std::string token_value_ = std::string());

    std::unique_ptr<plugins::ParseError> clone() const override;
    [[noreturn]] void rethrow() const override;
};

// ---------------------------------------------------------------- vocabulary tables

namespace detail {

/// Open-addressing hash index over the few hundred short texts of a vocabulary table: the
/// position of a key in building order, or -1.
class TextIndex {
public:
    explicit TextIndex(const std::vector<std::string_view>& keys);
    std::int32_t find(std::string_view key) const noexcept;

private:
    static std::uint64_t hash(std::string_view key) noexcept;
    std::vector<std::string_view> keys_;
    std::vector<std::int32_t> slots_;  // -1: empty
    std::size_t mask_ = 0;
    // By first byte, the lengths of the keys that start with it (bit n: length n, bit 63: 63
    // or more): most texts looked up are no key, and this turns them away before the hash.
    std::array<std::uint64_t, 256> lengths_by_first_byte_{};
};

}  // namespace detail

/// An immutable table from texts to token kinds with a hash index; iteration gives the entries
/// in the order in which the table was built. Keys are views of texts that outlive the table
/// (the lexer's tables use string literals).
class TokenTypeTable {
public:
    using Entry = std::pair<std::string_view, TokenType>;
    explicit TokenTypeTable(std::vector<Entry> entries);

    std::optional<TokenType> find(std::string_view key) const noexcept {
        const std::int32_t i = index_.find(key);
        if (i < 0) return std::nullopt;
        return entries_[static_cast<std::size_t>(i)].second;
    }
    bool contains(std::string_view key) const noexcept { return index_.find(key) >= 0; }
    std::size_t size() const noexcept { return entries_.size(); }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    detail::TextIndex index_;
};

/// An immutable set of texts with a hash index; iteration in building order.
class WordSet {
public:
    explicit WordSet(std::vector<std::string_view> words);

    bool contains(std::string_view word) const noexcept { return index_.find(word) >= 0; }
    std::size_t size() const noexcept { return words_.size(); }
    auto begin() const noexcept { return words_.begin(); }
    auto end() const noexcept { return words_.end(); }

private:
    std::vector<std::string_view> words_;
    detail::TextIndex index_;
};

namespace support {
class Regex;
}

namespace detail {

// Fixed-format layout, as 0-based positions in a physical line (column = position + 1).
inline constexpr std::int64_t FF_SEQ_END = 6;    ///< end (exclusive) of the sequence area
inline constexpr std::int64_t FF_INDICATOR = 6;  ///< the indicator, column 7
inline constexpr std::int64_t FF_AREA_A = 7;     ///< first position of the program text, column 8
inline constexpr std::int64_t FF_LINE_END = 72;  ///< end (exclusive) of the program text

/// The characters with which a division header can begin: "IEDPiedp".
inline constexpr std::string_view DIVISION_FIRST = "IEDPiedp";

/// "^\d{2}$": exactly two (Unicode) decimal digits.
const support::Regex& LEVEL_NUM_RE();
/// "^\d{1,2}$": one or two (Unicode) decimal digits.
const support::Regex& LEVEL_NUMBER_1_2DIGIT_RE();

/// The lexer object: lexes one source text, in fixed format (sequence area, indicator,
/// program text in columns 8-72) or free format. Use through the name `CobolLexer`.
class CobolLexerPure {
public:
    // --- class tables, built once and shared by every lexer object ---
    /// "." "," ";" ":" "(" ")" "+" "-" "*" "/" "=" "$" ">" "<" to their kinds.
    static const TokenTypeTable& SINGLE_CHAR_TOKENS();
    /// The 183 reserved words (upper case) to their kinds.
    static const TokenTypeTable& KEYWORDS();
    /// The 14 figurative constants (upper case).
    static const WordSet& FIGURATIVE_CONSTANTS();
    /// The typed-literal prefix letters X, N, G, Z, U, B.
    static const WordSet& LITERAL_PREFIXES();

    // --- results of the line readers ---
    /// A token and the position in the text just past what was consumed.
    struct ReadResult {
        Token token;
        std::int64_t position;
    };
    /// `_try_single_line_string`: the token (absent when unterminated), the new position and
    /// the unterminated flag.
    struct SingleLineString {
        std::optional<Token> token;
        std::int64_t position;
        bool unterminated;
    };
    /// `_continue_multiline_string`: whether the literal was finished on this line, and the
    /// tokens to add to the line.
    struct Continuation {
        bool closed;
        std::vector<Token> remainder_tokens;
    };
    /// `check_division_header`: the header kind (absent when none starts there) and the end
    /// position of the header's first word (the start position when absent).
    struct DivisionHeader {
        std::optional<TokenType> kind;
        std::int64_t position;
    };

    explicit CobolLexerPure(std::string source, std::string filename = "<string>",
                            plugins::DialectType dialect = plugins::DialectType::MAINFRAMEDIALECT,
                            bool free_form = false);
    /// The same for a source already split into its lines: `lines` must be what
    /// `support::split_source_lines(source)` gives (normalization hands over the lines it built).
    CobolLexerPure(std::string source, std::vector<std::string> lines, std::string filename,
                   plugins::DialectType dialect, bool free_form);
    /// Lexes the lines held in `text`, which must outlive the lexer, without copying them:
    /// `source` and `lines` stay empty, and the lines are read through `line`.
    CobolLexerPure(const support::SourceLines& text, std::string filename, plugins::DialectType dialect,
                   bool free_form);

    // --- fields ---
    const std::string source;
    const std::string filename;
    const plugins::DialectType dialect;
    /// `source` split into its lines (`support::split_source_lines`: LF, CR LF and CR end a
    /// line), without terminators. Not const only so that a caller done with the lexer can
    /// move them out; `tokenize` reads them.
    std::vector<std::string> lines;
    // Character cursor over `source` (0-based; LF, CR LF and CR start a new cursor line).
    std::int64_t current_line = 0;
    std::int64_t current_column = 0;
    std::int64_t current_pos = 0;
    /// The lists of the last run. `tokenize` replaces them with new lists, so a pointer taken
    /// before a run keeps the earlier contents.
    std::shared_ptr<std::vector<Token>> tokens;
    std::shared_ptr<std::vector<LexerError>> errors;
    std::shared_ptr<std::vector<std::string>> warnings;
    /// Where each of `warnings` stands (the place its text names), in the same order.
    std::vector<models::SourceLocation> warning_locations;
    const bool free_form;
    /// DECIMAL-POINT IS COMMA: a comma between digits is the decimal point of a number
    /// (`9116,44` is one numeric literal) and a period never is.
    bool decimal_point_is_comma = false;
    /// False: no layout tokens are made (NEWLINE, COMMENT, CONTINUATION), for a reader that
    /// drops them anyway; the other tokens, errors and warnings are the same.
    bool keep_layout = true;
    /// True when the caller has found the held lines ASCII throughout: `tokenize` does not
    /// test them again.
    bool held_lines_ascii = false;
    /// Comment tokens that `tokenize` places among the tokens as it goes (the restored comment
    /// lines of a normalized source): each before the first token whose line is past its own,
    /// as `_merge_comment_tokens` places them, and the rest at the end. Empty: none.
    std::vector<Token> interleaved_comments;
    // Open-literal state: a literal is open while `_open_string_quote` holds its delimiter.
    std::optional<char32_t> _open_string_quote;
    std::vector<std::string> _open_string_value;
    std::optional<models::SourceLocation> _open_string_location;

    // --- the lines lexed: `lines`, or those of the text given at construction ---
    std::size_t line_count() const noexcept { return held_lines_ ? held_lines_->size() : lines.size(); }
    /// Line `i` (below `line_count()`).
    std::string_view line(std::size_t i) const noexcept {
        return held_lines_ ? (*held_lines_)[i] : std::string_view(lines[i]);
    }

    // --- cursor and simple tests ---
    /// True when `word`, upper-cased and trimmed, is a figurative constant.
    bool _is_figurative_constant(std::string_view word) const;
    /// Location (1-based) of the character under the cursor.
    models::SourceLocation get_current_location() const;
    /// The character `offset` places after the cursor, absent past the end. Throws
    /// std::out_of_range for a negative offset.
    std::optional<std::string> peek_char(std::int64_t offset = 0) const;
    /// Consumes and returns the next character; absent at the end.
    std::optional<std::string> advance_char();
    /// Consumes spaces, tabs and carriage returns.
    void skip_whitespace();

    // --- character-cursor readers ---
    Token read_string_literal(std::string_view quote_char);
    Token read_numeric_literal();
    Token read_identifier();
    Token read_comment();

    // --- line readers (text, 0-based start position, 0-based line index, 1-based column of
    // the text's first character). Throw std::out_of_range for a start position outside the
    // text or a negative line index. ---
    /// The tokens of one fixed-format line; `line_num` must index `lines`.
    std::vector<Token> handle_cobol_line_format(std::string_view line, std::int64_t line_num);
    /// The one-line scanner.
    std::vector<Token> tokenize_program_text(std::string_view text, std::int64_t line_num,
                                             std::int64_t start_col);
    std::optional<ReadResult> read_prefixed_literal_from_text(std::string_view text,
                                                              std::int64_t start_pos,
                                                              std::int64_t line_num,
                                                              std::int64_t start_col);
    ReadResult read_string_from_text(std::string_view text, std::int64_t start_pos,
                                     std::int64_t line_num, std::int64_t start_col);
    SingleLineString _try_single_line_string(std::string_view text, std::int64_t start_pos,
                                             std::int64_t line_num, std::int64_t start_col) const;
    /// Doubled `quote_char`s (and, for the quotation mark, doubled apostrophes) made single.
    static std::string _compress_doubled_quotes(std::string_view text, std::string_view quote_char);
    /// Continues the open literal with the program text of line `line_num`. Throws
    /// std::logic_error when no literal is open.
    Continuation _continue_multiline_string(std::string_view program_text, std::int64_t line_num);
    ReadResult read_number_from_text(std::string_view text, std::int64_t start_pos,
                                     std::int64_t line_num, std::int64_t start_col) const;
    DivisionHeader check_division_header(std::string_view text, std::int64_t start_pos) const;
    ReadResult read_word_from_text(std::string_view text, std::int64_t start_pos,
                                   std::int64_t line_num, std::int64_t start_col) const;

    // --- driver and results ---
    /// Lexes the whole source into new lists and returns the token list, which ends with one
    /// EOF token. The reference stays valid until the next run (hold `tokens` to keep it).
    std::vector<Token>& tokenize();
    /// The token list; runs `tokenize` first when it is empty.
    std::vector<Token>& get_tokens();
    std::vector<LexerError>& get_errors() { return *errors; }
    bool has_errors() const { return !errors->empty(); }
    std::vector<std::string>& get_warnings() { return *warnings; }
    bool has_warnings() const { return !warnings->empty(); }

private:
    // Both public constructors: the lines given, or `source` split when absent.
    CobolLexerPure(std::string source, std::optional<std::vector<std::string>> lines,
                   std::string filename, plugins::DialectType dialect, bool free_form);

    // Byte offset in `source` of code point `current_pos` (cached; re-synchronised when the
    // counters were changed from outside).
    std::size_t cursor_byte() const;
    std::optional<char32_t> peek_cp(std::int64_t offset = 0) const;
    std::optional<char32_t> advance_cp();

    bool source_ascii_;
    // The lines given as a held text, or null when `lines` holds them.
    const support::SourceLines* held_lines_ = nullptr;
    mutable std::int64_t cached_pos_ = 0;
    mutable std::size_t cached_byte_ = 0;
};

}  // namespace detail

/// The lexer class callers construct (there is no accelerated lexer).
using CobolLexer = detail::CobolLexerPure;

// ---------------------------------------------------------------- pipeline

/// Tokens, errors and warnings of one pipeline run.
struct TokenizeResult {
    std::vector<Token> tokens;
    std::vector<LexerError> errors;
    std::vector<std::string> warnings;
};

struct TokenizeOptions {
    std::string filename = "<string>";
    plugins::DialectType dialect = plugins::DialectType::MAINFRAMEDIALECT;
    /// True: lex the unchanged source in free format (no detection, no normalization).
    bool free_form = false;
    /// On the normalized path: restore comment and debugging lines as COMMENT tokens.
    bool keep_comments = true;
};

/// True when `source` reads as fixed-format COBOL: its lines keep columns 1-6 for sequence
/// numbers or blanks and column 7 for an indicator (blank, "*", "/", "-", "D", "d"), and no
/// line runs past column 80. Judged on the first lines that carry text (tabs expanded to
/// multiples of 8); a source without text is not fixed-format.
bool _detect_fixed_format(std::string_view source);

/// The format the lines of `source` speak for, by the same votes: true fixed, false free, and
/// absent when no line speaks for either (every line blank, or text in columns 1-6 that either
/// format allows), so that a caller can fall back on a format it knows (a copybook on its
/// program's).
std::optional<bool> detect_reference_format(std::string_view source);

/// Comment tokens restored from the physical lines: one per "*", "/", "D" or "d" line, placed
/// at column 7 of the matching empty line of `normalized`, in line order.
std::vector<Token> _fixed_format_comment_tokens(const std::vector<std::string>& physical_lines,
                                                std::string_view normalized);
/// `comments` interleaved by line into `tokens` (a comment goes before the first token on a
/// later line). Returns `tokens` unchanged when there are no comments.
std::vector<Token> _merge_comment_tokens(std::vector<Token> tokens,
                                         const std::vector<Token>& comments);

namespace detail {

/// How `lex_source` reads one source.
struct LexSourceOptions {
    std::string filename = "<string>";
    plugins::DialectType dialect = plugins::DialectType::MAINFRAMEDIALECT;
    /// True: normalize as fixed format, then lex in free format; false: lex the source as it
    /// is; absent: as the fixed-format detector judges it.
    std::optional<bool> fixed_format;
    /// How a source that is not normalized is lexed: free format, or fixed-format lines as
    /// written.
    bool free_form = true;
    /// On the normalized path: restore comment and debugging lines as COMMENT tokens.
    bool keep_comments = false;
    /// Fixed-format lines prepared by COPY expansion (continuations joined, columns 73 on
    /// dropped already): nothing is cut at column 72.
    bool keep_text_past_column_72 = false;
    /// The program says DECIMAL-POINT IS COMMA (see `CobolLexerPure::decimal_point_is_comma`).
    bool decimal_point_is_comma = false;
    /// False: no layout tokens (see `CobolLexerPure::keep_layout`); restored comment lines
    /// still come when `keep_comments` asks for them.
    bool keep_layout = true;
};

/// True when `source` declares DECIMAL-POINT [IS] COMMA before its PROCEDURE DIVISION (words
/// compared without regard to case, separated by any white space or line breaks).
bool declares_decimal_point_comma(std::string_view source);

/// One run of the lexing road.
struct LexedSource {
    /// Whether the source was normalized as fixed format.
    bool fixed_format = false;
    std::vector<Token> tokens;
    /// Problems in the order found: normalization's first, then the lexer's.
    std::vector<LexerError> errors;
    std::vector<std::string> warnings;
    /// Where each of `warnings` stands in the text lexed, and how many bytes at the start of
    /// its text name that place again (normalization's "Line N: "), which a caller that
    /// reports the place leaves out.
    struct WarningPlace {
        std::int64_t line = 0;
        std::int64_t column = 0;
        std::size_t place_prefix = 0;
    };
    std::vector<WarningPlace> warning_places;
    /// The text the lexer read, split into lines (fixed format: the normalized text, whose
    /// columns are those of the file).
    support::SourceLines lines;
    /// The number of lines of the source as given (`support::source_line_count`).
    std::size_t source_line_count = 0;
};

/// The lexing road every caller takes: detection, fixed-format normalization (again without
/// merging continued literals when a continuation lacks its delimiter, with that error at the
/// last line), lexing, and the restored comment lines. Raises nothing for lexical problems.
LexedSource lex_source(std::string_view source, const LexSourceOptions& options);

}  // namespace detail

/// The pipeline: fixed-format source (as the detector judges it) is normalized, lexed in free
/// format and its comment lines restored; other source is lexed directly. Raises nothing for
/// lexical problems.
TokenizeResult _tokenize_source(std::string_view source, const TokenizeOptions& options = {});
/// The pipeline's tokens; throws the first recorded LexerError.
std::vector<Token> tokenize_cobol(std::string_view source, const TokenizeOptions& options = {});

}  // namespace ferrowick
