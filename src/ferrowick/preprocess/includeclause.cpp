// COPY statements and the text functions of COPY expansion. One scanner serves the COPY
// reader and REPLACING: it walks a text once, skips comment lines, floating comments and
// separators, and hands out words, literals, periods, parentheses, colons and pseudo-text.
#include "ferrowick/preprocess/includeclause.h"

#include <deque>
#include <functional>

#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

bool is_blank_char(char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_word_at(std::string_view t, std::size_t j) noexcept {
    return j + 1 >= t.size() || t[j + 1] == ' ' || t[j + 1] == '\n' || t[j + 1] == '\r' || t[j + 1] == '\t';
}

// Byte offset of code point `n` of `line` (the line's size when shorter).
std::size_t cp_offset(std::string_view line, std::size_t n) {
    const std::size_t limit = std::min(n, line.size());
    for (std::size_t i = 0; i < limit; ++i) {
        if (static_cast<unsigned char>(line[i]) >= 0x80) return support::code_point_offset(line, n);
    }
    return limit;
}

// Calls `visit(line)` for every line of `text` (without its LF or CR LF) and says whether the
// line was ended.
void for_each_line(std::string_view text, const std::function<void(std::string_view, bool)>& visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line, end < text.size());
        pos = end + 1;
    }
}

std::vector<std::string> lines_of(std::string_view text, bool& ended) {
    std::vector<std::string> lines;
    ended = false;
    for_each_line(text, [&](std::string_view line, bool has_newline) {
        lines.emplace_back(line);
        ended = has_newline;
    });
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines, bool ended) {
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

bool is_comment_indicator(char c) noexcept { return c == '*' || c == '/' || c == 'D' || c == 'd'; }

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
                const std::size_t close = t_.find("==", pos_ + 2);
                if (close == std::string_view::npos) {
                    pos_ += 2;
                    return make(Token::Kind::PSEUDO_UNCLOSED, start, pos_);
                }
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

bool same_word(std::string_view a, std::string_view b) {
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
std::string unquote(std::string_view literal) {
    if (literal.size() < 2) return std::string(literal);
    const char quote = literal.front();
    std::string_view body = literal.substr(1);
    if (!body.empty() && body.back() == quote) body.remove_suffix(1);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        out += body[i];
        if (body[i] == quote && i + 1 < body.size() && body[i + 1] == quote) ++i;
    }
    return out;
}

}  // namespace

std::size_t ReplacingClause::hash() const noexcept {
    const std::hash<std::string> text_hash;
    std::size_t h = text_hash(replaced.text);
    h = h * 1000003U ^ text_hash(replacement.text);
    h = h * 31U + static_cast<std::size_t>(replaced.kind) * 7U + static_cast<std::size_t>(replacement.kind) * 3U +
        static_cast<std::size_t>(mode);
    return h;
}

// ---------------------------------------------------------------- COPY statements

CopyStatementLexer::CopyStatementLexer(std::string_view text, std::string source_name,
                                       std::optional<std::size_t> indicator_position)
    : text_(text), source_name_(std::move(source_name)), indicator_position_(indicator_position) {}

