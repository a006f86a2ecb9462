/*
 * Checks a regex wrapper whose matching, splitting and substitution follow Python's re, over UTF-8
 * subjects. Patterns are compiled once and then searched, matched at a position or matched in
 * full; the resulting Match views the subject and gives groups and positions from it. Bad
 * patterns, templates and group references throw, whereas ill-formed subjects and runaway searches
 * end as an ordinary result. White space in a pattern has to agree with is_space, and a search
 * that gives up reports through the logger.
 */
#include "ferrowick/support/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::support {
namespace {

using Strings = std::vector<std::string>;

TEST(Regex, GroupsTellAbsentFromEmpty) {
    static const Regex re(R"((?P<sign>[+-])?(\d*)(x)?)");
    auto m = re.match("123");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(), "123");
    EXPECT_EQ(m->group("sign"), std::nullopt);
    EXPECT_FALSE(m->matched(3));
    EXPECT_EQ(m->group_or(3, "none"), "none");
    // On "x" the sign is absent, the digits match an empty run and the third group takes the x, so
    // group 2 is present but empty.
    auto empty = re.match("x");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->group(2).has_value());
    EXPECT_EQ(*empty->group(2), "");  // took part, matched nothing
    EXPECT_EQ(empty->lastindex(), 3u);
    EXPECT_EQ(re.group_count(), 3u);
    EXPECT_EQ(re.group_index("sign"), 1u);
    EXPECT_EQ(re.group_index("nope"), std::nullopt);
    EXPECT_THROW(m->group(4), std::out_of_range);
    EXPECT_THROW(m->group("nope"), std::out_of_range);
    // Only named groups are listed, so the two unnamed ones are missing from the result.
    const auto dict = m->groupdict();
    ASSERT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict[0].first, "sign");
}

TEST(Regex, UnicodeClassesAndCaseInsensitivity) {
    static const Regex digits(R"(^\d+$)");
    EXPECT_TRUE(digits.search("\xD9\xA3\xD9\xA4"));  // ٣٤ Arabic-Indic digits
    EXPECT_FALSE(digits.search("\xC2\xB2"));          // superscript two is not \d
    static const Regex word(R"(^\w+$)");
    EXPECT_TRUE(word.search("stra\xC3\x9F" "e_1"));
    EXPECT_FALSE(word.search("a-b"));
    static const Regex name("stra\xC3\x9F" "e", RegexFlags::IGNORECASE);
    EXPECT_TRUE(name.search("STRA\xE1\xBA\x9E" "E"));  // ẞ capital sharp s
    static const Regex accented("\xC3\xA9t\xC3\xA9", RegexFlags::IGNORECASE);
    EXPECT_TRUE(accented.fullmatch("\xC3\x89T\xC3\x89"));
    // The accented letter has to count as a word character, or there would be no boundary between
    // it and the '!'.
    static const Regex boundary("\\bcaf\xC3\xA9\\b");
    EXPECT_TRUE(boundary.search("un caf\xC3\xA9!"));
    EXPECT_FALSE(boundary.search("caf\xC3\xA9s"));
}

TEST(Regex, WhiteSpaceClassIsOurs) {
    static const Regex space(R"(^\s$)");
    static const Regex nonspace(R"(^\S$)");
    static const Regex in_class(R"(^[\s]$)");
    static const Regex not_in_class(R"(^[^\s]$)");
    static const Regex nonspace_in_class(R"(^[\S]$)");
    static const Regex mixed(R"(^[x\S]$)");
    // Sample points around every edge of the set, plus the whole of the BMP's first block.
    std::vector<char32_t> probes;
    for (char32_t c = 0; c < 0x3100; ++c) probes.push_back(c);
    for (char32_t c : {0xFEFFu, 0x1F600u, 0x10FFFFu}) probes.push_back(c);
    for (char32_t c : probes) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string s = encode_utf8(c);
        const bool sp = is_space(c);
        SCOPED_TRACE(static_cast<unsigned>(c));
        ASSERT_EQ(space.search(s).has_value(), sp);
        ASSERT_EQ(nonspace.search(s).has_value(), !sp);
        ASSERT_EQ(in_class.search(s).has_value(), sp);
        ASSERT_EQ(not_in_class.search(s).has_value(), !sp);
        ASSERT_EQ(nonspace_in_class.search(s).has_value(), !sp);
        // 'x' is itself not white space, so adding it to \S changes nothing and the class must
        // still answer as \S does.
        ASSERT_EQ(mixed.search(s).has_value(), !sp);
    }
    // Escaped backslash, quoted text and POSIX items are not rewritten.
    EXPECT_TRUE(Regex(R"(\\s)").fullmatch("\\s"));
    EXPECT_TRUE(Regex(R"(\Q\s\E)").fullmatch("\\s"));
    // The ":]" of the POSIX item does not end the class, so the \s behind it is still read as a
    // class member and takes the space and U+001C.
    EXPECT_TRUE(Regex(R"([[:alpha:]\s]+)").fullmatch("ab \x1C"));
    // A ']' directly after the '[' is a literal member, so the class goes on to the second one.
    EXPECT_TRUE(Regex(R"([]\s]+)").fullmatch("] ]"));
    // Verbose mode: a '[' inside a comment does not open a class.
    EXPECT_TRUE(Regex("a # [ comment\n\\s b", RegexFlags::VERBOSE).fullmatch("a\x1C" "b"));
    // Flags given inside the pattern must have the same effect on comments as those passed in; the
    // i flag lets 'a' match 'A'.
    EXPECT_TRUE(Regex("(?ix) a # [ comment\n\\s b").fullmatch("A\x1C" "b"));
}

