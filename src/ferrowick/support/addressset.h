// A set of object addresses for walks that must meet each node once: open addressing in one
// flat array, so that adding a member allocates nothing (a node-based set allocates once per
// member, which costs more than the walk itself).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ferrowick::support {

class AddressSet {
public:
    /// Adds `address`; false when it was a member already. The null address is never a member.
    bool insert(const void* address) {
        if (address == nullptr) return false;
        if ((size_ + 1) * 2 > slot_count_) grow();
        const auto key = reinterpret_cast<std::uintptr_t>(address);
        std::size_t i = home(key);
        while (stamps_[i] == generation_) {
            if (slots_[i] == key) return false;
            i = (i + 1) & (slot_count_ - 1);
        }
        slots_[i] = key;
        stamps_[i] = generation_;
        ++size_;
        return true;
    }

    bool contains(const void* address) const {
        if (address == nullptr || slot_count_ == 0) return false;
        const auto key = reinterpret_cast<std::uintptr_t>(address);
        for (std::size_t i = home(key); stamps_[i] == generation_; i = (i + 1) & (slot_count_ - 1)) {
            if (slots_[i] == key) return true;
        }
        return false;
    }

    std::size_t size() const noexcept { return size_; }

    /// Makes room for `count` members at once, so that adding them never regrows the table.
    void reserve(std::size_t count) {
        std::size_t wanted = slot_count_ == 0 ? 64 : slot_count_;
        while (wanted < count * 2) wanted *= 2;
        if (wanted > slot_count_) rehash(wanted);
    }

    /// Forgets every member and keeps the table, for a set reused by walk after walk. A slot is
    /// taken when its stamp is the set's generation, so a clear starts the next generation
    /// instead of emptying the table; only when the stamps run out are they all reset.
    void clear() noexcept {
        if (size_ == 0) return;
        size_ = 0;
        if (++generation_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), std::uint8_t{0});
            generation_ = 1;
        }
    }

private:
    // Addresses of objects are aligned, so their low bits say little: a multiply spreads them.
    std::size_t home(std::uintptr_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (slot_count_ - 1);
    }

    // Doubles the table (at least 64 slots), keeping it at most half full.
    void grow() { rehash(slot_count_ == 0 ? 64 : slot_count_ * 2); }

    // Moves the members into a table of `slot_count` slots (a power of two above the size):
    // they are known distinct and not null, so each goes to the first free slot from home.
    // Only the stamps say which slots are taken, so the new addresses start unwritten.
    void rehash(std::size_t slot_count) {
        auto old = std::make_unique_for_overwrite<std::uintptr_t[]>(slot_count);
        std::vector<std::uint8_t> old_stamps(slot_count, 0);
        old.swap(slots_);
        old_stamps.swap(stamps_);
        const std::size_t old_count = std::exchange(slot_count_, slot_count);
        const std::uint8_t members = generation_;
        generation_ = 1;
        const std::size_t mask = slot_count_ - 1;
        for (std::size_t j = 0; j < old_count; ++j) {
            if (old_stamps[j] != members) continue;
            std::size_t i = home(old[j]);
            while (stamps_[i] == generation_) i = (i + 1) & mask;
            slots_[i] = old[j];
            stamps_[i] = generation_;
        }
    }

    std::unique_ptr<std::uintptr_t[]> slots_;
    std::size_t slot_count_ = 0;  // a power of two, or 0 before the first member
    // The generation in which each slot was taken (0: never).
    std::vector<std::uint8_t> stamps_;
    std::uint8_t generation_ = 1;
    std::size_t size_ = 0;
};

}  // namespace ferrowick::support
