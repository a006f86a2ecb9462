/*
 * Checks a mixed group of statement nodes, from ALTER and SORT to SELECT, each built directly. A
 * table first pins the names the nodes report; the later tests follow the setters of related nodes
 * into members, operands, children and the map. They also mark the border between a field that is
 * unset, which reads as std::monostate or null, and one the node does not have, for which field
 * returns an empty optional.
 */
#include "ferrowick/models/statements/misc.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST(MiscStatementsNode, StatementTypesAndClassNames) {
    const SourceLocation at(1, 8);
    // One row of the table: a finished node and the two names it must report. The names need not
    // pair off one to one, since XmlJsonStatement stands behind two statement types. It joins verb
    // and action with a hyphen, so XML and GENERATE give XML-GENERATE.
    struct Case {
        StatementPtr node;
        const char* statement_type;
        const char* class_name;
    };
    const Case cases[] = {
        {std::make_shared<AlterStatement>(at), "ALTER", "AlterStatement"},
        {std::make_shared<ExitStatement>(at), "EXIT", "ExitStatement"},
        {std::make_shared<GobackStatement>(at), "GOBACK", "GobackStatement"},
        {std::make_shared<SortStatement>(at), "SORT", "SortStatement"},
        {std::make_shared<MergeStatement>(at), "MERGE", "MergeStatement"},
        {std::make_shared<ReleaseStatement>(at), "RELEASE", "ReleaseStatement"},
        {std::make_shared<ReturnStatement>(at), "RETURN", "ReturnStatement"},
        {std::make_shared<UseStatement>(at), "USE", "UseStatement"},
        {std::make_shared<ContinueStatement>(at), "CONTINUE", "ContinueStatement"},
        {std::make_shared<EjectStatement>(at), "EJECT", "EjectStatement"},
        {std::make_shared<CommitStatement>(at), "COMMIT", "CommitStatement"},
        {std::make_shared<RollbackStatement>(at), "ROLLBACK", "RollbackStatement"},
        {std::make_shared<NextSentenceStatement>(at), "NEXT SENTENCE", "NextSentenceStatement"},
        {std::make_shared<GenerateStatement>(at), "GENERATE", "GenerateStatement"},
        {std::make_shared<InvokeStatement>(at), "INVOKE", "InvokeStatement"},
        {std::make_shared<XmlJsonStatement>("XML", "GENERATE", at), "XML-GENERATE", "XmlJsonStatement"},
        {std::make_shared<XmlJsonStatement>("JSON", "", at), "JSON", "XmlJsonStatement"},
        {std::make_shared<SelectStatement>(at), "SELECT", "SelectStatement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.class_name);
        EXPECT_EQ(c.node->statement_type, c.statement_type);
        EXPECT_EQ(c.node->class_name(), c.class_name);
        EXPECT_EQ(c.node->node_type(), "Statement");
        Json map = c.node->to_dict();
        EXPECT_EQ(map["statement_type"], c.statement_type);
        // All rows were built with the same location, so one expected value serves the whole
        // table.
        EXPECT_EQ(map["location"], Json({{"line", 1}, {"column", 8}}));
    }
    // MERGE is no kind of SORT: the unreachable-code collectors tell them apart.
    StatementPtr merge = cases[4].node;
    // The node is picked by its position in the table, where index 4 is the MERGE row. A row put
    // in ahead of it would hand this check some other node.
    EXPECT_EQ(std::dynamic_pointer_cast<SortStatement>(merge), nullptr);
}

