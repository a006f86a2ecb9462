#pragma once
// Regular expressions: a PCRE2 wrapper (8-bit, UTF and UCP, so \d \w \b and case-insensitive
// matching are Unicode-aware). Patterns are compiled once (with JIT when available); a match
// limit keeps hostile input from hanging a match. Usual use:
//
//     static const Regex re(R"(^\s*(\d+)\s+(?P<name>\w+))");
//     if (auto m = re.search(line)) { auto digits = m->group(1); ... }
//
// Semantics that differ from plain PCRE2, chosen to match the library's design texts:
// - `$` matches only at the very end of the subject (DOLLAR_ENDONLY) unless MULTILINE is set;
// - `\s` / `\S` (also inside [...]) mean our white space (`support::is_space`): category Zs,
//   U+0009..U+000D, U+001C..U+001F, U+0085, U+2028, U+2029;
// - newline (for `.` and MULTILINE ^ $) is LF only;
// - invalid UTF-8 in a subject never matches any pattern character but is not an error;
// - when the match limit is hit the call reports no match and logs a warning on the logger
//   "ferrowick.support.regex".
// Positions are byte offsets; `Match::start_cp` / `end_cp` give code-point positions.
// A Match views the subject: keep the subject alive while using it (temporary std::string
// subjects are rejected at compile time).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ferrowick::support {

