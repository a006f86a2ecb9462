// A batch update program in fixed format with sequence numbers: SELECT entries, FD entries
// with their clauses, record layouts, and the file verbs of the PROCEDURE DIVISION.
#include <gtest/gtest.h>

#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

using models::CobolDataItem;
using models::CobolFileDescription;
using models::statements::SelectStatement;

// Checks the syntax tree built from one batch COBOL program, from the order of its divisions down
// to single file verbs. The fixture base takes this class as its template argument, and the tests
// reach the parse through result_ and program(). The same three files run through the tests:
// SELECT entries name them, FD entries tie record layouts to them, and OPEN, READ and WRITE nodes
// refer back to them. Lists are compared whole, so a changed order fails as surely as a missing
// entry.
class BatchProgram : public ProgramFixture<BatchProgram> {
public:
    static constexpr const char* FILE = "BATCHUPD.cbl";
};

TEST_F(BatchProgram, ParsesWithoutWarningsIntoFourDivisions) {
    ASSERT_NE(result_->ast, nullptr);
    // The streamed operand is evaluated only when the check fails, so front() is reached only when
    // warnings holds at least one entry.
    EXPECT_TRUE(result_->warnings.empty()) << result_->warnings.front();
    EXPECT_EQ(program().program_name, "BATCHUPD");
    std::vector<std::string> names;
    for (const auto& [name, division] : program().division_table()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"IDENTIFICATION", "ENVIRONMENT", "DATA", "PROCEDURE"}));
    EXPECT_EQ(program().identification_division()->get_metadata("author"), "FERROWICK TEST SUITE");
}

TEST_F(BatchProgram, SelectEntriesAreStatementsOfTheEnvironmentDivision) {
    const auto environment = program().environment_division();
    ASSERT_NE(environment, nullptr);
    std::vector<std::shared_ptr<SelectStatement>> selects;
    // The search uses the general type name, so the cast decides what is a SELECT: it yields null
    // for other statement kinds, and those are left out.
    for (const auto& node : environment->find_all_by_type("Statement")) {
        if (auto select = std::dynamic_pointer_cast<SelectStatement>(node)) selects.push_back(select);
    }
    // This must stop the test on a mismatch, because the checks below index selects up to 2.
    ASSERT_EQ(selects.size(), 3U);
    EXPECT_EQ(selects[0]->file_name, "TRANS-FILE");
    EXPECT_EQ(selects[0]->organization, "SEQUENTIAL");
    EXPECT_EQ(selects[0]->file_status, "WS-TRANS-STATUS");
    const SelectStatement& master = *selects[1];
    EXPECT_EQ(master.file_name, "CUST-MASTER");
    EXPECT_EQ(master.assign_to, "CUSTMAST");
    EXPECT_EQ(master.organization, "INDEXED");
    EXPECT_EQ(master.access_mode, "DYNAMIC");
    EXPECT_EQ(master.record_key, "CM-CUST-ID");
    // One ALTERNATE RECORD KEY gives one entry, which carries its own duplicates flag apart from
    // the primary record_key.
    ASSERT_EQ(master.alternate_keys.size(), 1U);
    EXPECT_EQ(master.alternate_keys[0].key, "CM-NAME");
    EXPECT_TRUE(master.alternate_keys[0].duplicates_allowed);
    // The assignment name is kept whole, hyphens included, rather than cut down to its last part.
    EXPECT_EQ(selects[2]->assign_to, "UT-S-RPTOUT");

    const auto configuration = environment->find_section("CONFIGURATION");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->get_metadata("special_names")["mnemonic_definitions"][0]["mnemonic_name"], "TOP-OF-PAGE");
    // The count in the metadata must agree with the three nodes collected above.
    EXPECT_EQ(environment->get_metadata("select_count"), 3);
}

