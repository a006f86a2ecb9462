// The lexer object's construction, its character cursor and cursor readers, and the readers of
// one line of program text: words, numbers, division headers, plain and typed literals, and the
// one-line scanner that dispatches to them.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/lexer/internal.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/text.h"

namespace ferrowick::detail {

namespace lexer {

namespace {

/// ASCII characters that `DIVISION_FIRST` lists, one flag per character.
constexpr std::array<bool, 128> DIVISION_FIRST_FLAGS = [] {
    // Characters from DIVISION_FIRST index a table of 128, so the list has to stay ASCII; a byte
    // of 0x80 or more would index past the end, which stops the compilation because the table is
    // constexpr.
    std::array<bool, 128> flags{};
    for (const char c : DIVISION_FIRST) flags[static_cast<unsigned char>(c)] = true;
    return flags;
}();

// The range test must come first: it keeps a character beyond ASCII from indexing past the 128
// flags.
constexpr bool is_division_first(char32_t c) noexcept { return c < 0x80 && DIVISION_FIRST_FLAGS[c]; }

// The scanner consults these tables for every word and sign, so they are built once when the
// library loads rather than behind a guard that each call checks.

/// Upper-case ASCII letters that begin a literal prefix (X, N, G, Z, U, B).
const std::array<bool, 128> PREFIX_LETTERS = [] {
    std::array<bool, 128> table{};
    // Only the first letter of each prefix is recorded. A set flag therefore means that a prefixed
    // literal may begin here; read_prefixed_literal settles it by looking for the quote.
    for (const std::string_view letter : CobolLexerPure::LITERAL_PREFIXES()) {
        table[static_cast<unsigned char>(letter[0])] = true;
    }
    return table;
}();

/// Kind of a single-character token for an ASCII character, 0 when it has none.
const std::array<std::uint16_t, 128> SINGLE_CHAR_KINDS = [] {
    std::array<std::uint16_t, 128> table{};
    for (const auto& [text, kind] : CobolLexerPure::SINGLE_CHAR_TOKENS()) {
        // Zero is the mark for no token in this table, so a TokenType whose value is 0 could not
        // be looked up through it.
        table[static_cast<unsigned char>(text[0])] = static_cast<std::uint16_t>(kind);
    }
    return table;
}();

/// `is_prefix_letter` for a character beyond ASCII.
bool is_prefix_letter_beyond_ascii(char32_t c) {
    // Upper-casing can turn one character into several, so the result is a string. Only a result
    // of exactly one ASCII character may index the table.
    const std::u32string up = support::upper(c);
    return up.size() == 1 && up[0] < 0x80 && PREFIX_LETTERS[up[0]];
}

/// The upper-cased form of `c` is one of the literal prefixes.
inline bool is_prefix_letter(char32_t c) {
    // Small letters are folded by subtracting 0x20 (x is 0x78, X is 0x58), which spares the
    // general case mapping for ASCII characters.
    if (c < 0x80) return PREFIX_LETTERS[(c >= U'a' && c <= U'z') ? c - 0x20 : c];
    return is_prefix_letter_beyond_ascii(c);
}

/// The one code point of `text`, absent when it has none or several.
std::optional<char32_t> single_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t pos = 0;
    const char32_t c = support::next_code_point(text, pos);
    // Text left over after the first code point means there were several, and then there is no
    // single answer.
    if (pos != text.size()) return std::nullopt;
    return c;
}

// A header as it is matched, in upper case with one space, and the length of its first word. That
// length is where the token ends, so DIVISION is left to be read as the next word.
struct HeaderText {
    std::string_view text;
    TokenType kind;
    std::size_t first_word_length;
};

// Neither of the two identification spellings is a prefix of the other, so the order of the
// entries does not affect which one matches. A new entry needs a matching first-word length, since
// scan_word filters on it.
constexpr std::array<HeaderText, 5> DIVISION_HEADERS = {{
    {"IDENTIFICATION DIVISION", TokenType::IDENTIFICATION_DIVISION, 14},
    {"ID DIVISION", TokenType::IDENTIFICATION_DIVISION, 2},
    {"ENVIRONMENT DIVISION", TokenType::ENVIRONMENT_DIVISION, 11},
    {"DATA DIVISION", TokenType::DATA_DIVISION, 4},
    {"PROCEDURE DIVISION", TokenType::PROCEDURE_DIVISION, 9},
}};

// The longest header, IDENTIFICATION DIVISION, has 14 + 1 + 8 = 23 characters, so a window of 24
// holds each of them. A longer header would need a wider window.
constexpr std::size_t HEADER_WINDOW = 24;

// Lists the distinct characters of the content that are not hex digits, in code point order, for
// use in a warning. An empty string means that every character is a hex digit: 41AF gives nothing,
// while 4ZGZ lists G and Z once each.
std::string hex_warning_list(std::string_view content) {
    std::vector<char32_t> invalid;
    for (const char32_t c : support::CodePoints(content)) {
        const bool hex =
            (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
        if (!hex) invalid.push_back(c);
    }
    if (invalid.empty()) return {};
    // Sorting comes before unique because unique only drops equal neighbours.
    std::sort(invalid.begin(), invalid.end());
    invalid.erase(std::unique(invalid.begin(), invalid.end()), invalid.end());
    std::string rendered = "[";
    for (std::size_t i = 0; i < invalid.size(); ++i) {
        if (i > 0) rendered += ", ";
        rendered += support::repr(support::encode_utf8(invalid[i]));
    }
    rendered += ']';
    return rendered;
}

}  // namespace

// The position returned with a kind is the end of the header's first word, not of the whole
// header: DATA DIVISION at 0 gives 4. Without a match the start position comes back unchanged,
// with no kind.
CobolLexerPure::DivisionHeader check_division_header(const LineText& text, std::size_t start_pos) {
    const auto start = static_cast<std::int64_t>(start_pos);
    // This cheap test on the first character turns most words away before anything is sliced or
    // upper-cased, and it also covers a start past the end of the line.
    if (start_pos >= text.size() || !is_division_first(text[start_pos]))
        return {std::nullopt, start};
    const std::string_view window = text.slice(start_pos, start_pos + HEADER_WINDOW);
    // ASCII text is compared byte by byte with each header, upper-cased as it goes, so that a
    // word that is no header stops at its first differing letter.
    const bool ascii = text.ascii() || support::is_ascii(window);
    // Outside ASCII, the whole window is upper-cased into a string of its own, since a byte of the
    // text need not match a byte of its upper-case form.
    const std::string expanded = ascii ? std::string() : support::upper(window);
    const auto opens_with = [&](std::string_view header) {
        if (!ascii) return std::string_view(expanded).starts_with(header);
        // Near the end of a line the window can be shorter than the header; without this test the
        // loop would read past it.
        if (window.size() < header.size()) return false;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const char ch = window[i];
            if (support::ascii_upper(ch) != header[i]) return false;
        }
        return true;
    };
    for (const auto& header : DIVISION_HEADERS) {
        if (opens_with(header.text)) {
            // Upper-casing may lengthen the text; the end never passes the end of the line.
            const std::size_t end = std::min(start_pos + header.first_word_length, text.size());
            return {header.kind, static_cast<std::int64_t>(end)};
        }
    }
    return {std::nullopt, start};
}

namespace {

/// A word or number found in a line: its kind, its text and the position just past it.
struct Lexeme {
    // The text is a view into the line being scanned, so a token has to be made from it while that
    // line is still alive.
    TokenType kind;
    std::string_view text;
    std::size_t end;
};

/// The word at `start_pos`: a division header (its first word as the text) or a whole word.
Lexeme scan_word(const LineText& text, std::size_t start_pos) {
    // The end is worked out first because both the header filter below and the plain word at the
    // bottom use it.
    const std::size_t end = text.word_end(start_pos);
    // In ASCII text a header's first word is a whole word followed by a space; other words
    // skip the header comparison. Text with other characters always takes it, since
    // upper-casing can change the length of what it compares.
    const auto may_open_header = [&] {
        if (start_pos >= text.size() || !is_division_first(text[start_pos])) return false;
        if (!text.ascii()) return true;
        const auto first_word_fits = [length = end - start_pos](const HeaderText& header) {
            return header.first_word_length == length;
        };
        // The length test is only a filter: DATE followed by a space has the four letters of DATA,
        // goes on to the full comparison, fails there and is classified as an ordinary word.
        return end < text.size() && text[end] == U' ' && std::ranges::any_of(DIVISION_HEADERS, first_word_fits);
    };
    if (may_open_header()) {
        const auto header = check_division_header(text, start_pos);
        if (header.kind) {
            const auto header_end = static_cast<std::size_t>(header.position);
            // The lexeme ends after the header's first word, so the scan continues at the space
            // and DIVISION becomes a token of its own.
            return {*header.kind, first_word(text.slice(start_pos, header_end)), header_end};
        }
    }
    const std::string_view word = text.slice(start_pos, end);
    return {classify_word(word, text.ascii()), word, end};
}

/// The number at `start_pos`; with `decimal_comma` a comma between digits is the decimal point.
Lexeme scan_number(const LineText& text, std::size_t start_pos, bool decimal_comma) {
    // Only one of the two signs is the decimal point at a time; the other one ends the number.
    const char32_t decimal_point = decimal_comma ? U',' : U'.';
    const std::size_t length = text.size();
    std::size_t pos = start_pos;
    bool has_decimal = false;
    bool has_exponent = false;
    while (pos < length) {
        const char32_t c = text[pos];
        if (is_digit(c)) {
            ++pos;
        } else if (c == decimal_point && !has_decimal && !has_exponent && pos + 1 < length &&
                   is_digit(text[pos + 1])) {
            // The point counts only with a digit right after it. In VALUE 5. the number is 5 and
            // the period is left for the scanner to emit as the end of the sentence; 5.25 is taken
            // whole.
            has_decimal = true;
            ++pos;
        } else if ((c == U'E' || c == U'e') && pos > start_pos && !has_exponent) {
            // From here on neither a second exponent nor a decimal point is accepted. One sign
            // directly after the E belongs to the number, as in 1.5E-3.
            has_exponent = true;
            ++pos;
            if (pos < length && (text[pos] == U'+' || text[pos] == U'-')) ++pos;
        } else {
            break;
        }
    }
    const std::string_view number = text.slice(start_pos, pos);
    // The kind depends on the digits alone, not on the context: a small whole number used as an
    // operand also becomes LEVEL_NUMBER. A point or an exponent rules that out, so 5.0 is a
    // NUMERIC_LITERAL.
    const bool level = !has_decimal && !has_exponent && is_level_number_1_to_99(number);
    return {level ? TokenType::LEVEL_NUMBER : TokenType::NUMERIC_LITERAL, number, pos};
}

}  // namespace

Read read_word(const LineText& text, std::size_t start_pos, std::int64_t line_num,
               std::int64_t start_col) {
    // Copies the scanned view into an owning token, located at the start of the word, and passes
    // on the position behind it so that the caller can continue there.
    const Lexeme word = scan_word(text, start_pos);
    return {Token(word.kind, std::string(word.text), location_at(line_num, start_col, start_pos)), word.end};
}

Read read_number(const LineText& text, std::size_t start_pos, std::int64_t line_num,
                 std::int64_t start_col, bool decimal_comma) {
    // As in read_word, the location comes from the start of the number and the position from its
    // end.
    const Lexeme number = scan_number(text, start_pos, decimal_comma);
    return {Token(number.kind, std::string(number.text), location_at(line_num, start_col, start_pos)),
            number.end};
}

SingleLine try_single_line_string(const LineText& text, std::size_t start_pos,
                                  std::int64_t line_num, std::int64_t start_col) {
    // Whatever character stands at start_pos is taken as the delimiter, so the caller must have
    // checked that it is a quote.
    const char32_t delimiter = text[start_pos];
    const std::size_t length = text.size();
    std::string content;
    std::size_t run_start = start_pos + 1;  // start of the characters not yet copied
    std::size_t pos = start_pos + 1;
    while (pos < length) {
        if (text[pos] != delimiter) {
            ++pos;
            continue;
        }
        // Characters are copied in runs. For 'IT''S', the quote at 3 appends IT, the pair adds one
        // quote and moves the run to 5, and the quote at 6 appends S and closes the literal,
        // giving IT'S and position 7.
        content.append(text.slice(run_start, pos));
        if (pos + 1 < length && text[pos + 1] == delimiter) {
            append_cp(content, delimiter);
            pos += 2;
            run_start = pos;
            continue;
        }
        return {Token(TokenType::STRING_LITERAL, std::move(content),
                      location_at(line_num, start_col, start_pos)),
                pos + 1, false};
    }
    // The content gathered so far is dropped here. Callers that need the open text slice it from
    // the line again, where doubled quotes still stand as two.
    return {std::nullopt, length, true};
}

std::optional<Read> read_prefixed_literal(Lexer& lexer, const LineText& text, std::size_t start_pos,
                                          std::int64_t line_num, std::int64_t start_col) {
    const char32_t first = text[start_pos];
    // An absent result means that no prefixed literal begins here and that nothing was recorded in
    // the lexer, so the caller can go on to read the same characters as a word.
    if (!is_prefix_letter(first)) return std::nullopt;
    const bool n_first = upper_is(first, 'N');
    std::size_t prefix_length = 1;
    // NX is the one two-letter prefix recognised. For NX'0041' the quote is sought at offset 2,
    // for N'A' at offset 1.
    if (n_first && start_pos + 1 < text.size() && upper_is(text[start_pos + 1], 'X'))
        prefix_length = 2;
    const std::size_t quote_pos = start_pos + prefix_length;
    // The quote must directly follow the prefix. That is what separates X'41' from names such as
    // XRAY or NXT, which go on to the word reader.
    if (quote_pos >= text.size() || !is_quote(text[quote_pos])) return std::nullopt;

    const models::SourceLocation location = location_at(line_num, start_col, start_pos);
    SingleLine quoted = try_single_line_string(text, quote_pos, line_num, start_col);
    const std::size_t new_pos = quoted.position;
    const std::string_view source_text = text.slice(start_pos, new_pos);
    // An open literal takes the rest of the line as its value. The quote and the prefix are not
    // part of the value in either case.
    Token token = quoted.unterminated
                      ? Token(TokenType::STRING_LITERAL,
                              std::string(text.slice(quote_pos + 1, new_pos)), location)
                      : std::move(*quoted.token);
    // Only fixed form records an error here. The token is returned either way and the position is
    // the end of the line, so nothing of the line is read a second time.
    if (quoted.unterminated && !lexer.free_form) {
        lexer.errors->emplace_back("Unterminated string literal", location,
                                   std::string(source_text));
    }
    // The value holds only the content and the kind is the same as for a plain string, so the raw
    // text is what still tells the prefix. The location is moved from the quote back to the
    // prefix.
    token.raw_value = std::string(source_text);
    token.location = location;

    const bool hexadecimal =
        (prefix_length == 1 && upper_is(first, 'X')) || (prefix_length == 2 && n_first);
    // Empty and unterminated literals are left out: the first has no digits to check, and the
    // second would have the rest of its line judged as digits.
    if (hexadecimal && !quoted.unterminated && !token.value.empty()) {
        const std::string place = " at line " + std::to_string(location.line) + ", column " +
                                  std::to_string(location.column);
        const std::string invalid = hex_warning_list(token.value);
        if (!invalid.empty()) {
            // warning_locations runs parallel to warnings: lex_source pairs them by index. Each
            // warning pushed needs its location pushed with it, or later warnings get the wrong
            // place.
            lexer.warnings->push_back("Invalid hex digit(s) " + invalid + " in typed literal " +
                                      *token.raw_value + place);
            // At most one warning is given per literal, and a bad digit comes before an odd count:
            // X'4G1' is reported for the G only, X'414' for its three digits.
            lexer.warning_locations.push_back(location);
        } else if (token.value.size() % 2 != 0) {
            // By now all characters are known to be hex digits, hence one byte each, so the size
            // in bytes is the number of digits.
            lexer.warnings->push_back("Typed literal " + *token.raw_value + place +
                                      " has an odd number of hex digits (each byte needs two)");
            lexer.warning_locations.push_back(location);
        }
    }
    return Read{std::move(token), new_pos};
}

namespace {

/// Rule 3 of the scanner: a literal at `pos`. Returns the position to go on at, or absent when
/// the literal was left open for the next line (the scan ends).
/// `line_start_quote`: only blanks stand before the quote in `text`.
std::optional<std::size_t> scan_literal(Lexer& lexer, const LineText& text, std::size_t pos,
                                        std::int64_t line_num, std::int64_t start_col,
                                        bool line_start_quote, std::vector<Token>& out) {
    const char32_t quote = text[pos];
    SingleLine literal = try_single_line_string(text, pos, line_num, start_col);
    if (!literal.unterminated) {
        if (literal.token) out.push_back(std::move(*literal.token));
        // The position is already behind the closing quote, so the scan can continue on the same
        // line.
        return literal.position;
    }
    // line_num counts from 0 and serves directly as an index into the lexer's lines; index + 1 is
    // the line below.
    const auto index = static_cast<std::size_t>(line_num);
    const models::SourceLocation location = location_at(line_num, start_col, pos);
    if (!lexer.free_form) {
        // The bound is tested before the line is fetched, since the last line has no successor.
        const bool next_continues =
            index + 1 < lexer.line_count() && is_continuation_line(lexer.line(index + 1));
        // This is the case of a continuation line whose first character is the quote that resumes
        // the literal, even if no further line continues it.
        const bool on_continuation_line = line_start_quote && index < lexer.line_count() &&
                                          is_continuation_line(lexer.line(index));
        if (next_continues || on_continuation_line) {
            // The quote, the place and the text so far are kept in the lexer instead of a token.
            // Nothing is added to out, so the literal does not appear twice once it is completed.
            lexer._open_string_quote = quote;
            lexer._open_string_location = location;
            // For an unterminated literal the position is the length of the line. A quote standing
            // last therefore has no text behind it, and no empty piece is stored.
            if (literal.position > pos + 1)
                lexer._open_string_value.emplace_back(text.slice(pos + 1, literal.position));
            return std::nullopt;
        }
    }
    // No continuation applies, so the literal is closed at the end of the line with the text as it
    // stands, doubled quotes included.
    std::string partial(text.slice(pos + 1, literal.position));
    if (lexer.free_form) {
        lexer.warnings->push_back("Unterminated string literal at line " +
                                  std::to_string(location.line) + ", column " +
                                  std::to_string(location.column) +
                                  ": closed at end of line instead of a matching quote");
        lexer.warning_locations.push_back(location);
    } else {
        // The error carries the opening quote along with the text, while the token below holds the
        // text alone.
        std::string token_text;
        append_cp(token_text, quote);
        token_text += partial;
        lexer.errors->emplace_back("Unterminated string literal", location, std::move(token_text));
    }
    // A token is emitted even after a warning or an error, so that the statement around the
    // literal keeps an operand in its place.
    out.emplace_back(TokenType::STRING_LITERAL, std::move(partial), location);
    return literal.position;
}

/// Rule 4 of the scanner: whether the digits at `pos` begin a number (else a word).
bool digits_begin_number(const LineText& text, std::size_t pos) {
    const std::size_t length = text.size();
    std::size_t look = pos;
    while (look < length && is_digit(text[look])) ++look;
    // Digits up to the end of the line are a number; the tests below can therefore read the
    // character at look.
    if (look >= length) return true;
    const char32_t c = text[look];
    // A hyphen before a letter makes a name, so 100-MAIN is a word. In 100-5 the hyphen is
    // followed by a digit, and 100 is a number with a minus sign after it.
    if (c == U'-' && look + 1 < length && is_letter(text[look + 1])) return false;
    if (!is_letter(c)) return true;
    // Any letter but E directly after the digits makes a word, as in 3RD.
    if (!upper_is(c, 'E')) return false;
    // An E needs digits to be an exponent: 1E5 and 1E+5 are numbers, while 1END and 1E-X are
    // words. The second digit test skips over the sign, hence look + 2.
    if (look + 1 < length && is_digit(text[look + 1])) return true;
    return look + 2 < length && (text[look + 1] == U'+' || text[look + 1] == U'-') &&
           is_digit(text[look + 2]);
}

}  // namespace

void scan_program_text(Lexer& lexer, const LineText& text, std::int64_t line_num,
                       std::int64_t start_col, std::vector<Token>& out) {
    // Tokens are appended to out, and problems go to the lexer's own lists. The order of the tests
    // below matters: a prefixed literal is tried before a word, and the comment mark and a leading
    // decimal point before the single signs.
    const std::size_t length = text.size();
    std::size_t pos = 0;
    bool only_blanks_so_far = true;
    while (pos < length) {
        const char32_t c = text[pos];
        if (c == U' ') {
            // Spaces are by far the commonest blank, so a run of them is passed in one step; other
            // blanks go one at a time below.
            pos = text.skip_spaces(pos + 1);
            continue;
        }
        if (is_blank(c)) {
            ++pos;
            continue;
        }
        // The flag is read before it is cleared, so line_start is true for just the first
        // non-blank character. scan_literal needs this to tell a quote that resumes a literal from
        // one that opens a new one.
        const bool line_start = only_blanks_so_far;
        only_blanks_so_far = false;
        if (is_quote(c)) {
            const auto next = scan_literal(lexer, text, pos, line_num, start_col, line_start, out);
            // The literal was left open for the next line. It took the rest of this one, so there
            // is nothing more to scan.
            if (!next) return;
            pos = *next;
            continue;
        }
        // Words and numbers go straight into the list, made in place.
        const auto emit = [&](const Lexeme& lexeme) {
            // The location must be computed from pos before pos moves to the end of the lexeme.
            append_token(out, lexeme.kind, lexeme.text, location_at(line_num, start_col, pos));
            pos = lexeme.end;
        };
        if (is_digit(c)) {
            // Digits can begin a name, so they are looked at ahead before a reader is chosen.
            emit(digits_begin_number(text, pos) ? scan_number(text, pos, lexer.decimal_point_is_comma)
                                                : scan_word(text, pos));
            continue;
        }
        if (is_prefix_letter(c)) {
            // Many ordinary words begin with a prefix letter, NAME for one. Without a quote in the
            // right place the result is absent, and control falls through to the word reader
            // below.
            if (auto literal = read_prefixed_literal(lexer, text, pos, line_num, start_col)) {
                out.push_back(std::move(literal->token));
                pos = literal->position;
                continue;
            }
        }
        if (is_letter(c) || c == U'_') {
            emit(scan_word(text, pos));
            continue;
        }
        const models::SourceLocation location = location_at(line_num, start_col, pos);
        // This comes before the table of single signs so that the pair is not split. The comment
        // runs to the end of the line, which ends the scan.
        if (c == U'*' && pos + 1 < length && text[pos + 1] == U'>') {
            append_layout(lexer, out, TokenType::COMMENT, text.slice_from(pos), location);
            return;
        }
        // A character beyond ASCII must not reach the table, which has 128 entries.
        if (c < 0x80 && SINGLE_CHAR_KINDS[c] != 0) {
            const char32_t decimal_point = lexer.decimal_point_is_comma ? U',' : U'.';
            // A number may begin with its decimal point: .5 is read as one number, while a period
            // followed by a blank or by nothing stays a sign. With the decimal comma, the same
            // holds for ,5 instead.
            if (c == decimal_point && pos + 1 < length && is_digit(text[pos + 1])) {
                emit(scan_number(text, pos, lexer.decimal_point_is_comma));
                continue;
            }
            const char sign = static_cast<char>(c);
            append_token(out, static_cast<TokenType>(SINGLE_CHAR_KINDS[c]), std::string_view(&sign, 1), location);
            ++pos;
            continue;
        }
        // The ampersand gives no token, so in "AB" & "CD" the two strings end up as neighbouring
        // tokens.
        if (c == U'&') {
            ++pos;
            continue;
        }
        const std::string character(text.slice(pos, pos + 1));
        // Just this one character is skipped, so the rest of the line is still read and each stray
        // character gives its own error.
        lexer.errors->emplace_back("Invalid character: " + character, location, character);
        ++pos;
    }
}

}  // namespace lexer

