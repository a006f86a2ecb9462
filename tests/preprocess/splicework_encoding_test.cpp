// Reading copybook files: every detection step, the decode policies and their messages, and
// the process-wide cache of decoded contents (LRU, counters, warnings replayed).
#include <gtest/gtest.h>

#include <filesystem>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/json.h"
#include "preprocess/copybook_test_support.h"

namespace ferrowick::preprocess {
namespace {

using testing::TempTree;

// Writes byte strings to a temporary tree, or passes them straight in, and checks which codec is
// detected, what text comes out and what is warned or thrown. The helpers at the top turn ASCII
// source into UTF-16 or code page 037 bytes, so the expected text is known beforehand. The cache
// of decoded files is shared by the whole process; tests that assert its counters therefore run in
// a fixture that empties it, and their expected numbers follow from the exact order of reads.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string utf16be(const std::string& ascii) {
    std::string out = "\xFE\xFF";
    for (const char c : ascii) {
        // The high byte comes first: 'A' becomes 00 41, where the little-endian helper writes 41
        // 00.
        out += '\0';
        out += c;
    }
    return out;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// ASCII text as code page 037 bytes (the characters these tests use).
std::string cp037(const std::string& ascii, char newline) {
    // A character without a branch below adds no byte: the hyphen of EMP-REC is dropped, so a test
    // that compares decoded text must keep to letters, digits, blanks, periods and line ends.
    std::string out;
    for (const char c : ascii) {
        if (c == '\n') {
            // The caller picks the line end because the two in use decode differently: X'25' comes
            // back as a line feed, X'15' as U+0085.
            out += newline;
        } else if (c == ' ') {
            out += '\x40';
        } else if (c == '.') {
            out += '\x4B';
        } else if (c >= 'A' && c <= 'I') {
            // The letters lie in three separate runs in this code page, so one offset cannot serve
            // them all: 'I' is C9, but 'J' is D1 and 'S' is E2.
            out += static_cast<char>(0xC1 + (c - 'A'));
        } else if (c >= 'J' && c <= 'R') {
            out += static_cast<char>(0xD1 + (c - 'J'));
        } else if (c >= 'S' && c <= 'Z') {
            out += static_cast<char>(0xE2 + (c - 'S'));
        } else if (c >= '0' && c <= '9') {
            out += static_cast<char>(0xF0 + (c - '0'));
        }
    }
    return out;
}

const std::string COBOL = "       01  EMP-REC.\n           05  EMP-ID  PIC 9(5) VALUE 0.\n";

TEST(DetectEncoding, EveryStep) {
    TempTree tree;
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
    };
    // The C3 lands on byte 65,536, the last one of the sample, and its A9 falls just outside.
    std::string cut_utf8(65535, 'A');
    cut_utf8 += "\xC3\xA9";  // the sample ends inside the character
    cut_utf8 += "\n";
    // The sampled bytes equal those of cut_utf8, but here the file ends with them, so the
    // unfinished character is a real error and the answer changes from utf-8 to ascii.
    std::string exact_bad(65535, 'A');
    exact_bad += "\xC3";  // exactly 65,536 bytes: not truncated
    // Bytes with an embedded zero are given with an explicit length, since a plain C string would
    // stop at the zero. Literals are split after a hex escape where the next letter would
    // otherwise be read as another hex digit.
    const Case cases[] = {
        {"empty", "", "utf-8"},
        {"UTF-8 mark, invalid after it", "\xEF\xBB\xBF\xFF\xFE", "utf-8-sig"},
        {"UTF-16 little-endian", utf16le(COBOL), "utf-16"},
        {"UTF-16 big-endian", utf16be(COBOL), "utf-16"},
        {"UTF-16 mark on no COBOL", std::string("\xFF\xFE\x01\x02\x03\x04\x05\x06", 8), "cp037"},
        {"UTF-16 cut inside a surrogate pair", std::string("\xFF\xFE" "A\0\x3D\xD8", 6), "ascii"},
        {"UTF-16 without mark", utf16le(COBOL).substr(2), "utf-8"},
        // Plain ASCII with line ends passes the strict UTF-8 trial, so the printable-text step
        // names it "utf-8" (the same text either way).
        {"ASCII", COBOL, "utf-8"},
        {"ASCII with CR", "       01  A PIC X.\r", "utf-8"},
        {"UTF-8 in a comment", COBOL + "      * caf\xC3\xA9\n", "utf-8"},
        {"Latin-1 letters among printable text", COBOL + COBOL + "caf\xE9\n", "ascii"},
        {"one line with a UTF-8 character", "caf\xC3\xA9", "utf-8"},
        {"commercial-at signs with line ends", std::string(60, '@') + "\n" + COBOL, "utf-8"},
        // Bytes below 0x80 that are no printable ASCII (NEL and '"' of code page 037) keep
        // the text from the printable-text step, wherever they stand in it.
        {"cp037 blanks and NELs, one LF", repeated("@\x15", 40) + "\n", "cp037"},
        {"cp037 quotes and blanks, one LF", repeated("\x7F@", 40) + "\n", "cp037"},
        {"cp037 with X'15'", cp037("       01  EMP-REC.\n       05  A PIC 9 VALUE 0.\n", '\x15'), "cp037"},
        {"cp037 with X'25'", cp037("       01  EMP-REC.\n       05  A PIC 9 VALUE 0.\n", '\x25'), "cp037"},
        {"truncated sample cut inside a character", cut_utf8, "utf-8"},
        {"exactly the sample size, cut character", exact_bad, "ascii"},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index and each case gets a file of its own.
        const std::string file = tree.write(std::string("f-") + std::to_string(&c - cases), c.bytes);
        EXPECT_EQ(detect_encoding(file), c.encoding) << c.name;
    }
    // The printable-text step tests many bytes at once: a Latin-1 letter keeps a text from it
    // wherever the letter stands.
    const std::string text = COBOL + COBOL + COBOL + COBOL + COBOL;
    // A step of 7 shares no factor with 8, 16 or 32, so the letter moves through the different
    // positions of a block of such a size.
    for (std::size_t at = 0; at < text.size(); at += 7) {
        // A fresh copy each round keeps the text at exactly one byte outside ASCII.
        std::string latin1 = text;
        latin1[at] = '\xE9';
        EXPECT_EQ(detect_encoding(tree.write("latin1-" + std::to_string(at), latin1)), std::string("ascii")) << at;
    }
    for (const std::string& bad : {tree.path("missing"), tree.dir("a-directory")}) {
        try {
            detect_encoding(bad);
            FAIL() << bad;
        } catch (const EncodingError& error) {
            EXPECT_EQ(error.label, bad);
            EXPECT_TRUE(error.message.starts_with("Failed to detect encoding: ")) << error.message;
            // The underlying failure stays attached to the error.
            EXPECT_TRUE(error.cause);
        }
    }
}

TEST(DetectEncoding, PlausibilityAndStrictTrial) {
    EXPECT_DOUBLE_EQ(detail::score_cobol_plausibility("", true), 0.0);
    // A score may pass 1, so it is no fraction of the text.
    EXPECT_DOUBLE_EQ(detail::score_cobol_plausibility("PIC", false), 1.1);
    EXPECT_NEAR(detail::score_cobol_plausibility("COPYBOOK PICTURE DIVISION SECTION", true), 1.35, 1e-12);
    EXPECT_DOUBLE_EQ(detail::score_cobol_plausibility("\x01\x02", false), 0.0);
    // The flag says that the sample was truncated: a bad end is then cut off and the valid start
    // returned. Without it the same bytes give no value.
    EXPECT_EQ(detail::try_strict_utf8("AB\xC3", true), "AB");
    EXPECT_EQ(detail::try_strict_utf8("AB\xFF", true), "AB");
    EXPECT_FALSE(detail::try_strict_utf8("AB\xC3", false));
    // Truncation excuses damage at the end, not a bad byte with eight good ones after it.
    EXPECT_FALSE(detail::try_strict_utf8("\xFF" "ABCDEFGH", true));
}

TEST(ConvertToUtf8, PoliciesAndMessages) {
    try {
        // The text is plain ASCII, so the policy name is rejected even when no byte needs it.
        convert_to_utf8("A", "ascii", {.errors = "ignore"});
        FAIL();
    } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "encoding errors policy must be 'replace' or 'strict', got 'ignore'");
    }
    try {
        convert_to_utf8("AB\xE9", "ascii", {.errors = "strict"});
        FAIL();
    } catch (const EncodingError& error) {
        // This label stands in when the caller gives no source_label.
        EXPECT_EQ(error.label, "<content>");
        EXPECT_TRUE(error.message.starts_with("Cannot decode byte 0xe9 at offset 2 as ascii: ")) << error.message;
        EXPECT_TRUE(error.message.ends_with("(encoding_errors='strict'). Set CopybookSearchPath.encoding to the correct "
                                            "codec, or use encoding_errors='replace' to substitute U+FFFD."));
    }
    try {
        convert_to_utf8("A", "no-such-codec-q", {.source_label = "X.cpy", .errors = "strict"});
        FAIL();
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.label, "X.cpy");
        EXPECT_TRUE(error.message.starts_with("Unknown encoding 'no-such-codec-q' (encoding_errors='strict'): "));
    }
    std::vector<std::string> warnings;
    // Under the default policy an unknown codec falls back to ascii, silently as long as each byte
    // can be mapped.
    EXPECT_EQ(convert_to_utf8("ABC", "no-such-codec-q", {.warnings = &warnings}), "ABC");
    EXPECT_TRUE(warnings.empty());
    convert_to_utf8("A\xE9\xEA", "no-such-codec-q", {.warnings = &warnings});
    // Two bad bytes make one warning that carries the count, and it names ascii, the codec really
    // used, not the one asked for.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0],
              "Lossy decode of '<content>' as ascii: 2 byte(s) could not be mapped and were replaced with U+FFFD. Set "
              "CopybookSearchPath.encoding explicitly to silence this warning.");
    // Conversions append to the caller's list, so it must be emptied before the next count.
    warnings.clear();
    // A U+FFFD already in the text counts too; without a list nothing is said.
    convert_to_utf8("\xEF\xBF\xBD" "A\xFF", "utf-8", {.warnings = &warnings});
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("as utf-8: 2 byte(s)"), std::string::npos);
    EXPECT_EQ(convert_to_utf8("A\xFF", "utf-8"), "A\xEF\xBF\xBD");
    // A mark and invalid bytes under utf-8-sig.
    warnings.clear();
    // The mark itself is not part of the returned text.
    EXPECT_EQ(convert_to_utf8("\xEF\xBB\xBF" "A\xFF", "utf-8-sig", {.warnings = &warnings}), "A\xEF\xBF\xBD");
    EXPECT_NE(warnings.at(0).find("as utf-8-sig"), std::string::npos);
}

