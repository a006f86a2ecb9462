/*
 * Builds the data-handling statement nodes by hand, with no parser involved, and checks what they
 * record. The tests call the setters in varying orders and read the result back through public
 * members, through the map from to_dict, and through field, which looks a value up by name. The
 * operands list runs through all of this: setters feed it as a side effect of filling their own
 * members, so its order depends on the calls and on which names claim the front.
 */
#include "ferrowick/models/statements/data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"
#include "models/statements/node_maps.h"

namespace ferrowick::models::statements {
namespace {

using Texts = std::vector<std::string>;

using ferrowick::test_support::keys_of;

TEST(MoveStatementNode, SourceKeepsQuotesAndLeadsTheOperands) {
    MoveStatement move(SourceLocation(4, 12));
    move.add_target("WS-A");
    move.set_source("'PGMA'");
    // The source arrived between the two targets, yet it ends up first in operands. So set_source
    // inserts at the front, and add_target appends behind it.
    move.add_target("WS-B");
    EXPECT_EQ(move.source, "'PGMA'");
    EXPECT_EQ(move.operands, (Texts{"'PGMA'", "WS-A", "WS-B"}));

    // MOVE A TO A keeps both places; a second source replaces the first.
    MoveStatement self(SourceLocation(5, 12));
    self.set_source("WS-X");
    // Operands now holds WS-X twice, once as source and once as target. The next set_source may
    // touch only the front slot; removing entries by their text would take the target along.
    self.add_target("WS-X");
    self.set_source("ZERO");
    EXPECT_EQ(self.operands, (Texts{"ZERO", "WS-X"}));

    Json map = move.to_dict();
    // The five common keys come first, then those MOVE adds. The comparison is by sequence, so a
    // reordered key fails as well as a missing one.
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "source", "targets", "is_corresponding"}));
    EXPECT_EQ(map["node_type"], "Statement");
    EXPECT_EQ(map["location"], Json({{"line", 4}, {"column", 12}}));
    EXPECT_EQ(map["targets"], Json::array({"WS-A", "WS-B"}));
    EXPECT_EQ(map["is_corresponding"], false);
    EXPECT_TRUE(MoveStatement(SourceLocation()).to_dict()["source"].is_null());
}

TEST(DisplayStatementNode, ItemsMirroredIntoOperands) {
    DisplayStatement display(SourceLocation(9, 12));
    for (const char* item : {"\"TOTAL: \"", "WS-TAB(I J)", "WS-TOTAL", "\"TOTAL: \""}) {
        display.add_display_item(item);
    }
    EXPECT_EQ(display.display_items, (Texts{"\"TOTAL: \"", "WS-TAB(I J)", "WS-TOTAL", "\"TOTAL: \""}));
    EXPECT_EQ(display.operands, display.display_items);  // repeats included
    display.set_output_device("CONSOLE");
    display.set_output_device("SYSOUT");  // a second device replaces the first
    display.set_no_advancing();

    Json map = display.to_dict();
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "display_items", "output_device", "no_advancing", "position"}));
    EXPECT_EQ(map["output_device"], "SYSOUT");
    EXPECT_EQ(map["no_advancing"], true);
    // The key list above shows that position is present, so null here means that no position was
    // given.
    EXPECT_TRUE(map["position"].is_null());

    // A position may give the line alone. The map then keeps a column key with null, which differs
    // from the plain null of a display without any position.
    display.set_position(5, std::nullopt);
    EXPECT_EQ(display.to_dict()["position"], Json({{"line", 5}, {"column", nullptr}}));
    auto items = display.field("display_items");
    // The optional says whether the node knows the name, the variant inside carries the value. The
    // assertion must come first, since the next line dereferences the optional.
    ASSERT_TRUE(items);
    EXPECT_EQ(std::get<Texts>(*items).size(), 4u);
}

TEST(SetStatementNode, FormsAndValue) {
    SetStatement set(SourceLocation(2, 12));
    EXPECT_EQ(set.set_type, "TO");
    set.add_target("SW-EOF");
    set.set_set_type("TRUE");
    Json map = set.to_dict();
    EXPECT_EQ(map["set_type"], "TRUE");
    EXPECT_TRUE(map["value"].is_null());
    auto value = set.field("value");
    ASSERT_TRUE(value);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*value));

    SetStatement up(SourceLocation(3, 12));
    up.add_target("IDX");
    up.set_set_type("UP BY");
    up.set_value("1");
    // Unlike a MOVE source, the value goes behind the target: IDX, then 1. It stays text, so the
    // map holds a string and not a number.
    EXPECT_EQ(up.operands, (Texts{"IDX", "1"}));
    EXPECT_EQ(up.to_dict()["value"], "1");
}

