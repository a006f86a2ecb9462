// The tokenization pipeline: fixed-format detection, normalization, free-format lexing and
// restoration of the comment lines that normalization empties; and the convenience entry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/preprocess.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

namespace {

/// What normalization leaves of a physical line: whether it empties the line (a short,
/// comment, page or debugging line), and for all but a short line the comment to restore.
struct Placeholder {
    bool emptied = false;
    std::optional<std::string> comment;
};

Placeholder placeholder_of(std::string_view physical) {
    using detail::FF_AREA_A;
    using detail::FF_INDICATOR;
    using detail::FF_LINE_END;
    constexpr auto COMMENT_WIDTH = static_cast<std::size_t>(FF_LINE_END - FF_INDICATOR);
    std::string_view line = physical;
    while (line.ends_with('\n')) line.remove_suffix(1);
    // Nearly every line is ASCII without tabs through column 72, all that is read of it: its
    // columns are its bytes, read in place. Any other line is read as code points, tabs expanded.
    const std::string_view head = line.substr(0, static_cast<std::size_t>(FF_LINE_END));
    std::string expanded;
    std::string_view indicator;  // column 7
    std::string_view area;       // columns 7-72
    if (support::is_plain_ascii(head)) {
        if (head.size() < static_cast<std::size_t>(FF_AREA_A)) return {true, std::nullopt};
        indicator = head.substr(static_cast<std::size_t>(FF_INDICATOR), 1);
        area = head.substr(static_cast<std::size_t>(FF_INDICATOR));
    } else {
        expanded = support::expand_tabs(line);
        if (support::code_point_count(expanded) < static_cast<std::size_t>(FF_AREA_A)) return {true, std::nullopt};
        indicator = support::substr_cp(expanded, static_cast<std::size_t>(FF_INDICATOR), 1);
        area = support::substr_cp(expanded, static_cast<std::size_t>(FF_INDICATOR), COMMENT_WIDTH);
    }
    if (indicator == "/") return {true, "/ PAGE BREAK"};
    if (indicator != "*" && indicator != "D" && indicator != "d") return {};
    return {true, std::string(support::rstrip_view(area))};
}

/// `_fixed_format_comment_tokens` on normalized text already split into lines: each empty
/// normalized line pairs with the next physical line that normalization empties, and gives
/// its comment unless that line is short.
template <class Lines>
std::vector<Token> comment_tokens(std::span<const std::string_view> physical_lines, const Lines& normalized_lines) {
    std::vector<Token> comments;
    std::size_t next_physical = 0;
    for (std::size_t norm_idx = 0; norm_idx < normalized_lines.size(); ++norm_idx) {
        if (!normalized_lines[norm_idx].empty()) continue;
        Placeholder placeholder;
        while (!placeholder.emptied && next_physical < physical_lines.size()) {
            placeholder = placeholder_of(physical_lines[next_physical++]);
        }
        if (!placeholder.emptied) break;
        if (!placeholder.comment) continue;
        comments.emplace_back(TokenType::COMMENT, std::move(*placeholder.comment),
                              models::SourceLocation(static_cast<std::int64_t>(norm_idx) + 1,
                                                     detail::FF_INDICATOR + 1, 1));
    }
    return comments;
}

}  // namespace

std::vector<Token> _fixed_format_comment_tokens(const std::vector<std::string>& physical_lines,
                                                std::string_view normalized) {
    const std::vector<std::string_view> physical(physical_lines.begin(), physical_lines.end());
    return comment_tokens(physical, support::split_source_lines(normalized));
}

std::vector<Token> _merge_comment_tokens(std::vector<Token> tokens,
                                         const std::vector<Token>& comments) {
    if (comments.empty()) return tokens;
    // Each comment goes before the first token, from the one the previous comment went before
    // on, whose line is past the comment's line: `before[j]` is that token's index (the token
    // count when none is).
    const std::size_t token_count = tokens.size();
    std::vector<std::size_t> before(comments.size(), token_count);
    std::size_t next_comment = 0;
    for (std::size_t t = 0; t < token_count && next_comment < comments.size(); ++t) {
        while (next_comment < comments.size() &&
               comments[next_comment].location.line < tokens[t].location.line) {
            before[next_comment++] = t;
        }
    }
    // Merged in place from the back: tokens behind the first comment move once, the ones
    // before it stay where they are.
    for (std::size_t j = 0; j < comments.size(); ++j) {
        tokens.emplace_back(TokenType::COMMENT, std::string(), models::SourceLocation());
    }
    std::size_t slot = tokens.size();
    std::size_t j = comments.size();
    for (std::size_t t = token_count; j > 0; --t) {
        while (j > 0 && before[j - 1] == t) tokens[--slot] = comments[--j];
        if (j == 0 || t == 0) break;
        tokens[--slot] = std::move(tokens[t - 1]);
    }
    return tokens;
}

