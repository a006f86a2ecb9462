// Fixed-format detection: whether a source's lines read as fixed-format records.
#include <string>
#include <string_view>

#include "ferrowick/lexer.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

namespace {

// Lines with text that the detector looks at: enough for any program's opening, and a bound
// on the work for very large sources.
constexpr std::size_t LINES_EXAMINED = 1000;
// A fixed-format record has 80 columns; text beyond them means free format.
constexpr std::size_t FIXED_RECORD_WIDTH = 80;

bool is_indicator(char32_t c) noexcept {
    return c == U' ' || c == U'*' || c == U'/' || c == U'-' || c == U'D' || c == U'd';
}

}  // namespace

bool _detect_fixed_format(std::string_view source) {
    // Votes for each reading. A line with an impossible indicator (a letter other than D, a
    // digit, ...) or one that runs past column 80 speaks for free format; sequence numbers in
    // columns 1-6, or a blank sequence area with an indicator in column 7, for fixed format.
    std::size_t fixed_votes = 0;
    std::size_t free_votes = 0;
    std::size_t examined = 0;
    // Blank lines do not count, so read a little more than the examined number.
    for (const std::string& physical : support::split_source_lines(source, 4 * LINES_EXAMINED)) {
        if (examined >= LINES_EXAMINED) break;
        const std::string line = support::expand_tabs(physical);
        const std::u32string text = support::decode_utf8(support::rstrip_view(line));
        if (text.empty() || support::is_space_text(line)) continue;
        ++examined;
        if (text.size() > FIXED_RECORD_WIDTH) {
            ++free_votes;
            continue;
        }
        if (text.size() <= 6) continue;  // sequence number alone, or a short fragment
        const char32_t indicator = text[6];
        if (!is_indicator(indicator)) {
            ++free_votes;
            continue;
        }
        const std::u32string_view sequence = std::u32string_view(text).substr(0, 6);
        const bool sequence_digits =
            sequence.find_first_not_of(U"0123456789") == std::u32string_view::npos;
        const bool sequence_blank = sequence.find_first_not_of(U' ') == std::u32string_view::npos;
        if (sequence_digits) {
            fixed_votes += 2;
            continue;
        }
        if (!sequence_blank) continue;  // text in columns 1-6: either reading
        const char32_t after = text.size() > 7 ? text[7] : U' ';
        if (indicator == U'*' && after == U'>') continue;  // "*>" comments exist in both formats
        if ((indicator == U'D' || indicator == U'd') && support::is_letter(after))
            continue;  // a word like DISPLAY
        ++fixed_votes;
    }
    return fixed_votes > 0 && free_votes * 4 <= fixed_votes;
}

}  // namespace ferrowick
