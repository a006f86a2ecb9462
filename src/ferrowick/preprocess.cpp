// Fixed-format normalization.
#include "ferrowick/preprocess.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

constexpr std::size_t INDICATOR = 6;       // column 7
constexpr std::size_t PROGRAM_START = 7;   // column 8
constexpr std::size_t PROGRAM_WIDTH = 65;  // columns 8-72
constexpr std::string_view BLANK_AREA = "       ";  // columns 1-7

/// Where the scan of a line's program text ends: inside a literal (its delimiter) and/or in a
/// floating comment ("*>"), after which nothing is program text. `quote_at_72` is the delimiter
/// of a literal that the scanned line closed in column 72, its last program column.
struct LineState {
    std::optional<char32_t> open_quote;
    bool in_comment = false;
    std::optional<char32_t> quote_at_72;
};

constexpr bool is_quote(char32_t c) noexcept { return c == U'"' || c == U'\''; }

/// Whether a line with this indicator becomes empty: comment, page and debugging lines.
constexpr bool empties(char32_t indicator) noexcept {
    return indicator == U'*' || indicator == U'/' || indicator == U'D' || indicator == U'd';
}

constexpr std::size_t LAST_PROGRAM_COLUMN = PROGRAM_START + PROGRAM_WIDTH;  // 72

/// Scans `text`, whose first character stands in column `first_column`, from `state`: literals
/// are followed (doubled delimiters stay inside) and a floating comment ends the scan. Returns
/// the state at the end and, through `close_end`, the position just past the delimiter that
/// closed the literal open on entry (npos when none).
LineState scan(std::u32string_view text, std::size_t first_column, LineState state,
               std::size_t* close_end = nullptr) {
    if (close_end) *close_end = support::npos;
    state.quote_at_72.reset();
    bool entry_literal_closed = !state.open_quote.has_value();
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Runs of characters that change nothing are passed in one tight loop each.
    while (i < n && !state.in_comment) {
        if (state.open_quote) {
            const char32_t quote = *state.open_quote;
            while (i < n && text[i] != quote) ++i;
            if (i == n) break;
            if (i + 1 < n && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            state.open_quote.reset();
            if (first_column + i == LAST_PROGRAM_COLUMN) state.quote_at_72 = quote;
            if (!entry_literal_closed) {
                entry_literal_closed = true;
                if (close_end) *close_end = i + 1;
            }
        } else {
            while (i < n && !is_quote(text[i]) && text[i] != U'*') ++i;
            if (i == n) break;
            if (is_quote(text[i])) {
                state.open_quote = text[i];
            } else if (i + 1 < n && text[i + 1] == U'>') {
                state.in_comment = true;
            }
        }
        ++i;
    }
    return state;
}

std::size_t leading_blanks(std::u32string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == U' ') ++n;
    return n;
}

bool is_blank(std::u32string_view text) { return leading_blanks(text) == text.size(); }

/// Appends the UTF-8 form of `text`: its ASCII start, nearly all of it, stored at once.
void append(std::string& out, std::u32string_view text) {
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    const std::size_t at = out.size();
    out.resize(at + ascii);
    for (std::size_t k = 0; k < ascii; ++k) out[at + k] = static_cast<char>(text[k]);
    for (const char32_t c : text.substr(ascii)) support::encode_utf8(c, out);
}

/// The code points of `text`, with a fast path for ASCII.
std::u32string widen(std::string_view text) {
    if (!support::is_ascii(text)) return support::decode_utf8(text);
    return std::u32string(text.begin(), text.end());
}

/// The normalized text as it is written: line after line, each ended by a line feed, with
/// where each line starts, so that a line written before can be written again (a join
/// target that grew). Only blank and emptied lines ever follow a line written again, so the
/// text moved behind it stays short.
class Output {
public:
    Output(std::size_t line_count, std::size_t size_hint) {
        starts_.reserve(line_count);
        text_.reserve(size_hint);
    }
    /// An emptied line (a comment, debugging or short line, or a join target still open).
    void add_empty() { add({}, {}); }
    /// A program line: columns 1-7 blank, then `program` (nothing more for a blank line).
    void add_program(std::string_view program) { add(BLANK_AREA, program); }
    /// Line `i` as written, without its line feed.
    std::string_view line(std::size_t i) const {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
        return std::string_view(text_).substr(starts_[i], end - 1 - starts_[i]);
    }
    /// Writes line `i` again as `text`; the lines after it move.
    void rewrite(std::size_t i, std::u32string_view text) {
        buffer_.clear();
        append(buffer_, text);
        const std::size_t old_size = line(i).size();
        text_.replace(starts_[i], old_size, buffer_);
        for (std::size_t k = i + 1; k < starts_.size(); ++k) starts_[k] = starts_[k] - old_size + buffer_.size();
    }
    /// The text written, handed over: the output is done with.
    std::string take_text() { return std::move(text_); }
    /// The text written and where its lines start, handed over: the output is done with.
    support::SourceLines take_lines() { return support::SourceLines(std::move(text_), std::move(starts_)); }

private:
    void add(std::string_view first, std::string_view rest) {
        starts_.push_back(text_.size());
        text_ += first;
        text_ += rest;
        text_ += '\n';  // every line ended, so an empty last line still counts as a line
    }

