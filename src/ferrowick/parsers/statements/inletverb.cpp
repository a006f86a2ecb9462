/*
 * Reads an ENTRY statement into a pooled node that holds the entry name and the parameters of an
 * optional USING phrase. The parser consumes the verb, takes the next token as the name, hands the
 * rest to the clause reader and finally takes a directly following period. A missing name ends the
 * parse with a ValueError, so no node without a name is returned.
 */
#include "ferrowick/parsers/statements/inletverb.h"

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace {

constexpr const char* MISSING_NAME = "ENTRY statement requires a name";

}  // namespace

// Leaves the node without parameters when USING is not the next word, so the caller can invoke it
// for each named entry. For USING A, B the first pass adds A, the second consumes the comma and
// the third adds B.
void EntryStatementParser::_parse_using_clause(core::ITokenStream& stream, models::statements::EntryStatement& stmt) {
    skip_whitespace(stream);
    if (stream.is_empty()) return;
    const Token* token = stream.peek(0);
    if (token == nullptr || token->value.empty() || !word_is(*token, "USING")) return;
    stream.consume();
    while (!stream.is_empty()) {
        // Skipped on every pass, so a parameter list may run over several lines and a period on a
        // later line is still seen as the end.
        skip_line_layout(stream);
        if (stream.is_empty()) return;
        const Token* parameter = stream.peek(0);
        if (parameter == nullptr) return;
        // Keywords are compared in capitals, while the parameter itself is recorded from the
        // stream.
        const std::string word = token_value_upper(*parameter);
        if (parameter->value == "." || word == "BY" || word == "GIVING" || word == "ON") return;
        if (is_statement_boundary(*parameter)) return;
        if (parameter->type == TokenType::COMMA) {
            stream.consume();
            continue;
        }
        stmt.add_using_parameter(detail::plainverbs::take_data_name(stream));  // A OF B: the name kept
    }
}

bool EntryStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::ENTRY);
}

models::NodePtr EntryStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    auto node = support::make_pooled<models::statements::EntryStatement>(token_location(verb));
    if (token_stream.is_empty()) throw ValueError(MISSING_NAME);
    const Token* token = token_stream.peek(0);
    // ENTRY. names nothing: the period stays for the caller.
    if (token == nullptr || token->type == TokenType::PERIOD || token->type == TokenType::EOF_) {
        throw ValueError(MISSING_NAME);
    }
    const Token& name_token = token_stream.consume();
    // Only a string literal loses its quotes: 'PAYIN' and PAYIN both give the name PAYIN. The
    // emptiness test has to follow this step, because a literal can have a value and still leave
    // nothing once its quotes are gone.
    const std::string name = name_token.type == TokenType::STRING_LITERAL ? strip_quotes(name_token.value)
                                                                           : name_token.value;
    if (name.empty()) throw ValueError(MISSING_NAME);
    node->set_entry_name(name);
    _parse_using_clause(token_stream, *node);
    if (!token_stream.is_empty()) {
        const Token* period = token_stream.peek(0);
        // The period is optional, and another token that ended the USING list stays in the stream
        // for the caller.
        if (period != nullptr && period->value == ".") token_stream.consume();
    }
    return node;
}

}  // namespace ferrowick::parsers::statements
