/*
 * Gives Python-style regular expressions on top of PCRE2. A pattern is first rewritten into PCRE2
 * syntax, then compiled into an implementation object, to which anchored variants are added on
 * demand. Searching, iterating, splitting and substituting all go through one matching routine,
 * which works on per-thread scratch memory and copies the group offsets into a result object
 * before it returns. Replacement templates are parsed into pieces against the regex and then
 * applied to each match. Offsets are in bytes of the subject unless a method converts them to code
 * points.
 */
#include "ferrowick/support/regex.h"

// Must be defined before pcre2.h is included: it maps the generic pcre2_ names to the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "ferrowick/support/integers.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace detail {

struct RegexImpl {
    std::string pattern;
    RegexFlags flags = RegexFlags::NONE;
    std::string compiled_pattern;  // after the rewrites below
    std::uint32_t compile_options = 0;
    pcre2_code* code = nullptr;
    std::size_t group_count = 0;
    std::vector<std::pair<std::string, std::size_t>> names;  // by group number

    // JIT does not honour PCRE2_ANCHORED / PCRE2_ENDANCHORED at match time, so anchored
    // variants are compiled (and JIT-compiled) on first use of `match` / `fullmatch`.
    mutable std::once_flag anchored_once;
    mutable pcre2_code* anchored = nullptr;
    mutable std::once_flag full_once;
    mutable pcre2_code* full = nullptr;

    RegexImpl() = default;
    RegexImpl(const RegexImpl&) = delete;
    RegexImpl& operator=(const RegexImpl&) = delete;
    ~RegexImpl() {
        pcre2_code_free(code);
        pcre2_code_free(anchored);
        pcre2_code_free(full);
    }
};

}  // namespace detail

