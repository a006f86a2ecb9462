/*
 * Builds, prints, copies and rethrows parse errors, and finds a dialect by its text. An error
 * keeps its place apart from its message, and `to_string` joins the two.
 */
#include "ferrowick/plugins/core.h"

#include <utility>

namespace ferrowick::plugins {

ParseError::ParseError(const std::string& message, std::optional<std::int64_t> line_number_,
                       std::optional<std::int64_t> column_,
                       std::optional<models::SourceLocation> location_)
    : std::runtime_error(message),
      line_number(line_number_),
      column(column_),
      location(std::move(location_)) {}

ParseError::ParseError(const std::string& message, const models::SourceLocation& location_)
    : ParseError(message, location_.line, location_.column, location_) {}

ParseError::~ParseError() = default;

std::string ParseError::to_string() const {
    std::string out = what();
    if (line_number) {
        out += " (line " + std::to_string(*line_number);
        if (column) out += ", column " + std::to_string(*column);
        out += ")";
    }
    return out;
}

std::unique_ptr<ParseError> ParseError::clone() const {
    return std::make_unique<ParseError>(*this);
}

void ParseError::rethrow() const {
    // Throws a copy typed by this class, not by the object's dynamic type.
    throw *this;
}

// The match is exact and case-sensitive: "ansi85" is found, "ANSI85" gives nullopt.
std::optional<DialectType> DialectType::from_value(std::string_view text) noexcept {
    for (const DialectType& d : {MAINFRAMEDIALECT, ANSI85, ISO2002}) {
        if (d.value() == text) return d;
    }
    return std::nullopt;
}

}  // namespace ferrowick::plugins
