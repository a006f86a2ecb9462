/*
 * Checks the UTF-8 text helpers: decoding, positions, character classes, case mapping, stripping,
 * splitting and printable forms. Tables give the chosen edge cases, and loops over lengths,
 * offsets and random text compare the fast block-wise paths with a plain reading of the same
 * bytes. next_code_point is the yardstick for much of this: counts, offsets and line ends must be
 * those it finds. Ill-formed bytes are accepted throughout and read as U+FFFD, though some
 * functions hand the original bytes back. The random engines have fixed seeds, so a failing round
 * comes up again.
 */
#include "ferrowick/support/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ferrowick::support {
namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- decoding

struct DecodeCase {
    // Shown only when a check fails, to tell which row it was.
    const char* name;
    std::string bytes;
    // Holds one U+FFFD for each ill-formed part, which may cover one byte or several.
    std::u32string expected;
};

// An ill-formed part is the longest run that could still have begun a valid sequence. E2 82 before
// an 'A' is such a run and gives one U+FFFD. ED may only be followed by 80 to 9F, so in ED A0 80
// the run ends after ED; A0 and 80 cannot begin a sequence either, which makes three.
TEST(TextDecode, InvalidSequencesFollowTheMaximalSubpartPolicy) {
    const DecodeCase cases[] = {
        {"ascii", "abc", U"abc"},
        {"two three four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"stray continuation", "a\x80" "b", U"a\uFFFDb"},
        {"truncated sequence counts once", "\xE2\x82" "A", U"\uFFFDA"},
        {"truncated at end", "\xF0\x9F\x98", U"\uFFFD"},
        {"overlong two-byte: each byte", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three-byte: each byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate: each byte", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"never a lead byte", "\xFF\xFE", U"\uFFFD\uFFFD"},
        {"lead byte interrupts sequence", "\xE2\xE2\x82\xAC", U"\uFFFD\u20AC"},
        {"genuine U+FFFD", "\xEF\xBF\xBD", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_utf8(c.bytes), c.expected) << c.name;
        // Backward decoding sees the same code points.
        std::u32string backwards;
        // prev_code_point moves pos back to the start of what it read, so the loop ends at zero;
        // inserting at the front restores the reading order.
        std::size_t pos = c.bytes.size();
        while (pos > 0) backwards.insert(backwards.begin(), prev_code_point(c.bytes, pos));
        EXPECT_EQ(backwards, c.expected) << c.name << " (backwards)";
        EXPECT_EQ(code_point_count(c.bytes), c.expected.size()) << c.name;
    }
}

TEST(TextDecode, RandomBytesDecodeConsistently) {
    // Byte soup biased towards UTF-8 lead and continuation bytes: every view of the text agrees.
    std::mt19937_64 engine(20261231);
    // The values sit at the limits of the encoding: 8F, 9F and A0 decide whether a byte may follow
    // F4, ED or E0, and C0, F5 and FF never start a sequence.
    const unsigned char alphabet[] = {'a', ' ', '\n', 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                      0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 11, so the empty text takes part as well.
        const auto length = engine() % 12;
        for (std::uint64_t k = 0; k < length; ++k) {
            bytes.push_back(static_cast<char>(alphabet[engine() % sizeof alphabet]));
        }
        const std::u32string forward = decode_utf8(bytes);
        std::u32string backward;
        for (std::size_t pos = bytes.size(); pos > 0;) backward.insert(backward.begin(), prev_code_point(bytes, pos));
        ASSERT_EQ(backward, forward) << repr(bytes);
        ASSERT_EQ(code_point_count(bytes), forward.size());
        const std::string clean = sanitize_utf8(bytes);
        ASSERT_TRUE(is_valid_utf8(clean));
        ASSERT_EQ(encode_utf8(forward), clean);
        // Sanitizing has to leave valid text alone and change invalid text, so comparing before
        // and after gives the same answer as the validity test.
        ASSERT_EQ(is_valid_utf8(bytes), clean == bytes);
        ASSERT_TRUE(is_valid_utf8(upper(bytes)));
        ASSERT_TRUE(is_valid_utf8(repr(bytes)));
    }
}

TEST(TextDecode, IsAsciiSeesOneHighByteAnywhere) {
    // The test reads the text in blocks: a high byte must be seen at every offset of every
    // block and of the tail, for texts shorter and longer than a block.
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string plain(length, 'A');
        ASSERT_TRUE(is_ascii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = plain;
            text[at] = static_cast<char>(0x80);
            ASSERT_FALSE(is_ascii(text)) << length << " at " << at;
            text[at] = static_cast<char>(0xFF);
            // Cutting the view at the high byte makes it the first byte and shifts where the
            // blocks begin.
            ASSERT_FALSE(is_ascii(std::string_view(text).substr(at))) << length << " at " << at;
        }
    }
    // The lowest and highest ASCII values. The length is given because the text starts with a NUL,
    // at which a C string would end.
    EXPECT_TRUE(is_ascii(std::string("\x00\x7F", 2)));
}

TEST(TextDecode, IsPlainAsciiSeesOneTabOrHighByteAnywhere) {
    // Every offset of every block of four words, of every word and of the tail, and the bytes
    // next to a tab in value (a borrow from a zero byte must not flag them).
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string plain(length, 'A');
        ASSERT_TRUE(is_plain_ascii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            // 0x89 is a tab with the high bit set, so it has to be refused for that bit and not be
            // taken for something else.
            for (const char bad : {'\t', static_cast<char>(0x80), static_cast<char>(0x89)}) {
                std::string text = plain;
                text[at] = bad;
                ASSERT_FALSE(is_plain_ascii(text)) << length << " at " << at << " byte " << int(bad);
            }
            // 0x08 and 0x0A lie one below and one above the tab, and 0x7F one below the first high
            // byte; none of them may be refused.
            for (const char good : {'\x00', '\x08', '\x0A', '\x7F', ' '}) {
                std::string text = plain;
                text[at] = good;
                // A following 0x01 gives the good byte a very low neighbour, where a borrow
                // carried across bytes would show. The last offset has no neighbour to set.
                if (at + 1 < length) text[at + 1] = '\x01';
                ASSERT_TRUE(is_plain_ascii(text)) << length << " at " << at << " byte " << int(good);
            }
        }
    }
}

