// The expanding half of COPY expansion: the recursion over COPY statements, the splice into a
// builder with its line map, and the entry points.
#include "ferrowick/preprocess/splicework.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_set>
#include <utility>

#include "ferrowick/preprocess.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/directives.h"
#include "ferrowick/preprocess/includeclause.h"
#include "ferrowick/preprocess/textscanner.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

// The recursion's own bound on nesting, whatever limit a caller asks for: each level is a
// frame of the recursion, and a chain of distinct copybooks deeper than this would put the
// stack at risk.
constexpr std::int64_t MAX_NESTING_DEPTH_BOUND = 1000;

// Lines as `splitlines` counts them: every line boundary ends one, a final one opens none.
// `source_lines`, when known, is `support::source_line_count(text)`.
std::int64_t count_lines(std::string_view text, std::optional<std::int64_t> source_lines) {
    // With line feeds alone, these are the source's lines.
    if (support::has_only_lf_line_ends(text)) {
        return source_lines ? *source_lines : static_cast<std::int64_t>(support::source_line_count(text));
    }
    std::int64_t lines = 0;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        bool boundary = b == '\n' || b == '\v' || b == '\f' || (b >= 0x1C && b <= 0x1E);
        if (b == '\r') {
            boundary = true;
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            boundary = true;
            ++i;
        } else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            boundary = true;
            i += 2;
        }
        if (boundary) {
            ++lines;
            open = false;
        } else {
            open = true;
        }
    }
    return lines + (open ? 1 : 0);
}

// Builds an expanded text from pieces and keeps its line map: a line comes from the piece in
// which it begins. The level's own text stands where `origins` says, `strip_shift` columns
// further right (the sequence area taken off the main text).
class SpliceBuilder {
public:
    SpliceBuilder(std::size_t reserve, const SourceMap& origins, std::int64_t strip_shift)
        : origins_(origins), strip_shift_(strip_shift) {
        out_.reserve(reserve);
    }

    // A piece of the level's own text whose first character is on line `text_line` of it.
    void own(std::string_view piece, std::int64_t text_line) {
        if (piece.empty()) return;
        out_.append(piece);
        if (at_line_start_) begin_own(text_line);
        for (std::size_t p = piece.find('\n'); p != std::string_view::npos; p = piece.find('\n', p + 1)) {
            ++line_;
            ++text_line;
            if (p + 1 < piece.size()) begin_own(text_line);
        }
        follow(piece);
    }

    void nested(const ExpandedCopybook& copybook) {
        const std::string& text = copybook.text;
        if (text.empty()) return;
        out_.append(text);
        const std::int64_t base = line_ - 1;
        const auto& runs = copybook.source_map.runs;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const SourceRun& run = runs[i];
            const std::int64_t last = i + 1 < runs.size() ? runs[i + 1].expanded_line - 1 : copybook.source_map.line_count;
            std::int64_t first = run.expanded_line;
            if (first == 1 && !at_line_start_) {
                // Its first line goes on the current one: that line stands in the copybook when
                // only blanks come before, its columns moved right by them.
                if (line_blank_) map_.begin(line_, run.file, run.source_line, run.column_shift - line_width_);
                first = 2;
            }
            if (first <= last) {
                map_.begin(base + first, run.file, run.source_line + (first - run.expanded_line), run.column_shift);
            }
        }
        line_ += static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
        follow(text);
    }

    ExpandedCopybook finish() {
        map_.line_count = count_text_lines(out_);
        return {std::move(out_), std::move(map_)};
    }

private:
    void begin_own(std::int64_t text_line) {
        if (const std::optional<SourceMap::Place> place = origins_.locate(text_line)) {
            map_.begin(line_, place->file, place->line, place->column_shift + strip_shift_);
        }
    }

    // The state of the line the text now ends in, after `appended` went out.
    void follow(std::string_view appended) {
        const std::size_t end = appended.rfind('\n');
        const std::string_view tail = end == std::string_view::npos ? appended : appended.substr(end + 1);
        if (end != std::string_view::npos) {
            line_width_ = 0;
            line_blank_ = true;
        }
        line_width_ += static_cast<std::int64_t>(support::code_point_count(tail));
        line_blank_ = line_blank_ && tail.find_first_not_of(' ') == std::string_view::npos;
        at_line_start_ = tail.empty();
    }

    const SourceMap& origins_;
    std::int64_t strip_shift_;
    std::string out_;
    SourceMap map_;
    std::int64_t line_ = 1;
    bool at_line_start_ = true;
    // Code points on the current line so far, and whether they are all blanks.
    std::int64_t line_width_ = 0;
    bool line_blank_ = true;
};

