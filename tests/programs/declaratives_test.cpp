// DECLARATIVES with a USE AFTER ERROR section, a CBL options line and SKIP2 / EJECT
// directives outside the PROCEDURE DIVISION.
#include <gtest/gtest.h>

#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

// Parses a program with declaratives twice, once to check how its PROCEDURE DIVISION is divided
// and once to check that the lines around its data entries do no harm. Declarative sections share
// the ordinary section table and differ only by a metadata mark.
TEST(DeclarativesProgram, DeclarativeSectionsAreMarked) {
    const ParseResult result = parse_program_file("ERRHNDL.cbl");
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    const auto procedure = result.ast->procedure_division();
    std::vector<std::string> sections;
    for (const auto& [name, section] : procedure->section_table()) sections.push_back(name);
    EXPECT_EQ(sections, (std::vector<std::string>{"IN-FILE-ERROR", "MAIN"}));
    EXPECT_EQ(procedure->find_section("IN-FILE-ERROR")->get_metadata("declaratives"), true);
    // An ordinary section has no such key at all, so code that reads the mark must allow for its
    // absence.
    EXPECT_FALSE(procedure->find_section("MAIN")->has_metadata("declaratives"));
    // The markers are no paragraphs.
    for (const auto& node : procedure->find_all_by_type("CobolParagraph")) {
        // The reference outlives the temporary pointer made by the cast, because node still owns
        // the paragraph.
        const auto& name = std::dynamic_pointer_cast<models::CobolParagraph>(node)->paragraph_name;
        EXPECT_NE(name, "DECLARATIVES");
        // END would appear as a name if END DECLARATIVES were read as a paragraph header.
        EXPECT_NE(name, "END");
    }
    EXPECT_NE(paragraph(*result.ast, "IN-FILE-ERROR-PARA"), nullptr);
    EXPECT_NE(paragraph(*result.ast, "MAIN-PARA"), nullptr);
}

TEST(DeclarativesProgram, DirectivesArePassedOver) {
    const ParseResult result = parse_program_file("ERRHNDL.cbl");
    ASSERT_NE(result.ast, nullptr);
    const auto data = result.ast->data_division();
    ASSERT_NE(data->find_section("FILE"), nullptr);
    ASSERT_NE(data->find_section("WORKING-STORAGE"), nullptr);
    // The directive lines must neither add an item nor cost one.
    EXPECT_EQ(data->find_section("WORKING-STORAGE")->fielddefs.size(), 2U);
    EXPECT_EQ(result.ast->program_name, "ERRHNDL");
}

}  // namespace
}  // namespace ferrowick::testing::programs
