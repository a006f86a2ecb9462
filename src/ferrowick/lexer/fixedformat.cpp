// Fixed-format line handling (indicator column, comment and continuation lines, literals that
// run over several lines) and the line loop that lexes a whole source.
#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "ferrowick/lexer.h"
#include "ferrowick/lexer/internal.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::detail {

namespace lexer {

namespace {

constexpr std::int64_t PROGRAM_TEXT_COLUMN = FF_AREA_A + 1;  // column 8
constexpr std::int64_t INDICATOR_COLUMN = FF_INDICATOR + 1;  // column 7

std::string join_pieces(const std::vector<std::string>& pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (const auto& piece : pieces) out += piece;
    return out;
}

void close_open_literal(Lexer& lexer) {
    lexer._open_string_quote.reset();
    lexer._open_string_value = {};
    lexer._open_string_location.reset();
}

void open_literal(Lexer& lexer, char32_t quote, const models::SourceLocation& location) {
    lexer._open_string_quote = quote;
    lexer._open_string_location = location;
    lexer._open_string_value = {};
}

/// Code-point index of the first quotation mark in `text` (which must hold one).
std::size_t first_quotation_mark(std::string_view text) {
    return support::code_point_index(text, text.find('"'));
}

}  // namespace

/// Asks the system to back the untouched memory at `data` with huge pages where it can: the
/// token list of a large source is tens of megabytes written once, and taking it a small page
/// at a time costs more than lexing into it. Only whole huge pages inside the block are
/// named; a system that cannot do it just ignores the hint.
void prefer_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HUGE_PAGE - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

/// Continues the open literal with one line's program text; appends the tokens to add to the
/// line to `out` and answers whether the literal was finished here.
bool continue_literal(Lexer& lexer, std::string_view program_text, std::int64_t line_num,
                      std::vector<Token>& out) {
    const char32_t quote = *lexer._open_string_quote;
    const LineText text(program_text);
    const std::size_t length = text.size();
    std::size_t lead = 0;
    while (lead < length && support::is_space(text[lead])) ++lead;
    const bool starts_with_quote = lead < length && text[lead] == quote;
    std::size_t pos = lead + (starts_with_quote ? 1 : 0);
    std::string content;
    bool closed = false;
    while (pos < length) {
        const char32_t c = text[pos];
        if (c == quote && pos + 1 < length && text[pos + 1] == quote) {
            append_cp(content, quote);
            pos += 2;
        } else if (c == quote) {
            ++pos;
            closed = true;
            break;
        } else {
            content.append(text.slice(pos, pos + 1));
            ++pos;
        }
    }
    const models::SourceLocation fallback(line_num + 1, PROGRAM_TEXT_COLUMN, 1);
    if (closed) {
        if (!content.empty()) lexer._open_string_value.push_back(std::move(content));
        out.emplace_back(TokenType::STRING_LITERAL, join_pieces(lexer._open_string_value),
                         lexer._open_string_location.value_or(fallback));
        close_open_literal(lexer);
        if (pos < length) {
            // The rest's first character stands at column 8 + pos of the physical line.
            const LineText rest(text.slice_from(pos));
            scan_program_text(lexer, rest, line_num,
                              PROGRAM_TEXT_COLUMN + static_cast<std::int64_t>(pos), out);
        }
        return true;
    }
    const auto index = static_cast<std::size_t>(line_num);
    const bool continuation = index < lexer.line_count() && is_continuation_line(lexer.line(index));
    if (lexer.free_form || continuation) {
        if (!content.empty()) lexer._open_string_value.push_back(std::move(content));
        return false;
    }
    // Not continued: this line's text is not part of the literal, which closes with what the
    // earlier lines gave; the line is then lexed as ordinary program text.
    const models::SourceLocation location = lexer._open_string_location.value_or(fallback);
    std::string value = join_pieces(lexer._open_string_value);
    if (support::code_point_count(value) <= 3) {
        lexer.errors->emplace_back("Unterminated string literal (missing continuation line)",
                                   location, value);
    }
    out.emplace_back(TokenType::STRING_LITERAL, std::move(value), location);
    close_open_literal(lexer);
    if (length > 0) scan_program_text(lexer, text, line_num, PROGRAM_TEXT_COLUMN, out);
    return true;
}

/// The tokens of one fixed-format line, appended to `out`.
void handle_line(Lexer& lexer, std::string_view line_text, std::int64_t line_num,
                 std::vector<Token>& out) {
    const LineText line(line_text);
    if (line.size() <= 6) return;
    const auto index = static_cast<std::size_t>(line_num);
    const char32_t indicator = line[static_cast<std::size_t>(FF_INDICATOR)];
    const models::SourceLocation indicator_location(line_num + 1, INDICATOR_COLUMN, 1);
    if (indicator == U'*') {
        const auto comment = support::rstrip_view(line.slice(
            static_cast<std::size_t>(FF_INDICATOR), static_cast<std::size_t>(FF_LINE_END)));
        append_layout(lexer, out, TokenType::COMMENT, comment, indicator_location);
        return;
    }
    if (indicator == U'/') {
        append_layout(lexer, out, TokenType::COMMENT, "/ PAGE BREAK", indicator_location);
        return;
    }
    if (indicator == U'-') append_layout(lexer, out, TokenType::CONTINUATION, "-", indicator_location);

    const std::string_view program_text =
        line.slice(static_cast<std::size_t>(FF_AREA_A), static_cast<std::size_t>(FF_LINE_END));
    const LineText program(program_text);
    const bool has_next = index + 1 < lexer.line_count();
    const bool next_continues = has_next && is_continuation_line(lexer.line(index + 1));
    const bool literal_open = lexer._open_string_quote.has_value();
    const bool has_quotation_mark = program_text.find('"') != std::string_view::npos;

    // A VALUE literal cut at the end of the line and continued on the next one.
    if (!literal_open && has_quotation_mark) {
        const std::string upper = upper_text(program_text);
        const std::size_t value_byte = upper.find("VALUE");
        if (value_byte != std::string::npos) {
            // A position in the upper-cased text serves unchanged as a position in the text.
            const std::size_t value_end = support::code_point_index(upper, value_byte) + 5;
            std::string_view after_value = support::strip_view(program.slice_from(value_end));
            if (upper_text(support::substr_cp(after_value, 0, 2)).starts_with("IS")) {
                after_value = support::strip_view(support::substr_cp(after_value, 2));
            }
            const std::string_view word = first_word(after_value);
            const std::string_view content_after_quote = support::substr_cp(after_value, 1);
            if (!lexer._is_figurative_constant(word) && after_value.starts_with('"') &&
                content_after_quote.find('"') == std::string_view::npos && next_continues) {
                open_literal(lexer, U'"',
                             models::SourceLocation(
                                 line_num + 1,
                                 PROGRAM_TEXT_COLUMN + static_cast<std::int64_t>(value_end), 1));
                lexer._open_string_value.emplace_back(content_after_quote);
                std::string before(support::rstrip_view(program.slice(0, value_end)));
                before += ' ';
                if (!support::strip_view(before).empty()) {
                    scan_program_text(lexer, LineText(before), line_num, PROGRAM_TEXT_COLUMN, out);
                }
                return;
            }
        }
    }

    const std::string_view stripped = support::strip_view(program_text);
    // A line that begins with a quotation mark.
    if (!literal_open && stripped.starts_with('"')) {
        const std::size_t quote_pos = first_quotation_mark(program_text);
        const models::SourceLocation quote_location(
            line_num + 1, PROGRAM_TEXT_COLUMN + static_cast<std::int64_t>(quote_pos), 1);
        if (next_continues) {
            open_literal(lexer, U'"', quote_location);
            const std::string_view content_after_quote = program.slice_from(quote_pos + 1);
            if (!content_after_quote.empty())
                lexer._open_string_value.emplace_back(content_after_quote);
            return;
        }
        if (index > 0 && upper_text(lexer.line(index - 1)).find("VALUE") != std::string::npos) {
            const std::string_view remaining = program.slice_from(quote_pos + 1);
            if (remaining.find('"') == std::string_view::npos) {
                out.emplace_back(TokenType::STRING_LITERAL, std::string(remaining), quote_location);
                return;
            }
        }
    }

    if (literal_open) {
        continue_literal(lexer, program_text, line_num, out);
        return;
    }

    if (stripped.starts_with('"')) {
        const bool continuation =
            indicator == U'-' ||
            (index > 0 && upper_text(support::strip_view(lexer.line(index - 1))).ends_with("VALUE"));
        if (continuation) {
            const std::size_t quote_pos = first_quotation_mark(program_text);
            open_literal(
                lexer, U'"',
                models::SourceLocation(
                    line_num + 1, PROGRAM_TEXT_COLUMN + static_cast<std::int64_t>(quote_pos), 1));
            continue_literal(lexer, program_text, line_num, out);
            return;
        }
    }

    scan_program_text(lexer, program, line_num, PROGRAM_TEXT_COLUMN, out);
}

/// Places the comments from `next` on among the tokens from `first` on: before each token,
/// the comments whose line is before its line, in order, up to the first that is not (the rule
/// of `_merge_comment_tokens`). Only the tokens after `first` move.
void place_comments(std::vector<Token>& out, std::size_t first, const std::vector<Token>& comments,
                    std::size_t& next) {
    for (std::size_t t = first; t < out.size() && next < comments.size(); ++t) {
        std::size_t end = next;
        while (end < comments.size() && comments[end].location.line < out[t].location.line) ++end;
        if (end == next) continue;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(t), comments.begin() + static_cast<std::ptrdiff_t>(next),
                   comments.begin() + static_cast<std::ptrdiff_t>(end));
        t += end - next;
        next = end;
    }
}

}  // namespace lexer

