// Generated fixed-format programs for the benchmarks: numbered cards with the program's tag in
// columns 73-80.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrowick::bench {

class CardDeck {
public:
    explicit CardDeck(std::string_view tag) : tag_(tag) {}

    // Appends one card: sequence number, a blank indicator, `text` padded to column 72.
    void add(const std::string& text) {
        std::string seq = std::to_string((++count_ * 10) % 1000000);
        seq.insert(0, 6 - seq.size(), '0');
        std::string line = seq + ' ' + text;
        if (line.size() < 72) line.append(72 - line.size(), ' ');
        text_ += line + tag_ + "\n";
    }
    std::size_t size() const noexcept { return count_; }
    const std::string& text() const noexcept { return text_; }

private:
    std::string tag_;
    std::string text_;
    std::size_t count_ = 0;
};

}  // namespace ferrowick::bench
