/*
 * Turns UTF-8 byte strings into code points and back, and builds character tests, case mapping,
 * stripping, splitting, replacing and Python-style text output on top of that. Multi-byte
 * sequences are decoded by detail::decode_multibyte, which replaces ill-formed input instead of
 * failing, so the text functions accept arbitrary bytes. Many functions handle ASCII themselves,
 * in whole blocks where that pays, and go to the decoder or to ICU for the rest, so both routes
 * must give the same answer. The functions keep no state between calls, and those that return
 * views leave the text's ownership with the caller. SourceLines is the one class here: it keeps
 * its lines in a single LF-terminated buffer with a table of start offsets.
 */
#include "ferrowick/support/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

namespace ferrowick::support {

namespace {

// The second range takes in U+001C..U+001F as well as the blank, so this must stay equal to what
// is_space answers below 0x80: the strip and split functions call it directly for ASCII bytes.
constexpr bool ascii_space(unsigned char b) noexcept {
    return (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x20);
}

// Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for 0x80..0xBF and
// for no other byte.
constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The high bit of each byte of a 64-bit word: a word of ASCII bytes has none of them.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

/// Number of occurrences of byte `b` in `text` (memchr finds them faster than a byte loop).
std::size_t count_byte(std::string_view text, char b) noexcept {
    // For an empty text the loop is not entered, so memchr is never handed the null pointer that
    // an empty view may hold.
    std::size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, b, static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    return count;
}

// Hex digits, lower case.
constexpr char HEX[] = "0123456789abcdef";

// Writes exactly `digits` digits, highest first, padding with zeros and dropping higher bits that
// do not fit. For 0x2028 and 4 digits the shifts are 12, 8, 4 and 0, giving "2028".
void append_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(HEX[(value >> shift) & 0xF]);
}

// Whether `c` is one of the code points of `chars`.
bool in_set(char32_t c, std::string_view chars) noexcept {
    // Searching bytes is enough for an ASCII `c`, because the bytes of a multi-byte sequence are
    // all 0x80 or above and cannot be mistaken for it.
    if (c < 0x80) return chars.find(static_cast<char>(c)) != std::string_view::npos;
    for (char32_t member : CodePoints(chars)) {
        if (member == c) return true;
    }
    return false;
}

using CaseMapFn = void (*)(std::string_view, std::string&, UErrorCode&);

// Slow path of the case mappings. `fn` gets valid UTF-8 either way: ill-formed text is first
// copied with its bad parts replaced, and that temporary lives until the call returns. The ICU
// wrappers only set `status`, so a failure becomes an exception here.
std::string map_case(std::string_view text, CaseMapFn fn) {
    std::string out;
    UErrorCode status = U_ZERO_ERROR;
    if (is_valid_utf8(text)) {
        fn(text, out, status);
    } else {
        fn(sanitize_utf8(text), out, status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("case mapping failed: ") + u_errorName(status));
    return out;
}

// Appends to `out`. The size given to the sink is only a first capacity: the result may be longer
// than the input, as when "ß" becomes "SS". No record of edits is asked for, hence the nullptr.
void icu_upper(std::string_view text, std::string& out, UErrorCode& status) {
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              nullptr, status);
}

// Lower-casing looks at neighbouring characters, since a capital sigma at the end of a word maps
// to the final form. The text therefore has to be passed whole, not one code point at a time.
void icu_lower(std::string_view text, std::string& out, UErrorCode& status) {
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              nullptr, status);
}

// Folding is meant for comparing, not for display: "ß" becomes "ss" here, while icu_lower leaves
// it alone.
void icu_fold(std::string_view text, std::string& out, UErrorCode& status) {
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                           sink, nullptr, status);
}

// ICU sorts numeric characters into decimal ('5'), digit ('²') and other numeric ('½'). The three
// digit predicates further down differ only in how many of these types they accept.
std::int32_t numeric_type(char32_t c) noexcept {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
}

}  // namespace

// ---------------------------------------------------------------- decoding and encoding

namespace detail {

void throw_past_end() { throw std::out_of_range("next_code_point: position past the end of the text"); }

// Decodes the sequence at `pos` and moves `pos` behind it. The caller must ensure `pos <
// text.size()` and deal with ASCII first, since a byte below 0x80 would count as ill-formed here.
// `well_formed` may be null; it is only ever set to false, so the caller has to start it at true.
char32_t decode_multibyte(std::string_view text, std::size_t& pos, bool* well_formed) noexcept {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    auto ill_formed = [&](std::size_t resume) {
        // `pos` moves forward by at least one byte even on bad input, which is what lets the
        // decoding loops of the callers end.
        pos = resume;
        if (well_formed != nullptr) *well_formed = false;
        return REPLACEMENT_CHARACTER;
    };
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return ill_formed(pos + 1);  // stray continuation byte, C0/C1, F5..FF
    }
    std::size_t i = pos + 1;
    // Each round shifts in six bits. E2 82 AC starts with cp = 2, becomes 0x82 after the second
    // byte and 0x20AC after the third.
    for (std::size_t k = 0; k < need; ++k, ++i) {
        // A truncated sequence is one subpart; the offending byte starts the next decode.
        if (i >= text.size()) return ill_formed(i);
        const auto b = static_cast<unsigned char>(text[i]);
        // The offending byte is not consumed. E2 82 41 yields one replacement character and then
        // 'A'; E0 80 yields two, because 80 is below the 0xA0 that E0 requires and is then decoded
        // as a stray byte.
        if (b < lo || b > hi) return ill_formed(i);
        cp = (cp << 6) | (b & 0x3F);
        // The narrowed range applies to the first continuation byte only; later ones may take the
        // full 80..BF.
        lo = 0x80;
        hi = 0xBF;
    }
    pos = i;
    return cp;
}

}  // namespace detail

