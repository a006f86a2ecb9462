/*
 * Checks the PERFORM parser in its out-of-line and inline forms. A large table compares one
 * flattened view of each node, built by small helpers that turn the count, condition and VARYING
 * phrase into text, together with the token left for the caller. Separate tests then cover what
 * the table leaves out: the condition tree, the contents of AFTER phrases, exact error and warning
 * texts, and layout tokens in a hand-built stream.
 */
#include "ferrowick/parsers/statements/loopverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::PerformStatement;
using testkit::ParsedStatement;

// Flattens the optional count into one table column. An integer is converted to decimal text and
// an identifier is returned as stored, so `10` and `WS-COUNT` can be compared alike; "" means that
// no count was recorded.
std::string times_text(const PerformStatement& node) {
    if (!node.times_count) return "";
    if (const auto* number = std::get_if<std::int64_t>(&*node.times_count)) return std::to_string(*number);
    return std::get<std::string>(*node.times_count);
}

// The first operand holds the whole condition text, for example `WS-DONE = 1 OR WS-ERR = 1`, where
// the source has a line break after OR. A missing condition and one without operands both give "",
// so a row can't tell them apart.
std::string until_text(const PerformStatement& node) {
    return node.until_condition && !node.until_condition->operands.empty() ? node.until_condition->operands[0] : "";
}

// Joins variable, start and step with slashes, so `VARYING I FROM 10 BY -1` reads `I/10/-1`.
// Subscripts stay in the text, as in `T ( S1 )/A ( 2 )/1`, while the row with `I OF G` and `J IN G
// (1)` expects just `I/J/1`.
std::string varying_text(const PerformStatement& node) {
    if (!node.varying_clause) return "";
    return node.varying_clause->variable + "/" + node.varying_clause->from_value + "/" + node.varying_clause->by_value;
}

struct PerformCase {
    const char* source;
    // SIMPLE is also expected when a phrase yields nothing usable, as in `PERFORM UNTIL
    // END-PERFORM.`, which has no condition.
    const char* type;
    const char* target;
    const char* thru;
    const char* times;
    // BEFORE is the expected value whenever the source has no TEST phrase.
    const char* timing;
    const char* varying;
    const char* until;
    // Only the number of AFTER phrases. A phrase that breaks off still counts: `after K FROM 1 BY
    // 1` without UNTIL is the second of two in its row.
    std::size_t after_clauses;
    // Counts direct statements of the body. In the nested row, the inner PERFORM with its own MOVE
    // is one and `MOVE 2 TO B` is the other, giving 2.
    std::size_t inline_statements;
    const char* next;  // the token left for the caller ("" for the end)
};

void PrintTo(const PerformCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class PerformForms : public ::testing::TestWithParam<PerformCase> {};

TEST_P(PerformForms, Parse) {
    const PerformCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<PerformStatement>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->perform_type, c.type);
    EXPECT_EQ(node->target_paragraph.value_or(""), c.target);
    EXPECT_EQ(node->thru_paragraph.value_or(""), c.thru);
    EXPECT_EQ(times_text(*node), c.times);
    EXPECT_EQ(node->test_timing, c.timing);
    EXPECT_EQ(varying_text(*node), c.varying);
    EXPECT_EQ(until_text(*node), c.until);
    EXPECT_EQ(node->after_clauses.size(), c.after_clauses);
    EXPECT_EQ(node->inline_statements.size(), c.inline_statements);
    EXPECT_EQ(parsed.next(), c.next);
    // Warnings are not compared here, so a row may produce one and still pass; their texts are
    // checked in ErrorsAndWarnings.
    EXPECT_TRUE(parsed.errors().empty());
}

