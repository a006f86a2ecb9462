#pragma once
// The SET statement parser.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// SET target ... {TO value | TO TRUE | TO FALSE | TO ON | TO OFF | UP BY n | DOWN BY n}
/// [target ... TO ...] ... [END-SET] [.]
/// - Targets and values are items as CALL USING reads them (ADDRESS OF x kept as written);
///   TO ENTRY name gives the value "ENTRY name".
/// - `set_type` is "TO", "UP BY", "DOWN BY", "TRUE", "FALSE", "ON" or "OFF"; the condition and
///   switch forms have no value.
/// - Further phrases (SET SW-1 TO ON SW-2 TO OFF) add their targets; when one differs in form
///   or value from the first, every phrase is listed under the metadata key "set_phrases" as
///   {"targets", "set_type", "value"} while the node's own form stays the first phrase's.
class SetStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