// Steps back over the code point that ends at `pos`, leaving `pos` at its first byte. Throws when
// `pos` is 0 or past the end, so a loop going backwards must test for 0 first.
char32_t prev_code_point(std::string_view text, std::size_t& pos) {
    if (pos == 0 || pos > text.size()) throw std::out_of_range("prev_code_point: no code point before the position");
    if (static_cast<unsigned char>(text[pos - 1]) < 0x80) return static_cast<unsigned char>(text[--pos]);
    // Forward decoding starts a new code point at every byte that is not a continuation byte,
    // and a lead byte takes at most 3 continuation bytes. So decode forwards from the nearest
    // such byte within 4 bytes back (or from 4 bytes back: then the last byte is a stray
    // continuation either way) and keep the last code point, as forward decoding would.
    const std::size_t lowest = pos >= 4 ? pos - 4 : 0;
    // For "€" (E2 82 AC) and pos 3, the search stops at byte 0 and one decode ends exactly at 3.
    // For pos 2 the same decode runs on to 3, so the result is a replacement character for byte 1
    // alone.
    std::size_t start = pos - 1;
    while (start > lowest && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t p = start;
    char32_t last = REPLACEMENT_CHARACTER;
    std::size_t last_start = pos - 1;
    while (p < pos) {
        const std::size_t begin = p;
        const char32_t c = next_code_point(text, p);
        if (p > pos) {  // a sequence running over `pos`: the bytes before `pos` are ill-formed
            last = REPLACEMENT_CHARACTER;
            last_start = pos - 1;
            break;
        }
        last = c;
        last_start = begin;
    }
    pos = last_start;
    return last;
}

std::u32string decode_utf8(std::string_view text) {
    // At most one code point per byte: written in place, then cut to the count decoded.
    std::u32string out(text.size(), U'\0');
    // Writing through the pointer cannot overrun the buffer, since each pass of the loop consumes
    // at least one byte and stores one code point.
    char32_t* const dest = out.data();
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            dest[count++] = b;
            ++pos;
        } else {
            dest[count++] = detail::decode_multibyte(text, pos, nullptr);
        }
    }
    out.resize(count);
    return out;
}

// Appends `cp` to `out` without clearing it.
void encode_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    // Done before the length is chosen, so that the replacement itself goes through the branches
    // below. Surrogates and values past the Unicode range have no valid UTF-8 form, and this keeps
    // them out of the output.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > MAX_CODE_POINT) cp = REPLACEMENT_CHARACTER;
    if (cp < 0x800) {
        // The lead byte holds the top bits and tells the length; each following byte holds six
        // bits. U+00E9 gives C0|3 and 80|29, that is C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode_utf8(char32_t cp) {
    std::string out;
    encode_utf8(cp, out);
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    // One byte per code point is the least the result can need; text beyond ASCII makes the string
    // grow.
    out.reserve(text.size());
    for (char32_t c : text) encode_utf8(c, out);
    return out;
}

namespace {

// Sixteen bytes, signed: a byte from 0x80 up is negative.
using ByteBlock = std::int8_t __attribute__((vector_size(16)));

// True when no byte of `text` is flagged: `flags` marks, as a nonzero lane of a block of
// sixteen bytes, the bytes it rejects, and `rejects` tells a single byte of a text shorter than
// eight bytes. Two blocks are tested at a time, then one, then the last block of the text, which
// overlaps bytes already tested; a text of eight to fifteen bytes is one block of its first and
// its last eight.
template <class Flags, class Rejects>
bool no_byte_flagged(std::string_view text, Flags flags, Rejects rejects) noexcept {
    constexpr std::size_t LANES = sizeof(ByteBlock);
    const auto block_at = [data = text.data()](std::size_t at) {
        ByteBlock block;
        // Copying with memcpy allows the load to start at any address, which the overlapping last
        // block needs.
        std::memcpy(&block, data + at, LANES);
        return block;
    };
    const auto any = [](ByteBlock lanes) {
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    };
    const std::size_t n = text.size();
    // A text this short cannot fill even half a block, so its bytes are tested singly. An empty
    // text passes, which makes it ASCII for is_ascii and is_plain_ascii.
    if (n < LANES / 2) {
        for (const char c : text) {
            if (rejects(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    if (n < LANES) {
        ByteBlock ends;
        std::memcpy(&ends, text.data(), LANES / 2);
        // The two halves may overlap. With 11 bytes they are bytes 0..7 and 3..10, so every byte
        // is covered and none outside the text is read.
        std::memcpy(reinterpret_cast<char*>(&ends) + LANES / 2, text.data() + n - LANES / 2, LANES / 2);
        return !any(flags(ends));
    }
    std::size_t i = 0;
    for (; i + 2 * LANES <= n; i += 2 * LANES) {
        if (any(flags(block_at(i)) | flags(block_at(i + LANES)))) return false;
    }
    if (i + LANES <= n) {
        if (any(flags(block_at(i)))) return false;
        i += LANES;
    }
    // With 40 bytes the paired loop covers 0..31, no whole block remains, and the last block
    // starts at 24. With 48 bytes the single block brings `i` to 48 and nothing is left to test.
    return i == n || !any(flags(block_at(n - LANES)));
}

}  // namespace

// `block < 0` gives a lane of all ones for each negative byte, which is how a byte with its high
// bit set reads in a signed lane.
bool is_ascii(std::string_view text) noexcept {
    // A text is ASCII when no byte has its high bit set.
    return no_byte_flagged(
        text, [](ByteBlock block) { return block < 0; }, [](unsigned char b) { return b >= 0x80; });
}

bool is_plain_ascii(std::string_view text) noexcept {
    // No byte may have its high bit set, and none may be a tab.
    return no_byte_flagged(
        text, [](ByteBlock block) { return (block < 0) | (block == '\t'); },
        [](unsigned char b) { return b >= 0x80 || b == '\t'; });
}

bool is_valid_utf8(std::string_view text) noexcept {
    // `ok` starts true because the decoder only clears it. Clearing it also ends the loop, so
    // nothing after the first ill-formed sequence is examined.
    std::size_t pos = 0;
    bool ok = true;
    while (pos < text.size() && ok) {
        // Runs of ASCII, nearly all of a source, pass 32 bytes at a time, then eight.
        if (pos + 32 <= text.size()) {
            std::uint64_t words[4];
            std::memcpy(words, text.data() + pos, sizeof words);
            // Only the high bits matter, so the words can be or'ed together and the byte order of
            // the machine plays no part.
            if (((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS) == 0) {
                pos += 32;
                continue;
            }
        }
        if (pos + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, sizeof word);
            if ((word & HIGH_BITS) == 0) {
                pos += 8;
                continue;
            }
        }
        // Reached near the end of the text or when a block holds a byte beyond ASCII. One code
        // point is decoded, possibly an ASCII one ahead of that byte, and the block tests then
        // start again from the new position.
        next_code_point(text, pos, ok);
    }
    return ok;
}

// Copies well-formed sequences unchanged and puts one replacement character for each ill-formed
// part. The bytes 61 E2 82 62 become 'a', one replacement character and 'b'.
std::string sanitize_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t begin = pos;
        // Reset for each code point, since the decoder never sets it back to true.
        bool ok = true;
        next_code_point(text, pos, ok);
        if (ok) {
            out.append(text.substr(begin, pos - begin));
        } else {
            encode_utf8(REPLACEMENT_CHARACTER, out);
        }
    }
    return out;
}

// ---------------------------------------------------------------- code-point positions

namespace {

/// Whether the eight bytes at `pos` (which must exist) are all ASCII.
bool ascii_word_at(std::string_view text, std::size_t pos) noexcept {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    return (word & HIGH_BITS) == 0;
}

}  // namespace

// Counts what forward decoding would yield, so each ill-formed part counts as one and the result
// equals the length of decode_utf8's output.
std::size_t code_point_count(std::string_view text) noexcept {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 8 <= text.size() && ascii_word_at(text, pos)) {
            pos += 8;
            count += 8;
            continue;
        }
        next_code_point(text, pos);
        ++count;
    }
    return count;
}