// Several rows differ by one token to show how the first name is read. In `PERFORM WS-N TIMES` the
// name stands right before TIMES and is the count of an inline body; in `PERFORM PARA-A WS-COUNT
// TIMES` the first name is the target and the second the count. `PERFORM PARA-A 1.5 TIMES` stays
// SIMPLE and leaves 1.5 in the stream, since a fraction is not taken as a count.
INSTANTIATE_TEST_SUITE_P(
    Loopverb, PerformForms,
    ::testing::Values(
        PerformCase{"PERFORM PARA-A.", "SIMPLE", "PARA-A", "", "", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"perform 1000-init through 1000-exit.", "SIMPLE", "1000-init", "1000-exit", "", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM 1000 THRU 1999.", "SIMPLE", "1000", "1999", "", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM 10 TIMES MOVE 1 TO A END-PERFORM. STOP", "TIMES", "", "", "10", "BEFORE", "", "", 0, 1, "STOP"},
        PerformCase{"PERFORM PARA-A 3 TIMES.", "TIMES", "PARA-A", "", "3", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM PARA-A 3 TIME.", "TIMES", "PARA-A", "", "3", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM PARA-A WS-COUNT TIMES.", "TIMES", "PARA-A", "", "WS-COUNT", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM PARA-A TAB-N (I) TIMES.", "TIMES", "PARA-A", "", "TAB-N ( I )", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM PARA-A MOVE 1 TO B", "SIMPLE", "PARA-A", "", "", "BEFORE", "", "", 0, 0, "MOVE"},
        PerformCase{"PERFORM PARA-A 1.5 TIMES.", "SIMPLE", "PARA-A", "", "", "BEFORE", "", "", 0, 0, "1.5"},
        PerformCase{"PERFORM WITH TEST AFTER UNTIL X = 1 MOVE 1 TO A END-PERFORM.", "UNTIL", "", "", "", "AFTER", "",
                    "X = 1", 0, 1, ""},
        PerformCase{"PERFORM PARA-A WITH TEST AFTER UNTIL X > 1.", "UNTIL", "PARA-A", "", "", "AFTER", "", "X > 1", 0,
                    0, ""},
        PerformCase{"PERFORM VARYING I FROM 1 BY 1 UNTIL I > 10 MOVE I TO A END-PERFORM.", "VARYING", "", "", "",
                    "BEFORE", "I/1/1", "I > 10", 0, 1, ""},
        PerformCase{"PERFORM 200-CELL VARYING ROW-IX FROM 1 BY 1 UNTIL ROW-IX > 3 AFTER COL-IX FROM 1 BY 1 UNTIL "
                    "COL-IX > 4.",
                    "VARYING", "200-CELL", "", "", "BEFORE", "ROW-IX/1/1", "ROW-IX > 3", 1, 0, ""},
        PerformCase{"PERFORM VARYING I FROM WS-START BY WS-STEP WITH TEST AFTER UNTIL I > 9 AFTER J FROM 1 BY 1 "
                    "UNTIL J > 2 after K FROM 1 BY 1 END-PERFORM.",
                    "VARYING", "", "", "", "AFTER", "I/WS-START/WS-STEP", "I > 9", 2, 0, ""},
        PerformCase{"PERFORM UNTIL END-PERFORM.", "SIMPLE", "", "", "", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM UNTIL X MOVE 1 TO A. STOP", "UNTIL", "", "", "", "BEFORE", "", "X", 0, 1, "STOP"},
        PerformCase{"PERFORM 300-READ UNTIL WS-DONE = 1 OR\nWS-ERR = 1. STOP", "UNTIL", "300-READ", "", "", "BEFORE",
                    "", "WS-DONE = 1 OR WS-ERR = 1", 0, 0, "STOP"},
        // END-PERFORM lexes with a kind of its own, which the out-of-line condition collects.
        PerformCase{"PERFORM 300-READ UNTIL X = 1 end-perform STOP", "UNTIL", "300-READ", "", "", "BEFORE", "",
                    "X = 1 end-perform", 0, 0, "STOP"},
        // an identifier count without a target is an inline PERFORM, as a number count is
        PerformCase{"PERFORM WS-N TIMES MOVE 1 TO A END-PERFORM STOP", "TIMES", "", "", "WS-N", "BEFORE", "", "", 0, 1,
                    "STOP"},
        PerformCase{"PERFORM TAB-N (I) TIMES MOVE 1 TO A MOVE 2 TO B END-PERFORM", "TIMES", "", "", "TAB-N ( I )",
                    "BEFORE", "", "", 0, 2, ""},
        PerformCase{"PERFORM WITH TEST AFTER VARYING I FROM 1 BY 1 UNTIL I > 3 MOVE I TO A END-PERFORM", "VARYING", "",
                    "", "", "AFTER", "I/1/1", "I > 3", 0, 1, ""},
        // WITH is optional before TEST.
        PerformCase{"PERFORM TEST AFTER UNTIL X MOVE 1 TO A END-PERFORM", "UNTIL", "", "", "", "AFTER", "", "X", 0, 1, ""},
        PerformCase{"PERFORM P THRU Q TEST AFTER UNTIL X.", "UNTIL", "P", "Q", "", "AFTER", "", "X", 0, 0, ""},
        // Signed and subscripted phrase operands stay whole.
        PerformCase{"PERFORM VARYING I FROM 10 BY -1 UNTIL I < 1 MOVE I TO A END-PERFORM", "VARYING", "", "", "",
                    "BEFORE", "I/10/-1", "I < 1", 0, 1, ""},
        PerformCase{"PERFORM P VARYING T (S1) FROM A (2) BY 1 UNTIL T (S1) > 9 AFTER J FROM 5 BY - 1.", "VARYING",
                    "P", "", "", "BEFORE", "T ( S1 )/A ( 2 )/1", "T ( S1 ) > 9", 1, 0, ""},
        // qualified data names in the count and the VARYING phrase
        PerformCase{"PERFORM P N OF G TIMES. STOP", "TIMES", "P", "", "N", "BEFORE", "", "", 0, 0, "STOP"},
        PerformCase{"PERFORM N IN G TIMES MOVE 1 TO A END-PERFORM", "TIMES", "", "", "N", "BEFORE", "", "", 0, 1, ""},
        PerformCase{"PERFORM P VARYING I OF G FROM J IN G (1) BY 1 UNTIL I OF G > 3. STOP", "VARYING", "P", "", "",
                    "BEFORE", "I/J/1", "I OF G > 3", 0, 0, "STOP"},
        // Procedure names qualified by their section.
        PerformCase{"PERFORM P OF S1 THRU Q IN S1. STOP", "SIMPLE", "P", "Q", "", "BEFORE", "", "", 0, 0, "STOP"},
        PerformCase{"PERFORM WITH X.", "SIMPLE", "X", "", "", "BEFORE", "", "", 0, 0, ""},
        PerformCase{"PERFORM 3 TIMES PERFORM 2 TIMES MOVE 1 TO A END-PERFORM MOVE 2 TO B END-PERFORM STOP", "TIMES",
                    "", "", "3", "BEFORE", "", "", 0, 2, "STOP"},
        PerformCase{"PERFORM 2 TIMES MOVE 1 TO A 'JUNK' MOVE 2 TO B END-PERFORM", "TIMES", "", "", "2", "BEFORE", "",
                    "", 0, 2, ""},
        // a statement that takes the period ends the body: the next sentence stays outside
        PerformCase{"PERFORM 2 TIMES MOVE 1 TO A GO TO P. MOVE 2 TO B", "TIMES", "", "", "2", "BEFORE", "", "", 0, 2,
                    "MOVE"}));

TEST(PerformParser, ConditionsCarryTheirTree) {
    ParsedStatement parsed("PERFORM UNTIL WS-EOF-FLAG = 1 MOVE 1 TO A END-PERFORM.");
    auto node = parsed.as<PerformStatement>();
    // Both pointers are tested in one fatal check, because the lines below go through the node to
    // its condition.
    ASSERT_TRUE(node && node->until_condition);
    EXPECT_EQ(node->until_condition->expression_type, "CONDITION");
    // The condition node itself carries the position (0, 0), not that of the verb or of its first
    // operand, so code that needs a place in the source can't take it from here.
    EXPECT_EQ(node->until_condition->location, models::SourceLocation(0, 0));
    ASSERT_TRUE(node->until_condition->condition_tree);
    // The tree is held through a more general pointer. The cast proves that `WS-EOF-FLAG = 1`
    // became a relation, whose operator is stored as the word EQUAL rather than the sign.
    auto relation =
        std::dynamic_pointer_cast<models::statements::ConditionalExpression>(node->until_condition->condition_tree);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->operator_, "EQUAL");
    // The condition node is a child of the statement.
    EXPECT_NE(std::find(node->children.begin(), node->children.end(), node->until_condition), node->children.end());
}

