/*
 * Lays out a program's data as byte ranges within numbered storage areas, so that a name can be
 * turned into the elementary fields whose bytes it shares. The constructor walks the records of
 * each section, giving each entry an extent and collecting the childless ones as leaves, then
 * sorts the leaves by area and start and builds the two name lookups. Queries go from a name or a
 * qualified field to extents and from there to the overlapping leaves. The results point into the
 * stored leaves, so they are valid only while this object and its leaves stay in place.
 */
#include "ferrowick/analysis/staticeval/storage.h"

#include <algorithm>
#include <unordered_map>
#include <string_view>

#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::detail::staticeval {

namespace {

// The section name is also part of the key for redefined records, so a REDEFINES finds a record of
// its own section only.
constexpr std::string_view SECTIONS[] = {"file", "working_storage", "local_storage", "linkage"};

// A written name as its base name and qualifiers, upper case, without subscripts or
// reference modifiers: "WS-K OF WS-T (WS-I) (1:2)" gives WS-K and {WS-T}.
struct DataName {
    std::string base;
    std::vector<std::string> qualifiers;
};

// A parenthesis becomes a space, so the words on either side of a subscript stay apart.
DataName data_name(std::string_view text) {
    std::string flat;
    std::size_t depth = 0;
    for (char c : text) {
        if (c == '(') {
            ++depth;
            flat += ' ';
        } else if (c == ')') {
            // An unmatched closing parenthesis must not wrap the unsigned depth, which would drop
            // the rest of the text.
            if (depth > 0) --depth;
            flat += ' ';
        } else if (depth == 0) {
            flat += c;
        }
    }
    DataName out;
    // A word after the base counts only directly after OF or IN: "A B OF C" gives A and {C}.
    bool qualifier_next = false;
    for (const std::string& word : support::split(support::upper(flat))) {
        if (word == "OF" || word == "IN") {
            qualifier_next = true;
        } else if (out.base.empty()) {
            out.base = word;
        } else if (qualifier_next) {
            out.qualifiers.push_back(word);
            qualifier_next = false;
        }
    }
    return out;
}

// The path WS-REC, WS-KEY gives "WS-REC.WS-KEY", in the case in which the names were written.
std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += '.';
        out += name;
    }
    return out;
}

}  // namespace

