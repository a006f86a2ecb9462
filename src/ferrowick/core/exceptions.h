// Parse and validation exceptions; the library's value, type and file-not-found errors
// (support/errors.h) come along.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/errors.h"

namespace ferrowick::core {

using plugins::ParseError;

// The next token is not the one expected. Message: "Expected 'EXPECTED', got 'ACTUAL'";
// `token_value` holds the actual token's text.
class TokenMismatch : public ParseError {
public:
    TokenMismatch(std::string expected, std::string actual,
                  std::optional<models::SourceLocation> location = std::nullopt);

    std::string expected;
    std::string actual;

    std::unique_ptr<ParseError> clone() const override;
    [[noreturn]] void rethrow() const override;
};

// The token stream ran out. Message: "Unexpected end of input", followed by
// ", expected 'EXPECTED'" when the caller says what it wanted.
class UnexpectedEndOfInput : public ParseError {
public:
    explicit UnexpectedEndOfInput(std::optional<std::string> expected = std::nullopt,
                                  std::optional<models::SourceLocation> location = std::nullopt);

    std::optional<std::string> expected;

    std::unique_ptr<ParseError> clone() const override;
    [[noreturn]] void rethrow() const override;
};

// A node or field failed a check. `subject` names what failed (a class, node type or field
// name); `message` says how. `what()` is "SUBJECT: MESSAGE" (the message alone when the
// subject is empty).
class ValidationError : public std::runtime_error {
public:
    ValidationError(std::string subject, std::string message);
    ~ValidationError() override;

    std::string subject;
    std::string message;
};

}  // namespace ferrowick::core
