// The one-line scanner and its readers: words, numbers, division headers, plain and typed
// literals, punctuation, floating comments, invalid characters and unterminated literals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/support/text.h"

namespace ferrowick {
namespace {

using Lexer = detail::CobolLexerPure;
using models::SourceLocation;
using T = TokenType;

// Kinds and values run in parallel: entry i of both describes token i. Locations and raw values
// are dropped, so a test that needs them calls the tokenizer directly.
struct Scanned {
    std::vector<TokenType> kinds;
    std::vector<std::string> values;
};

Scanned scan(Lexer& lexer, std::string_view text, std::int64_t line_num = 0,
             std::int64_t start_col = 1) {
    Scanned out;
    for (const Token& t : lexer.tokenize_program_text(text, line_num, start_col)) {
        out.kinds.push_back(t.type);
        out.values.push_back(t.value);
    }
    return out;
}

// ---------------------------------------------------------------- scanner: token rules

struct ScanCase {
    // Handed straight to the tokenizer and also printed when an expectation fails, since rows have
    // no names.
    const char* text;
    std::vector<TokenType> kinds;
    std::vector<std::string> values;
};

// Feeds one line per row and expects the exact token sequence with no diagnostics. The scanner
// looks at a token's own characters, not its context: the 5 in MOVE 5 TO X is a LEVEL_NUMBER just
// as it would be at the start of a data item.
TEST(LexerScanner, TokenRules) {
    // Digit-led text is first sorted into word or number. 12-31 has no letter, so it splits into
    // 12, minus and 31, whereas 2-D is one word. 1E5 is a number, but 1E lacks exponent digits and
    // becomes a word. One or two digits with a value from 1 to 99 give LEVEL_NUMBER; 0, 00 and 100
    // give NUMERIC_LITERAL. Control-character strings are split after \x1C because a following D
    // would otherwise be read as part of the hex escape.
    const ScanCase cases[] = {
        {"", {}, {}},
        {" \t  ", {}, {}},
        {"MOVE A TO B.",
         {T::MOVE, T::IDENTIFIER, T::TO, T::IDENTIFIER, T::PERIOD},
         {"MOVE", "A", "TO", "B", "."}},
        {"..", {T::PERIOD, T::PERIOD}, {".", "."}},
        {".5", {T::NUMERIC_LITERAL}, {".5"}},
        {"1.", {T::LEVEL_NUMBER, T::PERIOD}, {"1", "."}},
        {"-5", {T::MINUS, T::LEVEL_NUMBER}, {"-", "5"}},
        {"+", {T::PLUS}, {"+"}},
        {"**", {T::MULTIPLY_OP, T::MULTIPLY_OP}, {"*", "*"}},
        {">=", {T::GREATER, T::ASSIGN}, {">", "="}},
        {"<>", {T::LESS, T::GREATER}, {"<", ">"}},
        {"==", {T::ASSIGN, T::ASSIGN}, {"=", "="}},
        {"$,;:()/",
         {T::CURRENCY, T::COMMA, T::SEMICOLON, T::COLON, T::LEFT_PAREN, T::RIGHT_PAREN,
          T::DIVIDE_OP},
         {"$", ",", ";", ":", "(", ")", "/"}},
        {"MOVE A *> remark", {T::MOVE, T::IDENTIFIER, T::COMMENT}, {"MOVE", "A", "*> remark"}},
        {"A * B", {T::IDENTIFIER, T::MULTIPLY_OP, T::IDENTIFIER}, {"A", "*", "B"}},
        {"A & B", {T::IDENTIFIER, T::IDENTIFIER}, {"A", "B"}},
        // digit-led tokens: word or number
        {"100-MAIN", {T::IDENTIFIER}, {"100-MAIN"}},
        {"2-D", {T::IDENTIFIER}, {"2-D"}},
        {"12AB", {T::IDENTIFIER}, {"12AB"}},
        {"1E", {T::IDENTIFIER}, {"1E"}},
        {"1EX", {T::IDENTIFIER}, {"1EX"}},
        {"1E-A", {T::IDENTIFIER}, {"1E-A"}},
        {"12", {T::LEVEL_NUMBER}, {"12"}},
        {"12-31", {T::LEVEL_NUMBER, T::MINUS, T::LEVEL_NUMBER}, {"12", "-", "31"}},
        {"1E5 1e5 1E+5 2E-3",
         {T::NUMERIC_LITERAL, T::NUMERIC_LITERAL, T::NUMERIC_LITERAL, T::NUMERIC_LITERAL},
         {"1E5", "1e5", "1E+5", "2E-3"}},
        {"MOVE 5 TO X", {T::MOVE, T::LEVEL_NUMBER, T::TO, T::IDENTIFIER}, {"MOVE", "5", "TO", "X"}},
        {"0 00 01 99 100 1.5", {T::NUMERIC_LITERAL, T::NUMERIC_LITERAL, T::LEVEL_NUMBER, T::LEVEL_NUMBER, T::NUMERIC_LITERAL, T::NUMERIC_LITERAL},
         {"0", "00", "01", "99", "100", "1.5"}},
        {"\u0661\u0662 \u0661\u0662\u0663", {T::LEVEL_NUMBER, T::NUMERIC_LITERAL}, {"\u0661\u0662", "\u0661\u0662\u0663"}},
        // the characters other texts end lines at are blanks inside a line; the other controls are not
        {"A\vB\fC\x1C" "D\x1D" "E\x1E" "F\u0085G\u2028H\u2029I",
         {T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER,
          T::IDENTIFIER, T::IDENTIFIER},
         {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
        // runs of blanks of every length around the eight-byte steps
        {"       A  B        C         D                 E \t F       ", {T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER},
         {"A", "B", "C", "D", "E", "F"}},
        // typed literals and words beginning with a prefix letter
        {"X'1F' x'1f'", {T::STRING_LITERAL, T::STRING_LITERAL}, {"1F", "1f"}},
        {"XYZ", {T::IDENTIFIER}, {"XYZ"}},
        {"_A", {T::IDENTIFIER}, {"_A"}},
        // non-ASCII letters and digits
        {"caf\u00e9", {T::IDENTIFIER}, {"caf\u00e9"}},
        {"\u00b2", {T::NUMERIC_LITERAL}, {"\u00b2"}},
        {"stra\u00dfe", {T::IDENTIFIER}, {"stra\u00dfe"}},
    };
    for (const auto& c : cases) {
        // A new lexer for each row keeps one row's diagnostics from showing up in the next. The
        // last argument selects free format.
        Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        const Scanned got = scan(lexer, c.text);
        EXPECT_EQ(got.kinds, c.kinds) << c.text;
        EXPECT_EQ(got.values, c.values) << c.text;
        // Input that yields no token must still be silent here. In A & B the ampersand disappears
        // from the output without an error, unlike the characters in the invalid-character test.
        EXPECT_FALSE(lexer.has_errors()) << c.text;
        EXPECT_FALSE(lexer.has_warnings()) << c.text;
    }
}

// Columns advance by one per code point, starting from start_col, and the reported line is
// line_num plus one.
TEST(LexerScanner, ColumnsCountFromStartColumnInCodePoints) {
    Lexer lexer("");
    auto tokens = lexer.tokenize_program_text("MOVE A TO B.", 0, 1);
    // The period is at offset 11, so it lands in column 1 + 11 = 12; the next call starts at
    // column 8 and gives 8 + 11 = 19.
    EXPECT_EQ(tokens.back().location, SourceLocation(1, 12, 1));
    tokens = lexer.tokenize_program_text("MOVE A TO B.", 4, 8);
    EXPECT_EQ(tokens.back().location, SourceLocation(5, 19, 1));
    // X follows two accented letters, a blank and a tab, so its offset is 4 and its column 5.
    // Counting UTF-8 bytes would give 7, and expanding the tab would give something else again.
    tokens = lexer.tokenize_program_text("\u00e9\u00e9 \tX", 0, 1);
    EXPECT_EQ(tokens.back().location, SourceLocation(1, 5, 1));
}

TEST(LexerScanner, InvalidCharactersAreReportedAndSkipped) {
    // The outcome must not depend on the source format, so each character is tried in both.
    for (const bool free_form : {true, false}) {
        // The loop variable is a std::string so that it can be joined to the surrounding text. The
        // no-break space belongs to this list: it is not treated as a blank, although U+0085 and
        // U+2028 are.
        for (const std::string bad : {"@", "#", "!", "%", "[", "]", "\u00a0", "\u00a7", "\x01", "\x1F", "\x7F"}) {
            Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, free_form);
            const Scanned got = scan(lexer, "A" + bad + "B");
            // The bad character ends the word before it and is then stepped over, so A and B come
            // out as two tokens instead of one word AB.
            EXPECT_EQ(got.values, (std::vector<std::string>{"A", "B"})) << bad;
            // A fatal assertion, because the next line indexes the first error. One error is also
            // what shows that a two-byte character such as U+00A7 is reported once, not per byte.
            ASSERT_EQ(lexer.get_errors().size(), 1u) << bad;
            const LexerError& error = lexer.get_errors()[0];
            EXPECT_EQ(error.what(), "Invalid character: " + bad);
            EXPECT_EQ(error.token_value, bad);
            // Column 2 is the bad character's own position, right after A.
            EXPECT_EQ(error.location, SourceLocation(1, 2, 1));
        }
    }
}

// ---------------------------------------------------------------- unterminated literals

TEST(LexerScanner, UnterminatedLiteralInFreeFormatIsClosedWithAWarning) {
    Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
    const auto tokens = lexer.tokenize_program_text("DISPLAY 'ABC", 2, 1);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1], Token(T::STRING_LITERAL, "ABC", SourceLocation(3, 9, 1)));
    // Must be checked before the second call below, since warnings accumulate over the lexer's
    // lifetime.
    ASSERT_EQ(lexer.get_warnings().size(), 1u);
    EXPECT_EQ(lexer.get_warnings()[0],
              "Unterminated string literal at line 3, column 9: closed at end of line instead of a "
              "matching quote");
    EXPECT_FALSE(lexer.has_errors());

