// The text scanner shared by the COPY reader and REPLACING, and the line helpers of the text
// functions of includeclause.h. Internal to those units.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/text.h"

namespace ferrowick::preprocess::detail::includeclause {

// A newline is left out because Scanner::next must see it itself, to count the line and apply the
// indicator rule to the following one.
inline bool is_blank_char(char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }
// `j` is the index of a period. It ends a word only before a blank, a line end or the end of the
// text, so the one in "1.5" stays inside the word.
inline bool ends_word_at(std::string_view t, std::size_t j) noexcept {
    return j + 1 >= t.size() || t[j + 1] == ' ' || t[j + 1] == '\n' || t[j + 1] == '\r' || t[j + 1] == '\t';
}

// Byte offset of code point `n` of `line` (the line's size when shorter).
inline std::size_t cp_offset(std::string_view line, std::size_t n) {
    // A code point takes at least one byte, so while the bytes passed are ASCII, offset and count
    // agree: for "ABC", 2 gives 2 and 7 gives 3.
    const std::size_t limit = std::min(n, line.size());
    for (std::size_t i = 0; i < limit; ++i) {
        if (static_cast<unsigned char>(line[i]) >= 0x80) return support::code_point_offset(line, n);
    }
    return limit;
}

// Calls `visit(line)` for every line of `text` (without its LF or CR LF) and says whether the
// line was ended.
inline void for_each_line(std::string_view text, const std::function<void(std::string_view, bool)>& visit) {
    std::size_t pos = 0;
    // A final newline adds no empty line: "A\nB\n" visits A and B, both ended, and "A\nB" visits B
    // as not ended. Empty text visits nothing.
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line, end < text.size());
        pos = end + 1;
    }
}

// `ended` keeps the state of the last line, which join_lines needs to restore the final newline. A
// CR LF comes back from that round trip as a plain LF.
inline std::vector<std::string> lines_of(std::string_view text, bool& ended) {
    std::vector<std::string> lines;
    ended = false;
    for_each_line(text, [&](std::string_view line, bool has_newline) {
        lines.emplace_back(line);
        ended = has_newline;
    });
    return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines, bool ended) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || ended) out += '\n';
    }
    return out;
}

// Debugging lines, marked D or d, count as comments too, so the scanner yields no tokens from
// them.
inline bool is_comment_indicator(char c) noexcept { return c == '*' || c == '/' || c == 'D' || c == 'd'; }

// Offsets are bytes into the scanned text, with `end` exclusive. `line` counts from 1 and, like
// `line_start`, refers to the line where the token begins.
struct Token {
    enum class Kind { WORD, LITERAL, PERIOD, PUNCT, PSEUDO, PSEUDO_UNCLOSED, END };
    Kind kind = Kind::END;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t line = 1;
    std::size_t line_start = 0;
};

class Scanner {
public:
    // The scanner keeps only a view, so the text must outlive it. `indicator` is a code point
    // index from 0; without one, lines are scanned from their first character.
    Scanner(std::string_view text, std::optional<std::size_t> indicator, bool pseudo_text)
        : t_(text), indicator_(indicator), pseudo_text_(pseudo_text) {}