TEST(TextDecode, ValidityAndSanitizing) {
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD plain \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xF0\x9F\x98"));  // truncated: 3 bytes, yet not the genuine U+FFFD
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
    // ASCII runs are read in blocks: a sequence at any offset of a longer run is still judged.
    for (std::size_t length = 0; length <= 40; ++length) {
        // `at` may equal the length, which puts the sequence behind the whole run.
        for (std::size_t at = 0; at <= length; ++at) {
            const std::string plain(length, 'A');
            // The same place gets a complete two-byte letter, then its lead byte alone, then its
            // continuation byte alone; only the first is valid.
            ASSERT_TRUE(is_valid_utf8(plain.substr(0, at) + "\xC3\xA9" + plain.substr(at))) << length << " at " << at;
            ASSERT_FALSE(is_valid_utf8(plain.substr(0, at) + "\xC3" + plain.substr(at))) << length << " at " << at;
            ASSERT_FALSE(is_valid_utf8(plain.substr(0, at) + "\xA9" + plain.substr(at))) << length << " at " << at;
        }
    }
    EXPECT_EQ(sanitize_utf8("a\xF0\x9F\x98" "b\xC3\xA9"), "a\xEF\xBF\xBD" "b\xC3\xA9");
}

TEST(TextDecode, EncodeRoundTripAndReplacesUnencodable) {
    // One character for each encoded length from one to four bytes, and the highest code point
    // there is.
    const std::u32string text = U"A\u00E9\u20AC\U0001F600\U0010FFFF";
    EXPECT_EQ(decode_utf8(encode_utf8(text)), text);
    // A surrogate and a value above U+10FFFF have no UTF-8 form, so both are written as U+FFFD.
    EXPECT_EQ(encode_utf8(char32_t{0xD800}), "\xEF\xBF\xBD");
    EXPECT_EQ(encode_utf8(char32_t{0x110000}), "\xEF\xBF\xBD");
}

TEST(TextDecode, PositionPreconditionsThrow) {
    // 3 is the end of "abc", where nothing is left to read forwards; 0 is the same for reading
    // backwards.
    std::size_t pos = 3;
    EXPECT_THROW(next_code_point("abc", pos), std::out_of_range);
    pos = 0;
    EXPECT_THROW(prev_code_point("abc", pos), std::out_of_range);
    EXPECT_THROW(code_point_index("abc", 4), std::out_of_range);
}

// ---------------------------------------------------------------- positions

TEST(TextPositions, LongMixedTextsAgreeWithTheDecodedText) {
    // Runs of ASCII long enough for the word-at-a-time paths, broken by multi-byte and
    // ill-formed sequences: counts and offsets are those of the decoded text.
    std::mt19937_64 engine(7);
    // Neighbouring pieces can join: E2 82 followed by 80 is the valid U+2080. The expected
    // positions therefore come from decoding the finished text, not from counting pieces.
    const std::string pieces[] = {"ABCDEFGHIJ", "x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82"};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const auto count = engine() % 30;
        for (std::uint64_t k = 0; k < count; ++k) text += pieces[engine() % std::size(pieces)];
        std::vector<std::size_t> starts;
        for (std::size_t pos = 0; pos < text.size();) {
            // The position is noted before next_code_point moves it past the character.
            starts.push_back(pos);
            next_code_point(text, pos);
        }
        ASSERT_EQ(code_point_count(text), starts.size()) << repr(text);
        // n runs on beyond the last code point, where the offset has to stay at the size of the
        // text.
        for (std::size_t n = 0; n <= starts.size() + 9; ++n) {
            const std::size_t expected = n < starts.size() ? starts[n] : text.size();
            ASSERT_EQ(code_point_offset(text, n), expected) << repr(text) << " n " << n;
        }
    }
}

