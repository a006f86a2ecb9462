/*
 * Checks how one SELECT entry is read from tokens into an ordered JSON map, and how that map is
 * then turned into a typed SelectStatement node. Most tests lex a source string, run
 * parse_select_statement and compare the map as text, so the order of the keys counts as well as
 * their values. They also look at the next unread token, because the callers depend on where an
 * entry ends. Words the reader drops are reported through the host of its owner, which a recording
 * host captures here. The last two tests cover the step from map to node, including maps with
 * absent, null or empty values.
 */
#include "ferrowick/parsers/divisions/fileassign.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/json.h"
#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::lex;
using testkit::next_value;
using testkit::RecordingHost;
using testkit::stream_of;
using testkit::tok;

// An owner whose host records the warnings.
struct TestOwner : IEnvironmentOwner {
    core::IHostParser* host() const override { return &recorder; }
    // Mutable because host() is const yet returns a non-const pointer through which the warnings
    // are written.
    mutable RecordingHost recorder;
};

// The SELECT map of `source` without its "location", as JSON text.
std::string select_text(const SelectClauseParser& parser, std::string_view source, std::string* left = nullptr) {
    TokenStream stream = lex(source);
    std::optional<Json> map = parser.parse_select_statement(stream);
    // Read before the check for a missing map, so refused input also shows its unread word: "ECTX
    // F." gives "null" and leaves ECTX.
    if (left != nullptr) *left = next_value(stream);
    // The text "null" stands for an entry that was not recognised, which keeps the result a plain
    // string for the comparisons.
    if (!map) return "null";
    // Positions would differ with the layout of each source string; they are checked on the node
    // instead.
    map->erase("location");
    return support::dumps(*map);
}