    std::string text_;
    std::vector<std::size_t> starts_;
    std::string buffer_;  // a rewritten line's UTF-8, reused
};

/// The line being normalized into, kept as code points while it can still grow.
struct Target {
    std::size_t index = 0;
    std::u32string text;  // the whole output line, columns 1-7 blank
    LineState state;
};

/// Normalization over any list of lines that reads as views (the file's lines as strings, or
/// views into its text), so that neither caller copies its lines first.
template <class Lines>
Output normalize_lines(const Lines& lines, bool merge_continued_literals,
                       std::vector<LineWarning>* warnings, bool plain_ascii = false) {
    std::size_t size_hint = 0;
    for (const std::string_view line : lines) size_hint += std::min(line.size(), LAST_PROGRAM_COLUMN) + 1;
    Output out(lines.size(), size_hint);
    // The last line with program text, where a continuation joins: held as code points in
    // `target` while it can still grow (its line is written when it is complete), or already
    // written (`written_text`), because an ordinary line is written at once and only read
    // again when a continuation follows.
    std::optional<Target> target;
    std::optional<std::size_t> written_text;
    // Both warnings speak of the indicator of line `i`, in column 7.
    const auto warn = [warnings](std::size_t i, std::string message) {
        if (warnings) warnings->push_back({static_cast<std::int64_t>(i) + 1, INDICATOR + 1, std::move(message)});
    };
    const auto warn_indicator = [&warn](std::size_t i, std::string_view indicator) {
        warn(i, "unknown indicator " + support::repr(indicator) + " in column 7; the line is read as program text");
    };
    const auto flush = [&out, &target] {
        if (target) out.rewrite(target->index, target->text);
    };
    // Line `i` becomes the join target, holding `text` from column `first_column` + 1.
    const auto retarget = [&](std::size_t i, std::size_t first_column, std::u32string_view text) {
        flush();
        written_text.reset();
        target = Target{i, std::u32string(first_column, U' '), {}};
        target->text += text;
        target->state = scan(text, first_column + 1, {});
        out.add_empty();
    };
    // An ordinary program line: columns 8-72 at their place; it becomes the join target when
    // it holds text.
    const auto ordinary = [&](std::size_t i, std::u32string_view program) {
        if (is_blank(program)) {
            out.add_program({});
            return;
        }
        retarget(i, PROGRAM_START, program);
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view physical = lines[i];
        // Nearly every line is ASCII without tabs up to column 72 (all that is read of it):
        // its columns are its bytes, and unless it is a continuation it is copied in place.
        const std::string_view head = physical.substr(0, LAST_PROGRAM_COLUMN);
        const bool plain = plain_ascii || support::is_plain_ascii(head);
        if (plain && head.size() > INDICATOR && head[INDICATOR] != '-') {
            const char indicator = head[INDICATOR];
            if (empties(static_cast<char32_t>(indicator))) {
                out.add_empty();
                continue;
            }
            if (indicator != ' ') warn_indicator(i, head.substr(INDICATOR, 1));
            const std::string_view program = head.substr(std::min(head.size(), PROGRAM_START));
            if (program.find_first_not_of(' ') == std::string_view::npos) {
                out.add_program({});
            } else {
                flush();
                target.reset();
                written_text = i;
                out.add_program(program);
            }
            continue;
        }
        const std::u32string line =
            plain ? std::u32string(head.begin(), head.end())
                  : widen(physical.find('\t') == std::string_view::npos
                              ? physical
                              : std::string_view(expand_tabs(physical)));
        if (line.size() <= INDICATOR || empties(line[INDICATOR])) {  // short lines empty too
            out.add_empty();
            continue;
        }
        const char32_t indicator = line[INDICATOR];
        const std::u32string_view program = std::u32string_view(line).substr(
            PROGRAM_START, std::min(PROGRAM_WIDTH, line.size() - PROGRAM_START));
        const std::string line_number = std::to_string(i + 1);

        if (indicator != U'-') {
            if (indicator != U' ') warn_indicator(i, support::encode_utf8(indicator));
            ordinary(i, program);
            continue;
        }
        // The line written last with text is continued: it is taken back as code points.
        if (written_text) {
            target = Target{*written_text, widen(out.line(*written_text)), {}};
            target->state = scan(std::u32string_view(target->text).substr(PROGRAM_START), PROGRAM_START + 1, {});
            written_text.reset();
        }
        if (!target || target->state.in_comment) {
            warn(i, "continuation line with nothing to continue; the line is read as program text");
            ordinary(i, program);
            continue;
        }

        const std::size_t lead = leading_blanks(program);
        const auto starts_with = [&](char32_t quote, std::size_t count) {
            return lead + count <= program.size() &&
                   std::all_of(program.begin() + static_cast<std::ptrdiff_t>(lead),
                               program.begin() + static_cast<std::ptrdiff_t>(lead + count),
                               [quote](char32_t c) { return c == quote; });
        };
        // A literal closed by a delimiter in column 72 goes on when the continuation line
        // begins with two delimiters: with the one in column 72 they make a doubled delimiter.
        const bool reopened =
            target->state.quote_at_72 && starts_with(*target->state.quote_at_72, 2);
        if (target->state.open_quote || reopened) {
            if (!merge_continued_literals) {
                ordinary(i, program);
                continue;
            }
            const char32_t quote =
                reopened ? *target->state.quote_at_72 : *target->state.open_quote;
            if (!starts_with(quote, 1)) {
                throw FixedFormatError(
                    "Line " + line_number + ": the continuation of the literal begun on line " +
                    std::to_string(target->index + 1) + " does not begin with its delimiter");
            }
            // An open literal runs through column 72 of the line that left it open.
            if (!reopened) {
                while (target->text.size() < LAST_PROGRAM_COLUMN) target->text += U' ';
            }
            // The text joined starts after the continuation's delimiter; the search for the
            // closing delimiter starts after the doubled one when reopened.
            const std::u32string_view body = program.substr(lead + 1);
            const std::size_t skip = reopened ? 1 : 0;
            std::size_t close_end = support::npos;
            LineState open_state;
            open_state.open_quote = quote;
            const LineState after = scan(body.substr(skip), PROGRAM_START + 1 + lead + 1 + skip,
                                         open_state, &close_end);
            if (close_end == support::npos) {
                target->text += body;
                target->state = after;
                // The literal goes on through column 72 of this line too.
                target->text.append(PROGRAM_WIDTH - program.size(), U' ');
                out.add_program({});
                continue;
            }
            close_end += skip;
            target->text += body.substr(0, close_end);
            target->state = scan(body.substr(skip, close_end - skip),
                                 PROGRAM_START + 1 + lead + 1 + skip, open_state);
            const std::u32string_view rest = body.substr(close_end);
            const std::size_t rest_offset = PROGRAM_START + lead + 1 + close_end;
            if (is_blank(rest)) {
                out.add_program({});
            } else {
                retarget(i, rest_offset, rest);
            }
            continue;
        }

        // A continued word (or number): its first text follows the last text of the target.
        if (lead == program.size()) {
            out.add_program({});
            continue;
        }
        if (is_quote(program[lead])) {
            ordinary(i, program);
            continue;
        }
        std::size_t end = lead;
        while (end < program.size() && program[end] != U' ' && !is_quote(program[end])) ++end;
        const std::u32string_view fragment = program.substr(lead, end - lead);
        while (!target->text.empty() && target->text.back() == U' ') target->text.pop_back();
        target->text += fragment;
        target->state = scan(fragment, PROGRAM_START + 1 + lead, target->state);
        const std::u32string_view rest = program.substr(end);
        if (is_blank(rest)) {
            out.add_program({});
        } else {
            retarget(i, PROGRAM_START + end, rest);
        }
    }
    flush();
    return out;
}

}  // namespace