TEST(TextPositions, CodePointCountsOffsetsAndSlices) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xF0\x9F\x98\x80!";  // "Grüße €😀!"
    EXPECT_EQ(text.size(), 16u);
    EXPECT_EQ(code_point_count(text), 9u);
    EXPECT_EQ(code_point_offset(text, 0), 0u);
    EXPECT_EQ(code_point_offset(text, 3), 4u);  // after "Grü"
    EXPECT_EQ(code_point_offset(text, 7), 11u);  // the emoji
    EXPECT_EQ(code_point_offset(text, 9), text.size());
    // An offset past the end is cut to the text's size and does not throw, unlike an index past
    // it.
    EXPECT_EQ(code_point_offset(text, 100), text.size());
    EXPECT_EQ(code_point_index(text, 11), 7u);
    // The index counts the code points that start before the given byte. The emoji starts at 11,
    // so byte 11 gives 7 and byte 12 gives 8.
    EXPECT_EQ(code_point_index(text, 12), 8u);  // inside the emoji: it started before
    EXPECT_EQ(substr_cp(text, 2, 3), "\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(substr_cp(text, 7), "\xF0\x9F\x98\x80!");
    // A start beyond the text gives an empty slice.
    EXPECT_EQ(substr_cp(text, 50, 2), "");

    static_assert(std::forward_iterator<CodePoints::iterator>);
    std::vector<std::size_t> offsets;
    std::u32string seen;
    // begin() and end() come from two separate temporaries, so an iterator must stay usable once
    // its view is gone and must compare by its place in the text.
    for (auto it = CodePoints(text).begin(); it != CodePoints(text).end(); ++it) {
        offsets.push_back(it.offset());
        seen.push_back(*it);
    }
    EXPECT_EQ(seen, decode_utf8(text));
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 2, 4, 6, 7, 8, 11, 15}));
}

// ---------------------------------------------------------------- classes

TEST(TextClasses, WhiteSpaceIsExactlyTheDocumentedSet) {
    // Every code point: our set is Zs plus the listed controls and separators; notably U+001C..
    // U+001F are in and U+200B (a format character) and U+180E are out.
    std::u32string spaces;
    for (char32_t c = 0; c <= MAX_CODE_POINT; ++c) {
        if (is_space(c)) spaces.push_back(c);
    }
    // The scan goes upwards and compares the whole list, so a missing, extra or misplaced
    // character fails.
    EXPECT_EQ(spaces, U"\t\n\v\f\r\x1C\x1D\x1E\x1F \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
                      U"\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000");
}

TEST(TextClasses, LettersDigitsAndCase) {
    // The number columns go from narrow to wide: a decimal digit is also a digit and a digit is
    // also alphanumeric, but not the other way round. The superscript two is a digit without being
    // decimal, and one half is only alphanumeric.
    struct Case {
        char32_t c;
        bool letter, decimal, digit, alnum, upper_, lower_;
        // -1 stands for a character without a digit value, such as a letter or one half.
        int value;
    };
    const Case cases[] = {
        {U'A', true, false, false, true, true, false, -1},
        {U'z', true, false, false, true, false, true, -1},
        {U'7', false, true, true, true, false, false, 7},
        {U'_', false, false, false, false, false, false, -1},
        {U'\u00DF', true, false, false, true, false, true, -1},   // ß
        {U'\u01C5', true, false, false, true, false, false, -1},  // Dž titlecase: neither
        {U'\u02B0', true, false, false, true, false, true, -1},   // modifier letter (Lm, Lowercase)
        {U'\u05D0', true, false, false, true, false, false, -1},  // Hebrew alef (Lo)
        {U'\u0663', false, true, true, true, false, false, 3},    // Arabic-Indic three
        {U'\uFF15', false, true, true, true, false, false, 5},    // fullwidth five
        {U'\u00B2', false, false, true, true, false, false, 2},   // superscript two: Digit only
        {U'\u2460', false, false, true, true, false, false, 1},   // circled one: Digit only
        {U'\u00BD', false, false, false, true, false, false, -1}, // one half: Numeric only
        {U'\u2167', false, false, false, true, true, false, -1},  // Roman numeral eight (Nl, Uppercase)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_letter(c.c), c.letter);
        EXPECT_EQ(is_decimal_digit(c.c), c.decimal);
        EXPECT_EQ(is_digit(c.c), c.digit);
        EXPECT_EQ(is_alnum(c.c), c.alnum);
        EXPECT_EQ(is_upper(c.c), c.upper_);
        EXPECT_EQ(is_lower(c.c), c.lower_);
        EXPECT_EQ(digit_value(c.c), c.value);
    }
    EXPECT_TRUE(is_word_char(U'_'));
    EXPECT_TRUE(is_word_char(U'\u00BD'));
    EXPECT_FALSE(is_word_char(U'-'));
}

