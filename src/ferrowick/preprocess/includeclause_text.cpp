// The text functions of COPY expansion: line ends, comment lines, the sequence and
// identification areas, continuation lines, prepared fixed-format lines, and REPLACING.
#include <algorithm>

#include "ferrowick/preprocess.h"
#include "ferrowick/preprocess/includeclause.h"
#include "ferrowick/preprocess/textscanner.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

using namespace detail::includeclause;

// ---------------------------------------------------------------- text preparation

std::string normalize_line_ends(std::string_view text) {
    // Shortcut for text that needs no change; the loop below handles the rest byte by byte.
    if (support::has_only_lf_line_ends(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            // CR LF counts as one line end, and a CR alone as one too: A, CR, LF, CR, B becomes A,
            // LF, LF, B. Without the skip each CR LF would yield two lines and shift all later
            // line numbers.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == '\v' || c == '\f' || (byte >= 0x1C && byte <= 0x1E)) {
            // NEL is the two bytes C2 85 in UTF-8, and U+2028 and U+2029 are E2 80 A8 and E2 80
            // A9. The length tests come before the look-ahead, so a sequence cut off at the end of
            // the text is copied as it stands.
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
    // The line break is written even for a dropped line, but only if the line had one, so the line
    // count and a missing final line end both survive.
    for_each_line(text, [&](std::string_view line, bool ended) {
        bool comment = false;
        if (fixed_format) {
            // Declared outside the branch because `probe` becomes a view into it; a string local
            // to the branch would be gone when the indicator is read.
            std::string expanded;
            std::string_view probe = line;
            // A tab near the line start can move the indicator, so the column is looked up in an
            // expanded copy. Only the test uses that copy; the line itself is kept with its tabs.
            if (line.substr(0, std::min<std::size_t>(line.size(), 8)).find('\t') != std::string_view::npos) {
                probe = expanded = support::expand_tabs(line);
            }
            const std::size_t at = cp_offset(probe, 6);
            // A line that ends before column 7 has no indicator and so is never a comment; the
            // length test must stay in front of the index.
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
        // Here the expanded text is also what goes out, since both cuts are made by column.
        // `expanded` owns the characters that `line` then views.
        if (line.find('\t') != std::string_view::npos) line = expanded = support::expand_tabs(line);
        const std::size_t from = cp_offset(line, 6);
        const std::string_view rest = line.substr(from);
        // 66 code points from column 7 reach column 72. Counting code points rather than bytes
        // keeps a multi-byte character whole and the right edge at the same column.
        out.append(rest.substr(0, cp_offset(rest, 66)));
        if (ended) out += '\n';
    });
    return out;
}

namespace {

// The delimiter of a literal left open at the end of `program` (0 when none).
char open_literal(std::string_view program) {
    // Holds the delimiter while inside a literal. A doubled delimiter is an escaped one and leaves
    // the literal open: 'IT''S ends with ' still open. The other quote character means nothing
    // inside, and "*>" starts a comment only outside a literal.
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
    // Index of the latest line with program text. Comment and blank lines don't change it, so a
    // continuation reaches across them, and a continuation line doesn't become the target itself,
    // so several in a row all join the same line.
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const std::size_t at = cp_offset(line, indicator);
        if (at >= line.size()) continue;
        const std::string_view program = std::string_view(line).substr(at + 1);
        if (line[at] != '-') {
            // Runs for every line without "-", which makes it the place where the target moves on.
            // Comment indicators are excluded so that no text is joined to a comment.
            if (!is_comment_indicator(line[at]) && program.find_first_not_of(' ') != std::string_view::npos) target = i;
            continue;
        }
        if (!target) {
            line[at] = ' ';  // nothing to continue: read as program text
            continue;
        }
        const std::size_t lead = program.find_first_not_of(' ');
        // A continuation line with no text adds nothing. It is emptied so that its "-" doesn't
        // remain in the result, and the target stays valid for the next line.
        if (lead == std::string_view::npos) {
            line.clear();
            continue;
        }
        // The target is always an earlier line than `line`, so growing it leaves the view
        // `program` intact. That view ends with line.clear(), which must therefore come after the
        // last append.
        std::string& joined = lines[*target];
        const std::size_t joined_at = cp_offset(joined, indicator);
        // min() keeps substr() in range when the target has nothing behind its indicator. Since
        // `joined` already contains earlier continuations, a literal running over three or more
        // lines is followed correctly.
        const char quote = open_literal(std::string_view(joined).substr(std::min(joined.size(), joined_at + 1)));
        if (quote != 0 && program[lead] == quote) {
            // An open literal runs through column 72 of the line that left it open.
            const std::size_t width = support::code_point_count(joined);
            // With the indicator at 6 the fill goes up to width 72; with the sequence area
            // stripped the indicator is 0 and the same columns 7-72 are 66 wide. A line of width
            // 60 at indicator 6 gets 12 blanks, which are part of the literal's value.
            if (width < indicator + 66) joined.append(indicator + 66 - width, ' ');
            joined.append(program.substr(lead + 1));
        } else {
            while (!joined.empty() && joined.back() == ' ') joined.pop_back();
            // The blanks at the end of the target are gone by now, so the two halves meet
            // directly: "MOVE CUST-" continued by "NAME TO X" gives "MOVE CUST-NAME TO X".
            joined.append(program.substr(lead));
        }
        line.clear();
    }
    return join_lines(lines, ended);
}

std::string normalize_prepared_fixed_format(const std::vector<std::string>& lines, std::vector<std::string>* warnings) {
    // The cast selects the LineWarning overload; a bare nullptr would fit both pointer types and
    // be ambiguous.
    if (warnings == nullptr) return normalize_prepared_fixed_format(lines, static_cast<std::vector<LineWarning>*>(nullptr));
    std::vector<LineWarning> found;
    std::string text = normalize_prepared_fixed_format(lines, &found);
    append_texts(found, *warnings);
    return text;
}

// Blanks columns 1-7 of each program line and leaves comment lines and lines shorter than 7
// columns empty, with one output line per input line. "000100 STOP RUN." becomes seven blanks and
// "STOP RUN.". Nothing is joined here: a "-" indicator is blanked as well, without a warning.
std::string normalize_prepared_fixed_format(const std::vector<std::string>& lines, std::vector<LineWarning>* warnings) {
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
                // The indicator may take several bytes, so its end is found by stepping over one
                // code point. The same step at `after` keeps the program text from beginning in
                // the middle of a character.
                std::size_t end = at;
                support::next_code_point(line, end);
                warnings->push_back({static_cast<std::int64_t>(i) + 1, 7,
                                     "unknown indicator " + support::repr(line.substr(at, end - at)) +
                                         " in column 7; the line is read as program text"});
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

// `literal` selects how the word is compared: exactly with another literal, or without regard to
// case with a word.
struct PatternWord {
    std::string text;
    bool literal;
};

std::vector<PatternWord> pattern_of(const ReplacingOperand& operand) {
    std::vector<PatternWord> words;
    // A literal is one word, quotes included, and needs no scan. Its quotes take part in the
    // comparison, so 'A' doesn't match "A".
    if (operand.kind == ReplacingOperand::Kind::LITERAL) {
        words.push_back({operand.text, true});
        return words;
    }
    // No indicator position is given, because an operand's text starts anywhere and has no fixed
    // columns. The last argument must agree with the scan in apply_replacing_clauses(), or text
    // and pattern would be split into words differently.
    Scanner scanner(operand.text, std::nullopt, false);
    for (Token token = scanner.next(); token.kind != Token::Kind::END; token = scanner.next()) {
        words.push_back({std::string(scanner.text(token)), token.kind == Token::Kind::LITERAL});
    }
    return words;
}

}  // namespace

std::string apply_replacing_clauses(std::string_view text, const std::vector<ReplacingClause>& clauses,
                                    std::optional<std::size_t> indicator_position,
                                    std::vector<models::TextEdit>* edits) {
    if (clauses.empty()) return std::string(text);
    struct Word {
        std::size_t start, end;
        bool literal;
    };
    // Byte ranges into `text`. Whatever the scanner skips, such as separators and comments, is in
    // no word; it reaches the output through the copying between matches.
    std::vector<Word> words;
    {
        Scanner scanner(text, indicator_position, false);
        for (Token token = scanner.next(); token.kind != Token::Kind::END; token = scanner.next()) {
            words.push_back({token.start, token.end, token.kind == Token::Kind::LITERAL});
        }
    }
    struct Pattern {
        std::vector<PatternWord> words;
        // Points into `clauses`, which must not change while the patterns are in use.
        const ReplacingClause* clause;
    };
    std::vector<Pattern> patterns;
    for (const ReplacingClause& clause : clauses) {
        Pattern pattern{pattern_of(clause.replaced), &clause};
        if (pattern.words.empty()) continue;  // empty pseudo-text replaces nothing
        // LEADING and TRAILING compare one part with one word, and the code below reads only the
        // pattern's first word, so an operand of several words is left out.
        if (clause.mode != ReplacingClause::Mode::ALL && pattern.words.size() != 1) continue;
        patterns.push_back(std::move(pattern));
    }
    const auto word_text = [&](const Word& word) { return text.substr(word.start, word.end - word.start); };
    const auto matches = [&](const Word& word, const PatternWord& pattern) {
        // A literal matches only a literal, so the word ABC doesn't match the literal 'ABC'.
        if (word.literal || pattern.literal) return word.literal == pattern.literal && word_text(word) == pattern.text;
        return same_word(word_text(word), pattern.text);
    };

    std::string out;
    out.reserve(text.size());
    // Input offset up to which the text is already in `out` or replaced. Each match first copies
    // from here to its start and then moves it to its end, so nothing is written twice or lost.
    std::size_t copied = 0;
    // Puts `replacement` in place of [from, to) of the text; the text before `from` is out.
    const auto replace = [&](std::size_t from, std::size_t to, const ReplacingOperand& replacement) {
        const std::size_t out_from = out.size();
        out.append(replacement.text);
        if (edits != nullptr) {
            // `from` and `to` are offsets in the input, the other two in the output. Edits come
            // out in ascending order and don't overlap, because the scan only moves forward.
            models::TextEdit edit{from, to, out_from, out.size()};
            if (replacement.place) {
                edit.file = replacement.place->file;
                edit.line = replacement.place->line;
                edit.column_shift = replacement.place->column_shift;
            }
            edits->push_back(std::move(edit));
        }
        copied = to;
    };
    for (std::size_t i = 0; i < words.size();) {
        bool replaced = false;
        for (const Pattern& pattern : patterns) {
            const ReplacingOperand& replacement = pattern.clause->replacement;
            const std::size_t k = pattern.words.size();
            if (pattern.clause->mode == ReplacingClause::Mode::ALL) {
                if (i + k > words.size()) continue;
                bool all = true;
                for (std::size_t j = 0; j < k && all; ++j) all = matches(words[i + j], pattern.words[j]);
                if (!all) continue;
                // The range runs from the first matched word to the last, so separators between
                // them go too. Replacing :TAG: by WS in ":TAG:-NAME" writes WS and sets `copied`
                // to 5; the rest, "-NAME", follows later and gives WS-NAME.
                out.append(text.substr(copied, words[i].start - copied));
                replace(words[i].start, words[i + k - 1].end, replacement);
                i += k;
                replaced = true;
                break;
            }
            const Word& word = words[i];
            const std::string_view whole = word_text(word);
            const std::string& part = pattern.words.front().text;
            if (word.literal || whole.size() < part.size()) continue;
            // Only the matching part is replaced. With LEADING, OLD by NEW turns OLD-CUST into
            // NEW-CUST: `copied` stops 3 bytes into the word, and "-CUST" is copied with the text
            // that follows. TRAILING takes the part from the word's end instead.
            if (pattern.clause->mode == ReplacingClause::Mode::LEADING) {
                if (!same_word(whole.substr(0, part.size()), part)) continue;
                out.append(text.substr(copied, word.start - copied));
                replace(word.start, word.start + part.size(), replacement);
            } else {
                if (!same_word(whole.substr(whole.size() - part.size()), part)) continue;
                out.append(text.substr(copied, word.end - part.size() - copied));
                replace(word.end - part.size(), word.end, replacement);
            }
            // Moves past the whole word, so the part of it that was kept isn't tested against
            // further clauses.
            ++i;
            replaced = true;
            break;
        }
        if (!replaced) ++i;
    }
    out.append(text.substr(copied));
    return out;
}

bool place_replacements(std::vector<ReplacingClause>& clauses, const models::SourceMap& lines,
                        std::int64_t column_shift) {
    bool placed = false;
    for (ReplacingClause& clause : clauses) {
        ReplacingOperand& by = clause.replacement;
        // An operand on one line needs no place of its own and is left without one. When the map
        // can't locate the line, the operand also stays as it was and doesn't count for the
        // result.
        if (by.text.find('\n') == std::string::npos) continue;
        if (const std::optional<models::SourceMap::Place> place = lines.locate(by.location.line)) {
            by.place = models::SourceMap::Place{place->file, place->line, place->column_shift + column_shift};
            placed = true;
        }
    }
    return placed;
}

std::optional<std::string> apply_replace_statements(std::string_view text,
                                                    std::optional<std::size_t> indicator_position,
                                                    std::vector<LineWarning>* warnings,
                                                    std::vector<models::TextEdit>* edits,
                                                    const models::SourceMap* lines) {
    CopyStatementLexer lexer(text, indicator_position);
    std::vector<ReplaceStatement> statements = lexer.tokenize_replace_statements();
    if (warnings) warnings->insert(warnings->end(), lexer.warnings.begin(), lexer.warnings.end());
    // The warnings are handed over before this return, so the caller gets them even when no
    // statement could be read.
    if (statements.empty()) return std::nullopt;
    if (lines != nullptr) {
        // Must run before any clause is copied into `in_force`, since the copies carry the places
        // to the edits.
        for (ReplaceStatement& statement : statements) place_replacements(statement.clauses, *lines);
    }
    // Blanking byte for byte keeps the length and line ends unchanged, so the statements' offsets
    // still hold, and no clause can match inside a REPLACE statement's own operands.
    std::string blanked(text);
    for (const ReplaceStatement& statement : statements) {
        for (std::size_t i = statement.start_index; i < statement.end_index; ++i) {
            if (blanked[i] != '\n') blanked[i] = ' ';
        }
    }
    std::string out;
    out.reserve(text.size());
    std::vector<ReplacingClause> in_force;
    // The text from `from` up to `to` under the clauses in force. A region that starts inside
    // a line is read from the line's start with everything before it blank, so that the
    // indicator stays where the scanner looks for it.
    const auto region = [&](std::size_t from, std::size_t to) {
        const std::string_view piece = std::string_view(blanked).substr(from, to - from);
        if (in_force.empty()) {
            out.append(piece);
            return;
        }
        // When the byte before `from` is a line end, the region starts its own line and needs no
        // padding. On the first line rfind() finds nothing, and npos + 1 wraps to 0, the start of
        // the text.
        const std::size_t line_start = from == 0 ? 0 : blanked.rfind('\n', from - 1) + 1;
        std::string padded(support::code_point_count(std::string_view(blanked).substr(line_start, from - line_start)), ' ');
        const std::size_t lead = padded.size();
        padded.append(piece);
        std::vector<models::TextEdit> piece_edits;
        const std::string replaced =
            apply_replacing_clauses(padded, in_force, indicator_position, edits != nullptr ? &piece_edits : nullptr);
        if (edits != nullptr) {
            // From the padded piece's bytes to those of the whole text before and after (the
            // blanks in front match no word, so no replacement begins among them).
            const std::size_t out_at = out.size();
            // Takes the padding off both sides: with `from` 100 and `lead` 10, an edit at byte 15
            // of the padded piece lies at byte 105 of the text. `out_at` is read before the append
            // below, so it is where this piece begins in the output.
            for (models::TextEdit& edit : piece_edits) {
                edit.from = from + edit.from - lead;
                edit.to = from + edit.to - lead;
                edit.out_from = out_at + edit.out_from - lead;
                edit.out_to = out_at + edit.out_to - lead;
                edits->push_back(std::move(edit));
            }
        }
        // The padding served only to keep the columns; the text it stands for was already written
        // with the region before.
        out.append(std::string_view(replaced).substr(lead));
    };
    std::size_t copied = 0;
    // The clauses in force before each ALSO still in force: LAST OFF returns to the latest.
    std::vector<std::size_t> stacked;
    for (const ReplaceStatement& statement : statements) {
        // The region includes the blanked statement and is handled under the old clauses; only
        // then does the statement change them, so it acts on the text behind it alone.
        region(copied, statement.end_index);
        copied = statement.end_index;
        // LAST OFF cuts the list back to its size before the latest ALSO. With two clauses in
        // force and ALSO adding one, 2 is stacked and the list holds 3; LAST OFF makes it 2 again.
        // With nothing stacked it ends all clauses, as plain OFF does.
        if (statement.off && statement.last && !stacked.empty()) {
            in_force.resize(stacked.back());
            stacked.pop_back();
        } else if (statement.off) {
            in_force.clear();
        } else if (statement.also) {
            stacked.push_back(in_force.size());
            in_force.insert(in_force.end(), statement.clauses.begin(), statement.clauses.end());
        } else {
            in_force = statement.clauses;
            // A REPLACE without ALSO starts afresh, so the sizes noted for the former list no
            // longer mean anything.
            stacked.clear();
        }
    }
    // The text behind the last statement, under the clauses that are still in force at the end.
    region(copied, blanked.size());
    return out;
}

}  // namespace ferrowick::preprocess