// Byte offset of the `n`-th code point, counted from 0. An `n` past the end gives the text's size,
// so the result can always be used with substr.
std::size_t code_point_offset(std::string_view text, std::size_t n) noexcept {
    std::size_t pos = 0;
    std::size_t i = 0;
    while (i < n && pos < text.size()) {
        // The test against `n` is needed as well as the one against the text: a jump of eight
        // could otherwise pass the wanted code point.
        if (i + 8 <= n && pos + 8 <= text.size() && ascii_word_at(text, pos)) {
            pos += 8;
            i += 8;
            continue;
        }
        next_code_point(text, pos);
        ++i;
    }
    return pos;
}

// Inverse of code_point_offset for an offset at the start of a code point. An offset inside a
// sequence counts that code point too: in "aé", offset 1 gives 1 and offset 2 gives 2.
std::size_t code_point_index(std::string_view text, std::size_t byte_offset) {
    if (byte_offset > text.size()) throw std::out_of_range("code_point_index: offset past the end of the text");
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < byte_offset) {
        next_code_point(text, pos);
        ++count;
    }
    return count;
}

// Out-of-range values shorten the result instead of failing: a start past the end gives an empty
// view. Since `begin` never exceeds the size, substr cannot throw out of this noexcept function.
std::string_view substr_cp(std::string_view text, std::size_t start, std::size_t count) noexcept {
    const std::size_t begin = code_point_offset(text, start);
    const std::string_view rest = text.substr(begin);
    if (count == npos) return rest;
    return rest.substr(0, code_point_offset(rest, count));
}

// ---------------------------------------------------------------- character classes

bool is_letter(char32_t c) noexcept {
    // Setting bit 0x20 folds upper case onto lower case, so one range test covers both. The
    // neighbours stay outside: '@' becomes 0x60, just below 'a', and '[' becomes 0x7B, just above
    // 'z'.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool is_decimal_digit(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    return numeric_type(c) == U_NT_DECIMAL;
}

