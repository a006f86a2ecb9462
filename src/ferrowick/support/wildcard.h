#pragma once
// Shell-style wildcard matching over code points.
//
//   *       any run of characters (also empty)
//   ?       exactly one character
//   [abc]   one character of the set; ranges allowed ("[a-z0-9]"); a ']' first in the set and
//           a '-' first or last are literal; a reversed range ("[z-a]") matches nothing
//   [!abc]  one character not in the set
// There is no escape character; a '[' without a closing ']' is a literal '['. Matching is
// case-sensitive and runs in O(len(text) * len(pattern)) at worst (no exponential backtracking).

#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::support {

/// A wildcard pattern compiled once, matched many times.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    /// True when the whole of `text` matches the pattern.
    bool matches(std::string_view text) const;

    const std::string& pattern() const noexcept { return pattern_; }

    struct Range {
        char32_t low;
        char32_t high;
    };
    struct Item {
        enum class Kind { LITERAL, ANY_ONE, ANY_RUN, SET } kind;
        char32_t literal = 0;      // LITERAL
        bool negated = false;      // SET
        std::vector<Range> ranges; // SET
    };

private:
    std::string pattern_;
    std::vector<Item> items_;
};

/// One-off match of `text` against a wildcard `pattern`.
bool wildcard_match(std::string_view text, std::string_view pattern);

}  // namespace ferrowick::support
