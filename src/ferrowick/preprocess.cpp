// Fixed-format normalization.
#include "ferrowick/preprocess.h"

#include <optional>
#include <string>

#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

constexpr std::size_t INDICATOR = 6;      // column 7
constexpr std::size_t PROGRAM_START = 7;  // column 8
constexpr std::size_t PROGRAM_WIDTH = 65; // columns 8-72
const std::string BLANK_AREA(PROGRAM_START, ' ');

/// Where the scan of a line's program text ends: inside a literal (its delimiter) and/or in a
/// floating comment ("*>"), after which nothing is program text.
struct LineState {
    std::optional<char32_t> open_quote;
    bool in_comment = false;
};

constexpr bool is_quote(char32_t c) noexcept { return c == U'"' || c == U'\''; }

/// Scans `text` from `state`, following literals (doubled delimiters stay inside) and stopping
/// at a floating comment. Returns the state at the end and, through `close_end`, the code-point
/// position just past the delimiter that closed the literal open on entry (npos when none).
LineState scan(std::u32string_view text, LineState state, std::size_t* close_end = nullptr) {
    if (close_end) *close_end = support::npos;
    bool closed_entry_literal = !state.open_quote.has_value();
    for (std::size_t i = 0; i < text.size() && !state.in_comment; ++i) {
        const char32_t c = text[i];
        if (state.open_quote) {
            if (c != *state.open_quote) continue;
            if (i + 1 < text.size() && text[i + 1] == c) {
                ++i;
                continue;
            }
            state.open_quote.reset();
            if (!closed_entry_literal) {
                closed_entry_literal = true;
                if (close_end) *close_end = i + 1;
            }
        } else if (is_quote(c)) {
            state.open_quote = c;
        } else if (c == U'*' && i + 1 < text.size() && text[i + 1] == U'>') {
            state.in_comment = true;
        }
    }
    return state;
}

std::size_t leading_blanks(std::u32string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == U' ') ++n;
    return n;
}

bool is_blank(std::u32string_view text) { return leading_blanks(text) == text.size(); }

void append(std::string& out, std::u32string_view text) {
    for (const char32_t c : text) support::encode_utf8(c, out);
}

std::u32string_view rstrip_blanks(std::u32string_view text) {
    while (!text.empty() && text.back() == U' ') text.remove_suffix(1);
    return text;
}

/// The line being normalized into, kept as code points while it can still grow.
struct Target {
    std::size_t index = 0;
    std::u32string text;  // the whole output line, columns 1-7 blank
    LineState state;
};

}  // namespace

std::string expand_tabs(std::string_view line, std::size_t tab_size) {
    if (line.find('\t') == std::string_view::npos) return std::string(line);
    std::string out;
    out.reserve(line.size() + 16);
    std::size_t column = 0;
    for (const char32_t c : support::CodePoints(line)) {
        if (c == U'\t') {
            if (tab_size == 0) continue;
            const std::size_t spaces = tab_size - column % tab_size;
            out.append(spaces, ' ');
            column += spaces;
        } else {
            support::encode_utf8(c, out);
            ++column;
        }
    }
    return out;
}