// Wider than is_decimal_digit: superscripts such as '²' count here though they cannot form a
// decimal number.
bool is_digit(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    const auto type = numeric_type(c);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

// Widest of the three: fractions such as '½' and ideographs with a numeric value count as well.
bool is_numeric(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    return numeric_type(c) != U_NT_NONE;
}

// Value 0..9 of a character accepted by is_digit, otherwise -1. '7' gives 7, '²' gives 2 and '½'
// gives -1.
int digit_value(char32_t c) noexcept {
    if (c < 0x80) return (c >= '0' && c <= '9') ? static_cast<int>(c - '0') : -1;
    if (!is_digit(c)) return -1;
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    // ICU reports the value as a double and uses a negative number for "no value"; the test lets
    // only whole numbers from 0 to 9 reach the cast.
    if (value < 0 || value > 9 || value != std::floor(value)) return -1;
    return static_cast<int>(value);
}

bool is_alnum(char32_t c) noexcept {
    if (c < 0x80) return is_letter(c) || (c >= '0' && c <= '9');
    return is_letter(c) || is_numeric(c);
}

bool is_word_char(char32_t c) noexcept {
    if (c < 0x80) return c == '_' || is_letter(c) || (c >= '0' && c <= '9');
    // Goes by general category where is_alnum goes by numeric type. The underscore is the only
    // punctuation that counts.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool is_space(char32_t c) noexcept {
    if (c < 0x80) return ascii_space(static_cast<unsigned char>(c));
    if (c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    // The separator category takes in the no-break space U+00A0 but not the zero-width space
    // U+200B, which is a format character.
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// A narrower set than is_space: the blank, the tab and U+001F are white space but do not end a
// line.
bool is_line_boundary(char32_t c) noexcept {
    return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_upper(char32_t c) noexcept {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    // Tests the Uppercase property, not the letter category, so signs such as the Roman numeral
    // U+2160 count too. is_lower works the same way for its case.
    return u_isUUppercase(static_cast<UChar32>(c)) != 0;
}

bool is_lower(char32_t c) noexcept {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return u_isULowercase(static_cast<UChar32>(c)) != 0;
}

// The ASCII blank is the only space that counts as printable; other space separators fall under
// the Zs mask. This decides which characters repr writes as they are.
bool is_printable(char32_t c) noexcept {
    if (c < 0x80) return c >= 0x20 && c < 0x7F;
    if (c > MAX_CODE_POINT) return false;
    constexpr std::uint32_t not_printable = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK |
                                            U_GC_CN_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_ZS_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & not_printable) == 0;
}

namespace {
template <class Pred>
bool all_code_points(std::string_view text, Pred pred) noexcept {
    // Without this an empty text would pass, as no code point fails the test. Python's isspace,
    // isalpha and the like are false for an empty string.
    if (text.empty()) return false;
    for (char32_t c : CodePoints(text)) {
        if (!pred(c)) return false;
    }
    return true;
}

// Python's isupper/islower: at least one character of the case, none of the other case.
template <class Same, class Other>
bool cased_text(std::string_view text, Same same, Other other) noexcept {
    // Uncased characters are neutral: for upper case "A1" is true, "1" is false because nothing
    // cased was seen, and "Aa" stops at the 'a'.
    bool any = false;
    for (char32_t c : CodePoints(text)) {
        if (other(c)) return false;
        if (same(c)) any = true;
    }
    return any;
}
}  // namespace

bool is_space_text(std::string_view text) noexcept {
    return all_code_points(text, [](char32_t c) { return is_space(c); });
}
bool is_alpha_text(std::string_view text) noexcept {
    return all_code_points(text, [](char32_t c) { return is_letter(c); });
}
bool is_decimal_text(std::string_view text) noexcept {
    return all_code_points(text, [](char32_t c) { return is_decimal_digit(c); });
}
bool is_digit_text(std::string_view text) noexcept {
    return all_code_points(text, [](char32_t c) { return is_digit(c); });
}
bool is_alnum_text(std::string_view text) noexcept {
    return all_code_points(text, [](char32_t c) { return is_alnum(c); });
}

bool is_upper_text(std::string_view text) noexcept {
    // Python: characters that are lowercase or titlecase make it false.
    return cased_text(
        text, [](char32_t c) { return is_upper(c); },
        [](char32_t c) { return is_lower(c) || u_istitle(static_cast<UChar32>(c)); });
}

bool is_lower_text(std::string_view text) noexcept {
    return cased_text(
        text, [](char32_t c) { return is_lower(c); },
        [](char32_t c) { return is_upper(c) || u_istitle(static_cast<UChar32>(c)); });
}

// ---------------------------------------------------------------- case mapping

std::string ascii_upper(std::string_view text) {
    // Bytes beyond ASCII are outside the tested range whether char is signed or not, so multi-byte
    // sequences come through unchanged.
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

namespace {

// The ASCII fast path of a case mapping in one pass over a copy, without a test that leaves
// the loop: the bytes or'ed together show whether the text has a byte beyond ASCII, and then
// the whole text goes to ICU instead. Eight bytes at a time while eight remain: in a block of
// ASCII bytes, adding 0x80 - From sets the high bit of each byte from From on, adding
// 0x80 - (From + 26) of each byte past the range (no sum carries into the next byte), and the
// bytes that have the first and not the second are flipped by the 0x20 that tells the cases
// apart.
template <char From, char To>
void map_case_fast(std::string_view text, CaseMapFn fn, std::string& out) {
    static_assert(From + 0x20 == To || To + 0x20 == From, "the cases of an ASCII letter differ by 0x20");
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGH = ONES * 0x80;
    // `text` must not view `out`: the fallback at the end reads `text` again after `out` has been
    // changed.
    out.assign(text);
    char* const bytes = out.data();
    const std::size_t size = out.size();
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t block;
        std::memcpy(&block, bytes + i, sizeof block);
        seen |= block;
        // For From = 'a' the addends are 0x1F and 0x05. 'a' (0x61) gives 0x80 and 0x66, so it is
        // flipped; 'z' gives 0x99 and 0x7F, also flipped; '{' gives 0x9A and 0x80, so it is left
        // alone.
        const std::uint64_t from_on = block + ONES * static_cast<unsigned char>(0x80 - From);
        const std::uint64_t past = block + ONES * static_cast<unsigned char>(0x80 - (From + 26));
        // Moving the surviving high bit down by two turns 0x80 into 0x20 within the same byte.
        block ^= ((from_on & ~past) & HIGH) >> 2;
        std::memcpy(bytes + i, &block, sizeof block);
    }
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        seen |= byte;
        // The subtraction wraps in an unsigned byte, so one comparison tests both ends: with From
        // = 'A', '@' becomes 255 and '[' becomes 26, and both fail.
        bytes[i] = static_cast<char>(byte ^ (static_cast<unsigned char>(byte - From) < 26U ? 0x20 : 0));
    }
    // Bytes beyond ASCII may have carried into their neighbours above, so `out` is unreliable here
    // and is rebuilt from the untouched `text`.
    if ((seen & HIGH) != 0) out = map_case(text, fn);
}

template <char From, char To>
std::string map_case_fast(std::string_view text, CaseMapFn fn) {
    std::string out;
    map_case_fast<From, To>(text, fn, out);
    return out;
}

}  // namespace

std::string upper(std::string_view text) { return map_case_fast<'a', 'A'>(text, icu_upper); }

// Replaces the contents of `out`, so a caller in a loop can reuse one string for ASCII texts.
// `text` must not be a view of `out`.
void upper_into(std::string_view text, std::string& out) { map_case_fast<'a', 'A'>(text, icu_upper, out); }

std::string lower(std::string_view text) { return map_case_fast<'A', 'a'>(text, icu_lower); }

// Shares the ASCII path of lower because folding and lower-casing agree there; they part only in
// the ICU function used beyond ASCII.
std::string casefold(std::string_view text) { return map_case_fast<'A', 'a'>(text, icu_fold); }

// Returns a string because one character may map to several: 'ß' gives "SS". A surrogate or a
// value past the Unicode range comes back as the replacement character, since it passes through
// UTF-8.
std::u32string upper(char32_t c) {
    if (c < 0x80) return std::u32string(1, (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    return decode_utf8(upper(encode_utf8(c)));
}

// One-to-one mapping, for callers that need the length kept. Characters whose full mapping is
// longer stay as they are, such as 'ß'.
char32_t simple_upper(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    // Tested before the cast, as such values are not code points and UChar32 is signed.
    if (c > MAX_CODE_POINT) return c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t simple_lower(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    if (c > MAX_CODE_POINT) return c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool equals_ci(std::string_view a, std::string_view b) {
    // Different lengths settle the answer only when both sides are ASCII. Otherwise texts of
    // different byte length can be equal: the Kelvin sign U+212A takes three bytes and folds to
    // 'k'.
    if (is_ascii(a) && is_ascii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            // Equal after setting bit 0x20 is not enough: '@' and '`' also differ by just that
            // bit. The range test limits the match to letters.
            if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
        }
        return true;
    }
    return casefold(a) == casefold(b);
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (is_ascii(text) && is_ascii(prefix)) {
        return text.size() >= prefix.size() && equals_ci(text.substr(0, prefix.size()), prefix);
    }
    // Compares folded texts, so the match may end inside a character of the original: "ß" starts
    // with "s" here. A caller must not cut `prefix.size()` bytes off `text` on the strength of
    // this answer.
    return casefold(text).starts_with(casefold(prefix));
}

// `upper_text` is compared as given, so it must already be upper case for a match.
bool upper_equals(std::string_view text, std::string_view upper_text) {
    // Upper-casing maps each code point on its own, so an ASCII prefix maps byte for byte and
    // a mismatch in it settles the answer without looking further. The first other byte hands
    // the text to the full mapping, which can change its length.
    const std::size_t common = std::min(text.size(), upper_text.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) return upper(text) == upper_text;
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper_text[i]) return false;
    }
    // Equal so far: any further code point of the text upper-cases to at least one more.
    return text.size() == upper_text.size();
}

// ---------------------------------------------------------------- strip, split, join

std::string_view lstrip_view(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (!ascii_space(b)) break;
            ++pos;
            continue;
        }
        // Decodes on a copy of the position, so that `pos` still points at the first code point to
        // keep when the loop breaks.
        std::size_t next = pos;
        if (!is_space(next_code_point(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view rstrip_view(std::string_view text) noexcept {
    std::size_t end = text.size();
    while (end > 0) {
        const auto b = static_cast<unsigned char>(text[end - 1]);
        if (b < 0x80) {
            if (!ascii_space(b)) break;
            --end;
            continue;
        }
        std::size_t prev = end;
        // prev_code_point throws only at position 0 or past the end. `end` is neither inside this
        // loop, so the function can be noexcept.
        if (!is_space(prev_code_point(text, prev))) break;
        end = prev;
    }
    return text.substr(0, end);
}

// The result points into `text` and must not outlive it. A text of white space alone gives an
// empty view.
std::string_view strip_view(std::string_view text) noexcept { return rstrip_view(lstrip_view(text)); }
std::string strip(std::string_view text) { return std::string(strip_view(text)); }
std::string lstrip(std::string_view text) { return std::string(lstrip_view(text)); }
std::string rstrip(std::string_view text) { return std::string(rstrip_view(text)); }

// `chars` is a set of code points, not a prefix: stripping "ab" from both ends of "abxba" leaves
// "x". An empty set strips nothing.
std::string_view lstrip_view(std::string_view text, std::string_view chars) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!in_set(next_code_point(text, next), chars)) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view rstrip_view(std::string_view text, std::string_view chars) noexcept {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t prev = end;
        if (!in_set(prev_code_point(text, prev), chars)) break;
        end = prev;
    }
    return text.substr(0, end);
}

std::string_view strip_view(std::string_view text, std::string_view chars) noexcept {
    return rstrip_view(lstrip_view(text, chars), chars);
}
std::string strip(std::string_view text, std::string_view chars) { return std::string(strip_view(text, chars)); }
std::string lstrip(std::string_view text, std::string_view chars) { return std::string(lstrip_view(text, chars)); }
std::string rstrip(std::string_view text, std::string_view chars) { return std::string(rstrip_view(text, chars)); }

namespace {
// Byte length of the white-space code point at `pos`, 0 when there is none.
std::size_t space_at(std::string_view text, std::size_t pos) noexcept {
    // `pos` must be below the text's size.
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) return ascii_space(b) ? 1 : 0;
    std::size_t next = pos;
    return is_space(next_code_point(text, next)) ? next - pos : 0;
}
}  // namespace

// Splits at runs of white space and never yields an empty part, so a blank text gives an empty
// vector. A negative `maxsplit` means no limit.
std::vector<std::string> split(std::string_view text, int maxsplit) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (true) {
        while (pos < n) {
            const std::size_t len = space_at(text, pos);
            if (len == 0) break;
            pos += len;
        }
        if (pos >= n) break;
        // Tested after the white space has been skipped and before the next word is read. "a  b c
        // " with maxsplit 1 gives "a" and "b c ": the rest keeps its inner and trailing blanks.
        if (maxsplit >= 0 && static_cast<int>(parts.size()) == maxsplit) {
            parts.emplace_back(text.substr(pos));
            break;
        }
        const std::size_t begin = pos;
        while (pos < n && space_at(text, pos) == 0) {
            // Moves by whole code points, so space_at is not asked about a byte in the middle of a
            // sequence.
            next_code_point(text, pos);
        }
        parts.emplace_back(text.substr(begin, pos - begin));
    }
    return parts;
}

// Unlike the white-space version this keeps empty parts: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text, std::string_view sep, int maxsplit) {
    // An empty separator would be found at `pos` each time without moving it, and the loop would
    // not end.
    if (sep.empty()) throw std::invalid_argument("empty separator");
    std::vector<std::string> parts;
    std::size_t pos = 0;
    int splits = 0;
    while (maxsplit < 0 || splits < maxsplit) {
        const std::size_t at = text.find(sep, pos);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(pos, at - pos));
        pos = at + sep.size();
        ++splits;
    }
    parts.emplace_back(text.substr(pos));
    return parts;
}

