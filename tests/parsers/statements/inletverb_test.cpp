/*
 * Checks the name and the USING parameters of parsed ENTRY statements, and the error for a missing
 * name. Well-formed sources go through ParsedStatement in one table, while the failing ones call
 * the parser directly so that the exception and the stream position can be examined.
 */
#include "ferrowick/parsers/statements/inletverb.h"

#include <gtest/gtest.h>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/statements/call.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::EntryStatement;
using testkit::ParsedStatement;

struct EntryCase {
    const char* source;
    const char* name;
    // Names without their qualifiers and subscripts: A OF G, B IN G (1) is expected as A and B.
    std::vector<std::string> parameters;
    const char* next;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class EntryForms : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryForms, Parse) {
    const EntryCase& c = GetParam();
    ParsedStatement parsed(c.source);
    auto node = parsed.as<EntryStatement>();
    ASSERT_TRUE(node);
    // An unset name reads as an empty string here and so fails against the table.
    EXPECT_EQ(node->entry_name.value_or(""), c.name);
    EXPECT_EQ(node->using_parameters, c.parameters);
    EXPECT_EQ(parsed.next(), c.next);
}

// A quoted and an unquoted name give the same result. Commas between parameters are skipped, and a
// literal is accepted as a parameter. BY and giving are not parameters: the list ends before them,
// so BY VALUE A leaves an empty list and BY as the next token.
INSTANTIATE_TEST_SUITE_P(
    Inletverb, EntryForms,
    ::testing::Values(EntryCase{"ENTRY 'SUBENT1' USING WS-A WS-B. STOP", "SUBENT1", {"WS-A", "WS-B"}, "STOP"},
                      EntryCase{"ENTRY \"SUBENT1\".", "SUBENT1", {}, ""},
                      EntryCase{"ENTRY SUBENT1", "SUBENT1", {}, ""},
                      EntryCase{"ENTRY 'E' USING. STOP", "E", {}, "STOP"},
                      EntryCase{"ENTRY 'E' USING WS-A, WS-B 'LIT' MOVE 1 TO X", "E", {"WS-A", "WS-B", "LIT"}, "MOVE"},
                      EntryCase{"ENTRY 'X' USING BY VALUE A.", "X", {}, "BY"},
                      EntryCase{"ENTRY 'X' USING A giving B.", "X", {"A"}, "giving"},
                      EntryCase{"ENTRY 'E' USING A OF G, B IN G (1). STOP", "E", {"A", "B"}, "STOP"}));

// Unlike the statements that report an error and return a node, this parser throws, so a caller
// gets no node at all.
TEST(EntryParser, AMissingNameThrowsTheNameError) {
    for (const char* source : {"ENTRY", "ENTRY ''", "ENTRY. STOP"}) {
        SCOPED_TRACE(source);
        testkit::VerbHarness harness(testkit::lex(source));
        try {
            EntryStatementParser().parse(harness.stream);
            // Reached only when parse() returned normally, which is itself the failure.
            FAIL() << "expected the name error";
        } catch (const ValueError& error) {
            EXPECT_STREQ(error.what(), "ENTRY statement requires a name");
        }
    }
    // ENTRY followed by its period leaves the period.
    testkit::VerbHarness harness(testkit::lex("ENTRY. STOP"));
    // Uses a fresh harness, because those in the loop have already been parsed from. The period
    // has to survive the throw so that a caller can still see where the sentence ends.
    EXPECT_THROW(EntryStatementParser().parse(harness.stream), ValueError);
    EXPECT_EQ(testkit::next_value(harness.stream), ".");
}

}  // namespace
}  // namespace ferrowick::parsers::statements
