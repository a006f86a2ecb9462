#pragma once
// Unicode text helpers over UTF-8 `std::string`s: decoding and encoding, code-point positions,
// character classes, case mapping (ICU, with an ASCII fast path), and Python-like strip / split /
// splitlines / repr.
//
// Invalid UTF-8 policy (everywhere in this header): a byte sequence that is not well-formed
// UTF-8 decodes as U+FFFD, one U+FFFD per maximal ill-formed subpart (the Unicode-recommended
// practice): a truncated but otherwise valid sequence counts once; a stray continuation byte, a
// byte that can never start a sequence (C0, C1, F5..FF), and every byte of an overlong form or
// of an encoded surrogate count once each.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::support {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
inline constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

// ---------------------------------------------------------------- decoding and encoding

namespace detail {
// Decodes a sequence whose first byte is not ASCII; `well_formed` (optional) tells whether a
// U+FFFD result is the genuine character or stands for an ill-formed subpart.
char32_t decode_multibyte(std::string_view text, std::size_t& pos, bool* well_formed) noexcept;
[[noreturn]] void throw_past_end();
}  // namespace detail

/// Decodes the code point starting at byte `pos` and advances `pos` past it (past the
/// ill-formed subpart for invalid input, which yields U+FFFD). Throws std::out_of_range when
/// `pos >= text.size()`.
inline char32_t next_code_point(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) detail::throw_past_end();
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        ++pos;
        return b;
    }
    return detail::decode_multibyte(text, pos, nullptr);
}

/// As above; `well_formed` is set to false when the result stands for an ill-formed subpart.
inline char32_t next_code_point(std::string_view text, std::size_t& pos, bool& well_formed) {
    if (pos >= text.size()) detail::throw_past_end();
    const auto b = static_cast<unsigned char>(text[pos]);
    well_formed = true;
    if (b < 0x80) {
        ++pos;
        return b;
    }
    return detail::decode_multibyte(text, pos, &well_formed);
}

/// Decodes the code point ending just before byte `pos` and moves `pos` back to its first byte.
/// Throws std::out_of_range when `pos == 0` or `pos > text.size()`.
char32_t prev_code_point(std::string_view text, std::size_t& pos);

std::u32string decode_utf8(std::string_view text);

/// Appends the UTF-8 form of `cp`; surrogates and values above U+10FFFF append U+FFFD.
void encode_utf8(char32_t cp, std::string& out);
std::string encode_utf8(char32_t cp);
std::string encode_utf8(std::u32string_view text);

bool is_valid_utf8(std::string_view text) noexcept;
/// `text` with every ill-formed subpart replaced by U+FFFD (a copy of `text` when valid).
std::string sanitize_utf8(std::string_view text);
bool is_ascii(std::string_view text) noexcept;
/// Whether `text` is ASCII without a tab: its columns, counted in code points after tab
/// expansion, are then its bytes.
bool is_plain_ascii(std::string_view text) noexcept;

/// Iteration over the code points of a UTF-8 text: `for (char32_t c : CodePoints(s))`.
/// `it.offset()` is the byte offset of the current code point.
class CodePoints {
public:
    class iterator {
    public:
        // Values are computed, not stored: a C++20 forward iterator, a legacy input iterator.
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = char32_t;

        iterator() = default;
        iterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) { load(); }
        char32_t operator*() const noexcept { return current_; }
        iterator& operator++() {
            pos_ = next_;
            load();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const noexcept { return pos_ == other.pos_; }
        std::size_t offset() const noexcept { return pos_; }
        /// Byte offset just past the current code point.
        std::size_t next_offset() const noexcept { return next_; }

    private:
        void load() {
            next_ = pos_;
            if (pos_ < text_.size()) current_ = next_code_point(text_, next_);
        }
        std::string_view text_;
        std::size_t pos_ = 0;
        std::size_t next_ = 0;
        char32_t current_ = 0;
    };

