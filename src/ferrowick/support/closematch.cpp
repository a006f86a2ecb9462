// Ratcliff/Obershelp similarity: matching blocks found over an explicit work list.
#include "ferrowick/support/closematch.h"

#include <algorithm>
#include <utility>

#include "ferrowick/support/errors.h"
#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

struct Span {
    std::size_t a_low, a_high, b_low, b_high;
};

// The longest common run of a[a_low, a_high) and b[b_low, b_high): its start in a and b and
// its length; among runs of equal length the one that starts earliest in b, then in a, wins
// (so EMPLOYE and CUSTOMER share "O" and then "E", a ratio of 4/15).
struct Match {
    std::size_t a, b, size;
};

// Each cell of `row` holds the length of the common run ending at a[i] and b[j], built from the
// cell one step back in both texts, so only the row before is kept. Both vectors must reach at
// least `b_high`. With no common character the result has size 0.
Match longest_match(const std::u32string& a, const std::u32string& b, const Span& span, std::vector<std::size_t>& row,
                    std::vector<std::size_t>& previous) {
    Match best{span.a_low, span.b_low, 0};
    std::fill(previous.begin(), previous.end(), 0);
    for (std::size_t i = span.a_low; i < span.a_high; ++i) {
        // Mismatches are skipped without a write, so stale lengths from two rows back would
        // otherwise pass for runs.
        std::fill(row.begin(), row.end(), 0);
        for (std::size_t j = span.b_low; j < span.b_high; ++j) {
            if (a[i] != b[j]) continue;
            // At j = 0 there is no cell to the left, and j - 1 would wrap around.
            const std::size_t length = (j > span.b_low ? previous[j - 1] : 0) + 1;
            row[j] = length;
            const std::size_t a_start = i + 1 - length, b_start = j + 1 - length;
            // The scan goes through `a` first, so a later hit may start earlier in `b`; ties
            // therefore compare starts instead of keeping the first find.
            if (length > best.size || (length == best.size && (b_start < best.b || (b_start == best.b && a_start < best.a)))) {
                best = {a_start, b_start, length};
            }
        }
        std::swap(row, previous);
    }
    return best;
}

}  // namespace

double similarity_ratio(std::string_view a_text, std::string_view b_text) {
    const std::u32string a = decode_utf8(a_text);
    const std::u32string b = decode_utf8(b_text);
    const std::size_t total = a.size() + b.size();
    if (total == 0) return 1.0;
    std::vector<std::size_t> row(b.size() + 1, 0);
    std::vector<std::size_t> previous(b.size() + 1, 0);
    std::size_t matched = 0;
    // The order in which spans are taken does not matter, since only the sum of the match sizes is
    // used. For "abcd" and "bcde" the block "bcd" gives 2*3/8 = 0.75, and neither side leaves a
    // span with text in both.
    std::vector<Span> work{{0, a.size(), 0, b.size()}};
    while (!work.empty()) {
        const Span span = work.back();
        work.pop_back();
        const Match m = longest_match(a, b, span, row, previous);
        if (m.size == 0) continue;
        matched += m.size;
        if (span.a_low < m.a && span.b_low < m.b) work.push_back({span.a_low, m.a, span.b_low, m.b});
        if (m.a + m.size < span.a_high && m.b + m.size < span.b_high) {
            work.push_back({m.a + m.size, span.a_high, m.b + m.size, span.b_high});
        }
    }
    return 2.0 * static_cast<double>(matched) / static_cast<double>(total);
}

std::vector<std::string> get_close_matches(std::string_view word, const std::vector<std::string>& candidates,
                                           std::size_t n, double cutoff) {
    if (n < 1) throw ValueError("n must be > 0: " + std::to_string(n));
    // Written as a negated range test so that NaN is refused too.
    if (!(cutoff >= 0.0 && cutoff <= 1.0)) throw ValueError("cutoff must be in [0.0, 1.0]: " + float_repr(cutoff));
    // Points into `candidates`, so texts are copied only for the results that are returned.
    std::vector<std::pair<double, const std::string*>> scored;
    for (const std::string& candidate : candidates) {
        const double score = similarity_ratio(word, candidate);
        if (score >= cutoff) scored.emplace_back(score, &candidate);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first > y.first;
        // Comparing the texts on equal scores makes the result independent of the input order;
        // duplicates all stay and each takes a place among the `n`.
        return *x.second > *y.second;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < n; ++i) out.push_back(*scored[i].second);
    return out;
}

}  // namespace ferrowick::support