    // A lone quote at the end of the line still produces a literal token, with an empty value, so
    // later readers see an operand there.
    const auto empty = lexer.tokenize_program_text("\"", 0, 1);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].value, "");
}

TEST(LexerScanner, UnterminatedLiteralInFixedFormatIsAnErrorOrStaysOpen) {
    // No continuation line follows: error, token with the rest of the text (doubled quotes kept).
    {
        // In fixed format the scanner consults the lexer's own source to see whether the following
        // line is a continuation, so the constructor gets full lines. The tokenizer gets only the
        // text from column 8 on, and line index 0 links the two.
        Lexer lexer("       DISPLAY 'AB''C\n       STOP RUN.");
        const auto tokens = lexer.tokenize_program_text("DISPLAY 'AB''C", 0, 8);
        ASSERT_EQ(tokens.size(), 2u);
        // The quote is at offset 8 of text starting in column 8, hence column 16. The value is the
        // raw remainder: the doubled apostrophe is not reduced to one, as it would be in a
        // terminated literal.
        EXPECT_EQ(tokens[1], Token(T::STRING_LITERAL, "AB''C", SourceLocation(1, 16, 1)));
        ASSERT_EQ(lexer.get_errors().size(), 1u);
        EXPECT_STREQ(lexer.get_errors()[0].what(), "Unterminated string literal");
        // The error's text includes the opening quote, which the token's value leaves out.
        EXPECT_EQ(lexer.get_errors()[0].token_value, "'AB''C");
        EXPECT_FALSE(lexer.has_warnings());
        // No literal may be left open after the error, or the state would carry over to the next
        // line.
        EXPECT_FALSE(lexer._open_string_quote);
    }
    // The next line continues: the literal stays open with the rest as its first piece.
    {
        // The hyphen in column 7 of the second line marks it as a continuation.
        Lexer lexer("       DISPLAY 'ABC\n      -    'DEF'.");
        const auto tokens = lexer.tokenize_program_text("DISPLAY 'ABC", 0, 8);
        // Only DISPLAY is returned. The literal's token is withheld while the text is incomplete,
        // and its state is kept in the three _open_string members checked below.
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_FALSE(lexer.has_errors());
        EXPECT_EQ(lexer._open_string_quote, U'\'');
        // This is where the literal opened, column 8 + 8 = 16, kept so that it is still known once
        // later lines have been read.
        EXPECT_EQ(lexer._open_string_location, SourceLocation(1, 16, 1));
        EXPECT_EQ(lexer._open_string_value, (std::vector<std::string>{"ABC"}));
    }
    // A quote as the last character adds no piece.
    {
        Lexer lexer("       DISPLAY '\n      -    'DEF'.");
        lexer.tokenize_program_text("DISPLAY '", 0, 8);
        // Whether a literal is open is told by the quote, not by the pieces: here it is open with
        // an empty list, so testing the list alone would miss it.
        EXPECT_TRUE(lexer._open_string_quote);
        EXPECT_TRUE(lexer._open_string_value.empty());
    }
    // On a continuation line, a literal preceded only by blanks stays open even when no further
    // continuation follows; preceded by other text it does not.
    {
        Lexer lexer("      -    'ABC\n       STOP RUN.");
        lexer.tokenize_program_text("    'ABC", 0, 8);
        EXPECT_TRUE(lexer._open_string_quote);
        EXPECT_FALSE(lexer.has_errors());
    }
    {
        // The X before the quote is the only difference from the previous case, and it is enough
        // to bring back the ordinary unterminated error.
        Lexer lexer("      -    X 'ABC\n       STOP RUN.");
        lexer.tokenize_program_text("    X 'ABC", 0, 8);
        EXPECT_FALSE(lexer._open_string_quote);
        EXPECT_EQ(lexer.get_errors().size(), 1u);
    }
}

