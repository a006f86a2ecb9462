#pragma once
// The statement parser of STOP RUN and STOP literal, with an optional RETURNING or GIVING operand.

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::statements {

class StopStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;
};

}  // namespace ferrowick::parsers::statements