enum class RegexFlags : unsigned {
    NONE = 0,
    IGNORECASE = 1u << 0,  ///< Unicode case-insensitive matching
    MULTILINE = 1u << 1,   ///< ^ and $ also at line starts / before LF
    DOTALL = 1u << 2,      ///< `.` also matches LF
    VERBOSE = 1u << 3,     ///< extended syntax: blanks ignored, # comments
};
constexpr RegexFlags operator|(RegexFlags a, RegexFlags b) noexcept {
    return static_cast<RegexFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_flag(RegexFlags set, RegexFlags flag) noexcept {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

/// A pattern that does not compile. `what()` carries PCRE2's message and the offset.
class RegexError : public std::invalid_argument {
public:
    RegexError(const std::string& message, std::size_t offset)
        : std::invalid_argument(message), offset_(offset) {}
    /// Byte offset in the (rewritten) pattern where compilation failed.
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

namespace detail {
struct RegexImpl;
template <class T>
inline constexpr bool is_temporary_string_v =
    std::is_same_v<std::remove_cvref_t<T>, std::string> && !std::is_lvalue_reference_v<T>;
}  // namespace detail

/// One successful match. Group 0 is the whole match.
class Match {
public:
    /// Text of group `n`: nullopt when the group did not take part in the match (different from
    /// an empty match). Throws std::out_of_range for a group number the pattern lacks.
    std::optional<std::string_view> group(std::size_t n = 0) const;
    /// Text of a named group. Throws std::out_of_range for an unknown name.
    std::optional<std::string_view> group(std::string_view name) const;
    /// Group text, or `fallback` when the group did not take part.
    std::string_view group_or(std::size_t n, std::string_view fallback) const;
    std::string_view group_or(std::string_view name, std::string_view fallback) const;
    /// Whether group `n` / `name` took part in the match.
    bool matched(std::size_t n) const;
    bool matched(std::string_view name) const;
    /// Groups 1..group_count().
    std::vector<std::optional<std::string_view>> groups() const;
    /// Named groups in the order of their numbers.
    std::vector<std::pair<std::string, std::optional<std::string_view>>> groupdict() const;
    std::size_t group_count() const noexcept;

    /// Byte offsets of group `n` in the subject; npos-like SIZE_MAX when the group did not take
    /// part (check `matched` first).
    std::size_t start(std::size_t n = 0) const;
    std::size_t end(std::size_t n = 0) const;
    std::size_t start(std::string_view name) const;
    std::size_t end(std::string_view name) const;
    /// Code-point positions of group `n` in the subject (counted from the subject's start).
    std::size_t start_cp(std::size_t n = 0) const;
    std::size_t end_cp(std::size_t n = 0) const;

    std::string_view subject() const noexcept { return subject_; }
    /// Highest-numbered group that took part, 0 when none.
    std::size_t lastindex() const noexcept;

    /// Expands a replacement template against this match (see Regex::sub).
    std::string expand(std::string_view replacement) const;

private:
    friend class Regex;
    Match(std::shared_ptr<const detail::RegexImpl> re, std::string_view subject, std::vector<std::size_t> offsets)
        : re_(std::move(re)), subject_(subject), offsets_(std::move(offsets)) {}
    std::size_t index_of(std::string_view name) const;
    void check(std::size_t n) const;

    std::shared_ptr<const detail::RegexImpl> re_;
    std::string_view subject_;
    std::vector<std::size_t> offsets_;  // 2 per group: start, end (SIZE_MAX when unset)
};

struct SubResult {
    std::string text;
    std::size_t count = 0;
};

class Regex {
public:
    /// Compiles `pattern`; throws RegexError when it is not valid.
    explicit Regex(std::string_view pattern, RegexFlags flags = RegexFlags::NONE);

    /// First match at or after byte `start`. `^` (without MULTILINE) still means the subject's
    /// start, as in Python's `pattern.search(s, pos)`. Throws std::out_of_range when
    /// `start > subject.size()`.
    std::optional<Match> search(std::string_view subject, std::size_t start = 0) const;
    /// Match anchored at byte `start`.
    std::optional<Match> match(std::string_view subject, std::size_t start = 0) const;
    /// Match that must span from `start` to the end of the subject.
    std::optional<Match> fullmatch(std::string_view subject, std::size_t start = 0) const;
    /// All non-overlapping matches from left to right (an empty match may follow a non-empty one
    /// directly, as in Python 3.7+).
    std::vector<Match> finditer(std::string_view subject) const;
    /// Python `findall` for patterns with at most one group: the whole matches, or the texts of
    /// group 1 (empty when it did not take part).
    std::vector<std::string> findall(std::string_view subject) const;
    /// Python `findall` for any number of groups: per match, groups 1..n (absent -> empty).
    std::vector<std::vector<std::string>> findall_groups(std::string_view subject) const;

    /// Replaces up to `count` matches (0: all). The replacement is a Python-style template:
    /// \1 .. \99 and \g<n> / \g<name> insert groups (absent groups insert nothing), \n \t \r
    /// \f \v \a \b \\ and octal escapes are characters; other backslashes stay literal, except
    /// that an unknown escape of an ASCII letter throws RegexError.
    std::string sub(std::string_view subject, std::string_view replacement, std::size_t count = 0) const;
    std::string sub(std::string_view subject, const std::function<std::string(const Match&)>& replace,
                    std::size_t count = 0) const;
    SubResult subn(std::string_view subject, std::string_view replacement, std::size_t count = 0) const;
    SubResult subn(std::string_view subject, const std::function<std::string(const Match&)>& replace,
                   std::size_t count = 0) const;

    /// Python `re.split`: the parts between matches, with the groups' texts between them when the
    /// pattern has groups (absent groups give empty texts); at most `maxsplit` splits (0: all).
    std::vector<std::string> split(std::string_view subject, std::size_t maxsplit = 0) const;

    const std::string& pattern() const noexcept;
    RegexFlags flags() const noexcept;
    std::size_t group_count() const noexcept;
    /// Number of a named group, nullopt when there is none.
    std::optional<std::size_t> group_index(std::string_view name) const;

    /// `text` with every regex metacharacter escaped (Python `re.escape`).
    static std::string escape(std::string_view text);

    /// Upper bound on PCRE2's internal work per match call (default 5,000,000).
    static void set_match_limit(std::uint32_t limit) noexcept;
    static std::uint32_t match_limit() noexcept;

    // Matching a temporary std::string would leave the Match viewing freed memory.
    template <class S>
        requires detail::is_temporary_string_v<S>
    std::optional<Match> search(S&&, std::size_t = 0) const = delete;
    template <class S>
        requires detail::is_temporary_string_v<S>
    std::optional<Match> match(S&&, std::size_t = 0) const = delete;
    template <class S>
        requires detail::is_temporary_string_v<S>
    std::optional<Match> fullmatch(S&&, std::size_t = 0) const = delete;
    template <class S>
        requires detail::is_temporary_string_v<S>
    std::vector<Match> finditer(S&&) const = delete;

private:
    enum class Anchor { NONE, START, BOTH };
    std::optional<Match> run(std::string_view subject, std::size_t start, Anchor anchor,
                             std::uint32_t options = 0) const;
    template <class Replace>
    SubResult sub_impl(std::string_view subject, Replace&& replace, std::size_t count) const;

    std::shared_ptr<const detail::RegexImpl> impl_;
};

}  // namespace ferrowick::support
