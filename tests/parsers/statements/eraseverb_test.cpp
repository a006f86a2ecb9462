/*
 * Checks the DELETE parser on a table of inputs: the file name, the number of statements in the
 * INVALID KEY and NOT INVALID KEY bodies, and the token left over. The parser is called directly,
 * first matches and then parse, on a stream whose harness also knows DISPLAY, the verb used in the
 * bodies.
 */
#include "ferrowick/parsers/statements/eraseverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::IODeleteStatement;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;

struct DeleteCase {
    const char* source;
    std::optional<std::string> file;
    std::size_t invalid_key;
    std::size_t not_invalid_key;
    const char* left;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class DeleteParse : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteParse, FileAndInvalidKeyBodies) {
    const DeleteCase& c = GetParam();
    Harness<DeleteStatementParser, DisplayStatementParser> h(lex(c.source));
    DeleteStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    // The cast gives null for any other node type as well as for a null result.
    auto stmt = std::dynamic_pointer_cast<IODeleteStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->file_name, c.file);
    // An absent phrase counts as zero, the same as an empty body.
    auto size = [](const models::NodeList* body) { return body == nullptr ? 0 : body->size(); };
    EXPECT_EQ(size(stmt->invalid_key_clause()), c.invalid_key);
    EXPECT_EQ(size(stmt->not_invalid_key_clause()), c.not_invalid_key);
    EXPECT_EQ(next_value(h.stream), c.left);
}

// Without a usable file name nothing after DELETE is consumed: the period or the literal 'F1' is
// still next. With a name, the closing period is consumed.
INSTANTIATE_TEST_SUITE_P(
    Forms, DeleteParse,
    ::testing::Values(DeleteCase{"DELETE.", {}, 0, 0, "."}, DeleteCase{"DELETE 'F1'.", {}, 0, 0, "F1"},
                      DeleteCase{"DELETE F1. X", "F1", 0, 0, "X"}, DeleteCase{"DELETE F1 RECORD. X", "F1", 0, 0, "X"},
                      DeleteCase{"delete f1 record.", "f1", 0, 0, ""},
                      DeleteCase{"DELETE F1 RECORD INVALID KEY DISPLAY A NOT INVALID KEY DISPLAY B END-DELETE. X",
                                 "F1", 1, 1, "X"},
                      DeleteCase{"DELETE F1 INVALID KEY DISPLAY A.", "F1", 1, 0, ""},
                      DeleteCase{"DELETE F1 DISPLAY A", "F1", 0, 0, "DISPLAY"}));

}  // namespace
}  // namespace ferrowick::parsers::statements
