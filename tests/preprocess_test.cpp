// Fixed-format normalization: line layout, emptied lines, continued literals and words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ferrowick/preprocess.h"
#include "ferrowick/support/text.h"
#include "lexer/lexer_test_support.h"

namespace ferrowick::preprocess {
namespace {

using lexer_testing::card;
// Cuts the normalized text at its line feeds, so that a test can compare it entry by entry with
// its input. Merging is on unless a test turns it off, and `warnings` may stay null.
std::vector<std::string> normalized_lines(const std::vector<std::string>& lines, bool merge = true,
                                          std::vector<std::string>* warnings = nullptr) {
    const std::string text = normalize_fixed_format(lines, merge, warnings);
    // Every line is ended by a line feed: one entry per input line, empty ones included.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // `start` ends one past the last line feed, so it equals the size only if nothing follows.
    // Empty text passes too, with both at 0.
    EXPECT_EQ(start, text.size()) << "text after the last line feed";
    return out;
}

// The expected first seven columns of a kept line: sequence area and indicator become blanks, so
// the text stays in its own columns from 8 on.
const std::string B7(7, ' ');

TEST(PreprocessNormalize, LayoutAndEmptiedLines) {
    // Entries 1 to 4 are emptied for their indicator, 5 and 6 because they end before column 7.
    // Entry 7 has exactly seven columns, which is enough to be kept. In entry 0, 24 characters and
    // 48 blanks fill columns 8 to 79, so PAYROLL begins in column 80 and is cut.
    const std::vector<std::string> lines = {
        card(' ', "IDENTIFICATION DIVISION." + std::string(48, ' ') + "PAYROLL"),
        card('*', " a comment"),
        card('/', ""),
        card('D', "    DISPLAY X"),
        card('d', "    DISPLAY X"),
        "00010",
        "",
        "       ",
        card('$', "    X"),
        "\tMOVE A\tTO B.",
        "000100 caf\u00e9",
    };
    std::vector<std::string> warnings;
    const auto out = normalized_lines(lines, true, &warnings);
    ASSERT_EQ(out.size(), lines.size());
    EXPECT_EQ(out[0], B7 + "IDENTIFICATION DIVISION." + std::string(41, ' '));  // through column 72
    for (const std::size_t i : {1u, 2u, 3u, 4u, 5u, 6u}) EXPECT_EQ(out[i], "") << i;
    EXPECT_EQ(out[7], B7);  // a blank line never becomes empty
    EXPECT_EQ(out[8], B7 + "    X");
    EXPECT_EQ(out[9], B7 + " MOVE A  TO B.");  // tabs expanded to columns 9 and 17
    EXPECT_EQ(out[10], B7 + "caf\u00e9");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Line 9: unknown indicator '$' in column 7; the line is read as program text");
    // No input lines give no text at all, while a single emptied line still leaves its line feed.
    EXPECT_EQ(normalize_fixed_format({}), "");
    EXPECT_EQ(normalize_fixed_format({card('*', "X")}), "\n");
}

TEST(PreprocessNormalize, ContinuedLiteralJoinsOntoItsFirstLine) {
    // These are 16 characters, so 49 blanks come between ABC and DEF: blanks up to column 72
    // belong to a literal that is still open.
    const std::string first = "    DISPLAY 'ABC";
    const auto out =
        normalized_lines({card(' ', first), card('*', " between"), card('-', "    'DEF' UPON X.")});
    ASSERT_EQ(out.size(), 3u);
    // The open literal runs through column 72, then goes on after the continuation's delimiter.
    EXPECT_EQ(out[0], B7 + first + std::string(65 - first.size(), ' ') + "DEF'");
    EXPECT_EQ(out[1], "");
    // What follows the literal stays at its own columns.
    EXPECT_EQ(out[2], std::string(16, ' ') + " UPON X.");
}

TEST(PreprocessNormalize, LiteralOverThreeLinesAndDoubledDelimiters) {
    const std::string a = "    MOVE \"A\"\"B";
    const std::string b = "    \"CD\"\"";
    const auto out = normalized_lines({card(' ', a), card('-', b), card('-', "    \"E\" TO X.")});
    // A doubled delimiter does not close the literal, so all three parts collect on the first
    // line. `b` has 9 characters, hence 56 blanks after its CD"".
    EXPECT_EQ(out[0], B7 + a + std::string(65 - a.size(), ' ') + "CD\"\"" +
                          std::string(65 - b.size(), ' ') + "E\"");
    // This line gave away all its text, yet it is seven blanks and not empty: empty is kept for
    // comment, debugging and too short lines.
    EXPECT_EQ(out[1], B7);
    EXPECT_EQ(out[2], std::string(14, ' ') + " TO X.");
}

TEST(PreprocessNormalize, DelimiterInColumn72ReopenedByTwoDelimiters) {
    const std::string a =
        "    X IS \"ABC" + std::string(51, ' ') + "\"";  // closing quote in column 72
    ASSERT_EQ(a.size(), 65u);
    // A quote in column 72 may close the literal or be the first half of a doubled one. The next
    // line settles it: its first quote reopens the literal, the second pairs with the one in
    // column 72, and DEF still belongs to the literal.
    const auto out = normalized_lines({card(' ', a), card('-', "    \"\"DEF\".")});
    EXPECT_EQ(out[0], B7 + a + "\"DEF\"");
    EXPECT_EQ(out[1], std::string(17, ' ') + ".");
}

TEST(PreprocessNormalize, ContinuedWordJoinsWithoutABlank) {
    // The blanks after NA are dropped before the join, unlike those of an open literal. ME leaves
    // columns 12 and 13 blank behind it, so TO does not move.
    const auto out =
        normalized_lines({card(' ', "    MOVE WS-LONG-NA   "), card('-', "    ME TO X.")});
    EXPECT_EQ(out[0], B7 + "    MOVE WS-LONG-NAME");
    EXPECT_EQ(out[1], std::string(13, ' ') + " TO X.");
    // Comment and blank lines between the two do not break the join.
    const auto apart =
        normalized_lines({card(' ', "    MOVE WS-A"), card('*', "x"), card(' ', "   "),
                          card('-', "    B TO C."), card(' ', "    STOP RUN.")});
    EXPECT_EQ(apart,
              (std::vector<std::string>{B7 + "    MOVE WS-AB", "", B7,
                                        std::string(12, ' ') + " TO C.", B7 + "    STOP RUN."}));
    // A continuation line with nothing before it to continue is read as it stands.
    std::vector<std::string> warnings;
    // Nothing to join is only a warning, unlike a literal continued without its delimiter, which
    // throws when merging is on.
    const auto alone = normalized_lines({card('-', "    X.")}, true, &warnings);
    EXPECT_EQ(alone[0], B7 + "    X.");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0],
        "Line 1: continuation line with nothing to continue; the line is read as program text");
}