// The AFTER phrase lacks BY, so reading ends after `FROM 1`. The clause is still added with J and
// 1, while the step stays empty and the condition null. A main VARYING phrase without BY behaves
// differently: its clause is left unset and a warning is given, as ErrorsAndWarnings shows.
TEST(PerformParser, AfterPhrasesKeepWhatWasRead) {
    ParsedStatement parsed("PERFORM P VARYING I FROM 1 BY 1 UNTIL I > 3 AFTER J FROM 1 UNTIL J > 2.");
    auto node = parsed.as<PerformStatement>();
    ASSERT_TRUE(node);
    ASSERT_EQ(node->after_clauses.size(), 1u);
    EXPECT_EQ(node->after_clauses[0].variable, "J");
    EXPECT_EQ(node->after_clauses[0].from_value, "1");
    EXPECT_EQ(node->after_clauses[0].by_value, "");
    EXPECT_EQ(node->after_clauses[0].until_condition, nullptr);
    // The token that didn't fit is left unread, so the caller sees UNTIL next.
    EXPECT_EQ(parsed.next(), "UNTIL");
}

// Covers input that is incomplete or has a stray token. A node is expected in every case, so
// callers get a PERFORM even when an error was reported.
TEST(PerformParser, ErrorsAndWarnings) {
    struct Case {
        const char* source;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        const char* next;
    };
    // A missing name, either the target or the one after THRU, is an error. A stray word or whole
    // number after the target is only a warning, and the token is dropped: `PERFORM PARA-A 7.
    // STOP` goes on to STOP. With a broken VARYING phrase the stopping point depends on the form:
    // the inline row is read past END-PERFORM to STOP, while the out-of-line row stops at the
    // literal X.
    const Case cases[] = {
        {"PERFORM. STOP", {"PERFORM statement requires a target paragraph or inline clause"}, {}, "STOP"},
        {"PERFORM", {"PERFORM statement requires a target paragraph or inline clause"}, {}, ""},
        {"PERFORM PARA-A THRU. STOP", {"PERFORM THRU requires an ending paragraph name"}, {}, "STOP"},
        {"PERFORM PARA-A WS-X. STOP",
         {},
         {"PERFORM statement: unexpected token 'WS-X' at line 1 after the target paragraph skipped: not a valid "
          "TIMES clause; token discarded"},
         "STOP"},
        {"PERFORM PARA-A 7. STOP",
         {},
         {"PERFORM statement: unexpected token '7' at line 1 after the target paragraph skipped: not a valid TIMES "
          "clause; token discarded"},
         "STOP"},
        {"PERFORM VARYING I FROM 1 UNTIL I > 10 MOVE 1 TO A END-PERFORM. STOP",
         {},
         {"PERFORM VARYING clause at line 1: FROM/BY/UNTIL not fully recognized -- varying_clause left unset "
          "(perform_type is still recorded as 'VARYING', not the default 'SIMPLE')"},
         "STOP"},
        {"PERFORM P VARYING 'X' FROM 1 BY 1.",
         {},
         {"PERFORM VARYING clause at line 1: FROM/BY/UNTIL not fully recognized -- varying_clause left unset "
          "(perform_type is still recorded as 'VARYING', not the default 'SIMPLE')"},
         "X"},
    };
    for (const Case& c : cases) {
        // Adds the source to each failure message, since all cases share the same assertion lines.
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        // A failure here is fatal and ends the whole test, so the cases after it are not run.
        ASSERT_TRUE(parsed.as<PerformStatement>());
        EXPECT_EQ(parsed.errors(), c.errors);
        EXPECT_EQ(parsed.warnings(), c.warnings);
        EXPECT_EQ(parsed.next(), c.next);
    }
}

