#pragma once
// A text upper-cased for comparing and looking up keywords without a heap allocation.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ferrowick/support/text.h"

namespace ferrowick::core {

/// A text upper-cased (`support::upper`) for comparing and looking up without a heap
/// allocation: a short ASCII text is upper-cased into a buffer of its own, any other text
/// through the full mapping. Reads as a `std::string_view` of its own storage, so it is
/// neither copied nor moved.
class UpperWord {
public:
    explicit UpperWord(std::string_view text) {
        if (text.size() <= buffer_.size()) {
            std::size_t i = 0;
            for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i) {
                buffer_[i] = support::ascii_upper(text[i]);
            }
            if (i == text.size()) {
                view_ = std::string_view(buffer_.data(), text.size());
                return;
            }
        }
        long_ = support::upper(text);
        view_ = long_;
    }
    UpperWord(const UpperWord&) = delete;
    UpperWord& operator=(const UpperWord&) = delete;

    std::string_view view() const noexcept { return view_; }
    operator std::string_view() const noexcept { return view_; }
    bool empty() const noexcept { return view_.empty(); }
    bool operator==(std::string_view word) const noexcept { return view_ == word; }
    std::string str() const { return std::string(view_); }

private:
    std::array<char, 40> buffer_;
    std::string long_;
    std::string_view view_;
};

}  // namespace ferrowick::core