TEST_F(BatchProgram, FileSectionRecordsCarryTheirFileDescription) {
    const auto file = program().data_division()->find_section("FILE");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->fielddefs.size(), 3U);
    const CobolDataItem& trans = *file->fielddefs[0];
    EXPECT_EQ(trans.name, "TRANS-RECORD");
    EXPECT_EQ(trans.get_metadata("fd_file_name"), "TRANS-FILE");
    EXPECT_EQ(trans.get_metadata("fd_record_type"), "FD");
    const Json clauses = trans.get_metadata("fd_clauses");
    // The whole object is compared, so an extra key would fail. A fixed length of 80 is stored as
    // max with a null min, and has no depending_on entry.
    EXPECT_EQ(clauses["record"], (Json{{"varying", false}, {"min", nullptr}, {"max", 80}}));
    EXPECT_EQ(clauses["recording_mode"], "F");
    // The size summed from the record layout equals the 80 characters that the FD states.
    EXPECT_EQ(trans.calculate_size(), 80);

    const Json master_record = file->fielddefs[1]->get_metadata("fd_clauses")["record"];
    // A varying record fills both bounds and adds the depending_on key that the fixed form above
    // lacks.
    EXPECT_EQ(master_record, (Json{{"varying", true}, {"min", 60}, {"max", 460}, {"depending_on", "WS-REC-LEN"}}));
    EXPECT_EQ(file->fielddefs[2]->get_metadata("fd_file_name"), "REPORT-FILE");

    std::vector<std::shared_ptr<CobolFileDescription>> fds;
    for (const auto& node : file->find_all_by_type("FileDescription")) {
        if (auto fd = std::dynamic_pointer_cast<CobolFileDescription>(node)) fds.push_back(fd);
    }
    ASSERT_EQ(fds.size(), 3U);
    EXPECT_EQ(fds[0]->file_name, "TRANS-FILE");
    EXPECT_EQ(fds[0]->record_contains, 80);
    // Zero is kept as a stated value, with its unit beside it.
    EXPECT_EQ(fds[0]->block_contains, 0);
    EXPECT_EQ(fds[0]->block_contains_unit, "RECORDS");
    EXPECT_EQ(fds[0]->label_records, "STANDARD");
    EXPECT_EQ(fds[0]->recording_mode, "F");
    ASSERT_EQ(fds[0]->data_records.size(), 1U);
    // This compares pointers, not contents: the FD must refer to the very item that the section
    // lists, not to an equal copy.
    EXPECT_EQ(fds[0]->data_records[0], file->fielddefs[0]);
    EXPECT_EQ(fds[1]->record_contains_min, 60);
    EXPECT_EQ(fds[1]->record_contains_max, 460);
    EXPECT_EQ(fds[1]->record_varying_depending_on, "WS-REC-LEN");
}

TEST_F(BatchProgram, DataItemsKeepTheirClauses) {
    const auto amount = data_item(program(), "TR-AMOUNT");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->picture_clause->pattern, "S9(7)V99");
    EXPECT_EQ(amount->usage, "COMP-3");
    // Packed decimal takes half a byte per digit and half a byte for the sign: 7 + 2 digits and
    // the sign make 10 halves, so 5 bytes. The V takes no storage.
    EXPECT_EQ(amount->calculate_size(), 5);

    const auto code = data_item(program(), "TR-CODE");
    ASSERT_EQ(code->condition_names().size(), 4U);
    // A condition name with several values keeps them as separate strings, quotes included.
    EXPECT_EQ(code->condition_names()[3]->values, (std::vector<std::string>{"'A'", "'C'", "'D'"}));
    const auto status = data_item(program(), "WS-MAST-STATUS");
    // A THRU range stays one string instead of being split into its two ends.
    EXPECT_EQ(status->condition_names()[0]->values, (std::vector<std::string>{"'00' THRU '09'"}));

    const auto orders = data_item(program(), "CM-ORDERS");
    ASSERT_NE(orders->occurs_clause, nullptr);
    // OCCURS 0 TO 20 keeps both bounds, and the item that holds the current count is stored by
    // name only.
    EXPECT_EQ(orders->occurs_clause->min_times, 0);
    EXPECT_EQ(orders->occurs_clause->max_times, 20);
    EXPECT_EQ(orders->occurs_clause->depending_on, "CM-ORDER-COUNT");
    ASSERT_EQ(orders->occurs_clause->key_clauses.size(), 1U);
    EXPECT_EQ(orders->occurs_clause->key_clauses[0].direction, "ASCENDING");
    EXPECT_EQ(orders->occurs_clause->key_clauses[0].keys, (std::vector<std::string>{"CM-ORDER-DATE"}));
    EXPECT_EQ(orders->occurs_clause->index_names, (std::vector<std::string>{"CM-IDX"}));
    EXPECT_EQ(orders->data_children().size(), 2U);

    EXPECT_EQ(data_item(program(), "WS-DATE-NUM")->redefines, "WS-DATE");
    // Figurative constants stay as the words written, without quotes, which tells them apart from
    // literals such as 'N' further down.
    EXPECT_EQ(data_item(program(), "CM-BALANCE")->value_clause, "ZERO");
    EXPECT_EQ(data_item(program(), "WS-TRANS-STATUS")->value_clause, "SPACES");
    const auto edited = data_item(program(), "EX-AMOUNT");
    EXPECT_EQ(edited->picture_clause->pattern, "ZZ,ZZZ,ZZ9.99-");
    EXPECT_TRUE(edited->picture_clause->is_numeric_edited);
    // Each editing character takes a position: 2 + 1 + 3 + 1 + 3 before the point, then the point,
    // 2 decimals and the trailing minus, 14 in all.
    EXPECT_EQ(edited->calculate_size(), 14);
    const auto line = data_item(program(), "WS-EXCEPTION-LINE");
    EXPECT_TRUE(line->data_children()[0]->is_filler);
    // The blank before the closing quote belongs to the literal and must survive.
    EXPECT_EQ(line->data_children()[0]->value_clause, "'EXCEPTION '");
    const auto flag = data_item(program(), "WS-SWITCH");
    EXPECT_EQ(flag->level, 77);
    EXPECT_EQ(flag->value_clause, "'N'");
}

