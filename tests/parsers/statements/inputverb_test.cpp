/*
 * Checks how ACCEPT statements are read: the target, the FROM source, the screen position, the
 * timeout and the screen options. One parameterized test runs the parser on a bare token stream,
 * without a registry or host, and compares each field and the token left in the stream. Two tables
 * feed it, one for sources and one for screen phrases. An unset optional in a case means that the
 * parser must leave that field unset, so the tables also pin down what is not recorded.
 */
#include "ferrowick/parsers/statements/inputverb.h"

#include <gtest/gtest.h>

#include "ferrowick/models/statements/io.h"
#include "tokenkit.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::IOAcceptStatement;
using testkit::lex;
using testkit::next_value;

struct AcceptCase {
    const char* source;
    std::optional<std::string> target;
    // Text after FROM, with two-word sources joined by one space, such as DATE YYYYMMDD. MESSAGE
    // COUNT is recorded here too although it has no FROM.
    std::optional<std::string> from;
    // Set only when a name follows ENVIRONMENT; the source itself stays ENVIRONMENT either way.
    std::optional<std::string> environment;
    // Line and column both come from the single number after AT.
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    std::optional<std::int64_t> timeout;
    const char* flags;  // letters of the flags set: S(ecure) E(cho off) A(uto-skip) U(pper)
    const char* left;
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class AcceptParse : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptParse, TargetSourceAndPhrases) {
    const AcceptCase& c = GetParam();
    TokenStream stream = lex(c.source);
    AcceptStatementParser parser;
    // Looks at the verb without consuming it, since parse() reads the statement from the same
    // stream afterwards.
    ASSERT_TRUE(parser.matches(stream));
    auto stmt = std::dynamic_pointer_cast<IOAcceptStatement>(parser.parse(stream));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->target, c.target);
    EXPECT_EQ(stmt->from_source, c.from);
    EXPECT_EQ(stmt->environment_name, c.environment);
    EXPECT_EQ(stmt->position_line, c.line);
    EXPECT_EQ(stmt->position_column, c.column);
    EXPECT_EQ(stmt->timeout, c.timeout);
    // The letters are added in a fixed order, not in source order: UPPER SECURE is therefore
    // expected as SU.
    std::string flags;
    if (stmt->secure) flags += 'S';
    if (stmt->no_echo) flags += 'E';
    if (stmt->auto_skip) flags += 'A';
    if (stmt->upper) flags += 'U';
    EXPECT_EQ(flags, c.flags);
    // Read last, because next_value() tells where parse() stopped.
    EXPECT_EQ(next_value(stream), c.left);
}

// The name after ENVIRONMENT may be quoted or not. A verb after FROM is not taken as a source, so
// MOVE stays in the stream. Subscripts and qualifiers after a name are read past, but a literal
// takes no subscript and leaves the parenthesis behind. MESSAGE is consumed only together with
// COUNT; alone it stays. ON EXCEPTION is not handled by this parser and is left at ON.
INSTANTIATE_TEST_SUITE_P(
    Sources, AcceptParse,
    ::testing::Values(
        AcceptCase{"ACCEPT. X", {}, {}, {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT WS-DATE FROM DATE YYYYMMDD. X", "WS-DATE", "DATE YYYYMMDD", {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT WS-DAY FROM DAY-OF-WEEK.", "WS-DAY", "DAY-OF-WEEK", {}, {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-IN FROM CONSOLE.", "WS-IN", "CONSOLE", {}, {}, {}, {}, "", ""},
        AcceptCase{"accept ws-t from time.", "ws-t", "time", {}, {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-HOME FROM ENVIRONMENT 'HOME'.", "WS-HOME", "ENVIRONMENT", "HOME", {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-HOME FROM ENVIRONMENT HOME.", "WS-HOME", "ENVIRONMENT", "HOME", {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-V FROM ENVIRONMENT-VALUE.", "WS-V", "ENVIRONMENT-VALUE", {}, {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-X FROM ENVIRONMENT.", "WS-X", "ENVIRONMENT", {}, {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT WS-X FROM. X", "WS-X", {}, {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT WS-X FROM MOVE A TO B", "WS-X", {}, {}, {}, {}, {}, "", "MOVE"},
        AcceptCase{"ACCEPT WS-X FROM ENVIRONMENT 'PATH' ON EXCEPTION DISPLAY E END-ACCEPT.", "WS-X", "ENVIRONMENT",
                   "PATH", {}, {}, {}, "", "ON"},
        AcceptCase{"ACCEPT WS-TAB(1). X", "WS-TAB", {}, {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT WS-X IN WS-REC (I) FROM CONSOLE.", "WS-X", "CONSOLE", {}, {}, {}, {}, "", ""},
        AcceptCase{"ACCEPT 'LIT' (1).", "LIT", {}, {}, {}, {}, {}, "", "("},
        AcceptCase{"ACCEPT CD-IN MESSAGE COUNT. X", "CD-IN", "MESSAGE COUNT", {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT CD-IN COUNT. X", "CD-IN", "COUNT", {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT CD-IN MESSAGE. X", "CD-IN", {}, {}, {}, {}, {}, "", "MESSAGE"}));

INSTANTIATE_TEST_SUITE_P(
    ScreenPhrases, AcceptParse,
    ::testing::Values(
        AcceptCase{"ACCEPT WS-X AT 0510 WITH NO-ECHO AUTO-SKIP.", "WS-X", {}, {}, 5, 10, {}, "EA", ""},
        AcceptCase{"ACCEPT WS-X AT 5.", "WS-X", {}, {}, 0, 5, {}, "", ""},
        AcceptCase{"ACCEPT WS-X AT 123456.", "WS-X", {}, {}, 1234, 56, {}, "", ""},
        AcceptCase{"ACCEPT WS-X AT LINE 5 COLUMN 10.", "WS-X", {}, {}, {}, {}, {}, "", "LINE"},
        AcceptCase{"ACCEPT WS-X WITH TIMEOUT 30 UPPER SECURE.", "WS-X", {}, {}, {}, {}, 30, "SU", ""},
        AcceptCase{"ACCEPT WS-X WITH TIMEOUT. X", "WS-X", {}, {}, {}, {}, {}, "", "X"},
        AcceptCase{"ACCEPT WS-X AT 0101 FROM CONSOLE.", "WS-X", {}, {}, 1, 1, {}, "", "FROM"},
        // Numbers that do not fit a 64-bit integer set nothing and stay in the stream.
        AcceptCase{"ACCEPT WS-X TIMEOUT 1234567890123456789012345678901234567890.", "WS-X", {}, {}, {}, {}, {}, "",
                   "1234567890123456789012345678901234567890"},
        AcceptCase{"ACCEPT WS-X AT 99999999999999999999.", "WS-X", {}, {}, {}, {}, {}, "", "99999999999999999999"}));

}  // namespace
}  // namespace ferrowick::parsers::statements