namespace {

// ASCII letters and digits, hyphen and underscore (what isalnum gives in the C locale, without
// a library call per byte).
constexpr bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The first hyphen at or after `from` that a P (either case) or a byte beyond ASCII follows,
// or npos. Names are full of hyphens: sixteen places are tested at a time, and only a block
// with such a pair is read byte by byte.
std::size_t hyphen_before_p(std::string_view text, std::size_t from) {
    using Block = std::int8_t __attribute__((vector_size(16)));
    constexpr std::size_t LANES = sizeof(Block);
    const auto block_at = [&text](std::size_t at) {
        Block block;
        std::memcpy(&block, text.data() + at, LANES);
        return block;
    };
    const auto pairs_at = [&block_at](std::size_t at) {
        const Block next = block_at(at + 1);
        return (block_at(at) == '-') & (((next | 0x20) == 'p') | (next < 0));
    };
    const auto any = [](Block lanes) {
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    };
    std::size_t at = from;
    // Two blocks at a time, then one: the bytes of the block with the pair are read below.
    for (; at + 2 * LANES + 1 <= text.size(); at += 2 * LANES) {
        if (any(pairs_at(at) | pairs_at(at + LANES))) break;
    }
    for (; at + LANES + 1 <= text.size(); at += LANES) {
        if (any(pairs_at(at))) break;
    }
    for (; at + 1 < text.size(); ++at) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (text[at] == '-' && (next >= 0x80 || (next | 0x20) == 'p')) return at;
    }
    return std::string_view::npos;
}

}  // namespace

namespace detail {

namespace {

// Normalization's warnings added to `out`, each in its text form and with its place.
void add_line_warnings(LexedSource& out, const std::vector<preprocess::LineWarning>& warnings) {
    for (const preprocess::LineWarning& warning : warnings) {
        std::string text = warning.text();
        out.warning_places.push_back({warning.line, warning.column, text.size() - warning.message.size()});
        out.warnings.push_back(std::move(text));
    }
}

// The lexer's warnings added to `out`, each at the place its text names.
void add_lexer_warnings(LexedSource& out, CobolLexer& lexer) {
    std::vector<std::string>& warnings = lexer.get_warnings();
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        const models::SourceLocation at =
            i < lexer.warning_locations.size() ? lexer.warning_locations[i] : models::SourceLocation(0, 0);
        out.warning_places.push_back({at.line, at.column, 0});
        out.warnings.push_back(std::move(warnings[i]));
    }
}

}  // namespace