namespace {

// The format a >>SOURCE directive on `line` names: true fixed, false free; absent when the line
// holds none. The directive stands after blanks at the line start or behind columns 1-6.
// `unreadable` is set for a >>SOURCE whose format is neither.
std::optional<bool> source_format_directive(std::string_view line, bool& unreadable) {
    unreadable = false;
    const auto directive_at = [line](std::size_t start) -> std::optional<std::string_view> {
        std::size_t p = start;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (line.substr(p, 2) != ">>") return std::nullopt;
        return line.substr(p + 2);
    };
    std::optional<std::string_view> directive = directive_at(0);
    if (!directive && line.size() > INDICATOR) directive = directive_at(support::code_point_offset(line, INDICATOR));
    if (!directive) return std::nullopt;
    std::vector<std::string> words = support::split(*directive);
    if (words.empty() || support::upper(words[0]) != "SOURCE") return std::nullopt;
    std::size_t i = 1;
    if (i < words.size() && support::upper(words[i]) == "FORMAT") ++i;
    if (i < words.size() && support::upper(words[i]) == "IS") ++i;
    const std::string format = i < words.size() ? support::upper(support::rstrip(words[i], ".")) : std::string();
    if (format == "FREE") return false;
    if (format == "FIXED") return true;
    unreadable = true;
    return std::nullopt;
}

// The column of the ">>" that begins the directive on `line`.
std::int64_t directive_column(std::string_view line) {
    const std::size_t at = line.find(">>");
    return static_cast<std::int64_t>(support::code_point_count(line.substr(0, std::min(at, line.size())))) + 1;
}

}  // namespace

