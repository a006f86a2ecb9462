/*
 * Drives the statement recovery handler through its jobs: wording warnings for skipped tokens,
 * turning other exceptions into ParseError, recording or rethrowing errors by mode, and moving the
 * stream to where parsing can resume. The handler is built on a parser that points to a host, so
 * the tests set the host's mode and read back its warnings and errors. Those lists grow from call
 * to call, which is why they are cleared between steps.
 */
#include "ferrowick/parsers/divisions/salvagepass.h"

#include <gtest/gtest.h>

#include "divisionkit.h"
#include "ferrowick/core/exceptions.h"
#include "ferrowick/parsers/divisions/procedure.h"
#include "ferrowick/support/logging.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::lex;
using testkit::ModeHost;
using testkit::tok;

// The warnings are matched whole, so a change of wording in the handler has to be repeated in
// these two tails.
constexpr const char* UNSUPPORTED_TAIL =
    " skipped: no parser is registered for this verb; its tokens were discarded up to the next statement boundary";
constexpr const char* UNPARSED_TAIL =
    " skipped: clause or statement not fully supported; content dropped from the AST up to the next statement "
    "boundary";

class Recovery : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the host outlives the parser
    // that holds its address, and the parser outlives the handler built on it.
    ModeHost host;
    ProcedureDivisionParser parser{&host};
    StatementRecoveryHandler recovery{parser};
    StatementRecoveryHandler& handler() { return recovery; }
};

TEST_F(Recovery, WarningTexts) {
    struct Case {
        Token token;
        std::string expected;  // empty: no warning
    };
    const Case cases[] = {
        {tok(TokenType::EXHIBIT, "exhibit", 12, 8), std::string("Unsupported statement 'EXHIBIT' at line 12") + UNSUPPORTED_TAIL},
        {tok(TokenType::GOTO, "GOTO", 3, 8), std::string("Unsupported statement 'GOTO' at line 3") + UNSUPPORTED_TAIL},
        {tok(TokenType::END_EXEC, "END-EXEC", 4, 8), std::string("Unparsed tokens starting at 'END-EXEC' at line 4") + UNPARSED_TAIL},
        {tok(TokenType::IDENTIFIER, "frob", 0, 0), std::string("Unparsed tokens starting at 'FROB'") + UNPARSED_TAIL},
        {tok(TokenType::ELSE, "else", 5, 8), ""},
        {tok(TokenType::IDENTIFIER, "END-READ", 5, 8), ""},
        {tok(TokenType::EOF_, "", 9, 1), ""},
    };
    for (const Case& c : cases) {
        host.warnings.clear();
        handler().warn_unsupported_statement(&c.token);
        if (c.expected.empty()) {
            EXPECT_TRUE(host.warnings.empty()) << c.token.value;
        } else {
            // Comparing the whole list also proves that one call gives exactly one warning.
            EXPECT_EQ(host.warnings, std::vector<std::string>{c.expected});
        }
    }
    host.warnings.clear();
    handler().warn_unsupported_statement(nullptr);
    EXPECT_TRUE(host.warnings.empty());
}

TEST(RecoveryWithoutHost, WarningsGoToTheLogger) {
    ProcedureDivisionParser parser;
    // The capture has to exist before the call that logs, and the name must be that of the
    // handler's logger.
    support::LogCapture capture("ferrowick.parsers.divisions.salvagepass", support::LogLevel::WARNING);
    const Token token = tok(TokenType::NOTE, "NOTE", 2, 8);
    StatementRecoveryHandler(parser).warn_unsupported_statement(&token);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{std::string("Unsupported statement 'NOTE' at line 2") + UNSUPPORTED_TAIL});
}

TEST_F(Recovery, WrapUnexpectedCarriesTheTokensPlace) {
    const Token token = tok(TokenType::MOVE, "MOVE", 14, 12);
    const plugins::ParseError error = handler().wrap_unexpected(std::runtime_error("bad cast"), &token);
    EXPECT_STREQ(error.what(), "Unexpected error parsing statement: bad cast");
    EXPECT_EQ(error.line_number, 14);
    EXPECT_EQ(error.column, 12);
    EXPECT_EQ(error.location, models::SourceLocation(14, 12));
    // Without a token there is no place to report, so the optional fields stay empty instead of
    // holding zeros.
    const plugins::ParseError without = handler().wrap_unexpected(std::runtime_error("x"), nullptr);
    EXPECT_FALSE(without.line_number.has_value());
    EXPECT_FALSE(without.location.has_value());
    EXPECT_TRUE(host.errors.empty());  // wrapping records nothing
}