// Splits from the right, which matters when `maxsplit` is reached: "a,b,c" with maxsplit 1 gives
// "a,b" and "c". It also matters when separators overlap: "aaa" split by "aa" gives "a" and "",
// where split gives "" and "a".
std::vector<std::string> rsplit(std::string_view text, std::string_view sep, int maxsplit) {
    if (sep.empty()) throw std::invalid_argument("empty separator");
    std::vector<std::string> parts;
    std::size_t end = text.size();
    int splits = 0;
    while ((maxsplit < 0 || splits < maxsplit) && end >= sep.size()) {
        // rfind limits where a match starts, so the separator's length is taken off to make the
        // match end by `end`. The loop condition keeps this subtraction from wrapping.
        const std::size_t at = text.rfind(sep, end - sep.size());
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(at + sep.size(), end - at - sep.size()));
        end = at;
        ++splits;
    }
    parts.emplace_back(text.substr(0, end));
    // The parts were collected from the last to the first.
    std::reverse(parts.begin(), parts.end());
    return parts;
}

namespace {

// The ASCII line boundaries of `is_line_boundary`: LF, VT, FF, CR, FS, GS, RS.
constexpr std::array<bool, 128> ASCII_LINE_BOUNDARY = [] {
    // Has to agree with is_line_boundary below 0x80, because splitlines consults only this table
    // for ASCII bytes.
    std::array<bool, 128> table{};
    for (const unsigned char b : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E}) table[b] = true;
    return table;
}();

}  // namespace

