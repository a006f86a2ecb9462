/*
 * Checks how a STOP statement is parsed: what it stops with, the optional return value, and the
 * token left behind. Each case is parsed on construction of a ParsedStatement, and the node and
 * the next token are then read from that object.
 */
#include "ferrowick/parsers/statements/haltverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::StopStatement;
using testkit::ParsedStatement;

// The plain strings cannot express an unset field, so an empty returning stands for no value.
struct StopCase {
    const char* source;
    const char* stop_type;
    const char* returning;
    const char* next;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class StopForms : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopForms, Parse) {
    const StopCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<StopStatement>();
    // The checks below dereference the node, so a failed parse or cast has to end the test here.
    ASSERT_TRUE(node);
    EXPECT_EQ(node->stop_type, c.stop_type);
    EXPECT_EQ(node->returning.value_or(""), c.returning);
    EXPECT_EQ(parsed.next(), c.next);
    EXPECT_EQ(node->location, models::SourceLocation(1, 1));
}

// STOP with no operand, or followed directly by a verb, defaults to RUN. The keyword is stored in
// upper case, but an operand such as zeros keeps its spelling, and a literal loses its quotes.
// After RETURNING a name or number is taken; the literal 'X' is not, so it remains as the next
// token.
INSTANTIATE_TEST_SUITE_P(Haltverb, StopForms,
                         ::testing::Values(StopCase{"STOP RUN. MOVE", "RUN", "", "MOVE"},
                                           StopCase{"stop run.", "RUN", "", ""},
                                           StopCase{"STOP 'HALTED'.", "HALTED", "", ""},
                                           StopCase{"STOP 100.", "100", "", ""},
                                           StopCase{"STOP QUOTE. X", "QUOTE", "", "X"},
                                           StopCase{"stop zeros.", "zeros", "", ""},
                                           StopCase{"STOP 7.", "7", "", ""},
                                           StopCase{"STOP RUN RETURNING WS-RC.", "RUN", "WS-RC", ""},
                                           StopCase{"STOP RUN GIVING 100.", "RUN", "100", ""},
                                           StopCase{"STOP RUN RETURNING 'X'.", "RUN", "", "X"},
                                           StopCase{"STOP RUN RETURNING 4.", "RUN", "4", ""},
                                           StopCase{"STOP MOVE 1 TO A", "RUN", "", "MOVE"},
                                           StopCase{"STOP", "RUN", "", ""}));

}  // namespace
}  // namespace ferrowick::parsers::statements
