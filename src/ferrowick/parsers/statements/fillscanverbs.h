#pragma once
// The INITIALIZE and INSPECT statement parsers.
//
// Forgiving scanners without messages of their own. Names and operands are stored as the
// token's own text; categories and phrase types are stored upper case. A figurative
// constant (SPACE, ZEROS, HIGH-VALUES, ...) and a one- or two-digit number (a level-number
// token) are operands wherever a literal is: INSPECT X REPLACING ALL SPACES BY ZERO records
// SPACES and ZERO. ALL stays the phrase word where a phrase reads it.

#include <optional>
#include <string>
#include <utility>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models::statements {
class InitializeStatement;
class InspectStatement;
}  // namespace ferrowick::models::statements

namespace ferrowick::parsers::statements {

/// INITIALIZE target [[,] target] ... [WITH FILLER] [REPLACING category [DATA] [BY] value ...] [.]
class InitializeStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    /// The category-value pairs after REPLACING (consumed by the caller).
    static void _parse_replacing(core::ITokenStream& ts, models::statements::InitializeStatement& stmt);
};

/// INSPECT target {TALLYING counter FOR {CHARACTERS | ALL x | LEADING x} [BEFORE|AFTER
/// [INITIAL] y] ... [REPLACING ...] | REPLACING {CHARACTERS | ALL | LEADING | FIRST} x BY y
/// [BEFORE|AFTER [INITIAL] z] ... | CONVERTING x TO y} [.]
class InspectStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;

    static void _parse_tallying(core::ITokenStream& ts, models::statements::InspectStatement& stmt);
    static void _parse_replacing(core::ITokenStream& ts, models::statements::InspectStatement& stmt);
    /// BEFORE and AFTER, each at most once, in either order: (before, after).
    static std::pair<std::optional<std::string>, std::optional<std::string>> _parse_before_after(
        core::ITokenStream& ts);
    static void _parse_converting(core::ITokenStream& ts, models::statements::InspectStatement& stmt);
};

namespace detail::fillscanverbs {
/// The nine category words of INITIALIZE ... REPLACING, upper case.
bool is_replacing_category(const std::string& word);
}  // namespace detail::fillscanverbs

}  // namespace ferrowick::parsers::statements
