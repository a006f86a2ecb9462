#include "ferrowick/parsers/statements/eraseverb.h"

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

bool DeleteStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::DELETE);
}

models::NodePtr DeleteStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto stmt = create_statement<models::statements::IODeleteStatement>(token_stream).node;
    skip_whitespace(token_stream);

    if (!detail::eraseverb::read_file_name(token_stream, *stmt)) return stmt;

    const Token* token = token_stream.peek(0);
    if (token != nullptr && token->type == TokenType::RECORD) {
        token_stream.consume();
        skip_whitespace(token_stream);
    }
    parse_invalid_key_clauses(token_stream, *stmt, "END-DELETE");
    consume_end_keyword_and_period(token_stream, "END-DELETE");
    return stmt;
}

}  // namespace ferrowick::parsers::statements
