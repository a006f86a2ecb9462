#include "ferrowick/support/wildcard.h"

#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

using Item = WildcardPattern::Item;

// Parses a set starting just after '[' at code-point index `i`; on success stores the item and
// returns the index after the closing ']'; returns 0 when the set is not closed.
std::size_t parse_set(const std::u32string& pat, std::size_t i, Item& item) {
    item.kind = Item::Kind::SET;
    if (i < pat.size() && pat[i] == U'!') {
        item.negated = true;
        ++i;
    }
    const std::size_t first = i;
    while (i < pat.size()) {
        if (pat[i] == U']' && i > first) return i + 1;
        const char32_t low = pat[i];
        if (i + 2 < pat.size() && pat[i + 1] == U'-' && pat[i + 2] != U']') {
            const char32_t high = pat[i + 2];
            if (low <= high) item.ranges.push_back({low, high});  // a reversed range matches nothing
            i += 3;
        } else {
            item.ranges.push_back({low, low});
            ++i;
        }
    }
    return 0;
}

bool item_matches(const Item& item, char32_t c) {
    switch (item.kind) {
    case Item::Kind::LITERAL:
        return c == item.literal;
    case Item::Kind::ANY_ONE:
        return true;
    case Item::Kind::SET: {
        bool in = false;
        for (const auto& r : item.ranges) {
            if (c >= r.low && c <= r.high) {
                in = true;
                break;
            }
        }
        return in != item.negated;
    }
    case Item::Kind::ANY_RUN:
        break;
    }
    return false;
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) : pattern_(pattern) {
    const std::u32string pat = decode_utf8(pattern);
    std::size_t i = 0;
    while (i < pat.size()) {
        const char32_t c = pat[i];
        if (c == U'*') {
            if (items_.empty() || items_.back().kind != Item::Kind::ANY_RUN) items_.push_back({Item::Kind::ANY_RUN});
            ++i;
        } else if (c == U'?') {
            items_.push_back({Item::Kind::ANY_ONE});
            ++i;
        } else if (c == U'[') {
            Item set{Item::Kind::SET};
            const std::size_t after = parse_set(pat, i + 1, set);
            if (after != 0) {
                items_.push_back(std::move(set));
                i = after;
            } else {
                items_.push_back({Item::Kind::LITERAL, U'['});
                ++i;
            }
        } else {
            items_.push_back({Item::Kind::LITERAL, c});
            ++i;
        }
    }
}

bool WildcardPattern::matches(std::string_view text) const {
    // Greedy matching that, on a mismatch, only retries from the most recent '*': the segments
    // between stars match leftmost, which is always sufficient, so the work is O(n * m).
    // `t` and `star_t` are byte offsets on code-point boundaries.
    std::size_t t = 0, p = 0;
    std::size_t star_p = std::string::npos, star_t = 0;
    while (t < text.size()) {
        if (p < items_.size() && items_[p].kind == Item::Kind::ANY_RUN) {
            star_p = p++;
            star_t = t;
            continue;
        }
        std::size_t next = t;
        const char32_t c = next_code_point(text, next);
        if (p < items_.size() && item_matches(items_[p], c)) {
            ++p;
            t = next;
        } else if (star_p != std::string::npos) {
            p = star_p + 1;
            next_code_point(text, star_t);
            t = star_t;
        } else {
            return false;
        }
    }
    while (p < items_.size() && items_[p].kind == Item::Kind::ANY_RUN) ++p;
    return p == items_.size();
}

bool wildcard_match(std::string_view text, std::string_view pattern) { return WildcardPattern(pattern).matches(text); }

}  // namespace ferrowick::support
