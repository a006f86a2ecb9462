// Conditional compilation and the copybook content and level checks.
#include <gtest/gtest.h>

#include "ferrowick/preprocess/directives.h"

namespace ferrowick::preprocess {
namespace {

// Compares whole outputs, so the line count is part of what is checked: directives and the lines
// of branches not taken come out empty but keep their line ends, and later lines keep their
// numbers. In the first case the six lines >>IF, A, >>ELSE, B, >>END-IF, C become empty, A, empty,
// empty, empty, C.
TEST(ConditionalCompilation, BranchesOnDefinedSymbols) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, std::string> symbols;
        std::string expected;
    };
    // In the nested case B is defined but A is not, so the inner >>IF may not bring X back, and
    // the inner >>ELSE must pair with the inner >>IF, or Y would come through. The quotes of a
    // literal are not part of the comparison: ENV holds TEST without quotes and still meets >>WHEN
    // 'TEST'. Under >>EVALUATE TRUE with both A and B defined, X alone is kept, since a later
    // >>WHEN that also holds is passed over.
    const Case cases[] = {
        {"defined", ">>IF DEBUG DEFINED\nA\n>>ELSE\nB\n>>END-IF\nC\n", {{"DEBUG", ""}}, "\nA\n\n\n\nC\n"},
        {"not defined", ">>IF DEBUG DEFINED\nA\n>>ELSE\nB\n>>END-IF\n", {}, "\n\n\nB\n\n"},
        {"is not defined", ">>IF DEBUG IS NOT DEFINED\nA\n>>END-IF\n", {}, "\nA\n\n"},
        {"not name defined", ">>IF NOT DEBUG DEFINED\nA\n>>END-IF\n", {{"DEBUG", ""}}, "\n\n\n"},
        {"define then test", ">>DEFINE MODE AS 'PROD'\n>>IF MODE = 'PROD'\nA\n>>END-IF\n", {}, "\n\nA\n\n"},
        {"not equal", ">>IF MODE <> 'PROD'\nA\n>>END-IF\n", {{"MODE", "'TEST'"}}, "\nA\n\n"},
        {"undefine", ">>DEFINE X OFF\n>>IF X DEFINED\nA\n>>END-IF\n", {{"X", "1"}}, "\n\n\n\n"},
        {"nested in an untaken branch", ">>IF A DEFINED\n>>IF B DEFINED\nX\n>>ELSE\nY\n>>END-IF\n>>END-IF\nZ\n",
         {{"B", ""}}, "\n\n\n\n\n\n\nZ\n"},
        {"directive behind a sequence area", "000100 >>IF A DEFINED\n000200 X\n000300 >>END-IF\n", {},
         "\n\n\n"},
        {"evaluate a symbol", ">>EVALUATE ENV\n>>WHEN 'PROD'\nA\n>>WHEN 'TEST'\nB\n>>WHEN OTHER\nC\n>>END-EVALUATE\nD\n",
         {{"ENV", "TEST"}}, "\n\n\n\nB\n\n\n\nD\n"},
        {"evaluate falls to other", ">>EVALUATE ENV\n>>WHEN 'PROD'\nA\n>>WHEN OTHER\nC\n>>END-EVALUATE\n",
         {{"ENV", "DEV"}}, "\n\n\n\nC\n\n"},
        {"evaluate true takes the first that holds",
         ">>EVALUATE TRUE\n>>WHEN A DEFINED\nX\n>>WHEN B DEFINED\nY\n>>WHEN OTHER\nZ\n>>END-EVALUATE\n",
         {{"A", ""}, {"B", ""}}, "\n\nX\n\n\n\n\n\n"},
        {"evaluate nested in if", ">>IF A DEFINED\n>>EVALUATE TRUE\n>>WHEN OTHER\nX\n>>END-EVALUATE\n>>ELSE\nY\n>>END-IF\n",
         {}, "\n\n\n\n\n\nY\n\n"},
        {"directive behind a sequence area of letters", "ABCDEF >>IF A DEFINED\nABCDEF X\nABCDEF >>END-IF\n", {},
         "\n\n\n"},
        {"CR LF line ends kept", ">>IF A DEFINED\r\nX\r\n>>ELSE\r\nY\r\n>>END-IF\r\nZ", {}, "\r\n\r\n\r\nY\r\n\r\nZ"},
        {"lone CR ends a line", ">>IF A DEFINED\rX\r>>ELSE\rY\r>>END-IF\r", {}, "\r\r\rY\r\r"},
        {"other directives stay", ">>SOURCE FORMAT FREE\nA\n", {}, ">>SOURCE FORMAT FREE\nA\n"},
        {"comment line is no directive", "      *>>IF X DEFINED\nA\n", {}, "      *>>IF X DEFINED\nA\n"},
    };
    for (const Case& c : cases) {
        // A copy for each case, so that symbols set or removed by >>DEFINE cannot carry over into
        // the next one.
        std::map<std::string, std::string> symbols = c.symbols;
        std::vector<std::string> warnings;
        EXPECT_EQ(preprocess_conditional_compilation(c.text, symbols, &warnings), c.expected) << c.name;
        EXPECT_TRUE(warnings.empty()) << c.name << ": " << (warnings.empty() ? "" : warnings[0]);
    }
}

