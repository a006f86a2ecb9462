// Nested programs closed by END PROGRAM, a COMMON program called by its parent, and a sibling
// program after the outer END PROGRAM.
#include <gtest/gtest.h>

#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

// Checks how a source with several programs is split into models and how calls between them are
// recorded. Top-level programs are listed in the parse result, while contained ones hang from
// their parent. Each test parses the file itself, so they share no state.
TEST(NestedPrograms, ContainedProgramsAndASibling) {
    const ParseResult result = parse_program_file("NESTED.cbl");
    EXPECT_TRUE(result.warnings.empty());
    // Only the outer program and its sibling count here; the two contained programs are reached
    // through the outer one.
    ASSERT_EQ(result.programs.size(), 2U);
    // Both are the same node, not equal copies: ast points to the first top-level program.
    EXPECT_EQ(result.ast, result.programs[0]);
    const models::CobolProgram& outer = *result.programs[0];
    EXPECT_EQ(outer.program_name, "OUTERPGM");
    ASSERT_EQ(outer.contained_programs.size(), 2U);
    const models::CobolProgram& adder = *outer.contained_programs[0];
    const models::CobolProgram& printer = *outer.contained_programs[1];
    EXPECT_EQ(adder.program_name, "ADDER");
    EXPECT_EQ(printer.program_name, "PRINTER");
    EXPECT_EQ(result.programs[1]->program_name, "SIBLING");
    EXPECT_TRUE(result.programs[1]->contained_programs.empty());

    // Each program keeps its own divisions and data names.
    EXPECT_NE(data_item(adder, "LK-TOTAL"), nullptr);
    // data_item searches just the data division of the program it is given, so null here shows
    // that a contained program's name does not leak into its parent.
    EXPECT_EQ(data_item(outer, "LK-TOTAL"), nullptr);
    EXPECT_EQ(adder.procedure_division()->get_metadata("using_parameters"), Json::array({"LK-TOTAL", "LK-AMOUNT"}));
    EXPECT_EQ(printer.procedure_division()->get_metadata("using_parameters"), Json::array({"LK-VALUE"}));
    // The outer program has null here, not an empty array.
    EXPECT_EQ(outer.procedure_division()->get_metadata("using_parameters"), nullptr);
    EXPECT_EQ(data_item(printer, "WS-EDITED")->picture_clause->pattern, "-Z(6)9");
    EXPECT_NE(paragraph(adder, "ADD-PARA"), nullptr);
    EXPECT_EQ(paragraph(outer, "ADD-PARA"), nullptr);
}

TEST(NestedPrograms, CallsOfTheOuterProgram) {
    const ParseResult result = parse_program_file("NESTED.cbl");
    ASSERT_NE(result.ast, nullptr);
    const auto calls = procedure_nodes<models::statements::CallStatement>(*result.ast, "CallStatement");
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_FALSE(calls[0]->is_dynamic);
    // Guards the indexing below, as the size check on calls does for calls[0].
    ASSERT_EQ(calls[0]->using_parameters.size(), 2U);
    EXPECT_EQ(calls[0]->using_parameters[0].name, "WS-TOTAL");
    EXPECT_EQ(calls[0]->using_parameters[0].passing_mode, "REFERENCE");
    // The passing mode is recorded per parameter: one CALL mixes REFERENCE and CONTENT.
    EXPECT_EQ(calls[0]->using_parameters[1].passing_mode, "CONTENT");
    // The outer program's statements include those of its contained programs.
    EXPECT_EQ(result.ast->get_all_statements()->size(),
              result.ast->procedure_division()->find_all_by_type("Statement").size() +
                  result.ast->contained_programs[0]->procedure_division()->find_all_by_type("Statement").size() +
                  result.ast->contained_programs[1]->procedure_division()->find_all_by_type("Statement").size());
}

}  // namespace
}  // namespace ferrowick::testing::programs
