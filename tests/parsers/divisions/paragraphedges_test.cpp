/*
 * Checks the look-ahead predicates that decide where a paragraph or section header begins and
 * which words open a statement. Hand-made tokens stand in for lexer output, so token type,
 * spelling and source line are set per case. Each table row becomes a fresh TokenStream, which is
 * passed to the predicate and compared with the expected answer. The start test can also move the
 * stream forward first, because the answer may depend on the token before the current one.
 */
#include "ferrowick/parsers/divisions/paragraphedges.h"

#include <gtest/gtest.h>

#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::tok;

Token name(const char* value) { return tok(TokenType::IDENTIFIER, value); }
Token period() { return tok(TokenType::PERIOD, "."); }
Token newline() { return tok(TokenType::NEWLINE, "\n"); }
Token comment() { return tok(TokenType::COMMENT, "*> note"); }
Token space() { return tok(TokenType::WHITESPACE, " "); }

struct StartCase {
    const char* label;
    std::vector<Token> tokens;
    bool expected;
    std::size_t consumed = 0;  // tokens read before the test
};

TEST(ParagraphEdges, ParagraphOrSectionStart) {
    const StartCase cases[] = {
        {"empty stream", {}, false},
        {"name and period", {name("MAIN-PARA"), period()}, true},
        {"all-digit numeric name", {tok(TokenType::NUMERIC_LITERAL, "1000"), period()}, true},
        {"level-number name", {tok(TokenType::LEVEL_NUMBER, "01"), period()}, true},
        {"decimal number", {tok(TokenType::NUMERIC_LITERAL, "1.5"), period()}, false},
        {"name and section, any case", {name("INIT"), name("section"), period()}, true},
        {"whitespace before the period", {name("MAIN-PARA"), space(), period()}, false},
        {"verb lexed as identifier", {name("EXHIBIT"), period()}, false},
        {"scope terminator and period", {name("END-ADD"), period()}, false},
        {"number after a word of its line", {name("TO"), tok(TokenType::LEVEL_NUMBER, "2"), period()}, false, 1},
        {"name after a word of its line", {name("DEPENDING"), name("X"), period()}, false, 1},
        {"number after a period on its line", {period(), tok(TokenType::LEVEL_NUMBER, "02"), period()}, true, 1},
        {"number starting the next line",
         {name("TO"), tok(TokenType::LEVEL_NUMBER, "50", 2), tok(TokenType::PERIOD, ".", 2)},
         true,
         1},
        {"name and another word", {name("A"), name("B")}, false},
        {"name at the end", {name("A")}, false},
        {"period, layout, name, layout, period", {period(), newline(), comment(), name("P2"), newline(), period()}, true},
        {"comment between name and period", {period(), name("P2"), comment(), period()}, false},
        {"period and a name that ends the input", {period(), name("P2")}, true},
        {"period and a verb", {period(), tok(TokenType::MOVE, "MOVE"), period()}, false},
        {"period and a verb word", {period(), name("exhibit"), period()}, false},
        {"period and nine layout tokens",
         {period(), newline(), newline(), newline(), newline(), newline(), newline(), newline(), newline(), newline(),
          name("P2"), period()},
         false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        TokenStream stream{std::vector<Token>(c.tokens)};
        // Moving past tokens puts the case under test at the current position while keeping the
        // earlier word available for looking back.
        for (std::size_t i = 0; i < c.consumed; ++i) stream.consume();
        EXPECT_EQ(is_paragraph_or_section_start(stream), c.expected);
        // The predicate must leave the position alone, even when it looks past a period and
        // layout, since its caller still has to read the header.
        EXPECT_EQ(stream.position(), c.consumed);
    }
}

TEST(ParagraphEdges, SectionMarker) {
    // SECTION counts as the second or third token, at index 1 or 2; at index 3 it is too far away.
    const StartCase cases[] = {
        {"empty", {}, false},
        {"name SECTION", {name("A"), name("SECTION")}, true},
        {"name, word, SECTION", {name("A"), tok(TokenType::LEVEL_NUMBER, "10"), name("Section")}, true},
        {"SECTION third", {name("A"), name("B"), name("C"), name("SECTION")}, false},
        {"lone name", {name("A")}, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        TokenStream stream{std::vector<Token>(c.tokens)};
        EXPECT_EQ(is_section_marker(stream), c.expected);
    }
}

TEST(ParagraphEdges, StatementKeywordsIgnoreCase) {
    for (const char* word : {"move", "MOVE", "MoVe", "next", "Exhibit", "xml"}) EXPECT_TRUE(is_statement_keyword(word)) << word;
    // Branch words and scope terminators belong to a statement already open, so they must not
    // count as the start of a new one.
    for (const char* word : {"ELSE", "WHEN", "END-IF", "THEN", "AND", "MAIN-PARA", ""}) {
        EXPECT_FALSE(is_statement_keyword(word)) << word;
    }
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