TEST(PerformParser, LayoutTokensBetweenCountAndTimesAreSkipped) {
    using testkit::tok;
    // Built token by token to fix the exact kinds. The count has the kind LEVEL_NUMBER and must
    // still be accepted, and a comment and a newline separate it from TIMES.
    testkit::VerbHarness harness(testkit::stream_of({tok(TokenType::PERFORM, "PERFORM"), tok(TokenType::LEVEL_NUMBER, "10"),
                                                     tok(TokenType::COMMENT, "*> ten"), tok(TokenType::NEWLINE, "\n"),
                                                     tok(TokenType::TIMES, "TIMES"), tok(TokenType::END_PERFORM, "END-PERFORM"),
                                                     tok(TokenType::WHITESPACE, " "), tok(TokenType::PERIOD, ".")}));
    // The parser is called directly on the stream, without the ParsedStatement wrapper used by the
    // other tests.
    auto node = std::dynamic_pointer_cast<PerformStatement>(PerformStatementParser().parse(harness.stream));
    ASSERT_TRUE(node);
    // TIMES is recorded only if the parser looked past the comment and newline; otherwise the 10
    // would have had no TIMES after it.
    EXPECT_EQ(node->perform_type, "TIMES");
    // A layout token between END-PERFORM and the period keeps the period in the stream.
    EXPECT_EQ(testkit::next_value(harness.stream), " ");
}

}  // namespace
}  // namespace ferrowick::parsers::statements