TEST(Regex, AnchorsAndFlags) {
    static const Regex end("abc$");
    EXPECT_TRUE(end.search("xabc"));
    EXPECT_FALSE(end.search("abc\n"));  // $ only at the very end
    EXPECT_TRUE(Regex("abc$", RegexFlags::MULTILINE).search("abc\nx"));
    EXPECT_FALSE(Regex("abc\\Z").search("abc\n"));  // \Z means the end, as in Python
    // U+001C ends a line for splitlines, but the dot still matches it.
    EXPECT_TRUE(Regex("a.c").search("a\x1C" "c"));
    EXPECT_FALSE(Regex("a.c").search("a\nc"));
    EXPECT_TRUE(Regex("a.c", RegexFlags::DOTALL).search("a\nc"));
    EXPECT_TRUE(Regex("^b", RegexFlags::MULTILINE).search("a\nb"));
    EXPECT_FALSE(Regex("^b").search("ab", 1));  // ^ is the subject start, not the search start
    // match() is tied to the given position, not to the subject start as ^ is.
    EXPECT_TRUE(Regex("b").match("ab", 1));
    EXPECT_FALSE(Regex("b").match("ab", 0));
    EXPECT_FALSE(Regex("a|ab").fullmatch("abc"));
    EXPECT_TRUE(Regex("a|ab").fullmatch("ab"));  // fullmatch backtracks into the longer branch
    EXPECT_TRUE(Regex(R"(\u00e9\U0001F600)").fullmatch("\xC3\xA9\xF0\x9F\x98\x80"));
    // An omitted lower bound reads as zero, so {,2} is a quantifier and not literal text.
    EXPECT_TRUE(Regex("a{,2}b").fullmatch("aab"));
    EXPECT_THROW(Regex("b").search("ab", 3), std::out_of_range);
}

// Forwarding keeps the value category of S: a plain std::string is tried as a temporary,
// std::string& as an lvalue.
template <class R, class S>
concept CanSearch = requires(const R& re, S&& subject) { re.search(std::forward<S>(subject)); };
template <class R, class S>
concept CanIterate = requires(const R& re, S&& subject) { re.finditer(std::forward<S>(subject)); };

TEST(Regex, TemporarySubjectsAreRejectedAtCompileTime) {
    // A Match views its subject, so a temporary std::string would dangle.
    static_assert(!CanSearch<Regex, std::string>);
    // A const temporary does not bind to a std::string&& parameter, so it needs a check of its
    // own.
    static_assert(!CanSearch<Regex, const std::string>);
    static_assert(!CanIterate<Regex, std::string>);
    static_assert(CanSearch<Regex, std::string&>);
    static_assert(CanSearch<Regex, const std::string&>);
    // A string literal lives as long as the program, so a view of it stays valid.
    static_assert(CanSearch<Regex, const char (&)[2]>);
    static_assert(CanSearch<Regex, std::string_view>);
    std::string lvalue = "a";
    EXPECT_TRUE(Regex("a").search(lvalue));
}

TEST(Regex, PositionsInBytesAndCodePoints) {
    static const Regex re(R"(\d+)");
    // Each accented letter takes two bytes, so "42" starts at byte 2 + 2 + 1 = 5 but at code point
    // 3.
    const std::string s = "\xC3\xA9\xC3\xA9 42";
    auto m = re.search(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 5u);
    EXPECT_EQ(m->end(), 7u);
    EXPECT_EQ(m->start_cp(), 3u);
    EXPECT_EQ(m->end_cp(), 5u);
}

