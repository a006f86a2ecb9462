#pragma once
// A map that keeps its keys in insertion order, with hashed lookup: iteration, `to_dict` and
// JSON see the order in which keys were first inserted; re-assigning a key keeps its place.
// Maps of a few keys (most status maps hold one) are searched in order and build no hash index.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ferrowick::support {

template <class Value>
class OrderedMap {
public:
    using Entry = std::pair<std::string, Value>;
    /// From this many keys on, lookups go through a hash index.
    static constexpr std::size_t INDEXED_FROM = 8;

    /// The value under `key`, inserted default-constructed at the end when missing.
    Value& operator[](std::string_view key) {
        if (const std::size_t at = position(key); at != entries_.size()) return entries_[at].second;
        entries_.emplace_back(std::string(key), Value{});
        if (entries_.size() == INDEXED_FROM) {
            for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
        } else if (entries_.size() > INDEXED_FROM) {
            index_.emplace(entries_.back().first, entries_.size() - 1);
        }
        return entries_.back().second;
    }
    /// The value under `key`, or nullptr.
    const Value* find(std::string_view key) const {
        const std::size_t at = position(key);
        return at == entries_.size() ? nullptr : &entries_[at].second;
    }
    /// The value under `key`; throws std::out_of_range when missing.
    const Value& at(std::string_view key) const {
        if (const Value* value = find(key)) return *value;
        throw std::out_of_range("no such key: " + std::string(key));
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept {
        entries_.clear();
        index_.clear();
    }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    // The place of `key` in `entries_`, or entries_.size().
    std::size_t position(std::string_view key) const {
        if (entries_.size() < INDEXED_FROM) {
            std::size_t at = 0;
            while (at < entries_.size() && entries_[at].first != key) ++at;
            return at;
        }
        auto it = index_.find(std::string(key));
        return it == index_.end() ? entries_.size() : it->second;
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // empty below INDEXED_FROM keys
};

}  // namespace ferrowick::support