TEST(TextClasses, WholeTextTests) {
    EXPECT_FALSE(is_upper_text(""));
    // Hyphens, digits and spaces do not count against upper case, as long as there is at least one
    // cased character.
    EXPECT_TRUE(is_upper_text("MOVE-1 TO X"));
    EXPECT_FALSE(is_upper_text("123"));           // no cased character
    // The titlecase letter is neither upper nor lower case, so it spoils the text although the A
    // is upper case.
    EXPECT_FALSE(is_upper_text("\xC7\x85" "A"));  // titlecase Dž
    EXPECT_TRUE(is_lower_text("stra\xC3\x9F" "e"));
    EXPECT_TRUE(is_decimal_text("\xD9\xA3" "12"));  // ٣12
    EXPECT_FALSE(is_decimal_text("\xC2\xB2"));      // ²
    EXPECT_TRUE(is_digit_text("\xC2\xB2"));
    EXPECT_TRUE(is_space_text(" \x1C\t"));
    // Empty text has no character that could satisfy the test, so the answer is false and not true
    // by default.
    EXPECT_FALSE(is_space_text(""));
    EXPECT_TRUE(is_alpha_text("\xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(is_alnum_text("a-b"));
}

// ---------------------------------------------------------------- case mapping

TEST(TextCase, FullMappingsWithoutLocale) {
    struct Case {
        const char* in;
        const char* up;
        const char* low;
        // Folding is for comparing and differs from lower-casing: the sharp s becomes "ss", and a
        // sigma at the end of a word gets the ordinary form.
        const char* fold;
    };
    const Case cases[] = {
        {"move x", "MOVE X", "move x", "move x"},
        {"stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e", "strasse"},     // ß
        {"\xEF\xAC\x81" "le", "FILE", "\xEF\xAC\x81" "le", "file"},          // ﬁ ligature
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"i\xC4\xB0", "I\xC4\xB0", "ii\xCC\x87", "ii\xCC\x87"},              // no Turkish rules
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCE\xA3\xCE\x91\xCE\xA3",  // final sigma in lower-casing only
         "\xCF\x83\xCE\xB1\xCF\x82", "\xCF\x83\xCE\xB1\xCF\x83"},
        // ASCII is mapped eight bytes at a time: the characters next to the letters stay
        {"@AZ[`az{ @AZ[`az{ 09-_~\x7F\x01", "@AZ[`AZ{ @AZ[`AZ{ 09-_~\x7F\x01", "@az[`az{ @az[`az{ 09-_~\x7F\x01",
         "@az[`az{ @az[`az{ 09-_~\x7F\x01"},
        {"working-storage", "WORKING-STORAGE", "working-storage", "working-storage"},
        {"WORKING-\xC3\x9F", "WORKING-SS", "working-\xC3\x9F", "working-ss"},  // beyond ASCII past eight bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper(c.in), c.up) << c.in;
        EXPECT_EQ(lower(c.in), c.low) << c.in;
        EXPECT_EQ(casefold(c.in), c.fold) << c.in;
    }
    // The result is a string even for one code point, because the full mapping can make several of
    // it.
    EXPECT_EQ(upper(U'\u00DF'), U"SS");
    EXPECT_EQ(upper(U'a'), U"A");
    // The simple mapping gives one code point for one, so the sharp s, whose upper case is two
    // letters, stays as it is.
    EXPECT_EQ(simple_upper(U'\u00DF'), U'\u00DF');
    EXPECT_EQ(simple_lower(U'\u00C9'), U'\u00E9');
    // Invalid bytes come out as U+FFFD rather than corrupting the result.
    EXPECT_EQ(upper("\xC3\xA9\xFF"), "\xC3\x89\xEF\xBF\xBD");
    // Only ASCII letters change here; the bytes of the accented letter are copied through.
    EXPECT_EQ(ascii_upper("\xC3\xA9z"), "\xC3\xA9Z");
}

TEST(TextCase, CaseInsensitiveComparison) {
    EXPECT_TRUE(equals_ci("Procedure", "PROCEDURE"));
    EXPECT_FALSE(equals_ci("PROC", "PROCEDURE"));
    EXPECT_FALSE(equals_ci("[", "{"));  // 0x5B | 0x20 == 0x7B: not letters
    // Comparison uses the full folding, in which the sharp s equals "ss".
    EXPECT_TRUE(equals_ci("STRASSE", "stra\xC3\x9F" "e"));
    EXPECT_TRUE(starts_with_ci("Perform-Loop", "PERFORM"));
    EXPECT_TRUE(starts_with_ci("\xC3\x89t\xC3\xA9", "\xC3\xA9"));
    EXPECT_FALSE(starts_with_ci("PER", "PERFORM"));
}

