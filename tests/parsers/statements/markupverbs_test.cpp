/*
 * Runs XML and JSON statement sources through XmlJsonStatementParser and compares the node, the
 * recorded errors and the next unread token with fixed expectations. Parsing advances the stream
 * in place, so that token shows where the parser stopped. The match test uses hand-built tokens to
 * control token types and newline counts. The last test enters through ProcedureDivisionParser, so
 * it also covers how a verb finds its parser.
 */
#include "ferrowick/parsers/statements/markupverbs.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/divisions/procedure.h"
#include "ferrowick/parsers/divisions/verbcatalog.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::XmlJsonStatement;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;
using testkit::stream_of;
using testkit::tok;

struct XmlCase {
    const char* source;
    const char* verb;
    const char* action;
    std::optional<std::string> primary;
    std::optional<std::string> from;
    std::optional<std::string> clause_text;
    std::vector<std::string> errors;
    // An empty string stands for the end of input. The value also pins down the period: the first
    // row consumes it and leaves X, while "XML GENERATE. X", which lacks its operand, leaves the
    // period itself.
    const char* left;
};

void PrintTo(const XmlCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class XmlJsonParse : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlJsonParse, OperandsAndClauseText) {
    const XmlCase& c = GetParam();
    Harness<XmlJsonStatementParser> h(lex(c.source));
    XmlJsonStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    // The cast gives null for a node of another class as well as for a null result, so the next
    // check covers both.
    auto stmt = std::dynamic_pointer_cast<XmlJsonStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->verb, c.verb);
    EXPECT_EQ(stmt->action, c.action);
    EXPECT_EQ(stmt->primary_operand, c.primary);
    EXPECT_EQ(stmt->from_item, c.from);
    EXPECT_EQ(stmt->clause_text, c.clause_text);
    EXPECT_EQ(h.host.errors, c.errors);
    EXPECT_EQ(next_value(h.stream), c.left);
}

// In the first row DOC becomes the primary operand, REC the source item, and the words up to
// END-XML are joined with single spaces into "COUNT IN LEN". FROM is split off for GENERATE but
// stays in the clause text for PARSE. Qualifiers and subscripts are dropped: REC IN G (1) is
// recorded as REC. DISPLAY ends the statement unless ON EXCEPTION came before it, in which case it
// is part of the clause text.
INSTANTIATE_TEST_SUITE_P(
    Forms, XmlJsonParse,
    ::testing::Values(
        XmlCase{"XML GENERATE DOC FROM REC COUNT IN LEN END-XML. X", "XML", "GENERATE", "DOC", "REC", "COUNT IN LEN",
                {}, "X"},
        XmlCase{"JSON PARSE SRC INTO DEST END-JSON", "JSON", "PARSE", "SRC", {}, "INTO DEST", {}, ""},
        XmlCase{"XML PARSE SRC PROCESSING PROCEDURE P1 END-XML", "XML", "PARSE", "SRC", {}, "PROCESSING PROCEDURE P1",
                {}, ""},
        XmlCase{"XML PARSE SRC FROM X.", "XML", "PARSE", "SRC", {}, "FROM X", {}, ""},
        XmlCase{"JSON GENERATE DOC OF G FROM REC IN G (1) COUNT IN LEN.", "JSON", "GENERATE", "DOC", "REC", "COUNT IN LEN",
                {}, ""},
        XmlCase{"JSON GENERATE DOC FROM", "JSON", "GENERATE", "DOC", {}, {},
                {"JSON GENERATE requires a source item after FROM"}, ""},
        XmlCase{"XML GENERATE", "XML", "GENERATE", {}, {}, {}, {"XML GENERATE requires an operand"}, ""},
        XmlCase{"XML GENERATE. X", "XML", "GENERATE", {}, {}, {}, {"XML GENERATE requires an operand"}, "."},
        XmlCase{"XML GENERATE DOC FROM REC ON EXCEPTION DISPLAY ERR-MSG NOT ON EXCEPTION CONTINUE END-XML.",
                "XML", "GENERATE", "DOC", "REC", "ON EXCEPTION DISPLAY ERR-MSG NOT ON EXCEPTION CONTINUE", {}, ""},
        XmlCase{"XML GENERATE DOC FROM REC\n DISPLAY X", "XML", "GENERATE", "DOC", "REC", {}, {}, "DISPLAY"},
        // a qualified receiving item is read whole: FROM after it is still found
        XmlCase{"XML GENERATE DOC OF GRP FROM REC.", "XML", "GENERATE", "DOC", "REC", {}, {}, ""},
        XmlCase{"xml generate doc from rec.", "XML", "GENERATE", "doc", "rec", {}, {}, ""},
        // With the handler flag set the scan still ends at the end of input.
        XmlCase{"XML PARSE SRC ON EXCEPTION DISPLAY X", "XML", "PARSE", "SRC", {}, "ON EXCEPTION DISPLAY X", {}, ""}));