using lexer::LineText;

// ---------------------------------------------------------------- construction and cursor

CobolLexerPure::CobolLexerPure(std::string source_, std::string filename_,
                               plugins::DialectType dialect_, bool free_form_)
    : CobolLexerPure(std::move(source_), std::nullopt, std::move(filename_), dialect_, free_form_) {}

// The lines are used as given and are not checked against the source; splitting the source happens
// only when no lines are passed.
CobolLexerPure::CobolLexerPure(std::string source_, std::vector<std::string> lines_,
                               std::string filename_, plugins::DialectType dialect_,
                               bool free_form_)
    : CobolLexerPure(std::move(source_), std::optional(std::move(lines_)), std::move(filename_),
                     dialect_, free_form_) {}

// Only the address of the held lines is stored, so they must outlive the lexer and stay in place.
// The source is empty in this form, which means that the character cursor, reading from the
// source, finds nothing.
CobolLexerPure::CobolLexerPure(const support::SourceLines& text, std::string filename_,
                               plugins::DialectType dialect_, bool free_form_)
    : CobolLexerPure(std::string(), std::optional(std::vector<std::string>()), std::move(filename_), dialect_,
                     free_form_) {
    held_lines_ = &text;
}

// All other constructors end here. Members are initialised in the order in which the class
// declares them, and lines and source_ascii_ read the member source, so source has to be declared
// before both.
CobolLexerPure::CobolLexerPure(std::string source_, std::optional<std::vector<std::string>> lines_,
                               std::string filename_, plugins::DialectType dialect_,
                               bool free_form_)
    : source(std::move(source_)),
      filename(std::move(filename_)),
      dialect(dialect_),
      lines(lines_ ? std::move(*lines_) : support::split_source_lines(source)),
      tokens(std::make_shared<std::vector<Token>>()),
      errors(std::make_shared<std::vector<LexerError>>()),
      warnings(std::make_shared<std::vector<std::string>>()),
      free_form(free_form_),
      source_ascii_(support::is_ascii(source)) {}

