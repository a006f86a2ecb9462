#pragma once
// The statement parser of MOVE: MOVE [CORRESPONDING|CORR] source TO target [, target]...
// The source keeps a literal's quotes; identifiers keep subscripts, reference modifications
// and qualifiers in their text. The statement stops before the next verb or scope word and
// leaves its period in the stream.

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::statements {

class MoveStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;
};

}  // namespace ferrowick::parsers::statements
