#pragma once
// The statement parser of GO [TO] procedure, and GO [TO] procedures ... DEPENDING ON identifier. A missing target is recorded through the parse context; GO TO. (the target an ALTER supplies) records nothing and leaves the period.

#include "ferrowick/core/interfaces.h"

namespace ferrowick::models::statements {
class GoStatement;
}

namespace ferrowick::parsers::statements {

class GoStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

private:
    /// DEPENDING ON identifier, after the targets.
    void _parse_depending_on_clause(core::ITokenStream& token_stream, models::statements::GoStatement& stmt);
};

}  // namespace ferrowick::parsers::statements