StorageExtents::StorageExtents(const generators::data::StoragemapIndex& index) {
    std::unordered_map<std::string, std::size_t> file_areas;    // FD/SD name -> area
    std::vector<std::pair<std::size_t, Leaf>> leaves;           // with their areas
    std::unordered_map<std::string, std::size_t> record_areas;  // section|record -> area
    // The next unused area number; a record that shares an existing area does not use it up.
    std::size_t areas = 0;
    // One pending entry of the depth-first walk, which keeps its own stack instead of recursing.
    struct Frame {
        const models::CobolDataItem* item;
        std::size_t entry;
        std::vector<std::string> path;  // names from the record down, as written
        // True for a table and for everything below it.
        bool in_table;
    };
    for (std::string_view section : SECTIONS) {
        for (const auto& record : index.section_records(section)) {
            if (!record) continue;
            // The record's area: its file's, the redefined record's, or a new one.
            std::size_t area = areas;
            if (section == "file") {
                const Json file = record->get_metadata("fd_file_name");
                // Records of one file share its buffer: the first stores the new number and later
                // ones get that number back, so a write to one record overlaps the others.
                if (file.is_string()) area = file_areas.try_emplace(support::upper(file.get<std::string>()), areas).first->second;
            } else if (record->redefines && !record->redefines->empty()) {
                auto words = support::split(support::upper(*record->redefines));
                if (!words.empty()) {
                    if (auto it = record_areas.find(std::string(section) + "|" + words.front()); it != record_areas.end()) area = it->second;
                }
            }
            if (area == areas) ++areas;
            // Stored under the record's resolved area, so a chain of redefinitions ends in one
            // area. For repeated names the first record stays.
            record_areas.try_emplace(std::string(section) + "|" + support::upper(record->name), area);

            const std::size_t record_entry = entries_.size();
            // The minimum of 1 keeps an entry with no computed size from having an empty extent,
            // which could overlap nothing.
            entries_.push_back({support::upper(record->name), NONE,
                                {area, 0, std::max<std::int64_t>(record->calculate_size(), 1)}});
            std::vector<Frame> stack{{record.get(), record_entry, {record->name}, record->occurs_clause != nullptr}};
            while (!stack.empty()) {
                Frame frame = std::move(stack.back());
                stack.pop_back();
                // Copied, not referenced, because the push_back calls below may move the elements
                // of entries_.
                const Extent here = entries_[frame.entry].extent;
                // Done before the test for children, so groups get their condition names as well
                // as elementary entries.
                for (const auto& condition : frame.item->condition_names()) {
                    if (condition) entries_.push_back({support::upper(condition->name), frame.entry, here});
                }
                const auto children = frame.item->data_children();
                if (children.empty()) {
                    leaves.push_back({here.area, Leaf{here.begin, here.end, join_names(frame.path)}});
                    continue;
                }
                if (frame.path.size() >= models::CobolDataItem::MAX_DEPTH) continue;
                // Members follow one another; a redefinition starts where its entry starts.
                std::vector<std::pair<std::string, std::int64_t>> starts;
                // Example: A takes 4 bytes at 0, B redefines A with 6 bytes and C follows. B
                // begins at 0 and leaves the offset alone, so C begins at 4.
                std::int64_t offset = here.begin;
                for (const auto& child : children) {
                    const std::int64_t size = child->calculate_size();
                    std::int64_t begin = offset;
                    if (child->redefines && !child->redefines->empty()) {
                        const auto words = support::split(support::upper(*child->redefines));
                        const std::string target = words.empty() ? std::string() : words.front();
                        // Searching backwards picks the nearest earlier sibling of that name. Only
                        // entries that are not redefinitions are listed; without a match the entry
                        // begins at the current offset.
                        auto it = std::find_if(starts.rbegin(), starts.rend(), [&](const auto& s) { return s.first == target; });
                        if (it != starts.rend()) begin = it->second;
                    } else {
                        starts.emplace_back(support::upper(child->name), begin);
                        offset += size;
                    }
                    // The table entry itself still gets its own range; sharing begins with its
                    // members. In a table that spans 20 to 70 each member also covers 20 to 70, so
                    // a write to any occurrence reaches all of them.
                    const bool in_table = frame.in_table || child->occurs_clause != nullptr;
                    // Inside a table every entry covers the table, whose extent the frame holds.
                    Extent extent = frame.in_table ? here : Extent{area, begin, begin + std::max<std::int64_t>(size, 1)};
                    // Taken before the push, this is the child's index, which its own children
                    // will store as their parent.
                    const std::size_t position = entries_.size();
                    entries_.push_back({support::upper(child->name), frame.entry, extent});
                    auto path = frame.path;
                    path.push_back(child->name);
                    stack.push_back({child.get(), position, std::move(path), in_table});
                }
            }
            // Level-88 names stand for the storage of their entry; level-66 names for the
            // span from their first entry through their last.
            const std::size_t record_end = entries_.size();
            // The search stops at record_end, taken before any level-66 entry is added, so it
            // finds only the record, its data entries and its condition names.
            auto find_in_record = [&](const std::string& text) -> const Entry* {
                const DataName wanted = data_name(text);
                for (std::size_t e = record_entry; e < record_end; ++e) {
                    if (entries_[e].name == wanted.base) return &entries_[e];
                }
                return nullptr;
            };
            for (const auto& child : record->children) {
                const auto* renames = models::node_cast<models::RenamesItem>(child.get());
                if (!renames) continue;
                const Entry* from = find_in_record(renames->renames_from);
                const Entry* through = renames->renames_through ? find_in_record(*renames->renames_through) : from;
                if (!from || !through) continue;
                // The bounds are copied out before push_back, which may invalidate both pointers.
                Extent extent{area, std::min(from->extent.begin, through->extent.begin),
                              std::max(from->extent.end, through->extent.end)};
                entries_.push_back({support::upper(renames->name), record_entry, extent});
            }
        }
    }
    by_name_.reserve(entries_.size());
    // The lookups store positions, so they are filled only after the entries are complete, and
    // likewise for the leaves below.
    for (std::size_t e = 0; e < entries_.size(); ++e) by_name_.add(entries_[e].name, e);
    by_name_.sort();
    // The leaves of each area side by side, each area's by where they begin.
    std::sort(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
        // Ordering by begin within an area is what the binary search in overlapping relies on; the
        // name breaks ties so that the order is repeatable.
        if (a.first != b.first) return a.first < b.first;
        if (a.second.begin != b.second.begin) return a.second.begin < b.second.begin;
        return a.second.qualified_name < b.second.qualified_name;
    });
    area_leaves_.assign(areas + 1, 0);
    longest_leaf_.assign(areas, 1);
    leaves_.reserve(leaves.size());
    for (auto& [area, leaf] : leaves) {
        // Counts go one slot up so that the running sum turns them into start positions. Areas
        // with 2, 0 and 3 leaves give 0, 2, 0, 3 and then 0, 2, 2, 5; area a owns the leaves from
        // slot a up to slot a + 1.
        ++area_leaves_[area + 1];
        longest_leaf_[area] = std::max(longest_leaf_[area], leaf.end - leaf.begin);
        leaves_.push_back(std::move(leaf));
    }
    for (std::size_t a = 0; a < areas; ++a) area_leaves_[a + 1] += area_leaves_[a];
    by_field_.reserve(leaves_.size());
    for (std::size_t l = 0; l < leaves_.size(); ++l) by_field_.add(leaves_[l].qualified_name, l);
    by_field_.sort();
}

