/*
 * Builds and measures the syntax-tree nodes of COBOL data descriptions: PICTURE strings, OCCURS,
 * condition names, RENAMES and the data entries that hold them. A picture string is cut into
 * symbol runs once, and its sizes, digit counts and error messages are derived from those runs and
 * remembered per thread. A data entry combines the picture's result with USAGE, SIGN, OCCURS and
 * REDEFINES to work out its storage in bytes, recursing through its child entries. The recursive
 * walks share one depth counter, which turns a cyclic or too deep tree into an exception. Counts
 * and sizes use saturating arithmetic, so huge repeat counts end at the 64-bit maximum rather than
 * overflow. Each node can be written as JSON or read field by field through a name.
 */
#include "ferrowick/models/fielddefs.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "ferrowick/support/integers.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {

using support::saturating_add;
using support::saturating_mul;

namespace {

// Stands for a repeat count too large to hold; the saturating sums and products then stay at this
// ceiling.
constexpr std::int64_t INT_MAX64 = std::numeric_limits<std::int64_t>::max();

// A run of one symbol with its repeat count, as scanned from the character-string.
struct ScannedRun {
    std::string written;  // the symbol as written ("CR"/"DB" upper-cased)
    std::string upper;    // the symbol upper-cased
    std::int64_t count;   // 0 for a count of 0 or less
};

// Reads a repeat count: an integer with optional sign and blanks around; anything else counts
// 1. All-digit counts too large for 64 bits saturate; negative ones count 0.
std::int64_t read_repeat_count(std::string_view text) {
    // A negative number that parses is raised to 0, so X(-3) becomes a run that takes no
    // positions.
    if (auto value = support::parse_int_unicode(text)) return std::max<std::int64_t>(*value, 0);
    std::string_view body = support::strip_view(text);
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Reached when the text did not parse as a 64-bit integer. X(99999999999999999999) is still
    // all digits and saturates, while X() and X(AB) are not numbers and count 1; validate_pattern
    // reports those two separately.
    if (!body.empty() && support::is_decimal_text(body)) return negative ? 0 : INT_MAX64;
    return 1;
}

// The symbols of a character-string in order, each with its repeat count; never expands a
// count. CR and DB are one symbol each; a "(" or ")" that does not close a count after a
// symbol is a symbol of its own. Works on code points.
std::vector<ScannedRun> scan_runs(std::string_view pattern) {
    std::vector<ScannedRun> runs;
    std::size_t pos = 0;
    const std::size_t n = pattern.size();
    while (pos < n) {
        const std::size_t start = pos;
        static_cast<void>(support::next_code_point(pattern, pos));  // moves pos past one character
        std::string written(pattern.substr(start, pos - start));
        // Only one-byte characters are upper-cased here. A longer UTF-8 character leaves a zero
        // byte, which cannot match the CR and DB test, and is upper-cased as a whole string
        // further down.
        char up = written.size() == 1 ? support::ascii_upper(written[0]) : '\0';
        char next_up = pos < n ? support::ascii_upper(pattern[pos]) : '\0';
        // The pair is consumed before the repeat count is looked for, so CR and DB take no count:
        // in CR(2) the "(", "2" and ")" become three more runs of their own.
        if ((up == 'C' && next_up == 'R') || (up == 'D' && next_up == 'B')) {
            std::string sym = up == 'C' ? "CR" : "DB";
            runs.push_back({sym, sym, 1});
            pos += 1;
            continue;
        }
        std::string upper_sym = written.size() == 1 ? std::string(1, up) : support::upper(written);
        std::int64_t count = 1;
        if (pos < n && pattern[pos] == '(') {
            // The count reaches to the first ")" whatever lies between, so 9((3) reads the text
            // "(3", which is no number and counts 1. With no ")" left, pos stays on the "(" and
            // the next round scans it as a symbol.
            const std::size_t close = pattern.find(')', pos + 1);
            if (close != std::string_view::npos) {
                count = read_repeat_count(pattern.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
        }
        runs.push_back({std::move(written), std::move(upper_sym), count});
    }
    return runs;
}

// Character positions a symbol occupies.
std::int64_t positions_of(const std::string& sym) {
    // The operational sign, the assumed decimal point and the scaling positions occupy no
    // character of their own. A separately stored sign is added later by calculate_size, not here.
    if (sym == "S" || sym == "V" || sym == "P") return 0;
    if (sym == "CR" || sym == "DB") return 2;
    return 1;
}

// The comparison is exact, so callers pass the upper-cased form of a symbol and upper-case sets.
bool is_one_of(const std::string& sym, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), sym) != set.end();
}

// Nines split at the first V, the assumed decimal point. has_nine is kept apart from the counts
// because 9(0) holds a nine yet adds no digit.
struct NineCounts {
    std::int64_t before_v = 0;
    std::int64_t after_v = 0;
    bool has_nine = false;
    std::int64_t total() const { return saturating_add(before_v, after_v); }
};

// S9(5)V99 gives 5 before the V and 2 after it. Only nines are counted, so P and editing symbols
// do not add digits here.
NineCounts count_nines(const std::vector<ScannedRun>& runs) {
    NineCounts counts;
    bool seen_v = false;
    for (const auto& run : runs) {
        if (run.upper == "V") seen_v = true;
        if (run.upper != "9") continue;
        counts.has_nine = true;
        auto& slot = seen_v ? counts.after_v : counts.before_v;
        slot = saturating_add(slot, run.count);
    }
    return counts;
}

// Each run adds its width times its count: S9(3)CR gives 0 + 3 + 2 = 5.
std::int64_t count_positions(const std::vector<ScannedRun>& runs) {
    std::int64_t size = 0;
    for (const auto& run : runs) size = saturating_add(size, saturating_mul(positions_of(run.upper), run.count));
    return size;
}

// Removes every parenthesised group that holds no parenthesis itself.
std::string without_groups(std::string_view text) {
    // A single pass, so 9(3)V9(2) becomes 9V9, while ((2)) keeps its outer pair and becomes ().
    // What remains lets validate_pattern see parentheses that did not form a simple group.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '(') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '(' && text[j] != ')') ++j;
            if (j < text.size() && text[j] == ')') {
                i = j + 1;
                continue;
            }
            // The "(" opens no simple group. The text up to the next parenthesis is kept, and
            // scanning resumes on that parenthesis because it may open a group itself: 9((2)
            // becomes 9( after the inner group is dropped.
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

// The text is passed over once, so a match formed by a removal stays: taking CR out of CCRR leaves
// CR. The searched text must not be empty, since the position would then stop advancing.
std::string remove_all(std::string text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// An absent value is written as an explicit JSON null, which lets callers keep the key in the
// object.
Json optional_json(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// A field value, or "no value" for an absent one (of a std::optional or an OptionalBox).
template <class Optional>
FieldValue optional_field(const Optional& value) {
    return value ? FieldValue(*value) : FieldValue(std::monostate{});
}
// A null node becomes the empty alternative of FieldValue, so a reader can tell "no node" without
// testing a pointer.
FieldValue node_field(const NodePtr& node) { return node ? FieldValue(node) : FieldValue(std::monostate{}); }

// Max occurrences of an OCCURS node for sizing: absent, 0 or less counts 1.
std::int64_t occurs_factor(const std::shared_ptr<OccursClause>& occurs) {
    // The minimum plays no part: OCCURS 1 TO 50 reserves room for 50.
    if (!occurs || !occurs->max_times || *occurs->max_times <= 0) return 1;
    return *occurs->max_times;
}

// Guards the recursive walks over data entries (virtual, so derived entries see their own
// versions) against trees deeper than COBOL allows or linked into a cycle.
class DepthGuard {
public:
    // The destructor does not run for an object whose constructor throws, so the count is taken
    // back by hand before throwing. Otherwise each refused tree would leave this thread's counter
    // one too high.
    DepthGuard() {
        if (++depth() > CobolDataItem::MAX_DEPTH) {
            --depth();
            throw std::length_error("data description entries nest deeper than " +
                                    std::to_string(CobolDataItem::MAX_DEPTH) + " levels");
        }
    }
    // Runs on normal return and while an exception unwinds, so the counter is back at its starting
    // value once the outermost walk ends.
    ~DepthGuard() { --depth(); }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    static std::size_t& depth() {
        thread_local std::size_t value = 0;  // each thread parses on its own
        return value;
    }
};

}  // namespace

// ------------------------------------------------------------------ PictureClause

struct PictureClause::Analysis {
    // The part of a clause that depends on its string alone, without location or other node data.
    // A new derived field has to be added here and in copy_analysis, or a clause built from a
    // remembered result would miss it.
    std::optional<std::int64_t> size, integer_digits, decimal_digits, total_digits;
    bool is_signed, has_scaling_factor;
    std::int64_t scaling_factor;
    bool is_edited, is_numeric_edited, is_alphanumeric_edited, is_valid;
    std::vector<std::string> validation_errors;
    bool double_byte_;
};

// One template serves both directions, from clause to remembered record and back, so the two
// copies cannot drift apart in which fields they carry.
template <class From, class To>
void PictureClause::copy_analysis(const From& from, To& to) {
    to.size = from.size;
    to.integer_digits = from.integer_digits;
    to.decimal_digits = from.decimal_digits;
    to.total_digits = from.total_digits;
    to.is_signed = from.is_signed;
    to.has_scaling_factor = from.has_scaling_factor;
    to.scaling_factor = from.scaling_factor;
    to.is_edited = from.is_edited;
    to.is_numeric_edited = from.is_numeric_edited;
    to.is_alphanumeric_edited = from.is_alphanumeric_edited;
    to.is_valid = from.is_valid;
    to.validation_errors = from.validation_errors;
    to.double_byte_ = from.double_byte_;
}

PictureClause::PictureClause(std::string pattern_text, SourceLocation location)
    : ASTNode("PictureClause", std::move(location)), pattern(std::move(pattern_text)) {
    set_kind(NodeKind::PICTURE_CLAUSE);
    // A program writes a few pictures many times, and the analysis depends on the string
    // alone: each thread remembers the strings it analysed last (a bounded number).
    constexpr std::size_t REMEMBERED = 4096;
    // Being per thread, the map needs no lock. The key is the string exactly as written, so x(3)
    // and X(3) are analysed and stored separately.
    thread_local std::unordered_map<std::string, Analysis> remembered;
    if (const auto hit = remembered.find(pattern); hit != remembered.end()) {
        // The error messages quote the pattern, and the key is that same pattern, so the copied
        // messages fit this clause too.
        copy_analysis(hit->second, *this);
        return;
    }
    // Parsing comes first and does not depend on validity: a picture that validate_pattern rejects
    // still carries the size and digits worked out for it.
    parse_pattern();
    validate_pattern();
    // A full map is emptied as a whole instead of dropping single entries. This happens before the
    // insertion, so the result just computed is kept and the map holds at most 4096 strings.
    if (remembered.size() >= REMEMBERED) remembered.clear();
    copy_analysis(*this, remembered[pattern]);
}

// Runs keep their counts unexpanded, so the cost depends on the length of the string and not on
// the counts in it. A run with count 0 is still listed.
std::vector<PictureClause::SymbolRun> PictureClause::symbol_runs(std::string_view text) {
    std::vector<SymbolRun> out;
    for (auto& run : scan_runs(text)) out.push_back({std::move(run.upper), run.count});
    return out;
}

// Repeats each symbol as written: 9(3)V9 gives 9, 9, 9, V, 9, and x(2) gives two lower-case x,
// while CR and DB come out in upper case.
std::vector<std::string> PictureClause::expand_symbols(std::string_view text) {
    auto runs = scan_runs(text);
    std::int64_t total = 0;
    for (const auto& run : runs) total = saturating_add(total, run.count);
    // The saturated total is tested before any memory is reserved, so a huge count ends in
    // length_error and not in a huge allocation. This test also bounds the value cast to size_t
    // below.
    if (total > MAX_EXPANDED_SYMBOLS) {
        throw std::length_error("PICTURE '" + std::string(text) + "' expands to more than " +
                                std::to_string(MAX_EXPANDED_SYMBOLS) + " symbols");
    }
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(total));
    for (const auto& run : runs) {
        for (std::int64_t k = 0; k < run.count; ++k) out.push_back(run.written);
    }
    return out;
}

bool PictureClause::is_edited_pattern(std::string_view text) {
    // Remove numeric repeat counts with their parentheses, so 9(10) holds no 0.
    std::string stripped;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '(') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            // Only a non-empty run of ASCII digits closed by ")" is skipped. 9(10)V99 is reduced
            // to 9V99 and is not edited, while 9(10).99 keeps its point and is.
            if (j > i + 1 && j < text.size() && text[j] == ')') {
                i = j + 1;
                continue;
            }
        }
        stripped.push_back(support::ascii_upper(text[i]));
        ++i;
    }
    if (stripped.find_first_of("Z*+-,./$B0") != std::string::npos) return true;
    // CR has to be looked for as a pair because neither of its letters is an editing symbol alone.
    return stripped.find("CR") != std::string::npos || stripped.find("DB") != std::string::npos;
}

