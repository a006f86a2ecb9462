#include "ferrowick/support/wildcard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace ferrowick::support {
namespace {

TEST(Wildcard, Matching) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"CUST*", "CUSTREC", true},
        {"CUST*", "custrec", false},  // case-sensitive
        {"*REC", "CUSTREC", true},
        {"C*T*C", "CUSTREC", true},
        {"C*T*X", "CUSTREC", false},
        {"?", "\xC3\xA9", true},       // one code point, two bytes
        {"??", "\xC3\xA9", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[a-z]x", "qx", true},
        {"[a-z]", "Q", false},
        {"[!a-z]", "Q", true},
        {"[!a-z]", "q", false},
        {"[a-cx-z]", "y", true},
        {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // range over code points
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[!]]", "a", true},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"[z-a]", "m", false},         // reversed range: nothing
        {"[z-a]", "z", false},
        {"[", "[", true},              // unclosed: literal
        {"[ab", "[ab", true},
        {"[ab", "a", false},
        {"a[", "a[", true},
        {"\\*", "\\x", true},          // no escape character: '\' is literal, '*' still a star
        {"\\*", "*", false},
        {"[*]", "*", true},
        {"[?]", "x", false},
        {"*.cpy", "BOOK.cpy", true},
        {"*.cpy", "BOOK.cpy.bak", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcard_match(c.text, c.pattern), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(Wildcard, CompiledPatternIsReusableAndLinear) {
    const WildcardPattern p("*a*a*a*a*a*a*a*a*b");
    EXPECT_EQ(p.pattern(), "*a*a*a*a*a*a*a*a*b");
    const std::string hostile(20000, 'a');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.matches(hostile));
    EXPECT_TRUE(p.matches(hostile + "b"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace ferrowick::support