TEST(TextCase, UpperEqualsAgreesWithTheUpperCasedCopy) {
    struct Case {
        const char* text;
        // Compared as it stands, so a caller has to pass text that is already upper case.
        const char* upper_text;
        bool equal;
    };
    // Byte lengths cannot settle the answer before mapping. The dotless i takes two bytes but
    // becomes the single byte I, so the four bytes of "ab" plus that letter equal the three of
    // "ABI".
    const Case cases[] = {
        {"perform", "PERFORM", true},
        {"Perform", "PERFORM", true},
        {"perfor", "PERFORM", false},
        {"performs", "PERFORM", false},
        {"perform", "perform", false},  // the second side is taken as it stands
        {"", "", true},
        {"", "IF", false},
        {"[", "{", false},  // 0x5B | 0x20 == 0x7B: not letters
        {"end-if", "END-IF", true},
        {"stra\xC3\x9F" "e", "STRASSE", true},  // full mapping: the sharp s becomes SS
        {"\xC4\xB1" "f", "IF", true},            // the dotless i upper-cases to I
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},
        {"\xC3\xA9\xFF", "\xC3\x89\xEF\xBF\xBD", true},  // an invalid byte as U+FFFD, as upper() gives it
        {"strb\xC3\x9F", "STRASS", false},  // an ASCII mismatch before a non-ASCII tail
        {"ab\xC4\xB1", "ABI", true},        // the text's bytes outnumber its upper-cased ones
        {"ab\xC3\x9F", "AB", false},        // an ASCII prefix equal to the whole second side
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upper_equals(c.text, c.upper_text), c.equal) << repr(c.text) << " vs " << repr(c.upper_text);
        // Checks the result against upper() as well, so a wrong entry in the table cannot hide a
        // disagreement between the two functions.
        EXPECT_EQ(upper_equals(c.text, c.upper_text), upper(c.text) == c.upper_text) << repr(c.text);
    }
}

// ---------------------------------------------------------------- strip, split