bool CobolLexerPure::_is_figurative_constant(std::string_view word) const {
    // The upper-cased text needs a name of its own because strip_view returns a view into it.
    const std::string upper = lexer::upper_text(word);
    return FIGURATIVE_CONSTANTS().contains(support::strip_view(upper));
}

models::SourceLocation CobolLexerPure::get_current_location() const {
    // The counters are public: a value set by hand must not overflow here.
    return models::SourceLocation(support::saturating_add<std::int64_t>(current_line, 1),
                                  support::saturating_add<std::int64_t>(current_column, 1), 1);
}

// Turns the cursor, counted in code points, into a byte offset in the source. In ASCII text the
// two are equal; otherwise the text is decoded forward from the last place looked up. A cursor
// past the end gives the size of the source.
std::size_t CobolLexerPure::cursor_byte() const {
    // A negative position would become a huge unsigned number in the cast below.
    if (current_pos < 0)
        throw std::out_of_range("cursor position is negative: " + std::to_string(current_pos));
    if (source_ascii_) return std::min(static_cast<std::size_t>(current_pos), source.size());
    // Decoding only runs forward, so a cursor that was moved back makes the count start again at
    // the beginning.
    if (cached_pos_ > current_pos) {
        cached_pos_ = 0;
        cached_byte_ = 0;
    }
    // In the text aéb, position 2 is reached after one byte for a and two for é, so it is byte 3.
    // The second condition ends the walk when the cursor lies beyond the text.
    while (cached_pos_ < current_pos && cached_byte_ < source.size()) {
        support::next_code_point(source, cached_byte_);
        ++cached_pos_;
    }
    return cached_byte_;
}

