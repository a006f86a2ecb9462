/*
 * Runs COBOL SEARCH text through the lexer and the registry of verb parsers, casts the resulting
 * node to SearchStatement and compares its names, conditions and bodies with what the source
 * should give. Where the value of the next token is compared too, a parser that stops early or
 * reads into the following statement fails even if its node looks right. The bodies hold MOVE, GO
 * TO and PERFORM statements, so the tests also cover how SEARCH shares periods and commas with the
 * statements nested in it.
 */
#include "ferrowick/parsers/statements/tablescanverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/control.h"
#include "ferrowick/support/json.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::SearchStatement;
using testkit::class_names;
using testkit::ParsedStatement;
using Names = std::vector<std::string>;

TEST(SearchParser, Forms) {
    struct Case {
        const char* source;
        const char* table;
        const char* varying;
        bool all;
        // Conditions are rebuilt from tokens with single spaces between them, so K (I) = 1 is
        // expected as K ( I ) = 1. A literal in single quotes comes back in double quotes.
        std::vector<std::string> conditions;
        std::size_t at_end;
        const char* next;
    };
    // Several rows fix lenient behaviour. The word after SEARCH is the table even when it is WHEN,
    // which leaves that row without conditions; FOO after VARYING IDX is skipped; OF G and IN G
    // are dropped from the names; a WHEN followed at once by MOVE still makes a clause.
    const Case cases[] = {
        {"SEARCH. STOP", "", "", false, {}, 0, "STOP"},
        {"SEARCH ALL TAB-1 AT END MOVE 0 TO WS-IDX WHEN KEY-1 ( IDX ) = WS-KEY MOVE 1 TO WS-FOUND END-SEARCH. STOP",
         "TAB-1", "", true, {"KEY-1 ( IDX ) = WS-KEY"}, 1, "STOP"},
        {"search tab-1 varying idx when x = 1 move 1 to a when x = 'B' move 2 to a.", "tab-1", "idx", false,
         {"x = 1", "x = \"B\""}, 0, ""},
        {"SEARCH TAB-1 WHEN MOVE 1 TO A END-SEARCH", "TAB-1", "", false, {""}, 0, ""},
        {"SEARCH TAB-1 VARYING IDX FOO WHEN X = 1 NEXT SENTENCE END-SEARCH MOVE", "TAB-1", "IDX", false, {"X = 1"}, 0,
         "MOVE"},
        {"SEARCH TAB-1 MOVE A TO B. STOP", "TAB-1", "", false, {}, 0, "STOP"},
        {"SEARCH WHEN X = 1 MOVE A TO B END-SEARCH", "WHEN", "", false, {}, 0, ""},
        {"SEARCH T WHEN X = 'MOVE' MOVE 1 TO A.", "T", "", false, {"X = \"MOVE\""}, 0, ""},
        {"SEARCH T OF G VARYING I IN G WHEN T (I) = 1 NEXT SENTENCE.", "T", "I", false, {"T ( I ) = 1"}, 0, ""},
        // AT is optional before END; commas separate the statements of a body
        {"SEARCH ALL T END GO TO P1, PERFORM P2 WHEN K (I) = 1 PERFORM P3, GO TO P4. STOP", "T", "", true,
         {"K ( I ) = 1"}, 2, "STOP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ParsedStatement parsed(c.source);
        auto node = parsed.as<SearchStatement>();
        // A failed ASSERT returns from the whole test, so the rows after it do not run.
        ASSERT_TRUE(node);
        EXPECT_EQ(node->table_name.value_or(""), c.table);
        EXPECT_EQ(node->varying_variable.value_or(""), c.varying);
        EXPECT_EQ(node->has_metadata("is_search_all"), c.all);
        std::vector<std::string> conditions;
        for (const auto& when : node->when_clauses) conditions.push_back(when.condition);
        EXPECT_EQ(conditions, c.conditions);
        // A missing AT END clause counts as 0, the same as a clause with no statements.
        EXPECT_EQ(node->at_end_clause() ? node->at_end_clause()->size() : 0u, c.at_end);
        EXPECT_EQ(parsed.next(), c.next);
    }
}

TEST(SearchParser, ABodyThatEndsTheSentenceEndsTheSearch) {
    // GO TO takes the period: the paragraph name after it is no part of the SEARCH.
    for (const char* source : {"SEARCH T WHEN X = 1 GO TO P. NEXT-PARA.", "SEARCH T AT END GO TO P. NEXT-PARA."}) {
        SCOPED_TRACE(source);
        ParsedStatement parsed(source);
        ASSERT_TRUE(parsed.as<SearchStatement>());
        EXPECT_EQ(parsed.next(), "NEXT-PARA");
    }
}

TEST(SearchParser, CommasSeparateTheStatementsOfAWhenBody) {
    ParsedStatement parsed("SEARCH T WHEN X = 1 PERFORM P3, GO TO P4, MOVE 1 TO A. STOP");
    auto node = parsed.as<SearchStatement>();
    ASSERT_TRUE(node);
    ASSERT_EQ(node->when_clauses.size(), 1u);
    EXPECT_EQ(node->when_clauses[0].statements.size(), 3u);
    EXPECT_EQ(parsed.next(), "STOP");
}

// Appending the second AT END body to the first would give 3 statements and keeping the first
// would give 1; the expected 2 are MOVE 2 and MOVE 3.
TEST(SearchParser, WhenBodiesAndALaterAtEndReplaceTheEarlier) {
    ParsedStatement parsed("SEARCH T AT END MOVE 1 TO A AT END MOVE 2 TO B MOVE 3 TO C WHEN X = 1 MOVE 4 TO D END-SEARCH.");
    auto node = parsed.as<SearchStatement>();
    ASSERT_TRUE(node && node->at_end_clause());
    EXPECT_EQ(node->at_end_clause()->size(), 2u);
    ASSERT_EQ(node->when_clauses.size(), 1u);
    EXPECT_EQ(class_names(node->when_clauses[0].statements), Names{"MoveStatement"});
}

}  // namespace
}  // namespace ferrowick::parsers::statements