std::vector<CopyStatement> CopyStatementLexer::tokenize_copy_statements() {
    Scanner scanner(text_, indicator_position_, true);
    std::deque<Token> pending;
    const auto take = [&] {
        if (!pending.empty()) {
            Token token = pending.front();
            pending.pop_front();
            return token;
        }
        return scanner.next();
    };
    const auto peek = [&] {
        if (pending.empty()) pending.push_back(scanner.next());
        return pending.front();
    };
    const auto is_word = [&](const Token& token, std::string_view word) {
        return token.kind == Token::Kind::WORD && same_word(scanner.text(token), word);
    };
    const auto is_name = [](const Token& token) {
        return token.kind == Token::Kind::WORD || token.kind == Token::Kind::LITERAL;
    };
    const auto name_of = [&](const Token& token) {
        return token.kind == Token::Kind::LITERAL ? unquote(scanner.text(token)) : std::string(scanner.text(token));
    };
    const auto where = [&](const Token& token) {
        return " at line " + std::to_string(token.line) + " of " + source_name_;
    };
    const auto operand_of = [&](const Token& token) -> std::optional<ReplacingOperand> {
        const std::string_view text = scanner.text(token);
        switch (token.kind) {
            case Token::Kind::PSEUDO:
                return ReplacingOperand{ReplacingOperand::Kind::PSEUDO_TEXT, std::string(text.substr(2, text.size() - 4))};
            case Token::Kind::LITERAL:
                return ReplacingOperand{ReplacingOperand::Kind::LITERAL, std::string(text)};
            case Token::Kind::WORD: {
                // An identifier: qualifiers (OF/IN name) and a subscript belong to it.
                std::size_t end = token.end;
                while (true) {
                    const Token next = peek();
                    if (is_word(next, "OF") || is_word(next, "IN")) {
                        take();
                        const Token qualifier = peek();
                        if (qualifier.kind != Token::Kind::WORD || is_word(qualifier, "BY")) {
                            pending.push_front(next);
                            break;
                        }
                        end = take().end;
                        continue;
                    }
                    if (next.kind == Token::Kind::PUNCT && scanner.text(next) == "(") {
                        std::size_t depth = 0;
                        while (true) {
                            const Token part = take();
                            if (part.kind == Token::Kind::END || part.kind == Token::Kind::PERIOD) {
                                pending.push_front(part);
                                break;
                            }
                            end = part.end;
                            if (part.kind == Token::Kind::PUNCT && scanner.text(part) == "(") ++depth;
                            if (part.kind == Token::Kind::PUNCT && scanner.text(part) == ")" && --depth == 0) break;
                        }
                        continue;
                    }
                    break;
                }
                return ReplacingOperand{ReplacingOperand::Kind::WORD,
                                        std::string(text_.substr(token.start, end - token.start))};
            }
            default:
                return std::nullopt;
        }
    };
    const auto finish = [&](CopyStatement& statement, const Token& first, std::size_t end) {
        statement.start_index = first.start;
        statement.end_index = end;
        statement.original_text = std::string(text_.substr(first.start, end - first.start));
        const auto column = support::code_point_count(text_.substr(first.line_start, first.start - first.line_start));
        statement.source_location = models::SourceLocation(static_cast<std::int64_t>(first.line),
                                                           static_cast<std::int64_t>(column) + 1, 1);
    };

    // REPLACING clauses up to the first token that opens none; false when reading stopped at
    // a fault.
    const auto read_replacing = [&](CopyStatement& statement, const Token& copy, std::size_t& end) {
        bool first_clause = true;
        while (true) {
            Token a = take();
            ReplacingClause clause;
            if ((is_word(a, "LEADING") || is_word(a, "TRAILING")) && peek().kind == Token::Kind::PSEUDO) {
                clause.mode = is_word(a, "LEADING") ? ReplacingClause::Mode::LEADING : ReplacingClause::Mode::TRAILING;
                a = take();
            }
            if (a.kind == Token::Kind::PSEUDO_UNCLOSED) {
                warnings.push_back("Unclosed pseudo-text in the REPLACING phrase of COPY " + statement.member_name +
                                   where(copy) + ": the phrase is read up to it");
                return false;
            }
            const std::optional<ReplacingOperand> replaced = operand_of(a);
            if (!replaced || (a.kind == Token::Kind::WORD && is_word(a, "BY"))) {
                if (first_clause) {
                    warnings.push_back("REPLACING without operands in COPY " + statement.member_name + where(copy));
                }
                pending.push_front(a);
                return true;
            }
            const Token by = take();
            if (!is_word(by, "BY")) {
                warnings.push_back("REPLACING operand without BY in COPY " + statement.member_name + where(copy) +
                                   ": the phrase is read up to it");
                pending.push_front(by);
                return false;
            }
            const Token b = take();
            if (b.kind == Token::Kind::PSEUDO_UNCLOSED) {
                warnings.push_back("Unclosed pseudo-text in the REPLACING phrase of COPY " + statement.member_name +
                                   where(copy) + ": the phrase is read up to it");
                return false;
            }
            const std::optional<ReplacingOperand> replacement = operand_of(b);
            if (!replacement) {
                warnings.push_back("REPLACING BY without an operand in COPY " + statement.member_name + where(copy));
                pending.push_front(b);
                return false;
            }
            clause.replaced = *replaced;
            clause.replacement = *replacement;
            statement.replacing_clauses.push_back(std::move(clause));
            end = b.end;
            first_clause = false;
        }
    };

    std::vector<CopyStatement> statements;
    while (true) {
        const Token token = take();
        if (token.kind == Token::Kind::END) break;
        if (is_word(token, "COPY")) {
            const Token member = take();
            if (!is_name(member)) {
                warnings.push_back("COPY" + where(token) + " names no member: not expanded");
                pending.push_front(member);
                continue;
            }
            CopyStatement statement;
            statement.member_name = name_of(member);
            std::size_t end = member.end;
            bool closed = false;
            while (true) {
                const Token next = take();
                if (next.kind == Token::Kind::PERIOD) {
                    end = next.end;
                    closed = true;
                    break;
                }
                if (is_word(next, "OF") || is_word(next, "IN")) {
                    const Token library = take();
                    if (is_name(library)) {
                        statement.library_qualifier = name_of(library);
                        end = library.end;
                        continue;
                    }
                    warnings.push_back("COPY " + statement.member_name + where(token) + ": OF/IN names no library");
                    pending.push_front(library);
                    break;
                }
                if (is_word(next, "SUPPRESS")) {
                    statement.suppress = true;
                    end = next.end;
                    continue;
                }
                if (is_word(next, "REPLACING")) {
                    end = next.end;
                    if (read_replacing(statement, token, end)) continue;
                    break;
                }
                pending.push_front(next);
                break;
            }
            if (!closed) {
                warnings.push_back("COPY " + statement.member_name + where(token) +
                                   " has no closing period: the statement ends at its last word");
            }
            finish(statement, token, end);
            statements.push_back(std::move(statement));
            continue;
        }
        if (is_word(token, "EXEC") && is_word(peek(), "SQL")) {
            take();
            if (!is_word(peek(), "INCLUDE")) continue;
            take();
            const Token member = take();
            const Token end_exec = is_name(member) ? take() : member;
            if (!is_name(member) || !is_word(end_exec, "END-EXEC")) {
                warnings.push_back("EXEC SQL INCLUDE" + where(token) + " is not closed by END-EXEC: not expanded");
                pending.push_front(end_exec);
                continue;
            }
            CopyStatement statement;
            statement.member_name = name_of(member);
            statement.sql_include = true;
            std::size_t end = end_exec.end;
            if (peek().kind == Token::Kind::PERIOD) end = take().end;
            finish(statement, token, end);
            statements.push_back(std::move(statement));
        }
    }
    return statements;
}