std::vector<Token> CobolLexerPure::handle_cobol_line_format(std::string_view line,
                                                            std::int64_t line_num) {
    lexer::require_line_index(line_num);
    if (static_cast<std::uint64_t>(line_num) >= line_count()) {
        throw std::out_of_range("line index " + std::to_string(line_num) + " is past the last of " +
                                std::to_string(line_count()) + " lines");
    }
    std::vector<Token> out;
    lexer::handle_line(*this, line, line_num, out);
    return out;
}

CobolLexerPure::Continuation CobolLexerPure::_continue_multiline_string(
    std::string_view program_text, std::int64_t line_num) {
    if (!_open_string_quote)
        throw std::logic_error("_continue_multiline_string called with no literal open");
    lexer::require_line_index(line_num);
    Continuation result{false, {}};
    result.closed = lexer::continue_literal(*this, program_text, line_num, result.remainder_tokens);
    return result;
}

std::vector<Token>& CobolLexerPure::tokenize() {
    FERROWICK_PROFILE_FUNCTION();
    tokens = std::make_shared<std::vector<Token>>();
    errors = std::make_shared<std::vector<LexerError>>();
    warnings = std::make_shared<std::vector<std::string>>();
    warning_locations.clear();
    // Each run starts with no literal open, whatever an earlier run or a caller left.
    lexer::close_open_literal(*this);

    std::vector<Token>& out = *tokens;
    // About one token per eight characters and one NEWLINE per line: enough for typical source
    // without reserving much more than the text's own size for odd input.
    const std::size_t lines_size = line_count();
    const std::size_t text_size = held_lines_ ? held_lines_->text().size() : source.size();
    out.reserve(text_size / 8 + lines_size + 2 + interleaved_comments.size());
    lexer::prefer_huge_pages(out.data(), out.capacity() * sizeof(Token));
    // A held text that is ASCII throughout (nearly every source) is checked once, not line by line.
    const bool all_ascii = held_lines_ != nullptr && (held_lines_ascii || support::is_ascii(held_lines_->text()));
    std::size_t next_comment = 0;
    for (std::size_t i = 0; i < lines_size; ++i) {
        const std::string_view line = this->line(i);
        const auto line_num = static_cast<std::int64_t>(i);
        const std::size_t first = out.size();
        std::size_t length = 0;  // in code points
        if (free_form) {
            const lexer::LineText text = all_ascii ? lexer::LineText::of_ascii(line) : lexer::LineText(line);
            length = text.size();
            lexer::scan_program_text(*this, text, line_num, 1, out);
        } else {
            lexer::handle_line(*this, line, line_num, out);
            if (out.size() > first) length = support::code_point_count(line);
        }
        if (out.size() > first && (free_form || out[first].type != TokenType::COMMENT)) {
            lexer::append_layout(*this, out, TokenType::NEWLINE, "\n",
                                models::SourceLocation(line_num + 1, static_cast<std::int64_t>(length) + 1, 1));
        }
        if (next_comment < interleaved_comments.size()) lexer::place_comments(out, first, interleaved_comments, next_comment);
    }
    const std::size_t after_lines = out.size();
    // A literal still open after the last line has no continuation left: close and report it.
    if (_open_string_quote) {
        const models::SourceLocation location =
            _open_string_location.value_or(models::SourceLocation(
                static_cast<std::int64_t>(lines_size), lexer::PROGRAM_TEXT_COLUMN, 1));
        std::string value = lexer::join_pieces(_open_string_value);
        errors->emplace_back("Unterminated string literal (missing continuation line)", location,
                             value);
        out.emplace_back(TokenType::STRING_LITERAL, std::move(value), location);
        lexer::close_open_literal(*this);
    }
    out.emplace_back(TokenType::EOF_, "",
                     models::SourceLocation(static_cast<std::int64_t>(lines_size) + 1, 1, 1));
    lexer::place_comments(out, after_lines, interleaved_comments, next_comment);
    out.insert(out.end(), interleaved_comments.begin() + static_cast<std::ptrdiff_t>(next_comment),
               interleaved_comments.end());
    return out;
}

std::vector<Token>& CobolLexerPure::get_tokens() {
    if (tokens->empty()) tokenize();
    return *tokens;
}

}  // namespace ferrowick::detail