TEST(PreprocessNormalize, MalformedLiteralContinuationFailsUnlessMergingIsOff) {
    const std::vector<std::string> lines = {card(' ', "    DISPLAY 'ABC"), card('-', "    DEF'.")};
    try {
        // No merge argument is given, so this also holds the default to merging.
        normalize_fixed_format(lines);
        FAIL() << "expected FixedFormatError";
    } catch (const FixedFormatError& error) {
        EXPECT_STREQ(error.what(),
                     "Line 2: the continuation of the literal begun on line 1 does not begin with "
                     "its delimiter");
    }
    // With merging off, the hyphen is blanked like another indicator and both lines keep their
    // text, so the missing delimiter does not matter.
    const auto out = normalized_lines(lines, false);
    EXPECT_EQ(out[0], B7 + "    DISPLAY 'ABC");
    EXPECT_EQ(out[1], B7 + "    DEF'.");
}

TEST(PreprocessNormalize, EdgesOfLinesReadInPlace) {
    // A line that is ASCII without tabs through column 72 is read in place, any other one as
    // code points; what stands past column 72 never matters, and a continuation takes back the
    // line written before it whichever way either was read.
    const auto pad = [](const std::string& text) {
        return text + std::string(65 - support::code_point_count(text), ' ');  // through column 72
    };
    const std::string move = pad("    MOVE A TO B.");
    const std::string word = pad("    MOVE WS-LONG-NA");
    const std::string nothing =
        "Line 2: continuation line with nothing to continue; the line is read as program text";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> out;
        std::vector<std::string> warnings;
    };
    // Kept lines whose text is blank come out as exactly seven blanks, even the lone tab that
    // expands to eight. A continued word is taken up to the next blank, so "D." moves with its
    // period and leaves a blank line. After `*>` the rest is comment: the quote in it opens no
    // literal, and the next line has nothing to continue.
    const std::vector<Case> cases = {
        {"non-ASCII past column 72", {card(' ', move + "SEQ\u00e9")}, {B7 + move}, {}},
        {"tab past column 72", {card(' ', move + "\tSEQ")}, {B7 + move}, {}},
        {"ill-formed UTF-8 past column 72", {card(' ', move + "\xff\xfe")}, {B7 + move}, {}},
        {"non-ASCII up to column 72",
         {card(' ', pad("    MOVE '\u00e9") + "'")},
         {B7 + pad("    MOVE '\u00e9")}, {}},
        {"seven columns or fewer",
         {"000100 ", "000100$", "00010", "", "\t"},
         {B7, B7, "", "", B7},  // a tab alone reaches column 8
         {"Line 2: unknown indicator '$' in column 7; the line is read as program text"}},
        {"comment and debugging lines with tabs and non-ASCII",
         {card('*', "\t\u00e9"), card('D', "x\t"), card('/', "\u00e9")}, {"", "", ""}, {}},
        {"word continued past text after column 72",
         {card(' ', word + "SEQ\u00e9"), card('-', pad("    ME TO X.") + "\tSEQ")},
         {B7 + "    MOVE WS-LONG-NAME", std::string(13, ' ') + pad("    ME TO X.").substr(6)}, {}},
        {"word continued by a line with a tab",
         {card(' ', "    MOVE WS-A"), card('-', "\tB TO C.")},
         {B7 + "    MOVE WS-AB", std::string(9, ' ') + " TO C."}, {}},
        {"literal begun as code points, continued in place",
         {card(' ', "    DISPLAY '\u00e9"), card('-', "    'F'.")},
         {B7 + pad("    DISPLAY '\u00e9") + "F'", std::string(14, ' ') + "."}, {}},
        {"literal begun in place, continued as code points",
         {card(' ', "    DISPLAY 'E"), card('-', "    '\u00e9'.")},
         {B7 + pad("    DISPLAY 'E") + "\u00e9'", std::string(14, ' ') + "."}, {}},
        {"a lone asterisk is no floating comment",
         {card(' ', "    COMPUTE A = B * C-"), card('-', "    D.")},
         {B7 + "    COMPUTE A = B * C-D.", B7}, {}},
        {"literal opened after an asterisk",
         {card(' ', "    DISPLAY X * 'AB"), card('-', "    'C'.")},
         {B7 + pad("    DISPLAY X * 'AB") + "C'", std::string(14, ' ') + "."}, {}},
        {"floating comment before a continuation",
         {card(' ', "    DISPLAY X *> 'Q"), card('-', "    'Y'.")},
         {B7 + "    DISPLAY X *> 'Q", B7 + "    'Y'."}, {nothing}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        EXPECT_EQ(normalized_lines(c.lines, true, &warnings), c.out) << c.name;
        EXPECT_EQ(warnings, c.warnings) << c.name;
        const std::vector<std::string_view> views(c.lines.begin(), c.lines.end());
        // The line-based entry point must give the same lines and the same text as the
        // string-based one. The views point into `c.lines`, which outlives `source`.
        const support::SourceLines source = normalize_fixed_format_lines(views);
        EXPECT_EQ(source.to_vector(), c.out) << c.name;
        EXPECT_EQ(source.text(), normalize_fixed_format(c.lines)) << c.name;
    }
}

