/*
 * Turns a member name into a file path by trying spellings of the name against a list of
 * directories, and accepts a hit only after its links are resolved and it still lies inside a
 * directory. The string helpers at the top work on text alone; the functions below them probe the
 * disk. Libfinder::resolve goes through its cache, then its directory index, then
 * find_copybook_file, and stores what it finds under the name as written. Names are checked before
 * the cache or disk is consulted, and containment is tested before file size. resolve changes the
 * cache and index without a lock, so concurrent calls on one object need outside locking.
 */
#include "ferrowick/preprocess/libfinder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/support/closematch.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/wildcard.h"

namespace ferrowick::preprocess {

namespace fs = std::filesystem;

namespace {

// The parts are views into `path`, so the caller's text must outlive them. A search that finds no
// further separator is clipped to the text's length, which makes the last part end there and the
// next `pos` lie beyond it, ending the loop.
std::vector<std::string_view> segments(std::string_view path, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t end = std::min(path.find_first_of(separators, pos), path.size());
        const std::string_view part = path.substr(pos, end - pos);
        if (!part.empty() && part != ".") parts.push_back(part);
        pos = end + 1;
    }
    return parts;
}

// For example "///a//./b/" has three leading slashes, so it becomes "/" plus "a/b". A ".." stays
// because dropping "x/.." as text could name another file when x is a link.
std::string normalize_posix(std::string_view path) {
    std::size_t slashes = 0;
    while (slashes < path.size() && path[slashes] == '/') ++slashes;
    const std::string prefix = slashes == 0 ? "" : slashes == 2 ? "//" : "/";
    const std::string body = support::join(segments(path.substr(slashes), "/"), "/");
    if (body.empty()) return prefix.empty() ? "." : prefix;
    return prefix + body;
}

std::string normalize_windows(std::string_view path) {
    const auto is_sep = [](char c) { return c == '/' || c == '\\'; };
    std::string prefix;
    std::string_view rest = path;
    // Exactly two leading separators make a UNC path; with three, the text falls through and is
    // rooted with a single backslash.
    if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1]) && (rest.size() == 2 || !is_sep(rest[2]))) {
        // UNC: \\server\share
        const std::vector<std::string_view> parts = segments(rest.substr(2), "/\\");
        prefix = "\\\\";
        std::size_t used = 0;
        // Server and share become part of the prefix, so "//srv/share/x/" gives the prefix
        // "\\srv\share" and the body "x". The loop also stops when fewer than two parts exist.
        for (; used < parts.size() && used < 2; ++used) prefix += std::string(parts[used]) + (used == 0 ? "\\" : "");
        std::vector<std::string_view> tail(parts.begin() + static_cast<std::ptrdiff_t>(used), parts.end());
        const std::string body = support::join(tail, "\\");
        return body.empty() ? prefix : prefix + "\\" + body;
    }
    if (rest.size() >= 2 && rest[1] == ':' && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        prefix = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    // The root separator is added only if one was written: "C:/a" becomes "C:\a", while "C:a",
    // which is relative to the drive's current directory, stays "C:a".
    if (!rest.empty() && is_sep(rest[0])) prefix += "\\";
    const std::string body = support::join(segments(rest, "/\\"), "\\");
    if (body.empty()) return prefix.empty() ? "." : prefix;
    return prefix + body;
}

// Backslashes count as separators on every host, so "a\..\b" is caught on POSIX too. Only a whole
// segment matches: "a..b" passes.
bool has_parent_segment(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    for (std::string_view part : segments(text, "/")) {
        if (part == "..") return true;
    }
    return false;
}

// `path` made absolute with its links resolved; the missing tail kept as written.
fs::path resolved(const std::string& path) { return fs::weakly_canonical(fs::absolute(path)); }

// Compares component by component, so "/lib/cpyold" is not taken to lie in "/lib/cpy", as a plain
// string prefix test would have it. Both paths must already be resolved, since links and ".." are
// not interpreted here.
bool within(const fs::path& file, const fs::path& base) {
    auto f = file.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *b) return false;
    }
    return true;
}