// ---------------------------------------------------------------- words, numbers, headers

TEST(LexerWords, DivisionHeadersAndWordKinds) {
    // The word reader runs on a const lexer, so the whole table can share one instance.
    const Lexer lexer("");
    struct Case {
        const char* text;
        // An offset into the text, counted in code points from 0. A row may begin in the middle of
        // a line, as X  DATA DIVISION does at 3.
        std::int64_t start;
        TokenType kind;
        const char* value;
        // Where scanning resumes. For a header this is after its first word, for example 3 + 4 = 7
        // for DATA at offset 3, so DIVISION is left for the next read.
        std::int64_t end;
    };
    // A header needs exactly one space before DIVISION: with two spaces or a tab, DATA is the
    // plain keyword. Letter case is ignored for lookup, but the value keeps the source spelling.
    // The word reader also accepts digits and calls 00 a LEVEL_NUMBER, where the number reader
    // calls it a NUMERIC_LITERAL.
    const Case cases[] = {
        {"IDENTIFICATION DIVISION.", 0, T::IDENTIFICATION_DIVISION, "IDENTIFICATION", 14},
        {"id division", 0, T::IDENTIFICATION_DIVISION, "id", 2},
        {"Environment Division", 0, T::ENVIRONMENT_DIVISION, "Environment", 11},
        {"Data division", 0, T::DATA_DIVISION, "Data", 4},
        {"DATA DIVISIONS", 0, T::DATA_DIVISION, "DATA", 4},
        {"PROCEDURE DIVISION USING X", 0, T::PROCEDURE_DIVISION, "PROCEDURE", 9},
        {"X  DATA DIVISION", 3, T::DATA_DIVISION, "DATA", 7},
        {"DATA  DIVISION", 0, T::DATA, "DATA", 4},
        {"DATA\tDIVISION", 0, T::DATA, "DATA", 4},
        {"MYDATA DIVISION", 0, T::IDENTIFIER, "MYDATA", 6},
        {"DATA", 0, T::DATA, "DATA", 4},
        {"DATA-DIVISION", 0, T::IDENTIFIER, "DATA-DIVISION", 13},
        {"PROCEDURES DIVISION", 0, T::IDENTIFIER, "PROCEDURES", 10},
        // Outside ASCII the header is compared upper-cased: a dotless i reads as I, and a
        // ligature of two letters counts as one character of the line.
        {"PROCEDURE D\u0131VISION", 0, T::PROCEDURE_DIVISION, "PROCEDURE", 9},
        {"IDENTI\ufb01CATION DIVISION", 0, T::IDENTIFICATION_DIVISION, "IDENTI\ufb01CATION", 14},
        {"working-storage", 0, T::WORKING_STORAGE_SECTION, "working-storage", 15},
        {"zeroes", 0, T::FIGURATIVE_CONSTANT, "zeroes", 6},
        {"WS-ITEM-.", 0, T::IDENTIFIER, "WS-ITEM-", 8},
        {"A_B-C", 0, T::IDENTIFIER, "A_B-C", 5},
        {"00", 0, T::LEVEL_NUMBER, "00", 2},
        {"\u0661\u0662", 0, T::LEVEL_NUMBER, "\u0661\u0662", 2},
        {"\u1e9e", 0, T::IDENTIFIER, "\u1e9e", 1},
        {"file", 0, T::FILE_SECTION, "file", 4},
    };
    for (const auto& c : cases) {
        const auto read = lexer.read_word_from_text(c.text, c.start, 0, 1);
        EXPECT_EQ(read.token.type, c.kind) << c.text;
        EXPECT_EQ(read.token.value, c.value) << c.text;
        EXPECT_EQ(read.position, c.end) << c.text;
        EXPECT_EQ(read.token.location, SourceLocation(1, 1 + c.start, 1)) << c.text;
        // Words carry no raw value; the typed literal tests below are where one is expected.
        EXPECT_FALSE(read.token.raw_value);
    }
    // A sharp s upper-cases to two letters: the lookup uses the expanded key.
    EXPECT_EQ(lexer.read_word_from_text("\u00dfQL", 0, 0, 1).token.type, T::IDENTIFIER);
    // The sharp s expands to SS, so the nine-letter-long key PASSWORD-style lookup succeeds, while
    // the next line shows that the value still holds the original spelling.
    EXPECT_EQ(lexer.read_word_from_text("PA\u00dfWORD", 0, 0, 1).token.type, T::PASSWORD);
    EXPECT_EQ(lexer.read_word_from_text("PA\u00dfWORD", 0, 0, 1).token.value, "PA\u00dfWORD");
    EXPECT_EQ(lexer.read_word_from_text("MOVE", 0, 2, 8).token.location, SourceLocation(3, 8, 1));
    // An absent kind is how the check says that no header starts here.
    EXPECT_FALSE(lexer.check_division_header("ADD", 0).kind);
    // A position past the end of the text is accepted and handed back unchanged, 5 for a
    // two-character text; a negative one throws, as the argument test shows.
    EXPECT_EQ(lexer.check_division_header("ID", 5).position, 5);
}

