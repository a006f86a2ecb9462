/*
 * Builds the parse and validation exceptions: each constructor composes the message for its base
 * class and keeps the parts as fields, so handlers need not take the text apart. The two parse
 * errors also pass line and column, drawn from the optional location, to the base. They can be
 * copied and thrown again through a base pointer without losing their own type.
 */
#include "ferrowick/core/exceptions.h"

#include <utility>

namespace ferrowick::core {

namespace {

std::optional<std::int64_t> line_of(const std::optional<models::SourceLocation>& location) {
    return location ? std::optional<std::int64_t>(location->line) : std::nullopt;
}

std::optional<std::int64_t> column_of(const std::optional<models::SourceLocation>& location) {
    return location ? std::optional<std::int64_t>(location->column) : std::nullopt;
}

}  // namespace

// The base is initialized before the members, so the message reads both texts before they are
// moved away.
TokenMismatch::TokenMismatch(std::string expected_, std::string actual_,
                             std::optional<models::SourceLocation> location_)
    : ParseError("Expected '" + expected_ + "', got '" + actual_ + "'", line_of(location_),
                 column_of(location_), location_),
      expected(std::move(expected_)),
      actual(std::move(actual_)) {
    // Reads the member, because the parameter `actual_` has already been moved from.
    token_value = actual;
}

std::unique_ptr<ParseError> TokenMismatch::clone() const {
    return std::make_unique<TokenMismatch>(*this);
}

// `throw *this` throws the static type, so each subclass needs its own override; an inherited one
// would slice the object to its base.
void TokenMismatch::rethrow() const {
    throw *this;
}

namespace {

// Only an absent text drops the suffix; a present but empty one still yields ", expected ''".
std::string end_of_input_message(const std::optional<std::string>& expected) {
    std::string message = "Unexpected end of input";
    if (expected) message += ", expected '" + *expected + "'";
    return message;
}

}  // namespace

UnexpectedEndOfInput::UnexpectedEndOfInput(std::optional<std::string> expected_,
                                           std::optional<models::SourceLocation> location_)
    : ParseError(end_of_input_message(expected_), line_of(location_), column_of(location_),
                 location_),
      expected(std::move(expected_)) {}

std::unique_ptr<ParseError> UnexpectedEndOfInput::clone() const {
    return std::make_unique<UnexpectedEndOfInput>(*this);
}

void UnexpectedEndOfInput::rethrow() const {
    throw *this;
}

namespace {

// Subject "name" and message "is empty" give "name: is empty".
std::string validation_text(const std::string& subject, const std::string& message) {
    return subject.empty() ? message : subject + ": " + message;
}

}  // namespace

ValidationError::ValidationError(std::string subject_, std::string message_)
    : std::runtime_error(validation_text(subject_, message_)),
      subject(std::move(subject_)),
      message(std::move(message_)) {}

ValidationError::~ValidationError() = default;

}  // namespace ferrowick::core
