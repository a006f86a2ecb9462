#pragma once
// The parser of XML GENERATE, XML PARSE, JSON GENERATE and JSON PARSE.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// Claims XML or JSON followed (within five tokens, layout passed over) by GENERATE or PARSE,
/// so that the GENERATE is never read as a Report Writer statement. The node keeps the verb,
/// the action, the primary operand, the source item after FROM (GENERATE) and every other
/// phrase, exception handlers included, as one clause text. Reports "<VERB> <ACTION> requires
/// an operand" and "<VERB> GENERATE requires a source item after FROM".
class XmlJsonStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
