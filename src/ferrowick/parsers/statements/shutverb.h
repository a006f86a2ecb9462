#pragma once
// The CLOSE statement parser.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// CLOSE file-name [REEL | UNIT] [WITH NO REWIND | WITH LOCK] ... [[,] file-name ...] ... [.]
/// One entry per file name with its four flags (reel, unit, no_rewind, with_lock); commas
/// (and semicolons) between the files are separators. The list ends at the first token that
/// is no identifier or that begins another statement or paragraph.
class CloseStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
