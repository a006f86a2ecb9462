#pragma once
// The statement parser of ENTRY name [USING parameters]. Throws ValueError "ENTRY statement requires a name" when the name is missing (also for ENTRY followed by its period, which stays in the stream).

#include "ferrowick/core/interfaces.h"

namespace ferrowick::models::statements {
class EntryStatement;
}

namespace ferrowick::parsers::statements {

class EntryStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

private:
    /// USING parameter ...: stops before BY, GIVING, ON, a period or the next statement.
    void _parse_using_clause(core::ITokenStream& token_stream, models::statements::EntryStatement& stmt);
};

}  // namespace ferrowick::parsers::statements