std::optional<std::string> apply_source_format_directives(std::string_view text, bool fixed_at_start,
                                                          std::vector<LineWarning>* warnings) {
    if (text.find(">>") == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> lines = support::split_source_line_views(text);
    std::string out;
    out.reserve(text.size());
    bool fixed = fixed_at_start;
    bool found = false;
    const std::size_t first_warning = warnings ? warnings->size() : 0;
    std::vector<LineWarning> found_warnings;  // of the stretches: reported when the text is switched
    std::vector<std::string> stretch;         // the fixed-format lines not yet written
    std::size_t stretch_start = 0;            // the index of its first line
    const auto flush = [&] {
        if (stretch.empty()) return;
        std::vector<LineWarning> stretch_warnings;
        try {
            out += normalize_lines(stretch, true, &stretch_warnings).take_text();
        } catch (const FixedFormatError&) {
            stretch_warnings.clear();
            out += normalize_lines(stretch, false, &stretch_warnings).take_text();
        }
        // A stretch's lines count from its start: its warnings name the lines of the text.
        for (LineWarning& warning : stretch_warnings) {
            warning.line += static_cast<std::int64_t>(stretch_start);
            found_warnings.push_back(std::move(warning));
        }
        stretch.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        bool unreadable = false;
        if (const std::optional<bool> format = source_format_directive(line, unreadable)) {
            flush();
            out += '\n';
            fixed = *format;
            found = true;
            continue;
        }
        if (unreadable && warnings) {
            warnings->push_back({static_cast<std::int64_t>(i) + 1, directive_column(line),
                                 ">>SOURCE names no format (FREE or FIXED); the format stays as it is"});
        }
        if (fixed) {
            if (stretch.empty()) stretch_start = i;
            stretch.emplace_back(line);
        } else {
            out.append(line);
            out += '\n';
        }
    }
    flush();
    if (!found) return std::nullopt;
    if (warnings) {
        const std::size_t unreadable_count = warnings->size();
        warnings->insert(warnings->end(), found_warnings.begin(), found_warnings.end());
        // In line order with the unreadable directives' warnings.
        std::inplace_merge(warnings->begin() + static_cast<std::ptrdiff_t>(first_warning),
                           warnings->begin() + static_cast<std::ptrdiff_t>(unreadable_count),
                           warnings->end(), [](const LineWarning& a, const LineWarning& b) { return a.line < b.line; });
    }
    return out;
}

support::SourceLines normalize_fixed_format_lines(std::span<const std::string_view> lines,
                                                  bool merge_continued_literals,
                                                  std::vector<LineWarning>* warnings, bool plain_ascii) {
    return normalize_lines(lines, merge_continued_literals, warnings, plain_ascii).take_lines();
}

std::string normalize_fixed_format(const std::vector<std::string>& lines,
                                   bool merge_continued_literals,
                                   std::vector<std::string>* warnings) {
    if (warnings == nullptr) return normalize_lines(lines, merge_continued_literals, nullptr).take_text();
    std::vector<LineWarning> found;
    std::string text = normalize_lines(lines, merge_continued_literals, &found).take_text();
    append_texts(found, *warnings);
    return text;
}

}  // namespace ferrowick::preprocess