std::optional<char32_t> CobolLexerPure::peek_cp(std::int64_t offset) const {
    std::size_t byte = cursor_byte();
    if (source_ascii_) {
        const auto remaining = source.size() - byte;
        // Comparing with what remains, instead of adding first, keeps a very large offset from
        // overflowing the sum.
        if (static_cast<std::uint64_t>(offset) >= remaining) return std::nullopt;
        return static_cast<unsigned char>(source[byte + static_cast<std::size_t>(offset)]);
    }
    // Outside ASCII the offset counts code points, so each one has to be decoded to find where the
    // next begins.
    for (std::int64_t i = 0; i < offset && byte < source.size(); ++i)
        support::next_code_point(source, byte);
    if (byte >= source.size()) return std::nullopt;
    return support::next_code_point(source, byte);
}

std::optional<char32_t> CobolLexerPure::advance_cp() {
    std::size_t byte = cursor_byte();
    // At the end of the source nothing moves, so repeated calls leave position, line and column as
    // they are.
    if (byte >= source.size()) return std::nullopt;
    const char32_t c = support::next_code_point(source, byte);
    ++current_pos;
    // The byte behind the character is already known here. Storing it with the new position spares
    // the next lookup from decoding the character again.
    cached_pos_ = current_pos;
    cached_byte_ = byte;
    // LF, CR LF and CR end a line (the CR of a CR LF leaves the line to its LF).
    const bool line_end = c == U'\n' || (c == U'\r' && (byte >= source.size() || source[byte] != '\n'));
    if (line_end) {
        // The line end itself is consumed, so the new line begins at column 0 with the character
        // after it.
        current_line = support::saturating_add<std::int64_t>(current_line, 1);
        current_column = 0;
    } else {
        current_column = support::saturating_add<std::int64_t>(current_column, 1);
    }
    return c;
}