// After the sign, scaling and byte-width flags, the first matching case sets the sizes: a single
// run of X, A or N, then an edited picture, then a plain numeric one, then anything else.
void PictureClause::parse_pattern() {
    const auto runs = scan_runs(pattern);
    const std::string up = support::ascii_upper(pattern);

    if (up.find('S') != std::string::npos) is_signed = true;
    if (up.find('P') != std::string::npos) {
        has_scaling_factor = true;
        // Counts add up over all P runs, so 9(3)P(2) gives a factor of 2. The factor says how many
        // P there are, not on which side of the digits they stand.
        std::int64_t factor = 0;
        for (const auto& run : runs) {
            if (run.upper == "P") factor = saturating_add(factor, run.count);
        }
        scaling_factor = factor;
    }

    // Two bytes per position when every position is national or DBCS (N, G, and the B, 0 and /
    // insertions of a national-edited picture).
    bool any_double = false;
    bool only_double = true;
    for (const auto& run : runs) {
        // Runs without storage have no say in the width, so a count of 0 or an S does not decide
        // whether the picture is double-byte. N(3)BN(2) is double-byte, N(2)X is not, and B/B is
        // not because it holds no N or G.
        if (run.count <= 0 || positions_of(run.upper) == 0) continue;
        if (is_one_of(run.upper, {"N", "G"})) {
            any_double = true;
        } else if (!is_one_of(run.upper, {"B", "0", "/"})) {
            only_double = false;
        }
    }
    double_byte_ = any_double && only_double;

    // A single run of X, A or N: the size only.
    if (runs.size() == 1 && is_one_of(runs[0].upper, {"X", "A", "N"})) {
        // X(20) gives size 20 and X(0) gives 0. The digit counts stay absent, which calculate_size
        // reads as no digits.
        size = runs[0].count;
        return;
    }
    if (is_edited_pattern(pattern)) {
        parse_edited_pattern();
        return;
    }

    const NineCounts nines = count_nines(runs);
    bool numeric = !runs.empty();
    bool has_v = false;
    for (const auto& run : runs) {
        if (!is_one_of(run.upper, {"9", "S", "V", "P"})) numeric = false;
        if (run.upper == "V") has_v = true;
    }
    // A picture of just S or P passes the symbol test but has neither nine nor V, so it falls
    // through to the general case. S9(5)V99 gives 5 integer digits, 2 decimal digits and size 7,
    // as S and V take no position.
    if (numeric && (nines.has_nine || has_v)) {
        integer_digits = nines.before_v;
        decimal_digits = nines.after_v;
        total_digits = nines.total();
        size = nines.total();
        return;
    }

    // Everything else: the positions of every symbol, and digits when it holds nines.
    const std::int64_t positions = count_positions(runs);
    // At least one position is assumed, so an empty string or a lone S gets size 1. X(3)9(2) gets
    // size 5, and its two nines are recorded as integer digits below.
    size = positions > 0 ? positions : 1;
    if (nines.has_nine) {
        integer_digits = nines.before_v;
        decimal_digits = nines.after_v;
        total_digits = nines.total();
    }
}

