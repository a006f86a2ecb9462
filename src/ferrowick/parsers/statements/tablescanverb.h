#pragma once
// The statement parser of SEARCH [ALL] table [VARYING index] [AT END body] {WHEN condition body} [END-SEARCH]; WHEN conditions are kept as text.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

class SearchStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

    /// The statements of an AT END or WHEN phrase, up to the next phrase, END-SEARCH or a period.
    static models::NodeList _parse_nested_statements(core::ITokenStream& token_stream);
};

}  // namespace ferrowick::parsers::statements