    explicit CodePoints(std::string_view text) noexcept : text_(text) {}
    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(text_, text_.size()); }

private:
    std::string_view text_;
};

// ---------------------------------------------------------------- code-point positions

/// Number of code points (ill-formed subparts count as one each, as decoded).
std::size_t code_point_count(std::string_view text) noexcept;

/// Byte offset of the code point with index `n`; `text.size()` when `n >= code_point_count`.
std::size_t code_point_offset(std::string_view text, std::size_t n) noexcept;

/// Code-point index of byte offset `byte_offset` (number of code points that start before it).
/// Throws std::out_of_range when `byte_offset > text.size()`.
std::size_t code_point_index(std::string_view text, std::size_t byte_offset);

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

/// The code points [start, start + count) of `text`, clamped to its end like a Python slice.
/// The result views `text`.
std::string_view substr_cp(std::string_view text, std::size_t start, std::size_t count = npos) noexcept;

// ---------------------------------------------------------------- character classes

/// General category Lu, Ll, Lt, Lm or Lo.
bool is_letter(char32_t c) noexcept;
/// Numeric_Type Decimal (what a Unicode `\d` matches).
bool is_decimal_digit(char32_t c) noexcept;
/// Numeric_Type Decimal or Digit (superscripts, circled digits, ... as well).
bool is_digit(char32_t c) noexcept;
/// Any Numeric_Type (Decimal, Digit or Numeric: fractions, Roman numerals, CJK numerals, ...).
bool is_numeric(char32_t c) noexcept;
/// Value 0..9 of a decimal or digit character (`is_digit`), else -1.
int digit_value(char32_t c) noexcept;
/// Letter or any numeric character (Python's str.isalnum per character).
bool is_alnum(char32_t c) noexcept;
/// What a Unicode regex `\w` matches: letters, category N, and '_'.
bool is_word_char(char32_t c) noexcept;
/// White space: category Zs, U+0009..U+000D, U+001C..U+001F, U+0085, U+2028, U+2029.
bool is_space(char32_t c) noexcept;
/// Line boundary: LF, CR, VT, FF, U+001C, U+001D, U+001E, U+0085, U+2028, U+2029.
bool is_line_boundary(char32_t c) noexcept;
/// Unicode Uppercase / Lowercase properties.
bool is_upper(char32_t c) noexcept;
bool is_lower(char32_t c) noexcept;
/// Printable: not in categories Cc, Cf, Cs, Co, Cn, Zl, Zp, nor Zs other than U+0020
/// (Python's str.isprintable per character).
bool is_printable(char32_t c) noexcept;

/// Whole-text tests with Python's str semantics: false for an empty text; `is_upper_text` /
/// `is_lower_text` need at least one cased character and no cased character of the other case.
bool is_space_text(std::string_view text) noexcept;
bool is_alpha_text(std::string_view text) noexcept;
bool is_decimal_text(std::string_view text) noexcept;
bool is_digit_text(std::string_view text) noexcept;
bool is_alnum_text(std::string_view text) noexcept;
bool is_upper_text(std::string_view text) noexcept;
bool is_lower_text(std::string_view text) noexcept;

// ---------------------------------------------------------------- case mapping

/// Full upper-case mapping without locale ("ß" -> "SS", "ﬁ" -> "FI"). ASCII text takes a
/// fast path. The one upper-casing of the library.
std::string upper(std::string_view text);
/// The same into `out`, whose room is reused (for a caller upper-casing text after text).
void upper_into(std::string_view text, std::string& out);
/// Full lower-case mapping without locale.
std::string lower(std::string_view text);
/// Full case folding ("ß" -> "ss"), for case-insensitive comparison.
std::string casefold(std::string_view text);
/// Full upper-case mapping of one code point (may be several code points).
std::u32string upper(char32_t c);
/// Simple (one-to-one) mappings of one code point.
char32_t simple_upper(char32_t c) noexcept;
char32_t simple_lower(char32_t c) noexcept;
/// ASCII-only mappings (other bytes unchanged).
constexpr char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

