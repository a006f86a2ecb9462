#pragma once
// The START statement parser.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// START file-name [KEY [IS] relation key-name] [INVALID KEY ...] [NOT INVALID KEY ...]
/// [END-START] [.]. The relation is kept as its words in upper case ("EQUAL TO",
/// "NOT LESS THAN", "GREATER THAN OR EQUAL TO"), or as its symbols (">=", "NOT <").
class StartStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

}  // namespace ferrowick::parsers::statements
