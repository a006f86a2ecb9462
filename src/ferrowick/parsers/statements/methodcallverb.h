#pragma once
// The statement parser of INVOKE object method [USING [BY REFERENCE|CONTENT|VALUE] args] [RETURNING target] [END-INVOKE].

#include "ferrowick/core/interfaces.h"

namespace ferrowick::models::statements {
class InvokeStatement;
}

namespace ferrowick::parsers::statements {

class InvokeStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

private:
    /// One USING phrase (the stream after USING): arguments with their passing mode.
    void _parse_using_clause(core::ITokenStream& token_stream, models::statements::InvokeStatement& stmt);
};

}  // namespace ferrowick::parsers::statements
