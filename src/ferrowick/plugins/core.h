// The parse error every parser raises, the COBOL dialects and the error recovery modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ferrowick/models/nodeframe.h"

namespace ferrowick::plugins {

// A source text that cannot be parsed. `what()` is the message exactly; the place is kept in
// `line_number`, `column` and `location`, all public and writable (a derived error may set
// `location` after construction). Copyable; derived errors override `clone` and `rethrow`
// so that a caught error can be kept or thrown again without slicing.
class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string& message,
                        std::optional<std::int64_t> line_number = std::nullopt,
                        std::optional<std::int64_t> column = std::nullopt,
                        std::optional<models::SourceLocation> location = std::nullopt);
    // Message at a location: line_number and column are taken from it.
    ParseError(const std::string& message, const models::SourceLocation& location);
    ~ParseError() override;

    // The message text (same as what()).
    std::string message() const { return what(); }
    // The message, followed by " (line L, column C)" when the line is known (", column C"
    // only when the column is known as well).
    std::string to_string() const;

    std::optional<std::int64_t> line_number;
    std::optional<std::int64_t> column;
    std::optional<models::SourceLocation> location;
    // The source text concerned, when the raiser knows it.
    std::optional<std::string> token_value;
    // Set by a producer that recorded the error on the host before throwing it, so that it
    // is recorded once.
    bool _already_recorded = false;
    // The failure this error wraps, if any.
    std::exception_ptr cause;

    virtual std::unique_ptr<ParseError> clone() const;
    [[noreturn]] virtual void rethrow() const;
};

// The COBOL dialects. Compare with ==; `value()` is the member's text.
class DialectType {
public:
    enum class Member : std::uint8_t { MAINFRAMEDIALECT, ANSI85, ISO2002 };

    static const DialectType MAINFRAMEDIALECT;
    static const DialectType ANSI85;
    static const DialectType ISO2002;

    constexpr Member member() const noexcept { return member_; }
    // "mainframedialect", "ansi85", "iso2002"
    constexpr std::string_view value() const noexcept {
        switch (member_) {
            case Member::MAINFRAMEDIALECT: return "mainframedialect";
            case Member::ANSI85: return "ansi85";
            case Member::ISO2002: return "iso2002";
        }
        return "";
    }
    // "MAINFRAMEDIALECT", "ANSI85", "ISO2002"
    constexpr std::string_view name() const noexcept {
        switch (member_) {
            case Member::MAINFRAMEDIALECT: return "MAINFRAMEDIALECT";
            case Member::ANSI85: return "ANSI85";
            case Member::ISO2002: return "ISO2002";
        }
        return "";
    }
    // The member whose value() equals `value`, or nullopt.
    static std::optional<DialectType> from_value(std::string_view value) noexcept;

    constexpr bool operator==(const DialectType&) const = default;

private:
    constexpr explicit DialectType(Member member) noexcept : member_(member) {}
    Member member_;
};

inline constexpr DialectType DialectType::MAINFRAMEDIALECT{DialectType::Member::MAINFRAMEDIALECT};
inline constexpr DialectType DialectType::ANSI85{DialectType::Member::ANSI85};
inline constexpr DialectType DialectType::ISO2002{DialectType::Member::ISO2002};

// How parsers go on after an error: stop at the first (throw it again) or record and go on.
enum class ErrorRecoveryMode { FAIL_FAST, COLLECT_ALL };

// "FAIL_FAST" / "COLLECT_ALL"
constexpr std::string_view name(ErrorRecoveryMode mode) noexcept {
    return mode == ErrorRecoveryMode::FAIL_FAST ? "FAIL_FAST" : "COLLECT_ALL";
}
// "fail_fast" / "collect_all"
constexpr std::string_view value(ErrorRecoveryMode mode) noexcept {
    return mode == ErrorRecoveryMode::FAIL_FAST ? "fail_fast" : "collect_all";
}

}  // namespace ferrowick::plugins

template <>
struct std::hash<ferrowick::plugins::DialectType> {
    std::size_t operator()(const ferrowick::plugins::DialectType& d) const noexcept {
        return static_cast<std::size_t>(d.member());
    }
};