std::optional<std::string> CobolLexerPure::peek_char(std::int64_t offset) const {
    if (offset < 0)
        throw std::out_of_range("peek_char offset must not be negative: " + std::to_string(offset));
    const auto c = peek_cp(offset);
    if (!c) return std::nullopt;
    return support::encode_utf8(*c);
}

std::optional<std::string> CobolLexerPure::advance_char() {
    const auto c = advance_cp();
    if (!c) return std::nullopt;
    return support::encode_utf8(*c);
}

void CobolLexerPure::skip_whitespace() {
    // Each character is looked at before it is consumed, so the first one that is not white space
    // stays under the cursor.
    while (true) {
        const auto c = peek_cp();
        if (!c) return;
        // A CR is white space only as the first half of a CR LF: alone it ends the line.
        if (*c == U'\r' ? peek_cp(1) != U'\n' : !lexer::is_blank(*c)) return;
        advance_cp();
    }
}

// ---------------------------------------------------------------- character-cursor readers

Token CobolLexerPure::read_string_literal(std::string_view quote_char) {
    // The place is taken before the opening quote is consumed, so the token points at the quote.
    const models::SourceLocation start = get_current_location();
    // If quote_char is not exactly one code point, no character can close the literal, and it runs
    // to the end of the source.
    const auto quote = lexer::single_code_point(quote_char);
    advance_cp();
    std::string value;
    while (true) {
        const auto c = peek_cp();
        // Line ends do not stop this reader: they become part of the value, and only the end of
        // the source leaves the literal open. The error is recorded, and the token with the text
        // read so far is returned all the same.
        if (!c) {
            errors->emplace_back("Unterminated string literal", start,
                                 std::string(quote_char) + value);
            break;
        }
        if (quote && *c == *quote) {
            advance_cp();
            // The first quote is already consumed, so this looks at the one after it. A second
            // quote stands for one quote in the value; anything else, the end of the source
            // included, means that the literal is closed.
            if (peek_cp() == quote) {
                value += quote_char;
                advance_cp();
                continue;
            }
            break;
        }
        lexer::append_cp(value, *c);
        advance_cp();
    }
    return Token(TokenType::STRING_LITERAL, std::move(value), start);
}

