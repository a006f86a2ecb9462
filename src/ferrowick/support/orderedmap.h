#pragma once
// A map that keeps its keys in insertion order, with hashed lookup: iteration, `to_dict` and
// JSON see the order in which keys were first inserted; re-assigning a key keeps its place.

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

    /// The value under `key`, inserted default-constructed at the end when missing.
    Value& operator[](std::string_view key) {
        auto it = index_.find(std::string(key));
        if (it != index_.end()) return entries_[it->second].second;
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), Value{});
        return entries_.back().second;
    }
    /// The value under `key`, or nullptr.
    const Value* find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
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
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace ferrowick::support
