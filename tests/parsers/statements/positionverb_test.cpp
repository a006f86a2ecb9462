/*
 * Parses START statements and checks how the KEY phrase is split into a relation and a key name,
 * along with the file name, the INVALID KEY body and the token left next. A single parameterized
 * test runs every row, using a harness that also knows DISPLAY.
 */
#include "ferrowick/parsers/statements/positionverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::IOStartStatement;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;

struct StartCase {
    const char* source;
    std::optional<std::string> file;
    std::optional<std::string> condition;
    std::optional<std::string> key;
    // Number of statements in the INVALID KEY body; a missing clause and an empty one both count
    // as 0.
    std::size_t invalid_key;
    const char* left;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class StartParse : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartParse, KeyRelations) {
    const StartCase& c = GetParam();
    // DisplayStatementParser is listed because the INVALID KEY bodies in the table contain DISPLAY
    // statements, which are parsed as statements of their own.
    Harness<StartStatementParser, DisplayStatementParser> h(lex(c.source));
    StartStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    auto stmt = std::dynamic_pointer_cast<IOStartStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->file_name, c.file);
    EXPECT_EQ(stmt->key_condition, c.condition);
    EXPECT_EQ(stmt->key_name, c.key);
    const models::NodeList* body = stmt->invalid_key_clause();
    // The clause accessor may return null, so the size is read only after that test.
    EXPECT_EQ(body == nullptr ? 0 : body->size(), c.invalid_key);
    EXPECT_EQ(next_value(h.stream), c.left);
}

// The relation keeps its words as written, in upper case, so THAN and TO appear only if present.
// EQUALS stays as it is when alone but becomes EQUAL after OR. In "GREATER THAN OR K1" the stray
// OR is dropped and K1 is the key; after EQUAL, OR is not accepted, so the key stays unset and OR
// is next. END-START is not mistaken for a key name. A NOT INVALID KEY body does not add to the
// count, which stays 1.
INSTANTIATE_TEST_SUITE_P(
    Relations, StartParse,
    ::testing::Values(
        StartCase{"START.", {}, {}, {}, 0, "."},
        StartCase{"START F1. X", "F1", {}, {}, 0, "X"},
        StartCase{"START F1 KEY IS EQUAL TO K1 INVALID KEY DISPLAY E END-START. X", "F1", "EQUAL TO", "K1", 1, "X"},
        StartCase{"START F1 KEY EQUALS K1.", "F1", "EQUALS", "K1", 0, ""},
        StartCase{"start f1 key is greater than k1.", "f1", "GREATER THAN", "k1", 0, ""},
        StartCase{"START F1 KEY IS NOT LESS THAN K1.", "F1", "NOT LESS THAN", "K1", 0, ""},
        StartCase{"START F1 KEY NOT LESS K1.", "F1", "NOT LESS", "K1", 0, ""},
        StartCase{"START F1 KEY IS GREATER THAN OR EQUAL TO K1.", "F1", "GREATER THAN OR EQUAL TO", "K1", 0, ""},
        StartCase{"START F1 KEY IS GREATER THAN OR EQUALS K1.", "F1", "GREATER THAN OR EQUAL", "K1", 0, ""},
        StartCase{"START F1 KEY IS GREATER THAN OR K1.", "F1", "GREATER THAN", "K1", 0, ""},
        StartCase{"START F1 KEY IS GREATER OR EQUAL TO K1.", "F1", "GREATER OR EQUAL TO", "K1", 0, ""},
        StartCase{"START F1 KEY LESS OR EQUAL K1.", "F1", "LESS OR EQUAL", "K1", 0, ""},
        StartCase{"START F1 KEY IS EQUAL OR K1.", "F1", "EQUAL", {}, 0, "OR"},
        StartCase{"START F1 KEY IS K1.", "F1", {}, "K1", 0, ""},
        StartCase{"START F1 KEY IS NOT K1.", "F1", "NOT", "K1", 0, ""},
        StartCase{"START F1 KEY IS TO K1.", "F1", "TO", "K1", 0, ""},
        StartCase{"START F1 KEY = K1.", "F1", "=", "K1", 0, ""},
        StartCase{"START F1 KEY >= K1 INVALID KEY DISPLAY E NOT INVALID KEY DISPLAY F.", "F1", ">=", "K1", 1, ""},
        StartCase{"START F1 KEY IS NOT < K1.", "F1", "NOT <", "K1", 0, ""},
        StartCase{"START F1 KEY IS > K1.", "F1", ">", "K1", 0, ""},
        StartCase{"START F1 KEY IS EQUAL END-START.", "F1", "EQUAL", {}, 0, ""},
        StartCase{"START F1 KEY IS EQUAL K1 OF REC IN FILE-REC INVALID KEY DISPLAY E.", "F1", "EQUAL", "K1", 1, ""},
        StartCase{"START F1 KEY IS EQUAL K1 (2) OF REC. X", "F1", "EQUAL", "K1", 0, "X"},
        StartCase{"START F1 INVALID KEY DISPLAY E.", "F1", {}, {}, 1, ""}));

}  // namespace
}  // namespace ferrowick::parsers::statements
