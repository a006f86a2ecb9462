// Fixed-format detection on fixed and free programs.
#include <gtest/gtest.h>

#include <string>

#include "ferrowick/lexer.h"

namespace ferrowick {
namespace {

// Each row is judged by one call on its whole text, and c.name goes into the failure message,
// since the sources themselves print poorly.
TEST(ParserDetectFixedFormat, TellsFixedFromFree) {
    struct Case {
        const char* name;
        std::string source;
        bool fixed;
    };
    // Digits fill columns 1 to 6, column 7 holds the indicator (the * of the third line) and
    // program text starts at column 8.
    const std::string seq_program =
        "000100 IDENTIFICATION DIVISION.                                         PROG0001\n"
        "000200 PROGRAM-ID. P.\n"
        "000300*A COMMENT\n"
        "000400 PROCEDURE DIVISION.\n"
        "000500     DISPLAY 'HI'.\n";
    // With columns 1 to 6 blank, the layout shows only in the column 7 characters *, - and D and
    // in text that starts at column 8 or later.
    const std::string blank_seq_program =
        "      * no sequence numbers\n"
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. P.\n"
        "       PROCEDURE DIVISION.\n"
        "           DISPLAY 'A LONG\n"
        "      -    'LITERAL'.\n"
        "      D    DISPLAY 'DEBUG'.\n";
    const std::string free_program =
        "IDENTIFICATION DIVISION.\n"
        "PROGRAM-ID. P.\n"
        "*> free-format comment\n"
        "PROCEDURE DIVISION.\n"
        "    DISPLAY 'HI'.\n"
        "    STOP RUN.\n";
    // In the row indented six, the D of DISPLAY and DIVIDE falls in column 7, where a debugging
    // line has its D, and the answer must still be free. A leading tab has to count as the columns
    // it spans, or the text would seem to start in column 2. Input without any program text
    // (empty, blank or bare numbers) is reported as free.
    const Case cases[] = {
        {"sequence numbers", seq_program, true},
        {"blank sequence area", blank_seq_program, true},
        {"tabs expanded", "\tIDENTIFICATION DIVISION.\n\tPROGRAM-ID. P.\n", true},
        {"CR LF lines", "000100 IDENTIFICATION DIVISION.\r\n000200 PROGRAM-ID. P.\r\n", true},
        {"free format", free_program, false},
        {"free format, indented six", "      DISPLAY 'X'.\n      DIVIDE A BY B.\n", false},
        {"long lines", std::string("       ") + std::string(90, 'X') + "\n       MOVE A TO B.\n",
         false},
        {"empty", "", false},
        {"blank lines only", "\n   \n\t\n", false},
        {"sequence numbers only", "000100\n000200\n", false},
        {"text in the sequence area", "CHG001 IDENTIFICATION DIVISION.\nCHG001 PROGRAM-ID. P.\nCHG001*A NOTE\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(_detect_fixed_format(c.source), c.fixed) << c.name;
}

TEST(ParserDetectFixedFormat, AFewOddLinesDoNotOutvoteAFixedProgram) {
    std::string source;
    // Counting from 1001 keeps the number four digits wide, so with "00" it fills columns 1 to 6
    // exactly and MOVE lands in column 12.
    for (int i = 1; i <= 40; ++i) source += "00" + std::to_string(1000 + i) + "     MOVE A TO B.\n";
    source += "MOVE C TO D.\n";
    EXPECT_TRUE(_detect_fixed_format(source));
}

// A long program is judged by the lines of its opening (the first thousand with text): lines
// past them never count, and the verdict of a mix near the four-to-one bound is the count's.
TEST(ParserDetectFixedFormat, LongProgramsAreJudgedByTheirOpeningLines) {
    // Numbered lines put MOVE in column 12, free ones in column 5. The same number repeats on each
    // line, so the verdict cannot lean on rising numbers.
    const auto lines = [](int count, bool numbered) {
        std::string text;
        for (int i = 0; i < count; ++i) text += numbered ? "000100     MOVE A TO B.\n" : "    MOVE A TO B.\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string source;
        bool fixed;
    };
    // A numbered line votes 2 for fixed format, a free line 1 for free format; fixed format
    // needs four times the free votes at most.
    const Case cases[] = {
        {"numbered, then free lines past the first thousand", lines(1000, true) + lines(3000, false), true},
        {"free, then numbered lines past the first thousand", lines(1000, false) + lines(3000, true), false},
        {"600 numbered, 300 free: 1200 against 300", lines(600, true) + lines(300, false), true},
        {"600 numbered, 301 free: 1200 against 301", lines(600, true) + lines(301, false), false},
        {"700 numbered, 300 free, then free lines", lines(700, true) + lines(300, false) + lines(500, false), true},
        {"free lines first, numbered after them", lines(300, false) + lines(700, true), true},
        {"blank lines do not count", lines(600, true) + std::string(2000, '\n') + lines(301, false), false},
    };
    // The bound includes equality: 300 free votes times four is 1200, which 600 numbered lines
    // just meet, while 301 gives 1204 and tips the result. With 700 numbered lines the votes are
    // 1400 against 1200; counting the 500 free lines after the first thousand would make it 1400
    // against 3200. Were blank lines counted, the 2000 of them would use up the thousand and hide
    // the 301 free lines.
    for (const auto& c : cases) EXPECT_EQ(_detect_fixed_format(c.source), c.fixed) << c.name;
}

}  // namespace
}  // namespace ferrowick