std::vector<std::string> splitlines(std::string_view text, bool keepends) {
    std::vector<std::string> lines;
    // A first guess from the LFs alone; other boundaries make the vector grow.
    lines.reserve(count_byte(text, '\n') + 1);
    std::size_t begin = 0;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // Eight bytes at a time past printable ASCII: a boundary is a control character and a
        // multi-byte one starts with a byte from 0x80 up. (A borrow may flag a byte after a
        // flagged one: the byte loop below then looks at it.)
        while (pos + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, sizeof word);
            // Subtracting 0x20 sets the high bit of a control character: LF (0x0A) becomes 0xEA,
            // while 'A' becomes 0x21. Or'ing in the word itself catches bytes from 0x80 up. A tab
            // also stops the block, and the byte loop then passes it.
            if (((word - 0x2020202020202020ull) | word) & HIGH_BITS) break;
            pos += 8;
        }
        if (pos >= n) break;
        const std::size_t here = pos;
        const auto b = static_cast<unsigned char>(text[pos]);
        char32_t c;
        if (b < 0x80) {
            // ASCII fast path: most bytes are neither a boundary nor the start of a sequence.
            ++pos;
            if (!ASCII_LINE_BOUNDARY[b]) continue;
            c = b;
        } else {
            c = detail::decode_multibyte(text, pos, nullptr);
            if (!is_line_boundary(c)) continue;
        }
        // CR LF is one boundary, so the LF is taken along with the CR and does not produce an
        // empty line of its own.
        if (c == '\r' && pos < n && text[pos] == '\n') ++pos;
        // `here` is where the boundary starts and `pos` where it ends, which is the whole
        // difference `keepends` makes.
        lines.emplace_back(text.substr(begin, (keepends ? pos : here) - begin));
        begin = pos;
    }
    // A boundary at the very end leaves nothing over, so "a\n" gives one line and not a second
    // empty one; "a\n\nb" gives "a", "" and "b".
    if (begin < n) lines.emplace_back(text.substr(begin));
    return lines;
}

namespace {

template <class Line>
std::vector<Line> split_source_lines_as(std::string_view text, std::size_t max_lines) {
    // Shared by the owning and the viewing version; only the element type differs. Once
    // `max_lines` lines are taken, the rest of the text is left out of the result.
    std::vector<Line> lines;
    SourceLineWalker walker(text);
    while (!walker.done() && lines.size() < max_lines) lines.emplace_back(walker.next());
    return lines;
}

}  // namespace