TEST(InitializeAndInspectNode, ClausesAndOperands) {
    InitializeStatement init(SourceLocation(1, 12));
    init.add_target("WS-REC");
    init.with_filler = true;
    init.add_replacing_clause("NUMERIC", "ZERO");
    Json map = init.to_dict();
    EXPECT_EQ(map["targets"], Json::array({"WS-REC"}));
    EXPECT_EQ(map["with_filler"], true);
    EXPECT_EQ(map["replacing_clauses"], Json::array({{{"category", "NUMERIC"}, {"value", "ZERO"}}}));
    EXPECT_EQ(init.operands, (Texts{"WS-REC", "ZERO"}));

    InspectStatement inspect(SourceLocation(2, 12));
    EXPECT_FALSE(inspect.inspect_type.has_value());
    inspect.set_target("WS-TEXT");
    inspect.set_inspect_type("TALLYING");
    inspect.add_tallying_clause("WS-N", "CHARACTERS");  // the short form
    // The arguments are counter, type, value, before and after. The nullopt fills the place of
    // before, so that 'X' lands in after.
    inspect.add_tallying_clause("WS-M", "ALL", "'*'", std::nullopt, "'X'");
    inspect.set_inspect_type("TALLYING_REPLACING");
    inspect.add_replacing_clause("CHARACTERS", "CHARACTERS", "'0'");
    map = inspect.to_dict();
    EXPECT_EQ(map["inspect_type"], "TALLYING_REPLACING");
    EXPECT_EQ(map["tallying_clauses"][0],
              Json({{"counter", "WS-N"}, {"for_type", "CHARACTERS"}, {"value", nullptr},
                    {"before", nullptr}, {"after", nullptr}}));
    EXPECT_EQ(map["tallying_clauses"][1]["after"], "'X'");
    EXPECT_EQ(map["replacing_clauses"][0]["from_value"], "CHARACTERS");
    EXPECT_TRUE(map["converting"].is_null());
    // The CHARACTERS keyword is no operand; the counters and literals are.
    EXPECT_EQ(inspect.operands, (Texts{"WS-TEXT", "WS-N", "WS-M", "'*'", "'X'", "'0'"}));

    InspectStatement converting(SourceLocation(3, 12));
    converting.set_converting("'abc'", "'ABC'");
    EXPECT_EQ(converting.to_dict()["converting"], Json({{"from", "'abc'"}, {"to", "'ABC'"}}));
}

TEST(StringStatementNode, DelimitersPairWithTheOperandsBeforeThem) {
    auto stmt = std::make_shared<StringStatement>(SourceLocation(6, 12));
    // STRING A B DELIMITED BY D1 C DELIMITED BY SIZE INTO T WITH POINTER P E
    stmt->add_operand("A");
    stmt->add_operand("B");
    // A delimiter settles the sources still waiting for one. D1 goes to A and B; SIZE then reaches
    // only C, since the first two are already paired; E comes after both and keeps nullopt.
    stmt->add_delimiter("D1");
    stmt->add_operand("C");
    stmt->add_delimiter("SIZE");
    stmt->set_into_target("T");
    stmt->set_pointer_variable("P");
    stmt->add_operand("E");  // no DELIMITED BY after it
    auto handler = std::make_shared<DisplayStatement>(SourceLocation(7, 16));
    handler->add_display_item("'OVERFLOW'");
    stmt->set_on_overflow_clause({handler});

    ASSERT_EQ(stmt->sources.size(), 4u);
    EXPECT_EQ(stmt->sources[0], (StringSource{"A", "D1"}));
    EXPECT_EQ(stmt->sources[1], (StringSource{"B", "D1"}));
    EXPECT_EQ(stmt->sources[2], (StringSource{"C", "SIZE"}));
    EXPECT_EQ(stmt->sources[3], (StringSource{"E", std::nullopt}));
    // The receiving fields stand among the operands (every name the statement touches).
    EXPECT_EQ(stmt->operands, (Texts{"A", "B", "C", "T", "P", "E"}));

    Json map = stmt->to_dict();
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "sources", "delimiters", "into_target", "pointer_variable",
                                   "on_overflow"}));
    EXPECT_EQ(map["delimiters"], Json::array({"D1", "SIZE"}));
    EXPECT_EQ(map["on_overflow"][0]["display_items"], Json::array({"'OVERFLOW'"}));
    EXPECT_EQ(stmt->children, (NodeList{handler}));
}

TEST(UnstringStatementNode, ReceivingFieldsAsRecords) {
    UnstringStatement stmt(SourceLocation(8, 12));
    stmt.add_delimiter("D1");
    stmt.set_source("WS-IN");
    // The delimiter was recorded before the source, and still WS-IN takes the front of operands
    // and pushes D1 to second place.
    stmt.add_into_target("A", "DA", "CA");
    stmt.add_into_target("B", std::nullopt, "CB");
    stmt.set_pointer_variable("P");
    stmt.set_tallying_variable("T");
    EXPECT_EQ(stmt.operands, (Texts{"WS-IN", "D1", "A", "DA", "CA", "B", "CB", "P", "T"}));

    Json map = stmt.to_dict();
    EXPECT_EQ(map["source"], "WS-IN");
    EXPECT_EQ(map["into_targets"][1], Json({{"name", "B"}, {"delimiter_in", nullptr}, {"count_in", "CB"}}));
    EXPECT_EQ(map["tallying_variable"], "T");
    auto targets = stmt.field("into_targets");
    ASSERT_TRUE(targets);
    // Records come back from field as a Json list, a plain name as std::string. Asking std::get
    // for the wrong one throws.
    EXPECT_EQ(std::get<Json>(*targets)[0]["name"], "A");
    EXPECT_EQ(std::get<std::string>(*stmt.field("source")), "WS-IN");
}

}  // namespace
}  // namespace ferrowick::models::statements
