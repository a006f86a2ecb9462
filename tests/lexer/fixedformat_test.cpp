// Fixed-format line handling, literals continued over lines, and the driver's line loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "lexer/lexer_test_support.h"

namespace ferrowick {
namespace {

using lexer_testing::card;
using lexer_testing::join;
using lexer_testing::kinds;
using lexer_testing::values;
using Lexer = detail::CobolLexerPure;
using models::SourceLocation;
using T = TokenType;

// Leaves the constructor's other arguments at their defaults, which means fixed format. The tests
// then hand single entries of the lexer's own lines back to it, because the handler looks at
// neighbouring lines through the index.
Lexer fixed(const std::vector<std::string>& lines) { return Lexer(join(lines)); }

// ---------------------------------------------------------------- one line

TEST(LexerFixedLine, IndicatorsAndColumns) {
    // Indexes passed to the handler count from 0, while token locations count lines from 1. In the
    // sixth line the statement starts at column 8 and takes 12 characters, and 60 blanks follow,
    // so SEQ00001 begins at column 80, well past the program text.
    Lexer lexer = fixed(
        {"", "00010", card('*', " NOTE   "), card('/', "EJECT THIS"), card('D', " DISPLAY X"),
         card(' ', "MOVE A TO B." + std::string(60, ' ') + "SEQ00001"), "000100*", "000100-"});
    // Lines too short to reach column 7, here of 0 and 5 characters, give no tokens and no error.
    EXPECT_TRUE(lexer.handle_cobol_line_format(lexer.lines[0], 0).empty());
    EXPECT_TRUE(lexer.handle_cobol_line_format(lexer.lines[1], 1).empty());
    // The comment's value is the indicator joined to its text with trailing blanks dropped, and it
    // is located at the indicator, not at the text.
    EXPECT_EQ(lexer.handle_cobol_line_format(lexer.lines[2], 2),
              (std::vector<Token>{Token(T::COMMENT, "* NOTE", SourceLocation(3, 7, 1))}));
    // A slash line gives a fixed value; its own text, EJECT THIS, is dropped.
    EXPECT_EQ(lexer.handle_cobol_line_format(lexer.lines[3], 3),
              (std::vector<Token>{Token(T::COMMENT, "/ PAGE BREAK", SourceLocation(4, 7, 1))}));
    // A D line is read like any program line, and no token marks it as a debugging line.
    EXPECT_EQ(values(lexer.handle_cobol_line_format(lexer.lines[4], 4)),
              (std::vector<std::string>{"DISPLAY", "X"}));
    const auto program = lexer.handle_cobol_line_format(lexer.lines[5], 5);
    EXPECT_EQ(values(program), (std::vector<std::string>{"MOVE", "A", "TO", "B", "."}));
    EXPECT_EQ(program[0].location, SourceLocation(6, 8, 1));
    // Seven characters are enough for an indicator with no text behind it: the comment is then
    // just "*", and the hyphen line below gives its CONTINUATION token alone.
    EXPECT_EQ(values(lexer.handle_cobol_line_format(lexer.lines[6], 6)),
              (std::vector<std::string>{"*"}));
    EXPECT_EQ(kinds(lexer.handle_cobol_line_format(lexer.lines[7], 7)),
              (std::vector<TokenType>{T::CONTINUATION}));
    EXPECT_FALSE(lexer.has_errors());
    // The index is checked even when there is nothing to read: the same empty text passed at index
    // 0. There are eight lines, so 8 is the first index out of range.
    EXPECT_THROW(lexer.handle_cobol_line_format("", 8), std::out_of_range);
    EXPECT_THROW(lexer.handle_cobol_line_format("", -1), std::out_of_range);
}

TEST(LexerFixedLine, CommentTextStopsAtColumn72) {
    // The 64 Cs fill columns 8 to 71, Z sits in column 72 and IGNORED starts in 73, so the value
    // covers columns 7 to 72, which is 66 characters.
    Lexer lexer = fixed({card('*', std::string(64, 'C') + "Z" + "IGNORED")});
    const auto tokens = lexer.handle_cobol_line_format(lexer.lines[0], 0);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].value, "*" + std::string(64, 'C') + "Z");
}