// Appends without clearing or removing duplicates, so one leaf may appear several times when a
// caller passes several extents.
void StorageExtents::overlapping(const Extent& extent, std::vector<const std::string*>& out) const {
    if (extent.area >= longest_leaf_.size()) return;
    const auto first = leaves_.begin() + static_cast<std::ptrdiff_t>(area_leaves_[extent.area]);
    const auto last = leaves_.begin() + static_cast<std::ptrdiff_t>(area_leaves_[extent.area + 1]);
    // A leaf that starts more than the longest leaf before the extent ends before it.
    const std::int64_t from = extent.begin - longest_leaf_[extent.area];
    // With a longest leaf of 10 and an extent beginning at 50 the scan starts at 40, because a
    // leaf beginning at 39 ends by 49. Ends are exclusive, so leaves that merely touch the extent
    // are left out.
    auto it = std::lower_bound(first, last, from, [](const Leaf& l, std::int64_t b) { return l.begin < b; });
    for (; it != last && it->begin < extent.end; ++it) {
        if (it->end > extent.begin) out.push_back(&it->qualified_name);
    }
}

// An ambiguous name yields the leaves of every entry it may mean, and an unknown one yields an
// empty list.
std::vector<const std::string*> StorageExtents::overlapping_name(std::string_view name) const {
    std::vector<const std::string*> out;
    const DataName wanted = data_name(name);
    for (std::size_t e : by_name_.positions(wanted.base, [this](std::size_t p) -> const std::string& { return entries_[p].name; })) {
        // Every qualifier must name an enclosing entry; an unqualified name keeps all entries.
        const bool qualified = std::all_of(wanted.qualifiers.begin(), wanted.qualifiers.end(), [&](const std::string& q) {
            // Each qualifier is searched from the direct parent upward on its own, so levels may
            // be skipped and the order of the qualifiers is not checked.
            for (std::size_t up = entries_[e].parent; up != NONE; up = entries_[up].parent) {
                if (entries_[up].name == q) return true;
            }
            return false;
        });
        if (qualified) overlapping(entries_[e].extent, out);
    }
    return out;
}

// Expects the full dotted path exactly as the constructor joined it, with no change of case. The
// field itself is among the results.
std::vector<const std::string*> StorageExtents::overlapping_field(const std::string& qualified_name) const {
    std::vector<const std::string*> out;
    const auto named = [this](std::size_t p) -> const std::string& { return leaves_[p].qualified_name; };
    for (std::size_t l : by_field_.positions(qualified_name, named)) {
        // Finds the area from the leaf's position: with starts 0, 2, 2, 5 and l = 2 the first
        // larger start is in slot 3, so the area is 2 and the empty area 1 is passed over.
        const std::size_t area = static_cast<std::size_t>(
            std::upper_bound(area_leaves_.begin(), area_leaves_.end(), l) - area_leaves_.begin()) - 1;
        overlapping(Extent{area, leaves_[l].begin, leaves_[l].end}, out);
    }
    return out;
}

}  // namespace ferrowick::analysis::detail::staticeval