    Token next() {
        while (true) {
            if (at_line_start_) {
                at_line_start_ = false;
                begin_line();
            }
            if (pos_ >= t_.size()) return make(Token::Kind::END, pos_, pos_);
            const char c = t_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                at_line_start_ = true;
                continue;
            }
            if (is_blank_char(c) || c == ',' || c == ';') {
                ++pos_;
                continue;
            }
            // The skip stops at the newline, not past it, so that the branch above still counts
            // the line.
            if (c == '*' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '>') {
                pos_ = end_of_line();
                continue;
            }
            const std::size_t start = pos_;
            if (c == '.' && ends_word_at(t_, pos_)) {
                ++pos_;
                return make(Token::Kind::PERIOD, start, pos_);
            }
            if (c == '"' || c == '\'') {
                // A literal never crosses a line: an unclosed one ends at the line end. A doubled
                // delimiter is stepped over as a pair, so 'A''B' is one token of six bytes.
                const std::size_t eol = end_of_line();
                std::size_t j = pos_ + 1;
                while (j < eol) {
                    if (t_[j] == c) {
                        if (j + 1 < eol && t_[j + 1] == c) {
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                pos_ = j < eol ? j + 1 : eol;
                return make(Token::Kind::LITERAL, start, pos_);
            }
            if (pseudo_text_ && c == '=' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '=') {
                // The search starts past the opening pair, so "====" is an empty pseudo-text
                // rather than an unclosed one.
                const std::size_t close = t_.find("==", pos_ + 2);
                if (close == std::string_view::npos) {
                    pos_ += 2;
                    return make(Token::Kind::PSEUDO_UNCLOSED, start, pos_);
                }
                // Made before the loop below moves the line counters, so the token carries its
                // opening line. Lines inside pseudo-text bypass begin_line, so their indicator
                // areas and comment lines remain in the token.
                Token token = make(Token::Kind::PSEUDO, start, close + 2);
                for (std::size_t k = pos_; k < close; ++k) {
                    if (t_[k] == '\n') {
                        ++line_;
                        line_start_ = k + 1;
                    }
                }
                pos_ = close + 2;
                return token;
            }
            if (c == '(' || c == ')' || c == ':') {
                ++pos_;
                return make(Token::Kind::PUNCT, start, pos_);
            }
            // Each condition that stops this loop is also handled above for the first character,
            // so a word has at least one byte. A new stop condition needs its own branch above, or
            // next() would return empty words forever without advancing.
            std::size_t j = pos_;
            while (j < t_.size()) {
                const char d = t_[j];
                if (is_blank_char(d) || d == '\n' || d == ',' || d == ';' || d == '"' || d == '\'' || d == '(' ||
                    d == ')' || d == ':') {
                    break;
                }
                if (d == '.' && ends_word_at(t_, j)) break;
                if (d == '*' && j + 1 < t_.size() && t_[j + 1] == '>') break;
                if (pseudo_text_ && d == '=' && j + 1 < t_.size() && t_[j + 1] == '=') break;
                ++j;
            }
            pos_ = j;
            return make(Token::Kind::WORD, start, pos_);
        }
    }

    std::string_view text(const Token& token) const { return t_.substr(token.start, token.end - token.start); }

private:
    Token make(Token::Kind kind, std::size_t start, std::size_t end) const {
        return Token{kind, start, end, line_, line_start_};
    }

    std::size_t end_of_line() const { return std::min(t_.find('\n', pos_), t_.size()); }

    // At the start of a line: past the indicator, or past the whole line when it is a comment.
    void begin_line() {
        line_start_ = pos_;
        if (!indicator_) return;
        const std::size_t eol = end_of_line();
        // With indicator 6, "000100 COPY" resumes at offset 7, while a line of six characters or
        // fewer is skipped whole.
        const std::size_t at = pos_ + cp_offset(t_.substr(pos_, eol - pos_), *indicator_);
        if (at >= eol || is_comment_indicator(t_[at])) {
            pos_ = eol;
            return;
        }
        pos_ = at + 1;
    }

    std::string_view t_;
    std::optional<std::size_t> indicator_;
    bool pseudo_text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    bool at_line_start_ = true;
};

inline bool same_word(std::string_view a, std::string_view b) {
    // Lengths are compared only for ASCII, since case variants outside it can differ in byte
    // length.
    if (support::is_ascii(a) && support::is_ascii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
            if (x != y) return false;
        }
        return true;
    }
    return support::equals_ci(a, b);
}

// A literal's value: without its delimiters, doubled delimiters single.
inline std::string unquote(std::string_view literal) {
    if (literal.size() < 2) return std::string(literal);
    const char quote = literal.front();
    std::string_view body = literal.substr(1);
    // An unclosed literal has no closing delimiter to drop, so 'AB still gives AB.
    if (!body.empty() && body.back() == quote) body.remove_suffix(1);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        out += body[i];
        // Skips the second of a doubled pair: 'IT''S' gives IT'S.
        if (body[i] == quote && i + 1 < body.size() && body[i + 1] == quote) ++i;
    }
    return out;
}


}  // namespace ferrowick::preprocess::detail::includeclause