TEST(LexerNumbers, NumberTextsAndKinds) {
    const Lexer lexer("");
    struct Case {
        const char* text;
        TokenType kind;
        const char* value;
    };
    // A point is taken only when a digit follows and no point was taken before: 12. stops at 12
    // and 1.2.3 at 1.2. After an exponent neither a second E nor a point is taken, so 1E5E6 stops
    // at 1E5. An E is consumed even without digits, giving 12E and 1E-; the scanner sends a text
    // like 1E to the word reader instead.
    const Case cases[] = {
        {"5", T::LEVEL_NUMBER, "5"},
        {"05", T::LEVEL_NUMBER, "05"},
        {"99", T::LEVEL_NUMBER, "99"},
        {"0", T::NUMERIC_LITERAL, "0"},
        {"00", T::NUMERIC_LITERAL, "00"},
        {"100", T::NUMERIC_LITERAL, "100"},
        {"1.5", T::NUMERIC_LITERAL, "1.5"},
        {".5", T::NUMERIC_LITERAL, ".5"},
        {"1.2.3", T::NUMERIC_LITERAL, "1.2"},
        {"12.", T::LEVEL_NUMBER, "12"},
        {"1E5", T::NUMERIC_LITERAL, "1E5"},
        {"1e+5", T::NUMERIC_LITERAL, "1e+5"},
        {"1.5E-3", T::NUMERIC_LITERAL, "1.5E-3"},
        {"1E-", T::NUMERIC_LITERAL, "1E-"},
        {"12E", T::NUMERIC_LITERAL, "12E"},
        {"1E5E6", T::NUMERIC_LITERAL, "1E5"},
        {"1E5.5", T::NUMERIC_LITERAL, "1E5"},
        {"1\u00b2", T::NUMERIC_LITERAL, "1\u00b2"},
        {"\u0665", T::LEVEL_NUMBER, "\u0665"},
    };
    for (const auto& c : cases) {
        const auto read = lexer.read_number_from_text(c.text, 0, 0, 1);
        EXPECT_EQ(read.token.type, c.kind) << c.text;
        EXPECT_EQ(read.token.value, c.value) << c.text;
        // Reading starts at 0, so the end position equals the value's length in code points.
        // Comparing with the byte length would fail for the Arabic digit, which takes two bytes.
        EXPECT_EQ(read.position, static_cast<std::int64_t>(support::code_point_count(c.value)))
            << c.text;
    }
}