// ---------------------------------------------------------------- text preparation

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == '\v' || c == '\f' || (byte >= 0x1C && byte <= 0x1E)) {
            out += '\n';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += '\n';
            ++i;
        } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += '\n';
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string remove_comment_lines(std::string_view text, bool fixed_format) {
    std::string out;
    out.reserve(text.size());
    for_each_line(text, [&](std::string_view line, bool ended) {
        bool comment = false;
        if (fixed_format) {
            std::string expanded;
            std::string_view probe = line;
            if (line.substr(0, std::min<std::size_t>(line.size(), 8)).find('\t') != std::string_view::npos) {
                probe = expanded = support::expand_tabs(line);
            }
            const std::size_t at = cp_offset(probe, 6);
            comment = at < probe.size() && is_comment_indicator(probe[at]);
        } else {
            const std::size_t first = line.find_first_not_of(" \t");
            comment = first != std::string_view::npos && line.substr(first).starts_with("*>");
        }
        if (!comment) out.append(line);
        if (ended) out += '\n';
    });
    return out;
}

std::string strip_sequence_area(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_line(text, [&](std::string_view line, bool ended) {
        std::string expanded;
        if (line.find('\t') != std::string_view::npos) line = expanded = support::expand_tabs(line);
        const std::size_t from = cp_offset(line, 6);
        const std::string_view rest = line.substr(from);
        out.append(rest.substr(0, cp_offset(rest, 66)));
        if (ended) out += '\n';
    });
    return out;
}

namespace {

// The delimiter of a literal left open at the end of `program` (0 when none).
char open_literal(std::string_view program) {
    char quote = 0;
    for (std::size_t i = 0; i < program.size(); ++i) {
        const char c = program[i];
        if (quote != 0) {
            if (c == quote) {
                if (i + 1 < program.size() && program[i + 1] == quote) {
                    ++i;
                } else {
                    quote = 0;
                }
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '*' && i + 1 < program.size() && program[i + 1] == '>') {
            break;
        }
    }
    return quote;
}

}  // namespace

std::string normalize_continuation_lines(std::string_view text, std::optional<std::size_t> indicator_position) {
    if (!indicator_position) return std::string(text);
    bool ended = false;
    std::vector<std::string> lines = lines_of(text, ended);
    const std::size_t indicator = *indicator_position;
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const std::size_t at = cp_offset(line, indicator);
        if (at >= line.size()) continue;
        const std::string_view program = std::string_view(line).substr(at + 1);
        if (line[at] != '-') {
            if (!is_comment_indicator(line[at]) && program.find_first_not_of(' ') != std::string_view::npos) target = i;
            continue;
        }
        if (!target) {
            line[at] = ' ';  // nothing to continue: read as program text
            continue;
        }
        const std::size_t lead = program.find_first_not_of(' ');
        if (lead == std::string_view::npos) {
            line.clear();
            continue;
        }
        std::string& joined = lines[*target];
        const std::size_t joined_at = cp_offset(joined, indicator);
        const char quote = open_literal(std::string_view(joined).substr(std::min(joined.size(), joined_at + 1)));
        if (quote != 0 && program[lead] == quote) {
            // An open literal runs through column 72 of the line that left it open.
            const std::size_t width = support::code_point_count(joined);
            if (width < indicator + 66) joined.append(indicator + 66 - width, ' ');
            joined.append(program.substr(lead + 1));
        } else {
            while (!joined.empty() && joined.back() == ' ') joined.pop_back();
            joined.append(program.substr(lead));
        }
        line.clear();
    }
    return join_lines(lines, ended);
}

