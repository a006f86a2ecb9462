#pragma once
// Positions by name without holding the names: a table of (hash of the name, position) pairs
// sorted once, standing in for a hash map from a name to the positions of a list that carries
// the names itself. A lookup compares the names of the candidates its hash gives, so the
// answer is exact; positions of one name come back ascending.
//
//     NameTable table;
//     for (std::size_t i = 0; i < items.size(); ++i) table.add(items[i].name, i);
//     table.sort();
//     auto found = table.positions("X", [&](std::size_t i) -> const std::string& { return items[i].name; });

#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace ferrowick::support {

class NameTable {
public:
    void add(std::string_view name, std::size_t position) { keys_.push_back({hash(name), position}); }
    // Once the names are added; a table that gains names later is sorted again.
    void sort() { std::sort(keys_.begin(), keys_.end()); }
    void reserve(std::size_t count) { keys_.reserve(count); }

    // The positions added under `name`, ascending; `name_at(position)` gives the name the
    // position carries, in the form it was added in.
    template <class NameAt>
    std::vector<std::size_t> positions(std::string_view name, NameAt name_at) const {
        const std::size_t wanted = hash(name);
        std::vector<std::size_t> out;
        for (auto it = std::lower_bound(keys_.begin(), keys_.end(), Key{wanted, 0});
             it != keys_.end() && it->hash == wanted; ++it) {
            if (name_at(it->position) == name) out.push_back(it->position);
        }
        return out;
    }

private:
    struct Key {
        std::size_t hash;
        std::size_t position;
        auto operator<=>(const Key&) const = default;
    };
    static std::size_t hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

    std::vector<Key> keys_;
};

}  // namespace ferrowick::support