std::optional<std::size_t> indicator_of(const ExpansionContext& context) {
    return context.fixed_format ? std::optional<std::size_t>(0) : std::nullopt;
}

// Each line with its first code point (the indicator) taken off.
std::string drop_indicator(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        if (!line.empty()) {
            std::size_t after = 0;
            support::next_code_point(line, after);
            out.append(line.substr(after));
        }
        if (end < text.size()) out += '\n';
        pos = end + 1;
    }
    return out;
}

// Each line with its tabs expanded to the next multiple of 8 of its own columns.
std::string expand_tabs_by_line(std::string_view text) {
    if (text.find('\t') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    detail::includeclause::for_each_line(text, [&](std::string_view line, bool ended) {
        out += support::expand_tabs(line);
        if (ended) out += '\n';
    });
    return out;
}

// Each non-empty line behind a blank indicator.
std::string add_indicator(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    bool line_start = true;
    for (const char c : text) {
        if (line_start && c != '\n') out += ' ';
        out += c;
        line_start = c == '\n';
    }
    return out;
}

// A copybook's decoded text prepared in its own format (comment lines emptied; fixed format:
// areas dropped, continuation lines joined) and put in the main text's form. Its format is the
// one its lines speak for (tabs expanded, any text allowed in columns 1-6), the main text's
// when none does. Lines stay where they were; a column of the prepared text stands
// `column_shift` columns further right in the file.
struct PreparedCopybook {
    std::string text;
    std::int64_t column_shift = 0;
    // What the preparation warns about, at lines and columns of the copybook.
    std::vector<LineWarning> warnings;
};

// Where the line of the first >>SOURCE directive of `text` begins (the size of the text when
// it holds none).
std::size_t first_source_directive_line(std::string_view text) {
    for (std::size_t at = text.find(">>"); at != std::string_view::npos; at = text.find(">>", at + 2)) {
        std::size_t word = at + 2;
        while (word < text.size() && text[word] == ' ') ++word;
        if (!support::upper_equals(text.substr(word, 6), "SOURCE")) continue;
        const std::size_t line_end = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
        return line_end == std::string_view::npos ? 0 : line_end + 1;
    }
    return text.size();
}

PreparedCopybook prepare_copybook(const std::string& content, bool main_fixed) {
    std::string text = normalize_line_ends(content);
    // The format the copybook begins in is the one its lines before any >>SOURCE speak for.
    bool fixed = detect_reference_format(std::string_view(text).substr(0, first_source_directive_line(text)))
                     .value_or(main_fixed);
    // >>SOURCE directives switch the copybook's format where they stand: it is then free-format
    // text whose fixed-format stretches keep their columns. The main text's format holds again
    // after the copybook.
    std::vector<LineWarning> warnings;
    if (std::optional<std::string> switched = apply_source_format_directives(text, fixed, &warnings)) {
        text = std::move(*switched);
        fixed = false;
    }
    if (fixed) {
        // Continuation lines are joined before REPLACING, so that a word continued on the next
        // line is matched whole.
        text = normalize_continuation_lines(strip_sequence_area(remove_comment_lines(text, true)), 0);
        if (!main_fixed) return {drop_indicator(text), 7};
        return {std::move(text), 6};
    }
    text = remove_comment_lines(text, false);
    // The main text's lexer expands tabs from the start of the spliced line, behind columns
    // 1-7: the copybook's tabs go to multiples of 8 of its own columns first, so that its text
    // and its columns are the copybook's.
    if (main_fixed) return {add_indicator(expand_tabs_by_line(text)), -1, std::move(warnings)};
    return {std::move(text), 0, std::move(warnings)};
}

// Where each line of a prepared copybook stands, once REPLACING has been applied to it.
SourceMap prepared_origins(const PreparedCopybook& prepared, const std::string& path, std::string_view replaced,
                           const std::vector<TextEdit>& edits) {
    SourceMap map = SourceMap::whole(prepared.text, path);
    for (SourceRun& run : map.runs) run.column_shift = prepared.column_shift;
    if (edits.empty()) return map;
    return map.after_edits(prepared.text, edits, replaced);
}

// The main text in the context's form: comment lines emptied; fixed format: the areas
// dropped and continuation lines joined.
std::string prepare_main_text(std::string_view source_code, const ExpansionContext& context) {
    std::string text = remove_comment_lines(normalize_line_ends(source_code), context.fixed_format);
    if (context.fixed_format) text = strip_sequence_area(text);
    return normalize_continuation_lines(text, indicator_of(context));
}

// Whether the REPLACE at `at` of the main text surely goes on into a longer word once the text
// is prepared: an ASCII letter, digit or hyphen follows it on its line, and in fixed format it
// stands in the program area (a line ASCII throughout up to it, without tabs, so that its byte
// offset is its column), where neither the sequence area nor continuation lines part them.
bool continues_word(std::string_view text, std::size_t at, bool fixed_format) {
    constexpr std::size_t WORD = 7;  // "REPLACE"
    constexpr std::size_t LAST_COLUMN = 72;
    const std::size_t after = at + WORD;
    if (after >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[after]);
    const unsigned letter = next | 0x20U;
    if (!(letter >= 'a' && letter <= 'z') && !(next >= '0' && next <= '9') && next != '-') return false;
    const std::size_t line_start = text.find_last_of("\r\n", at) + 1;  // npos + 1: the text's start
    const std::string_view line = text.substr(line_start, after + 1 - line_start);
    if (!support::is_plain_ascii(line)) return false;
    return !fixed_format || line.size() <= LAST_COLUMN;
}

// Whether `text`, the main text, may hold the word REPLACE in any case once prepared (a quick
// test before the main text is prepared to look for REPLACE statements): an occurrence that
// surely is part of a longer word (REPLACED, WS-REPLACE-FLAG) does not count.
bool mentions_replace(std::string_view text, bool fixed_format) {
    // Each case of R is searched for on its own (find_first_of would test every character
    // against the set with a call of its own).
    std::size_t upper = text.find('R'), lower = text.find('r');
    while (upper != std::string_view::npos || lower != std::string_view::npos) {
        const std::size_t at = std::min(upper, lower);
        // Most R's begin another word: only an E after it (or a byte beyond ASCII, which the
        // full case mapping reads) can begin REPLACE.
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0U;
        if ((next >= 0x80 || (next | 0x20U) == 'e') && support::upper_equals(text.substr(at, 7), "REPLACE") &&
            !continues_word(text, at, fixed_format)) {
            return true;
        }
        if (at == upper) {
            upper = text.find('R', at + 1);
        } else {
            lower = text.find('r', at + 1);
        }
    }
    return false;
}

// The line of the expanded text that is line `line` of `file`, the first where the map has one
// (0 when none).
std::int64_t expanded_line_of(const SourceMap& map, const std::string& file, std::int64_t line) {
    for (std::size_t i = 0; i < map.runs.size(); ++i) {
        const SourceRun& run = map.runs[i];
        const std::int64_t last = i + 1 < map.runs.size() ? map.runs[i + 1].expanded_line - 1 : map.line_count;
        if (run.file == file && line >= run.source_line && line - run.source_line <= last - run.expanded_line) {
            return run.expanded_line + (line - run.source_line);
        }
    }
    return 0;
}

// The missing members in the order they stand in the expanded text, each member once (at its
// first COPY).
std::vector<MissingCopybook> missing_in_text_order(std::vector<MissingCopybook> missing, const SourceMap& map) {
    for (MissingCopybook& entry : missing) entry.expanded_line = expanded_line_of(map, entry.file, entry.line);
    const auto order = [](const MissingCopybook& entry) {
        return entry.expanded_line > 0 ? entry.expanded_line : std::numeric_limits<std::int64_t>::max();
    };
    std::stable_sort(missing.begin(), missing.end(),
                     [&](const MissingCopybook& a, const MissingCopybook& b) { return order(a) < order(b); });
    std::unordered_set<std::string> seen;
    std::erase_if(missing, [&](const MissingCopybook& entry) { return !seen.insert(support::upper(entry.member)).second; });
    return missing;
}

bool is_sql_area(const std::string& member) {
    const std::string name = support::upper(member);
    return name == "SQLCA" || name == "SQLDA";
}

void count_bytes(ExpansionContext& context, ExpansionStatistics* stats, std::size_t bytes) {
    context.total_bytes += bytes;
    if (stats) stats->total_bytes_processed = context.total_bytes;
    if (context.total_bytes > context.max_total_size) {
        throw TotalExpansionSizeExceededError(context.total_bytes, context.max_total_size);
    }
}

// Each missing member as an error at its COPY, in place of the front end's warning that the
// COPY was skipped there.
void report_missing(const std::vector<MissingCopybook>& missing, ParseResult& result) {
    std::unordered_set<std::string> members;
    for (const MissingCopybook& entry : missing) members.insert(support::upper(entry.member));
    const auto skipped_here = [&](const Diagnostic& diagnostic) {
        return diagnostic.kind == DiagnosticKind::COPY_SKIPPED && members.contains(support::upper(diagnostic.subject));
    };
    std::unordered_set<std::string> dropped;
    for (const Diagnostic& diagnostic : result.diagnostics) {
        if (skipped_here(diagnostic)) dropped.insert(diagnostic.message);
    }
    std::erase_if(result.diagnostics, skipped_here);
    std::erase_if(result.warnings, [&](const std::string& warning) { return dropped.contains(warning); });
    for (const MissingCopybook& entry : missing) {
        result.errors.push_back(entry.message);
        result.diagnostics.push_back({Diagnostic::Severity::ERROR, entry.message, entry.line, entry.column,
                                      DiagnosticKind::COPYBOOK_NOT_FOUND, entry.member,
                                      entry.file == models::MAIN_TEXT ? std::string() : entry.file});
    }
}

// Where a place of a level's text stands in its file.
WarningPlace place_of(const models::SourceLocation& location, const SourceMap& lines, std::int64_t strip_shift) {
    const std::optional<SourceMap::Place> place = lines.locate(location.line);
    if (!place) return {};
    return {place->file, place->line, std::max<std::int64_t>(1, location.column + place->column_shift + strip_shift)};
}

}  // namespace