// ---------------------------------------------------------------- plain literals

TEST(LexerStrings, SingleLineReader) {
    const Lexer lexer("");
    // The position passed in is that of the opening quote, offset 5 and so column 6. The five
    // characters of 'ABC' then put the returned position at 10, just past the closing quote.
    const auto read = lexer._try_single_line_string("MOVE 'ABC' TO X", 5, 0, 1);
    ASSERT_TRUE(read.token);
    EXPECT_EQ(*read.token, Token(T::STRING_LITERAL, "ABC", SourceLocation(1, 6, 1)));
    EXPECT_EQ(read.position, 10);
    EXPECT_FALSE(read.unterminated);
    struct Case {
        const char* text;
        // Absent means the literal never closes. An empty string would not do as the marker,
        // because '' is a valid literal with an empty value.
        std::optional<std::string> value;
        std::int64_t position;
    };
    // Only the delimiter is reduced when doubled. In '''' the first quote opens, the middle two
    // form one apostrophe and the last closes. In "AB"" the final two quotes form such a pair, so
    // nothing is left to close the literal and the position stops at the text's end, 5.
    const Case cases[] = {
        {"'IT''S'", "IT'S", 7},
        {"\"A''B\"", "A''B", 6},
        {"'A\"\"B'", "A\"\"B", 6},
        {"''", "", 2},
        {"''''", "'", 4},
        {"'", std::nullopt, 1},
        {"\"AB\"\"", std::nullopt, 5},
        {"'\u00e9'", "\u00e9", 3},
    };
    for (const auto& c : cases) {
        const auto r = lexer._try_single_line_string(c.text, 0, 0, 1);
        EXPECT_EQ(r.unterminated, !c.value) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        if (c.value) {
            // The token is dereferenced next, so a missing one has to end the test here.
            ASSERT_TRUE(r.token) << c.text;
            EXPECT_EQ(r.token->value, *c.value) << c.text;
        } else {
            EXPECT_FALSE(r.token) << c.text;
        }
    }
}