TEST(ReadFileWithEncoding, FailuresAreEncodingErrors) {
    TempTree tree;
    const std::string file = tree.write("A.cpy", COBOL);
    EXPECT_EQ(read_file_with_encoding(file), COBOL);
    // Returns the message of an EncodingError. An exception of another type escapes the lambda and
    // fails the test, which is how the type is checked.
    const auto message = [](const auto& call) -> std::string {
        try {
            call();
        } catch (const EncodingError& error) {
            return error.message;
        }
        return "no error";
    };
    EXPECT_EQ(message([&] { read_file_with_encoding(file, std::nullopt, {.encoding_errors = "ignore"}); }),
              "Failed to read file: encoding errors policy must be 'replace' or 'strict', got 'ignore'");
    // Both the path and the policy are wrong here; the message shows that detection runs before
    // the policy is looked at.
    EXPECT_TRUE(message([&] { read_file_with_encoding(tree.path("missing"), std::nullopt, {.encoding_errors = "ignore"}); })
                    .starts_with("Failed to detect encoding: "));
    // With a codec given there is no detection, so the same missing file fails in the read step
    // instead.
    EXPECT_TRUE(message([&] { read_file_with_encoding(tree.path("missing"), "cp037"); }).starts_with("Failed to read file: "));
    // Strict UTF-16 of a cut file.
    const std::string cut = tree.write("cut.cpy", utf16le(COBOL).substr(0, 9));
    // Nine bytes are the mark, three whole characters and half of a fourth.
    EXPECT_TRUE(message([&] { read_file_with_encoding(cut, "utf-16", {.encoding_errors = "strict"}); })
                    .starts_with("Cannot decode byte"));
    EXPECT_EQ(read_file_with_encoding(tree.write("e.cpy", cp037("AB\nC", '\x25'))), "AB\nC");
}

