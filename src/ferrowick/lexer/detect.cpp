// Fixed-format detection: whether a source's lines read as fixed-format records.
#include <optional>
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

/// What one line with text says: nothing, fixed format (2 with sequence numbers, 1 with a blank
/// sequence area and an indicator), or free format (-1). `sequence_text` is set for a line with
/// other text in columns 1-6 and an indicator, which either format allows. `text` is the line with its tabs
/// expanded and its trailing white space removed, indexed by code point: the bytes of an ASCII
/// line, else its decoded code points.
template <class Text>
int vote(const Text& text, bool& sequence_text) {
    if (text.size() > FIXED_RECORD_WIDTH) return -1;
    if (text.size() <= 6) return 0;  // sequence number alone, or a short fragment
    const auto at = [&text](std::size_t i) { return static_cast<char32_t>(text[i]); };
    const char32_t indicator = at(6);
    if (!is_indicator(indicator)) return -1;
    bool sequence_digits = true;
    bool sequence_blank = true;
    for (std::size_t i = 0; i < 6; ++i) {
        sequence_digits = sequence_digits && at(i) >= U'0' && at(i) <= U'9';
        sequence_blank = sequence_blank && at(i) == U' ';
    }
    if (sequence_digits) return 2;
    if (!sequence_blank) {  // text in columns 1-6: either reading
        sequence_text = true;
        return 0;
    }
    const char32_t after = text.size() > 7 ? at(7) : U' ';
    if (indicator == U'*' && after == U'>') return 0;  // "*>" comments exist in both formats
    if ((indicator == U'D' || indicator == U'd') && support::is_letter(after)) return 0;  // a word like DISPLAY
    return 1;
}

}  // namespace

namespace {

struct Votes {
    std::size_t fixed = 0;
    std::size_t free = 0;
    bool sequence_text = false;

    // Whether the verdict (`fixed > 0 && free * 4 <= fixed`) stands whatever `left` more lines
    // say: each line adds at most 2 to `fixed` or 1 to `free`.
    bool settled(std::size_t left) const noexcept {
        if (fixed > 0 && (free + left) * 4 <= fixed) return true;
        return free * 4 > fixed + 2 * left;
    }
};

Votes count_votes(std::string_view source) {
    // Votes for each reading. A line with an impossible indicator (a letter other than D, a
    // digit, ...) or one that runs past column 80 speaks for free format; sequence numbers in
    // columns 1-6, or a blank sequence area with an indicator in column 7, for fixed format.
    Votes votes;
    std::size_t examined = 0;
    // Blank lines do not count, so read a little more than the examined number.
    std::size_t read = 0;
    for (support::SourceLineWalker lines(source); !lines.done() && read < 4 * LINES_EXAMINED; ++read) {
        const std::string_view physical = lines.next();
        if (examined >= LINES_EXAMINED) break;
        int line_vote = 0;
        // Nearly every line is ASCII without tabs: its code points are its bytes, read in place.
        if (support::is_plain_ascii(physical)) {
            // An ASCII line is white space throughout when nothing is left of it stripped.
            const std::string_view text = support::rstrip_view(physical);
            if (text.empty()) continue;
            line_vote = vote(text, votes.sequence_text);
        } else {
            const std::string line = support::expand_tabs(physical);
            const std::u32string text = support::decode_utf8(support::rstrip_view(line));
            if (text.empty() || support::is_space_text(line)) continue;
            line_vote = vote(text, votes.sequence_text);
        }
        ++examined;
        if (line_vote < 0) {
            ++votes.free;
        } else {
            votes.fixed += static_cast<std::size_t>(line_vote);
        }
        // The lines left cannot change the verdict: they are not read (a settled count has a
        // vote, so `sequence_text` no longer matters).
        if (votes.settled(LINES_EXAMINED - examined)) break;
    }
    return votes;
}

}  // namespace

std::optional<bool> detect_reference_format(std::string_view source) {
    const Votes votes = count_votes(source);
    if (votes.fixed == 0 && votes.free == 0) return std::nullopt;
    return votes.fixed > 0 && votes.free * 4 <= votes.fixed;
}

bool _detect_fixed_format(std::string_view source) {
    // A program whose lines all carry text in columns 1-6 (change tags, say) behind an
    // indicator is fixed format: a free-format program has lines that no indicator allows.
    const Votes votes = count_votes(source);
    if (votes.fixed == 0 && votes.free == 0) return votes.sequence_text;
    return votes.fixed > 0 && votes.free * 4 <= votes.fixed;
}

}  // namespace ferrowick
