#pragma once
// The ACCEPT statement parser.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// ACCEPT target [FROM source-words [name after ENVIRONMENT]] [WITH] [AT nnnn] [SECURE]
/// [NO-ECHO] [AUTO-SKIP] [UPPER] [TIMEOUT n] ... [.]
///
/// The source is not checked against known sources: DATE YYYYMMDD, DAY-OF-WEEK, CONSOLE, a
/// mnemonic name, ENVIRONMENT-VALUE ... are kept as written. Whatever it does not recognise
/// (a subscript of the target, AT LINE / COLUMN, ON EXCEPTION, END-ACCEPT) stays in the stream.
/// A number that does not read as a 64-bit integer sets no position or timeout.
class AcceptStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
