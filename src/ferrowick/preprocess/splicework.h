#pragma once
// COPY expansion: reads copybook files (encoding detection and decoding, through a
// process-wide cache of decoded contents), expands COPY statements recursively with nesting,
// cycle and size limits, and hands the expanded text to the front end.
//
// The expansion works in the format of the main text (the front end's detection, or the
// caller's override). Fixed format: comment lines become empty lines, columns 1-6 and 73 on
// are dropped, continuation lines are joined, and the result gets a blank sequence area back;
// every copybook is prepared in its own detected format and spliced in the main text's form.
// Free format: only comment lines are emptied. Line numbers survive up to the first COPY, and
// the line map tells for every line of the result the file and line it came from.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/preprocess/libfinder.h"
#include "ferrowick/preprocess/models.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::preprocess {

// ---------------------------------------------------------------- encodings

/// The encoding of a file, from its first 65,536 bytes: "utf-8-sig", "utf-16", "utf-8",
/// "cp037" or "ascii". Throws EncodingError ("Failed to detect encoding: ...") when the file
/// cannot be read.
std::string detect_encoding(const std::string& file_path);

struct ConvertOptions {
    std::string source_label = "<content>";
    /// Receives the warning of a lossy decode under "replace".
    std::vector<std::string>* warnings = nullptr;
    /// "replace" (undecodable input becomes U+FFFD) or "strict".
    std::string errors = "replace";
};

/// `content` decoded from `detected_encoding`. Throws ValueError for an unknown policy and,
/// under "strict", EncodingError naming the first undecodable byte and its offset, or the
/// unknown codec. Under "replace" an unknown codec decodes as "ascii".
std::string convert_to_utf8(std::string_view content, const std::string& detected_encoding,
                            const ConvertOptions& options = {});

struct ReadOptions {
    std::vector<std::string>* warnings = nullptr;
    std::string encoding_errors = "replace";
};

/// The whole file as text: decoded with `encoding_override` when one is given (an empty one
/// counts as none), else with the detected encoding. Throws EncodingError for every failure.
std::string read_file_with_encoding(const std::string& file_path,
                                    const std::optional<std::string>& encoding_override = std::nullopt,
                                    const ReadOptions& options = {});

// ---------------------------------------------------------------- the file-content cache

/// Empties the process-wide cache of decoded copybooks and zeroes its counters.
void clear_file_cache();
/// Sets its capacity, evicting the least recently used entries beyond it. Throws ValueError
/// "File cache size must be at least 1, got N" below 1.
void set_file_cache_size(std::int64_t max_entries);

struct FileCacheStats {
    std::int64_t size = 0;
    std::int64_t max_size = 0;
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::int64_t evictions = 0;
    bool operator==(const FileCacheStats&) const = default;
    /// {"size", "max_size", "hits", "misses", "evictions"}
    Json to_dict() const;
};
FileCacheStats get_file_cache_stats();

// ---------------------------------------------------------------- expansion

/// Gives every warning of `stats` that has no place yet the place `place`.
void place_warnings(ExpansionStatistics& stats, const WarningPlace& place);

struct ExpandOptions {
    /// Deepest copybook nesting (at most 1000, the recursion's own bound).
    std::int64_t max_nesting_depth = 100;
    bool preserve_source_locations = false;
    bool validate_content = true;
    bool validate_levels = false;
    bool process_conditionals = false;
    /// Symbols for conditional compilation; absent and empty are the same.
    std::optional<std::map<std::string, std::string>> defined_symbols;
    std::uint64_t max_file_size = MAX_COPYBOOK_SIZE_BYTES;
    std::uint64_t max_total_size = MAX_TOTAL_EXPANSION_BYTES;
    /// A resolver to use (it keeps its cache across calls); its directories, codec and policy
    /// apply, and the stricter of its limits and this call's.
    Libfinder* libfinder = nullptr;
    std::optional<std::string> encoding;
    std::string encoding_errors = "replace";
    /// The main text's format: true fixed, false free; absent: detected.
    std::optional<bool> fixed_format;
    /// Whether COPY statements are expanded at all; false leaves them as written (for the
    /// front end to report), while conditional compilation and REPLACE still apply.
    bool expand_copy_statements = true;
    /// A member that no search directory holds: false, CopybookNotFoundError ends the
    /// expansion; true, its COPY stays as written and it is listed in `missing_copybooks`.
    bool tolerate_missing_copybooks = false;
    /// Whether the REPLACE statements of the expanded text are applied (and taken out).
    bool apply_replace = true;
    /// Copybook file extensions searched after the default ones (each with its dot).
    std::vector<std::string> copy_extensions;
};

/// `source_code` with its COPY statements replaced by their copybooks, recursively, and then
/// its REPLACE statements applied. A text without COPY and REPLACE statements comes back as
/// given. The total-size limit counts the text spliced in (each copybook after REPLACING, and
/// what REPLACE adds). Copybook errors (CopybookNotFoundError unless missing members are
/// tolerated, PathTraversalError, CopybookSizeExceededError, NestingDepthError,
/// CircularReferenceError, TotalExpansionSizeExceededError, EncodingError) reach the caller;
/// nothing partial is returned.
CopybookExpansion expand_copybooks(std::string_view source_code, const std::vector<std::string>& copybook_paths,
                                   const ExpandOptions& options = {});
