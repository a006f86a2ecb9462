/*
 * Checks the CALL, ENTRY and CANCEL nodes: how the target name is stored, in what order operands
 * end up, and what the map and the by-name fields show. A call's target, its parameters and its
 * return name all feed one operand list, in which the target stays first even when it is set late.
 * Exception bodies are stored as clauses and as children at once, and the children follow when a
 * clause is replaced. The CANCEL nodes in the clause test serve only as distinguishable bodies.
 */
#include "ferrowick/models/statements/call.h"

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

using ferrowick::test_support::keys_of;

TEST(CallStatementNode, TargetQuotesAndDynamicFlag) {
    struct Case {
        const char* target;
        bool is_literal;
        const char* stored;
        bool dynamic;
    };
    const Case cases[] = {
        {"'PGMA'", true, "PGMA", false},
        {"\"PGMA\"", true, "PGMA", false},
        {"PGMA", true, "PGMA", false},          // a lexer value without quotes
        {"'IT''S'", true, "IT'S", false},       // doubled quote inside undoubled
        {"'ABC", true, "'ABC", false},          // unbalanced: left alone
        {"'A\"", true, "'A\"", false},          // mismatched pair: left alone
        {"''", true, "", false},
        {"WS-PGM", false, "WS-PGM", true},
        {"'WS-PGM'", false, "'WS-PGM'", true},  // a data name is never stripped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CallStatement call(SourceLocation(3, 12));
        // The second argument decides whether the call is dynamic and whether quotes are looked
        // at. For 'IT''S' as a literal, the outer pair is removed and the doubled quote inside
        // becomes one, giving IT'S.
        call.set_called_program(c.target, c.is_literal);
        ASSERT_TRUE(call.called_program.has_value());
        EXPECT_EQ(*call.called_program, c.stored);
        EXPECT_EQ(call.is_dynamic, c.dynamic);
        // Even the '' target, stored as empty text, takes the first operand place, so the list
        // must not be empty.
        ASSERT_FALSE(call.operands.empty());
        EXPECT_EQ(call.operands.front(), c.stored);
    }
}

TEST(CallStatementNode, OperandsKeepTargetFirstAndEveryArgument) {
    CallStatement call(SourceLocation(1, 8));
    call.add_using_parameter("WS-A", "REFERENCE");
    call.add_using_parameter("WS-A", "CONTENT");  // repeats are kept
    // The target comes after both parameters here and still lands first.
    call.set_called_program("'CBLTDLI'", true);
    call.set_returning_parameter("WS-RC");
    EXPECT_EQ(call.operands, (std::vector<std::string>{"CBLTDLI", "WS-A", "WS-A", "WS-RC"}));

    // A second target replaces the first at the front instead of piling up.
    call.set_called_program("WS-PGM", false);
    EXPECT_EQ(call.operands, (std::vector<std::string>{"WS-PGM", "WS-A", "WS-A", "WS-RC"}));
    EXPECT_TRUE(call.is_dynamic);
}

TEST(CallStatementNode, MapAndFieldsByName) {
    auto call = std::make_shared<CallStatement>(SourceLocation(7, 12));
    call->set_called_program("WS-PGM", false);
    call->add_using_parameter("WS-A", "CONTENT");
    // Without a passing mode the parameter's map shows null; no default such as REFERENCE is
    // filled in.
    call->add_using_parameter("WS-B");
    call->set_possible_values({"PGMA", "PGMB"});
    auto handler = std::make_shared<CallStatement>(SourceLocation(8, 16));
    handler->set_called_program("'ERRPGM'", true);
    call->set_on_exception_clause({handler});

    Json map = call->to_dict();
    // returning_parameter and giving_parameter are listed though nothing set them, while
    // not_on_exception is missing because clause keys appear only for a filled body.
    EXPECT_EQ(keys_of(map),
              (std::vector<std::string>{"node_type", "statement_type", "operands", "location", "metadata",
                                        "called_program", "is_dynamic", "possible_values",
                                        "using_parameters", "returning_parameter", "giving_parameter",
                                        "on_exception"}));
    EXPECT_EQ(map["statement_type"], "CALL");
    EXPECT_EQ(map["called_program"], "WS-PGM");
    EXPECT_EQ(map["is_dynamic"], true);
    EXPECT_EQ(map["possible_values"], Json::array({"PGMA", "PGMB"}));
    EXPECT_EQ(map["using_parameters"][0]["passing_mode"], "CONTENT");
    EXPECT_TRUE(map["using_parameters"][1]["passing_mode"].is_null());
    EXPECT_TRUE(map["returning_parameter"].is_null());
    ASSERT_EQ(map["on_exception"].size(), 1u);
    EXPECT_EQ(map["on_exception"][0]["called_program"], "ERRPGM");

    auto dynamic = call->field("is_dynamic");
    ASSERT_TRUE(dynamic);
    EXPECT_EQ(std::get<bool>(*dynamic), true);
    auto giving = call->field("giving_parameter");
    ASSERT_TRUE(giving);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*giving));
    auto params = call->field("using_parameters");
    ASSERT_TRUE(params);
    // The parameter list comes back from the field variant as rendered Json, hence the lookup by
    // index and key.
    EXPECT_EQ(std::get<Json>(*params)[1]["name"], "WS-B");
    EXPECT_FALSE(call->field("no_such_field"));
    EXPECT_EQ(std::get<std::string>(*call->field("statement_type")), "CALL");
}