// One row of the clause table: the source, the tail of the map it must give and the token left
// after it.
struct SelectCase {
    const char* source;
    const char* expected;  // the map after "type", "file_name", "is_optional"
    const char* left;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectCase. A failing row is then shown by its source text.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class SelectClauses : public ::testing::TestWithParam<SelectCase> {};

// Runs once for each row below and compares text, so a key written in another order fails even
// when its value is right.
TEST_P(SelectClauses, MapKeysInTheOrderSet) {
    const SelectCase& c = GetParam();
    TestOwner owner;
    SelectClauseParser parser(&owner);
    std::string left;
    std::string text = select_text(parser, c.source, &left);
    // An ASSERT, since the cut below needs a real map: for the text "null" the search would find
    // nothing and substr would throw.
    ASSERT_TRUE(text.starts_with("{\"type\": \"SELECT\", ")) << text;
    // Cuts off the type and file name, so a row states only what its clauses add. For "SELECT F
    // ASSIGN TO." the full map ends in `"file_name": "F", "is_optional": false}` and the compared
    // part is `, "is_optional": false}`.
    EXPECT_EQ(text.substr(text.find(", \"is_optional\": ")), c.expected);
    EXPECT_EQ(left, c.left);
    // Every row must be silent, even ORGANIZATION IS FOO, which adds no key. ACCESS MODE IS FOO,
    // in the test after the table, is reported.
    EXPECT_TRUE(owner.recorder.warnings.empty()) << owner.recorder.warnings.front();
}

// The prefix registers the suite as Clauses/SelectClauses, apart from the plain SelectClauses
// tests below. In the ASSIGN rows the device is a separate, upper-case value: UT-S-INFILE gives
// UT-S and sysprint gives SYSPRINT, while assign_to keeps the source spelling. S-INFILE, a literal
// and a list of names give no device key. A literal target keeps its quotes, as double quotes, but
// a padding character loses them. Several targets are joined by single spaces, and a repeated
// ASSIGN replaces the earlier one. SHARING values are normalised: READ becomes READ ONLY and ALL
// OTHER becomes ALL.
INSTANTIATE_TEST_SUITE_P(
    Clauses, SelectClauses,
    ::testing::Values(
        SelectCase{"SELECT OPTIONAL IN-FILE ASSIGN TO UT-S-INFILE. X",
                   ", \"is_optional\": true, \"assign_to\": \"UT-S-INFILE\", \"assign_device\": \"UT-S\"}", "X"},
        SelectCase{"SELECT F ASSIGN TO DISK.", ", \"is_optional\": false, \"assign_to\": \"DISK\", \"assign_device\": \"DISK\"}", ""},
        SelectCase{"SELECT F ASSIGN TO sysprint.",
                   ", \"is_optional\": false, \"assign_to\": \"sysprint\", \"assign_device\": \"SYSPRINT\"}", ""},
        SelectCase{"SELECT F ASSIGN S-INFILE.", ", \"is_optional\": false, \"assign_to\": \"S-INFILE\"}", ""},
        SelectCase{"SELECT F ASSIGN TO 'data.txt'.", ", \"is_optional\": false, \"assign_to\": \"\\\"data.txt\\\"\"}", ""},
        SelectCase{"SELECT F ASSIGN TO A B C ORGANIZATION IS INDEXED.",
                   ", \"is_optional\": false, \"assign_to\": \"A B C\", \"organization\": \"INDEXED\"}", ""},
        SelectCase{"SELECT F ASSIGN TO.", ", \"is_optional\": false}", ""},
        SelectCase{"SELECT F ORGANIZATION IS LINE SEQUENTIAL ACCESS MODE IS DYNAMIC.",
                   ", \"is_optional\": false, \"organization\": \"LINE SEQUENTIAL\", \"access_mode\": \"DYNAMIC\"}", ""},
        SelectCase{"SELECT F ORGANIZATION LINE ACCESS RANDOM.",
                   ", \"is_optional\": false, \"organization\": \"LINE\", \"access_mode\": \"RANDOM\"}", ""},
        SelectCase{"SELECT F ORGANIZATION IS FOO.", ", \"is_optional\": false}", ""},
        SelectCase{"SELECT F RECORD KEY IS Cust-Id RELATIVE KEY IS R-K.",
                   ", \"is_optional\": false, \"record_key\": \"Cust-Id\", \"relative_key\": \"R-K\"}", ""},
        SelectCase{"SELECT F RECORD DELIMITER IS STANDARD-1.",
                   ", \"is_optional\": false, \"record_delimiter\": \"STANDARD-1\"}", ""},
        SelectCase{"SELECT F FILE STATUS IS WS-STAT WS-VSAM-STAT.",
                   ", \"is_optional\": false, \"file_status\": \"WS-STAT\", \"file_status_vsam\": \"WS-VSAM-STAT\"}", ""},
        SelectCase{"SELECT F STATUS IS WS-STAT.", ", \"is_optional\": false, \"file_status\": \"WS-STAT\"}", ""},
        // Separator commas and semicolons are passed over like spaces.
        SelectCase{"SELECT F; ASSIGN TO A, B; FILE STATUS IS S1, S2.",
                   ", \"is_optional\": false, \"assign_to\": \"A B\", \"file_status\": \"S1\", \"file_status_vsam\": \"S2\"}",
                   ""},
        SelectCase{"SELECT F FILE STATUS IS WS-STAT ACCESS SEQUENTIAL.",
                   ", \"is_optional\": false, \"file_status\": \"WS-STAT\", \"access_mode\": \"SEQUENTIAL\"}", ""},
        SelectCase{"SELECT F ALTERNATE RECORD KEY IS K1 WITH DUPLICATES ALTERNATE KEY DUPLICATES-KEY DUPLICATES "
                   "ALTERNATE K3.",
                   ", \"is_optional\": false, \"alternate_keys\": [{\"key\": \"K1\", \"duplicates_allowed\": true, "
                   "\"password\": null}, {\"key\": \"DUPLICATES-KEY\", \"duplicates_allowed\": true, \"password\": "
                   "null}, {\"key\": \"K3\", \"duplicates_allowed\": false, \"password\": null}]}",
                   ""},
        // Qualified keys are kept unqualified; the phrases after the qualifiers are read.
        SelectCase{"SELECT F RECORD KEY IS K1 IN AREA-1 ALTERNATE RECORD KEY IS K2 OF REC OF FD1 WITH DUPLICATES.",
                   ", \"is_optional\": false, \"record_key\": \"K1\", \"alternate_keys\": [{\"key\": \"K2\", "
                   "\"duplicates_allowed\": true, \"password\": null}]}",
                   ""},
        SelectCase{"SELECT F RESERVE 2 AREAS PADDING CHARACTER IS '*'.",
                   ", \"is_optional\": false, \"reserve_areas\": 2, \"padding_character\": \"*\"}", ""},
        SelectCase{"SELECT F RESERVE TWO AREAS.", ", \"is_optional\": false, \"reserve_areas\": \"TWO\"}", ""},
        // Forty digits do not read as an integer: the text is kept.
        SelectCase{"SELECT F RESERVE 1234567890123456789012345678901234567890 AREA.",
                   ", \"is_optional\": false, \"reserve_areas\": \"1234567890123456789012345678901234567890\"}", ""},
        SelectCase{"SELECT F SHARING WITH NO OTHER.", ", \"is_optional\": false, \"sharing_mode\": \"NO OTHER\"}", ""},
        SelectCase{"SELECT F SHARING READ.", ", \"is_optional\": false, \"sharing_mode\": \"READ ONLY\"}", ""},
        SelectCase{"SELECT F SHARING ALL OTHER.", ", \"is_optional\": false, \"sharing_mode\": \"ALL\"}", ""},
        SelectCase{"SELECT F LOCK MODE IS AUTOMATIC WITH LOCK ON MULTIPLE RECORDS.",
                   ", \"is_optional\": false, \"lock_mode\": \"AUTOMATIC\", \"lock_on\": \"MULTIPLE RECORDS\"}", ""},
        SelectCase{"SELECT F LOCK MODE IS EXCLUSIVE WITH ROLLBACK.",
                   ", \"is_optional\": false, \"lock_mode\": \"EXCLUSIVE\", \"lock_with_rollback\": true}", ""},
        SelectCase{"SELECT F PASSWORD IS PW-FIELD.", ", \"is_optional\": false, \"password\": \"PW-FIELD\"}", ""},
        SelectCase{"SELECT F ASSIGN TO X ASSIGN TO Y.", ", \"is_optional\": false, \"assign_to\": \"Y\"}", ""},
        // A period is never a name: the entry ends there.
        SelectCase{"SELECT F RECORD KEY IS. X", ", \"is_optional\": false}", "X"},
        SelectCase{"SELECT F FILE STATUS. X", ", \"is_optional\": false}", "X"},
        SelectCase{"SELECT F ORGANIZATION IS. X", ", \"is_optional\": false}", "X"},
        // A missing period: the entry ends before the next division header.
        SelectCase{"SELECT F ASSIGN TO X\nDATA DIVISION.", ", \"is_optional\": false, \"assign_to\": \"X\"}", "DATA"}));

// A dropped word must not end the entry: ASSIGN is still read after NOTE. Each warning carries the
// line of the dropped token and the file name read so far.
TEST(SelectClauses, DroppedTokensAreWarnedThroughTheOwnersHost) {
    TestOwner owner;
    SelectClauseParser parser(&owner);
    EXPECT_EQ(select_text(parser, "SELECT IN-FILE\n NOTE ASSIGN TO X\n ACCESS MODE IS FOO."),
              "{\"type\": \"SELECT\", \"file_name\": \"IN-FILE\", \"is_optional\": false, \"assign_to\": \"X\"}");
    EXPECT_EQ(owner.recorder.warnings,
              (std::vector<std::string>{"Unparsed token 'NOTE' at line 2 in SELECT IN-FILE skipped: clause not fully "
                                        "supported; content dropped from the AST",
                                        "Unparsed token 'FOO' at line 3 in SELECT IN-FILE skipped: clause not fully "
                                        "supported; content dropped from the AST"}));

    // Line 0 gives no line part; without an owner, a host or add_warning nothing is reported.
    Token at_zero = tok(TokenType::IDENTIFIER, " NOTE ", 0, 0);
    // An empty map has no file name, so the message falls back to a question mark.
    parser._warn_dropped_select_token(&at_zero, Json::object());
    EXPECT_EQ(owner.recorder.warnings.back(),
              "Unparsed token 'NOTE' in SELECT ? skipped: clause not fully supported; content dropped from the AST");
    // An owner that has no host to offer.
    struct NoHost : IEnvironmentOwner {
        core::IHostParser* host() const override { return nullptr; }
    } no_host;
    // A host that keeps the inherited behaviour and overrides nothing, so a warning sent to it is
    // not recorded.
    struct Silent : core::IHostParser {};
    struct SilentOwner : IEnvironmentOwner {
        core::IHostParser* host() const override { return &silent; }
        mutable Silent silent;
    } silent_owner;
    // The casts give the list one element type; a null pointer and two unrelated struct pointers
    // would not deduce to a common one.
    for (const IEnvironmentOwner* other : {static_cast<const IEnvironmentOwner*>(nullptr),
                                           static_cast<const IEnvironmentOwner*>(&no_host),
                                           static_cast<const IEnvironmentOwner*>(&silent_owner)}) {
        // The map must come out whole in all three setups, as reporting is optional and reading
        // does not depend on it.
        EXPECT_EQ(select_text(SelectClauseParser(other), "SELECT F NOTE."),
                  "{\"type\": \"SELECT\", \"file_name\": \"F\", \"is_optional\": false}");
    }
}

// ECT and DIRECT open an entry just as SELECT does, but the match is on the whole word: ECTX is
// refused and stays in the stream, so the caller has to step past it. Input that ends before a
// file name gives no map although its words are consumed. A period in that place does give a map,
// with an empty name.
TEST(SelectClauses, WhatBeginsAnEntry) {
    struct Case {
        const char* source;
        const char* result;
        const char* left;
    } cases[] = {
        {"ECT F.", "{\"type\": \"SELECT\", \"file_name\": \"F\", \"is_optional\": false}", ""},
        {"DIRECT F.", "{\"type\": \"SELECT\", \"file_name\": \"F\", \"is_optional\": false}", ""},
        {"ECTX F.", "null", "ECTX"},
        {"SELECT", "null", ""},
        {"SELECT OPTIONAL", "null", ""},
        {"SELECT.", "{\"type\": \"SELECT\", \"file_name\": \"\", \"is_optional\": false}", ""},
    };
    for (const Case& c : cases) {
        std::string left;
        // The parser is built without an owner, so only the result and the stop position are
        // observed here.
        EXPECT_EQ(select_text(SelectClauseParser(), c.source, &left), c.result) << c.source;
        EXPECT_EQ(left, c.left) << c.source;
    }
}

// Inside an open entry SELECT is an ordinary unknown word. SELECT and B are dropped, and the
// second ASSIGN then overwrites X, so the result is one map for A with the target Y.
TEST(SelectClauses, MissingPeriodBeforeTheNextSelect) {
    TestOwner owner;
    EXPECT_EQ(select_text(SelectClauseParser(&owner), "SELECT A ASSIGN TO X\nSELECT B ASSIGN TO Y."),
              "{\"type\": \"SELECT\", \"file_name\": \"A\", \"is_optional\": false, \"assign_to\": \"Y\"}");
    EXPECT_EQ(owner.recorder.warnings.size(), 2U);  // SELECT and B
}

// Takes one entry through both steps, from map to node, and checks that each key lands in its own
// field.
TEST(SelectNode, SettersFollowTheMap) {
    TokenStream stream = lex(
        "SELECT OPTIONAL IN-FILE ASSIGN TO UT-S-INFILE ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC RECORD KEY IS "
        "IN-KEY FILE STATUS IS WS-FS ALTERNATE KEY K2 WITH DUPLICATES RESERVE 3 LOCK MODE MANUAL.");
    SelectClauseParser parser;
    std::optional<Json> map = parser.parse_select_statement(stream);
    // Has to be an ASSERT, because the map is dereferenced next.
    ASSERT_TRUE(map);
    auto node = parser.create_select_statement_node(*map);
    // Comes from the "location" key, which select_text removes in the tests above.
    EXPECT_EQ(node->location, models::SourceLocation(1, 1));
    EXPECT_EQ(node->file_name, "IN-FILE");
    EXPECT_TRUE(node->is_optional);
    EXPECT_EQ(node->assign_to, "UT-S-INFILE");
    EXPECT_EQ(node->assign_device, "UT-S");
    EXPECT_EQ(node->organization, "INDEXED");
    EXPECT_EQ(node->access_mode, "DYNAMIC");
    EXPECT_EQ(node->record_key, "IN-KEY");
    EXPECT_EQ(node->file_status, "WS-FS");
    // A clause that was not written leaves its field unset; it does not become an empty string.
    EXPECT_EQ(node->file_status_vsam, std::nullopt);
    ASSERT_EQ(node->alternate_keys.size(), 1U);
    EXPECT_EQ(node->alternate_keys[0].key, "K2");
    EXPECT_TRUE(node->alternate_keys[0].duplicates_allowed);
    // The field holds a number or a text: RESERVE 3 gives the integer, RESERVE TWO the word. The
    // extra parentheses keep the comma between the template arguments from splitting the macro
    // arguments.
    EXPECT_EQ(node->reserve_areas, (std::optional<std::variant<std::int64_t, std::string>>(3)));
    EXPECT_EQ(node->lock_mode, "MANUAL");
    EXPECT_EQ(node->lock_on, std::nullopt);
    EXPECT_FALSE(node->lock_with_rollback);
}

// Builds nodes from handwritten maps, to reach values that the clause reader gives rarely or not
// at all.
TEST(SelectNode, DefaultsAndEdgeValues) {
    SelectClauseParser parser;
    auto empty = parser.create_select_statement_node(Json::object());
    EXPECT_EQ(empty->location, models::SourceLocation(0, 0));
    EXPECT_EQ(empty->file_name, std::nullopt);

    Json map = support::loads(
        R"({"file_name": "", "padding_character": "", "reserve_areas": "TWO", "location": null, "assign_device": "DISK"})");
    auto node = parser.create_select_statement_node(map);
    EXPECT_EQ(node->location, models::SourceLocation(0, 0));
    // An empty file name counts as unset, while an empty padding character is kept as a value. The
    // two fields must not share one emptiness rule.
    EXPECT_EQ(node->file_name, std::nullopt);
    EXPECT_EQ(node->padding_character, "");
    EXPECT_EQ(node->reserve_areas, (std::optional<std::variant<std::int64_t, std::string>>("TWO")));
    EXPECT_EQ(node->assign_to, std::nullopt);
    // The device is taken over only together with assign_to, so DISK alone is ignored.
    EXPECT_EQ(node->assign_device, std::nullopt);

    // An alternate key entry lacking its required members is an error, unlike the optional clauses
    // above, which fall back to unset.
    EXPECT_THROW(parser.create_select_statement_node(support::loads(R"({"alternate_keys": [{"password": null}]})")),
                 std::out_of_range);
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