std::string normalize_fixed_format(const std::vector<std::string>& lines, bool merge_continued_literals,
                                   std::vector<std::string>* warnings) {
    std::vector<std::string> out(lines.size());
    std::optional<Target> target;  // the last line with program text: where continuations join
    const auto warn = [warnings](std::string message) {
        if (warnings) warnings->push_back(std::move(message));
    };
    const auto flush = [&out, &target] {
        if (target) {
            out[target->index].clear();
            append(out[target->index], target->text);
        }
    };
    // An ordinary program line: columns 8-72 at their place; it becomes the join target when
    // it holds text.
    const auto ordinary = [&](std::size_t i, std::u32string_view program) {
        if (is_blank(program)) {
            out[i] = BLANK_AREA;
            return;
        }
        flush();
        target = Target{i, std::u32string(PROGRAM_START, U' '), {}};
        target->text += program;
        target->state = scan(program, {});
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view physical = lines[i];
        const std::u32string line = support::decode_utf8(
            physical.find('\t') == std::string_view::npos ? physical : std::string_view(expand_tabs(physical)));
        if (line.size() <= INDICATOR) continue;  // short line: empty
        const char32_t indicator = line[INDICATOR];
        if (indicator == U'*' || indicator == U'/' || indicator == U'D' || indicator == U'd') continue;
        const std::u32string_view program =
            std::u32string_view(line).substr(PROGRAM_START, std::min(PROGRAM_WIDTH, line.size() - PROGRAM_START));
        const std::string line_number = std::to_string(i + 1);

        if (indicator != U'-') {
            if (indicator != U' ') {
                warn("Line " + line_number + ": unknown indicator " + support::repr(support::encode_utf8(indicator)) +
                     " in column 7; the line is read as program text");
            }
            ordinary(i, program);
            continue;
        }
        if (!target || target->state.in_comment) {
            warn("Line " + line_number + ": continuation line with nothing to continue; the line is read as "
                 "program text");
            ordinary(i, program);
            continue;
        }

        const std::size_t lead = leading_blanks(program);
        if (target->state.open_quote) {
            if (!merge_continued_literals) {
                ordinary(i, program);
                continue;
            }
            const char32_t quote = *target->state.open_quote;
            if (lead == program.size() || program[lead] != quote) {
                throw FixedFormatError("Line " + line_number + ": the continuation of the literal begun on line " +
                                       std::to_string(target->index + 1) + " does not begin with its delimiter");
            }
            // The open literal runs through column 72 of the line that left it open.
            while (target->text.size() < PROGRAM_START + PROGRAM_WIDTH) target->text += U' ';
            const std::u32string_view body = program.substr(lead + 1);
            std::size_t close_end = support::npos;
            const LineState after = scan(body, target->state, &close_end);
            if (close_end == support::npos) {
                target->text += body;
                target->state = after;
                // Pad again below: the literal goes on through column 72 of this line too.
                const std::size_t used = lead + 1 + body.size();
                if (used < PROGRAM_WIDTH) target->text.append(PROGRAM_WIDTH - used, U' ');
                out[i] = BLANK_AREA;
                continue;
            }
            target->text += body.substr(0, close_end);
            target->state = scan(body.substr(0, close_end), target->state);
            const std::u32string_view rest = body.substr(close_end);
            const std::size_t rest_offset = PROGRAM_START + lead + 1 + close_end;
            if (is_blank(rest)) {
                out[i] = BLANK_AREA;
            } else {
                flush();
                target = Target{i, std::u32string(rest_offset, U' '), {}};
                target->text += rest;
                target->state = scan(rest, {});
            }
            continue;
        }

        // A continued word (or number): its first text follows the last text of the target.
        if (lead == program.size()) {
            out[i] = BLANK_AREA;
            continue;
        }
        if (is_quote(program[lead])) {
            ordinary(i, program);
            continue;
        }
        std::size_t end = lead;
        while (end < program.size() && program[end] != U' ' && !is_quote(program[end])) ++end;
        const std::u32string_view fragment = program.substr(lead, end - lead);
        target->text = std::u32string(rstrip_blanks(target->text));
        target->text += fragment;
        target->state = scan(fragment, target->state);
        const std::u32string_view rest = program.substr(end);
        if (is_blank(rest)) {
            out[i] = BLANK_AREA;
        } else {
            flush();
            target = Target{i, std::u32string(PROGRAM_START + end, U' '), {}};
            target->text += rest;
            target->state = scan(rest, {});
        }
    }
    flush();

    std::size_t size = 0;
    for (const auto& line : out) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) text += '\n';
        text += out[i];
    }
    return text;
}

}  // namespace ferrowick::preprocess
