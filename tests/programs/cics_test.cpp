// A pseudo-conversational CICS program: LINKAGE SECTION with DFHCOMMAREA, PROCEDURE DIVISION
// USING, and EXEC CICS SEND, RECEIVE, READ and RETURN.
#include <gtest/gtest.h>

#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

using models::statements::ExecCicsStatement;

// Parses an online program anew in each test and checks how its communication area and its CICS
// commands appear in the tree. The first test follows DFHCOMMAREA from the LINKAGE SECTION to the
// USING list, and the second collects the commands in order and then looks into their text.
TEST(CicsProgram, LinkageAndUsingParameters) {
    const ParseResult result = parse_program_file("CICSINQ.cbl");
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.warnings.empty());
    const models::CobolProgram& program = *result.ast;
    const auto linkage = program.data_division()->find_section("LINKAGE");
    ASSERT_NE(linkage, nullptr);
    ASSERT_EQ(linkage->fielddefs.size(), 1U);
    EXPECT_EQ(linkage->fielddefs[0]->name, "DFHCOMMAREA");
    EXPECT_EQ(linkage->fielddefs[0]->calculate_size(), 9);
    // LOW-VALUE is a figurative constant, so it is stored without quotes.
    EXPECT_EQ(data_item(program, "CA-STATE")->condition_names()[0]->values, (std::vector<std::string>{"LOW-VALUE"}));
    EXPECT_EQ(program.procedure_division()->get_metadata("using_parameters"), Json::array({"DFHCOMMAREA"}));
}

TEST(CicsProgram, CommandsWithTheirOptions) {
    const ParseResult result = parse_program_file("CICSINQ.cbl");
    ASSERT_NE(result.ast, nullptr);
    const auto commands = procedure_nodes<ExecCicsStatement>(*result.ast, "ExecCicsStatement");
    std::vector<std::string> names;
    for (const auto& command : commands) names.push_back(command->cics_command);
    EXPECT_EQ(names, (std::vector<std::string>{"SEND", "RECEIVE", "RETURN", "READ"}));
    EXPECT_TRUE(result.ast->has_cics());
    // The text keeps the block's own line breaks.
    ASSERT_EQ(commands.size(), 4U);
    EXPECT_NE(commands[1]->cics_text.find('\n'), std::string::npos);
    // The option is searched for in the command's text, in the exact spelling of the source.
    EXPECT_NE(commands[3]->cics_text.find("RIDFLD(WS-CUST-ID)"), std::string::npos);
    const auto main_para = paragraph(*result.ast, "0000-MAIN");
    ASSERT_NE(main_para, nullptr);
    // Only one of the four commands is listed directly in this paragraph; the others are nested or
    // stand elsewhere.
    EXPECT_EQ(statement_classes(*main_para), (std::vector<std::string>{"IfStatement", "ExecCicsStatement"}));
}

}  // namespace
}  // namespace ferrowick::testing::programs