std::vector<std::string> split_source_lines(std::string_view text, std::size_t max_lines) {
    return split_source_lines_as<std::string>(text, max_lines);
}

// The elements own no characters, so the text behind them must outlive the vector.
std::vector<std::string_view> split_source_line_views(std::string_view text, std::size_t max_lines) {
    return split_source_lines_as<std::string_view>(text, max_lines);
}

namespace {

struct LineEndCounts {
    std::size_t lf = 0;
    std::size_t cr = 0;
};

// The LFs and CRs of `text`, sixteen bytes at a time: each byte lane sums its matches (a match
// is -1) for at most 255 blocks before the lanes are added up.
LineEndCounts count_line_ends(std::string_view text) noexcept {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    constexpr std::size_t LANES = sizeof(Bytes);
    LineEndCounts counts;
    const char* p = text.data();
    std::size_t left = text.size();
    const auto add_lanes = [](Bytes lanes) {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < LANES; ++i) sum += lanes[i];
        return sum;
    };
    while (left >= LANES) {
        Bytes lf{};
        Bytes cr{};
        // A lane is one byte and grows by at most 1 per block, so 255 blocks is the most it can
        // hold without wrapping. A text of 5000 bytes has 312 whole blocks: a round of 255, a
        // round of 57, then 8 single bytes.
        const std::size_t blocks = std::min<std::size_t>(left / LANES, 255);
        for (std::size_t b = 0; b < blocks; ++b, p += LANES) {
            Bytes block;
            std::memcpy(&block, p, LANES);
            // Subtracting the -1 of a matching lane adds one to its sum.
            lf -= static_cast<Bytes>(block == '\n');
            cr -= static_cast<Bytes>(block == '\r');
        }
        left -= blocks * LANES;
        counts.lf += add_lanes(lf);
        counts.cr += add_lanes(cr);
    }
    for (; left > 0; --left, ++p) {
        counts.lf += *p == '\n';
        counts.cr += *p == '\r';
    }
    return counts;
}

}  // namespace

std::size_t source_line_count(std::string_view text) noexcept {
    // Without CRs every line but an unterminated last one ends at an LF.
    const LineEndCounts ends = count_line_ends(text);
    // "a\nb" has one LF and an unterminated rest, which makes 2; "a\n" makes 1 and an empty text
    // 0. The emptiness test must come first, as back() needs a byte to read.
    if (ends.cr == 0) return ends.lf + (!text.empty() && text.back() != '\n' ? 1 : 0);
    std::size_t count = 0;
    // With CRs present the line ends cannot simply be added up, so the walker is run, the same one
    // split_source_lines uses; both then agree on the number of lines.
    for (SourceLineWalker walker(text); !walker.done(); walker.next()) ++count;
    return count;
}

bool has_only_lf_line_ends(std::string_view text) noexcept {
    // One memchr per byte value: each passes a text far faster than a loop testing every
    // byte against the set.
    if (text.empty()) return true;
    // C2 and E2 are the lead bytes of U+0085 and of U+2028 and U+2029. Other characters share
    // them, '°' (C2 B0) for one, so true proves that LF is the only line boundary, while false
    // says only that one of these bytes occurs.
    for (const char c : {'\r', '\v', '\f', '\x1C', '\x1D', '\x1E', '\xC2', '\xE2'}) {
        if (std::memchr(text.data(), c, text.size()) != nullptr) return false;
    }
    return true;
}

SourceLines::SourceLines(std::string_view text) {
    // The extra byte is for the LF that append puts after a last line that had none.
    text_.reserve(text.size() + 1);
    for (SourceLineWalker walker(text); !walker.done();) append(walker.next());
}

// Takes each string as one line, even if it contains an LF, since only the start offsets separate
// lines.
SourceLines::SourceLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // Counts one LF per line, so the buffer is allocated once.
    for (const std::string& line : lines) size += line.size() + 1;
    text_.reserve(size);
    starts_.reserve(lines.size());
    for (const std::string& line : lines) append(line);
}

// Keeps the two members in step: each line has one entry in `starts_` and ends with an LF in
// `text_`. The start must be recorded before the text grows.
void SourceLines::append(std::string_view line) {
    starts_.push_back(text_.size());
    text_ += line;
    text_ += '\n';
}

// Takes over a buffer and offsets built elsewhere, and throws std::invalid_argument unless they
// keep the rules that append would have kept. The check reads the members because the parameters
// have been moved from.
SourceLines::SourceLines(std::string text, std::vector<std::size_t> starts)
    : text_(std::move(text)), starts_(std::move(starts)) {
    const bool fits = [&] {
        if (starts_.empty()) return text_.empty();
        if (text_.empty() || starts_.front() != 0 || text_.back() != '\n') return false;
        for (std::size_t i = 1; i < starts_.size(); ++i) {
            // For "a\nb\n" the starts {0, 2} fit, while {0, 1} fail because byte 0 is not an LF.
            // The order of the tests matters: strict growth makes the start at least 1 and the
            // size test bounds it, so the index below is valid.
            if (starts_[i] <= starts_[i - 1] || starts_[i] > text_.size() || text_[starts_[i] - 1] != '\n') return false;
        }
        // The loop admits a start equal to the size, such as {0, 4} for "a\nb\n"; this rejects it,
        // as no line begins there.
        return starts_.back() < text_.size();
    }();
    if (!fits) throw std::invalid_argument("SourceLines: the line starts do not fit the text");
}

std::string_view SourceLines::at(std::size_t i) const {
    if (i >= size()) {
        throw std::out_of_range("line " + std::to_string(i) + " is past the last of " + std::to_string(size()) +
                                " lines");
    }
    return (*this)[i];
}

