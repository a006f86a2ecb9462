// ICU code-page decoding: the codec names, EBCDIC line ends, UTF-16 byte orders, strict
// offsets, replacement and unknown code pages.
#include <gtest/gtest.h>

#include "ferrowick/support/text.h"

namespace ferrowick::support {
namespace {

// Runs strict decoding over every row. The expected text is UTF-8, so U+0085 stands as the two
// bytes C2 85; its literal is split before B because a hex escape would otherwise take the B as a
// further digit.
TEST(DecodeCodePage, CodecNamesAndLineEnds) {
    struct Case {
        const char* name;
        // A string rather than a pointer because the UTF-16 rows hold zero bytes. Those rows pass
        // their length, 6, since building from the literal alone would stop at the first zero.
        std::string bytes;
        const char* codec;
        std::string text;
    };
    const Case cases[] = {
        {"cp037 letters and digits", "\xC3\xD6\xD7\xE8\x40\xF1", "cp037", "COPY 1"},
        {"cp037 X'15' is NEL", std::string("\xC1\x15\xC2", 3), "cp037", "A\xC2\x85" "B"},
        {"cp037 X'25' is LF", std::string("\xC1\x25\xC2", 3), "cp037", "A\nB"},
        {"ibm-37 by its ICU name", "\xC1", "ibm-37", "A"},
        {"utf-8-sig drops the mark", "\xEF\xBB\xBF" "AB", "utf-8-sig", "AB"},
        {"utf-8 keeps a mark", "\xEF\xBB\xBF" "AB", "utf-8", "\xEF\xBB\xBF" "AB"},
        {"utf-16 little-endian", std::string("\xFF\xFE" "A\0B\0", 6), "utf-16", "AB"},
        {"utf-16 big-endian", std::string("\xFE\xFF\0A\0B", 6), "utf-16", "AB"},
        {"ascii", "COPY", "ascii", "COPY"},
        {"latin-1 by a caller's name", "\xE9", "ISO-8859-1", "\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_code_page(c.bytes, c.codec, true), c.text) << c.name;
}

TEST(DecodeCodePage, StrictReportsTheFirstBadByteReplaceSubstitutes) {
    try {
        decode_code_page("AB\xE9", "ascii", true);
        FAIL() << "no error";
    } catch (const UndecodableBytesError& error) {
        // A and B fill offsets 0 and 1, so the first byte outside ASCII is at 2.
        EXPECT_EQ(error.offset, 2U);
        EXPECT_EQ(error.byte, 0xE9);
    }
    // A UTF-16 text cut inside a character.
    try {
        decode_code_page(std::string("\xFF\xFE" "A\0B", 5), "utf-16", true);
        FAIL() << "no error";
    } catch (const UndecodableBytesError& error) {
        // The mark takes bytes 0 and 1 and A takes 2 and 3; the lone byte of B is reported where
        // its unit starts.
        EXPECT_EQ(error.offset, 4U);
    }
    // Each bad byte gets its own U+FFFD: two in, two out.
    EXPECT_EQ(decode_code_page("A\xE9\xEA", "ascii", false), "A\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decode_code_page("A\xE9", "utf-8", false), "A\xEF\xBF\xBD");
}

TEST(DecodeCodePage, UnknownCodePage) {
    EXPECT_THROW(decode_code_page("A", "no-such-codepage-xyz", true), UnknownCodePageError);
    // Lenient mode forgives bad bytes, not a bad codec name.
    EXPECT_THROW(decode_code_page("A", "no-such-codepage-xyz", false), UnknownCodePageError);
}

}  // namespace
}  // namespace ferrowick::support