Token CobolLexerPure::read_numeric_literal() {
    // Unlike scan_number, this reader takes the first period without looking at what follows it,
    // so 12. keeps its period. It does not use the decimal comma, and the kind is NUMERIC_LITERAL
    // for small whole numbers too.
    const models::SourceLocation start = get_current_location();
    std::string value;
    bool has_digit = false;
    bool has_decimal = false;
    bool has_exponent = false;
    while (const auto c = peek_cp()) {
        if (lexer::is_digit(*c)) {
            has_digit = true;
        } else if (*c == U'.' && !has_decimal && !has_exponent) {
            has_decimal = true;
        } else if ((*c == U'E' || *c == U'e') && has_digit && !has_exponent) {
            has_exponent = true;
            lexer::append_cp(value, *c);
            advance_cp();
            const auto sign = peek_cp();
            if (sign && (*sign == U'+' || *sign == U'-')) {
                lexer::append_cp(value, *sign);
                advance_cp();
            }
            // The E and its sign are already appended and consumed. Going on to the shared lines
            // below would append the E once more and skip a character unread.
            continue;
        } else {
            break;
        }
        lexer::append_cp(value, *c);
        advance_cp();
    }
    return Token(TokenType::NUMERIC_LITERAL, std::move(value), start);
}

Token CobolLexerPure::read_identifier() {
    const models::SourceLocation start = get_current_location();
    std::string word;
    while (const auto c = peek_cp()) {
        if (!lexer::is_word_char(*c)) break;
        lexer::append_cp(word, *c);
        advance_cp();
    }
    // The word is classified in a statement of its own because the next line moves it away, and
    // the order in which arguments are evaluated is not fixed. Division headers are not looked for
    // here, unlike in scan_word.
    const TokenType kind = lexer::classify_word(word);
    return Token(kind, std::move(word), start);
}

