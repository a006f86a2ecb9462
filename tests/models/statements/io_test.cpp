/*
 * Exercises the file and terminal I/O nodes: first that their classes are distinct kinds, then
 * what their setters leave in members, operands, children and the map. File and data names also
 * land in operands, while modes, flags and key conditions stay in their own members. Clauses
 * holding statements need the closest look, because an absent clause and an empty one are told
 * apart by field and not by the map.
 */
#include "ferrowick/models/statements/io.h"

#include <gtest/gtest.h>

#include <functional>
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

// Tells whether the node behind a base pointer is a T or derives from it; a failed cast gives an
// empty pointer. All instantiations share one signature, which lets them sit together in a vector
// of std::function.
template <class T>
bool is_kind(const StatementPtr& statement) {
    return std::dynamic_pointer_cast<T>(statement) != nullptr;
}

TEST(IOStatementsNode, EachRecordIsAKindOfItsOwn) {
    const SourceLocation at(1, 8);
    const std::vector<std::pair<std::string, StatementPtr>> nodes = {
        {"OPEN", std::make_shared<IOOpenStatement>(at)},
        {"CLOSE", std::make_shared<IOCloseStatement>(at)},
        {"READ", std::make_shared<IOReadStatement>(at)},
        {"WRITE", std::make_shared<IOWriteStatement>(at)},
        {"REWRITE", std::make_shared<IORewriteStatement>(at)},
        {"DELETE", std::make_shared<IODeleteStatement>(at)},
        {"START", std::make_shared<IOStartStatement>(at)},
        {"UNLOCK", std::make_shared<IOUnlockStatement>(at)},
        {"ACCEPT", std::make_shared<IOAcceptStatement>(at)},
    };
    // The order must follow nodes entry for entry, because the loops below pair the two lists by
    // index.
    const std::vector<std::function<bool(const StatementPtr&)>> tests = {
        is_kind<IOOpenStatement>,    is_kind<IOCloseStatement>,  is_kind<IOReadStatement>,
        is_kind<IOWriteStatement>,   is_kind<IORewriteStatement>, is_kind<IODeleteStatement>,
        is_kind<IOStartStatement>,   is_kind<IOUnlockStatement>, is_kind<IOAcceptStatement>,
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i].first);
        EXPECT_EQ(nodes[i].second->statement_type, nodes[i].first);
        EXPECT_EQ(nodes[i].second->node_type(), "Statement");
        for (std::size_t j = 0; j < tests.size(); ++j) {
            // Nine nodes against nine tests make 81 checks. Were the REWRITE node derived from the
            // WRITE node, test 3 would accept node 4 and fail here.
            EXPECT_EQ(tests[j](nodes[i].second), i == j) << "kind test " << j;
        }
    }
}

TEST(IOOpenStatementNode, ModeGroupsAndFirstMode) {
    IOOpenStatement open(SourceLocation(2, 12));
    EXPECT_FALSE(open.open_mode.has_value());
    open.add_file("IN-FILE", "INPUT");
    open.add_file("OUT-FILE", "OUTPUT");
    // The repeat is treated in two ways. file_names appends and so lists IN-FILE twice, while
    // file_modes is keyed by name and stays at two entries. open_mode keeps the first mode given,
    // INPUT, even though that file's own mode is now EXTEND.
    open.add_file("IN-FILE", "EXTEND");  // named again: its mode is replaced where it stands
    EXPECT_EQ(open.file_names, (Texts{"IN-FILE", "OUT-FILE", "IN-FILE"}));
    EXPECT_EQ(open.open_mode, "INPUT");
    // find returns a pointer, null for an unknown name, so this assertion has to stand before the
    // dereference.
    ASSERT_NE(open.file_modes.find("IN-FILE"), nullptr);
    EXPECT_EQ(*open.file_modes.find("IN-FILE"), "EXTEND");
    EXPECT_EQ(open.file_modes.find("in-file"), nullptr);  // names compare exactly

    Json map = open.to_dict();
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "file_names", "file_modes", "open_mode"}));
    EXPECT_EQ(keys_of(map["file_modes"]), (Texts{"IN-FILE", "OUT-FILE"}));
    EXPECT_EQ(map["file_modes"]["IN-FILE"], "EXTEND");
}

TEST(IOCloseStatementNode, FlagsPerFile) {
    IOCloseStatement close(SourceLocation(3, 12));
    close.add_file("F1");
    // Only the flags that are set need naming; reel and unit stay false. F1 was added without
    // flags and gets all four as false.
    close.add_file("F2", {.no_rewind = true, .with_lock = true});
    EXPECT_EQ(close.file_names, (Texts{"F1", "F2"}));
    EXPECT_EQ(close.operands, close.file_names);
    Json files = close.to_dict()["files"];
    EXPECT_EQ(files[0], Json({{"file_name", "F1"}, {"reel", false}, {"unit", false},
                              {"no_rewind", false}, {"with_lock", false}}));
    EXPECT_EQ(files[1]["no_rewind"], true);
    EXPECT_EQ(files[1]["with_lock"], true);
    EXPECT_EQ(files[1]["reel"], false);
}