TEST(LexerFixedLine, ContinuationLineWithNoLiteralOpen) {
    // Only the second line is handled, so no literal is open when the hyphen is met. The hyphen
    // still gives its token and the rest is read as ordinary program text, with four blanks after
    // column 7 putting TO in column 12.
    Lexer lexer = fixed({card(' ', "    MOVE A"), card('-', "    TO B.")});
    const auto tokens = lexer.handle_cobol_line_format(lexer.lines[1], 1);
    EXPECT_EQ(kinds(tokens),
              (std::vector<TokenType>{T::CONTINUATION, T::TO, T::IDENTIFIER, T::PERIOD}));
    EXPECT_EQ(tokens[1].location, SourceLocation(2, 12, 1));
}

// ---------------------------------------------------------------- literals over lines

TEST(LexerFixedLiterals, ApostropheLiteralContinued) {
    // The literal is given out on the line that closes it but keeps the place where it opened,
    // 1:20. Locations therefore do not rise steadily through the token list: the NEWLINE and
    // CONTINUATION tokens come before it. The first line ends right after ABC and is not padded to
    // column 72, so the pieces join without blanks.
    Lexer lexer = fixed({card(' ', "    DISPLAY 'ABC"), card('-', "    'DEF'.")});
    const auto& tokens = lexer.tokenize();
    EXPECT_EQ(kinds(tokens),
              (std::vector<TokenType>{T::DISPLAY, T::NEWLINE, T::CONTINUATION, T::STRING_LITERAL,
                                      T::PERIOD, T::NEWLINE, T::EOF_}));
    EXPECT_EQ(tokens[3], Token(T::STRING_LITERAL, "ABCDEF", SourceLocation(1, 20, 1)));
    EXPECT_EQ(tokens[4].location, SourceLocation(2, 17, 1));
    EXPECT_FALSE(lexer.has_errors());
}

TEST(LexerFixedLiterals, ValueLiteralContinuedAfterValue) {
    // Both spellings must leave the same state: IS gives no token, and the literal is placed at
    // column 31, right behind VALUE, although its quotation mark stands in column 32 or 35.
    for (const std::string value : {"VALUE \"ABC   ", "VALUE IS \"ABC   "}) {
        Lexer lexer = fixed({card(' ', "    05 X PIC X(9) " + value), card('-', "    \"DEF\".")});
        const auto first = lexer.handle_cobol_line_format(lexer.lines[0], 0);
        EXPECT_EQ(values(first),
                  (std::vector<std::string>{"05", "X", "PIC", "X", "(", "9", ")", "VALUE"}));
        EXPECT_EQ(lexer._open_string_quote, U'"');
        EXPECT_EQ(lexer._open_string_location, SourceLocation(1, 31, 1));  // just after VALUE
        // Trailing blanks of the piece are dropped on this path; a line that begins with the
        // quotation mark keeps them, as the next test shows.
        EXPECT_EQ(lexer._open_string_value, (std::vector<std::string>{"ABC"}));
        // Needs the state the first call left behind: the quote, the location and the pieces carry
        // the open literal from line to line. Closing it joins the pieces and clears the quote.
        const auto second = lexer.handle_cobol_line_format(lexer.lines[1], 1);
        EXPECT_EQ(kinds(second),
                  (std::vector<TokenType>{T::CONTINUATION, T::STRING_LITERAL, T::PERIOD}));
        EXPECT_EQ(second[1].value, "ABCDEF");
        EXPECT_FALSE(lexer._open_string_quote);
    }
}

