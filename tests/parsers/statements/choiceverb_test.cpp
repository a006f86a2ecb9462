/*
 * Parses EVALUATE and NEXT SENTENCE statements and checks the nodes, the reported errors and the
 * token left behind. The selector test turns the WHEN selectors into JSON text and compares it
 * with a table, since the kind of a selector depends on its form and on the subject it faces. The
 * other EVALUATE tests cover how branches are split, which word or period ends the statement, and
 * what is reported when a required part is missing. Every input goes through a ParsedStatement,
 * which offers the node, the errors and the next token.
 */
#include "ferrowick/parsers/statements/choiceverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/json.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::EvaluateStatement;
using testkit::class_names;
using testkit::ParsedStatement;
using Names = std::vector<std::string>;

// Works only for subjects stored as text: std::get throws std::bad_variant_access for another
// alternative, which fails the test.
std::vector<std::string> subjects(const EvaluateStatement& node) {
    std::vector<std::string> result;
    for (const auto& subject : node.subjects) result.push_back(std::get<std::string>(subject));
    return result;
}

// The selectors of every WHEN clause as compact JSON texts.
std::vector<std::string> selectors(const EvaluateStatement& node) {
    // Gives one string per WHEN. Selectors joined by ALSO are separated with " | ", so WHEN -1
    // ALSO FALSE yields two JSON objects in one string. The comparison is on text, so the order of
    // the JSON keys counts too.
    std::vector<std::string> result;
    for (const auto& clause : node.when_clauses) {
        std::string text;
        for (const Json& selector : *clause->selectors) text += (text.empty() ? "" : " | ") + selector.dump();
        result.push_back(text);
    }
    return result;
}

TEST(EvaluateParser, SelectorRecords) {
    struct Case {
        const char* source;
        std::vector<std::string> subjects;
        std::vector<std::string> selectors;
    };
    // A lone name becomes an Identifier against the subject WS-CODE but a Literal against TRUE, as
    // with WS-EOF and Z. A condition mixing AND and OR reports OR, the operator that binds last: A
    // = 1 OR B = 2 AND C = 3. Texts are rebuilt from tokens with single blanks, so TAB (I) reads
    // TAB ( I ).
    const Case cases[] = {
        {"EVALUATE WS-CODE WHEN 1 MOVE 1 TO A WHEN 'A' MOVE 2 TO A WHEN 1 THRU 10 MOVE 3 TO A WHEN WS-LIMIT "
         "MOVE 4 TO A WHEN ANY MOVE 5 TO A END-EVALUATE",
         {"WS-CODE"},
         {R"j({"type":"Literal","value":"1"})j", R"j({"type":"Literal","value":"\"A\""})j",
          R"j({"type":"Range","start":"1","end":"10"})j", R"j({"type":"Identifier","value":"WS-LIMIT"})j",
          R"j({"type":"Any"})j"}},
        {"EVALUATE TRUE WHEN A = 1 AND B = 2 MOVE 1 TO X WHEN WS-EOF MOVE 2 TO X WHEN A > 1 MOVE 3 TO X "
         "WHEN A = 1 OR B = 2 AND C = 3 MOVE 4 TO X.",
         {"TRUE"},
         {R"j({"type":"Condition","operator":"AND","text":"A = 1 AND B = 2"})j", R"j({"type":"Literal","value":"WS-EOF"})j",
          R"j({"type":"Condition","text":"A > 1"})j", R"j({"type":"Condition","operator":"OR","text":"A = 1 OR B = 2 AND C = 3"})j"}},
        {"EVALUATE WS-A ALSO TRUE WHEN NOT 5 ALSO X > 1 MOVE 1 TO X WHEN -1 ALSO FALSE MOVE 2 TO X "
         "WHEN A + 1 ALSO ANY MOVE 3 TO X WHEN TAB (I) THROUGH TAB (J) ALSO Z MOVE 4 TO X END-EVALUATE",
         {"WS-A", "TRUE"},
         {R"j({"type":"Not","value":"5","selector":{"type":"Literal","value":"5"}} | {"type":"Condition","text":"X > 1"})j",
          R"j({"type":"Literal","value":"-1"} | {"type":"Literal","value":"FALSE"})j",
          R"j({"type":"Expression","value":"A + 1"} | {"type":"Any"})j",
          R"j({"type":"Range","start":"TAB ( I )","end":"TAB ( J )"} | {"type":"Literal","value":"Z"})j"}},
    };
    for (const Case& c : cases) {
        // Adds the COBOL text to any failure below, because all rows share the same assertions.
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        auto node = parsed.as<EvaluateStatement>();
        ASSERT_TRUE(node);
        EXPECT_EQ(subjects(*node), c.subjects);
        EXPECT_EQ(selectors(*node), c.selectors);
        EXPECT_TRUE(parsed.errors().empty());
    }
}