/// The same for a text handed over, which becomes the expanded text: a text with nothing to
/// expand is not copied.
CopybookExpansion expand_copybooks(std::string&& source_code, const std::vector<std::string>& copybook_paths,
                                   const ExpandOptions& options = {});
/// A C string is read in place (without the overload it would fit both forms above).
inline CopybookExpansion expand_copybooks(const char* source_code, const std::vector<std::string>& copybook_paths,
                                          const ExpandOptions& options = {}) {
    return expand_copybooks(std::string_view(source_code), copybook_paths, options);
}

/// `expand_copybooks` and then the front end's `parse_cobol` on the expanded text, named
/// `filename`; the expansion's warnings follow the parser's, each once. The further options
/// are `options` (its `filename` is replaced; a source can be no option here). When the text
/// was prepared, the front end is told its format and that nothing is cut at column 72. Line
/// numbers of the model are those of the expanded text; its locations name the line map that
/// tells where each stands, and the diagnostics stand in the files where their text stands.
ParseResult parse_cobol_with_expansion(std::string_view source_code, const std::string& filename,
                                       const std::vector<std::string>& copybook_paths,
                                       std::int64_t max_nesting_depth = 100, bool process_conditionals = false,
                                       const std::optional<std::map<std::string, std::string>>& defined_symbols = std::nullopt,
                                       ParseOptions options = {});

/// The parse and the expansion it ran on, for callers that report places. When copybooks were
/// spliced in, the locations of the model name `source_map` and the diagnostics stand in the
/// files where their text stands; `source_map` is null for a text without COPY statements.
/// Each tolerated missing member is an error of kind COPYBOOK_NOT_FOUND (subject the member)
/// at its COPY, in place of the front end's warning that the COPY was skipped.
struct ExpandedParse {
    ParseResult result;
    CopybookExpansion expansion;
    std::shared_ptr<const SourceMap> source_map;
};
ExpandedParse expand_and_parse(std::string_view source_code, const std::string& filename,
                               const std::vector<std::string>& copybook_paths, ExpandOptions expand = {},
                               ParseOptions options = {});
/// The same for a text handed over (see `expand_copybooks`).
ExpandedParse expand_and_parse(std::string&& source_code, const std::string& filename,
                               const std::vector<std::string>& copybook_paths, ExpandOptions expand = {},
                               ParseOptions options = {});
/// A C string is read in place (see `expand_copybooks`).
inline ExpandedParse expand_and_parse(const char* source_code, const std::string& filename,
                                      const std::vector<std::string>& copybook_paths, ExpandOptions expand = {},
                                      ParseOptions options = {}) {
    return expand_and_parse(std::string_view(source_code), filename, copybook_paths, std::move(expand), std::move(options));
}

namespace detail {

/// How much `text` looks like COBOL source: 0.0 to 1.35.
double score_cobol_plausibility(std::string_view text, bool newline_bonus);
/// `prefix` as UTF-8, or absent; a fault in the last four bytes of a truncated sample is taken
/// for a cut character.
std::optional<std::string> try_strict_utf8(std::string_view prefix, bool truncated);

/// How a copybook file is opened: without following a link in its last component, as a
/// regular file, and at most `max_size` bytes (CopybookSizeExceededError beyond).
struct FileGuard {
    bool no_follow = false;
    std::optional<std::uint64_t> max_size;
};

/// Reads through the process-wide cache, keyed "{path}::{encoding or auto}::{policy}";
/// warnings of the filling read are replayed at every hit.
std::string cached_read_file(const std::string& file_path, const std::optional<std::string>& encoding_override = std::nullopt,
                             std::vector<std::string>* warnings = nullptr, const std::string& encoding_errors = "replace",
                             const FileGuard& guard = {});

struct ExpansionResult {
    std::string text;
    std::int64_t max_depth = 0;
    bool normalized = false;
    SourceMap source_map;
};

/// Expands one text (the main text, "<main>", or a prepared copybook) in the context's form.
/// `origins` tells where each line of `source_code` stands (absent: line for line in
/// `source_file`); the result's line map follows it, so a transformation that changed the
/// text before (REPLACING, lines left out) keeps the map exact by handing its own map here
/// (`SourceMap::after_edits` makes one from the pieces it replaced).
ExpansionResult expand_source_recursive(const std::string& source_code, const std::string& source_file,
                                        Libfinder& libfinder, ExpansionContext& context, bool preserve_locations,
                                        std::vector<std::string>& included_copybooks, bool validate_content = true,
                                        bool validate_levels = false, bool process_conditionals = false,
                                        ExpansionStatistics* stats = nullptr, bool already_stripped = false,
                                        const SourceMap* origins = nullptr);
/// The same for a text handed over: a text with nothing to expand comes back without a copy.
ExpansionResult expand_source_recursive(std::string&& source_code, const std::string& source_file,
                                        Libfinder& libfinder, ExpansionContext& context, bool preserve_locations,
                                        std::vector<std::string>& included_copybooks, bool validate_content = true,
                                        bool validate_levels = false, bool process_conditionals = false,
                                        ExpansionStatistics* stats = nullptr, bool already_stripped = false,
                                        const SourceMap* origins = nullptr);

}  // namespace detail

}  // namespace ferrowick::preprocess