TEST(TextStrip, WhiteSpaceAndCharacterSets) {
    EXPECT_EQ(strip(" \t\x1C MOVE A \xE2\x80\xA8\xC2\x85"), "MOVE A");
    EXPECT_EQ(lstrip("  a  "), "a  ");
    EXPECT_EQ(rstrip("  a  "), "  a");
    EXPECT_EQ(strip("\xE3\x80\x80"), "");  // ideographic space only
    EXPECT_EQ(strip("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero-width space is not white space
    EXPECT_EQ(strip("..x.y..", "."), "x.y");
    // The second argument is a set of code points, not of bytes or a prefix: the accented letter
    // and the 'a' go from either end in any order, and "bc" is left.
    EXPECT_EQ(strip("\xC3\xA9" "abc\xC3\xA9", "\xC3\xA9" "a"), "bc");
    EXPECT_EQ(rstrip("abc", ""), "abc");
    EXPECT_EQ(strip_view("  x "), "x");
}

TEST(TextSplit, PythonSemantics) {
    // Without a separator, runs of white space count as one and those at the ends are dropped; the
    // no-break space separates too.
    EXPECT_EQ(split("  MOVE  A\tTO\xC2\xA0" "B  "), (Lines{"MOVE", "A", "TO", "B"}));
    EXPECT_EQ(split(""), Lines{});
    EXPECT_EQ(split("   "), Lines{});
    // The limit counts splits, not parts. The remainder keeps its inner and trailing spaces and
    // loses only the white space before it.
    EXPECT_EQ(split("  a b  c  ", 1), (Lines{"a", "b  c  "}));
    EXPECT_EQ(split("a b", 0), (Lines{"a b"}));
    EXPECT_EQ(split("a,,b,", ","), (Lines{"a", "", "b", ""}));
    // With a given separator empty text is one empty part, whereas the white-space form yields
    // none.
    EXPECT_EQ(split("", ","), (Lines{""}));
    EXPECT_EQ(split("a::b::c", "::", 1), (Lines{"a", "b::c"}));
    // The limit is used up from the right, so the first separator stays in the text.
    EXPECT_EQ(rsplit("a::b::c", "::", 1), (Lines{"a::b", "c"}));
    EXPECT_EQ(rsplit("::a", "::"), (Lines{"", "a"}));
    EXPECT_THROW(split("abc", ""), std::invalid_argument);
    EXPECT_EQ(join(Lines{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join(std::vector<std::string_view>{}, "-"), "");
}

TEST(TextSplit, SplitlinesKnowsEveryBoundary) {
    const std::pair<const char*, std::string> boundaries[] = {
        {"LF", "\n"},       {"CR", "\r"},           {"CR LF", "\r\n"},      {"VT", "\v"},
        {"FF", "\f"},       {"FS", "\x1C"},         {"GS", "\x1D"},         {"RS", "\x1E"},
        {"NEL", "\xC2\x85"}, {"LS", "\xE2\x80\xA8"}, {"PS", "\xE2\x80\xA9"},
    };
    for (const auto& [name, b] : boundaries) {
        EXPECT_EQ(splitlines("a" + b + "b"), (Lines{"a", "b"})) << name;
        EXPECT_EQ(splitlines("a" + b + "b", true), (Lines{"a" + b, "b"})) << name;
        EXPECT_EQ(splitlines("a" + b), (Lines{"a"})) << name << ": no empty line after a final terminator";
        // Of all the boundaries only a bare LF passes; CR LF fails on its CR. The name is wrapped
        // in a string_view because comparing two char pointers would compare addresses.
        EXPECT_EQ(has_only_lf_line_ends("a" + b + "b"), std::string_view(name) == "LF") << name;
    }
    EXPECT_TRUE(has_only_lf_line_ends(""));
    EXPECT_TRUE(has_only_lf_line_ends("\x1F\t\x7F x\n\n"));
    // The answer may be no without another line end being there: the euro sign only shares its
    // lead byte E2 with U+2028 and U+2029. A yes can be relied on, a no cannot.
    EXPECT_FALSE(has_only_lf_line_ends("caf\xC3\xA9 \xE2\x82\xAC\n"));  // a lead byte 0xC2 or 0xE2 says no
    EXPECT_EQ(splitlines("\x1F" "x"), (Lines{"\x1F" "x"}));  // US is white space but no boundary
    EXPECT_EQ(splitlines("\n\r\n"), (Lines{"", ""}));
    // The first CR is not followed by LF and ends a line by itself; the second one forms a pair
    // with the LF.
    EXPECT_EQ(splitlines("\r\r\n", true), (Lines{"\r", "\r\n"}));
    EXPECT_EQ(splitlines(""), Lines{});
}

Lines views_as_lines(const std::vector<std::string_view>& views) { return Lines(views.begin(), views.end()); }

// Source lines know fewer ends than splitlines: form feed, vertical tab, U+001C, NEL and U+2028
// stay in the line as content. The list, the views, the count and the held form have to agree on
// that.
TEST(TextSplit, SourceLinesEndAtLfCrLfAndCrOnly) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\n\r", {"", ""}},
        {"a\fb\vc\x1C\xC2\x85\xE2\x80\xA8\nd", {"a\fb\vc\x1C\xC2\x85\xE2\x80\xA8", "d"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_source_lines(c.text), c.lines) << repr(c.text);
        EXPECT_EQ(views_as_lines(split_source_line_views(c.text)), c.lines) << repr(c.text);
        EXPECT_EQ(source_line_count(c.text), c.lines.size()) << repr(c.text);
        EXPECT_EQ(SourceLines(c.text).to_vector(), c.lines) << repr(c.text);
    }
    // Long texts of LFs alone, counted a block at a time: more line ends than a byte can count.
    for (const std::size_t lines : {std::size_t{4079}, std::size_t{4080}, std::size_t{4081}, std::size_t{70001}}) {
        EXPECT_EQ(source_line_count(std::string(lines, '\n')), lines);
        std::string text;
        // Writes one line fewer than wanted, every seventh of them empty. The "last" added below
        // completes the number, with or without a line end after it.
        for (std::size_t i = 1; i < lines; ++i) text += i % 7 == 0 ? "\n" : "line\n";
        EXPECT_EQ(source_line_count(text + "last"), lines);
        EXPECT_EQ(source_line_count(text + "last\n"), lines);
    }
    // The second argument limits the number of lines and the rest is dropped, unlike split, which
    // returns the remainder as its last part.
    EXPECT_EQ(split_source_lines("a\nb\rc\r\nd", 2), (Lines{"a", "b"}));
    EXPECT_EQ(views_as_lines(split_source_line_views("a\nb\rc\r\nd", 2)), (Lines{"a", "b"}));
    // Random mixes of terminators agree with a byte-by-byte reading.
    std::mt19937_64 engine(20261231);
    const std::string pieces[] = {"ab", "\n", "\r", "\r\n", "\f", "\xC2\x85"};
    // Long runs too, so that line ends stand far apart and across the blocks a search reads.
    const std::string long_pieces[] = {std::string(3000, 'a'), std::string(4095, 'b'), "\n", "\r", "\r\n"};
    for (int round = 0; round < 2300; ++round) {
        std::string text;
        // The first 2000 rounds mix up to 29 short pieces; the other 300 use up to 11 pieces with
        // runs of thousands of bytes.
        if (round < 2000) {
            for (std::uint64_t k = engine() % 30; k > 0; --k) text += pieces[engine() % std::size(pieces)];
        } else {
            for (std::uint64_t k = engine() % 12; k > 0; --k) text += long_pieces[engine() % std::size(long_pieces)];
        }
        Lines expected;
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n' && text[i] != '\r') {
                line += text[i];
                continue;
            }
            // Stepping over the LF of a CR LF pair keeps it from ending a second, empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // exchange hands the finished line over and leaves an empty one to collect the next.
            expected.push_back(std::exchange(line, std::string()));
        }
        // Only an unterminated rest is a line; after a final line end nothing is added.
        if (!line.empty()) expected.push_back(line);
        ASSERT_EQ(split_source_lines(text), expected) << repr(text);
        ASSERT_EQ(views_as_lines(split_source_line_views(text)), expected) << repr(text);
        ASSERT_EQ(source_line_count(text), expected.size()) << repr(text);
        ASSERT_TRUE(SourceLines(text) == expected) << repr(text);
        // The bound goes from zero to the full number of lines, and zero must give no lines at
        // all, not all of them.
        const std::size_t bound = engine() % (expected.size() + 1);
        ASSERT_EQ(views_as_lines(split_source_line_views(text, bound)),
                  Lines(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(bound)))
            << repr(text);
    }
    // True for characters at which splitlines would break but a source line goes on. LF and CR do
    // end a source line, and U+001F and the space break neither kind.
    for (const char32_t c : {U'\v', U'\f', U'\x1C', U'\x1E', U'\x85', U'\u2028', U'\u2029'}) EXPECT_TRUE(is_space_in_line(c));
    for (const char32_t c : {U'\n', U'\r', U' ', U'\x1F', U'a'}) EXPECT_FALSE(is_space_in_line(c));
}

TEST(TextSplit, HeldLinesReadLikeAListOfStrings) {
    // Any line content is kept, line breaks too, and so is an empty last line.
    const Lines given = {"a", "", "b\rc", "d\ne", "\xC3\xA9", ""};
    // Built from a list, the lines are not parsed again, so "b\rc" and "d\ne" remain one line
    // each.
    const SourceLines held(given);
    ASSERT_EQ(held.size(), given.size());
    EXPECT_TRUE(held == given);
    EXPECT_EQ(held.to_vector(), given);
    EXPECT_EQ(Lines(held.begin(), held.end()), given);
    // Each line is stored with an LF after it. The text alone could not tell the LF inside "d\ne"
    // from a line end, so the line starts have to be held as well.
    EXPECT_EQ(held.text(), "a\n\nb\rc\nd\ne\n\xC3\xA9\n\n");
    EXPECT_EQ(held.front(), "a");
    EXPECT_EQ(held.back(), "");
    EXPECT_EQ(held.at(3), "d\ne");
    EXPECT_THROW((void)held.at(6), std::out_of_range);
    // The empty last line counts: without it the list is one line shorter and no longer equal.
    EXPECT_FALSE(held == (Lines{"a", "", "b\rc", "d\ne", "\xC3\xA9"}));
    EXPECT_TRUE(SourceLines().empty());
    EXPECT_TRUE(SourceLines(Lines{}) == SourceLines(""));
    // Lines handed over in the held form are taken as they are; starts that do not fit are refused.
    EXPECT_EQ(SourceLines("ab\n\nc\n", {0, 3, 4}), SourceLines(Lines{"ab", "", "c"}));
    EXPECT_TRUE(SourceLines(std::string(), {}).empty());
    // Text and starts fit when the text ends in LF, the first start is 0, the starts rise
    // strictly, each later one directly follows an LF and none reaches the text's end. Empty text
    // goes with an empty list.
    struct Bad {
        std::string text;
        std::vector<std::size_t> starts;
    };
    // In order: no starts for a text, a start without text, no final LF, a first start that is not
    // 0, a start with no LF before it (byte 2 of "ab\ncd\n" is the LF itself), a repeated start,
    // one at the text's end, and starts that go down.
    const Bad bad[] = {
        {"ab\n", {}}, {"", {0}}, {"ab", {0}}, {"ab\n", {1}}, {"ab\ncd\n", {0, 2}},
        {"ab\ncd\n", {0, 3, 3}}, {"ab\n\n", {0, 4}}, {"a\nb\n", {0, 2, 1}},
    };
    for (const Bad& b : bad) {
        EXPECT_THROW(SourceLines(b.text, b.starts), std::invalid_argument) << repr(b.text);
    }
}

TEST(TextSplit, ControlCharactersAreEscaped) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Tab and LF are escaped like the other controls. NEL takes two bytes but is escaped as one
    // character, \x85, while U+2028 is a separator and not a control, so it stays.
    const Case cases[] = {
        {"", ""},
        {"plain \xC3\xA9 text", "plain \xC3\xA9 text"},
        {"a\tb\nc", "a\\x09b\\x0Ac"},
        {std::string("\0\x1B[2J", 5), "\\x00\\x1B[2J"},
        {"del\x7F nel\xC2\x85 ls\xE2\x80\xA8", "del\\x7F nel\\x85 ls\xE2\x80\xA8"},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_control_characters(c.text), c.escaped) << repr(c.text);
}