void PictureClause::parse_edited_pattern() {
    const auto runs = scan_runs(pattern);
    is_edited = true;
    // A floating insertion string ($, + or - written more than once) stands for one digit
    // position less than it has symbols: its first symbol is the inserted character.
    std::int64_t dollars = 0, pluses = 0, minuses = 0;
    // The totals need a pass of their own: whether the first $ is a fixed sign or starts a
    // floating string is known only after the whole picture has been seen.
    for (const auto& run : runs) {
        if (run.upper == "$") dollars = saturating_add(dollars, run.count);
        if (run.upper == "+") pluses = saturating_add(pluses, run.count);
        if (run.upper == "-") minuses = saturating_add(minuses, run.count);
    }
    bool first_dollar = true, first_plus = true, first_minus = true;

    std::int64_t counted_size = 0, integer = 0, decimal = 0;
    bool seen_decimal = false;
    bool has_alpha = false;
    // Digits go to the integer part until a V or decimal point has been met, and to the decimal
    // part from then on.
    auto add_digits = [&](std::int64_t n) {
        auto& slot = seen_decimal ? decimal : integer;
        slot = saturating_add(slot, n);
    };
    auto floating = [&](std::int64_t total, bool& first, std::int64_t n) {
        // A symbol written once in the whole picture is a fixed sign and adds no digit. The
        // deduction of one is made at the first run and not repeated, so $$$$ (four runs of 1) and
        // $(4) both give 3 digits.
        if (n <= 0 || total < 2) return;
        add_digits(first ? n - 1 : n);
        first = false;
    };
    for (const auto& run : runs) {
        const std::string& sym = run.upper;
        const std::int64_t n = run.count;
        // Every symbol adds to the size, including commas, points and the leading sign. $$,$$9.99
        // has size 9, with 3 + 1 integer digits and 2 decimal digits.
        counted_size = saturating_add(counted_size, saturating_mul(positions_of(sym), n));
        if (sym == "V") {
            seen_decimal = true;
        } else if (is_one_of(sym, {"X", "A", "N", "G"})) {
            // A count of 0 means the symbol is not really present, so it does not make the picture
            // alphanumeric; the decimal point below is treated the same way.
            if (n > 0) has_alpha = true;
        } else if (sym == ".") {
            if (n > 0) seen_decimal = true;
        } else if (is_one_of(sym, {"9", "Z", "*"})) {
            add_digits(n);
        } else if (sym == "$") {
            floating(dollars, first_dollar, n);
        } else if (sym == "+") {
            floating(pluses, first_plus, n);
        } else if (sym == "-") {
            floating(minuses, first_minus, n);
        }
    }
    size = counted_size;
    // Digit counts are left absent for an alphanumeric-edited picture even when it holds nines:
    // XX/99 gets size 5 and no digits.
    if (has_alpha) {
        is_alphanumeric_edited = true;
    } else {
        is_numeric_edited = true;
        integer_digits = integer;
        decimal_digits = decimal;
        total_digits = saturating_add(integer, decimal);
    }
}

