#pragma once
// The statement parser of INVOKE object method [USING [BY REFERENCE|CONTENT|VALUE] args] [RETURNING target] [END-INVOKE].

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::statements {

class InvokeStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;
};

}  // namespace ferrowick::parsers::statements
