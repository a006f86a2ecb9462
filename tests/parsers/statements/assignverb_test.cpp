/*
 * Parses MOVE statements from text and checks the source, the targets, the CORRESPONDING flag, the
 * messages reported and the token left next. One table covers accepted forms and another malformed
 * ones, which still have to give a node. The last test lets a target list run into a paragraph
 * name after a missing period.
 */
#include "ferrowick/parsers/statements/assignverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/data.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::MoveStatement;
using testkit::ParsedStatement;

struct MoveCase {
    const char* source;
    const char* source_text;
    std::vector<std::string> targets;
    bool corresponding;
    const char* next;
};

// GoogleTest finds this overload through the namespace of MoveCase and prints the source text when
// a case fails, so both must stay in the same namespace.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class MoveForms : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveForms, Parse) {
    const MoveCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<MoveStatement>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->source.value_or(""), c.source_text);
    EXPECT_EQ(node->targets, c.targets);
    EXPECT_EQ(node->is_corresponding, c.corresponding);
    EXPECT_EQ(parsed.next(), c.next);
    EXPECT_TRUE(parsed.errors().empty());
}

// Literals come out in double quotes with a doubled apostrophe reduced to one, while words keep
// the case they were written in. Commas and semicolons between operands vanish, but a comma inside
// a subscript stays: "(I, J)" gives "( I , J )". The final period is left for the caller.
INSTANTIATE_TEST_SUITE_P(
    Assignverb, MoveForms,
    ::testing::Values(MoveCase{"MOVE A TO B.", "A", {"B"}, false, "."},
                      MoveCase{"MOVE 'IT''S' TO B C, D STOP RUN", "\"IT'S\"", {"B", "C", "D"}, false, "STOP"},
                      MoveCase{"MOVE X'00' TO B.", "X'00'", {"B"}, false, "."},
                      MoveCase{"MOVE SPACES TO WS-A (1) WS-B (I, J).", "SPACES", {"WS-A ( 1 )", "WS-B ( I , J )"}, false, "."},
                      MoveCase{"MOVE -1.5 TO B", "-1.5", {"B"}, false, ""},
                      MoveCase{"MOVE CORR GROUP-A TO GROUP-B END-IF", "GROUP-A", {"GROUP-B"}, true, "END-IF"},
                      MoveCase{"move corresponding a of b to c in d.", "a of b", {"c in d"}, true, "."},
                      MoveCase{"MOVE WS-NAME (1:3) TO OUT-NAME ELSE", "WS-NAME ( 1 : 3 )", {"OUT-NAME"}, false, "ELSE"},
                      MoveCase{"MOVE FUNCTION UPPER-CASE (WS-A) TO WS-B.", "FUNCTION UPPER-CASE ( WS-A )", {"WS-B"}, false, "."},
                      MoveCase{"MOVE ALL '*' TO WS-LINE.", "ALL \"*\"", {"WS-LINE"}, false, "."},
                      MoveCase{"MOVE , 'F'; TO P-OR-F.", "\"F\"", {"P-OR-F"}, false, "."}));

TEST(MoveParser, Errors) {
    struct Case {
        const char* source;
        std::vector<std::string> errors;
        const char* next;
    };
    // Parsing goes on after the first problem where it can: "MOVE." lacks a source and then TO as
    // well, hence two messages. The word that could not be used stays next in the stream.
    const Case cases[] = {
        {"MOVE TO B.", {"MOVE statement requires a source operand"}, "."},
        {"MOVE A B.", {"MOVE statement missing TO clause"}, "B"},
        {"MOVE A TO 5.", {"MOVE ... TO requires a target identifier"}, "5"},
        {"MOVE.", {"MOVE statement requires a source operand", "MOVE statement missing TO clause"}, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        ASSERT_TRUE(parsed.as<MoveStatement>());
        EXPECT_EQ(parsed.errors(), c.errors);
        EXPECT_EQ(parsed.next(), c.next);
    }
}

TEST(MoveParser, AParagraphNameAfterAMissingPeriodEndsTheTargets) {
    ParsedStatement parsed("MOVE A TO B C\nNEXT-PARA.\n");
    auto node = parsed.as<MoveStatement>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->targets, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(parsed.next(), "NEXT-PARA");
    ASSERT_EQ(parsed.warnings().size(), 1u);
    EXPECT_NE(parsed.warnings()[0].find("'NEXT-PARA': it looks like a paragraph name"), std::string::npos);
    EXPECT_EQ(parsed.harness->host.warning_places[0].line, 2);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
