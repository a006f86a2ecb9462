/*
 * Checks how DISPLAY statements become nodes: the texts of the items, the device, the NO ADVANCING
 * flag, the screen position and the token at which parsing stops. Two tables, one for items and
 * phrases and one for positions, feed the same parameterised test, which lexes the source, asks
 * the parser whether it claims the stream and then parses it. Separate tests cover hand-made
 * tokens, end of input and a missing period.
 */
#include "ferrowick/parsers/statements/showverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/data.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::DisplayStatement;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;
using testkit::stream_of;
using testkit::tok;

struct DisplayCase {
    const char* source;
    std::vector<std::string> items;
    std::optional<std::string> device;
    bool no_advancing;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    const char* left;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class DisplayParse : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayParse, ItemsAndPhrases) {
    const DisplayCase& c = GetParam();
    Harness<DisplayStatementParser> h(lex(c.source));
    DisplayStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    auto stmt = std::dynamic_pointer_cast<DisplayStatement>(parser.parse(h.stream));
    // The cast yields null for a node of another type, and the checks below dereference the
    // pointer, so a failure has to end the row here.
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->display_items, c.items);
    EXPECT_EQ(stmt->output_device, c.device);
    EXPECT_EQ(stmt->no_advancing, c.no_advancing);
    EXPECT_EQ(stmt->position_line, c.line);
    EXPECT_EQ(stmt->position_column, c.column);
    EXPECT_EQ(next_value(h.stream), c.left);
}