// Throws the PathTraversalError of a failure to resolve.
[[noreturn]] void throw_validation_failure(const std::string& file_path, const std::exception& error) {
    // std::current_exception() yields the original error only while it is being handled, so this
    // must be called from inside a catch block.
    throw PathTraversalError(file_path, std::string("Path validation failed: ") + error.what(), std::current_exception());
}

// A configured directory as the search uses it: one written with ".." is made absolute and
// lexically normal first, so that the files found in it do not fail the parent-segment test
// (members and libraries with ".." are refused before any search).
std::string search_directory(const std::string& directory) {
    // A directory without ".." is returned as written and may stay relative. From /home/u/src,
    // "../cpy" becomes "/home/u/cpy".
    if (!has_parent_segment(directory)) return directory;
    return normalize_path(fs::absolute(directory).lexically_normal().string());
}

// The error_code overload makes a missing or unreadable path count as "no" instead of throwing,
// which lets the search probe many names cheaply. It follows links, so a link to a file outside
// passes here and has to be caught by the containment check.
bool is_regular(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The order is the search priority. Member "Pay" with the extension ".cpy" gives Pay, Pay.cpy,
// PAY, PAY.cpy, pay, pay.cpy; the capitalised form equals the first two and is dropped. Only the
// base name changes case; extensions are used as configured.
std::vector<std::string> candidate_names(const std::string& member, const CopybookSearchPath& config) {
    std::vector<std::string> names;
    const auto add_with_extensions = [&](const std::string& base, bool check) {
        const auto add = [&](std::string name) {
            if (!check || std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        };
        add(base);
        for (const std::string& extension : config.extensions) {
            if (!extension.empty()) add(base + extension);
        }
    };
    add_with_extensions(member, false);
    if (!config.case_sensitive) {
        const std::string lowered = support::lower(member);
        std::string capitalised;
        if (!member.empty()) {
            std::size_t pos = 0;
            // The first letter is decoded as a whole code point and `pos` moves past it, so a
            // multi-byte first letter is not split.
            const char32_t first = support::next_code_point(member, pos);
            capitalised = support::encode_utf8(support::upper(first)) + support::lower(std::string_view(member).substr(pos));
        }
        for (const std::string& variant : {support::upper(member), lowered, capitalised}) add_with_extensions(variant, true);
    }
    return names;
}

}  // namespace

PathHost current_path_host() noexcept {
#ifdef _WIN32
    return PathHost::WINDOWS;
#else
    return PathHost::POSIX;
#endif
}

std::string normalize_path(std::string_view path, PathHost host) {
    return host == PathHost::WINDOWS ? normalize_windows(path) : normalize_posix(path);
}

bool validate_path_within_directory(const std::string& file_path, const std::string& base_directory) {
    // Tested on the raw text, because resolving would remove the "..": even a path that leads back
    // inside is refused. It stands outside the try, so its error is not reworded as a failure to
    // resolve. The base is not tested this way.
    if (has_parent_segment(file_path)) throw PathTraversalError(file_path);
    fs::path file;
    fs::path base;
    try {
        file = resolved(file_path);
        base = resolved(base_directory);
    } catch (const std::exception& error) {
        throw_validation_failure(file_path, error);
    }
    if (!within(file, base)) {
        throw PathTraversalError(file_path,
                                 "Resolved path '" + file.string() + "' is outside search directory '" + base.string() + "'");
    }
    return true;
}

namespace detail {

// "PAY.v2.cpy" gives "PAY.v2", while ".cpy" and "PAY." come back whole, so a non-empty name never
// yields an empty stem.
std::string copybook_stem(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string(name);
    return std::string(name.substr(0, dot));
}

// On a file system that ignores case, a probe for "pay.cpy" can succeed although the entry is
// "PAY.CPY"; the listing supplies the real spelling. Parent directories keep the casing they were
// given.
std::string on_disk_casing(const std::string& file_path) {
    const fs::path path(file_path);
    const fs::path parent = path.parent_path();
    const std::string name = path.filename().string();
    const std::string folded = support::casefold(name);
    std::optional<std::string> fallback;
    std::error_code error;
    fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry == name) return file_path;
        if (!fallback && support::casefold(entry) == folded) fallback = entry;
    }
    if (error || !fallback) return file_path;
    return (parent / *fallback).string();
}