void place_warnings(ExpansionStatistics& stats, const WarningPlace& place) {
    if (stats.warning_places.size() < stats.warnings.size()) stats.warning_places.resize(stats.warnings.size(), place);
}

namespace {

// Warnings about lines of a text that `lines` maps added to `stats`, each where its line stands
// (its column `column_shift` further right); the warnings before them keep the place they have
// (none yet: nowhere).
void add_line_warnings(ExpansionStatistics& stats, const std::vector<LineWarning>& warnings, const SourceMap& lines,
                       std::int64_t column_shift = 0) {
    place_warnings(stats, {});
    for (const LineWarning& warning : warnings) {
        stats.warnings.push_back(warning.message);
        stats.warning_places.push_back(place_of(models::SourceLocation(warning.line, warning.column), lines, column_shift));
    }
}

// Gives `error` the place of the COPY statement at `at`, unless a COPY nested deeper gave it one.
void place_error(CopybookError& error, const WarningPlace& at) {
    if (error.line > 0) return;
    error.file = at.file == models::MAIN_TEXT ? std::string() : at.file;
    error.line = at.line;
    error.column = at.column;
}

// The result of `step`; a copybook error it raises stands at `at`.
template <class Step>
auto placed_at(const WarningPlace& at, Step step) {
    try {
        return step();
    } catch (CopybookError& error) {
        place_error(error, at);
        throw;
    }
}

}  // namespace

