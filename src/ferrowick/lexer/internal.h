// Shared pieces of the lexer's units: a code-point view of one line of text, the character
// classes of the scanner (with an ASCII fast path) and the word classifier. Not installed as
// part of the public interface; include "ferrowick/lexer.h" instead.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/support/text.h"

namespace ferrowick::detail::lexer {

/// One text with O(1) access to its code points. ASCII text (nearly all COBOL) is used as it
/// is; other text is decoded once. Ill-formed UTF-8 counts one code point per ill-formed
/// subpart (decoded as U+FFFD), and slices give back the original bytes.
class LineText {
public:
    explicit LineText(std::string_view text);
    /// A text the caller knows to be ASCII, used as it is without a look at its bytes.
    static LineText of_ascii(std::string_view text) noexcept { return LineText(text, true); }

    std::size_t size() const noexcept { return ascii_ ? bytes_.size() : cps_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    char32_t operator[](std::size_t i) const noexcept {
        return ascii_ ? static_cast<unsigned char>(bytes_[i]) : cps_[i];
    }
    /// Byte offset of code point `i` (`i` may equal `size()`).
    std::size_t byte(std::size_t i) const noexcept { return ascii_ ? i : offsets_[i]; }
    /// Code points [from, to), clamped to the text.
    std::string_view slice(std::size_t from, std::size_t to) const noexcept;
    std::string_view slice_from(std::size_t from) const noexcept { return slice(from, size()); }
    std::string_view view() const noexcept { return bytes_; }
    bool ascii() const noexcept { return ascii_; }
    /// The first position from `i` on that holds no space (U+0020); `size()` when none does.
    std::size_t skip_spaces(std::size_t i) const noexcept;
    /// The first position from `i` on that holds no word character (`is_word_char`).
    std::size_t word_end(std::size_t i) const noexcept;

private:
    LineText(std::string_view text, bool ascii) noexcept : bytes_(text), ascii_(ascii) {}

    std::string_view bytes_;
    bool ascii_;
    std::vector<char32_t> cps_;
    std::vector<std::size_t> offsets_;
};

// ---------------------------------------------------------------- character classes

/// The scanner's blanks: space, tab and the characters that other texts take for line ends but
/// a source line holds as white space (form feed, vertical tab, ...).
inline bool is_blank(char32_t c) noexcept {
    // The ASCII ones by a mask over the first 64 characters: space, tab, VT, FF, U+001C..U+001E.
    constexpr std::uint64_t ASCII_BLANKS = (std::uint64_t{1} << 0x20) | (std::uint64_t{1} << 0x09) |
                                           (std::uint64_t{1} << 0x0B) | (std::uint64_t{1} << 0x0C) |
                                           (std::uint64_t{7} << 0x1C);
    if (c < 0x40) return ((ASCII_BLANKS >> c) & 1U) != 0;
    return c >= 0x80 && support::is_space_in_line(c);
}
constexpr bool is_quote(char32_t c) noexcept { return c == U'"' || c == U'\''; }
constexpr bool is_ascii_letter(char32_t c) noexcept {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
constexpr bool is_ascii_digit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }

/// General category Lu, Ll, Lt, Lm or Lo.
inline bool is_letter(char32_t c) noexcept {
    return c < 0x80 ? is_ascii_letter(c) : support::is_letter(c);
}
/// Numeric_Type Decimal or Digit.
inline bool is_digit(char32_t c) noexcept {
    return c < 0x80 ? is_ascii_digit(c) : support::is_digit(c);
}
/// A letter or any numeric character.
inline bool is_alnum(char32_t c) noexcept {
    return c < 0x80 ? (is_ascii_letter(c) || is_ascii_digit(c)) : support::is_alnum(c);
}
/// Characters of a word: alphanumeric, hyphen, underscore.
inline bool is_word_char(char32_t c) noexcept { return is_alnum(c) || c == U'-' || c == U'_'; }
/// True when the full upper-case mapping of `c` is exactly the ASCII letter `upper_letter`.
bool upper_is(char32_t c, char upper_letter);

// ---------------------------------------------------------------- the LineText readers
// Defined here, inline: the scanner calls them for every word and every run of blanks.

inline std::string_view LineText::slice(std::size_t from, std::size_t to) const noexcept {
    const std::size_t n = size();
    to = std::min(to, n);
    from = std::min(from, to);
    return bytes_.substr(byte(from), byte(to) - byte(from));
}

inline std::size_t LineText::skip_spaces(std::size_t i) const noexcept {
    if (ascii_) {
        // Eight bytes at a time: a line's margins and padding are long runs of spaces.
        constexpr std::uint64_t SPACES = 0x2020202020202020ull;
        for (; i + 8 <= bytes_.size(); i += 8) {
            std::uint64_t block;
            std::memcpy(&block, bytes_.data() + i, sizeof block);
            if (const std::uint64_t other = block ^ SPACES; other != 0) {
                // The first byte that is no space, in memory order.
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(other) : std::countl_zero(other);
                return i + static_cast<std::size_t>(bit / 8);
            }
        }
        while (i < bytes_.size() && bytes_[i] == ' ') ++i;
    } else {
        while (i < cps_.size() && cps_[i] == U' ') ++i;
    }
    return i;
}

inline std::size_t LineText::word_end(std::size_t i) const noexcept {
    if (!ascii_) {
        while (i < cps_.size() && is_word_char(cps_[i])) ++i;
        return i;
    }
    // The ASCII word characters, one flag per byte.
    static constexpr std::array<bool, 256> WORD_BYTES = [] {
        std::array<bool, 256> flags{};
        for (char32_t c = 0; c < 128; ++c) {
            flags[c] = is_ascii_letter(c) || is_ascii_digit(c) || c == U'-' || c == U'_';
        }
        return flags;
    }();
    while (i < bytes_.size() && WORD_BYTES[static_cast<unsigned char>(bytes_[i])]) ++i;
    return i;
}

// ---------------------------------------------------------------- small text helpers

/// The code point at index `index` of `text`, absent past its end.
std::optional<char32_t> code_point_at(std::string_view text, std::size_t index) noexcept;
/// True when `line` has more than 6 code points and "-" at position 6 (a continuation line).
inline bool is_continuation_line(std::string_view line) noexcept {
    return code_point_at(line, static_cast<std::size_t>(FF_INDICATOR)) == U'-';
}
/// The first white-space-separated word of `text` after trimming; empty when there is none.
std::string_view first_word(std::string_view text) noexcept;
/// Upper-cased text, with an ASCII fast path that avoids ICU.
std::string upper_text(std::string_view text);
/// Appends the UTF-8 form of `c`.
inline void append_cp(std::string& out, char32_t c) { support::encode_utf8(c, out); }

/// The kind of a word read as a whole: keyword, figurative constant, two-digit level number
/// or identifier. `ascii`: the caller knows the word is ASCII.
TokenType classify_word(std::string_view word, bool ascii = false);
/// Exactly two Unicode decimal digits.
bool is_two_decimal_digits(std::string_view text) noexcept;
/// One or two Unicode decimal digits with a value from 1 to 99.
bool is_level_number_1_to_99(std::string_view text) noexcept;

/// Location of a character of a line's text.
inline models::SourceLocation location_at(std::int64_t line_num, std::int64_t start_col,
                                          std::size_t position) {
    return models::SourceLocation(line_num + 1, start_col + static_cast<std::int64_t>(position), 1);
}

/// Appends a token whose text is `text`, copied once into its place.
inline Token& append_token(std::vector<Token>& out, TokenType kind, std::string_view text,
                           const models::SourceLocation& location) {
    return out.emplace_back(kind, text, TokenLocation(location));
}

// ---------------------------------------------------------------- readers on a LineText

// The lexer's line readers work on a decoded line; the public operations check their
// arguments, decode the text once and call these.
using Lexer = CobolLexerPure;

/// Appends a layout token (NEWLINE, COMMENT, CONTINUATION) unless the lexer makes none.
inline void append_layout(const Lexer& lexer, std::vector<Token>& out, TokenType kind, std::string_view text,
                          const models::SourceLocation& location) {
    if (lexer.keep_layout) append_token(out, kind, text, location);
}

struct Read {
    Token token;
    std::size_t position;
};

CobolLexerPure::DivisionHeader check_division_header(const LineText& text, std::size_t start_pos);
Read read_word(const LineText& text, std::size_t start_pos, std::int64_t line_num,
               std::int64_t start_col);
/// With `decimal_comma` a comma between digits is the decimal point (DECIMAL-POINT IS COMMA).
Read read_number(const LineText& text, std::size_t start_pos, std::int64_t line_num,
                 std::int64_t start_col, bool decimal_comma = false);

struct SingleLine {
    std::optional<Token> token;
    std::size_t position;
    bool unterminated;
};
SingleLine try_single_line_string(const LineText& text, std::size_t start_pos,
                                  std::int64_t line_num, std::int64_t start_col);
std::optional<Read> read_prefixed_literal(Lexer& lexer, const LineText& text, std::size_t start_pos,
                                          std::int64_t line_num, std::int64_t start_col);
/// A hint that the untouched block at `data` be backed by huge pages (Linux; elsewhere none).
void prefer_huge_pages(void* data, std::size_t bytes);
/// The one-line scanner: appends the tokens of `text` to `out`.
void scan_program_text(Lexer& lexer, const LineText& text, std::int64_t line_num,
                       std::int64_t start_col, std::vector<Token>& out);

/// Throws std::out_of_range for a negative (or absurdly large) line index.
void require_line_index(std::int64_t line_num);
/// Throws std::out_of_range unless 0 <= position < size.
void require_position(std::int64_t position, std::size_t size, const char* what);
/// Throws std::out_of_range for a column so large that columns computed from it could
/// overflow.
void require_column(std::int64_t start_col);
/// The checks of a line reader's arguments: a start position inside the text, a valid line
/// index and a start column.
inline void require_reader_arguments(const LineText& text, std::int64_t start_pos,
                                     std::int64_t line_num, std::int64_t start_col) {
    require_position(start_pos, text.size(), "start position");
    require_line_index(line_num);
    require_column(start_col);
}

}  // namespace ferrowick::detail::lexer
