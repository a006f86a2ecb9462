#pragma once
// Byte extents of a program's data items, for the constant folder's question "which known
// fields does this write touch?". A write under a group, a record, a REDEFINES or RENAMES
// alias, or a subscripted or reference-modified name overlaps every field whose storage it
// shares, and each of them must become unknown.
//
//   - Each top-level record is one storage area; the records of one FD/SD share theirs, and a
//     level-01 REDEFINES takes the area of the record it redefines.
//   - Offsets come from the entries' storage sizes in bytes; a redefinition starts where the
//     entry it redefines starts.
//   - Everything inside an OCCURS table covers the whole table, and a subscripted or
//     reference-modified name covers the whole item it names: a write to one element or one
//     substring could touch any of it.
//   - A name that several entries carry (unqualified, or FILLER) covers all of them.
// Every answer errs towards overlap, never away from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/nametable.h"

namespace ferrowick::generators::data {
class StoragemapIndex;
}

namespace ferrowick::analysis::detail::staticeval {

class StorageExtents {
public:
    // Reads the records of every section of the index's program; keeps no reference to it.
    explicit StorageExtents(const generators::data::StoragemapIndex& index);

    // The qualified names (as the layout index writes them) of the elementary fields whose
    // storage overlaps storage written under `name`, a data name as a statement writes it:
    // qualified with OF/IN, subscripted or reference-modified. Unknown names overlap nothing.
    std::vector<const std::string*> overlapping_name(std::string_view name) const;
    // The same for the storage of the field with this qualified name (the field included).
    std::vector<const std::string*> overlapping_field(const std::string& qualified_name) const;

private:
    struct Extent {
        std::size_t area = 0;
        std::int64_t begin = 0;
        std::int64_t end = 0;  // past the last byte; always after begin
    };
    struct Entry {
        std::string name;            // upper case
        std::size_t parent;          // position of the enclosing entry, or NONE
        Extent extent;
    };
    struct Leaf {
        std::int64_t begin;
        std::int64_t end;
        std::string qualified_name;
    };
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    void overlapping(const Extent& extent, std::vector<const std::string*>& out) const;

    std::vector<Entry> entries_;
    support::NameTable by_name_;                 // upper name -> entries
    std::vector<Leaf> leaves_;                   // by area, each area's sorted by begin
    support::NameTable by_field_;                // qualified name -> leaves
    std::vector<std::size_t> area_leaves_;       // the first leaf of each area, then the end
    std::vector<std::int64_t> longest_leaf_;     // by area
};

}  // namespace ferrowick::analysis::detail::staticeval