TEST(CallStatementNode, ClauseBodiesAreChildrenAndReplaceEarlierOnes) {
    auto call = std::make_shared<CallStatement>(SourceLocation(1, 8));
    auto first = std::make_shared<CancelStatement>(SourceLocation(2, 12));
    auto second = std::make_shared<CancelStatement>(SourceLocation(3, 12));
    auto kept = std::make_shared<CancelStatement>(SourceLocation(4, 12));

    call->set_on_exception_clause({first, kept});
    call->set_not_on_exception_clause({kept});
    // kept is in both clauses but is listed once as a child.
    EXPECT_EQ(call->children, (NodeList{first, kept}));
    EXPECT_EQ(first->parent_node(), call);

    // The replaced body leaves the children; a statement another clause holds stays.
    call->set_on_exception_clause({second});
    // second comes in at the end, behind kept, although its clause was the first one set.
    EXPECT_EQ(call->children, (NodeList{kept, second}));
    EXPECT_EQ(first->parent_node(), nullptr);
    ASSERT_NE(call->on_exception(), nullptr);
    EXPECT_EQ(*call->on_exception(), (NodeList{second}));

    // An empty body is stored as present and empty, and is left out of the map.
    call->set_not_on_exception_clause({});
    ASSERT_NE(call->not_on_exception(), nullptr);
    EXPECT_TRUE(call->not_on_exception()->empty());
    // The emptied clause was the last one holding kept, so kept is no longer a child.
    EXPECT_EQ(call->children, (NodeList{second}));
    Json map = call->to_dict();
    EXPECT_TRUE(map.contains("on_exception"));
    EXPECT_FALSE(map.contains("not_on_exception"));
}

TEST(EntryAndCancelNode, NamesParametersAndMaps) {
    EntryStatement entry(SourceLocation(5, 8));
    entry.add_using_parameter("WS-A");
    // As with a call target, the name goes to the front of the operands even when a parameter came
    // before it.
    entry.set_entry_name("SUBENT1");
    entry.add_using_parameter("WS-B");
    EXPECT_EQ(entry.operands, (std::vector<std::string>{"SUBENT1", "WS-A", "WS-B"}));
    Json map = entry.to_dict();
    EXPECT_EQ(map["statement_type"], "ENTRY");
    EXPECT_EQ(map["entry_name"], "SUBENT1");
    EXPECT_EQ(map["using_parameters"], Json::array({"WS-A", "WS-B"}));
    EXPECT_TRUE(EntryStatement(SourceLocation()).to_dict()["entry_name"].is_null());

    CancelStatement cancel(SourceLocation(6, 8));
    cancel.add_program_name("PROG-A");
    cancel.add_program_name("PROG-B");
    EXPECT_EQ(cancel.to_dict()["program_names"], Json::array({"PROG-A", "PROG-B"}));
    // Each program name is stored twice, in its own list and as an operand, in the same order.
    EXPECT_EQ(cancel.operands, cancel.program_names);
}

}  // namespace
}  // namespace ferrowick::models::statements