/// Equality / prefix test after full case folding of both sides.
bool equals_ci(std::string_view a, std::string_view b);
bool starts_with_ci(std::string_view text, std::string_view prefix);
/// True when `upper(text) == upper_text`, without building the upper-cased copy when `text`
/// is ASCII (a keyword test on a token's value; ASCII letters compare case-insensitively).
bool upper_equals(std::string_view text, std::string_view upper_text);

// ---------------------------------------------------------------- strip, split, join

/// Remove leading/trailing white space (`is_space`). The `_view` forms return a view into the
/// argument; the others a copy.
std::string_view strip_view(std::string_view text) noexcept;
std::string_view lstrip_view(std::string_view text) noexcept;
std::string_view rstrip_view(std::string_view text) noexcept;
std::string strip(std::string_view text);
std::string lstrip(std::string_view text);
std::string rstrip(std::string_view text);
/// Remove leading/trailing code points that occur in `chars` (a set of characters, Python
/// `str.strip(chars)`).
std::string_view strip_view(std::string_view text, std::string_view chars) noexcept;
std::string_view lstrip_view(std::string_view text, std::string_view chars) noexcept;
std::string_view rstrip_view(std::string_view text, std::string_view chars) noexcept;
std::string strip(std::string_view text, std::string_view chars);
std::string lstrip(std::string_view text, std::string_view chars);
std::string rstrip(std::string_view text, std::string_view chars);

/// Python `str.split()`: split on runs of white space, no empty parts, at most `maxsplit`
/// splits (negative: no limit); a remainder left by `maxsplit` keeps its trailing white space,
/// as in Python.
std::vector<std::string> split(std::string_view text, int maxsplit = -1);
/// Python `str.split(sep, maxsplit)`: every occurrence of `sep` splits, empty parts kept.
/// Throws std::invalid_argument for an empty `sep`.
std::vector<std::string> split(std::string_view text, std::string_view sep, int maxsplit = -1);
/// Python `str.rsplit(sep, maxsplit)`: splits from the right.
std::vector<std::string> rsplit(std::string_view text, std::string_view sep, int maxsplit = -1);

/// Python `str.splitlines`: lines ended by LF, CR, CR LF, VT, FF, U+001C, U+001D, U+001E,
/// U+0085, U+2028, U+2029; a final terminator gives no empty last line; `keepends` keeps each
/// line's terminator.
std::vector<std::string> splitlines(std::string_view text, bool keepends = false);

/// The lines of a source text, as every stage of the parse counts them: LF, CR LF and CR end a
/// line (other characters that `splitlines` takes for line ends are white space inside a source
/// line, see `is_space_in_line`); a final terminator gives no empty last line. At most
/// `max_lines` lines are split off; the rest of the text is dropped.
std::vector<std::string> split_source_lines(std::string_view text, std::size_t max_lines = SIZE_MAX);
/// The same lines as views into `text`, which must outlive them.
std::vector<std::string_view> split_source_line_views(std::string_view text, std::size_t max_lines = SIZE_MAX);
/// The number of lines `split_source_lines` gives for `text`.
std::size_t source_line_count(std::string_view text) noexcept;