TEST(LexerFixedLiterals, LineBeginningWithAQuotationMark) {
    // Before a continuation line: opened with the rest of the line.
    {
        // The handler looks one line ahead: the hyphen there is what makes this unclosed text an
        // open literal, held back without a token.
        Lexer lexer = fixed({card(' ', "    \"ABC  "), card('-', "    \"DEF\"")});
        EXPECT_TRUE(lexer.handle_cobol_line_format(lexer.lines[0], 0).empty());
        EXPECT_EQ(lexer._open_string_location, SourceLocation(1, 12, 1));
        EXPECT_EQ(lexer._open_string_value, (std::vector<std::string>{"ABC  "}));
    }
    // After a VALUE line, not continued: the rest of the program text, trailing blanks kept.
    {
        // The first line is never handled here, only present, so the VALUE at its end is found by
        // looking back through the line index.
        Lexer lexer = fixed({card(' ', "    05 X VALUE"), card(' ', "    \"ABC  ")});
        const auto tokens = lexer.handle_cobol_line_format(lexer.lines[1], 1);
        EXPECT_EQ(
            tokens,
            (std::vector<Token>{Token(T::STRING_LITERAL, "ABC  ", SourceLocation(2, 12, 1))}));
        EXPECT_FALSE(lexer.has_errors());
    }
    // After a line ending in VALUE, closed on its line: read through the continuation reader.
    {
        // The doubled mark inside becomes one, while columns still count the source: the literal
        // spans 12 to 17, a blank is in 18 and the period in 19.
        Lexer lexer = fixed({card(' ', "    05 X VALUE"), card(' ', "    \"A\"\"B\" .")});
        const auto tokens = lexer.handle_cobol_line_format(lexer.lines[1], 1);
        EXPECT_EQ(values(tokens), (std::vector<std::string>{"A\"B", "."}));
        EXPECT_EQ(tokens[1].location, SourceLocation(2, 19, 1));
    }
}

TEST(LexerFixedLiterals, CommentLineBetweenLiteralAndContinuation) {
    Lexer lexer = fixed({card('*', " remark"), card('-', "    'CD'")});
    // The open state is set by hand, as if an earlier line had left AB unfinished. The comment
    // line in between must give its own token and leave that state untouched, or CD would have
    // nothing to join.
    lexer._open_string_quote = U'\'';
    lexer._open_string_value = {"AB"};
    EXPECT_EQ(values(lexer.handle_cobol_line_format(lexer.lines[0], 0)),
              (std::vector<std::string>{"* remark"}));
    EXPECT_TRUE(lexer._open_string_quote);
    EXPECT_EQ(values(lexer.handle_cobol_line_format(lexer.lines[1], 1)),
              (std::vector<std::string>{"-", "ABCD"}));
}

TEST(LexerFixedLiterals, LiteralNotContinuedIsClosedAndReportedWhenShort) {
    struct Case {
        std::string piece;
        bool reported;
    };
    // Three characters are reported and four are not, so the length of the text collected so far
    // decides whether a missing continuation counts as an error. In both cases the literal is
    // closed and its token given.
    for (const Case& c : {Case{"ABC", true}, Case{"ABCD", false}}) {
        Lexer lexer("");
        lexer._open_string_quote = U'\'';
        lexer._open_string_value = {c.piece};
        lexer._open_string_location = SourceLocation(3, 20, 1);
        const auto result = lexer._continue_multiline_string("    MOVE A TO B.", 5);
        EXPECT_TRUE(result.closed);
        EXPECT_EQ(values(result.remainder_tokens),
                  (std::vector<std::string>{c.piece, "MOVE", "A", "TO", "B", "."}));
        EXPECT_EQ(result.remainder_tokens[1].location, SourceLocation(6, 12, 1));
        // Stops the test on a wrong count, because the checks below index the first error.
        ASSERT_EQ(lexer.get_errors().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_STREQ(lexer.get_errors()[0].what(),
                         "Unterminated string literal (missing continuation line)");
            EXPECT_EQ(lexer.get_errors()[0].token_value, c.piece);
            EXPECT_EQ(lexer.get_errors()[0].location, SourceLocation(3, 20, 1));
        }
        EXPECT_FALSE(lexer._open_string_quote);
    }
}

