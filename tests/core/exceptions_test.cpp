/*
 * Checks what the parser's exceptions carry and how they can be caught. Errors about tokens hold a
 * message plus an optional place, validation errors hold a subject and a message, and the value
 * and type errors hold just the text given. The handlers that other code writes rely on the class
 * hierarchy, so it is tested by throwing and catching.
 */
#include "ferrowick/core/exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ferrowick::core {
namespace {

using models::SourceLocation;

TEST(CoreExceptionsTest, TokenMismatchCarriesWhatWasExpectedAndMet) {
    TokenMismatch e(".", "MOVE", SourceLocation(8, 12));
    EXPECT_STREQ(e.what(), "Expected '.', got 'MOVE'");
    EXPECT_EQ(e.expected, ".");
    EXPECT_EQ(e.actual, "MOVE");
    EXPECT_EQ(e.token_value, "MOVE");
    EXPECT_EQ(e.line_number, 8);
    EXPECT_EQ(e.column, 12);
    EXPECT_EQ(e.location, SourceLocation(8, 12));

    // Without a location both the line and the location are empty optionals, not zeros.
    TokenMismatch nowhere("TO", "FROM");
    EXPECT_EQ(nowhere.line_number, std::nullopt);
    EXPECT_EQ(nowhere.location, std::nullopt);
}

TEST(CoreExceptionsTest, UnexpectedEndOfInputMessages) {
    EXPECT_STREQ(UnexpectedEndOfInput().what(), "Unexpected end of input");
    UnexpectedEndOfInput e("END-PERFORM", SourceLocation(30, 1));
    EXPECT_STREQ(e.what(), "Unexpected end of input, expected 'END-PERFORM'");
    EXPECT_EQ(e.line_number, 30);
}

// Catch order used by the statement parsers: the specific kinds first, then any ParseError.
TEST(CoreExceptionsTest, SpecificKindsAreCaughtBeforeParseError) {
    // Handlers are tried in order, so with ParseError first a TokenMismatch would come out as
    // "parse". ValidationError reaches the last handler, which shows that it is not a ParseError.
    auto kind_of = [](auto thrower) -> std::string {
        try {
            thrower();
        } catch (const TokenMismatch&) {
            return "mismatch";
        } catch (const UnexpectedEndOfInput&) {
            return "end";
        } catch (const ParseError&) {
            return "parse";
        } catch (...) {
            return "other";
        }
        return "none";
    };
    EXPECT_EQ(kind_of([] { throw TokenMismatch("A", "B"); }), "mismatch");
    EXPECT_EQ(kind_of([] { throw UnexpectedEndOfInput(); }), "end");
    EXPECT_EQ(kind_of([] { throw ParseError("p"); }), "parse");
    EXPECT_EQ(kind_of([] { throw ValidationError("X", "y"); }), "other");
}

TEST(CoreExceptionsTest, ValidationErrorSubjectAndText) {
    ValidationError e("CobolDataItem", "Node location must be set");
    EXPECT_EQ(e.subject, "CobolDataItem");
    EXPECT_EQ(e.message, "Node location must be set");
    EXPECT_STREQ(e.what(), "CobolDataItem: Node location must be set");
    // An empty subject drops the colon and blank too.
    EXPECT_STREQ(ValidationError("", "plain").what(), "plain");
}

TEST(CoreExceptionsTest, ValueAndTypeErrorsKeepTheMessageExactly) {
    // Each is caught by its standard base class, so callers need not know the type thrown.
    try {
        throw ValueError("Invalid test timing: sideways");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid test timing: sideways");
    }
    try {
        throw TypeError("Foo is not an ASTNode subclass");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Foo is not an ASTNode subclass");
    }
}

}  // namespace
}  // namespace ferrowick::core