TEST(ConditionalCompilation, WarnsAboutWhatItCannotRead) {
    // The warnings are read here as LineWarning, which carries line and column as fields; the test
    // above passes a list of strings to the same function.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        const char* warning;
        std::int64_t line;  // where the directive stands
        // Counted from 1 over the whole source line, sequence area included: in 000100>>ELSE the
        // directive stands at column 7.
        std::int64_t column;
    };
    const Case cases[] = {
        {"unknown condition is false", ">>IF A > 3\nX\n>>END-IF\n", "\n\n\n", "cannot be read", 1, 1},
        {"else without if", ">>ELSE\nX\n", "\nX\n", ">>ELSE without >>IF", 1, 1},
        {"end-if without if", "X\n   >>END-IF\n", "X\n\n", ">>END-IF without >>IF", 2, 4},
        {"left open", "X\n>>IF A DEFINED\n>>IF B DEFINED\nX\n", "X\n\n\n\n", "2 block(s) left open", 2, 1},
        {"evaluate left open", ">>EVALUATE TRUE\nX\n", "\n\n", "1 block(s) left open", 1, 1},
        {"when without evaluate", "X\nX\n>>WHEN OTHER\nX\n", "X\nX\n\nX\n", ">>WHEN without >>EVALUATE", 3, 1},
        {"end-if closes no evaluate", ">>EVALUATE TRUE\n>>END-IF\n>>END-EVALUATE\n", "\n\n\n", ">>END-IF without >>IF", 2, 1},
        {"behind a sequence area", "000100>>ELSE\n", "\n", ">>ELSE without >>IF", 1, 7},
        {"lines counted at lone CRs", "X\rX\r\n  >>ELSE\r", "X\rX\r\n\r", ">>ELSE without >>IF", 3, 3},

    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> symbols;
        std::vector<LineWarning> warnings;
        EXPECT_EQ(preprocess_conditional_compilation(c.text, symbols, &warnings), c.expected) << c.name;
        // ASSERT and not EXPECT, because the checks below read warnings[0]; a wrong count ends the
        // whole test, later cases included.
        ASSERT_EQ(warnings.size(), 1U) << c.name;
        EXPECT_NE(warnings[0].message.find(c.warning), std::string::npos) << c.name << ": " << warnings[0].message;
        // The place goes with the warning, not into its message.
        EXPECT_EQ(warnings[0].message.find("line"), std::string::npos) << c.name << ": " << warnings[0].message;
        EXPECT_EQ(warnings[0].line, c.line) << c.name;
        EXPECT_EQ(warnings[0].column, c.column) << c.name;
    }
    // As texts, each warning names its line.
    std::map<std::string, std::string> symbols;
    std::vector<std::string> texts;
    // The output is not looked at here, since the table above covers a stray >>ELSE; only the
    // string form of the warning matters.
    preprocess_conditional_compilation("X\n>>ELSE\n", symbols, &texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Line 2: >>ELSE without >>IF ignored"}));
    EXPECT_EQ(preprocess_conditional_compilation(">>IF\n", symbols), "\n");  // no list: silent
}