TEST(LexerStrings, StandaloneReaderReportsUnlessContinuedFromAbove) {
    {
        Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        // Called directly, this reader reports an error even in free format, where the scanner
        // only warns. It also reduces the doubled apostrophe in both the value and the error text,
        // and returns 6, the length of the text.
        const auto read = lexer.read_string_from_text("'AB''C", 0, 0, 1);
        EXPECT_EQ(read.token.value, "AB'C");
        EXPECT_EQ(read.position, 6);
        ASSERT_EQ(lexer.get_errors().size(), 1u);
        EXPECT_STREQ(lexer.get_errors()[0].what(), "Unterminated string literal");
        EXPECT_EQ(lexer.get_errors()[0].token_value, "'AB'C");
    }
    struct Case {
        const char* source;
        // Zero-based index into the source lines; it may lie past the last one, as 5 does in the
        // final row, without throwing.
        std::int64_t line_num;
        bool reported;
    };
    // The error is withheld only when the current line is a continuation and the line above holds
    // a quoted literal or the word VALUE in either case. The other rows each break a condition: no
    // literal or VALUE above, no line above at all, no hyphen, or no such line.
    const Case cases[] = {
        {"       05 X PIC X(9) value\n      -    'ABC", 1, false},
        {"       DISPLAY 'Q'\n      -    'ABC", 1, false},
        {"       DISPLAY X\n      -    'ABC", 1, true},
        {"      -    'ABC", 0, true},
        {"       05 X VALUE\n           'ABC", 1, true},
        {"       05 X VALUE", 5, true},
    };
    for (const auto& c : cases) {
        Lexer lexer(c.source);
        // The text is the same for each row, so any difference in reporting comes from the source
        // lines around line_num.
        const auto read = lexer.read_string_from_text("'ABC", 0, c.line_num, 12);
        EXPECT_EQ(read.token.value, "ABC");
        EXPECT_EQ(lexer.has_errors(), c.reported) << c.source;
    }
}

