#pragma once
// The statement parser of GO [TO] procedure, and GO [TO] procedures ... DEPENDING ON identifier. A missing target is recorded through the parse context; GO TO. (the target an ALTER supplies) records nothing and leaves the period.

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::statements {

class GoStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;
};

}  // namespace ferrowick::parsers::statements
