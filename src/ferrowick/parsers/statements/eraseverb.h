#pragma once
// The DELETE statement parser (deletion of a record from a file).

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

/// DELETE file-name [RECORD] [INVALID KEY ...] [NOT INVALID KEY ...] [END-DELETE] [.]
/// A DELETE not followed by an identifier yields a node without file name and consumes
/// nothing more.
class DeleteStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

namespace detail::eraseverb {

/// The file name right after the verb of DELETE and START: when an identifier is next, hands
/// its text to `stmt.set_file_name`, consumes it and the layout after it, and answers true;
/// otherwise consumes nothing and answers false.
template <class Statement>
bool read_file_name(core::ITokenStream& token_stream, Statement& stmt) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr || token->type != TokenType::IDENTIFIER) return false;
    stmt.set_file_name(token->value);
    token_stream.consume();
    skip_whitespace(token_stream);
    return true;
}

}  // namespace detail::eraseverb

}  // namespace ferrowick::parsers::statements