TEST(LexerStrings, CompressDoubledQuotes) {
    EXPECT_EQ(Lexer::_compress_doubled_quotes("IT''S", "'"), "IT'S");
    // With an apostrophe as the second argument, doubled double quotes are ordinary text and stay
    // as they are.
    EXPECT_EQ(Lexer::_compress_doubled_quotes("A\"\"B", "'"), "A\"\"B");
    EXPECT_EQ(Lexer::_compress_doubled_quotes("A\"\"B", "\""), "A\"B");
    EXPECT_EQ(Lexer::_compress_doubled_quotes("A''B", "\""), "A'B");
    // Pairs are taken without overlap: of three quotes, two become one and the third remains,
    // which leaves two.
    EXPECT_EQ(Lexer::_compress_doubled_quotes("\"\"\"", "\""), "\"\"");
    EXPECT_EQ(Lexer::_compress_doubled_quotes("PLAIN", "'"), "PLAIN");
}

TEST(LexerStrings, ReadersCheckTheirArguments) {
    Lexer lexer("X");
    // Offset 3 equals the length of 'A', so one past the end is already out of range for a reader
    // that must look at a character.
    EXPECT_THROW(lexer._try_single_line_string("'A'", 3, 0, 1), std::out_of_range);
    EXPECT_THROW(lexer._try_single_line_string("'A'", -1, 0, 1), std::out_of_range);
    EXPECT_THROW(lexer.read_string_from_text("'A'", 0, -1, 1), std::out_of_range);
    EXPECT_THROW(lexer.read_prefixed_literal_from_text("", 0, 0, 1), std::out_of_range);
    EXPECT_THROW(lexer.read_word_from_text("A", 1, 0, 1), std::out_of_range);
    // The upper bound on columns is checked too. The shift is done on a 64-bit value because 60
    // exceeds the width of a 32-bit int.
    EXPECT_THROW(lexer.read_number_from_text("1", 0, 0, std::int64_t{1} << 60), std::out_of_range);
    EXPECT_THROW(lexer.tokenize_program_text("A", -1, 1), std::out_of_range);
    EXPECT_THROW(lexer.check_division_header("A", -1), std::out_of_range);
}

// ---------------------------------------------------------------- typed literals