/// Reads the lines of a text one at a time, as `split_source_lines` splits them, for a reader
/// that may stop early. The next LF is found with memchr and kept until passed; CRs, rare, are
/// looked for a block at a time and only when a line could end at one, so a text without them
/// costs about one more memchr scan, and a reader that stops early reads little past its last
/// line. `text` must outlive the walker and the lines it gives.
class SourceLineWalker {
public:
    explicit SourceLineWalker(std::string_view text) noexcept : text_(text), lf_(find('\n', 0, text.size())) {}
    bool done() const noexcept { return begin_ >= text_.size(); }
    /// The next line, without its terminator (call only when not `done`).
    std::string_view next() noexcept {
        if (lf_ < begin_) lf_ = find('\n', begin_, text_.size());
        if (cr_ != NONE && cr_ < begin_) {
            cr_ = NONE;
            cr_searched_ = begin_;
        }
        while (cr_ == NONE && cr_searched_ < lf_) {
            const std::size_t to = std::min(text_.size(), std::max(lf_ + 1, cr_searched_ + CR_BLOCK));
            cr_ = find('\r', cr_searched_, to);
            if (cr_ == to) cr_ = NONE;
            cr_searched_ = to;
        }
        const std::size_t end = std::min(lf_, cr_);
        const std::string_view line = text_.substr(begin_, end - begin_);
        const bool crlf = end == cr_ && end + 1 == lf_;
        begin_ = end >= text_.size() ? text_.size() : end + (crlf ? 2 : 1);
        return line;
    }

private:
    static constexpr std::size_t NONE = SIZE_MAX;
    static constexpr std::size_t CR_BLOCK = 4096;

    // The first `c` in [from, to), or `to` when there is none.
    std::size_t find(char c, std::size_t from, std::size_t to) const noexcept {
        const void* hit = std::memchr(text_.data() + from, c, to - from);
        return hit == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    }

    std::string_view text_;
    std::size_t begin_ = 0;
    std::size_t lf_;               // the next LF, or the text's size when none is left
    std::size_t cr_ = NONE;        // the next CR, or NONE when none is before `cr_searched_`
    std::size_t cr_searched_ = 0;  // how far, from `begin_` on, the text was searched for a CR
};
/// Whether no line of `text` ends but with LF as `splitlines` reads line ends: no CR, VT, FF,
/// U+001C to U+001E, and no lead byte of U+0085, U+2028 or U+2029 (a byte 0xC2 or 0xE2 gives
/// false wherever it stands).
bool has_only_lf_line_ends(std::string_view text) noexcept;

/// A list of lines held in one text, the lines one after another, each followed by a line
/// feed, and where each begins: a long source takes two allocations instead of one string per
/// line. Reads like a `const std::vector<std::string>` of the lines (size, indexing, iteration,
/// comparison), except that a line is a view into the list, valid while the list lives
/// unchanged. Copies copy the text.
class SourceLines {
public:
    class const_iterator;

    SourceLines() = default;
    /// The lines of `text` as `split_source_lines` splits them.
    explicit SourceLines(std::string_view text);
    /// Exactly these lines (a line may hold any character, a line feed too).
    explicit SourceLines(const std::vector<std::string>& lines);
    /// Lines already in the held form: `text` holds each line followed by a line feed, and
    /// `starts` the offset of each line in it, ascending, the first 0. Throws
    /// std::invalid_argument when the two do not fit together so.
    SourceLines(std::string text, std::vector<std::size_t> starts);

    std::size_t size() const noexcept { return starts_.size(); }
    bool empty() const noexcept { return starts_.empty(); }
    /// Line `i` without its line feed; `i` must be below `size()`.
    std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t begin = starts_[i];
        const std::size_t end = (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 1;
        return std::string_view(text_.data() + begin, end - begin);
    }
    /// Line `i`; throws std::out_of_range past the last line.
    std::string_view at(std::size_t i) const;
    std::string_view front() const noexcept { return (*this)[0]; }
    std::string_view back() const noexcept { return (*this)[size() - 1]; }
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    /// The held text: every line followed by a line feed.
    const std::string& text() const noexcept { return text_; }
    /// The lines as strings of their own.
    std::vector<std::string> to_vector() const;

    bool operator==(const SourceLines&) const = default;
    friend bool operator==(const SourceLines& a, const std::vector<std::string>& b) noexcept;

private:
    // Adds `line` after the others.
    void append(std::string_view line);

    std::string text_;
    std::vector<std::size_t> starts_;
};

