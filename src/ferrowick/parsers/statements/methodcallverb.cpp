/*
 * Reads an INVOKE statement from the token stream into an InvokeStatement node. The parser takes
 * the object and the method name first, in that order, then loops over the USING and RETURNING
 * phrases until a period, END-INVOKE or a word that belongs to something else. The argument list
 * is handed to _parse_using_clause, which stops in front of the first token it cannot use, so the
 * loop in parse decides what that token means. When the object or the method is missing, an error
 * is reported and the partly filled node is still returned.
 */
#include "ferrowick/parsers/statements/methodcallverb.h"

#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

// Each USING phrase starts in mode REFERENCE; a BY phrase sets the mode of what follows.
void InvokeStatementParser::_parse_using_clause(core::ITokenStream& stream, models::statements::InvokeStatement& stmt) {
    // The mode stays in force until another BY phrase changes it: USING BY CONTENT A B BY VALUE C
    // gives A and B as CONTENT and C as VALUE.
    std::string mode = "REFERENCE";
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        // The period is left in the stream, because the loop in parse consumes it as the end of
        // the statement.
        if (token == nullptr || token->type == TokenType::PERIOD) return;
        if (token->type == TokenType::COMMA) {
            stream.consume();
            continue;
        }
        const std::string word = token_value_upper(*token);
        // RETURNING, END-INVOKE and the scope terminators are tested before the argument kinds, so
        // none of them is stored as an argument even if the lexer gave it type IDENTIFIER.
        if (word == "RETURNING" || word == "END-INVOKE" || SCOPE_TERMINATORS().count(word) != 0) return;
        // String literals are exempt here: a quoted argument is data, whatever word it spells.
        if (STATEMENT_KEYWORDS().count(word) != 0 && word != "USING" && token->type != TokenType::STRING_LITERAL) {
            return;
        }
        // BY is consumed even when no mode word follows. The mode then stays as it was and the
        // next word is read as an ordinary argument.
        if (word == "BY" || token->type == TokenType::BY) {
            stream.consume();
            skip_whitespace(stream);
            const std::string mode_word = peek_value_upper(stream);
            if (mode_word == "REFERENCE" || mode_word == "CONTENT" || mode_word == "VALUE") {
                mode = mode_word;
                stream.consume();
                skip_whitespace(stream);
            }
            continue;
        }
        // LEVEL_NUMBER is listed beside NUMERIC_LITERAL so that a number the lexer took for a
        // level number still counts as an argument.
        if (token->type == TokenType::IDENTIFIER || token->type == TokenType::STRING_LITERAL ||
            token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER ||
            token->type == TokenType::FIGURATIVE_CONSTANT) {
            stmt.add_using_parameter(detail::plainverbs::take_data_name(stream), mode);
            continue;
        }
        // A token of another kind is not consumed; parse looks at it again and ends the statement
        // there unless it starts a phrase.
        return;
    }
}

bool InvokeStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::INVOKE);
}

models::NodePtr InvokeStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    auto node = support::make_pooled<models::statements::InvokeStatement>(token_location(verb));
    // Errors go to the context found through the stream; the context parameter is not used.
    core::ParseContext* ctx = get_parse_context(token_stream);
    // The location is copied once for both error reports and falls back to 0, 0 if the node has
    // none.
    const models::SourceLocation location = node->location.value_or(models::SourceLocation(0, 0));
    skip_whitespace(token_stream);

    const Token* object = token_stream.peek(0);
    // The unexpected token stays in the stream, so whoever reads on from here still sees it. The
    // node returned then has neither object nor method.
    if (object == nullptr || object->type != TokenType::IDENTIFIER || object->value.empty()) {
        report_parse_error(ctx, "INVOKE statement requires an object identifier", location);
        return node;
    }
    node->set_object_name(detail::plainverbs::take_data_name(token_stream));  // OBJ OF GRP: the name kept
    skip_whitespace(token_stream);

    const Token* method = token_stream.peek(0);
    if (method != nullptr && method->type == TokenType::STRING_LITERAL) {
        // The second argument tells a literal method name (true, quotes stripped) from an
        // identifier (false, stored as written).
        node->set_method_name(strip_quotes(method->value), true);
        token_stream.consume();
        skip_whitespace(token_stream);
    } else if (method != nullptr && method->type == TokenType::IDENTIFIER && !method->value.empty()) {
        node->set_method_name(method->value, false);
        token_stream.consume();
        skip_whitespace(token_stream);
    } else {
        report_parse_error(ctx, "INVOKE statement requires a method name (literal or identifier)", location);
        return node;
    }

    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        // A literal gets an empty word so that its text cannot be mistaken for END-INVOKE, USING,
        // RETURNING or a statement verb.
        const std::string word = token->type == TokenType::STRING_LITERAL ? std::string() : token_value_upper(*token);
        if (word == "END-INVOKE") {
            token_stream.consume();
            skip_whitespace(token_stream);
            consume_period(token_stream);
            break;
        }
        // Scope terminators other than END-INVOKE are not consumed, since they may close a
        // statement that encloses this one.
        if (SCOPE_TERMINATORS().count(word) != 0) break;
        // USING and RETURNING are let through even if they are in the keyword set, because here
        // they open phrases of INVOKE.
        if (STATEMENT_KEYWORDS().count(word) != 0 && word != "USING" && word != "RETURNING") break;
        if (word == "USING" || token->type == TokenType::USING) {
            token_stream.consume();
            skip_whitespace(token_stream);
            _parse_using_clause(token_stream, *node);
            continue;
        }
        if (word == "RETURNING") {
            token_stream.consume();
            skip_whitespace(token_stream);
            const Token* target = token_stream.peek(0);
            if (target != nullptr && target->type == TokenType::IDENTIFIER && !target->value.empty()) {
                node->set_returning_target(detail::plainverbs::take_data_name(token_stream));
                skip_whitespace(token_stream);
            }
            // With no identifier after RETURNING the target stays unset, and the next turn of the
            // loop judges the token that was found instead.
            continue;
        }
        break;
    }
    return node;
}

}  // namespace ferrowick::parsers::statements