std::string normalize_prepared_fixed_format(const std::vector<std::string>& lines, std::vector<std::string>* warnings) {
    std::string out;
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expanded;
        std::string_view line = lines[i];
        if (line.find('\t') != std::string_view::npos) line = expanded = support::expand_tabs(line);
        const std::size_t at = cp_offset(line, 6);
        if (at < line.size() && !is_comment_indicator(line[at])) {
            if (line[at] != ' ' && line[at] != '-' && warnings != nullptr) {
                std::size_t end = at;
                support::next_code_point(line, end);
                warnings->push_back("Line " + std::to_string(i + 1) + ": unknown indicator " +
                                    support::repr(line.substr(at, end - at)) +
                                    " in column 7; the line is read as program text");
            }
            std::size_t after = at;
            support::next_code_point(line, after);
            const std::string_view program = line.substr(after);
            if (program.find_first_not_of(' ') != std::string_view::npos) {
                out.append(7, ' ');
                out.append(program);
            } else if (!program.empty() || at < line.size()) {
                out.append(7, ' ');
            }
        }
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------- REPLACING

namespace {

struct PatternWord {
    std::string text;
    bool literal;
};

std::vector<PatternWord> pattern_of(const ReplacingOperand& operand) {
    std::vector<PatternWord> words;
    if (operand.kind == ReplacingOperand::Kind::LITERAL) {
        words.push_back({operand.text, true});
        return words;
    }
    Scanner scanner(operand.text, std::nullopt, false);
    for (Token token = scanner.next(); token.kind != Token::Kind::END; token = scanner.next()) {
        words.push_back({std::string(scanner.text(token)), token.kind == Token::Kind::LITERAL});
    }
    return words;
}

}  // namespace

std::string apply_replacing_clauses(std::string_view text, const std::vector<ReplacingClause>& clauses,
                                    std::optional<std::size_t> indicator_position) {
    if (clauses.empty()) return std::string(text);
    struct Word {
        std::size_t start, end;
        bool literal;
    };
    std::vector<Word> words;
    {
        Scanner scanner(text, indicator_position, false);
        for (Token token = scanner.next(); token.kind != Token::Kind::END; token = scanner.next()) {
            words.push_back({token.start, token.end, token.kind == Token::Kind::LITERAL});
        }
    }
    struct Pattern {
        std::vector<PatternWord> words;
        const ReplacingClause* clause;
    };
    std::vector<Pattern> patterns;
    for (const ReplacingClause& clause : clauses) {
        Pattern pattern{pattern_of(clause.replaced), &clause};
        if (pattern.words.empty()) continue;  // empty pseudo-text replaces nothing
        if (clause.mode != ReplacingClause::Mode::ALL && pattern.words.size() != 1) continue;
        patterns.push_back(std::move(pattern));
    }
    const auto word_text = [&](const Word& word) { return text.substr(word.start, word.end - word.start); };
    const auto matches = [&](const Word& word, const PatternWord& pattern) {
        if (word.literal || pattern.literal) return word.literal == pattern.literal && word_text(word) == pattern.text;
        return same_word(word_text(word), pattern.text);
    };

    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < words.size();) {
        bool replaced = false;
        for (const Pattern& pattern : patterns) {
            const std::string& replacement = pattern.clause->replacement.text;
            const std::size_t k = pattern.words.size();
            if (pattern.clause->mode == ReplacingClause::Mode::ALL) {
                if (i + k > words.size()) continue;
                bool all = true;
                for (std::size_t j = 0; j < k && all; ++j) all = matches(words[i + j], pattern.words[j]);
                if (!all) continue;
                out.append(text.substr(copied, words[i].start - copied));
                out.append(replacement);
                copied = words[i + k - 1].end;
                i += k;
                replaced = true;
                break;
            }
            const Word& word = words[i];
            const std::string_view whole = word_text(word);
            const std::string& part = pattern.words.front().text;
            if (word.literal || whole.size() < part.size()) continue;
            if (pattern.clause->mode == ReplacingClause::Mode::LEADING) {
                if (!same_word(whole.substr(0, part.size()), part)) continue;
                out.append(text.substr(copied, word.start - copied));
                out.append(replacement);
                copied = word.start + part.size();
            } else {
                if (!same_word(whole.substr(whole.size() - part.size()), part)) continue;
                out.append(text.substr(copied, word.end - part.size() - copied));
                out.append(replacement);
                copied = word.end;
            }
            ++i;
            replaced = true;
            break;
        }
        if (!replaced) ++i;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace ferrowick::preprocess