/// Walks the lines of a `SourceLines` in order, giving views.
class SourceLines::const_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;

    const_iterator() = default;
    std::string_view operator*() const noexcept { return (*lines_)[index_]; }
    const_iterator& operator++() noexcept {
        ++index_;
        return *this;
    }
    const_iterator operator++(int) noexcept {
        const_iterator before = *this;
        ++index_;
        return before;
    }
    bool operator==(const const_iterator& other) const noexcept { return index_ == other.index_; }

private:
    friend class SourceLines;
    const_iterator(const SourceLines* lines, std::size_t index) noexcept : lines_(lines), index_(index) {}
    const SourceLines* lines_ = nullptr;
    std::size_t index_ = 0;
};

inline SourceLines::const_iterator SourceLines::begin() const noexcept { return {this, 0}; }
inline SourceLines::const_iterator SourceLines::end() const noexcept { return {this, size()}; }
/// The characters that end a line for `splitlines` but stand inside a source line, where they
/// are white space: VT, FF, U+001C..U+001E, U+0085, U+2028 and U+2029.
inline bool is_space_in_line(char32_t c) noexcept {
    return c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/// `text` with every control character (U+0000..U+001F, U+007F..U+009F) written as `\xNN`
/// (two upper-case hex digits), so that a message shows it and no terminal acts on it.
std::string escape_control_characters(std::string_view text);

/// `line` with every tab replaced by spaces up to the next column that is a multiple of
/// `tab_size` (columns counted in code points from 0; a `tab_size` of 0 drops tabs). A line
/// without a tab is returned unchanged; in a line with one, ill-formed UTF-8 becomes U+FFFD.
std::string expand_tabs(std::string_view line, std::size_t tab_size = 8);

/// Parts joined with `sep` between them; parts are anything convertible to std::string_view.
template <class Range>
std::string join(const Range& parts, std::string_view sep) {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out.append(sep);
        first = false;
        out.append(std::string_view(part));
    }
    return out;
}

/// Python `str.replace(old, new)` (all occurrences; an empty `old` inserts `new` between code
/// points and at both ends). `count` < 0: no limit.
std::string replace_all(std::string_view text, std::string_view old_text, std::string_view new_text,
                        int count = -1);

// ---------------------------------------------------------------- repr and number text

/// Python-style quoted repr of a text: single quotes unless the text contains ' and no ";
/// backslash, the chosen quote, \t \n \r escaped; other non-printable characters as \xNN
/// (below U+0100), \uNNNN or \UNNNNNNNN (lower-case hex).
std::string repr(std::string_view text);

/// Python `repr(float)`: shortest round-trip digits, exponent only below 1e-4 or from 1e16 up
/// ("1e-05", "1e+16"), ".0" on integral values, "nan", "inf", "-inf".
std::string float_repr(double value);

// ---------------------------------------------------------------- code pages (ICU converters)

/// A code page that the converters do not know.
class UnknownCodePageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Bytes that a strict decode cannot map: `offset` of the first bad byte in the input, that
/// `byte`, and the converter's short `reason`.
class UndecodableBytesError : public std::runtime_error {
public:
    UndecodableBytesError(std::size_t offset, unsigned char byte, std::string reason);
    std::size_t offset;
    unsigned char byte;
    std::string reason;
};

/// The ICU converter name of a codec name: "cp037" is ICU's "ibm-37", "ascii" is "US-ASCII",
/// "utf-8-sig" is "UTF-8"; any other name is handed to ICU as given.
std::string icu_converter_name(std::string_view codec);

/// Decodes `bytes` in `codec` into UTF-8 text. "utf-8-sig" drops a leading UTF-8 byte-order
/// mark; "utf-16" takes the byte order from a leading mark (dropped), big-endian without one.
/// `strict`: the first undecodable byte throws UndecodableBytesError (a sequence cut at the
/// end of the input included); otherwise each undecodable piece becomes one U+FFFD.
/// Throws UnknownCodePageError for a codec that ICU does not know.
std::string decode_code_page(std::string_view bytes, std::string_view codec, bool strict);

}  // namespace ferrowick::support
