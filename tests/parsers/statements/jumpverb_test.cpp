/*
 * Runs the GO statement parser over a table of source snippets. One parameterized body casts each
 * result to GoStatement, compares the recorded targets and DEPENDING ON variable, then looks at
 * the token left in the stream and the errors. A row therefore fixes both what the parser consumed
 * and where it stopped. Absent optional values are written as empty strings.
 */
#include "ferrowick/parsers/statements/jumpverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::GoStatement;
using testkit::ParsedStatement;

struct GoCase {
    const char* source;
    const char* target;
    // Distinct targets in source order: `GO TO A B A DEPENDING ON X` expects {"A", "B"}. Without
    // DEPENDING only the first name is kept, so `GO TO A B C.` expects {"A"} and leaves B in the
    // stream.
    std::vector<std::string> targets;
    const char* depending;
    const char* next;
    bool error;
};

// GoogleTest finds this overload by argument-dependent lookup and shows a failing row by its
// source text.
void PrintTo(const GoCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class GoForms : public ::testing::TestWithParam<GoCase> {};

TEST_P(GoForms, Parse) {
    const GoCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<GoStatement>();
    // Fatal on purpose, because the checks after it dereference the node.
    ASSERT_TRUE(node);
    EXPECT_EQ(node->statement_type, "GOTO");
    EXPECT_EQ(node->target_paragraph.value_or(""), c.target);
    EXPECT_EQ(node->target_paragraphs, c.targets);
    EXPECT_EQ(node->depending_on_variable.value_or(""), c.depending);
    EXPECT_EQ(parsed.next(), c.next);
    // Comparing the whole vector also catches a duplicate or unexpected message, not just a
    // missing one.
    EXPECT_EQ(parsed.errors(),
              c.error ? std::vector<std::string>{"GO statement requires a target paragraph"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Jumpverb, GoForms,
    ::testing::Values(GoCase{"GO TO PARA-1. STOP", "PARA-1", {"PARA-1"}, "", "STOP", false},
                      GoCase{"GO PARA-1. STOP", "PARA-1", {"PARA-1"}, "", "STOP", false},
                      GoCase{"go to Para-1.", "Para-1", {"Para-1"}, "", "", false},
                      GoCase{"GO TO A B C DEPENDING ON IDX. STOP", "A", {"A", "B", "C"}, "IDX", "STOP", false},
                      GoCase{"GO TO A, B, C, DEPENDING ON IDX STOP", "A", {"A", "B", "C"}, "IDX", "STOP", false},
                      GoCase{"GO TO A DEPENDING ON IDX.", "A", {"A"}, "IDX", "", false},
                      GoCase{"GO TO A B C.", "A", {"A"}, "", "B", false},
                      // numbers name paragraphs too; a further target may name its section
                      GoCase{"GO TO A 200 DEPENDING ON X.", "A", {"A", "200"}, "X", "", false},
                      GoCase{"GO TO 3 4 OF S1, 5 IN S1 DEPENDING ON X. STOP", "3", {"3", "4", "5"}, "X", "STOP", false},
                      GoCase{"GO TO A 1.5 DEPENDING ON X.", "A", {"A"}, "", "1.5", false},
                      GoCase{"GO TO A MOVE 1 TO B", "A", {"A"}, "", "MOVE", false},
                      GoCase{"GO TO A B DEPENDING X.", "A", {"A", "B"}, "X", "", false},
                      GoCase{"GO TO A B DEPENDING ON. STOP", "A", {"A", "B"}, "", "STOP", false},
                      GoCase{"GO TO A B A DEPENDING ON X. STOP", "A", {"A", "B"}, "X", "STOP", false},
                      GoCase{"GO TO A B DEPENDING ON TAB (7). STOP", "A", {"A", "B"}, "TAB ( 7 )", "STOP", false},
                      GoCase{"GO TO PARA-5C OF SECTION-1. STOP", "PARA-5C", {"PARA-5C"}, "", "STOP", false},
                      // GO TO. : the target comes from an ALTER; nothing is reported, the period stays.
                      GoCase{"GO TO. STOP", "", {}, "", ".", false},
                      GoCase{"GO TO", "", {}, "", "", true},
                      GoCase{"GO", "", {}, "", "", true}));

}  // namespace
}  // namespace ferrowick::parsers::statements