// A file longer than the part its encoding is detected from: what lies past that part is read
// and checked too, and a size limit counts the whole file.
TEST(ReadFileWithEncoding, FilesLongerThanTheDetectedPart) {
    TempTree tree;
    std::string text;
    while (text.size() < 200000) text += "       MOVE A TO B.\n";
    const std::string plain = tree.write("LONG.cbl", text);
    EXPECT_EQ(read_file_with_encoding(plain), text);
    // A byte that is not UTF-8 far past the detected part is replaced, with a warning.
    std::string latin = text;
    // Each line is 20 bytes, so the text is exactly 200,000 long and this offset lies well past
    // the 65,536 bytes sampled.
    latin[150000] = '\xE9';
    std::vector<std::string> warnings;
    const std::string read = read_file_with_encoding(tree.write("LATIN.cbl", latin), std::nullopt, {.warnings = &warnings});
    // One byte became the three bytes of U+FFFD, hence two more.
    EXPECT_EQ(read.size(), text.size() + 2);
    EXPECT_EQ(read.substr(150000, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(warnings.size(), 1U);

    struct Case {
        std::uint64_t max_size;
        bool refused;
    };
    // The limit is inclusive: 199,999 refuses the 200,000 bytes and 200,000 accepts them.
    for (const Case& c : {Case{text.size() - 1, true}, Case{100, true}, Case{text.size(), false}}) {
        SCOPED_TRACE(c.max_size);
        try {
            EXPECT_EQ(detail::cached_read_file(plain, std::nullopt, nullptr, "replace", {.max_size = c.max_size}), text);
            EXPECT_FALSE(c.refused);
        } catch (const CopybookSizeExceededError& error) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(error.size, c.max_size + 1);  // the bytes read before the limit stopped it
            EXPECT_EQ(error.limit, c.max_size);
        }
        // Empties the shared cache so that the next case has to read the file under its own limit.
        clear_file_cache();
    }
}

// Gives each test an empty cache and a tree of its own. Clearing resets the counters but keeps the
// maximum size, so TearDown also restores 2048, the value the first test expects; otherwise a test
// that shrinks the cache would affect those after it.
class FileCache : public ::testing::Test {
protected:
    void SetUp() override { clear_file_cache(); }
    void TearDown() override {
        set_file_cache_size(2048);
        clear_file_cache();
    }
    TempTree tree;
};

TEST_F(FileCache, HitsMissesAndStaleTexts) {
    // The fields are size, maximum size, hits, misses and evictions, in that order.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{0, 2048, 0, 0, 0}));
    const std::string file = tree.write("A.cpy", "ONE\n");
    EXPECT_EQ(detail::cached_read_file(file), "ONE\n");
    tree.write("A.cpy", "TWO\n");
    EXPECT_EQ(detail::cached_read_file(file), "ONE\n");  // never validated against the disk
    std::filesystem::remove(file);
    EXPECT_EQ(detail::cached_read_file(file), "ONE\n");
    // Three reads of one file: the first missed, the two after the change and the removal hit.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{1, 2048, 2, 1, 0}));
    EXPECT_EQ(get_file_cache_stats().to_dict().dump(), R"({"size":1,"max_size":2048,"hits":2,"misses":1,"evictions":0})");
    // A missing file: a miss each time, nothing stored.
    EXPECT_THROW(detail::cached_read_file(tree.path("missing")), EncodingError);
    EXPECT_THROW(detail::cached_read_file(tree.path("missing")), EncodingError);
    // The two failed reads raise the misses from 1 to 3 while the size stays 1.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{1, 2048, 2, 3, 0}));
}

TEST_F(FileCache, KeysByOverrideAndPolicyAndWarningsReplayed) {
    const std::string file = tree.write("L.cpy", "AB\xE9\n");
    std::vector<std::string> warnings;
    detail::cached_read_file(file, std::nullopt, &warnings);
    detail::cached_read_file(file, "cp037", &warnings);
    const std::string valid = tree.write("V.cpy", "AB\n");
    detail::cached_read_file(valid, std::nullopt, &warnings);
    detail::cached_read_file(valid, std::nullopt, &warnings, "strict");
    // Four different keys: L.cpy detected and as cp037, V.cpy under replace and under strict. The
    // policy is part of the key even where both give the same text.
    EXPECT_EQ(get_file_cache_stats().misses, 4);
    EXPECT_EQ(get_file_cache_stats().size, 4);
    ASSERT_EQ(warnings.size(), 1U);  // the lossy ascii read
    detail::cached_read_file(file, std::nullopt, &warnings);
    ASSERT_EQ(warnings.size(), 2U);
    // A hit replays the stored warning, so a later caller also learns that the text is lossy.
    EXPECT_EQ(warnings[1], warnings[0]);
    detail::cached_read_file(file);  // a hit without a list
    EXPECT_EQ(get_file_cache_stats().hits, 2);
}

TEST_F(FileCache, EmptyOverrideCountsAsNone) {
    // An empty codec name is no codec: the read detects, so the "auto" entry it shares holds
    // the detected text, never an undecodable one.
    const std::string file = tree.write("E.cpy", cp037("       01  A PIC 9 VALUE 0.\n", '\x15'));
    std::vector<std::string> warnings;
    // The optional holds an empty string here, which is not the same argument as nullopt in the
    // next read.
    const std::string first = detail::cached_read_file(file, std::string(), &warnings, "strict");
    EXPECT_EQ(first, "       01  A PIC 9 VALUE 0.\xC2\x85");
    EXPECT_EQ(detail::cached_read_file(file, std::nullopt, &warnings, "strict"), first);
    // One miss and one hit show that both forms share a key.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{1, 2048, 1, 1, 0}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(read_file_with_encoding(file, std::string()), first);
}

TEST_F(FileCache, LeastRecentlyUsedEviction) {
    const std::string a = tree.write("A", "a"), b = tree.write("B", "b"), c = tree.write("C", "c");
    set_file_cache_size(1);
    detail::cached_read_file(a);
    detail::cached_read_file(b);
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{1, 1, 0, 2, 1}));
    detail::cached_read_file(a);
    // With room for one entry, reading A again misses and pushes out B, the second eviction.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{1, 1, 0, 3, 2}));
    // Zeroes the counters so that the next numbers start afresh.
    clear_file_cache();
    set_file_cache_size(2);
    detail::cached_read_file(a);
    detail::cached_read_file(b);
    // This hit moves A ahead of B, which makes B the entry to go when C arrives.
    detail::cached_read_file(a);
    detail::cached_read_file(c);  // evicts B, the least recently used
    detail::cached_read_file(a);
    // Misses for A, B and C, hits for the two repeated reads of A, one eviction.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{2, 2, 2, 3, 1}));
    detail::cached_read_file(b);
    EXPECT_EQ(get_file_cache_stats().misses, 4);
}