std::vector<std::string> SourceLines::to_vector() const { return std::vector<std::string>(begin(), end()); }

bool operator==(const SourceLines& a, const std::vector<std::string>& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Makes C0 controls, DEL and C1 controls visible as \xNN: ESC becomes \x1B and U+0085 becomes
// \x85. Tabs and line ends are escaped too. Backslashes are not, so the result cannot be turned
// back with certainty.
std::string escape_control_characters(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t here = pos;
        const auto b = static_cast<unsigned char>(text[pos]);
        const char32_t c = b < 0x80 ? (++pos, b) : detail::decode_multibyte(text, pos, nullptr);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += "\\x";
            // `c` is at most 0x9F here, so two digits suffice.
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            // Copies the original bytes, not the decoded character, so ill-formed input passes
            // through unchanged.
            out.append(text.substr(here, pos - here));
        }
    }
    return out;
}

// Columns count code points from the start of `line`, and a line end does not reset them, so pass
// one line at a time. A line without tabs is returned byte for byte; in one with tabs, ill-formed
// parts become replacement characters.
std::string expand_tabs(std::string_view line, std::size_t tab_size) {
    if (line.find('\t') == std::string_view::npos) return std::string(line);
    std::string out;
    out.reserve(line.size() + 16);
    std::size_t column = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const auto b = static_cast<unsigned char>(line[pos]);
        if (b == '\t') {
            ++pos;
            // A tab size of 0 removes tabs; this also keeps the remainder below from dividing by
            // zero.
            if (tab_size == 0) continue;
            // Fills up to the next tab stop. With size 4, a tab at column 2 gives 2 spaces, and
            // one at column 4 gives 4.
            const std::size_t spaces = tab_size - column % tab_size;
            out.append(spaces, ' ');
            column += spaces;
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++pos;
            ++column;
        } else {
            encode_utf8(detail::decode_multibyte(line, pos, nullptr), out);
            ++column;
        }
    }
    return out;
}

// Replaces from left to right, at most `count` times, or without limit when `count` is negative.
std::string replace_all(std::string_view text, std::string_view old_text, std::string_view new_text, int count) {
    std::string out;
    out.reserve(text.size());
    int done = 0;
    // An empty `old_text` matches before each code point and at the end, as in Python: "ab" with
    // "-" gives "-a-b-", and with a count of 2 gives "-a-b". Whole code points are copied so that
    // nothing is inserted inside a sequence.
    if (old_text.empty()) {
        std::size_t pos = 0;
        while (true) {
            if (count >= 0 && done >= count) break;
            out.append(new_text);
            ++done;
            if (pos >= text.size()) break;
            const std::size_t begin = pos;
            next_code_point(text, pos);
            out.append(text.substr(begin, pos - begin));
        }
        out.append(text.substr(std::min(pos, text.size())));
        return out;
    }
    std::size_t pos = 0;
    while (count < 0 || done < count) {
        const std::size_t at = text.find(old_text, pos);
        if (at == std::string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(new_text);
        // Continues behind the match in the original, so inserted text is not searched again:
        // replacing "aa" by "a" in "aaa" gives "aa".
        pos = at + old_text.size();
        ++done;
    }
    out.append(text.substr(pos));
    return out;
}

// ---------------------------------------------------------------- repr and number text

std::string repr(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are chosen only when they avoid escaping. With both kinds in the text, single
    // quotes are used and the single quotes inside are escaped.
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back(quote);
    for (char32_t c : CodePoints(text)) {
        if (c == static_cast<char32_t>(quote) || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (is_printable(c)) {
            encode_utf8(c, out);
        } else if (c <= 0xFF) {
            out += "\\x";
            append_hex(out, c, 2);
        } else if (c <= 0xFFFF) {
            out += "\\u";
            append_hex(out, c, 4);
        } else {
            out += "\\U";
            append_hex(out, c, 8);
        }
    }
    out.push_back(quote);
    return out;
}

std::string float_repr(double value) {
    // NaN and infinity have no exponent in their text, so they must be dealt with before the
    // search for 'e' below.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Shortest round-trip digits in scientific form ("d.ddde+XX"), then laid out like Python.
    std::array<char, 64> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const std::string_view sci(buf.data(), static_cast<std::size_t>(result.ptr - buf.data()));
    std::string out;
    std::size_t i = 0;
    if (sci[0] == '-') {
        out.push_back('-');
        i = 1;
    }
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < e_at; ++k) {
        if (sci[k] != '.') digits.push_back(sci[k]);
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a '+' is skipped and a '-' is left in
    // for it to read.
    std::from_chars(sci.data() + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const auto ndigits = static_cast<int>(digits.size());
    // The range in which Python writes a float without an exponent: 0.0001 stays as it is, while
    // 0.00001 becomes "1e-05" and 1e16 becomes "1e+16".
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out += "0.";
            // 0.00015 has the digits "15" and exponent -4, so `point` is -3 and three zeros go in
            // between.
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point >= ndigits) {
            // 100.0 has the single digit "1" and `point` 3, so two zeros are added; ".0" marks the
            // result as a float. Zero comes this way too and gives "0.0".
            out += digits;
            out.append(static_cast<std::size_t>(point - ndigits), '0');
            out += ".0";
        } else {
            // 1234.5 has the digits "12345" and `point` 4, so the point falls between "1234" and
            // "5".
            out.append(digits, 0, static_cast<std::size_t>(point));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(point));
        }
    } else {
        out.push_back(digits[0]);
        if (ndigits > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // The exponent has at least two digits, as in "1e-05"; longer ones are written in full.
        if (magnitude < 10) out.push_back('0');
        out += std::to_string(magnitude);
    }
    return out;
}

}  // namespace ferrowick::support
