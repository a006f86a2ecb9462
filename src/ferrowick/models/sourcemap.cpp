/*
 * Builds, composes and looks up the line maps that lead from a line of an assembled text back to
 * its file and line. A map starts from whole() or from calls to begin(), and after_edits() derives
 * the map of an edited text by asking locate() on the old map and feeding the answers to begin()
 * in line order. Finished maps are registered under a number in a process-wide table guarded by a
 * mutex. The table holds weak references, so a number resolves only while someone else owns the
 * map.
 */
#include "ferrowick/models/sourcemap.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "ferrowick/support/text.h"

namespace ferrowick::models {

namespace {

// Where each line of `text` begins, as byte offsets (the first is 0 for a non-empty text).
std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    if (text.empty()) return starts;
    starts.push_back(0);
    // CR LF counts as one line end: the index moves on to the LF first, so "a\r\nb" gives 0 and 3.
    // A line end that closes the text opens no further line.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if ((text[i] == '\n' || text[i] == '\r') && i + 1 < text.size()) starts.push_back(i + 1);
    }
    return starts;
}

struct Registry {
    std::mutex lock;
    std::unordered_map<std::uint32_t, std::weak_ptr<const SourceMap>> maps;
    std::uint32_t last_id = 0;
};

Registry& registry() {
    static Registry* const instance = new Registry();  // never destroyed: locations may outlive statics
    return *instance;
}

}  // namespace

std::int64_t count_text_lines(std::string_view text) {
    // The same lines as `line_starts` finds, counted without keeping where each begins.
    return static_cast<std::int64_t>(support::source_line_count(text));
}

std::optional<SourceMap::Place> SourceMap::locate(std::int64_t line) const {
    if (line < 1 || line > line_count || runs.empty()) return std::nullopt;
    const auto after = std::upper_bound(runs.begin(), runs.end(), line,
                                        [](std::int64_t value, const SourceRun& run) { return value < run.expanded_line; });
    if (after == runs.begin()) return std::nullopt;
    const SourceRun& run = *std::prev(after);
    return Place{run.file, run.source_line + (line - run.expanded_line), run.column_shift};
}

SourceMap SourceMap::whole(std::string_view text, const std::string& file) {
    SourceMap map;
    map.line_count = count_text_lines(text);
    if (map.line_count > 0) map.runs.push_back({1, file, 1, 0});
    return map;
}

void SourceMap::begin(std::int64_t line, const std::string& file, std::int64_t source_line, std::int64_t column_shift) {
    if (!runs.empty()) {
        SourceRun& last = runs.back();
        if (last.file == file && last.column_shift == column_shift &&
            last.source_line + (line - last.expanded_line) == source_line) {
            return;
        }
        // A second run for the same line replaces the first, so no two neighbouring runs start at
        // one line.
        if (last.expanded_line == line) {
            last = {line, file, source_line, column_shift};
            return;
        }
    }
    runs.push_back({line, file, source_line, column_shift});
}

SourceMap SourceMap::after_edits(std::string_view before, const std::vector<TextEdit>& edits, std::string_view after) const {
    const std::vector<std::size_t> old_starts = line_starts(before);
    const std::vector<std::size_t> new_starts = line_starts(after);
    SourceMap map;
    map.line_count = static_cast<std::int64_t>(new_starts.size());
    std::size_t next_edit = 0;  // the first edit whose replacement ends after the line's start
    for (std::size_t k = 0; k < new_starts.size(); ++k) {
        const std::size_t at = new_starts[k];
        while (next_edit < edits.size() && edits[next_edit].out_to <= at) ++next_edit;
        // Before the first edit, old and new offsets are equal.
        std::size_t old_at = at;
        if (next_edit < edits.size() && edits[next_edit].out_from <= at) {
            const TextEdit& edit = edits[next_edit];
            // Which line of the replacing text this one is (0: its first).
            const auto nth = static_cast<std::int64_t>(
                new_starts.begin() + static_cast<std::ptrdiff_t>(k) -
                std::upper_bound(new_starts.begin(), new_starts.end(), edit.out_from)) + 1;
            // nth is 0 for a line starting exactly at out_from, and such a line falls through to
            // the place of the replaced text. With out_from 10 and lines starting at 0, 10 and 20,
            // the line at 20 has nth 1 and stands at edit.line + 1.
            if (edit.line > 0 && nth > 0) {
                map.begin(static_cast<std::int64_t>(k) + 1, edit.file, edit.line + nth, edit.column_shift);
                continue;
            }
            old_at = edit.from;
        } else if (next_edit > 0) {
            // Past an edit the distance to its end is unchanged: if [5, 8) became [5, 15), new
            // offset 20 is old offset 8 + 5 = 13.
            const TextEdit& last = edits[next_edit - 1];
            old_at = last.to + (at - last.out_to);
        }
        // The number of starts at or before old_at is the 1-based old line.
        const auto line_after = std::upper_bound(old_starts.begin(), old_starts.end(), old_at);
        const auto old_line = static_cast<std::int64_t>(line_after - old_starts.begin());
        if (const std::optional<Place> place = locate(std::max<std::int64_t>(old_line, 1))) {
            map.begin(static_cast<std::int64_t>(k) + 1, place->file, place->line, place->column_shift);
        }
    }
    return map;
}

std::uint32_t register_source_map(const std::shared_ptr<const SourceMap>& map) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    // Forget the maps nobody holds any more once in a while, so the table stays as small as
    // the number of parsed programs alive.
    if (r.maps.size() >= 64 && (r.last_id & 63U) == 0) {
        std::erase_if(r.maps, [](const auto& entry) { return entry.second.expired(); });
    }
    if (++r.last_id == 0) ++r.last_id;  // 0 names no map
    r.maps.emplace(r.last_id, map);
    return r.last_id;
}

std::shared_ptr<const SourceMap> find_source_map(std::uint32_t id) {
    if (id == 0) return nullptr;
    // The locations of one program all name one map: remember the last one per thread.
    thread_local std::uint32_t cached_id = 0;
    // Held weakly so that the cache does not keep a dropped map alive in each thread.
    thread_local std::weak_ptr<const SourceMap> cached;
    if (id == cached_id) return cached.lock();
    Registry& r = registry();
    std::shared_ptr<const SourceMap> found;
    {
        const std::lock_guard<std::mutex> guard(r.lock);
        if (const auto it = r.maps.find(id); it != r.maps.end()) found = it->second.lock();
    }
    if (found) {
        cached_id = id;
        cached = found;
    }
    return found;
}

}  // namespace ferrowick::models