TEST(IOReadStatementNode, FieldsClausesAndMap) {
    auto read = std::make_shared<IOReadStatement>(SourceLocation(4, 12));
    read->set_file_name("IN-FILE");
    read->set_into_target("WS-REC");
    read->set_access_mode("NEXT");
    auto on_end = std::make_shared<IOCloseStatement>(SourceLocation(5, 16));
    on_end->add_file("IN-FILE");
    read->set_at_end_clause({on_end});
    // An empty list still counts as a clause that was given. The map leaves its key out, as the
    // key list below shows, so only field can report it.
    read->set_not_at_end_clause({});

    Json map = read->to_dict();
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "file_name", "record_name", "into_target", "access_mode", "key_name",
                                   "at_end_clause"}));
    EXPECT_EQ(map["into_target"], "WS-REC");
    EXPECT_TRUE(map["record_name"].is_null());
    EXPECT_EQ(map["at_end_clause"][0]["file_names"], Json::array({"IN-FILE"}));
    // NEXT is an access mode and no name, so it does not count as an operand.
    EXPECT_EQ(read->operands, (Texts{"IN-FILE", "WS-REC"}));
    EXPECT_EQ(read->children, (NodeList{on_end}));

    // By name: a present but empty clause is a list, an absent one no value.
    auto not_at_end = read->field("not_at_end_clause");
    ASSERT_TRUE(not_at_end);
    EXPECT_TRUE(std::get<NodeList>(*not_at_end).empty());
    auto invalid = read->field("invalid_key_clause");
    // The name is known, so the optional is engaged although no such clause was set. Only the
    // variant inside is without a value.
    ASSERT_TRUE(invalid);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*invalid));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*read->field("record_name")));
}

TEST(IOStatementsNode, FileNamesOfTheSingleFileVerbs) {
    IOWriteStatement write(SourceLocation(1, 12));
    write.set_from_clause("WS-LINE");
    // The record name comes second here and still leads the operands, ahead of WS-LINE. The
    // advancing phrase adds nothing to them.
    write.set_record_name("OUT-REC");
    write.set_advancing("AFTER", "2 LINES");
    EXPECT_EQ(write.operands, (Texts{"OUT-REC", "WS-LINE"}));
    EXPECT_EQ(write.to_dict()["advancing"], Json({{"timing", "AFTER"}, {"value", "2 LINES"}}));
    EXPECT_EQ(std::get<std::string>(*write.field("from_clause")), "WS-LINE");

    IOStartStatement start(SourceLocation(2, 12));
    start.set_file_name("F1");
    start.set_key_condition("NOT LESS THAN");
    start.set_key_name("K1");
    Json map = start.to_dict();
    EXPECT_EQ(map["key_condition"], "NOT LESS THAN");
    EXPECT_EQ(map["key_name"], "K1");

    IOUnlockStatement unlock(SourceLocation(3, 12));
    unlock.set_file_name("F1");
    unlock.set_record_scope("RECORDS");
    EXPECT_EQ(unlock.to_dict()["record_scope"], "RECORDS");

    IODeleteStatement del(SourceLocation(4, 12));
    // Before any setter has run, the file name reads as null in the map.
    EXPECT_TRUE(del.to_dict()["file_name"].is_null());
    del.set_file_name("F1");
    EXPECT_EQ(std::get<std::string>(*del.field("file_name")), "F1");
}

TEST(IOAcceptStatementNode, SourceAndScreenPhrases) {
    IOAcceptStatement accept(SourceLocation(6, 12));
    accept.set_target("WS-DATE");
    accept.set_from("DATE YYYYMMDD");
    accept.set_position(5, 10);
    accept.set_no_echo();
    accept.set_timeout(30);
    Json map = accept.to_dict();
    // Phrases this ACCEPT does not use, such as secure and upper, have their keys as well, so the
    // set of keys does not depend on which setters ran.
    EXPECT_EQ(keys_of(map), (Texts{"node_type", "statement_type", "operands", "location", "metadata",
                                   "target", "from_source", "environment_name", "position", "secure",
                                   "no_echo", "auto_skip", "upper", "timeout"}));
    EXPECT_EQ(map["from_source"], "DATE YYYYMMDD");
    EXPECT_EQ(map["position"], Json({{"line", 5}, {"column", 10}}));
    EXPECT_EQ(map["no_echo"], true);
    EXPECT_EQ(map["timeout"], 30);
    // The FROM phrase counts as one operand, blank included. The screen position and the timeout
    // are numbers and stay out.
    EXPECT_EQ(accept.operands, (Texts{"WS-DATE", "DATE YYYYMMDD"}));
    EXPECT_EQ(std::get<std::string>(*accept.field("from_source")), "DATE YYYYMMDD");
}

}  // namespace
}  // namespace ferrowick::models::statements
