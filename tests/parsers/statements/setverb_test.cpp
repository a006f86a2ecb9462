/*
 * Feeds SET statements as source text to the parser and compares the node, the token left over and
 * the number of recorded errors with a table of expected values. One parameterised test serves the
 * whole table; a second test takes a statement whose phrases disagree, which the table's metadata
 * check rules out. The leftover token is read after the parse, so it shows where the parser
 * stopped.
 */
#include "ferrowick/parsers/statements/setverb.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogkit.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/json.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::SetStatement;
using testkit::CatalogHarness;

struct SetCase {
    const char* source;
    std::vector<std::string> targets;
    const char* set_type;
    // Expected to be absent when TRUE, FALSE, ON or OFF already says everything through set_type,
    // and also when the source gives no value.
    std::optional<std::string> value;
    const char* left;
    std::size_t errors = 0;
};
// GoogleTest finds this overload by argument type and prints the source text for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class SetForms : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetForms, TargetsFormAndValue) {
    const SetCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<SetStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->targets, c.targets);
    EXPECT_EQ(stmt->set_type, c.set_type);
    EXPECT_EQ(stmt->value, c.value);
    // Phrases that agree leave no such entry: SW-1 SW-2 TO OFF SW-3 TO OFF has two phrases of one
    // form, so its three targets simply share one list.
    EXPECT_FALSE(stmt->has_metadata("set_phrases"));
    EXPECT_EQ(h.next(), c.left);
    EXPECT_EQ(h.host.errors.size(), c.errors);
}

using Names = std::vector<std::string>;

// The rows with an error still expect a node: set_type is TO and the targets read so far are kept.
// END-SET belongs to the statement, so X is what follows it.
INSTANTIATE_TEST_SUITE_P(
    Forms, SetForms,
    ::testing::Values(SetCase{"SET IDX TO 1. X", Names{"IDX"}, "TO", "1", "X"},
                      SetCase{"SET I, J TO K", Names{"I", "J"}, "TO", "K", ""},
                      SetCase{"SET X TO -1", Names{"X"}, "TO", "-1", ""},
                      SetCase{"SET IDX UP BY 2", Names{"IDX"}, "UP BY", "2", ""},
                      SetCase{"SET IDX DOWN BY N OF G.", Names{"IDX"}, "DOWN BY", "N OF G", ""},
                      SetCase{"SET COND-A TO TRUE DISPLAY 'X'", Names{"COND-A"}, "TRUE", std::nullopt, "DISPLAY"},
                      SetCase{"set cond-a cond-b to false.", Names{"cond-a", "cond-b"}, "FALSE", std::nullopt, ""},
                      SetCase{"SET SW-1 TO ON", Names{"SW-1"}, "ON", std::nullopt, ""},
                      SetCase{"SET SW-1 SW-2 TO OFF SW-3 TO OFF.", Names{"SW-1", "SW-2", "SW-3"}, "OFF", std::nullopt,
                              ""},
                      SetCase{"SET ADDRESS OF LK-REC TO PTR", Names{"ADDRESS OF LK-REC"}, "TO", "PTR", ""},
                      SetCase{"SET PTR TO ADDRESS OF WS-REC.", Names{"PTR"}, "TO", "ADDRESS OF WS-REC", ""},
                      SetCase{"SET PTR TO NULL", Names{"PTR"}, "TO", "NULL", ""},
                      SetCase{"SET PP TO ENTRY 'PGMX'", Names{"PP"}, "TO", "ENTRY \"PGMX\"", ""},
                      SetCase{"SET TAB-IX(2) TO 3 END-SET X", Names{"TAB-IX ( 2 )"}, "TO", "3", "X"},
                      // A procedure name after a missing period is no further target.
                      SetCase{"SET A TO TRUE\nNEXT-PARA.\n", Names{"A"}, "TRUE", std::nullopt, "NEXT-PARA"},
                      SetCase{"SET. X", Names{}, "TO", std::nullopt, "X", 1},
                      SetCase{"SET A B.", Names{"A", "B"}, "TO", std::nullopt, "", 1},
                      SetCase{"SET A TO.", Names{"A"}, "TO", std::nullopt, "", 1}));

// The node's own set_type comes from the first phrase, here ON, while targets gathers the names of
// all three phrases. Only the metadata tells which name goes with which phrase.
TEST(SetStatementParser, DifferingPhrasesAreListedInMetadata) {
    CatalogHarness h("SET SW-1 TO ON SW-2 TO OFF IDX UP BY 1.");
    auto stmt = h.parse_as<SetStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->targets, (std::vector<std::string>{"SW-1", "SW-2", "IDX"}));
    EXPECT_EQ(stmt->set_type, "ON");
    EXPECT_EQ(stmt->get_metadata("set_phrases"),
              support::loads(R"([{"targets": ["SW-1"], "set_type": "ON", "value": null},
                                 {"targets": ["SW-2"], "set_type": "OFF", "value": null},
                                 {"targets": ["IDX"], "set_type": "UP BY", "value": "1"}])"));
}

}  // namespace
}  // namespace ferrowick::parsers::statements