TEST(XmlJsonParse, MatchesOnlyTheVerbFollowedByAnAction) {
    struct Case {
        std::vector<Token> tokens;
        bool expected;
    };
    auto nl = [] { return tok(TokenType::NEWLINE, "\n"); };
    // The action may be a GENERATE token or a plain identifier, in either letter case. Four
    // newlines between verb and action still match and five do not, so the lookahead is bounded.
    const Case cases[] = {
        {{tok(TokenType::IDENTIFIER, "XML"), tok(TokenType::GENERATE, "GENERATE")}, true},
        {{tok(TokenType::IDENTIFIER, "json"), tok(TokenType::IDENTIFIER, "parse")}, true},
        {{tok(TokenType::IDENTIFIER, "XML"), tok(TokenType::IDENTIFIER, "DOC")}, false},
        {{tok(TokenType::IDENTIFIER, "XML"), nl(), nl(), nl(), nl(), tok(TokenType::GENERATE, "GENERATE")}, true},
        {{tok(TokenType::IDENTIFIER, "XML"), nl(), nl(), nl(), nl(), nl(), tok(TokenType::GENERATE, "GENERATE")},
         false},
        {{tok(TokenType::GENERATE, "GENERATE"), tok(TokenType::IDENTIFIER, "X")}, false},
    };
    for (const Case& c : cases) {
        TokenStream stream = stream_of(c.tokens);
        // The token count tells the two newline rows apart, 6 against 7, since both begin with
        // XML.
        EXPECT_EQ(XmlJsonStatementParser().matches(stream), c.expected) << c.tokens.front().value << " "
                                                                         << c.tokens.size();
    }
}

TEST(StatementCatalog, EachVerbReachesItsParserThroughTheProcedureDivision) {
    testkit::RecordingHost host;
    divisions::ProcedureDivisionParser parser{&host};
    // No period separates the nine statements, so each parser has to stop at the next verb by
    // itself. DISPLAY X belongs to the ON OVERFLOW body of STRING and must not show up among the
    // paragraph's own statements.
    TokenStream stream = lex(
        "P1.\n STRING A DELIMITED BY SIZE INTO T ON OVERFLOW DISPLAY X END-STRING\n"
        " UNSTRING S INTO A B\n DISPLAY 'OK' UPON CONSOLE\n ACCEPT WS-D FROM DATE\n"
        " XML GENERATE DOC FROM REC END-XML\n JSON PARSE SRC INTO DEST\n"
        " DELETE F1 RECORD\n START F1 KEY IS EQUAL TO K1\n CLOSE F1, F2.\n");
    const divisions::ProcedureDivisionContent content = parser.parse_division(stream);
    ASSERT_EQ(content.paragraphs.size(), 1U);
    std::vector<std::string> kinds;
    for (const auto& entry : content.paragraphs[0].statements) kinds.push_back(entry.statement->class_name());
    EXPECT_EQ(kinds, (std::vector<std::string>{"StringStatement", "UnstringStatement", "DisplayStatement",
                                               "IOAcceptStatement", "XmlJsonStatement", "XmlJsonStatement",
                                               "IODeleteStatement", "IOStartStatement", "IOCloseStatement"}));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
}

}  // namespace
}  // namespace ferrowick::parsers::statements
