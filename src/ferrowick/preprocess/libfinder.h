#pragma once
// Finding copybook files: path normalization and containment, the uncached search of one
// member through the search directories, the listing of available members with close-match
// suggestions, and the resolver `Libfinder` with its resolution cache and directory index.
//
// Every path handed out lies inside a configured search directory. A member or library that
// is absolute or holds a ".." segment is refused before the file system is probed, so that
// no answer tells whether a file outside exists.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ferrowick/preprocess/models.h"

namespace ferrowick::preprocess {

/// The path conventions a text is read in.
enum class PathHost { POSIX, WINDOWS };
/// The host this library runs on.
PathHost current_path_host() noexcept;

/// `path` rendered lexically in the host's separator form: empty and "." segments and a
/// trailing separator dropped, ".." kept, "." for nothing left. POSIX keeps exactly two leading
/// slashes and makes three or more one; Windows separates by "/" and "\", keeps a drive or UNC
/// prefix and renders with "\".
std::string normalize_path(std::string_view path, PathHost host = current_path_host());

/// True when `file_path` (links resolved, against the working directory) is `base_directory`
/// or lies below it, compared by components. Never false: throws PathTraversalError for a ".."
/// segment in `file_path` (with the path alone), for a path outside (naming both resolved
/// paths), and for any failure to resolve ("Path validation failed: ...").
bool validate_path_within_directory(const std::string& file_path, const std::string& base_directory);

/// The absolute path, in its on-disk spelling, of the first file found for `member_name`: each
/// directory in order (with a library qualifier its sub-directory of that name first), each
/// candidate name in order (the member, the member with each extension, and unless
/// `case_sensitive` its upper-case, lower-case and capitalised forms with the extensions).
/// Throws PathTraversalError (traversal, or a file found outside its directory),
/// CopybookSizeExceededError, or CopybookNotFoundError with up to three suggestions.
std::string find_copybook_file(const std::string& member_name, const CopybookSearchPath& search_config,
                               const std::optional<std::string>& library_qualifier = std::nullopt);

/// The distinct member names (upper-cased file stems) of regular files directly in the search
/// directories whose names end with one of the extensions (an empty extension: any file),
/// sorted. Directories that do not exist or cannot be listed add nothing.
std::vector<std::string> get_available_copybooks(const CopybookSearchPath& search_config);

/// The available members closest to `member_name` (upper-cased), best first.
std::vector<std::string> suggest_similar_copybooks(const std::string& member_name,
                                                   const CopybookSearchPath& search_config,
                                                   std::size_t max_suggestions = 3, double cutoff = 0.6);

namespace detail {
/// A file name up to its last dot, when that dot is neither its first nor its last character.
std::string copybook_stem(std::string_view name);
/// `file_path` with its last component spelled as its directory lists it (an exact entry
/// first, else the first entry equal under full case folding); unchanged when none or when the
/// directory cannot be read.
std::string on_disk_casing(const std::string& file_path);
/// Throws PathTraversalError when a member or library name is absolute or holds "..".
void refuse_traversal(const std::string& name);
}  // namespace detail

/// Resolves COPY members to copybook files, with a resolution cache (a member resolved before
/// costs a lookup) and an index of the search directories, built once at first need.
class Libfinder {
public:
    explicit Libfinder(CopybookSearchPath config);

    /// The absolute path of the member's copybook file (see find_copybook_file). Tier 1: the
    /// cache; tier 2 (no qualifier): the directory index, checked for containment and size;
    /// tier 3: the full search. Only successes are cached.
    std::string resolve(const std::string& member_name, const std::optional<std::string>& library_qualifier = std::nullopt);

    /// `path` with its links resolved, when that lies inside a configured directory: the file
    /// to open. Throws PathTraversalError otherwise; checked on every read, cached or not.
    std::string contained_real_path(const std::string& path) const;

    std::string normalize(const std::string& path) const { return normalize_path(path); }
    bool validate(const std::string& file_path, const std::string& base_directory) const {
        return validate_path_within_directory(file_path, base_directory);
    }
    std::vector<std::string> get_suggestions(const std::string& member_name) const {
        return suggest_similar_copybooks(member_name, search_config);
    }
    std::vector<std::string> list_available() const { return get_available_copybooks(search_config); }

    /// What the resolver holds, for inspection.
    const std::unordered_map<std::string, std::string>& resolution_cache() const noexcept { return _resolution_cache; }
    bool has_directory_index() const noexcept { return _dir_index.has_value(); }

    const CopybookSearchPath search_config;

private:
    std::unordered_map<std::string, std::string> _build_directory_index() const;
    void _validate_indexed_result(const std::string& result) const;

    std::unordered_map<std::string, std::string> _resolution_cache;
    std::optional<std::unordered_map<std::string, std::string>> _dir_index;
};

}  // namespace ferrowick::preprocess