void refuse_traversal(const std::string& name) {
    // All absolute forms are refused whatever the host, including a drive letter without a
    // separator such as "C:pay". This matters when names are joined to a directory, since an
    // absolute right-hand side replaces the left in std::filesystem.
    const bool absolute = name.starts_with('/') || name.starts_with('\\') ||
                          (name.size() >= 2 && name[1] == ':' && support::is_letter(static_cast<unsigned char>(name[0])));
    if (absolute || has_parent_segment(name)) {
        throw PathTraversalError(name, std::string("a COPY member or library must name a file inside a search directory"));
    }
}

}  // namespace detail

std::string find_copybook_file(const std::string& member_name, const CopybookSearchPath& search_config,
                               const std::optional<std::string>& library_qualifier) {
    detail::refuse_traversal(member_name);
    const bool has_library = library_qualifier && !library_qualifier->empty();
    if (has_library) detail::refuse_traversal(*library_qualifier);
    const std::vector<std::string> names = candidate_names(member_name, search_config);
    for (const std::string& configured : search_config.directories) {
        const std::string directory = search_directory(configured);
        std::vector<fs::path> places;
        if (has_library) places.push_back(fs::path(directory) / *library_qualifier);
        places.emplace_back(directory);
        // With library LIB and directories a and b, the places are a/LIB, a, b/LIB, b. All
        // candidate names are tried in one place before the next, so place outranks spelling.
        for (const fs::path& place : places) {
            for (const std::string& name : names) {
                const std::string candidate = normalize_path((place / name).string());
                if (!is_regular(candidate)) continue;
                // Checked against the search directory, not the library sub-directory. A failure
                // here, or an oversized file below, ends the whole search; later directories are
                // not tried. A file of exactly the maximum size is accepted.
                validate_path_within_directory(candidate, directory);
                const std::uintmax_t size = fs::file_size(candidate);
                if (size > search_config.max_file_size) {
                    throw CopybookSizeExceededError(candidate, size, search_config.max_file_size);
                }
                return detail::on_disk_casing(normalize_path(fs::absolute(candidate).string()));
            }
        }
    }
    throw CopybookNotFoundError(member_name, search_config.directories,
                                suggest_similar_copybooks(member_name, search_config));
}