TEST(ValidateCopybookContent, DivisionHeadersPseudoTextAndControlCharacters) {
    // The second entry has DATA DIVISION inside a literal, which must not count as a header.
    EXPECT_TRUE(validate_copybook_content(" 05 A PIC X.\n 05 B PIC X VALUE 'DATA DIVISION'.\n", "A.cpy").empty());
    // A header stands at its line and column; its text names no place, its text form does.
    const auto headers = validate_copybook_content_at(" MOVE A TO B.\n  \u00e9 PROCEDURE DIVISION.\n", "P.cpy");
    // Columns count characters, not bytes: two spaces, the accented letter and one space put
    // PROCEDURE at column 5, though that letter takes two bytes in UTF-8.
    EXPECT_EQ(headers, (std::vector<LineWarning>{{2, 5, "Copybook P.cpy holds a PROCEDURE DIVISION header"}}));
    // The short form ID DIVISION counts as a header as well.
    EXPECT_EQ(validate_copybook_content("ID DIVISION.\n", "I.cpy"),
              (std::vector<std::string>{"Line 1: Copybook I.cpy holds a ID DIVISION header"}));
    // Two delimiters around A and one before B make three, and an odd number cannot pair up.
    const auto pseudo = validate_copybook_content(" REPLACE ==A== BY ==B.\n", "R.cpy");
    ASSERT_EQ(pseudo.size(), 1U);
    EXPECT_NE(pseudo[0].find("unbalanced pseudo-text delimiters (3 '==')"), std::string::npos);
    // The first text has no control character, so the one warning comes from the text given as
    // third argument.
    EXPECT_EQ(validate_copybook_content(" A.\n", "C.cpy", std::string(" A\x01.\n")).size(), 1U);
}

// The text before the COPY decides which entry is open: a level number whose entry has no period
// yet. The copybook's first level is then judged against that entry, and without an open entry
// there is nothing to warn about.
TEST(ValidateLevelNumbers, FirstLevelAgainstTheOpenEntry) {
    struct Case {
        const char* name;
        const char* pre;
        const char* copybook;
        bool warns;
    };
    // The special levels do not follow the plain order of numbers: 77 is greater than 05 but
    // cannot stand inside the group, while 88 may follow an item. A copybook that starts with PIC
    // merely continues the open entry.
    const Case cases[] = {
        {"subordinate", " 01 REC. 01 TST ", " 02 A PIC X.", false},
        {"same level inside the entry", " 01 TST ", " 01 A PIC X.", true},
        {"77 inside a group", " 05 GRP ", " 77 A PIC X.", true},
        {"entry closed", " 01 TST.\n ", " 01 A PIC X.", false},
        {"no level first", " 77 RCD-1 ", " PIC X.", false},
        {"88 under an item", " 05 FLAG PIC X ", " 88 ON VALUE 'Y'.", false},
        {"nothing open", " MOVE A TO B ", " 01 A.", false},
    };
    for (const Case& c : cases) {
        const auto warnings = validate_level_numbers(c.pre, c.copybook, "K.cpy");
        EXPECT_EQ(!warnings.empty(), c.warns) << c.name;
    }
    // Both levels are printed as numbers, so 01 appears as 1.
    EXPECT_EQ(validate_level_numbers(" 01 TST ", " 01 A.", "K.cpy")[0],
              "Copybook K.cpy begins with level 1, which cannot follow the level 1 entry open before its COPY");
}

}  // namespace
}  // namespace ferrowick::preprocess
