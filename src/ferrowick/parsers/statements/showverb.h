#pragma once
// The DISPLAY statement parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models::statements {
class DisplayStatement;
}

namespace ferrowick::parsers::statements {

/// DISPLAY item ... [UPON device] [AT position | AT LINE n COLUMN m] [WITH NO ADVANCING]
/// [END-DISPLAY], the phrases mixed among the items in any order.
///
/// Items: identifiers with the parenthesised group written right after them kept in their
/// text ("WS-TAB(I J)"), literals in their operand text form, numbers (the small ones that
/// lex as level numbers too) and figurative constants; commas between items are passed over.
/// A period ends the statement and is consumed; END-DISPLAY is consumed and a period after it
/// stays; any other token that is no item or phrase ends the statement and stays. UPON takes
/// the next token as the device, but a period or the end of input names none. Screen
/// positions that do not read as integers (too many digits, stray signs) set no position.
class DisplayStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;

    /// True for an identifier token whose value, upper-cased, is `keyword`.
    static bool _is_keyword(const Token* token, std::string_view keyword);
    /// Reads the AT phrase, the stream at AT; sets the position at most once.
    static void _parse_at_clause(core::ITokenStream& token_stream, models::statements::DisplayStatement& stmt);
    /// The parenthesised group right after an identifier, as text ("(I J)", "(1 : 5)"), or the
    /// empty text when no left parenthesis follows. An unclosed group ends before a period or
    /// at the end of the input.
    static std::string _consume_subscript(core::ITokenStream& token_stream);
};

namespace detail::showverb {

/// The value of a number written as decimal digits only (no sign, no point), or nullopt: for
/// any other text and for a value too large for a 64-bit integer.
std::optional<std::int64_t> read_digits(std::string_view text);
/// As `read_digits`, with leading minus signs allowed: only a single one reads as negative.
std::optional<std::int64_t> read_signed_digits(std::string_view text);

}  // namespace detail::showverb

}  // namespace ferrowick::parsers::statements