TEST_F(BatchProgram, ProcedureSectionsParagraphsAndFileVerbs) {
    const auto procedure = program().procedure_division();
    std::vector<std::string> sections;
    for (const auto& [name, section] : procedure->section_table()) sections.push_back(name);
    EXPECT_EQ(sections, (std::vector<std::string>{"0000-MAIN", "1000-OPEN-FILES", "2000-PROCESS-TRANS",
                                                  "8000-EXCEPTION", "9000-CLOSE-FILES"}));
    // Without a USING phrase the value is null, not an empty array.
    EXPECT_EQ(procedure->get_metadata("using_parameters"), nullptr);
    const auto process = procedure->find_section("2000-PROCESS-TRANS");
    ASSERT_EQ(process->paragraphs.size(), 3U);
    // Two of the three READ statements counted below stand in this first paragraph.
    EXPECT_EQ(statement_classes(*process->paragraphs[0]),
              (std::vector<std::string>{"AddStatement", "MoveStatement", "IOReadStatement", "IOReadStatement"}));

    const auto opens = procedure_nodes<models::statements::IOOpenStatement>(program(), "IOOpenStatement");
    ASSERT_EQ(opens.size(), 1U);
    // A single OPEN gives a single node, whose file_names gathers all the files it opens.
    EXPECT_EQ(opens[0]->file_names, (std::vector<std::string>{"TRANS-FILE", "CUST-MASTER", "REPORT-FILE"}));
    const auto reads = procedure_nodes<models::statements::IOReadStatement>(program(), "IOReadStatement");
    ASSERT_EQ(reads.size(), 3U);
    EXPECT_EQ(reads[1]->file_name, "CUST-MASTER");
    EXPECT_EQ(reads[1]->key_name, "CM-CUST-ID");
    const auto writes = procedure_nodes<models::statements::IOWriteStatement>(program(), "IOWriteStatement");
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0]->record_name, "CUST-RECORD");
    // WRITE names a record, not a file, so this value has to be looked up.
    EXPECT_EQ(writes[0]->file_name, "CUST-MASTER");  // from the FD that owns the record
    EXPECT_EQ(writes[1]->file_name, "REPORT-FILE");
    EXPECT_EQ(writes[1]->from_clause, "WS-EXCEPTION-LINE");
    EXPECT_EQ(procedure_nodes<models::statements::IORewriteStatement>(program(), "IORewriteStatement").size(), 1U);
    EXPECT_EQ(procedure_nodes<models::statements::IOCloseStatement>(program(), "IOCloseStatement")[0]->file_names.size(), 3U);
}

}  // namespace
}  // namespace ferrowick::testing::programs