TEST(LexerFixedLiterals, ContinuationReaderCases) {
    struct Case {
        const char* program_text;
        bool continuation_line;
        bool closed;
        std::vector<std::string> pieces_after;  // when still open
        std::vector<std::string> token_values;  // when closed
    };
    // All rows start with AB open. On a continuation line the leading apostrophe is dropped, and a
    // doubled one stands for a single character, so 'DE''F' adds DE'F. In 'DE'' the last two are
    // such a pair, not an end, and the literal stays open. A lone apostrophe adds no piece, ''
    // closes at once, and a double quotation mark is plain text. The last row is no continuation
    // line, yet its apostrophe closes the literal, with the leading blanks dropped: ABZZ.
    const Case cases[] = {
        {"    'DE''F'", true, true, {}, {"ABDE'F"}},
        {"    'DE''", true, false, {"AB", "DE'"}, {}},
        {"    '", true, false, {"AB"}, {}},
        {"    ''", true, true, {}, {"AB"}},
        {"    DEF' X", true, true, {}, {"ABDEF", "X"}},
        {"    'D\"E", true, false, {"AB", "D\"E"}, {}},
        {"    ZZ'Q", false, true, {}, {"ABZZ", "Q"}},
    };
    for (const auto& c : cases) {
        // The filler line x puts the tested line at index 1. The reader gets the program text as
        // an argument and takes the indicator from the stored line, so both have to agree.
        Lexer lexer(c.continuation_line ? "x\n" + card('-', c.program_text)
                                        : "x\n" + card(' ', c.program_text));
        lexer._open_string_quote = U'\'';
        lexer._open_string_value = {"AB"};
        lexer._open_string_location = SourceLocation(1, 9, 1);
        const auto result = lexer._continue_multiline_string(c.program_text, 1);
        EXPECT_EQ(result.closed, c.closed) << c.program_text;
        if (c.closed) {
            EXPECT_EQ(values(result.remainder_tokens), c.token_values) << c.program_text;
            EXPECT_FALSE(lexer._open_string_quote);
        } else {
            EXPECT_TRUE(result.remainder_tokens.empty());
            EXPECT_EQ(lexer._open_string_value, c.pieces_after) << c.program_text;
        }
        EXPECT_FALSE(lexer.has_errors()) << c.program_text;
    }
}

TEST(LexerFixedLiterals, ContinuationReaderEdges) {
    // Fallback location: line index 9 gives line 10, column 8.
    Lexer lexer("");
    // Neither a location nor a piece is set, which is what brings the fallback location into play.
    lexer._open_string_quote = U'"';
    const auto result = lexer._continue_multiline_string("X\"", 9);
    EXPECT_EQ(result.remainder_tokens.at(0),
              Token(T::STRING_LITERAL, "X", SourceLocation(10, 8, 1)));
    // A line index past the lines: not a continuation line, so unterminated.
    lexer._open_string_quote = U'"';
    lexer._open_string_value = {"ABCDE"};
    EXPECT_TRUE(lexer._continue_multiline_string("NOPE", 42).closed);
    // In free format an unclosed literal stays open.
    Lexer free_lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
    free_lexer._open_string_quote = U'\'';
    // The same call in fixed format would close the literal, since no continuation line follows.
    // Here the text is only added as a piece.
    EXPECT_FALSE(free_lexer._continue_multiline_string("ABC", 0).closed);
    EXPECT_EQ(free_lexer._open_string_value, (std::vector<std::string>{"ABC"}));
    // No literal open: a programming error, reported as such.
    Lexer closed_lexer("");
    EXPECT_THROW(closed_lexer._continue_multiline_string("X", 0), std::logic_error);
}

TEST(LexerFixedLiterals, LiteralOpenAtEndOfRunIsClosedReportedAndDoesNotLeak) {
    // On a continuation line a literal that starts the text stays open, with no line after it.
    Lexer lexer = fixed({card(' ', "    DISPLAY 'AB"), card('-', "    'CD")});
    // The second run must give the same tokens and again one error, not two. ABCD comes after the
    // last line's NEWLINE and before the end token, since it is closed only once the lines have
    // run out. It has four characters and is reported all the same: the length limit of the line
    // reader does not apply at the end of the input.
    for (int run = 0; run < 2; ++run) {
        const auto& tokens = lexer.tokenize();
        EXPECT_EQ(values(tokens),
                  (std::vector<std::string>{"DISPLAY", "\n", "-", "\n", "ABCD", ""}))
            << run;
        ASSERT_EQ(lexer.get_errors().size(), 1u) << run;
        EXPECT_STREQ(lexer.get_errors()[0].what(),
                     "Unterminated string literal (missing continuation line)");
        EXPECT_EQ(lexer.get_errors()[0].token_value, "ABCD");
        EXPECT_EQ(lexer.get_errors()[0].location, SourceLocation(1, 20, 1));
        EXPECT_FALSE(lexer._open_string_quote);
    }
    // State left open by hand before a run does not leak into it.
    lexer._open_string_quote = U'\'';
    lexer._open_string_value = {"LEFTOVER"};
    lexer.tokenize();
    // Had the leftover state survived, the first token would have been built from LEFTOVER.
    EXPECT_EQ(lexer.get_tokens()[0].value, "DISPLAY");
}

