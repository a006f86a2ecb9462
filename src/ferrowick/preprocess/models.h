#pragma once
// The records of COPY expansion: the search configuration, the state of one expansion (with
// its cache of expanded copybooks and its line map), the statistics and the result.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ferrowick/models/sourcemap.h"
#include "ferrowick/preprocess/includeclause.h"

namespace ferrowick::preprocess {

/// Largest copybook file accepted by default (16 MiB).
inline constexpr std::uint64_t MAX_COPYBOOK_SIZE_BYTES = 16ULL * 1024 * 1024;
/// Largest total of copybook text in one expansion by default (256 MiB).
inline constexpr std::uint64_t MAX_TOTAL_EXPANSION_BYTES = 256ULL * 1024 * 1024;

/// Where and how copybooks are searched and read.
struct CopybookSearchPath {
    std::vector<std::string> directories;
    std::int64_t max_nesting_depth = 100;
    std::uint64_t max_file_size = MAX_COPYBOOK_SIZE_BYTES;
    std::uint64_t max_total_size = MAX_TOTAL_EXPANSION_BYTES;
    /// Codec for every copybook file; absent (or empty): detected per file.
    std::optional<std::string> encoding;
    /// "replace" or "strict".
    std::string encoding_errors = "replace";
    /// Appended to member names in this order; each carries its own dot.
    std::vector<std::string> extensions = {"", ".cpy", ".CPY", ".cbl", ".CBL", ".cob", ".COB", ".copy"};
    bool case_sensitive = false;
    /// Capacity of an expansion's cache of expanded copybooks.
    std::size_t max_cache_entries = 256;
};

// The line map of an expanded text lives beside the model's locations, which name it.
using models::SourceMap;
using models::SourceRun;
using models::TextEdit;
using models::count_text_lines;

/// A COPY statement whose member no search directory holds, left as written by an expansion
/// that tolerates missing members: where it stands (`file` "<main>" or the copybook's path;
/// line and column of COPY in that file, from 1) and the not-found error's message, which
/// names the directories searched and the close matches.
struct MissingCopybook {
    std::string member;
    std::string file;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::string message;
    /// The line of the expanded text where the COPY stands (0 when the line map has none).
    std::int64_t expanded_line = 0;
    bool operator==(const MissingCopybook&) const = default;
};

/// An expanded copybook as the expansion cache keeps it.
struct ExpandedCopybook {
    std::string text;
    SourceMap source_map;
};

/// The mutable state of one expansion.
class ExpansionContext {
public:
    std::string current_file = "<main>";
    std::vector<std::string> expansion_stack;
    std::int64_t current_depth = 0;
    std::map<std::string, std::string> defined_symbols;
    /// Copybook text counted so far, in UTF-8 bytes.
    std::uint64_t total_bytes = 0;
    /// Capacity of the cache of expanded copybooks (least recently used entries leave first).
    std::size_t max_cache_size = 256;
    /// The line map of the expanded main text, filled when the expansion ends.
    SourceMap source_maps;
    /// The limits in force (the stricter of a call's and its resolver's).
    std::int64_t max_nesting_depth = 100;
    std::uint64_t max_total_size = MAX_TOTAL_EXPANSION_BYTES;
    /// The form of the main text: fixed format (indicator first after preparation) or free.
    bool fixed_format = true;
    /// Whether a member that is not found is recorded in `missing_copybooks` (each member
    /// once, its COPY left as written) instead of ending the expansion.
    bool tolerate_missing = false;
    std::vector<MissingCopybook> missing_copybooks;

    bool stack_contains(const std::string& name) const;
    void stack_push(const std::string& name) { expansion_stack.push_back(name); }
    void stack_pop();

    /// The cache key of `path` expanded under `replacing_clauses`: equal exactly when both are.
    static std::string get_cache_key(const std::string& path, const std::vector<ReplacingClause>& replacing_clauses);
    /// The cached expansion, made the most recently used; null when absent.
    const ExpandedCopybook* cache_get(const std::string& key);
    void cache_put(const std::string& key, ExpandedCopybook expanded);
    std::size_t cache_size() const noexcept { return cache_index_.size(); }

private:
    using Entry = std::pair<std::string, ExpandedCopybook>;
    std::list<Entry> cache_;  // least recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> cache_index_;
};

/// Where an expansion warning stands: the file ("<main>" or a copybook's path), the line and the
/// column there; line 0: nowhere in particular.
struct WarningPlace {
    std::string file = std::string(models::MAIN_TEXT);
    std::int64_t line = 0;
    std::int64_t column = 0;
    bool operator==(const WarningPlace&) const = default;
};

struct ExpansionStatistics {
    std::vector<std::string> warnings;
    /// Where each of `warnings` stands, in the same order (`place_warnings` keeps them in step).
    std::vector<WarningPlace> warning_places;
    std::int64_t file_count = 0;
    std::uint64_t total_bytes_processed = 0;
    double parse_time_ms = 0.0;
    std::int64_t total_lines = 0;
};

/// What `expand_copybooks` returns.
struct CopybookExpansion {
    std::string expanded_source;
    std::vector<std::string> included_copybooks;
    std::int64_t max_depth_reached = 0;
    /// The line map when asked for.
    std::optional<SourceMap> source_location_map;
    ExpansionStatistics statistics;
    /// The members that were not found, when the expansion tolerates them, in the order met.
    std::vector<MissingCopybook> missing_copybooks;
    /// Whether the text was prepared (the main text held a COPY statement), and its form.
    bool normalized = false;
    bool fixed_format = true;
};

}  // namespace ferrowick::preprocess