std::vector<std::string> get_available_copybooks(const CopybookSearchPath& search_config) {
    // The set both sorts and merges: "pay.cpy" and "PAY.cbl" give a single "PAY".
    std::set<std::string> names;
    std::vector<support::WildcardPattern> patterns;
    bool any_file = false;
    for (const std::string& extension : search_config.extensions) {
        if (extension.empty()) {
            any_file = true;
        } else {
            patterns.emplace_back("*" + extension);
        }
    }
    for (const std::string& directory : search_config.directories) {
        std::error_code error;
        if (!fs::is_directory(directory, error)) continue;
        fs::directory_iterator it(directory, error);
        for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            const bool wanted = any_file || std::any_of(patterns.begin(), patterns.end(),
                                                        [&](const auto& pattern) { return pattern.matches(name); });
            // The name is tested first, so the file type is queried only for entries that could be
            // listed.
            if (wanted && is_regular(it->path())) names.insert(support::upper(detail::copybook_stem(name)));
        }
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> suggest_similar_copybooks(const std::string& member_name,
                                                   const CopybookSearchPath& search_config, std::size_t max_suggestions,
                                                   double cutoff) {
    // The available names are upper-cased stems, so the member must be upper-cased as well for the
    // comparison to ignore case.
    return support::get_close_matches(support::upper(member_name), get_available_copybooks(search_config),
                                      max_suggestions, cutoff);
}

// ---------------------------------------------------------------- the resolver

Libfinder::Libfinder(CopybookSearchPath config) : search_config(std::move(config)) {}

std::string Libfinder::resolve(const std::string& member_name, const std::optional<std::string>& library_qualifier) {
    detail::refuse_traversal(member_name);
    if (library_qualifier) detail::refuse_traversal(*library_qualifier);
    // The key keeps the member's casing, so "pay" and "PAY" get separate entries even when they
    // lead to one file. No library and an empty one share the key "PAY::".
    const std::string key = member_name + "::" + library_qualifier.value_or("");
    if (const auto cached = _resolution_cache.find(key); cached != _resolution_cache.end()) return cached->second;

    // The index covers only files directly in the search directories, so a request with a library
    // goes to the full search.
    if (!library_qualifier) {
        // Assigned only after the build returns, so if it throws, no partial index remains and the
        // next call builds again.
        if (!_dir_index) _dir_index = _build_directory_index();
        const std::string lookup = search_config.case_sensitive ? member_name : support::upper(member_name);
        const std::string* candidate = nullptr;
        if (const auto hit = _dir_index->find(lookup); hit != _dir_index->end()) {
            candidate = &hit->second;
        } else {
            // Needed for extensions the stem does not strip: "PAY.inc.txt" is indexed under that
            // name and under "PAY.inc", so member PAY reaches it only through the extension
            // ".inc.txt".
            for (const std::string& extension : search_config.extensions) {
                if (extension.empty()) continue;
                const auto found =
                    _dir_index->find(lookup + (search_config.case_sensitive ? extension : support::upper(extension)));
                if (found != _dir_index->end()) {
                    candidate = &found->second;
                    break;
                }
            }
        }
        if (candidate != nullptr) {
            const std::string path = *candidate;
            // A failed check throws out of resolve; it does not fall back to the full search.
            _validate_indexed_result(path);
            const std::uintmax_t size = fs::file_size(path);
            if (size > search_config.max_file_size) throw CopybookSizeExceededError(path, size, search_config.max_file_size);
            _resolution_cache.emplace(key, path);
            return path;
        }
    }
    std::string path = find_copybook_file(member_name, search_config, library_qualifier);
    _resolution_cache.emplace(key, path);
    return path;
}

std::unordered_map<std::string, std::string> Libfinder::_build_directory_index() const {
    std::unordered_map<std::string, std::string> index;
    for (const std::string& configured : search_config.directories) {
        const std::string directory = search_directory(configured);
        std::error_code error;
        if (!fs::is_directory(directory, error)) continue;
        fs::directory_iterator it(directory, error);
        if (error) continue;
        for (fs::directory_iterator end; it != end;) {
            const fs::path entry = it->path();
            if (is_regular(entry)) {
                const std::string name = entry.filename().string();
                const std::string path = normalize_path(fs::absolute(fs::path(directory) / name).string());
                const std::string stem = detail::copybook_stem(name);
                // "pay.cpy" is entered as "PAY.CPY" and "PAY" when case is ignored. emplace keeps
                // an existing entry, so a file in an earlier directory wins over one in a later
                // directory.
                index.emplace(search_config.case_sensitive ? name : support::upper(name), path);
                index.emplace(search_config.case_sensitive ? stem : support::upper(stem), path);
            }
            it.increment(error);
            // A directory that cannot be opened is skipped, but one that fails midway throws, so
            // that an incomplete listing is not kept as the index.
            if (error) throw fs::filesystem_error("cannot read the copybook directory", directory, error);
        }
    }
    return index;
}

void Libfinder::_validate_indexed_result(const std::string& result) const {
    if (search_config.directories.empty()) {
        throw PathTraversalError(result, std::string("not within any configured search directory"));
    }
    std::optional<PathTraversalError> last;
    // The index does not record which directory a path came from, so containment in any one of
    // them is enough. If none accepts it, the last error is rethrown; the empty-list check above
    // guarantees there is one.
    for (const std::string& directory : search_config.directories) {
        try {
            validate_path_within_directory(result, directory);
            return;
        } catch (const PathTraversalError& error) {
            last = error;
        }
    }
    throw *last;
}

std::string Libfinder::contained_real_path(const std::string& path) const {
    fs::path real;
    try {
        real = resolved(path);
    } catch (const std::exception& error) {
        throw_validation_failure(path, error);
    }
    for (const std::string& directory : search_config.directories) {
        std::error_code error;
        // A directory that cannot be canonicalised is passed over, leaving the others to accept
        // the path.
        const fs::path base = fs::weakly_canonical(fs::absolute(directory), error);
        if (!error && within(real, base)) return real.string();
    }
    throw PathTraversalError(path, "Resolved path '" + real.string() + "' is outside every copybook search directory");
}

}  // namespace ferrowick::preprocess