LexedSource lex_source(std::string_view source, const LexSourceOptions& options) {
    LexedSource out;
    // Read off the text only when not given (value_or would read it either way).
    out.fixed_format = options.fixed_format ? *options.fixed_format : _detect_fixed_format(source);
    // >>SOURCE directives switch the format where they stand: the text is then read as free
    // format, its fixed-format stretches normalized.
    std::optional<std::string> switched;
    if (!options.keep_text_past_column_72) {
        std::vector<preprocess::LineWarning> format_warnings;
        switched = preprocess::apply_source_format_directives(source, out.fixed_format, &format_warnings);
        add_line_warnings(out, format_warnings);
        if (switched) out.fixed_format = false;
    }
    // The lexer reads the lines held in `out.lines`, which the caller gets afterwards.
    if (!out.fixed_format) {
        out.lines = switched ? support::SourceLines(*switched) : support::SourceLines(source);
        out.source_line_count = out.lines.size();
        CobolLexer lexer(out.lines, options.filename, options.dialect, options.free_form);
        lexer.decimal_point_is_comma = options.decimal_point_is_comma;
        lexer.keep_layout = options.keep_layout;
        lexer.tokenize();
        out.tokens = std::move(*lexer.tokens);
        out.errors = std::move(*lexer.errors);
        add_lexer_warnings(out, lexer);
        return out;
    }
    const std::vector<std::string_view> physical_lines = support::split_source_line_views(source);
    out.source_line_count = physical_lines.size();
    std::vector<preprocess::LineWarning> normalize_warnings;
    // A source ASCII without tabs throughout (nearly every one) is tested once, not line by
    // line, and its normalized lines, cut from it, are ASCII as well.
    bool plain_ascii = false;
    try {
        if (options.keep_text_past_column_72) {
            out.lines = support::SourceLines(preprocess::normalize_prepared_fixed_format(
                std::vector<std::string>(physical_lines.begin(), physical_lines.end()), &normalize_warnings));
        } else {
            plain_ascii = support::is_plain_ascii(source);
            out.lines = preprocess::normalize_fixed_format_lines(physical_lines, true, &normalize_warnings, plain_ascii);
        }
    } catch (const preprocess::FixedFormatError& error) {
        const auto last_line = std::max<std::int64_t>(static_cast<std::int64_t>(physical_lines.size()), 1);
        out.errors.emplace_back(error.what(), models::SourceLocation(last_line, 1, 1));
        normalize_warnings.clear();
        out.lines = preprocess::normalize_fixed_format_lines(physical_lines, false, &normalize_warnings);
    }
    add_line_warnings(out, normalize_warnings);
    CobolLexer lexer(out.lines, options.filename, options.dialect, true);
    lexer.decimal_point_is_comma = options.decimal_point_is_comma;
    lexer.keep_layout = options.keep_layout;
    lexer.held_lines_ascii = plain_ascii;
    // The restored comment lines go among the tokens as they are made, where the merge would
    // put them, instead of moving every later token afterwards.
    if (options.keep_comments) lexer.interleaved_comments = comment_tokens(physical_lines, out.lines);
    out.tokens = std::move(lexer.tokenize());
    for (auto& error : lexer.get_errors()) out.errors.push_back(std::move(error));
    add_lexer_warnings(out, lexer);
    return out;
}

bool declares_decimal_point_comma(std::string_view source) {
    // The words are ASCII, so DECIMAL-POINT needs "-POINT" in some mix of case: a text without
    // it is settled by a search for hyphens, which costs far less than reading its words.
    // An ASCII character after the hyphen upper-cases to itself, so only a P (either case) or
    // a character beyond ASCII can begin "POINT": the others are passed without comparing.
    bool hyphen_point = false;
    for (std::size_t at = hyphen_before_p(source, 0); at != std::string_view::npos && !hyphen_point;
         at = hyphen_before_p(source, at + 1)) {
        hyphen_point = support::upper_equals(source.substr(at + 1, 5), "POINT");
    }
    if (!hyphen_point) return false;
    // The words of the text in order, without copies; the search stops at PROCEDURE.
    std::size_t pos = 0;
    const auto next_word = [&]() -> std::string_view {
        while (pos < source.size() && !is_word_byte(source[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < source.size() && is_word_byte(source[pos])) ++pos;
        return source.substr(start, pos - start);
    };
    for (std::string_view word = next_word(); !word.empty(); word = next_word()) {
        if (support::upper_equals(word, "PROCEDURE")) return false;
        if (!support::upper_equals(word, "DECIMAL-POINT")) continue;
        std::string_view after = next_word();
        if (support::upper_equals(after, "IS")) after = next_word();
        return support::upper_equals(after, "COMMA");
    }
    return false;
}

}  // namespace detail

TokenizeResult _tokenize_source(std::string_view source, const TokenizeOptions& options) {
    FERROWICK_PROFILE_FUNCTION();
    detail::LexedSource lexed = detail::lex_source(
        source, {.filename = options.filename,
                 .dialect = options.dialect,
                 .fixed_format = options.free_form ? std::optional<bool>(false) : std::nullopt,
                 .free_form = options.free_form,
                 .keep_comments = options.keep_comments});
    return {std::move(lexed.tokens), std::move(lexed.errors), std::move(lexed.warnings)};
}

std::vector<Token> tokenize_cobol(std::string_view source, const TokenizeOptions& options) {
    FERROWICK_PROFILE_FUNCTION();
    TokenizeResult result = _tokenize_source(source, options);
    if (!result.errors.empty()) throw result.errors.front();
    return std::move(result.tokens);
}

}  // namespace ferrowick
