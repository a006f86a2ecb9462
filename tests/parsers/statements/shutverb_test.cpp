/*
 * Checks that CLOSE statements yield the right files, each with its own flags, and that the parser
 * stops at the right token. A table drives one parameterised test that lexes, asks for a match,
 * parses and compares file by file. The flag sets the rows need are named constants, and a
 * separate test covers a paragraph name that follows a missing period.
 */
#include "ferrowick/parsers/statements/shutverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/io.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::CloseFlags;
using models::statements::IOCloseStatement;
using testkit::Harness;
using testkit::lex;
using testkit::next_value;

struct CloseCase {
    const char* source;
    std::vector<std::pair<std::string, CloseFlags>> files;
    const char* left;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class CloseParse : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseParse, FilesAndFlags) {
    const CloseCase& c = GetParam();
    Harness<CloseStatementParser> h(lex(c.source));
    CloseStatementParser parser;
    ASSERT_TRUE(parser.matches(h.stream));
    auto stmt = std::dynamic_pointer_cast<IOCloseStatement>(parser.parse(h.stream));
    ASSERT_NE(stmt, nullptr);
    // The loop indexes both vectors by the expected size, so a different number of files must stop
    // the test before any element is read.
    ASSERT_EQ(stmt->files.size(), c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(stmt->files[i].file_name, c.files[i].first) << i;
        EXPECT_EQ(stmt->files[i].flags, c.files[i].second) << i;
    }
    EXPECT_EQ(next_value(h.stream), c.left);
}

// Designated initialisers set the named flag and leave the others at their defaults, so comparing
// with one of these also proves that no other flag was set.
constexpr CloseFlags NONE{};
constexpr CloseFlags REEL{.reel = true};
constexpr CloseFlags UNIT{.unit = true};
constexpr CloseFlags NO_REWIND{.no_rewind = true};
constexpr CloseFlags LOCK{.with_lock = true};

// Flags add up for one file and start afresh for the next. WITH NO already sets no_rewind without
// the word REWIND, whereas WITH alone sets nothing. A literal is not a file name: it ends the list
// and stays in the stream.
INSTANTIATE_TEST_SUITE_P(
    Forms, CloseParse,
    ::testing::Values(CloseCase{"CLOSE. X", {}, "X"}, CloseCase{"CLOSE F1. X", {{"F1", NONE}}, "X"},
                      CloseCase{"CLOSE F1 F2 WITH LOCK.", {{"F1", NONE}, {"F2", LOCK}}, ""},
                      CloseCase{"CLOSE F1 REEL F2 UNIT", {{"F1", REEL}, {"F2", UNIT}}, ""},
                      CloseCase{"CLOSE F1 REEL UNIT WITH LOCK WITH NO REWIND.",
                                {{"F1", CloseFlags{.reel = true, .unit = true, .no_rewind = true, .with_lock = true}}},
                                ""},
                      CloseCase{"CLOSE F1 WITH NO.", {{"F1", NO_REWIND}}, ""},
                      CloseCase{"CLOSE F1 WITH.", {{"F1", NONE}}, ""},
                      CloseCase{"close f1 with no rewind.", {{"f1", NO_REWIND}}, ""},
                      // Commas separate the files.
                      CloseCase{"CLOSE F1, F2 WITH LOCK, F3.", {{"F1", NONE}, {"F2", LOCK}, {"F3", NONE}}, ""},
                      CloseCase{"CLOSE F1 DISPLAY X", {{"F1", NONE}}, "DISPLAY"},
                      CloseCase{"CLOSE 'F1'.", {}, "F1"},
                      // WITH is optional; FOR REMOVAL after REEL or UNIT is read
                      CloseCase{"CLOSE F1 LOCK F2 NO REWIND F3 UNIT FOR REMOVAL. X",
                                {{"F1", LOCK}, {"F2", NO_REWIND}, {"F3", UNIT}}, "X"}));

TEST(CloseParse, ParagraphNameAfterAMissingPeriod) {
    Harness<CloseStatementParser> h(lex("CLOSE F1\nNEXT-PARA.\n"));
    auto stmt = std::dynamic_pointer_cast<IOCloseStatement>(CloseStatementParser().parse(h.stream));
    // The node offers the names as a plain list too, next to the files entries that carry the
    // flags.
    EXPECT_EQ(stmt->file_names, std::vector<std::string>{"F1"});
    EXPECT_EQ(next_value(h.stream), "NEXT-PARA");
    EXPECT_EQ(h.host.warnings.size(), 1U);
}

}  // namespace
}  // namespace ferrowick::parsers::statements