TEST(TextSplit, SplitlinesAgreesWithTheDecodedText) {
    // Byte soup of ASCII boundaries, multi-byte boundaries (NEL, LS, PS), other multi-byte
    // characters and ill-formed bytes: the lines are those of the decoded text, with the
    // original bytes.
    std::mt19937_64 engine(20261231);
    // U+202A shares its first two bytes with U+2028 and U+2029 and U+001F follows the ASCII
    // separators, yet neither is a boundary. The incomplete pieces can also join with their
    // neighbours into other characters.
    const std::string pieces[] = {"a",        " ",        "\n",         "\r",         "\r\n", "\v", "\x1C",
                                  "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC3\xA9", "\x80", "\xE2\x80",
                                  "\xC2",     "\xE2\x80\xAA", "\x1F"};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const auto count = engine() % 40;
        for (std::uint64_t k = 0; k < count; ++k) bytes += pieces[engine() % std::size(pieces)];
        for (const bool keepends : {false, true}) {
            Lines expected;
            std::size_t begin = 0;
            std::size_t pos = 0;
            while (pos < bytes.size()) {
                // `here` is where the boundary character starts and pos where it ends. For
                // "a\r\nb" they are 1 and 3, so the line is "a", or "a\r\n" when ends are kept.
                const std::size_t here = pos;
                const char32_t c = next_code_point(bytes, pos);
                if (!is_line_boundary(c)) continue;
                if (c == U'\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
                expected.push_back(bytes.substr(begin, (keepends ? pos : here) - begin));
                begin = pos;
            }
            if (begin < bytes.size()) expected.push_back(bytes.substr(begin));
            ASSERT_EQ(splitlines(bytes, keepends), expected) << repr(bytes) << " keepends " << keepends;
        }
    }
}