TEST(PreprocessNormalize, RandomLinesKeepOneLinePerLineAndEmptyOnlyTheEmptiedOnes) {
    // The fixed seed gives the same lines in every run, so a failure can be repeated.
    std::mt19937_64 random(72);
    const std::vector<std::string> texts = {"    MOVE 'AB",
                                            "    'CD'.",
                                            "    \"X\"\"",
                                            "    \"\"Y\".",
                                            "    WORD",
                                            "    ",
                                            "",
                                            "\t*",
                                            "    *> note 'Q",
                                            "    X'1F",
                                            "\u00e9 '\u00df",
                                            std::string(80, '\'')};
    const std::string indicators = " -*/Dd$";
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) {
            if (random() % 7 == 0) {
                // At most six characters, so these lines never reach the indicator column and must
                // be emptied.
                lines.push_back(std::string(random() % 7, '0'));  // short
            } else {
                lines.push_back(
                    card(indicators[random() % indicators.size()], texts[random() % texts.size()]));
            }
        }
        for (const bool merge : {true, false}) {
            std::string text;
            try {
                text = normalize_fixed_format(lines, merge);
            } catch (const FixedFormatError&) {
                // A random continuation may well lack its delimiter, which is a valid refusal when
                // merging. With merging off the same lines must get through.
                ASSERT_TRUE(merge) << "only merging can fail";
                continue;
            }
            std::vector<std::string> out;
            std::size_t start = 0;
            for (std::size_t end = text.find('\n'); end != std::string::npos;
                 end = text.find('\n', start)) {
                out.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            ASSERT_EQ(out.size(), lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // The expectation is worked out from the input alone. Tabs are expanded first
                // because columns are counted afterwards; index 6 is column 7.
                const std::string expanded = expand_tabs(lines[i]);
                const std::string_view indicator = support::substr_cp(expanded, 6, 1);
                const bool emptied = support::code_point_count(expanded) < 7 || indicator == "*" ||
                                     indicator == "/" || indicator == "D" || indicator == "d";
                // Checked both ways: a continuation line whose text has moved up must not become
                // empty, and a comment line must not keep blanks.
                EXPECT_EQ(out[i].empty(), emptied) << i << ": " << lines[i];
            }
        }
    }
}

}  // namespace
}  // namespace ferrowick::preprocess