Token CobolLexerPure::read_comment() {
    const models::SourceLocation start = get_current_location();
    std::string text;
    while (const auto c = peek_cp()) {
        // The line feed is left under the cursor, so the line count changes only when a later read
        // consumes it.
        if (*c == U'\n') break;
        lexer::append_cp(text, *c);
        advance_cp();
    }
    return Token(TokenType::COMMENT, std::move(text), start);
}

// ---------------------------------------------------------------- line readers (checked entries)

std::vector<Token> CobolLexerPure::tokenize_program_text(std::string_view text,
                                                         std::int64_t line_num,
                                                         std::int64_t start_col) {
    // The arguments are checked first because the scanner uses line_num as an index without
    // checking its sign. In fixed form, a literal that continues below gives no token here and is
    // left open in the lexer.
    lexer::require_line_index(line_num);
    lexer::require_column(start_col);
    const LineText line(text);
    std::vector<Token> out;
    lexer::scan_program_text(*this, line, line_num, start_col, out);
    return out;
}

std::optional<CobolLexerPure::ReadResult> CobolLexerPure::read_prefixed_literal_from_text(
    std::string_view text, std::int64_t start_pos, std::int64_t line_num, std::int64_t start_col) {
    const LineText line(text);
    // The check has to precede the cast below, which would turn a negative position into a huge
    // one.
    lexer::require_reader_arguments(line, start_pos, line_num, start_col);
    auto read = lexer::read_prefixed_literal(*this, line, static_cast<std::size_t>(start_pos),
                                             line_num, start_col);
    if (!read) return std::nullopt;
    return ReadResult{std::move(read->token), static_cast<std::int64_t>(read->position)};
}

