/*
 * Checks the nodes for embedded host commands, EXEC CICS and EXEC IMS, by filling them through
 * their setters and reading back members, operands and the map. CICS command and option names are
 * turned to upper case on the way in, while option values are kept as given.
 */
#include "ferrowick/models/statements/hostcommands.h"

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

TEST(ExecCicsStatementNode, CommandOptionsAndMap) {
    ExecCicsStatement cics(SourceLocation(10, 12));
    EXPECT_EQ(cics.statement_type, "EXEC-CICS");
    cics.set_command("read");
    cics.set_text("FILE('CUSTMAST') INTO(WS-REC) RIDFLD(WS-KEY) RESP(WS-RESP)");
    cics.add_option("file", "'CUSTMAST'");
    cics.add_option("INTO", "WS-REC");
    cics.add_option("NOHANDLE");
    // The name is turned to upper case before the lookup, so it meets the INTO entry. The options
    // stay at three, and INTO keeps its second place with the new value WS-REC2.
    cics.add_option("into", "WS-REC2");  // repeated option: replaced in place
    EXPECT_EQ(cics.cics_command, "READ");
    ASSERT_EQ(cics.options.size(), 3u);
    EXPECT_EQ(*cics.options.find("INTO"), "WS-REC2");
    EXPECT_EQ(*cics.options.find("NOHANDLE"), "");

    Json map = cics.to_dict();
    EXPECT_EQ(map["cics_command"], "READ");
    EXPECT_EQ(ferrowick::test_support::keys_of(map["options"]), (Texts{"FILE", "INTO", "NOHANDLE"}));
    EXPECT_EQ(std::get<Json>(*cics.field("options"))["FILE"], "'CUSTMAST'");
    EXPECT_EQ(cics.operands.front(), "READ");
}

TEST(ExecImsStatementNode, ArgumentsInCallOrder) {
    auto ims = std::make_shared<ExecImsStatement>(SourceLocation(11, 12));
    ims->set_command("gu");
    ims->add_argument("'GU  '");
    ims->add_argument("PCB-1");
    ims->add_argument("IO-AREA");
    // Only the front slot changes. The first argument still reads 'GU  ', with its blanks.
    ims->set_command("GN");  // replaces the verb at the front of the operands
    EXPECT_EQ(ims->operands, (Texts{"GN", "'GU  '", "PCB-1", "IO-AREA"}));
    Json map = ims->to_dict();
    EXPECT_EQ(map["statement_type"], "EXEC-IMS");
    EXPECT_EQ(map["arguments"], Json::array({"'GU  '", "PCB-1", "IO-AREA"}));

    // Offered under the statements namespace too.
    models::statements::StatementPtr base = ims;
    // Seen through the base pointer, a dynamic cast can still tell the two host commands apart.
    EXPECT_NE(std::dynamic_pointer_cast<models::statements::ExecImsStatement>(base), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<models::statements::ExecCicsStatement>(base), nullptr);
}

}  // namespace
}  // namespace ferrowick::models::statements