namespace detail {

namespace {

// The body of both forms of `expand_source_recursive`: a text handed over (`Text` a string
// rvalue) comes back as it is without a copy when it has nothing to expand.
template <class Text>
ExpansionResult expand_text(Text&& source_code, const std::string& source_file, Libfinder& libfinder,
                            ExpansionContext& context, bool preserve_locations,
                            std::vector<std::string>& included_copybooks, bool validate_content, bool validate_levels,
                            bool process_conditionals, ExpansionStatistics* stats, bool already_stripped,
                            const SourceMap* origins) {
    if (context.current_depth > context.max_nesting_depth) {
        throw NestingDepthError(context.current_depth, context.max_nesting_depth);
    }
    if (context.stack_contains(source_file)) {
        std::vector<std::string> chain = context.expansion_stack;
        chain.push_back(source_file);
        throw CircularReferenceError(std::move(chain));
    }
    const std::optional<std::size_t> indicator = indicator_of(context);
    std::string normalized = already_stripped ? normalize_continuation_lines(source_code, indicator)
                                              : prepare_main_text(source_code, context);
    std::optional<SourceMap> own_origins;
    const SourceMap& lines = origins != nullptr ? *origins : own_origins.emplace(SourceMap::whole(source_code, source_file));
    // The main text loses its sequence area here; a copybook's origins count it already.
    const std::int64_t strip_shift = !already_stripped && context.fixed_format ? 6 : 0;
    CopyStatementLexer lexer(normalized, indicator);
    const std::vector<CopyStatement> statements = lexer.tokenize_copy_statements();
    if (stats) add_line_warnings(*stats, lexer.warnings, lines, strip_shift);
    if (statements.empty()) {
        // A copybook comes back with its continuation lines joined: the front end reads the
        // expanded text as prepared and joins nothing. The main text comes back as given.
        if (already_stripped) return {std::move(normalized), context.current_depth, true, lines};
        return {std::forward<Text>(source_code), context.current_depth, false, lines};
    }

    context.stack_push(source_file);
    std::int64_t max_depth = context.current_depth;
    const CopybookSearchPath& config = libfinder.search_config;
    std::vector<std::string> dropped_warnings;
    std::vector<std::string>& decode_warnings = stats ? stats->warnings : dropped_warnings;
    // The expanded copybook of each statement; absent: the statement stays as written.
    std::vector<std::optional<ExpandedCopybook>> pieces(statements.size());
    // Expands the statement at `index` into its piece; a copybook error on the way (the member,
    // its reading and decoding, the limits) stands at the statement unless one nested deeper
    // gave it a place.
    const auto expand_statement = [&](std::size_t index, const WarningPlace& at) {
        const CopyStatement& statement = statements[index];
        std::string copybook_path;
        try {
            copybook_path = libfinder.resolve(statement.member_name, statement.library_qualifier);
        } catch (CopybookNotFoundError& error) {
            if (!statement.sql_include || !is_sql_area(statement.member_name)) {
                if (!context.tolerate_missing) throw;
                context.missing_copybooks.push_back({statement.member_name, at.file, at.line, at.column, error.what(), 0});
                return;
            }
            if (stats) {
                stats->warnings.push_back("EXEC SQL INCLUDE " + statement.member_name +
                                          ": no copybook found, the statement stays as written");
                place_warnings(*stats, at);
            }
            return;
        }
        // A BY operand of several lines brings lines that stand in this statement: such an
        // expansion is this statement's own.
        std::vector<ReplacingClause> clauses = statement.replacing_clauses;
        const bool lines_of_its_own = place_replacements(clauses, lines, strip_shift);
        std::string key = ExpansionContext::get_cache_key(copybook_path, clauses);
        if (lines_of_its_own) key += "@" + at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
        std::int64_t nested_depth = 0;
        if (const ExpandedCopybook* hit = context.cache_get(key)) {
            pieces[index] = *hit;
            nested_depth = context.current_depth + 1;
            count_bytes(context, stats, pieces[index]->text.size());
        } else {
            const std::string real_path = libfinder.contained_real_path(copybook_path);
            const std::string content =
                cached_read_file(real_path, config.encoding, &decode_warnings, config.encoding_errors,
                                 FileGuard{true, config.max_file_size});
            PreparedCopybook prepared = prepare_copybook(content, context.fixed_format);
            std::string& copybook = prepared.text;
            // A division header's warning stands in the copybook; one about the whole copybook
            // at its COPY statement.
            std::vector<LineWarning> in_copybook;
            if (validate_content && stats) {
                for (LineWarning& warning : validate_copybook_content_at(copybook, copybook_path, content)) {
                    if (warning.line > 0) {
                        in_copybook.push_back(std::move(warning));
                    } else {
                        stats->warnings.push_back(std::move(warning.message));
                    }
                }
            }
            if (validate_levels) {
                const std::size_t at_text = normalized.find(statement.original_text);
                if (at_text != std::string::npos) {
                    std::vector<std::string> found =
                        validate_level_numbers(std::string_view(normalized).substr(0, at_text), copybook, copybook_path);
                    if (stats) stats->warnings.insert(stats->warnings.end(), found.begin(), found.end());
                }
            }
            if (stats) {
                place_warnings(*stats, at);
                add_line_warnings(*stats, prepared.warnings, SourceMap::whole(content, copybook_path));
                add_line_warnings(*stats, in_copybook, SourceMap::whole(copybook, copybook_path), prepared.column_shift);
            }
            if (process_conditionals) {
                // The prepared copybook keeps its lines: a directive's warning stands in it.
                std::vector<LineWarning> found;
                copybook = preprocess_conditional_compilation(copybook, context.defined_symbols, &found);
                if (stats) add_line_warnings(*stats, found, SourceMap::whole(copybook, copybook_path), prepared.column_shift);
            }
            if (std::find(included_copybooks.begin(), included_copybooks.end(), copybook_path) == included_copybooks.end()) {
                included_copybooks.push_back(copybook_path);
            }
            std::vector<TextEdit> edits;
            std::string replaced;
            if (!clauses.empty()) replaced = apply_replacing_clauses(copybook, clauses, indicator, &edits);
            const std::string& text = clauses.empty() ? copybook : replaced;
            // What is spliced in counts: the text after REPLACING (nested copybooks count at
            // their own level), so that a long replacement cannot multiply past the limit.
            count_bytes(context, stats, text.size());
            const SourceMap copybook_origins = prepared_origins(prepared, copybook_path, text, edits);
            ++context.current_depth;
            context.current_file = copybook_path;
            ExpansionResult nested =
                expand_source_recursive(text, copybook_path, libfinder, context, preserve_locations, included_copybooks,
                                        validate_content, validate_levels, process_conditionals, stats, true,
                                        &copybook_origins);
            --context.current_depth;
            context.current_file = source_file;
            if (stats) place_warnings(*stats, at);
            nested_depth = nested.max_depth;
            ExpandedCopybook expanded{std::move(nested.text), std::move(nested.source_map)};
            context.cache_put(key, expanded);
            pieces[index] = std::move(expanded);
        }
        max_depth = std::max(max_depth, nested_depth);
    };
    for (std::size_t index = statements.size(); index-- > 0;) {
        const WarningPlace at = place_of(statements[index].source_location, lines, strip_shift);
        placed_at(at, [&] { expand_statement(index, at); });
    }

    // One forward pass: the text between statements, and each statement's copybook.
    SpliceBuilder builder(normalized.size() + normalized.size() / 2, lines, strip_shift);
    std::size_t copied = 0;
    std::int64_t line = 1;
    const auto own_up_to = [&](std::size_t end) {
        const std::string_view piece = std::string_view(normalized).substr(copied, end - copied);
        builder.own(piece, line);
        line += static_cast<std::int64_t>(std::count(piece.begin(), piece.end(), '\n'));
        copied = end;
    };
    for (std::size_t index = 0; index < statements.size(); ++index) {
        const CopyStatement& statement = statements[index];
        if (!pieces[index]) continue;
        own_up_to(statement.start_index);
        builder.nested(*pieces[index]);
        const std::string_view skipped =
            std::string_view(normalized).substr(statement.start_index, statement.end_index - statement.start_index);
        line += static_cast<std::int64_t>(std::count(skipped.begin(), skipped.end(), '\n'));
        copied = statement.end_index;
    }
    own_up_to(normalized.size());
    context.stack_pop();
    ExpandedCopybook done = builder.finish();
    return {std::move(done.text), max_depth, true, std::move(done.source_map)};
}

}  // namespace

ExpansionResult expand_source_recursive(const std::string& source_code, const std::string& source_file,
                                        Libfinder& libfinder, ExpansionContext& context, bool preserve_locations,
                                        std::vector<std::string>& included_copybooks, bool validate_content,
                                        bool validate_levels, bool process_conditionals, ExpansionStatistics* stats,
                                        bool already_stripped, const SourceMap* origins) {
    return expand_text(source_code, source_file, libfinder, context, preserve_locations, included_copybooks,
                       validate_content, validate_levels, process_conditionals, stats, already_stripped, origins);
}

ExpansionResult expand_source_recursive(std::string&& source_code, const std::string& source_file,
                                        Libfinder& libfinder, ExpansionContext& context, bool preserve_locations,
                                        std::vector<std::string>& included_copybooks, bool validate_content,
                                        bool validate_levels, bool process_conditionals, ExpansionStatistics* stats,
                                        bool already_stripped, const SourceMap* origins) {
    return expand_text(std::move(source_code), source_file, libfinder, context, preserve_locations,
                       included_copybooks, validate_content, validate_levels, process_conditionals, stats,
                       already_stripped, origins);
}

}  // namespace detail