TEST(LexerTypedLiterals, PrefixesRawTextAndHexChecks) {
    struct Case {
        const char* text;
        const char* value;
        // The literal exactly as written, with prefix, delimiters and doubled quotes: X'A''B' here
        // against the value A'B.
        const char* raw;
        std::int64_t position;
        const char* warning;  // "" for none
    };
    // The hex checks apply to X but not to U, so U'12G' passes quietly. X'12G' has both a bad
    // digit and an odd length, yet only the bad digit is reported. The offending characters are
    // listed once each in sorted order, with a tab shown escaped. X'' has zero digits, an even
    // count, and draws no warning.
    const Case cases[] = {
        {"X'1F'", "1F", "X'1F'", 5, ""},
        {"x'1f'", "1f", "x'1f'", 5, ""},
        {"nx'00c1'", "00c1", "nx'00c1'", 8, ""},
        {"NX'00C1'", "00C1", "NX'00C1'", 8, ""},
        {"N'abc'", "abc", "N'abc'", 6, ""},
        {"G'xyz'", "xyz", "G'xyz'", 6, ""},
        {"Z\"q\"", "q", "Z\"q\"", 4, ""},
        {"U'12G'", "12G", "U'12G'", 6, ""},
        {"B'1'", "1", "B'1'", 4, ""},
        {"X''", "", "X''", 3, ""},
        {"X'123'", "123", "X'123'", 6,
         "Typed literal X'123' at line 1, column 1 has an odd number of hex digits (each byte "
         "needs two)"},
        {"X'12G'", "12G", "X'12G'", 6,
         "Invalid hex digit(s) ['G'] in typed literal X'12G' at line 1, column 1"},
        {"X'1F 2A'", "1F 2A", "X'1F 2A'", 8,
         "Invalid hex digit(s) [' '] in typed literal X'1F 2A' at line 1, column 1"},
        {"X'A''B'", "A'B", "X'A''B'", 7,
         "Invalid hex digit(s) [\"'\"] in typed literal X'A''B' at line 1, column 1"},
        {"X'ZY\tZ'", "ZY\tZ", "X'ZY\tZ'", 7,
         "Invalid hex digit(s) ['\\t', 'Y', 'Z'] in typed literal X'ZY\tZ' at line 1, column 1"},
    };
    for (const auto& c : cases) {
        Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        const auto read = lexer.read_prefixed_literal_from_text(c.text, 0, 0, 1);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->token.type, T::STRING_LITERAL);
        EXPECT_EQ(read->token.value, c.value) << c.text;
        EXPECT_EQ(read->token.raw_value, c.raw) << c.text;
        EXPECT_EQ(read->token.location, SourceLocation(1, 1, 1));
        EXPECT_EQ(read->position, c.position) << c.text;
        // Tests the first character, which is the terminator when no warning is expected.
        if (*c.warning) {
            ASSERT_EQ(lexer.get_warnings().size(), 1u) << c.text;
            EXPECT_EQ(lexer.get_warnings()[0], c.warning);
        } else {
            EXPECT_FALSE(lexer.has_warnings()) << c.text;
        }
        EXPECT_FALSE(lexer.has_errors());
    }
    // The warning carries the location of the prefix.
    Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
    lexer.read_prefixed_literal_from_text("VALUE X'1G'", 6, 4, 6);
    EXPECT_EQ(lexer.get_warnings().at(0),
              "Invalid hex digit(s) ['G'] in typed literal X'1G' at line 5, column 12");
}

TEST(LexerTypedLiterals, NoTypedLiteralAnswersAbsent) {
    Lexer lexer("");
    // The prefix must be a known one and the quote must follow it directly. A blank in between, an
    // unknown letter such as K, or a further letter as in NXY gives an absent result with no
    // diagnostics, which leaves the text free to be read as a word.
    for (const char* text : {"X '1F'", "K'AB'", "XY", "N", "NX", "NXY'1'"}) {
        EXPECT_FALSE(lexer.read_prefixed_literal_from_text(text, 0, 0, 1)) << text;
    }
    EXPECT_FALSE(lexer.has_errors());
    EXPECT_FALSE(lexer.has_warnings());
}

TEST(LexerTypedLiterals, UnterminatedIsAnErrorInFixedFormatOnly) {
    {
        Lexer lexer("");
        const auto read = lexer.read_prefixed_literal_from_text("X'1G", 0, 0, 1);
        ASSERT_TRUE(read);
        // A token is still returned after the error, holding everything up to the end of the text.
        EXPECT_EQ(read->token.value, "1G");
        EXPECT_EQ(read->token.raw_value, "X'1G");
        EXPECT_EQ(read->position, 4);
        ASSERT_EQ(lexer.get_errors().size(), 1u);
        EXPECT_STREQ(lexer.get_errors()[0].what(), "Unterminated string literal");
        EXPECT_EQ(lexer.get_errors()[0].token_value, "X'1G");
        // G is not a hex digit, but an unterminated literal is not put through the hex checks, so
        // the error stands alone.
        EXPECT_FALSE(lexer.has_warnings());
    }
    {
        Lexer lexer("", "<string>", plugins::DialectType::MAINFRAMEDIALECT, true);
        const auto read = lexer.read_prefixed_literal_from_text("X'A''B", 0, 0, 1);
        ASSERT_TRUE(read);
        // Without a closing quote the doubled apostrophe stays doubled, as it does for a plain
        // unterminated literal in the scanner. Unlike that one, this reader gives no closing
        // warning in free format.
        EXPECT_EQ(read->token.value, "A''B");
        EXPECT_FALSE(lexer.has_errors());
        EXPECT_FALSE(lexer.has_warnings());
    }
}
}  // namespace
}  // namespace ferrowick