namespace {

using detail::RegexImpl;

// Marks a group that took no part in a match. In a template piece the same value marks literal
// text, which works because group numbers are checked against group_count before they are stored.
constexpr std::size_t UNSET = std::numeric_limits<std::size_t>::max();

// A function-local static is initialised on first use, so a regex run during the static
// initialisation of another source file still sees the limit.
std::atomic<std::uint32_t>& match_limit_value() {
    static std::atomic<std::uint32_t> limit{5'000'000};
    return limit;
}

const Logger& log() {
    static const Logger logger = get_logger("ferrowick.support.regex");
    return logger;
}

// Our white space (see support::is_space) as class items, and its complement.
constexpr std::string_view SPACE_ITEMS =
    R"(\x{9}-\x{d}\x{1c}-\x{20}\x{85}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000})";
// Inside [...] a negated set cannot be nested, so \S there needs its complement spelled out range
// by range. A change to SPACE_ITEMS has to be mirrored here, or some character would count as both
// or as neither.
constexpr std::string_view NONSPACE_ITEMS =
    R"(\x{0}-\x{8}\x{e}-\x{1b}\x{21}-\x{84}\x{86}-\x{9f}\x{a1}-\x{167f}\x{1681}-\x{1fff}\x{200b}-\x{2027})"
    R"(\x{202a}-\x{202e}\x{2030}-\x{205e}\x{2060}-\x{2fff}\x{3001}-\x{10ffff})";

bool is_hex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hex_run(std::string_view p, std::size_t at, std::size_t count) noexcept {
    if (at + count > p.size()) return false;
    for (std::size_t k = 0; k < count; ++k) {
        if (!is_hex(p[at + k])) return false;
    }
    return true;
}

// Rewrites the pattern for PCRE2: \s and \S become our white-space class (also inside [...]),
// \Z means the very end (as in Python), \uXXXX and \UXXXXXXXX become \x{...}, and "{,n}"
// becomes "{0,n}". Quoted \Q...\E text, comments and POSIX [:name:] items are left alone.
std::string rewrite_pattern(std::string_view p, bool verbose) {
    std::string out;
    out.reserve(p.size() + 16);
    bool in_class = false;
    std::size_t class_first = 0;  // index where a ']' would still be literal
    std::size_t i = 0;
    const std::size_t n = p.size();
    // One pass from left to right, where each branch consumes its item and continues. An escape is
    // consumed as a pair, so in \\s the second backslash is not taken for the start of \s, and an
    // escaped ] does not end a class.
    while (i < n) {
        const char c = p[i];
        if (c == '\\' && i + 1 < n) {
            const char d = p[i + 1];
            if (d == 'Q') {
                const std::size_t end = p.find("\\E", i + 2);
                const std::size_t stop = end == std::string_view::npos ? n : end + 2;
                out.append(p.substr(i, stop - i));
                i = stop;
                continue;
            }
            if (d == 's') {
                if (in_class) {
                    out.append(SPACE_ITEMS);
                } else {
                    out.push_back('[');
                    out.append(SPACE_ITEMS);
                    out.push_back(']');
                }
            } else if (d == 'S') {
                if (in_class) {
                    out.append(NONSPACE_ITEMS);
                } else {
                    out.append("[^");
                    out.append(SPACE_ITEMS);
                    out.push_back(']');
                }
            } else if (d == 'Z' && !in_class) {
                // PCRE2's own \Z also matches before a final newline; \z does not.
                out.append("\\z");
            } else if (d == 'u' && hex_run(p, i + 2, 4)) {
                out.append("\\x{").append(p.substr(i + 2, 4)).push_back('}');
                i += 6;
                continue;
            } else if (d == 'U' && hex_run(p, i + 2, 8)) {
                out.append("\\x{").append(p.substr(i + 2, 8)).push_back('}');
                i += 10;
                continue;
            } else {
                out.push_back(c);
                out.push_back(d);
            }
            i += 2;
            continue;
        }
        if (in_class) {
            if (c == '[' && i + 1 < n && p[i + 1] == ':') {
                const std::size_t end = p.find(":]", i + 2);
                if (end != std::string_view::npos) {
                    out.append(p.substr(i, end + 2 - i));
                    i = end + 2;
                    continue;
                }
            }
            // A ] in the first place, as in []a] or [^]a], is literal and leaves the class open.
            if (c == ']' && i > class_first) in_class = false;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '[') {
            in_class = true;
            out.push_back(c);
            ++i;
            if (i < n && p[i] == '^') {
                out.push_back('^');
                ++i;
            }
            class_first = i;
            continue;
        }
        if (verbose && c == '#') {
            const std::size_t end = p.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            out.append(p.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '(' && p.substr(i, 3) == "(?#") {
            const std::size_t end = p.find(')', i);
            const std::size_t stop = end == std::string_view::npos ? n : end + 1;
            out.append(p.substr(i, stop - i));
            i = stop;
            continue;
        }
        // Only the opening brace is consumed here, after "{0" is written; the comma, digits and
        // closing brace follow as ordinary characters, so {,3} becomes {0,3}. A bare {,} has no
        // digits and stays as it is.
        if (c == '{' && i + 1 < n && p[i + 1] == ',') {
            std::size_t k = i + 2;
            while (k < n && p[k] >= '0' && p[k] <= '9') ++k;
            if (k > i + 2 && k < n && p[k] == '}') {
                out.append("{0");
                ++i;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Whether the pattern opens with inline flags that switch on extended syntax ("(?x)", "(?ix:").
bool leading_verbose(std::string_view p) noexcept {
    if (!p.starts_with("(?")) return false;
    for (std::size_t i = 2; i < p.size(); ++i) {
        const char c = p[i];
        if (c == 'x') return true;
        // Stops at the first character that is not a lower-case letter: (?i)x gives false at the
        // parenthesis, and the later x is not looked at.
        if (!(c >= 'a' && c <= 'z')) return false;
    }
    return false;
}

std::string error_text(int code) {
    PCRE2_UCHAR buffer[256];
    const int len = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (len < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(len));
}

// extra carries the anchoring bits of the variants. The caller owns the returned code and stores
// it in the RegexImpl, whose destructor frees it.
pcre2_code* compile(const RegexImpl& impl, std::uint32_t extra) {
    struct ContextDeleter {
        void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
    };
    std::unique_ptr<pcre2_compile_context, ContextDeleter> ctx(pcre2_compile_context_create(nullptr));
    // Fixed to LF so that the dot, ^ and $ do not depend on the newline default PCRE2 was built
    // with.
    pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(impl.compiled_pattern.data()),
                                     impl.compiled_pattern.size(), impl.compile_options | extra, &error, &offset,
                                     ctx.get());
    if (code == nullptr) {
        throw RegexError("bad regular expression " + repr(impl.pattern) + ": " + error_text(error) + " at offset " +
                             std::to_string(offset),
                         offset);
    }
    // JIT is an optimisation: when it is unavailable the interpreter is used.
    (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

// Per-thread scratch: match data large enough for the pattern, a match context with the limit
// and a JIT stack.
struct Scratch {
    pcre2_match_data* data = nullptr;
    std::size_t pairs = 0;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;

    Scratch() {
        context = pcre2_match_context_create(nullptr);
        jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (jit_stack != nullptr) pcre2_jit_stack_assign(context, nullptr, jit_stack);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(context);
    }
    // Match data is replaced only by a larger block. Three groups need 4 pairs and get 16; a later
    // regex with 20 groups replaces that with 21. With a pair for each group, pcre2_match has no
    // cause to return 0 for a vector that is too small.
    pcre2_match_data* ensure(std::size_t groups) {
        if (data == nullptr || pairs < groups + 1) {
            pcre2_match_data_free(data);
            pairs = std::max<std::size_t>(groups + 1, 16);
            data = pcre2_match_data_create(static_cast<std::uint32_t>(pairs), nullptr);
            if (data == nullptr) throw std::bad_alloc();
        }
        return data;
    }
};

// One scratch per thread: a nested match, such as one made inside a replacement callback, reuses
// it, so nothing in it may be relied on once run has returned.
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// A parsed replacement template: literal pieces and group references.
struct TemplatePiece {
    std::string literal;
    std::size_t group = UNSET;  // UNSET: literal piece
};

bool is_octal(char c) noexcept { return c >= '0' && c <= '7'; }

// Group references are checked here against re, so a wrong one is reported before anything is
// replaced. The offsets in the errors are positions in the template, not in the pattern.
std::vector<TemplatePiece> parse_template(std::string_view t, const RegexImpl& re) {
    std::vector<TemplatePiece> pieces;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) {
            pieces.push_back({std::move(literal), UNSET});
            literal.clear();
        }
    };
    auto add_group = [&](std::size_t g, std::size_t at) {
        if (g > re.group_count) throw RegexError("invalid group reference " + std::to_string(g), at);
        flush();
        pieces.push_back({{}, g});
    };
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c != '\\') {
            literal.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= t.size()) throw RegexError("bad escape (end of pattern)", i);
        const char d = t[i + 1];
        if (d == 'g') {
            if (i + 2 >= t.size() || t[i + 2] != '<') throw RegexError("missing <", i + 2);
            const std::size_t close = t.find('>', i + 3);
            if (close == std::string_view::npos) throw RegexError("missing >, unterminated name", i + 3);
            const std::string_view name = t.substr(i + 3, close - i - 3);
            if (name.empty()) throw RegexError("missing group name", i + 3);
            // All digits means a number, so \g<0> gives the whole match, which \0 cannot because
            // it starts an octal escape.
            if (std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                std::size_t g = 0;
                for (char ch : name) {
                    // Saturating arithmetic keeps an overlong number huge, where wrapping round
                    // could land on a valid group.
                    g = saturating_add(saturating_mul(g, std::size_t{10}), static_cast<std::size_t>(ch - '0'));
                }
                add_group(g, i);
            } else {
                auto it = std::find_if(re.names.begin(), re.names.end(),
                                       [&](const auto& e) { return e.first == name; });
                if (it == re.names.end()) throw RegexError("unknown group name " + repr(name), i + 3);
                add_group(it->second, i);
            }
            i = close + 1;
            continue;
        }
        // At most two more octal digits are taken: \012 gives 1 * 8 + 2 = 10, a line feed, and in
        // \0123 the 3 stays literal.
        if (d == '0') {
            std::size_t k = i + 2;
            unsigned value = 0;
            while (k < t.size() && k < i + 4 && is_octal(t[k])) value = value * 8 + static_cast<unsigned>(t[k++] - '0');
            encode_utf8(static_cast<char32_t>(value), literal);
            i = k;
            continue;
        }
        // Three octal digits are a character: \123 is 64 + 16 + 3 = 83, an "S". Otherwise two
        // digits form one group number, so \18 means group 18, and group 1 followed by an 8 is
        // written \g<1>8. In \129 the 9 is not octal, which leaves group 12 and a literal 9.
        if (d >= '1' && d <= '9') {
            std::size_t k = i + 2;
            if (k < t.size() && t[k] >= '0' && t[k] <= '9') {
                if (is_octal(d) && is_octal(t[k]) && k + 1 < t.size() && is_octal(t[k + 1])) {
                    const unsigned value = static_cast<unsigned>((d - '0') * 64 + (t[k] - '0') * 8 + (t[k + 1] - '0'));
                    if (value > 0377) throw RegexError("octal escape value outside of range 0-0o377", i);
                    encode_utf8(static_cast<char32_t>(value), literal);
                    i = k + 2;
                    continue;
                }
                add_group(static_cast<std::size_t>((d - '0') * 10 + (t[k] - '0')), i);
                i = k + 1;
                continue;
            }
            add_group(static_cast<std::size_t>(d - '0'), i);
            i = k;
            continue;
        }
        char escaped = 0;
        switch (d) {
        case 'a': escaped = '\a'; break;
        case 'b': escaped = '\b'; break;
        case 'f': escaped = '\f'; break;
        case 'n': escaped = '\n'; break;
        case 'r': escaped = '\r'; break;
        case 't': escaped = '\t'; break;
        case 'v': escaped = '\v'; break;
        case '\\': escaped = '\\'; break;
        default: break;
        }
        // 0 can stand for "not listed" because none of the escapes above yields NUL. Other ASCII
        // letters are rejected, while the remaining characters keep their backslash: \. gives both
        // characters.
        if (escaped != 0) {
            literal.push_back(escaped);
        } else if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
            throw RegexError(std::string("bad escape \\") + d, i);
        } else {
            literal.push_back('\\');
            literal.push_back(d);
        }
        i += 2;
    }
    flush();
    return pieces;
}

// The group numbers are in range as long as m comes from the regex the template was parsed
// against. A group that took no part adds nothing.
void apply_template(const std::vector<TemplatePiece>& pieces, const Match& m, std::string& out) {
    for (const auto& piece : pieces) {
        if (piece.group == UNSET) {
            out.append(piece.literal);
        } else if (auto g = m.group(piece.group)) {
            out.append(*g);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- Match

void Match::check(std::size_t n) const {
    // Group 0, the whole match, passes too. Accessors that take a number call this before they
    // index offsets_, which holds group_count + 1 pairs: the start of n at 2 * n, its end at 2 * n
    // + 1.
    if (n > re_->group_count) throw std::out_of_range("no such group: " + std::to_string(n));
}

std::size_t Match::index_of(std::string_view name) const {
    for (const auto& [group_name, number] : re_->names) {
        if (group_name == name) return number;
    }
    throw std::out_of_range("no such group: " + std::string(name));
}

// Absent and empty differ: for (a)|(b) on "a", group 2 is nullopt, while a group that matched no
// characters gives an empty view. group_or replaces only the absent one.
std::optional<std::string_view> Match::group(std::size_t n) const {
    check(n);
    const std::size_t s = offsets_[2 * n];
    if (s == UNSET) return std::nullopt;
    return subject_.substr(s, offsets_[2 * n + 1] - s);
}

std::optional<std::string_view> Match::group(std::string_view name) const { return group(index_of(name)); }

std::string_view Match::group_or(std::size_t n, std::string_view fallback) const { return group(n).value_or(fallback); }

std::string_view Match::group_or(std::string_view name, std::string_view fallback) const {
    return group(name).value_or(fallback);
}

bool Match::matched(std::size_t n) const {
    check(n);
    return offsets_[2 * n] != UNSET;
}

bool Match::matched(std::string_view name) const { return matched(index_of(name)); }

std::vector<std::optional<std::string_view>> Match::groups() const {
    std::vector<std::optional<std::string_view>> out;
    out.reserve(re_->group_count);
    for (std::size_t n = 1; n <= re_->group_count; ++n) out.push_back(group(n));
    return out;
}

std::vector<std::pair<std::string, std::optional<std::string_view>>> Match::groupdict() const {
    std::vector<std::pair<std::string, std::optional<std::string_view>>> out;
    out.reserve(re_->names.size());
    for (const auto& [name, number] : re_->names) out.emplace_back(name, group(number));
    return out;
}

std::size_t Match::group_count() const noexcept { return re_->group_count; }

// For a group that took no part this returns the largest size_t and does not throw, and so does
// end; matched tells the cases apart.
std::size_t Match::start(std::size_t n) const {
    check(n);
    return offsets_[2 * n];
}

std::size_t Match::end(std::size_t n) const {
    check(n);
    return offsets_[2 * n + 1];
}

std::size_t Match::start(std::string_view name) const { return start(index_of(name)); }
std::size_t Match::end(std::string_view name) const { return end(index_of(name)); }

std::size_t Match::start_cp(std::size_t n) const {
    const std::size_t s = start(n);
    if (s == UNSET) throw std::logic_error("group " + std::to_string(n) + " did not take part in the match");
    return code_point_index(subject_, s);
}

std::size_t Match::end_cp(std::size_t n) const {
    const std::size_t e = end(n);
    if (e == UNSET) throw std::logic_error("group " + std::to_string(n) + " did not take part in the match");
    return code_point_index(subject_, e);
}

// Gives the highest-numbered group that took part, which need not be the one closed last: for
// ((a)b) it is 2. Stopping at 1 keeps the unsigned n from wrapping.
std::size_t Match::lastindex() const noexcept {
    for (std::size_t n = re_->group_count; n >= 1; --n) {
        if (offsets_[2 * n] != UNSET) return n;
    }
    return 0;
}

std::string Match::expand(std::string_view replacement) const {
    std::string out;
    apply_template(parse_template(replacement, *re_), *this, out);
    return out;
}

// ---------------------------------------------------------------- Regex

Regex::Regex(std::string_view pattern, RegexFlags flags) {
    auto impl = std::make_shared<RegexImpl>();
    impl->pattern = std::string(pattern);
    impl->flags = flags;
    // The rewrite has to know about extended syntax, whether it comes from the flag or from the
    // pattern itself, because only then does # start a comment.
    impl->compiled_pattern = rewrite_pattern(pattern, has_flag(flags, RegexFlags::VERBOSE) || leading_verbose(pattern));
    // DOLLAR_ENDONLY keeps $ from matching before a final newline, though MULTILINE overrides it.
    // MATCH_INVALID_UTF lets a subject with broken UTF-8 be searched instead of being refused with
    // an error.
    impl->compile_options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF;
    if (has_flag(flags, RegexFlags::IGNORECASE)) impl->compile_options |= PCRE2_CASELESS;
    if (has_flag(flags, RegexFlags::MULTILINE)) impl->compile_options |= PCRE2_MULTILINE;
    if (has_flag(flags, RegexFlags::DOTALL)) impl->compile_options |= PCRE2_DOTALL;
    if (has_flag(flags, RegexFlags::VERBOSE)) impl->compile_options |= PCRE2_EXTENDED;
    impl->code = compile(*impl, 0);

    std::uint32_t captures = 0;
    pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    impl->group_count = captures;
    std::uint32_t name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(impl->code, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(impl->code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(impl->code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t k = 0; k < name_count; ++k) {
        const PCRE2_SPTR entry = table + static_cast<std::size_t>(k) * entry_size;
        // A table entry is a two-byte group number, high byte first, followed by the
        // NUL-terminated name: bytes 1 and 4 give 256 + 4 = 260.
        const std::size_t number = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
        impl->names.emplace_back(std::string(reinterpret_cast<const char*>(entry + 2)), number);
    }
    // PCRE2 lists the names alphabetically; sorting by number makes groupdict follow the order of
    // the groups in the pattern.
    std::sort(impl->names.begin(), impl->names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    impl_ = std::move(impl);
}

const std::string& Regex::pattern() const noexcept { return impl_->pattern; }
RegexFlags Regex::flags() const noexcept { return impl_->flags; }
std::size_t Regex::group_count() const noexcept { return impl_->group_count; }

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
    for (const auto& [group_name, number] : impl_->names) {
        if (group_name == name) return number;
    }
    return std::nullopt;
}

// Applies to the whole process from the next match on, regexes already built included, since run
// reads the value each time.
void Regex::set_match_limit(std::uint32_t limit) noexcept { match_limit_value() = limit; }
std::uint32_t Regex::match_limit() noexcept { return match_limit_value(); }

std::optional<Match> Regex::run(std::string_view subject, std::size_t start, Anchor anchor,
                                std::uint32_t options) const {
    if (start > subject.size()) throw std::out_of_range("regex: start position past the end of the subject");
    const RegexImpl& impl = *impl_;
    const pcre2_code* code = impl.code;
    // Threads that share the implementation compile each variant once between them; if compiling
    // throws, call_once lets a later call try again. Comparing the end of an ordinary match would
    // not do: with a|ab, fullmatch on "ab" has to backtrack into the second branch.
    if (anchor == Anchor::BOTH) {
        std::call_once(impl.full_once, [&] { impl.full = compile(impl, PCRE2_ANCHORED | PCRE2_ENDANCHORED); });
        code = impl.full;
    } else if (anchor == Anchor::START) {
        std::call_once(impl.anchored_once, [&] { impl.anchored = compile(impl, PCRE2_ANCHORED); });
        code = impl.anchored;
    }

    Scratch& s = scratch();
    pcre2_match_data* data = s.ensure(impl.group_count);
    pcre2_set_match_limit(s.context, match_limit_value());
    // PCRE2 rejects a null subject pointer even with length 0 (a default std::string_view).
    const char* bytes = subject.data() != nullptr ? subject.data() : "";
    const int rc =
        pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(bytes), subject.size(), start, options, data, s.context);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Running into a resource limit looks like no match to the caller and leaves only a warning in
    // the log; the other negative codes throw below.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        std::string shown = impl.pattern.size() > 80 ? impl.pattern.substr(0, 80) + "..." : impl.pattern;
        log().warning("regular expression " + repr(shown) + " gave up on a subject of " +
                      std::to_string(subject.size()) + " bytes (" + error_text(rc) + "); treated as no match");
        return std::nullopt;
    }
    if (rc < 0) throw std::runtime_error("regular expression match failed: " + error_text(rc));

    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    // The ovector belongs to the thread's scratch and is overwritten by the next match, so the
    // offsets are copied. rc is one more than the highest group that was set: for (a)|(b) on "a"
    // it is 2, and group 2 keeps UNSET.
    std::vector<std::size_t> offsets(2 * (impl.group_count + 1), UNSET);
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(rc), impl.group_count + 1);
    for (std::size_t k = 0; k < 2 * used; ++k) offsets[k] = ovector[k] == PCRE2_UNSET ? UNSET : ovector[k];
    // \K can put the start after the end; clamp so that group(0) stays a valid view.
    if (offsets[0] > offsets[1]) offsets[0] = offsets[1];
    return Match(impl_, subject, std::move(offsets));
}

std::optional<Match> Regex::search(std::string_view subject, std::size_t start) const {
    return run(subject, start, Anchor::NONE);
}

std::optional<Match> Regex::match(std::string_view subject, std::size_t start) const {
    return run(subject, start, Anchor::START);
}

std::optional<Match> Regex::fullmatch(std::string_view subject, std::size_t start) const {
    return run(subject, start, Anchor::BOTH);
}

// With a* on "baa" the matches are empty at 0, "aa" from 1 to 3, and empty at 3. After an empty
// match the search resumes at the same place with an empty result barred there, which is what
// keeps the loop from repeating it.
std::vector<Match> Regex::finditer(std::string_view subject) const {
    std::vector<Match> out;
    std::size_t pos = 0;
    std::uint32_t options = 0;
    while (pos <= subject.size()) {
        auto m = run(subject, pos, Anchor::NONE, options);
        if (!m) break;
        const std::size_t b = m->start(), e = m->end();
        out.push_back(std::move(*m));
        // After an empty match, the next one may not be empty at the same place.
        options = (b == e) ? PCRE2_NOTEMPTY_ATSTART : 0;
        pos = e;
    }
    return out;
}

std::vector<std::string> Regex::findall(std::string_view subject) const {
    std::vector<std::string> out;
    // Only the first group is returned when the pattern has groups; findall_groups gives all of
    // them. A group that took no part becomes an empty string.
    const std::size_t g = impl_->group_count == 0 ? 0 : 1;
    for (const Match& m : finditer(subject)) out.emplace_back(m.group_or(g, ""));
    return out;
}

std::vector<std::vector<std::string>> Regex::findall_groups(std::string_view subject) const {
    std::vector<std::vector<std::string>> out;
    for (const Match& m : finditer(subject)) {
        std::vector<std::string> row;
        row.reserve(impl_->group_count);
        for (std::size_t n = 1; n <= impl_->group_count; ++n) row.emplace_back(m.group_or(n, ""));
        out.push_back(std::move(row));
    }
    return out;
}

// Copies the text between matches and lets replace append to the output. Replacing x* with "-" in
// "ax" gives "-a--": an empty match at 0, "x" at 1 and an empty one at 2. Empty matches use up
// count as well, where 0 means no limit.
template <class Replace>
SubResult Regex::sub_impl(std::string_view subject, Replace&& replace, std::size_t count) const {
    SubResult result;
    result.text.reserve(subject.size());
    std::size_t last = 0;
    std::size_t pos = 0;
    std::uint32_t options = 0;
    while (pos <= subject.size() && (count == 0 || result.count < count)) {
        auto m = run(subject, pos, Anchor::NONE, options);
        if (!m) break;
        const std::size_t b = m->start(), e = m->end();
        result.text.append(subject.substr(last, b - last));
        replace(*m, result.text);
        last = e;
        ++result.count;
        options = (b == e) ? PCRE2_NOTEMPTY_ATSTART : 0;
        pos = e;
    }
    result.text.append(subject.substr(last));
    return result;
}

SubResult Regex::subn(std::string_view subject, std::string_view replacement, std::size_t count) const {
    // Parsed before any matching, so a bad template throws even when the subject has no match.
    const auto pieces = parse_template(replacement, *impl_);
    return sub_impl(
        subject, [&](const Match& m, std::string& out) { apply_template(pieces, m, out); }, count);
}

SubResult Regex::subn(std::string_view subject, const std::function<std::string(const Match&)>& replace,
                      std::size_t count) const {
    // The callback's text goes in as it is; backslashes and group references in it are not
    // expanded.
    return sub_impl(
        subject, [&](const Match& m, std::string& out) { out.append(replace(m)); }, count);
}

std::string Regex::sub(std::string_view subject, std::string_view replacement, std::size_t count) const {
    return subn(subject, replacement, count).text;
}

std::string Regex::sub(std::string_view subject, const std::function<std::string(const Match&)>& replace,
                       std::size_t count) const {
    return subn(subject, replace, count).text;
}

// The text of each group goes between the parts, empty if the group took no part: (,) on "a,b"
// gives "a", ",", "b". Empty matches split too, so an empty pattern turns "ab" into "", "a", "b",
// "".
std::vector<std::string> Regex::split(std::string_view subject, std::size_t maxsplit) const {
    std::vector<std::string> parts;
    std::size_t last = 0;
    std::size_t splits = 0;
    for (const Match& m : finditer(subject)) {
        // The matches were all found beforehand, so maxsplit shortens the result but not the
        // search; 0 means no limit.
        if (maxsplit != 0 && splits >= maxsplit) break;
        parts.emplace_back(subject.substr(last, m.start() - last));
        for (std::size_t n = 1; n <= impl_->group_count; ++n) parts.emplace_back(m.group_or(n, ""));
        last = m.end();
        ++splits;
    }
    parts.emplace_back(subject.substr(last));
    return parts;
}

// Blanks and # are escaped so that the text stays literal in a VERBOSE pattern too, and the hyphen
// so that it makes no range inside [...]. Bytes above 0x7f are copied as they are, which keeps
// UTF-8 sequences whole.
std::string Regex::escape(std::string_view text) {
    static constexpr std::string_view special = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace ferrowick::support