CopybookExpansion expand_copybooks(std::string_view source_code, const std::vector<std::string>& copybook_paths,
                                   const ExpandOptions& options) {
    return expand_copybooks(std::string(source_code), copybook_paths, options);
}

CopybookExpansion expand_copybooks(std::string&& source_code, const std::vector<std::string>& copybook_paths,
                                   const ExpandOptions& options) {
    FERROWICK_PROFILE_FUNCTION();
    const auto start = std::chrono::steady_clock::now();
    std::vector<LineWarning> conditional_warnings;
    std::map<std::string, std::string> symbols = options.defined_symbols.value_or(std::map<std::string, std::string>{});
    std::string main_text = std::move(source_code);
    // Every directive begins with ">>": a text without one needs no pass (nor its copy).
    if (options.process_conditionals && main_text.find(">>") != std::string::npos) {
        main_text = preprocess_conditional_compilation(main_text, symbols, &conditional_warnings);
    }
    CopybookSearchPath search_config{.directories = copybook_paths,
                                     .max_nesting_depth = options.max_nesting_depth,
                                     .max_file_size = options.max_file_size,
                                     .max_total_size = options.max_total_size,
                                     .encoding = options.encoding,
                                     .encoding_errors = options.encoding_errors};
    for (const std::string& extension : options.copy_extensions) {
        if (std::find(search_config.extensions.begin(), search_config.extensions.end(), extension) ==
            search_config.extensions.end()) {
            search_config.extensions.push_back(extension);
        }
    }
    std::optional<Libfinder> own_finder;
    Libfinder& finder = options.libfinder != nullptr ? *options.libfinder : own_finder.emplace(search_config);

    ExpansionContext context;
    context.current_file = "<main>";
    context.current_depth = 0;
    context.defined_symbols = symbols;
    context.max_cache_size = search_config.max_cache_entries;
    context.max_nesting_depth = std::min({options.max_nesting_depth, finder.search_config.max_nesting_depth,
                                          MAX_NESTING_DEPTH_BOUND});
    context.max_total_size = std::min(options.max_total_size, finder.search_config.max_total_size);
    // Read off the text only when not given (value_or would read it either way).
    context.fixed_format = options.fixed_format ? *options.fixed_format : _detect_fixed_format(main_text);
    // >>SOURCE directives switch the format where they stand: the main text becomes free
    // format, and its copybooks are put in that form.
    std::vector<LineWarning> format_warnings;
    const bool switched_format = [&] {
        std::optional<std::string> switched =
            apply_source_format_directives(main_text, context.fixed_format, &format_warnings);
        if (!switched) return false;
        main_text = std::move(*switched);
        context.fixed_format = false;
        return true;
    }();
    context.tolerate_missing = options.tolerate_missing_copybooks;

    CopybookExpansion expansion;
    ExpansionStatistics& stats = expansion.statistics;
    stats.file_count = 1;
    stats.total_bytes_processed = main_text.size();
    // Both keep the main text's lines: their warnings stand where their directives do. Without
    // a warning to place, the lines are not counted.
    const SourceMap main_lines = conditional_warnings.empty() && format_warnings.empty()
                                     ? SourceMap()
                                     : SourceMap::whole(main_text, std::string(models::MAIN_TEXT));
    add_line_warnings(stats, conditional_warnings, main_lines);
    add_line_warnings(stats, format_warnings, main_lines);

    detail::ExpansionResult result;
    // The source lines of `result.text` while its map was made from it alone (their count).
    std::optional<std::int64_t> given_lines;
    if (options.expand_copy_statements) {
        result = detail::expand_source_recursive(std::move(main_text), "<main>", finder, context,
                                                 options.preserve_source_locations, expansion.included_copybooks,
                                                 options.validate_content, options.validate_levels,
                                                 options.process_conditionals, &stats, false);
    } else {
        SourceMap lines = SourceMap::whole(main_text, std::string(models::MAIN_TEXT));
        given_lines = lines.line_count;
        result = {std::move(main_text), 0, false, std::move(lines)};
    }
    if (options.apply_replace && (result.normalized || mentions_replace(result.text, context.fixed_format))) {
        const std::string prepared = result.normalized ? std::string() : prepare_main_text(result.text, context);
        const std::string& text = result.normalized ? result.text : prepared;
        SourceMap prepared_lines;
        if (!result.normalized) {
            // The main text is prepared here: its columns stand past the sequence area.
            prepared_lines = SourceMap::whole(text, std::string(models::MAIN_TEXT));
            for (SourceRun& run : prepared_lines.runs) run.column_shift = context.fixed_format ? 6 : 0;
        }
        const SourceMap& text_lines = result.normalized ? result.source_map : prepared_lines;
        std::vector<TextEdit> edits;
        std::vector<LineWarning> replace_warnings;
        std::optional<std::string> replaced =
            apply_replace_statements(text, indicator_of(context), &replace_warnings, &edits, &text_lines);
        add_line_warnings(stats, replace_warnings, text_lines);
        if (replaced) {
            if (replaced->size() > text.size()) count_bytes(context, &stats, replaced->size() - text.size());
            // A replacement that adds or takes away lines moves the lines after it, not their places.
            SourceMap replaced_lines = edits.empty() ? text_lines : text_lines.after_edits(text, edits, *replaced);
            result.source_map = std::move(replaced_lines);
            result.text = std::move(*replaced);
            given_lines.reset();
            result.normalized = true;
        }
    }

    // A switched text is prepared already: the front end must read it as free format.
    if (switched_format) result.normalized = true;
    stats.parse_time_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats.total_lines = count_lines(result.text, given_lines);
    stats.file_count = static_cast<std::int64_t>(expansion.included_copybooks.size()) + 1;

    if (result.normalized && context.fixed_format) {
        // The sequence area comes back as blanks.
        std::string padded;
        padded.reserve(result.text.size() + result.text.size() / 8 + 8);
        std::size_t pos = 0;
        while (pos < result.text.size()) {
            const std::size_t end = std::min(result.text.find('\n', pos), result.text.size());
            if (end > pos) {
                padded.append(6, ' ');
                padded.append(result.text, pos, end - pos);
            }
            if (end < result.text.size()) padded += '\n';
            pos = end + 1;
        }
        result.text = std::move(padded);
        for (SourceRun& run : result.source_map.runs) run.column_shift -= 6;
    }
    context.source_maps = std::move(result.source_map);
    expansion.expanded_source = std::move(result.text);
    expansion.max_depth_reached = result.max_depth;
    if (options.preserve_source_locations) expansion.source_location_map = context.source_maps;
    expansion.missing_copybooks = missing_in_text_order(std::move(context.missing_copybooks), context.source_maps);
    expansion.normalized = result.normalized;
    expansion.fixed_format = context.fixed_format;
    return expansion;
}