TEST_F(FileCache, ResizingAndClearing) {
    try {
        set_file_cache_size(0);
        FAIL();
    } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "File cache size must be at least 1, got 0");
    }
    for (int i = 0; i < 10; ++i) detail::cached_read_file(tree.write("F" + std::to_string(i), "x"));
    set_file_cache_size(3);
    // Shrinking evicts at once and counts it: 10 entries cut to 3 make 7 evictions.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{3, 3, 0, 10, 7}));
    set_file_cache_size(10);
    clear_file_cache();
    // The new maximum outlives the clearing.
    EXPECT_EQ(get_file_cache_stats(), (FileCacheStats{0, 10, 0, 0, 0}));
}

TEST_F(FileCache, GuardedReadsRefuseLinksNonRegularFilesAndGrownFiles) {
    const std::string real = tree.write("REAL.cpy", "0123456789");
    const std::string link = tree.link("LINK.cpy", real);
    // The link is refused although its target is a regular file in the same tree.
    EXPECT_THROW(detail::cached_read_file(link, std::nullopt, nullptr, "replace", {.no_follow = true}), EncodingError);
    EXPECT_THROW(detail::cached_read_file(tree.dir("DIR.cpy"), "utf-8", nullptr, "replace", {.no_follow = true}),
                 EncodingError);
    // The file holds ten bytes, so a limit of 9 refuses it and the limit of 10 below lets it
    // through.
    EXPECT_THROW(detail::cached_read_file(real, std::nullopt, nullptr, "replace", {.no_follow = true, .max_size = 9}),
                 CopybookSizeExceededError);
    EXPECT_EQ(detail::cached_read_file(real, std::nullopt, nullptr, "replace", {.no_follow = true, .max_size = 10}),
              "0123456789");
}

}  // namespace
}  // namespace ferrowick::preprocess