// Collects every problem it finds instead of stopping at the first; a blank picture is the
// exception and gets one message. is_valid is only ever lowered here, so a clean result leaves the
// value it had.
void PictureClause::validate_pattern() {
    if (support::strip_view(pattern).empty()) {
        validation_errors = {"PICTURE clause is empty"};
        is_valid = false;
        return;
    }
    std::vector<std::string> errors;
    const std::string up = support::upper(pattern);
    const std::string quoted = "PICTURE '" + pattern + "'";

    if (std::count(up.begin(), up.end(), '(') != std::count(up.begin(), up.end(), ')')) {
        errors.push_back("unbalanced parentheses in " + quoted);
    }

    // Repeat groups: a "(" ... ")" holding no parenthesis.
    std::size_t i = 0;
    while (i < up.size()) {
        if (up[i] != '(') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < up.size() && up[j] != '(' && up[j] != ')') ++j;
        // No parenthesis follows this "(", so the rest of the string holds no further group.
        if (j >= up.size()) break;
        // An inner "(" restarts the search there, so in 9((2) the group checked is (2).
        if (up[j] == '(') {
            i = j;
            continue;
        }
        const std::string group = up.substr(i + 1, j - i - 1);
        // Rejects X() and X(A) at once; the loop below also rejects counts made of zeros alone,
        // such as X(0) and X(000).
        bool digits = !group.empty() && support::is_decimal_text(group);
        if (digits) {
            bool all_zero = true;
            std::size_t pos = 0;
            // Digits are tested one by one instead of converting the number, so a count of any
            // length is judged without overflow. Going by code points also lets digits outside
            // ASCII be recognised.
            while (pos < group.size()) {
                if (support::digit_value(support::next_code_point(group, pos)) != 0) all_zero = false;
            }
            digits = !all_zero;
        }
        if (!digits) errors.push_back("invalid repeat count '(" + group + ")' in " + quoted);
        // A count needs a symbol directly before it: (3)9 and the second group of 9(2)(3) are
        // reported, and so is a count after a comma or point. One group can earn both this message
        // and the previous one.
        if (i == 0 || std::string_view("(),.").find(up[i - 1]) != std::string_view::npos) {
            errors.push_back("repeat count '(" + group + ")' must follow a picture symbol in " + quoted);
        }
        i = j + 1;
    }

    // Groups are dropped so that the digits of a count are not taken for symbols: 9(3)CR becomes
    // 9CR. CR and DB are then removed because C, R and D are not valid symbols by themselves.
    const std::string skeleton = without_groups(up);
    const std::string core = remove_all(remove_all(skeleton, "CR"), "DB");

    // Parentheses are not in the set, so those left over by without_groups are reported too. 9(3
    // keeps its whole text and yields messages for both "(" and "3" besides the one for imbalance.
    static constexpr std::string_view VALID_SYMBOLS = "ABXSVPZ90/,.+-*$GNE";
    std::vector<char32_t> invalid;
    std::size_t pos = 0;
    while (pos < core.size()) {
        char32_t c = support::next_code_point(core, pos);
        // The range test must come before the cast: U+0139 cut down to one byte would be 0x39, the
        // digit 9, and pass as valid.
        if (c < 0x80 && VALID_SYMBOLS.find(static_cast<char>(c)) != std::string_view::npos) continue;
        invalid.push_back(c);
    }
    // Sorting brings duplicates together for unique, so each bad character is reported once, in
    // code point order: 9Q?Q names "?" and then "Q".
    std::sort(invalid.begin(), invalid.end());
    invalid.erase(std::unique(invalid.begin(), invalid.end()), invalid.end());
    for (char32_t c : invalid) errors.push_back("invalid character '" + support::encode_utf8(c) + "' in " + quoted);

    // These counts look at symbols as written, with repeat groups already gone, so V(2) counts as
    // one V here.
    const auto v_count = std::count(skeleton.begin(), skeleton.end(), 'V');
    const auto point_count = std::count(skeleton.begin(), skeleton.end(), '.');
    const auto s_count = std::count(skeleton.begin(), skeleton.end(), 'S');
    if (v_count > 1) errors.push_back(quoted + " has more than one 'V'");
    if (v_count > 0 && point_count > 0) errors.push_back(quoted + " cannot contain both 'V' and a decimal point");
    if (point_count > 1) errors.push_back(quoted + " has more than one decimal point");
    // The test for the leftmost place reads the first character, which exists because one S has
    // been counted. S9(4) passes and 9S is reported.
    if (s_count > 1) {
        errors.push_back(quoted + " has more than one 'S'");
    } else if (s_count == 1 && skeleton.front() != 'S') {
        errors.push_back("'S' must be the leftmost symbol in " + quoted);
    }

    if (!errors.empty()) {
        validation_errors = std::move(errors);
        is_valid = false;
    }
}

}  // namespace ferrowick::models