TEST(EvaluateParser, BranchesOtherAndEnds) {
    ParsedStatement parsed(
        "EVALUATE X WHEN 1 WHEN 2 MOVE 1 TO A MOVE 2 TO B WHEN OTHER MOVE 3 TO C END-EVALUATE. STOP");
    auto node = parsed.as<EvaluateStatement>();
    ASSERT_TRUE(node);
    // WHEN OTHER is kept apart in default_when, so three WHEN phrases give two clauses.
    ASSERT_EQ(node->when_clauses.size(), 2u);
    // WHEN 1 has no statements of its own. It stays a separate clause with an empty body and is
    // marked as falling through to WHEN 2, whose body is not copied into it.
    EXPECT_TRUE(node->when_clauses[0]->statements.empty());
    EXPECT_EQ(node->when_clauses[0]->get_metadata("falls_through"), true);
    EXPECT_EQ(class_names(node->when_clauses[1]->statements), (Names{"MoveStatement", "MoveStatement"}));
    ASSERT_TRUE(node->default_when);
    // The selector list of WHEN OTHER exists but is empty, so it can be dereferenced like that of
    // any other clause here.
    EXPECT_TRUE(node->default_when->selectors->empty());
    EXPECT_EQ(class_names(node->default_when->statements), Names{"MoveStatement"});
    EXPECT_EQ(parsed.next(), ".");  // END-EVALUATE consumed, the period left

    // Inside an IF without END-EVALUATE, the ELSE ends the EVALUATE and belongs to the IF.
    ParsedStatement nested("IF A EVALUATE X WHEN 1 MOVE 1 TO B ELSE MOVE 2 TO B.");
    auto if_node = nested.as<models::statements::IfStatement>();
    ASSERT_TRUE(if_node);
    EXPECT_EQ(class_names(if_node->then_statements), Names{"EvaluateStatement"});
    EXPECT_EQ(class_names(if_node->else_statements), Names{"MoveStatement"});
}

TEST(EvaluateParser, ABodyThatEndsTheSentenceEndsTheEvaluate) {
    ParsedStatement parsed("EVALUATE X WHEN 1 GO TO P1 WHEN OTHER GO TO P2. DISPLAY A.");
    auto node = parsed.as<EvaluateStatement>();
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->default_when);
    EXPECT_EQ(class_names(node->default_when->statements), Names{"GoStatement"});
    // GO TO P2 consumes the period, and that closes the EVALUATE without an END-EVALUATE. After an
    // explicit END-EVALUATE the period stays in the stream instead.
    EXPECT_EQ(parsed.next(), "DISPLAY");
}

TEST(EvaluateParser, CommasSeparateTheStatementsOfABranch) {
    ParsedStatement parsed("EVALUATE X WHEN 1 PERFORM P, PERFORM Q, WHEN OTHER PERFORM R END-EVALUATE. STOP");
    auto node = parsed.as<EvaluateStatement>();
    ASSERT_TRUE(node);
    // The comma after PERFORM Q stands directly before WHEN OTHER, and it must neither start an
    // extra branch nor hide the WHEN that follows.
    ASSERT_EQ(node->when_clauses.size(), 1u);
    EXPECT_EQ(class_names(node->when_clauses[0]->statements), (Names{"PerformStatement", "PerformStatement"}));
    ASSERT_TRUE(node->default_when);
    EXPECT_EQ(class_names(node->default_when->statements), Names{"PerformStatement"});
    EXPECT_EQ(parsed.next(), ".");
}

// Comparing the whole error list shows that one missing part gives exactly one message. WHEN
// directly after EVALUATE is not taken as the subject, and without a WHEN the parser stops before
// MOVE, leaving it to be parsed as a statement of its own.
TEST(EvaluateParser, MissingSubjectOrWhenIsReported) {
    ParsedStatement no_subject("EVALUATE WHEN 1 MOVE 1 TO A.");
    EXPECT_EQ(no_subject.errors(), std::vector<std::string>{"EVALUATE statement requires a subject"});
    ParsedStatement no_when("EVALUATE X MOVE 1 TO A.");
    EXPECT_EQ(no_when.errors(), std::vector<std::string>{"EVALUATE statement requires at least one WHEN clause"});
    EXPECT_EQ(no_when.next(), "MOVE");
}

// NEXT alone yields no node, so the parser claims the word only when SENTENCE follows. The period
// is left unread.
TEST(NextSentenceParser, NeedsBothWords) {
    ParsedStatement parsed("NEXT SENTENCE.");
    ASSERT_TRUE(parsed.as<models::statements::NextSentenceStatement>());
    EXPECT_EQ(parsed.next(), ".");
    ParsedStatement alone("NEXT X.");
    EXPECT_EQ(alone.node, nullptr);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