CobolLexerPure::ReadResult CobolLexerPure::read_string_from_text(std::string_view text,
                                                                 std::int64_t start_pos,
                                                                 std::int64_t line_num,
                                                                 std::int64_t start_col) {
    const LineText line(text);
    lexer::require_reader_arguments(line, start_pos, line_num, start_col);
    const auto start = static_cast<std::size_t>(start_pos);
    // The character at start_pos sets the delimiter, as in try_single_line_string. This reader
    // differs in that it returns a token in every case and does not leave a literal open in the
    // lexer for the next line.
    const char32_t delimiter = line[start];
    const models::SourceLocation location = lexer::location_at(line_num, start_col, start);
    std::string content;
    const std::size_t length = line.size();
    std::size_t pos = start + 1;
    while (pos < length) {
        const char32_t c = line[pos];
        // The doubled quote must be tested before the single one; otherwise the first quote of a
        // pair would close the literal.
        if (c == delimiter && pos + 1 < length && line[pos + 1] == delimiter) {
            lexer::append_cp(content, delimiter);
            pos += 2;
        } else if (c == delimiter) {
            return {Token(TokenType::STRING_LITERAL, std::move(content), location),
                    static_cast<std::int64_t>(pos + 1)};
        } else {
            content.append(line.slice(pos, pos + 1));
            ++pos;
        }
    }
    // Unterminated: reported unless a fixed-format literal evidently continues from above.
    const auto index = static_cast<std::size_t>(line_num);
    bool multi_line_context = false;
    if (!free_form && index < line_count()) {
        const std::string_view current = this->line(index);
        if (lexer::is_continuation_line(current) && index > 0) {
            // A line above that contains VALUE in any mix of case is taken as a sign that the
            // literal began there, so no error is recorded.
            if (lexer::upper_text(this->line(index - 1)).find("VALUE") != std::string::npos) {
                multi_line_context = true;
            } else {
                for (std::size_t k = (index >= 2 ? index - 2 : 0); k < index; ++k) {
                    if (this->line(k).find_first_of("\"'") != std::string_view::npos)
                        multi_line_context = true;
                }
            }
        }
    }
    if (!multi_line_context) {
        std::string token_text;
        lexer::append_cp(token_text, delimiter);
        token_text += content;
        errors->emplace_back("Unterminated string literal", location, std::move(token_text));
    }
    // The position is the end of the line, since an open literal takes all of it. Doubled quotes
    // in the content are already reduced to one.
    return {Token(TokenType::STRING_LITERAL, std::move(content), location),
            static_cast<std::int64_t>(length)};
}

CobolLexerPure::SingleLineString CobolLexerPure::_try_single_line_string(
    std::string_view text, std::int64_t start_pos, std::int64_t line_num,
    std::int64_t start_col) const {
    const LineText line(text);
    lexer::require_reader_arguments(line, start_pos, line_num, start_col);
    // Nothing is recorded in the lexer here: an open literal shows only in the flag of the result,
    // and it is up to the caller to report it.
    auto read = lexer::try_single_line_string(line, static_cast<std::size_t>(start_pos), line_num,
                                              start_col);
    return {std::move(read.token), static_cast<std::int64_t>(read.position), read.unterminated};
}

std::string CobolLexerPure::_compress_doubled_quotes(std::string_view text,
                                                     std::string_view quote_char) {
    if (text.find_first_of("\"'") == std::string_view::npos) return std::string(text);
    const auto quote = lexer::single_code_point(quote_char);
    const LineText line(text);
    const std::size_t length = line.size();
    std::string out;
    // The result is never longer than the text, so one allocation is enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < length) {
        const char32_t c = line[i];
        // Pairs are taken from the left and both characters are passed at once, so three quotes in
        // a row give two: one from the pair and one left over.
        if (quote && c == *quote && i + 1 < length && line[i + 1] == *quote) {
            lexer::append_cp(out, *quote);
            i += 2;
        } else if (quote == U'"' && c == U'\'' && i + 1 < length && line[i + 1] == U'\'') {
            // Between double quotes, a doubled apostrophe is reduced as well: A''B becomes A'B.
            // The reverse does not hold, so with the apostrophe as quote, a pair of double quotes
            // stays as it is.
            out += '\'';
            i += 2;
        } else {
            out.append(line.slice(i, i + 1));
            ++i;
        }
    }
    return out;
}

CobolLexerPure::ReadResult CobolLexerPure::read_number_from_text(std::string_view text,
                                                                 std::int64_t start_pos,
                                                                 std::int64_t line_num,
                                                                 std::int64_t start_col) const {
    const LineText line(text);
    lexer::require_reader_arguments(line, start_pos, line_num, start_col);
    // The decimal sign comes from the lexer's setting, so decimal_point_is_comma has to be set
    // before this is called.
    auto read = lexer::read_number(line, static_cast<std::size_t>(start_pos), line_num, start_col,
                                   decimal_point_is_comma);
    return {std::move(read.token), static_cast<std::int64_t>(read.position)};
}

CobolLexerPure::DivisionHeader CobolLexerPure::check_division_header(std::string_view text,
                                                                     std::int64_t start_pos) const {
    if (start_pos < 0)
        throw std::out_of_range("start position must not be negative: " +
                                std::to_string(start_pos));
    const LineText line(text);
    // A start at or past the end is no error here: the answer is no header, with the position
    // given back unchanged.
    if (static_cast<std::uint64_t>(start_pos) >= line.size()) return {std::nullopt, start_pos};
    return lexer::check_division_header(line, static_cast<std::size_t>(start_pos));
}

CobolLexerPure::ReadResult CobolLexerPure::read_word_from_text(std::string_view text,
                                                               std::int64_t start_pos,
                                                               std::int64_t line_num,
                                                               std::int64_t start_col) const {
    const LineText line(text);
    lexer::require_reader_arguments(line, start_pos, line_num, start_col);
    // For DATA DIVISION at 0 this gives the text DATA with the kind DATA_DIVISION and position 4,
    // so a second call is needed for the word DIVISION.
    auto read = lexer::read_word(line, static_cast<std::size_t>(start_pos), line_num, start_col);
    return {std::move(read.token), static_cast<std::int64_t>(read.position)};
}

}  // namespace ferrowick::detail