TEST(SortAndMergeNode, ProceduresKeysAndFiles) {
    SortStatement sort(SourceLocation(3, 12));
    sort.set_file_name("SORT-WORK");
    sort.add_key("K-1", "ASCENDING");
    sort.add_key("K-2", "DESCENDING");
    sort.duplicates_in_order = true;
    sort.collating_sequence = "SEQ-1";
    // Two arguments give a range, P-1 through P-2. The one-argument form used for MERGE below
    // leaves the end of the range empty.
    sort.set_input_procedure("P-1", "P-2");
    sort.add_giving_file("OUT-1");
    Json map = sort.to_dict();
    // SORT lists its keys whether or not they were filled: using_files and output_procedure are
    // here although nothing set them.
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "file_name", "keys", "duplicates_in_order", "collating_sequence",
                                   "using_files", "giving_files", "input_procedure", "input_procedure_thru",
                                   "output_procedure", "output_procedure_thru"}));
    EXPECT_EQ(map["keys"][1], Json({{"field", "K-2"}, {"order", "DESCENDING"}}));
    EXPECT_EQ(map["input_procedure_thru"], "P-2");
    EXPECT_TRUE(map["output_procedure"].is_null());
    // Key names, procedures and files become operands in the order of the calls. The sort
    // directions do not, and neither does SEQ-1, which was assigned straight to its member.
    EXPECT_EQ(sort.operands, (Texts{"SORT-WORK", "K-1", "K-2", "P-1", "P-2", "OUT-1"}));

    MergeStatement merge(SourceLocation(4, 12));
    merge.set_output_procedure("P-3");
    EXPECT_EQ(merge.output_procedure, "P-3");
    EXPECT_FALSE(merge.output_procedure_thru.has_value());
    // A known but unset name gives an engaged optional holding std::monostate. The next line shows
    // the other answer, an empty optional.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*merge.field("output_procedure_thru")));
    EXPECT_FALSE(merge.field("input_procedure"));  // MERGE has no such field
}

TEST(AlterExitGobackNode, ReadFields) {
    AlterStatement alter(SourceLocation(1, 12));
    alter.add_alteration("P1", "P2");
    alter.add_alteration("P3", "P4");
    Json alterations = alter.to_dict()["alterations"];
    // The two names of a pair stay together in one record, and the records keep the order of the
    // calls.
    EXPECT_EQ(alterations[1], Json({{"from_paragraph", "P3"}, {"to_paragraph", "P4"}}));
    EXPECT_EQ(std::get<Json>(*alter.field("alterations"))[0]["to_paragraph"], "P2");

    ExitStatement exit_stmt(SourceLocation(2, 12));
    EXPECT_TRUE(exit_stmt.to_dict()["exit_type"].is_null());
    exit_stmt.set_exit_type("PERFORM CYCLE");
    EXPECT_EQ(std::get<std::string>(*exit_stmt.field("exit_type")), "PERFORM CYCLE");

    GobackStatement goback(SourceLocation(3, 12));
    goback.set_returning_value("WS-RC");
    EXPECT_EQ(goback.to_dict()["returning_value"], "WS-RC");
    EXPECT_EQ(goback.operands, (Texts{"WS-RC"}));
}