// Item texts are rebuilt from tokens, not copied: 'HELLO' comes back in double quotes, and (1:5)
// becomes (1 : 5), while no blank is put before the opening parenthesis. A phrase word can be
// consumed without effect: after WITH BELL the WITH is gone and BELL is left. END-DISPLAY is
// consumed too, but the period after it stays in the stream.
INSTANTIATE_TEST_SUITE_P(
    Items, DisplayParse,
    ::testing::Values(
        DisplayCase{"DISPLAY. X", {}, {}, false, {}, {}, "X"},
        DisplayCase{"DISPLAY", {}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY 'HELLO' \"Q\"\"X\".", {"\"HELLO\"", "\"Q\"\"X\""}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY X'1F'.", {"X'1F'"}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY A, B, C.", {"A", "B", "C"}, {}, false, {}, {}, ""},
        // Small numbers reach the parser as level numbers; they are items all the same.
        DisplayCase{"DISPLAY 42 ZERO 100.", {"42", "ZERO", "100"}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY WS-TAB(IDX) WS-T(I J) WS-S(1:5).", {"WS-TAB(IDX)", "WS-T(I J)", "WS-S(1 : 5)"}, {},
                    false, {}, {}, ""},
        DisplayCase{"DISPLAY TAB(FUNCTION MOD(X 3)).", {"TAB(FUNCTION MOD(X 3))"}, {}, false, {}, {}, ""},
        // Qualifiers stay with their item, each with its own subscript.
        DisplayCase{"DISPLAY ELEM-1 OF GRP-1 'X' E IN T(I) OF R UPON CONSOLE.",
                    {"ELEM-1 OF GRP-1", "\"X\"", "E IN T(I) OF R"}, "CONSOLE", false, {}, {}, ""},
        DisplayCase{"DISPLAY A OF. MOVE", {"A"}, {}, false, {}, {}, "OF"},
        // An unclosed group ends before the period.
        DisplayCase{"DISPLAY WS-TAB(1 . MOVE", {"WS-TAB(1"}, {}, false, {}, {}, "MOVE"},
        DisplayCase{"DISPLAY ITEM-1 UPON CONSOLE. X", {"ITEM-1"}, "CONSOLE", false, {}, {}, "X"},
        DisplayCase{"display item-1 upon console.", {"item-1"}, "console", false, {}, {}, ""},
        // A period is never a device name: it ends the statement as usual.
        DisplayCase{"DISPLAY WS-X UPON. MOVE", {"WS-X"}, {}, false, {}, {}, "MOVE"},
        DisplayCase{"DISPLAY WS-X UPON", {"WS-X"}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY WS-X WITH NO ADVANCING.", {"WS-X"}, {}, true, {}, {}, ""},
        DisplayCase{"DISPLAY WS-X NO ADVANCING", {"WS-X"}, {}, true, {}, {}, ""},
        DisplayCase{"DISPLAY WS-X WITH BELL", {"WS-X"}, {}, false, {}, {}, "BELL"},
        DisplayCase{"DISPLAY WS-X END-DISPLAY.", {"WS-X"}, {}, false, {}, {}, "."},
        DisplayCase{"DISPLAY WS-X MOVE A TO B", {"WS-X"}, {}, false, {}, {}, "MOVE"}));

// A single number after AT holds both values: the last two digits are the column and the rest is
// the line. So 0330 gives 330 / 100 = 3 and 330 % 100 = 30, and 123456 gives 1234 and 56. LINE and
// COLUMN come in either order, but a second LINE is not read and stays as the next token. What
// cannot serve as a position, such as 12.5 or WS-ROW, turns into a further item.
INSTANTIATE_TEST_SUITE_P(
    Positions, DisplayParse,
    ::testing::Values(
        DisplayCase{"DISPLAY WS-X AT 0330.", {"WS-X"}, {}, false, 3, 30, ""},
        DisplayCase{"DISPLAY WS-X AT 330.", {"WS-X"}, {}, false, 3, 30, ""},
        DisplayCase{"DISPLAY WS-X AT 123456.", {"WS-X"}, {}, false, 1234, 56, ""},
        DisplayCase{"DISPLAY WS-X AT LINE 5 COLUMN 10.", {"WS-X"}, {}, false, 5, 10, ""},
        DisplayCase{"DISPLAY WS-X AT COLUMN 10 LINE 5.", {"WS-X"}, {}, false, 5, 10, ""},
        DisplayCase{"DISPLAY WS-X AT LINE 5.", {"WS-X"}, {}, false, 5, {}, ""},
        DisplayCase{"DISPLAY WS-X AT COLUMN 10.", {"WS-X"}, {}, false, {}, 10, ""},
        DisplayCase{"DISPLAY WS-X AT LINE 5 COLUMN 10 LINE 7.", {"WS-X"}, {}, false, 5, 10, "LINE"},
        DisplayCase{"DISPLAY WS-X AT 12.5.", {"WS-X", "12.5"}, {}, false, {}, {}, ""},
        DisplayCase{"DISPLAY WS-X AT LINE WS-ROW.", {"WS-X", "WS-ROW"}, {}, false, {}, {}, ""},
        // A small number lexes as a level number; it is a combined position all the same.
        DisplayCase{"DISPLAY WS-X AT 05.", {"WS-X"}, {}, false, 0, 5, ""},
        // Forty digits do not read as a number: no position, the number becomes an item.
        DisplayCase{"DISPLAY WS-X AT 1234567890123456789012345678901234567890.",
                    {"WS-X", "1234567890123456789012345678901234567890"}, {}, false, {}, {}, ""}));

// A plain TEST here does not use the fixture: GoogleTest names the table suites Items/DisplayParse
// and Positions/DisplayParse, so the names do not clash. The twenty nines exceed the 64-bit
// maximum, which has nineteen digits, so no line is set.
TEST(DisplayParse, SignedNumbersAfterLineAndColumn) {
    struct Case {
        const char* number;
        std::optional<std::int64_t> line;
        std::vector<std::string> items;  // a number that does not read stays, and becomes an item
    } cases[] = {{"-2", -2, {}}, {"--5", std::nullopt, {"--5"}}, {"99999999999999999999", std::nullopt, {"99999999999999999999"}}};
    for (const Case& c : cases) {
        // Building the stream by hand puts the sign and the digits, even the malformed --5, into
        // one NUMERIC_LITERAL token.
        Harness<DisplayStatementParser> h(stream_of({tok(TokenType::DISPLAY, "DISPLAY"), tok(TokenType::AT, "AT"),
                                                     tok(TokenType::LINE, "LINE"),
                                                     tok(TokenType::NUMERIC_LITERAL, c.number)}));
        auto stmt = std::dynamic_pointer_cast<DisplayStatement>(DisplayStatementParser().parse(h.stream));
        EXPECT_EQ(stmt->position_line, c.line) << c.number;
        EXPECT_EQ(stmt->display_items, c.items) << c.number;
    }
}

// With neither a closing parenthesis nor a period, the end-of-input token is what stops the group.
// It must not be consumed, since the last check expects to find it still in the stream.
TEST(DisplayParse, UnclosedGroupStopsAtTheEndOfInput) {
    Harness<DisplayStatementParser> h(lex("DISPLAY WS-TAB(1 2"));
    auto stmt = std::dynamic_pointer_cast<DisplayStatement>(DisplayStatementParser().parse(h.stream));
    EXPECT_EQ(stmt->display_items, std::vector<std::string>{"WS-TAB(1 2"});
    ASSERT_NE(h.stream.peek(0), nullptr);
    EXPECT_EQ(h.stream.peek(0)->type, TokenType::EOF_);
}

TEST(DisplayParse, ParagraphNameAfterAMissingPeriodEndsWithAWarning) {
    Harness<DisplayStatementParser> h(lex("DISPLAY WS-X\nNEXT-PARA.\n"));
    // The node is of no interest here; the test looks only at where the stream stands and at what
    // the host recorded.
    DisplayStatementParser().parse(h.stream);
    EXPECT_EQ(next_value(h.stream), "NEXT-PARA");
    EXPECT_EQ(h.host.warnings.size(), 1U);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