namespace ferrowick::models {

// Every key is written each time, with null for a size or digit count that is absent. The
// double-byte flag is not part of the output.
Json PictureClause::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["pattern"] = pattern;
    out["size"] = optional_json(size);
    out["integer_digits"] = optional_json(integer_digits);
    out["decimal_digits"] = optional_json(decimal_digits);
    out["total_digits"] = optional_json(total_digits);
    out["is_signed"] = is_signed;
    out["has_scaling_factor"] = has_scaling_factor;
    out["scaling_factor"] = scaling_factor;
    out["is_edited"] = is_edited;
    out["is_numeric_edited"] = is_numeric_edited;
    out["is_alphanumeric_edited"] = is_alphanumeric_edited;
    out["is_valid"] = is_valid;
    out["validation_errors"] = validation_errors;
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    return out;
}

// ------------------------------------------------------------------ OccursClause

OccursClause::OccursClause(SourceLocation location) : ASTNode("OccursClause", std::move(location)) { set_kind(NodeKind::OCCURS_CLAUSE); }

// OCCURS 5 gives 5 and OCCURS 1 TO 50 gives 50. If only the minimum is set the result is absent.
std::optional<std::int64_t> OccursClause::times() const {
    if (min_times == max_times) return min_times;
    return max_times;
}

// Equal bounds are what marks a fixed table. An earlier depending_on is left as it is.
void OccursClause::set_fixed_occurs(std::int64_t count) {
    min_times = count;
    max_times = count;
}

void OccursClause::set_variable_occurs(std::int64_t min_count, std::int64_t max_count, std::string depending) {
    min_times = min_count;
    max_times = max_count;
    depending_on = std::move(depending);
}

// Sets the single name without adding it to index_names; add_index_name is the call that keeps the
// two in step.
void OccursClause::set_indexed_by(std::string index_name) { indexed_by = std::move(index_name); }

void OccursClause::add_index_name(std::string index_name) {
    // The list takes a copy because the next line may move the name away. indexed_by keeps the
    // first name given, while index_names collects all added here, in order.
    index_names.push_back(index_name);
    if (!indexed_by) indexed_by = std::move(index_name);
}

void OccursClause::add_key_clause(std::string_view direction, std::vector<std::string> keys) {
    // The direction is stored in upper case, so readers can compare it without regard to how the
    // source was written.
    key_clauses.push_back({support::upper(direction), std::move(keys)});
}

