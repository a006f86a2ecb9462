#pragma once
// A warning of a text transformation (fixed-format normalization, >>SOURCE, conditional
// compilation) with the place in the text it speaks of.

#include <cstdint>
#include <string>
#include <vector>

namespace ferrowick::preprocess {

/// A warning about one line of the text given: `line` (1-based) and `column` where its text
/// stands. Its text form for a list of texts is "Line N: " and the message.
struct LineWarning {
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::string message;
    bool operator==(const LineWarning&) const = default;
    std::string text() const { return "Line " + std::to_string(line) + ": " + message; }
};

/// Appends the text form of each of `warnings` to `texts`.
inline void append_texts(const std::vector<LineWarning>& warnings, std::vector<std::string>& texts) {
    for (const LineWarning& warning : warnings) texts.push_back(warning.text());
}

}  // namespace ferrowick::preprocess
