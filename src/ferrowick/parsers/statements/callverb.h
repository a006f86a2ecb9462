#pragma once
// The CALL statement parser.

#include <optional>
#include <string>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// CALL {literal | identifier} [USING {[BY] {REFERENCE | CONTENT | VALUE}] item ...} ...]
/// [RETURNING item] [GIVING item] [[ON] EXCEPTION ...] [NOT [ON] EXCEPTION ...]
/// [[ON] OVERFLOW ...] [NOT [ON] OVERFLOW ...] [END-CALL] [.]
/// - A literal target is static (its quotes removed by the node), an identifier dynamic.
/// - Each USING item keeps the mode of the last BY phrase before it, none before the first;
///   items are OMITTED, ADDRESS OF x, LENGTH OF x, identifiers (qualifiers and subscripts
///   kept), literals (with their quotes) and numbers.
/// - The clause bodies become children of the node.
class CallStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

namespace detail::callverb {

/// One data reference of CALL USING or SET: ADDRESS OF x / LENGTH OF x ("ADDRESS OF X" with
/// the words as written), or an operand as `consume_operand_text` reads it. Nothing consumed
/// and nullopt when none stands next.
std::optional<std::string> read_item(core::ITokenStream& token_stream);

}  // namespace detail::callverb

}  // namespace ferrowick::parsers::statements