Json OccursClause::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["min_times"] = optional_json(min_times);
    out["max_times"] = optional_json(max_times);
    out["depending_on"] = optional_json(depending_on);
    out["indexed_by"] = optional_json(indexed_by);
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    // Index names and key clauses appear only when there are some, unlike the keys above, which
    // are written as null when absent.
    if (!index_names.empty()) out["index_names"] = index_names;
    if (!key_clauses.empty()) {
        Json list = Json::array();
        for (const auto& clause : key_clauses) {
            Json entry = Json::object();
            entry["direction"] = clause.direction;
            entry["keys"] = clause.keys;
            list.push_back(std::move(entry));
        }
        out["key_clauses"] = std::move(list);
    }
    return out;
}

// ------------------------------------------------------------------ ConditionNameItem / RenamesItem

ConditionNameItem::ConditionNameItem(std::string item_name, SourceLocation location)
    : ASTNode("ConditionNameItem", std::move(location)), name(std::move(item_name)) { set_kind(NodeKind::CONDITION_NAME_ITEM); }

// Values are kept as text in the order added, duplicates included.
void ConditionNameItem::add_value(std::string value) { values.push_back(std::move(value)); }

Json ConditionNameItem::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["name"] = name;
    out["values"] = values;
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    return out;
}

RenamesItem::RenamesItem(std::string item_name, std::string from, SourceLocation location,
                         std::optional<std::string> through)
    : ASTNode("RenamesItem", std::move(location)),
      name(std::move(item_name)),
      renames_from(std::move(from)),
      renames_through(std::move(through)) { set_kind(NodeKind::RENAMES_ITEM); }

Json RenamesItem::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["name"] = name;
    out["renames_from"] = renames_from;
    // Null here means a RENAMES of one item, with no THROUGH part.
    out["renames_through"] = optional_json(renames_through);
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    return out;
}

// ------------------------------------------------------------------ CobolDataItem

CobolDataItem::CobolDataItem(std::string item_name, std::int64_t item_level, SourceLocation location)
    : ASTNode("DataItem", std::move(location)), name(std::move(item_name)), level(item_level) {
    set_kind(NodeKind::COBOL_DATA_ITEM);
    // Worked out once from the name passed in; changing the name afterwards does not refresh the
    // flag.
    is_filler = support::upper_equals(name, "FILLER");
}

void CobolDataItem::set_picture_clause(std::shared_ptr<PictureClause> picture) {
    // The check precedes any change, so a refused call leaves the entry as it was.
    if (!picture) throw std::invalid_argument("CobolDataItem::set_picture_clause: the node is null");
    // The node is held twice, as picture_clause for direct use and among the children for tree
    // walks. The copy has to be made before the pointer is moved into add_child.
    picture_clause = picture;
    add_child(std::move(picture));
}

// Stored as written; calculate_size upper-cases it before comparing.
void CobolDataItem::set_usage(std::string usage_text) { usage = std::move(usage_text); }

void CobolDataItem::set_value_clause(std::string value) { value_clause = std::move(value); }

void CobolDataItem::set_occurs_clause(std::shared_ptr<OccursClause> occurs) {
    if (!occurs) throw std::invalid_argument("CobolDataItem::set_occurs_clause: the node is null");
    // Held both as occurs_clause and as a child, in the same way as the picture.
    occurs_clause = occurs;
    add_child(std::move(occurs));
}

void CobolDataItem::set_redefines(std::string redefines_item) { redefines = std::move(redefines_item); }

// Direct child entries in source order, skipping pictures, OCCURS nodes, condition names and
// RENAMES. The list is built anew on each call and shares ownership of the entries.
std::vector<std::shared_ptr<CobolDataItem>> CobolDataItem::data_children() const {
    std::vector<std::shared_ptr<CobolDataItem>> out;
    for (const auto& child : children) {
        if (auto item = node_cast<CobolDataItem>(child)) out.push_back(std::move(item));
    }
    return out;
}

std::vector<std::shared_ptr<ConditionNameItem>> CobolDataItem::condition_names() const {
    std::vector<std::shared_ptr<ConditionNameItem>> out;
    for (const auto& child : children) {
        if (auto item = node_cast<ConditionNameItem>(child)) out.push_back(std::move(item));
    }
    return out;
}

namespace {
// Looks at raw pointers and stops at the first match, which avoids building the list of
// data_children just to learn whether it is empty.
bool has_data_child(const CobolDataItem& item) {
    return std::any_of(item.children.begin(), item.children.end(),
                       [](const NodePtr& child) { return node_cast<CobolDataItem>(child.get()) != nullptr; });
}
}  // namespace

// Not the opposite of is_elementary_item: an entry with both a picture and child entries, or with
// neither, is neither group nor elementary.
bool CobolDataItem::is_group_item() const { return !picture_clause && has_data_child(*this); }

bool CobolDataItem::is_elementary_item() const { return picture_clause && !has_data_child(*this); }

std::vector<std::shared_ptr<CobolDataItem>> CobolDataItem::get_elementary_items() const {
    DepthGuard guard;
    std::vector<std::shared_ptr<CobolDataItem>> out;
    if (is_elementary_item()) {
        // shared_from_this hands out another owner of this same node, so the entry must already be
        // held by a shared_ptr. The const cast is needed because this method is const while the
        // list holds modifiable entries.
        out.push_back(std::static_pointer_cast<CobolDataItem>(std::const_pointer_cast<ASTNode>(shared_from_this())));
        return out;
    }
    // An entry without picture or child entries adds nothing, since this loop then has nothing to
    // visit.
    for (const auto& child : data_children()) {
        auto leaves = child->get_elementary_items();
        out.insert(out.end(), std::make_move_iterator(leaves.begin()), std::make_move_iterator(leaves.end()));
    }
    return out;
}