// ---------------------------------------------------------------- driver

TEST(LexerDriver, NewlineAndEndTokens) {
    {
        // The end token sits in column 1 of the line after the last one: no lines give 1, one line
        // gives 2. A blank line gives no NEWLINE token.
        Lexer empty("");
        EXPECT_EQ(empty.tokenize(),
                  (std::vector<Token>{Token(T::EOF_, "", SourceLocation(1, 1, 1))}));
        Lexer one_break("\n");
        EXPECT_EQ(one_break.tokenize(),
                  (std::vector<Token>{Token(T::EOF_, "", SourceLocation(2, 1, 1))}));
    }
    for (const char* source : {"A", "A\n"}) {
        Lexer lexer(source, "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        EXPECT_EQ(lexer.tokenize().back().location, SourceLocation(2, 1, 1));
    }
    {
        Lexer lexer("A\n\n", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        EXPECT_EQ(lexer.tokenize().back().location, SourceLocation(3, 1, 1));
    }
    {
        // The blank second line leaves no trace in the tokens. NEWLINE is placed one column past
        // the text: 12 characters, so column 13.
        Lexer lexer("MOVE A TO B.\n    \n*> only a remark", "<string>",
                    plugins::DialectType::MAINFRAMEDIALECT, true);
        const auto& tokens = lexer.tokenize();
        EXPECT_EQ(kinds(tokens),
                  (std::vector<TokenType>{T::MOVE, T::IDENTIFIER, T::TO, T::IDENTIFIER, T::PERIOD,
                                          T::NEWLINE, T::COMMENT, T::NEWLINE, T::EOF_}));
        EXPECT_EQ(tokens[5], Token(T::NEWLINE, "\n", SourceLocation(1, 13, 1)));
    }
    {
        // In fixed format a comment line gives no NEWLINE, unlike the free-format remark above.
        // The last line has 7 columns, 13 characters of text, 60 blanks, a tab and SEQ, 84 in all,
        // so its NEWLINE is at column 85, although reading stops at 72.
        Lexer lexer = fixed({card('*', " remark"), card('-', "    X"), "00010",
                             card(' ', "    STOP RUN." + std::string(60, ' ')) + "\tSEQ"});
        const auto& tokens = lexer.tokenize();
        EXPECT_EQ(kinds(tokens),
                  (std::vector<TokenType>{T::COMMENT, T::CONTINUATION, T::IDENTIFIER, T::NEWLINE,
                                          T::STOP, T::IDENTIFIER, T::PERIOD, T::NEWLINE, T::EOF_}));
        EXPECT_EQ(tokens[7].location,
                  SourceLocation(4, 85, 1));  // the whole line counts, a tab as one
    }
}

TEST(LexerDriver, RunsRepeatWithNewListsAndGetTokensRunsOnlyWhenEmpty) {
    Lexer lexer = fixed({card(' ', "    MOVE @ TO B.")});
    const auto first = lexer.tokenize();
    // Holds on to the first run's list itself. The next run makes a new list instead of clearing
    // this one, so the handles differ while the old list still has its one error, caused by the @.
    const auto first_errors = lexer.errors;
    const auto second = lexer.tokenize();
    EXPECT_EQ(first, second);
    EXPECT_NE(first_errors, lexer.errors);
    EXPECT_EQ(first_errors->size(), 1u);
    EXPECT_STREQ(first_errors->at(0).what(), lexer.get_errors().at(0).what());

    Lexer fresh("A", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
    auto& tokens = fresh.get_tokens();
    EXPECT_EQ(tokens.size(), 3u);
    // Kept to tell a list that is handed out again from a new one of equal content.
    const auto list = fresh.tokens;
    fresh.get_tokens();
    EXPECT_EQ(list, fresh.tokens);  // not run again
    // An empty list is the sign for not yet run, so clearing it makes the next call run again. A
    // finished run cannot be mistaken for that, as it leaves at least the end token.
    fresh.get_tokens().clear();
    EXPECT_EQ(fresh.get_tokens().size(), 3u);
    EXPECT_NE(list, fresh.tokens);
}

}  // namespace
}  // namespace ferrowick
