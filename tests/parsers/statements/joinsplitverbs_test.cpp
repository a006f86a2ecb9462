/*
 * Checks the parsers for STRING and UNSTRING: operands, delimiters, receiving fields, pointer,
 * tally and overflow bodies. Two parameterized tests compare whole statements, and separate tests
 * cover the pairing of delimiters with operands, the end of an overflow body and the stop before a
 * paragraph name. The harness holds the token stream, the parser registry and the host that
 * collects warnings. It is set up with the DISPLAY parser as well, because the overflow bodies in
 * these sources consist of DISPLAY statements. The leftover token is read after the parse to show
 * where the statement ended.
 */
#include "ferrowick/parsers/statements/joinsplitverbs.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::StringStatement;
using models::statements::UnstringStatement;
using models::statements::UnstringTarget;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;

using StringHarness = Harness<StringStatementParser, UnstringStatementParser, DisplayStatementParser>;

// A null clause counts as 0, so a case cannot tell an absent overflow phrase from one with an
// empty body.
std::size_t clause_size(const models::NodeList* clause) { return clause == nullptr ? 0 : clause->size(); }

struct StringCase {
    const char* source;
    std::vector<std::string> operands;
    // One entry for each DELIMITED BY phrase, not one for each operand.
    std::vector<std::string> delimiters;
    std::optional<std::string> into;
    std::optional<std::string> pointer;
    // Number of statements in the body, not whether the phrase was written.
    std::size_t on_overflow;
    std::size_t not_on_overflow;
    const char* left;  // value of the token the statement leaves next
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class StringParse : public ::testing::TestWithParam<StringCase> {};

// Operands are copied out of the source records so that they can be compared as one list. Which
// delimiter belongs to which operand is checked in a separate test.
TEST_P(StringParse, RecordsPhrasesInSourceOrder) {
    const StringCase& c = GetParam();
    StringHarness h(lex(c.source));
    StringStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    auto stmt = std::dynamic_pointer_cast<StringStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    std::vector<std::string> operands;
    for (const auto& source : stmt->sources) operands.push_back(source.value);
    EXPECT_EQ(operands, c.operands);
    EXPECT_EQ(stmt->delimiters, c.delimiters);
    EXPECT_EQ(stmt->into_target, c.into);
    EXPECT_EQ(stmt->pointer_variable, c.pointer);
    EXPECT_EQ(clause_size(stmt->on_overflow()), c.on_overflow);
    EXPECT_EQ(clause_size(stmt->not_on_overflow()), c.not_on_overflow);
    EXPECT_EQ(next_value(h.stream), c.left);
    // Even the incomplete statements in the table must pass without a warning.
    EXPECT_TRUE(h.host.warnings.empty());
}

// A literal keeps double quotes in its value, which tells it from a data name. A subscripted
// reference is rebuilt with a space between its tokens, as in WS-D ( 1 , 2 ), whereas OF GRP is
// dropped. ON is optional before OVERFLOW. In DELIMITED BY INTO T the word INTO is taken as the
// delimiter, so T becomes a second operand and no target is set. In DELIMITED SIZE the missing BY
// makes SIZE an operand.
INSTANTIATE_TEST_SUITE_P(
    Forms, StringParse,
    ::testing::Values(
        StringCase{"STRING A DELIMITED BY SIZE INTO T. X", {"A"}, {"SIZE"}, "T", {}, 0, 0, "X"},
        StringCase{"STRING A B DELIMITED BY D1 C DELIMITED BY SIZE INTO T WITH POINTER P.",
                   {"A", "B", "C"}, {"D1", "SIZE"}, "T", "P", 0, 0, ""},
        StringCase{"string a delimited by size into t.", {"a"}, {"size"}, "t", {}, 0, 0, ""},
        // Figurative constants and level-number-like numbers are operands.
        StringCase{"STRING ZERO 05 SPACES DELIMITED BY SPACE INTO T.", {"ZERO", "05", "SPACES"}, {"SPACE"}, "T", {},
                   0, 0, ""},
        // Subscripted references stay whole; qualifiers are consumed.
        StringCase{"STRING WS-A(I) WS-B OF GRP DELIMITED BY WS-D(1, 2) INTO WS-T(K) .",
                   {"WS-A ( I )", "WS-B"}, {"WS-D ( 1 , 2 )"}, "WS-T ( K )", {}, 0, 0, ""},
        StringCase{"STRING 'AB' DELIMITED BY ',' INTO T.", {"\"AB\""}, {"\",\""}, "T", {}, 0, 0, ""},
        StringCase{"STRING A INTO T ON OVERFLOW DISPLAY X NOT ON OVERFLOW DISPLAY Y END-STRING. Z",
                   {"A"}, {}, "T", {}, 1, 1, "Z"},
        StringCase{"STRING A INTO T OVERFLOW DISPLAY X NOT OVERFLOW DISPLAY Y.", {"A"}, {}, "T", {}, 1, 1, ""},
        StringCase{"STRING A INTO T ON OVERFLOW END-STRING.", {"A"}, {}, "T", {}, 0, 0, ""},
        // END-STRING without a period: nothing after it is taken.
        StringCase{"STRING A INTO T END-STRING DISPLAY X", {"A"}, {}, "T", {}, 0, 0, "DISPLAY"},
        // A verb ends the statement without a period.
        StringCase{"STRING A DELIMITED BY SIZE INTO T MOVE A TO B", {"A"}, {"SIZE"}, "T", {}, 0, 0, "MOVE"},
        // Missing pieces: the keyword is dropped, the next token read again.
        StringCase{"STRING A DELIMITED BY INTO T.", {"A", "T"}, {"INTO"}, {}, {}, 0, 0, ""},
        StringCase{"STRING A DELIMITED SIZE INTO T.", {"A", "SIZE"}, {}, "T", {}, 0, 0, ""},
        StringCase{"STRING A INTO.", {"A"}, {}, {}, {}, 0, 0, ""},
        StringCase{"STRING", {}, {}, {}, {}, 0, 0, ""}));

// A delimiter applies backwards to the operands that have none yet: A and B wait for D1, then C
// alone gets SIZE.
TEST(StringParse, DelimiterPairsWithEveryOperandSinceThePreviousOne) {
    StringHarness h(lex("STRING A B DELIMITED BY D1 C DELIMITED BY SIZE INTO T."));
    auto stmt = std::dynamic_pointer_cast<StringStatement>(StringStatementParser().parse(h.stream));
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(stmt->sources.size(), 3U);
    EXPECT_EQ(stmt->sources[0].delimiter, "D1");
    EXPECT_EQ(stmt->sources[1].delimiter, "D1");
    EXPECT_EQ(stmt->sources[2].delimiter, "SIZE");
}

TEST(StringParse, AnOverflowBodyEndsWithTheSentence) {
    // The nested DISPLAY consumes the period: the sentences after it belong to no body.
    const char* sources[] = {"STRING A INTO T ON OVERFLOW DISPLAY X.\n DISPLAY Y.\nNEXT-PARA.\n",
                             "STRING A INTO T NOT ON OVERFLOW DISPLAY X.\n DISPLAY Y.\nNEXT-PARA.\n",
                             "UNSTRING S INTO A ON OVERFLOW DISPLAY X.\n DISPLAY Y.\nNEXT-PARA.\n"};
    for (const char* source : sources) {
        StringHarness h(lex(source));
        // The parser is looked up in the registry because the sources mix STRING and UNSTRING. The
        // common base class is enough, since it offers both overflow clauses.
        auto stmt = std::dynamic_pointer_cast<models::statements::CobolStatement>(
            h.registry->find_parser(h.stream)->parse(h.stream));
        // Each source has just one of the two phrases, so whichever clause is present is the body
        // to count.
        const models::NodeList* body = stmt->on_overflow() ? stmt->on_overflow() : stmt->not_on_overflow();
        EXPECT_EQ(clause_size(body), 1U) << source;
        // This is the second DISPLAY. If the body ran on past the period, it would be swallowed
        // and the count above would be 2.
        EXPECT_EQ(next_value(h.stream), "DISPLAY") << source;
        EXPECT_TRUE(h.host.warnings.empty()) << source;
    }
}

// No period ends this STRING, so the name on the next line has to do it. The parser leaves that
// name in place and records one warning.
TEST(StringParse, StopsBeforeAParagraphNameWithTheWarning) {
    StringHarness h(lex("STRING A INTO T\nNEXT-PARA.\n DISPLAY X."));
    StringStatementParser().parse(h.stream);
    EXPECT_EQ(next_value(h.stream), "NEXT-PARA");
    EXPECT_EQ(h.host.warnings.size(), 1U);
}

struct UnstringCase {
    const char* source;
    std::optional<std::string> source_field;
    std::vector<std::string> delimiters;
    // A target carries its name, its DELIMITER IN field and its COUNT IN field, the last two
    // optional.
    std::vector<UnstringTarget> targets;
    std::optional<std::string> pointer;
    std::optional<std::string> tally;
    std::size_t on_overflow;
    const char* left;
};

void PrintTo(const UnstringCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class UnstringParse : public ::testing::TestWithParam<UnstringCase> {};

// Whole target records are compared, so a DELIMITER or COUNT field attached to the wrong target
// fails the case.
TEST_P(UnstringParse, RecordsEveryReceivingField) {
    const UnstringCase& c = GetParam();
    StringHarness h(lex(c.source));
    UnstringStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    auto stmt = std::dynamic_pointer_cast<UnstringStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->source, c.source_field);
    EXPECT_EQ(stmt->delimiters, c.delimiters);
    EXPECT_EQ(stmt->into_targets, c.targets);
    EXPECT_EQ(stmt->pointer_variable, c.pointer);
    EXPECT_EQ(stmt->tallying_variable, c.tally);
    EXPECT_EQ(clause_size(stmt->on_overflow()), c.on_overflow);
    EXPECT_EQ(next_value(h.stream), c.left);
}

// ALL before a delimiter is dropped, so ALL D1 OR D2 gives D1 and D2. In that case A receives DA
// and CA, while B has only a count field, CB. IN may be missing after DELIMITER and COUNT, but
// TALLYING without IN sets no variable, and DELIMITED without BY records no delimiter. An OR with
// nothing after it adds nothing. With no target after INTO, the WITH POINTER phrase is still
// recognised.
INSTANTIATE_TEST_SUITE_P(
    Forms, UnstringParse,
    ::testing::Values(
        UnstringCase{"UNSTRING S DELIMITED BY D1 INTO A B.", "S", {"D1"}, {{"A", {}, {}}, {"B", {}, {}}}, {}, {}, 0,
                     ""},
        UnstringCase{"UNSTRING S DELIMITED BY ALL D1 OR D2 INTO A DELIMITER IN DA COUNT IN CA, B COUNT IN CB "
                     "WITH POINTER P TALLYING IN T ON OVERFLOW DISPLAY X END-UNSTRING. Z",
                     "S", {"D1", "D2"}, {{"A", "DA", "CA"}, {"B", {}, "CB"}}, "P", "T", 1, "Z"},
        // Figurative delimiters, and subscripted source, targets and fields.
        UnstringCase{"UNSTRING WS-S(1) DELIMITED BY SPACE OR ALL ',' INTO A(1) B(I) COUNT C(I) WS-C.",
                     "WS-S ( 1 )", {"SPACE", "\",\""},
                     {{"A ( 1 )", {}, {}}, {"B ( I )", {}, "C ( I )"}, {"WS-C", {}, {}}}, {}, {}, 0, ""},
        UnstringCase{"unstring s delimited d into a delimiter da.", "s", {}, {{"a", "da", {}}}, {}, {}, 0, ""},
        // A field before the first target belongs to it; a repeated field keeps the later one.
        UnstringCase{"UNSTRING S INTO DELIMITER IN DA A B.", "S", {}, {{"A", "DA", {}}, {"B", {}, {}}}, {}, {}, 0,
                     ""},
        UnstringCase{"UNSTRING S INTO A DELIMITER IN D1 DELIMITER IN D2.", "S", {}, {{"A", "D2", {}}}, {}, {}, 0, ""},
        UnstringCase{"UNSTRING S DELIMITED BY D1 OR.", "S", {"D1"}, {}, {}, {}, 0, ""},
        UnstringCase{"UNSTRING S INTO WITH POINTER P.", "S", {}, {}, "P", {}, 0, ""},
        UnstringCase{"UNSTRING S INTO A TALLYING T.", "S", {}, {{"A", {}, {}}}, {}, {}, 0, ""},
        UnstringCase{"UNSTRING S INTO A MOVE X TO Y", "S", {}, {{"A", {}, {}}}, {}, {}, 0, "MOVE"},
        // The source is the token after the verb, whatever it is.
        UnstringCase{"UNSTRING DELIMITED BY D INTO A.", "DELIMITED", {}, {{"A", {}, {}}}, {}, {}, 0, ""},
        // OVERFLOW without ON is a receiving field here; the verb after it ends the statement.
        UnstringCase{"UNSTRING S INTO A OVERFLOW DISPLAY X", "S", {}, {{"A", {}, {}}, {"OVERFLOW", {}, {}}}, {}, {},
                     0, "DISPLAY"},
        UnstringCase{"UNSTRING.", {}, {}, {}, {}, {}, 0, ""}));

}  // namespace
}  // namespace ferrowick::parsers::statements