TEST(Regex, IterationOverEmptyMatchesFollowsPython) {
    static const Regex stars("x*");
    // Empty matches fall before a, before b, after the x and at the end. The one right after the
    // matched x is kept too, hence the double dash.
    EXPECT_EQ(stars.sub("abxd", "-"), "-a-b--d-");
    EXPECT_EQ(stars.findall("axxb"), (Strings{"", "xx", "", ""}));
    static const Regex boundary(R"(\b)");
    EXPECT_EQ(boundary.split("a b"), (Strings{"", "a", " ", "b", ""}));
    // Empty matches step over whole code points, never into the middle of one.
    static const Regex empty("");
    EXPECT_EQ(empty.sub("\xC3\xA9z", "|"), "|\xC3\xA9|z|");
}

TEST(Regex, SubTemplatesAndCallbacks) {
    static const Regex re(R"((?P<word>\w+)=(\d+)?)");
    // In the second match the digits took no part; an absent group expands to nothing.
    EXPECT_EQ(re.sub("a=1 b=", R"(\2:\g<word>)"), "1:a :b");
    EXPECT_EQ(re.sub("a=1 b=2", R"(\g<1>\n\\)", 1), "a\n\\ b=2");
    // An unknown escape of punctuation keeps its backslash, while an unknown letter such as \q
    // throws.
    EXPECT_EQ(re.sub("a=1", R"(\-)"), "\\-");
    EXPECT_EQ(re.sub("a=1", R"(\101)"), "A");  // octal escape
    EXPECT_THROW(re.sub("a=1", R"(\q)"), RegexError);
    EXPECT_THROW(re.sub("a=1", R"(\3)"), RegexError);
    EXPECT_THROW(re.sub("a=1", R"(\g<nope>)"), RegexError);
    EXPECT_THROW(re.sub("a=1", "\\"), RegexError);
    const auto counted = re.subn("a=1 b=2 c=3", [](const Match& m) { return upper(std::string(*m.group(1))); });
    EXPECT_EQ(counted.text, "A B C");
    EXPECT_EQ(counted.count, 3u);
    auto m = re.search("k=7");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->expand(R"(\g<word>-\2)"), "k-7");
}

TEST(Regex, SplitFindallAndEscape) {
    static const Regex comma(R"(\s*,\s*)");
    EXPECT_EQ(comma.split("a , b,c"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(comma.split("a,b,c", 1), (Strings{"a", "b,c"}));
    static const Regex grouped(R"((-)|(\+))");
    // Each separator adds both groups to the result, and the one that took no part gives an empty
    // string.
    EXPECT_EQ(grouped.split("a-b+c"), (Strings{"a", "-", "", "b", "", "+", "c"}));
    static const Regex pairs(R"((\w)=(\w))");
    EXPECT_EQ(pairs.findall_groups("a=1,b=2"), (std::vector<Strings>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(pairs.finditer("a=1,b=2").size(), 2u);
    const std::string literal = "a.b*c(d)[e] -";
    EXPECT_TRUE(Regex(Regex::escape(literal)).fullmatch(literal));
    EXPECT_FALSE(Regex(Regex::escape("a.b")).fullmatch("axb"));
}

TEST(Regex, BadPatternsAndBadSubjects) {
    try {
        Regex bad("(abc");
        FAIL() << "compiled";
    } catch (const RegexError& e) {
        EXPECT_NE(std::string(e.what()).find("(abc"), std::string::npos);
    }
    EXPECT_THROW(Regex("[a-"), RegexError);
    EXPECT_THROW(Regex("\xFF"), RegexError);  // pattern that is not UTF-8
    // A subject with invalid UTF-8 is searched, the bad bytes just never match.
    static const Regex re(R"(\d+)");
    // The stray bytes on either side neither stop the search nor end up in the match.
    auto m = re.search("\xFF\xC3 12 \xE2\x82");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(), "12");
    EXPECT_FALSE(Regex("^.$").search("\xFF"));
    EXPECT_TRUE(Regex("^$").search(std::string_view{}));  // null data pointer
    EXPECT_EQ(Regex("x*").sub(std::string_view{}, "-"), "-");
}

TEST(Regex, CatastrophicPatternGivesUpQuickly) {
    LogCapture capture("ferrowick.support.regex");
    static const Regex evil("^(a+)+$");
    // The run of 40 can be divided between the two pluses in 2^39 ways, and the '!' makes each of
    // them fail.
    const std::string subject = std::string(40, 'a') + "!";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(evil.search(subject));
    EXPECT_FALSE(evil.match(subject));  // the interpreter variant is limited as well
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // Each call that gives up logs one warning, so search and match make two.
    ASSERT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.records()[0].level, LogLevel::WARNING);
    EXPECT_NE(capture.records()[0].message.find("treated as no match"), std::string::npos);
    // The same regex still works on ordinary input.
    EXPECT_TRUE(evil.search("aaaa"));
}

}  // namespace
}  // namespace ferrowick::support
