// A free-format program: text from column 1, *> comments, lines past column 72, and the
// data clauses SIGN, SYNCHRONIZED, JUSTIFIED, BLANK WHEN ZERO, RENAMES and level-88 FALSE.
#include <gtest/gtest.h>

#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

// Parses one free-format source and checks the resulting model from three sides: division layout
// and table sizes, clauses on single items, and a RENAMES entry with the paragraph that follows.
// The base fixture parses once per suite into the static result_, which the tests only read, so no
// test depends on another having run.
class FreeFormatProgram : public ProgramFixture<FreeFormatProgram> {
public:
    // ProgramFixture reads this name as Derived::FILE, and data_path looks it up under
    // tests/programs/data.
    static constexpr const char* FILE = "FREEFMT.cbl";
};

TEST_F(FreeFormatProgram, ReadsAsFreeFormat) {
    // program() dereferences this pointer, so a null model has to stop the test here.
    ASSERT_NE(result_->ast, nullptr);
    EXPECT_TRUE(result_->warnings.empty());
    EXPECT_EQ(program().program_name, "FREEFMT");
    EXPECT_EQ(program().identification_division()->location->column, 1);
    const auto table = data_item(program(), "WS-TABLE");
    // The size of the group covers every occurrence: 12 entries of 11 give 132.
    EXPECT_EQ(table->calculate_size(), 12 * 11);
    const auto entry = data_item(program(), "WS-ENTRY");
    EXPECT_EQ(entry->occurs_clause->times(), 12);
    EXPECT_EQ(entry->occurs_clause->indexed_by, "WS-IX");
    // The text after *> is a comment, not a clause.
    EXPECT_EQ(data_item(program(), "WS-GRAND-TOTAL")->value_clause, "0");
}

TEST_F(FreeFormatProgram, ElementaryClauses) {
    const auto price = data_item(program(), "WS-PRICE");
    EXPECT_EQ(price->picture_clause->pattern, "$$$,$$9.99");
    EXPECT_TRUE(price->blank_when_zero);
    const auto signed_item = data_item(program(), "WS-SIGNED");
    EXPECT_EQ(signed_item->sign_clause, "LEADING SEPARATE");
    // The separate sign takes a position of its own, so it is counted in the 6.
    EXPECT_EQ(signed_item->calculate_size(), 6);
    const auto binary = data_item(program(), "WS-BIN");
    EXPECT_EQ(binary->usage, "BINARY");
    EXPECT_TRUE(binary->synchronized);
    EXPECT_TRUE(data_item(program(), "WS-RIGHT")->justified);
    const auto flag = data_item(program(), "WS-LEAP-FLAG")->condition_names();
    ASSERT_EQ(flag.size(), 1U);
    // Literals keep their quotes in the model, and the FALSE value is held apart as metadata, not
    // among the values.
    EXPECT_EQ(flag[0]->values, (std::vector<std::string>{"'Y'"}));
    EXPECT_EQ(flag[0]->get_metadata("false_value"), "'N'");
}

TEST_F(FreeFormatProgram, RenamesBelongsToItsRecord) {
    const auto alias = data_item(program(), "WS-ALIAS");
    ASSERT_NE(alias, nullptr);
    std::shared_ptr<models::RenamesItem> renames;
    // The entry is found by its type among the record's children; finding none leaves the pointer
    // null for the assertion below.
    for (const auto& child : alias->children) {
        if (auto found = std::dynamic_pointer_cast<models::RenamesItem>(child)) renames = found;
    }
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->name, "WS-BOTH");
    EXPECT_EQ(renames->renames_from, "WS-PART-1");
    EXPECT_EQ(renames->renames_through, "WS-PART-2");
    // The model's JSON writes it with its record.
    const Json record = alias->to_dict();
    ASSERT_TRUE(record.contains("renames_items"));
    EXPECT_EQ(record["renames_items"][0]["name"], "WS-BOTH");
    EXPECT_EQ(record["renames_items"][0]["renames_through"], "WS-PART-2");
    // Searching with the quotes matches only the complete JSON string, not a longer name that
    // contains it.
    EXPECT_NE(support::dumps(program().to_dict()).find("\"WS-BOTH\""), std::string::npos);
    const auto main_para = paragraph(program(), "MAIN-PARA");
    ASSERT_NE(main_para, nullptr);
    EXPECT_EQ(statement_classes(*main_para),
              (std::vector<std::string>{"PerformStatement", "IfStatement", "DisplayStatement", "GobackStatement"}));
}

}  // namespace
}  // namespace ferrowick::testing::programs
