/*
 * Parses INVOKE statements from source text and compares the object, method, arguments, returning
 * item, errors and next token with tables of expectations. One table holds forms that must parse
 * without errors, the other holds statements that break off at a missing object or method.
 * ParsedStatement supplies the typed node together with the errors and the token left after it.
 */
#include "ferrowick/parsers/statements/methodcallverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/misc.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::InvokeStatement;
using testkit::ParsedStatement;

// "value/mode" for every USING argument.
std::vector<std::string> arguments(const InvokeStatement& node) {
    // An unset passing mode would print as "A/", which matches no row, so each argument must carry
    // its mode.
    std::vector<std::string> result;
    for (const auto& parameter : node.using_parameters) result.push_back(parameter.name + "/" + parameter.passing_mode.value_or(""));
    return result;
}

TEST(InvokeParser, Forms) {
    struct Case {
        const char* source;
        const char* object;
        const char* method;
        bool literal;
        std::vector<std::string> arguments;
        const char* returning;
        const char* next;
    };
    // The passing mode starts as REFERENCE and holds until the next BY: after BY CONTENT both B
    // and C are CONTENT, then 5 and D are VALUE. A second USING goes back to REFERENCE. A word
    // after BY that is no mode is itself taken as an argument, as with XYZ.
    const Case cases[] = {
        {"INVOKE ACCOUNT-OBJ 'getBalance' RETURNING WS-BAL. STOP", "ACCOUNT-OBJ", "getBalance", true, {}, "WS-BAL", "STOP"},
        {"INVOKE OBJ METHOD-NAME-VAR", "OBJ", "METHOD-NAME-VAR", false, {}, "", ""},
        {"INVOKE OBJ 'm' USING A BY CONTENT B C, BY VALUE 5 D END-INVOKE. STOP",
         "OBJ",
         "m",
         true,
         {"A/REFERENCE", "B/CONTENT", "C/CONTENT", "5/VALUE", "D/VALUE"},
         "",
         "STOP"},
        {"INVOKE OBJ 'm' USING BY VALUE A USING B.", "OBJ", "m", true, {"A/VALUE", "B/REFERENCE"}, "", ""},
        // qualified and subscripted data names are read whole, the names kept
        {"INVOKE OBJ OF G 'm' USING A OF G B (1) RETURNING R IN G. STOP", "OBJ", "m", true,
         {"A/REFERENCE", "B/REFERENCE"}, "R", "STOP"},
        {"INVOKE OBJ 'm' USING BY XYZ A.", "OBJ", "m", true, {"XYZ/REFERENCE", "A/REFERENCE"}, "", ""},
        {"INVOKE OBJ 'm' MOVE 1 TO A", "OBJ", "m", true, {}, "", "MOVE"},
        {"INVOKE OBJ 'm' END-IF", "OBJ", "m", true, {}, "", "END-IF"},
        {"INVOKE OBJ 'm' END-INVOKE MOVE", "OBJ", "m", true, {}, "", "MOVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        auto node = parsed.as<InvokeStatement>();
        ASSERT_TRUE(node);
        // An unset name and an empty one both read as "" here, which lets the table hold plain
        // strings.
        EXPECT_EQ(node->object_name.value_or(""), c.object);
        EXPECT_EQ(node->method_name.value_or(""), c.method);
        // The method name is stored without its quotes, so this flag is what separates 'm' from a
        // data name.
        EXPECT_EQ(node->method_is_literal, c.literal);
        EXPECT_EQ(arguments(*node), c.arguments);
        EXPECT_EQ(node->returning_target.value_or(""), c.returning);
        EXPECT_EQ(parsed.next(), c.next);
        EXPECT_TRUE(parsed.errors().empty());
    }
}

TEST(InvokeParser, MissingObjectOrMethodIsReportedAndEndsTheStatement) {
    struct Case {
        const char* source;
        const char* error;
        const char* object;
        const char* next;
    };
    // The token that could not be used stays in the stream, even when it is the period, whereas a
    // complete INVOKE consumes its period. An object read before the error is kept, as SELF shows.
    const Case cases[] = {
        {"INVOKE. STOP", "INVOKE statement requires an object identifier", "", "."},
        {"INVOKE 'OBJ' 'm'.", "INVOKE statement requires an object identifier", "", "OBJ"},
        {"INVOKE SELF. STOP", "INVOKE statement requires a method name (literal or identifier)", "SELF", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        auto node = parsed.as<InvokeStatement>();
        ASSERT_TRUE(node);
        // Comparing the whole list also rules out a second, follow-up error.
        EXPECT_EQ(parsed.errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(node->object_name.value_or(""), c.object);
        EXPECT_EQ(parsed.next(), c.next);
    }
}

}  // namespace
}  // namespace ferrowick::parsers::statements
