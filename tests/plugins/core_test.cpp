/*
 * Fixes the behaviour of ParseError that its callers and derived errors build on: what() gives the
 * bare message, to_string() adds the place, and the place, token and cause are fields that can be
 * changed after construction. Copying and rethrowing through the base type must keep the derived
 * type, and the names of the type in the different namespaces must denote one class, so that a
 * handler written with one name catches errors thrown under another. The remaining tests cover
 * dialect lookup, recovery mode names and serialization defaults.
 */
#include "ferrowick/plugins/core.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "ferrowick/_errors.h"
#include "ferrowick/core/exceptions.h"
#include "ferrowick/plugins.h"

namespace ferrowick::plugins {
namespace {

using models::SourceLocation;

TEST(ParseErrorTest, MessageAndPlace) {
    ParseError bare("PROGRAM-ID is mandatory in IDENTIFICATION DIVISION");
    EXPECT_STREQ(bare.what(), "PROGRAM-ID is mandatory in IDENTIFICATION DIVISION");
    EXPECT_EQ(bare.line_number, std::nullopt);
    EXPECT_EQ(bare.column, std::nullopt);
    EXPECT_EQ(bare.location, std::nullopt);
    EXPECT_EQ(bare.token_value, std::nullopt);
    EXPECT_FALSE(bare._already_recorded);
    EXPECT_EQ(bare.cause, nullptr);
    EXPECT_EQ(bare.to_string(), "PROGRAM-ID is mandatory in IDENTIFICATION DIVISION");

    ParseError line_only("bad clause", 12);
    EXPECT_EQ(line_only.line_number, 12);
    EXPECT_EQ(line_only.to_string(), "bad clause (line 12)");

    ParseError full("Unexpected error parsing statement: boom", 3, 14, SourceLocation(3, 14));
    EXPECT_EQ(full.column, 14);
    EXPECT_EQ(full.location, SourceLocation(3, 14));
    EXPECT_EQ(full.to_string(), "Unexpected error parsing statement: boom (line 3, column 14)");

    // Building from a SourceLocation also fills the separate line and column fields, here with 5
    // and 6.
    ParseError at("x", SourceLocation(5, 6));
    EXPECT_EQ(at.line_number, 5);
    EXPECT_EQ(at.column, 6);
    EXPECT_EQ(at.location, SourceLocation(5, 6));
    // The message is never decorated.
    EXPECT_STREQ(at.what(), "x");
}

// A derived error sets its location after the base is built; the new location wins.
class DerivedError : public ParseError {
public:
    // The base gets only the line and column; the location is assigned in the body, once the base
    // is complete.
    DerivedError(const std::string& message, const SourceLocation& where)
        : ParseError(message, where.line, where.column) {
        location = where;
        token_value = "";
    }
};

TEST(ParseErrorTest, LocationSetAfterConstructionReplacesTheBaseOne) {
    DerivedError e("Unterminated string", SourceLocation(7, 2));
    EXPECT_EQ(e.location, SourceLocation(7, 2));
    EXPECT_EQ(e.line_number, 7);
    EXPECT_EQ(e.token_value, std::string());
    e.location = SourceLocation(9, 9);
    EXPECT_EQ(e.location, SourceLocation(9, 9));
    EXPECT_EQ(e.line_number, 7);
}

TEST(ParseErrorTest, CloneAndRethrowKeepTheDynamicType) {
    core::TokenMismatch mismatch(".", "MOVE", SourceLocation(4, 20));
    // Set before cloning to show that the copy carries the flag as well as the constructor's
    // values.
    mismatch._already_recorded = true;
    const ParseError& as_base = mismatch;

    std::unique_ptr<ParseError> copy = as_base.clone();
    auto* typed = dynamic_cast<core::TokenMismatch*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->expected, ".");
    EXPECT_TRUE(typed->_already_recorded);

    // A plain throw of as_base would slice the error to ParseError, because throw copies the
    // static type; rethrow() has to throw the derived object.
    EXPECT_THROW(as_base.rethrow(), core::TokenMismatch);
    EXPECT_THROW(ParseError("p").rethrow(), ParseError);
    EXPECT_THROW(core::UnexpectedEndOfInput().rethrow(), core::UnexpectedEndOfInput);
}

TEST(ParseErrorTest, CarriesACause) {
    ParseError wrapped("Unexpected error parsing statement: bad");
    try {
        throw std::runtime_error("bad");
    } catch (...) {
        // current_exception() gives a null pointer outside a handler, so the cause is captured
        // here. The pointer keeps the exception alive after the catch block ends, which lets it be
        // rethrown below.
        wrapped.cause = std::current_exception();
    }
    ASSERT_NE(wrapped.cause, nullptr);
    EXPECT_THROW(std::rethrow_exception(wrapped.cause), std::runtime_error);
}

TEST(ParseErrorTest, OneTypeUnderEveryName) {
    // These checks run at compile time: a second, separate ParseError class would stop the build.
    static_assert(std::is_same_v<ferrowick::ParseError, plugins::ParseError>);
    static_assert(std::is_same_v<core::ParseError, plugins::ParseError>);
    static_assert(std::is_base_of_v<plugins::ParseError, core::TokenMismatch>);
    static_assert(std::is_base_of_v<plugins::ParseError, core::UnexpectedEndOfInput>);
    try {
        throw core::UnexpectedEndOfInput("END-IF");
    } catch (const ferrowick::ParseError& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of input, expected 'END-IF'");
    }
}

TEST(DialectTypeTest, MembersValuesAndLookup) {
    constexpr DialectType d = DialectType::MAINFRAMEDIALECT;
    static_assert(d.value() == "mainframedialect");
    EXPECT_EQ(d.name(), "MAINFRAMEDIALECT");
    EXPECT_EQ(d, DialectType::MAINFRAMEDIALECT);
    EXPECT_NE(d, DialectType::ANSI85);
    EXPECT_EQ(DialectType::from_value("iso2002"), DialectType::ISO2002);
    // Lookup goes by the lowercase value and is case-sensitive, so the member's name finds
    // nothing.
    EXPECT_EQ(DialectType::from_value("MAINFRAMEDIALECT"), std::nullopt);
    // Inserting the same member twice needs a hash and an equality that agree; the set then keeps
    // one entry.
    std::unordered_set<DialectType> set{DialectType::ANSI85, DialectType::ANSI85};
    EXPECT_EQ(set.size(), 1u);
}

TEST(ErrorRecoveryModeTest, Names) {
    EXPECT_EQ(name(ErrorRecoveryMode::FAIL_FAST), "FAIL_FAST");
    EXPECT_EQ(name(ErrorRecoveryMode::COLLECT_ALL), "COLLECT_ALL");
    EXPECT_EQ(value(ErrorRecoveryMode::COLLECT_ALL), "collect_all");
    EXPECT_NE(ErrorRecoveryMode::FAIL_FAST, ErrorRecoveryMode::COLLECT_ALL);
}

TEST(SerializationConfigTest, DefaultsIncludeLocationsAndMetadata) {
    SerializationConfig config;
    EXPECT_TRUE(config.include_source_locations);
    EXPECT_TRUE(config.include_metadata);
    // Designated initializers need an aggregate with the fields declared in this order, so giving
    // the config a constructor or swapping its fields would break this line.
    SerializationConfig bare{.include_source_locations = false, .include_metadata = false};
    EXPECT_FALSE(bare.include_source_locations);
}

}  // namespace
}  // namespace ferrowick::plugins