std::vector<std::shared_ptr<CobolDataItem>> CobolDataItem::get_all_children() const {
    DepthGuard guard;
    std::vector<std::shared_ptr<CobolDataItem>> out;
    for (const auto& child : data_children()) {
        // Each child is placed before its own descendants, so the list follows source order. The
        // entry itself is not included.
        out.push_back(child);
        auto below = child->get_all_children();
        out.insert(out.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    }
    return out;
}

// Gives bytes for all occurrences of this entry. Each level multiplies by its own OCCURS alone, so
// nested tables multiply up through the recursion.
std::int64_t CobolDataItem::calculate_size() const {
    DepthGuard guard;
    const std::string use = support::upper(usage);
    const std::int64_t occurs = occurs_factor(occurs_clause);

    // A group's USAGE describes its members, which are sized below; only an elementary entry
    // takes the fixed size of its usage.
    const bool data_children_present = has_data_child(*this);
    // These usages need no picture, so they are settled before the elementary test: COMP-2 with
    // OCCURS 10 gives 80 bytes.
    if (!data_children_present) {
        if (use == "POINTER" || use == "FUNCTION-POINTER" || use == "INDEX") return saturating_mul<std::int64_t>(4, occurs);
        if (use == "PROCEDURE-POINTER") return saturating_mul<std::int64_t>(8, occurs);
        if (use == "COMP-1" || use == "COMPUTATIONAL-1") return saturating_mul<std::int64_t>(4, occurs);
        if (use == "COMP-2" || use == "COMPUTATIONAL-2") return saturating_mul<std::int64_t>(8, occurs);
    }

    if (is_elementary_item()) {
        const PictureClause& pic = *picture_clause;
        std::int64_t base = pic.size.value_or(0);
        const std::int64_t digits = pic.total_digits.value_or(0);
        if (use == "COMP-3" || use == "COMPUTATIONAL-3" || use == "PACKED-DECIMAL") {
            // Two digits share a byte and the sign takes a half byte: S9(5) needs 5 / 2 + 1 = 3
            // bytes, S9(7)V99 with 9 digits needs 5. Without digits the picture size stands.
            if (digits > 0) base = digits / 2 + 1;
        } else if (use == "BINARY" || use == "COMP" || use == "COMPUTATIONAL" || use == "COMP-4" ||
                   use == "COMPUTATIONAL-4" || use == "COMP-5" || use == "COMPUTATIONAL-5") {
            // Storage goes by digit count in steps: 9(4) takes 2 bytes, 9(9) takes 4 and 9(10)
            // takes 8.
            if (digits > 0) base = digits <= 4 ? 2 : digits <= 9 ? 4 : 8;
        } else {
            const bool national = use == "NATIONAL" || use == "DISPLAY-1" || pic.is_double_byte();
            // The picture size counts characters, and a national or DBCS character takes two
            // bytes, so N(5) gives 10.
            if (national) base = saturating_mul<std::int64_t>(base, 2);
            // A sign normally shares a digit's byte. With SEPARATE it has a character of its own,
            // so S9(4) takes 5 bytes, or 10 when national.
            if (pic.is_signed && sign_clause && support::upper(*sign_clause).find("SEPARATE") != std::string::npos) {
                base = saturating_add<std::int64_t>(base, national ? 2 : 1);
            }
        }
        return saturating_mul(base, occurs);
    }

    if (is_group_item()) {
        // An entry and its redefinitions share one storage area, as large as the largest of
        // them. A redefinition whose entry is not among the earlier members adds nothing.
        struct Area {
            std::string name;  // upper case
            std::int64_t size;
        };
        std::vector<Area> areas;
        for (const auto& child : data_children()) {
            // The child's own OCCURS is already included in this size.
            const std::int64_t size = child->calculate_size();
            // An ordinary member opens a new area. With A X(4), B REDEFINES A X(10) and C X(2),
            // the areas are A, widened to 10, and C with 2, which makes 12.
            if (!child->redefines || child->redefines->empty()) {
                areas.push_back({support::upper(child->name), size});
                continue;
            }
            const std::vector<std::string> words = support::split(*child->redefines);  // NAME [OF group]
            if (words.empty()) continue;
            const std::string target = support::upper(words.front());
            // Searched from the end, so when a name occurs more than once the nearest earlier
            // member is the one redefined.
            const auto area = std::find_if(areas.rbegin(), areas.rend(), [&](const Area& a) { return a.name == target; });
            if (area != areas.rend()) area->size = std::max(area->size, size);
        }
        std::int64_t total = 0;
        for (const Area& area : areas) total = saturating_add(total, area.size);
        return saturating_mul(total, occurs);
    }
    // Left over are entries with neither picture nor child entries, and those with both; they
    // count as no storage of their own.
    return 0;
}

Json CobolDataItem::to_dict() const {
    // The guard also covers the calculate_size call below, which uses the same counter, so writing
    // a chain of n entries reaches depth n + 1.
    DepthGuard guard;
    Json out = Json::object();
    out["node_type"] = node_type();
    out["name"] = name;
    out["level"] = level;
    out["usage"] = usage;
    out["is_filler"] = is_filler;
    out["is_group_item"] = is_group_item();
    out["is_elementary_item"] = is_elementary_item();
    // This walks the whole subtree again at every level, so the cost of writing a tree grows with
    // its depth as well as its size.
    out["calculated_size"] = calculate_size();
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    if (picture_clause) out["picture_clause"] = picture_clause->to_dict();
    // From here on a key is written only when it has something to say: empty text is left out like
    // absent text, and a missing flag means false.
    if (value_clause && !value_clause->empty()) out["value_clause"] = *value_clause;
    if (occurs_clause) out["occurs_clause"] = occurs_clause->to_dict();
    if (sign_clause && !sign_clause->empty()) out["sign_clause"] = *sign_clause;
    if (synchronized) out["synchronized"] = true;
    if (justified) out["justified"] = true;
    if (blank_when_zero) out["blank_when_zero"] = true;
    if (is_external) out["is_external"] = true;
    if (is_global) out["is_global"] = true;
    if (redefines && !redefines->empty()) out["redefines"] = *redefines;
    Json kids = Json::array();
    Json conditions = Json::array();
    Json renames = Json::array();  // the level-66 entries of a record
    // Children are sorted into three lists by node type, keeping their order within each. The
    // picture and OCCURS nodes are children as well but match none of the tests, so they are not
    // written twice.
    for (const auto& child : children) {
        if (node_cast<CobolDataItem>(child.get()) != nullptr) {
            kids.push_back(child->to_dict());
        } else if (node_cast<ConditionNameItem>(child.get()) != nullptr) {
            conditions.push_back(child->to_dict());
        } else if (node_cast<RenamesItem>(child.get()) != nullptr) {
            renames.push_back(child->to_dict());
        }
    }
    if (!kids.empty()) out["children"] = std::move(kids);
    if (!conditions.empty()) out["condition_names"] = std::move(conditions);
    if (!renames.empty()) out["renames_items"] = std::move(renames);
    return out;
}

// ------------------------------------------------------------------ fields by name

std::optional<FieldValue> PictureClause::field(std::string_view field_name) const {
    // A known field without a value returns a FieldValue holding monostate, which differs from an
    // empty optional. Names not matched here are passed to ASTNode::field.
    if (field_name == "pattern") return pattern;
    if (field_name == "size") return optional_field(size);
    if (field_name == "integer_digits") return optional_field(integer_digits);
    if (field_name == "decimal_digits") return optional_field(decimal_digits);
    if (field_name == "total_digits") return optional_field(total_digits);
    if (field_name == "is_signed") return is_signed;
    if (field_name == "has_scaling_factor") return has_scaling_factor;
    if (field_name == "scaling_factor") return scaling_factor;
    if (field_name == "is_edited") return is_edited;
    if (field_name == "is_numeric_edited") return is_numeric_edited;
    if (field_name == "is_alphanumeric_edited") return is_alphanumeric_edited;
    if (field_name == "is_valid") return is_valid;
    if (field_name == "validation_errors") return validation_errors;
    return ASTNode::field(field_name);
}

std::optional<FieldValue> OccursClause::field(std::string_view field_name) const {
    if (field_name == "min_times") return optional_field(min_times);
    if (field_name == "max_times") return optional_field(max_times);
    // Not a stored field: it is computed from the two bounds on each request.
    if (field_name == "times") return optional_field(times());
    if (field_name == "depending_on") return optional_field(depending_on);
    if (field_name == "indexed_by") return optional_field(indexed_by);
    if (field_name == "index_names") return index_names;
    // Taken from to_dict so both give the key clauses in the same JSON shape; the empty array
    // covers the case where to_dict leaves the key out.
    if (field_name == "key_clauses") return to_dict().value("key_clauses", Json::array());
    return ASTNode::field(field_name);
}

std::optional<FieldValue> ConditionNameItem::field(std::string_view field_name) const {
    if (field_name == "name") return name;
    if (field_name == "values") return values;
    return ASTNode::field(field_name);
}

std::optional<FieldValue> RenamesItem::field(std::string_view field_name) const {
    if (field_name == "name") return name;
    if (field_name == "renames_from") return renames_from;
    // An absent THROUGH name is reported as a known field without a value.
    if (field_name == "renames_through") return optional_field(renames_through);
    return ASTNode::field(field_name);
}

std::optional<FieldValue> CobolDataItem::field(std::string_view field_name) const {
    if (field_name == "name") return name;
    if (field_name == "level") return level;
    if (field_name == "picture_clause") return node_field(picture_clause);
    if (field_name == "usage") return usage;
    // Two names lead to the same stored text.
    if (field_name == "value_clause" || field_name == "initial_value") return optional_field(value_clause);
    if (field_name == "occurs_clause") return node_field(occurs_clause);
    if (field_name == "redefines") return optional_field(redefines);
    if (field_name == "is_filler") return is_filler;
    if (field_name == "sign_clause") return optional_field(sign_clause);
    if (field_name == "synchronized") return synchronized;
    if (field_name == "justified") return justified;
    if (field_name == "blank_when_zero") return blank_when_zero;
    if (field_name == "is_external") return is_external;
    if (field_name == "is_global") return is_global;
    return ASTNode::field(field_name);
}

void update_cobol_data_item_placeholder() {}

}  // namespace ferrowick::models