TEST(TextSplit, ExpandTabsToMultiplesOfTheTabSize) {
    // Five columns are taken, so the tab adds three spaces to reach column 8.
    EXPECT_EQ(expand_tabs("12345\t*"), "12345   *");
    EXPECT_EQ(expand_tabs("\t\tX"), std::string(16, ' ') + "X");
    EXPECT_EQ(expand_tabs("12345678\tX"), "12345678        X");  // a full stop of 8 after column 8
    EXPECT_EQ(expand_tabs("\u00e9\tX"), "\u00e9       X");       // columns count code points
    EXPECT_EQ(expand_tabs("A\tB", 4), "A   B");
    // A tab size of zero removes the tab instead of dividing by it.
    EXPECT_EQ(expand_tabs("A\tB", 0), "AB");
    EXPECT_EQ(expand_tabs("none"), "none");
    EXPECT_EQ(expand_tabs("\xFF none"), "\xFF none");                   // no tab: bytes untouched
    EXPECT_EQ(expand_tabs("\xFF\tX"), "\xEF\xBF\xBD       X");         // ill-formed: one U+FFFD column
}

TEST(TextSplit, ReplaceAll) {
    EXPECT_EQ(replace_all("a-b-c", "-", "+"), "a+b+c");
    // The limit counts replacements from the left, so the second dash stays.
    EXPECT_EQ(replace_all("a-b-c", "-", "", 1), "ab-c");
    // An empty search text matches before each code point and at the end, never between the bytes
    // of one.
    EXPECT_EQ(replace_all("\xC3\xA9z", "", "|"), "|\xC3\xA9|z|");
    // The limit of two is used up before a and b, so nothing is added at the end.
    EXPECT_EQ(replace_all("ab", "", "-", 2), "-a-b");
}

// ---------------------------------------------------------------- repr, float text

TEST(TextRepr, QuotingAndEscapes) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"abc", "'abc'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"both ' and \"", "'both \\' and \"'"},
        {"back\\slash", "'back\\\\slash'"},
        {"t\tn\nr\r", "'t\\tn\\nr\\r'"},
        {std::string("nul\0", 4), "'nul\\x00'"},
        {"\x1C\x7F", "'\\x1c\\x7f'"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},                     // printable: kept
        {"\xC2\xA0\xC2\x85", "'\\xa0\\x85'"},                 // NBSP (Zs) and NEL (Cc)
        {"\xE2\x80\xA8\xE2\x80\x8B", "'\\u2028\\u200b'"},     // Zl and Cf
        {"\xF3\xA0\x80\x81", "'\\U000e0001'"},                // language tag (Cf)
        {"\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},
    };
    for (const auto& c : cases) EXPECT_EQ(repr(c.in), c.out) << c.in;
}

TEST(TextRepr, FloatReprMatchesPython) {
    struct Case {
        double value;
        const char* text;
    };
    // The digits are the fewest that read back as the same double. Exponent form starts at 1e16
    // and below 0.0001, with at least two exponent digits. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so the literal is already rounded to the even neighbour ending in 992.
    const Case cases[] = {
        {1.0, "1.0"},       {0.1, "0.1"},          {-0.0, "-0.0"},     {1e-05, "1e-05"},
        {0.0001, "0.0001"}, {1e16, "1e+16"},       {1e15, "1000000000000000.0"},
        {123.456, "123.456"}, {1.5e-7, "1.5e-07"}, {1e100, "1e+100"},  {-2.5e22, "-2.5e+22"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.30000000000000004, "0.30000000000000004"}, {9007199254740993.0, "9007199254740992.0"},
    };
    // Comparing the text keeps the sign of -0.0 visible, which a comparison of numbers would not
    // show.
    for (const auto& c : cases) EXPECT_EQ(float_repr(c.value), c.text);
    EXPECT_EQ(float_repr(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(float_repr(-std::numeric_limits<double>::infinity()), "-inf");
}

}  // namespace
}  // namespace ferrowick::support
