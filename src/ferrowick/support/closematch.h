#pragma once
// Close matches between texts: the Ratcliff/Obershelp ("gestalt pattern matching") similarity
// ratio and a search for the candidates closest to a word. Texts are compared by code point.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::support {

/// 2*M/T, where T is the number of code points of both texts together and M the number of code
/// points in the matching blocks: the longest common run (on ties the one starting earliest in
/// `b`, then in `a`), then the
/// same search on the parts to its left and to its right. Two empty texts score 1.0.
double similarity_ratio(std::string_view a, std::string_view b);

/// The at most `n` candidates whose ratio with `word` is at least `cutoff`, best first; among
/// equal scores the candidate that sorts later comes first. Throws ValueError for `n` < 1 or a
/// cutoff outside [0.0, 1.0].
std::vector<std::string> get_close_matches(std::string_view word, const std::vector<std::string>& candidates,
                                           std::size_t n = 3, double cutoff = 0.6);

}  // namespace ferrowick::support