ExpandedParse expand_and_parse(std::string_view source_code, const std::string& filename,
                               const std::vector<std::string>& copybook_paths, ExpandOptions expand, ParseOptions options) {
    return expand_and_parse(std::string(source_code), filename, copybook_paths, std::move(expand), std::move(options));
}

ExpandedParse expand_and_parse(std::string&& source_code, const std::string& filename,
                               const std::vector<std::string>& copybook_paths, ExpandOptions expand, ParseOptions options) {
    // Neither says the format: the expansion reads it off the text the front end gets, which
    // then does not read it again.
    const bool format_read = !expand.fixed_format && !options.fixed_format;
    if (!expand.fixed_format) expand.fixed_format = options.fixed_format;
    expand.preserve_source_locations = true;
    ExpandedParse out;
    out.expansion = expand_copybooks(std::move(source_code), copybook_paths, expand);
    options.filename = filename;
    if (format_read || out.expansion.normalized) options.fixed_format = out.expansion.fixed_format;
    if (out.expansion.normalized) {
        options.keep_text_past_column_72 = out.expansion.fixed_format;
        // Only a text with copybooks spliced in has lines that stand elsewhere.
        out.source_map = std::make_shared<const SourceMap>(*out.expansion.source_location_map);
        options.source_map = out.source_map;
    }
    out.result = parse_cobol(out.expansion.expanded_source, options);
    const ExpansionStatistics& stats = out.expansion.statistics;
    // The list of texts holds each text once; a diagnostic is kept once per place, since a
    // text that names no place (an unknown indicator) may stand on several lines.
    std::unordered_set<std::string> present(out.result.warnings.begin(), out.result.warnings.end());
    const auto place_key = [](const std::string& text, const std::string& file, std::int64_t line, std::int64_t column) {
        return text + '\0' + file + '\0' + std::to_string(line) + ':' + std::to_string(column);
    };
    std::unordered_set<std::string> placed;
    for (const Diagnostic& diagnostic : out.result.diagnostics) {
        placed.insert(place_key(diagnostic.message, diagnostic.file, diagnostic.line, diagnostic.column));
    }
    for (std::size_t i = 0; i < stats.warnings.size(); ++i) {
        const std::string& warning = stats.warnings[i];
        const WarningPlace place = i < stats.warning_places.size() ? stats.warning_places[i] : WarningPlace{};
        const std::string file = place.file == models::MAIN_TEXT ? std::string() : place.file;
        if (present.insert(warning).second) out.result.warnings.push_back(warning);
        if (!placed.insert(place_key(warning, file, place.line, place.column)).second) continue;
        out.result.diagnostics.push_back({Diagnostic::Severity::WARNING, warning, place.line, place.column,
                                          DiagnosticKind::OTHER, {}, file});
    }
    if (!out.expansion.missing_copybooks.empty()) report_missing(out.expansion.missing_copybooks, out.result);
    return out;
}

ParseResult parse_cobol_with_expansion(std::string_view source_code, const std::string& filename,
                                       const std::vector<std::string>& copybook_paths, std::int64_t max_nesting_depth,
                                       bool process_conditionals,
                                       const std::optional<std::map<std::string, std::string>>& defined_symbols,
                                       ParseOptions options) {
    FERROWICK_PROFILE_FUNCTION();
    ExpandOptions expand;
    expand.max_nesting_depth = max_nesting_depth;
    expand.process_conditionals = process_conditionals;
    expand.defined_symbols = defined_symbols;
    return expand_and_parse(source_code, filename, copybook_paths, std::move(expand), std::move(options)).result;
}

}  // namespace ferrowick::preprocess