TEST(ReturnUseInvokeXmlNode, ClausesAndFields) {
    auto ret = std::make_shared<ReturnStatement>(SourceLocation(5, 12));
    ret->set_file_name("SORT-WORK");
    ret->set_into_target("WS-REC");
    auto at_end = std::make_shared<ContinueStatement>(SourceLocation(6, 16));
    ret->set_at_end_clause({at_end});
    Json map = ret->to_dict();
    EXPECT_EQ(map["at_end_clause"][0]["statement_type"], "CONTINUE");
    // A clause that was never set has no key at all, unlike a plain field, which is written as
    // null. That is why the test asks contains and not is_null.
    EXPECT_FALSE(map.contains("not_at_end_clause"));
    EXPECT_EQ(ret->children, (NodeList{at_end}));

    UseStatement use(SourceLocation(7, 12));
    use.set_global();
    use.set_use_type("ERROR");
    // I-O is stored as given in the list of file names; the node does not sort open modes from
    // files.
    use.add_file_name("I-O");
    map = use.to_dict();
    EXPECT_EQ(map["is_global"], true);
    EXPECT_EQ(map["use_type"], "ERROR");
    EXPECT_EQ(map["file_names"], Json::array({"I-O"}));

    InvokeStatement invoke(SourceLocation(8, 12));
    invoke.set_object_name("ACCOUNT-OBJ");
    // The method name is passed without quotes, so the flag is what records that it was a literal.
    // Its mixed case is kept.
    invoke.set_method_name("getBalance", true);
    invoke.add_using_parameter("A", "REFERENCE");
    invoke.add_using_parameter("5", "VALUE");
    invoke.set_returning_target("WS-BAL");
    map = invoke.to_dict();
    EXPECT_EQ(map["method_is_literal"], true);
    EXPECT_EQ(map["using_parameters"][1], Json({{"name", "5"}, {"passing_mode", "VALUE"}}));
    // Parameters enter the operands by name only; how they are passed stays in their records.
    EXPECT_EQ(invoke.operands, (Texts{"ACCOUNT-OBJ", "getBalance", "A", "5", "WS-BAL"}));

    XmlJsonStatement xml("XML", "GENERATE", SourceLocation(9, 12));
    xml.set_primary_operand("DOC");
    xml.set_from_item("REC");
    // The remaining phrases are kept as one string. LEN inside it does not reach the operands,
    // which end after DOC and REC.
    xml.set_clause_text("COUNT IN LEN");
    map = xml.to_dict();
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata", "verb",
                                   "action", "primary_operand", "from_item", "clause_text"}));
    EXPECT_EQ(map["clause_text"], "COUNT IN LEN");
    EXPECT_EQ(xml.operands, (Texts{"DOC", "REC"}));
}

TEST(SelectStatementNode, SettersAndReserveForms) {
    SelectStatement select(SourceLocation(0, 0));
    select.set_file_name("IN-FILE", true);
    select.set_assign_to("UT-S-INFILE", "UT-S");
    select.set_organization("INDEXED");
    select.set_file_status("WS-FS");
    select.add_alternate_key("ALT-1", true);
    select.set_lock_mode("MANUAL");
    select.relative_key = "WS-REL";

    Json map = select.to_dict();
    EXPECT_EQ(map["file_name"], "IN-FILE");
    EXPECT_EQ(map["is_optional"], true);
    EXPECT_EQ(map["assign_device"], "UT-S");
    // One status name was given above, so the second status field stays null.
    EXPECT_TRUE(map["file_status_vsam"].is_null());
    EXPECT_EQ(map["alternate_keys"][0], Json({{"key", "ALT-1"}, {"duplicates_allowed", true}, {"password", nullptr}}));
    EXPECT_EQ(map["lock_mode"], "MANUAL");
    // Setting a lock mode fills in neither of the other two lock fields.
    EXPECT_TRUE(map["lock_on"].is_null());
    EXPECT_EQ(map["lock_with_rollback"], false);
    EXPECT_EQ(map["relative_key"], "WS-REL");
    EXPECT_TRUE(map["reserve_areas"].is_null());

    select.set_reserve_areas(3);
    EXPECT_EQ(select.to_dict()["reserve_areas"], 3);
    // The field has three states: null before it is set, a number after set_reserve_areas, and
    // text after the direct assignment below. field reports each as a different type, so a reader
    // has to ask which alternative is held before taking it out.
    EXPECT_EQ(std::get<std::int64_t>(*select.field("reserve_areas")), 3);
    select.reserve_areas = std::string("TWO");
    EXPECT_EQ(select.to_dict()["reserve_areas"], "TWO");
    EXPECT_EQ(std::get<std::string>(*select.field("reserve_areas")), "TWO");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*select.field("access_mode")));
    // Of all these settings only the file name counts as an operand; keys, status and assignment
    // names do not.
    EXPECT_EQ(select.operands, (Texts{"IN-FILE"}));
}

}  // namespace
}  // namespace ferrowick::models::statements