TEST_F(Recovery, HandleStatementErrorFollowsTheMode) {
    // The same object is recorded again in each round below, so handling it while collecting must
    // not mark it as already recorded.
    const plugins::ParseError error("bad statement", models::SourceLocation(1, 1));
    // No mode and COLLECT_ALL: recorded, then resynchronised past the period.
    for (auto mode : {std::optional<plugins::ErrorRecoveryMode>(), std::optional(plugins::ErrorRecoveryMode::COLLECT_ALL)}) {
        host.mode = mode;
        host.errors.clear();
        // Resynchronising consumes A, B and the period. "B ." looks like a paragraph header, but A
        // was consumed before it, so the skip does not stop there.
        TokenStream stream = lex("A B. MOVE");
        handler().handle_statement_error(error, nullptr, stream);
        EXPECT_EQ(host.errors, std::vector<std::string>{"bad statement"});
        EXPECT_EQ(testkit::next_value(stream), "MOVE");
    }
    // FAIL_FAST: recorded once, thrown again, the stream stays.
    host.mode = plugins::ErrorRecoveryMode::FAIL_FAST;
    // The last collecting round left one entry; without this the count below would be 2.
    host.errors.clear();
    TokenStream stream = lex("A B. MOVE");
    EXPECT_THROW(handler().handle_statement_error(error, nullptr, stream), plugins::ParseError);
    EXPECT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(testkit::next_value(stream), "A");

    plugins::ParseError tagged("told before");
    // Stands for an error that has been recorded once before. It must still be thrown, but a
    // second record would report it twice.
    tagged._already_recorded = true;
    host.errors.clear();
    EXPECT_THROW(handler().handle_statement_error(tagged, nullptr, stream), plugins::ParseError);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(Recovery, TheSameErrorObjectIsRethrown) {
    host.mode = plugins::ErrorRecoveryMode::FAIL_FAST;
    TokenStream stream = lex("X.");
    // The two addresses show that the handler passes on the exception in flight. Throwing a copy
    // made through the ParseError reference would lose the TokenMismatch type and miss the outer
    // catch.
    const plugins::ParseError* thrown = nullptr;
    const plugins::ParseError* caught_again = nullptr;
    try {
        try {
            throw core::TokenMismatch("TO", "X");
        } catch (const plugins::ParseError& error) {
            thrown = &error;
            handler().handle_statement_error(error, nullptr, stream);
        }
    } catch (const core::TokenMismatch& error) {  // not sliced to ParseError
        caught_again = &error;
    }
    EXPECT_EQ(thrown, caught_again);
}

TEST_F(Recovery, Resynchronisation) {
    struct Case {
        const char* label;
        std::vector<Token> tokens;
        // Stream position after the skip. It counts layout too, so a newline and a comment before
        // a header make 2.
        std::size_t consumed;
    };
    auto id = [](const char* value) { return tok(TokenType::IDENTIFIER, value); };
    const Token period = tok(TokenType::PERIOD, ".");
    const Token move = tok(TokenType::MOVE, "MOVE");
    const Token newline = tok(TokenType::NEWLINE, "\n");
    const Token comment = tok(TokenType::COMMENT, "*> c");
    // A name followed by a period counts as a header only while nothing but layout has been
    // passed. With X in front, "P2 ." is part of the skipped text, so X, P2 and the period make 3.
    // MOVE is claimed by the parser and stops the skip; EXHIBIT is not, so it goes with A and the
    // period, also 3.
    const Case cases[] = {
        {"empty stream", {}, 0},
        {"a period is consumed", {period, id("X")}, 1},
        {"a paragraph header stops at once", {id("P2"), period}, 0},
        {"layout before a header is consumed", {newline, comment, id("P2"), period}, 2},
        {"a name after a meaningful token is consumed", {id("X"), id("P2"), period, id("Y")}, 3},
        {"unclaimed words up to a claimed verb", {id("X"), id("Y"), move, id("A")}, 2},
        {"a claimed verb first", {move, id("A")}, 0},
        {"an unclaimed verb is consumed", {tok(TokenType::EXHIBIT, "EXHIBIT"), id("A"), period}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The stream gets its own copy because the table is const.
        TokenStream stream{std::vector<Token>(c.tokens)};
        handler().skip_to_next_statement(stream);
        EXPECT_EQ(stream.position(), c.consumed);
    }
}

TEST(RecoveryTables, WordSetsHaveTheirMembers) {
    // The sizes pin both tables, so adding or removing a word means changing the count here as
    // well.
    EXPECT_EQ(STRAY_MARKERS().size(), 25u);
    EXPECT_EQ(UNSUPPORTED_VERBS().size(), 22u);
    EXPECT_TRUE(STRAY_MARKERS().count("END-JSON"));
    EXPECT_TRUE(UNSUPPORTED_VERBS().count("TRANSFORM"));
    EXPECT_FALSE(UNSUPPORTED_VERBS().count("GO"));
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
