/*
 * Reads a CALL into a CallStatement: first the program name, then the USING, RETURNING and GIVING
 * clauses in whatever order they come, then the exception and overflow phrases, and last END-CALL
 * and the period. The USING reader and the handler callbacks write straight into the node that
 * parse holds. Each clause reader leaves the word that stopped it in the stream, and parse uses
 * that word to choose the next step. A missing program name or data item is reported and parsing
 * goes on.
 */
#include "ferrowick/parsers/statements/callverb.h"

#include <memory>
#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/handlerphrases.h"

namespace ferrowick::parsers::statements {

using models::statements::CallStatement;

namespace {

// Words that end the USING list (besides statement boundaries).
bool ends_using_list(const std::string& word) {
    // A second USING ends the current list too; parse then starts a new one that adds to the same
    // parameters.
    return word == "RETURNING" || word == "GIVING" || word == "ON" || word == "EXCEPTION" || word == "OVERFLOW" ||
           word == "NOT" || word == "USING" || SCOPE_TERMINATORS().count(word) != 0;
}

bool is_passing_mode(const std::string& word) {
    return word == "REFERENCE" || word == "CONTENT" || word == "VALUE";
}

void read_using_list(core::ITokenStream& stream, CallStatement& stmt) {
    // The mode lasts from item to item within one list. USING A BY CONTENT B C BY VALUE D gives A
    // no mode, B and C CONTENT, and D VALUE. A repeated USING starts again with no mode.
    std::optional<std::string> mode;
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr) return;
        if (token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) {
            stream.consume();
            continue;
        }
        const std::string word = keyword_text(token);
        if (word == "BY") {
            stream.consume();
            skip_whitespace(stream);
            const std::string mode_word = keyword_text(stream.peek(0));
            // A BY with no mode word after it is dropped, and the mode in force stays as it was.
            if (is_passing_mode(mode_word)) {
                mode = mode_word;
                stream.consume();
            }
            continue;
        }
        if (is_passing_mode(word)) {  // BY may be left out
            mode = word;
            stream.consume();
            continue;
        }
        // Tested before the operand reader, so the word is recorded as a parameter of its own,
        // with the current mode, and not read as a data name.
        if (word == "OMITTED") {
            stream.consume();
            stmt.add_using_parameter("OMITTED", mode);
            continue;
        }
        if (ends_using_list(word) || is_statement_boundary(*token)) return;
        // The paragraph check waits until the call has a parameter, so the first name after USING
        // is taken as an item.
        if (!stmt.using_parameters.empty() && looks_like_paragraph_boundary(stream)) {
            warn_paragraph_boundary_swallowed(stream);
            return;
        }
        std::optional<std::string> item = detail::callverb::read_item(stream);
        // Nothing was consumed in this case, so going round again would not advance.
        if (!item) return;
        stmt.add_using_parameter(std::move(*item), mode);
    }
}

// The phrases hold the plain pointer (small enough for std::function to keep in place): they
// serve only while the statement is parsed.
std::vector<HandlerPhrase> call_phrases(CallStatement* stmt) {
    // The callbacks stay valid because parse keeps its shared pointer to the statement while the
    // phrases run. ON is marked as a word that may be left out, so EXCEPTION and ON EXCEPTION
    // reach the same setter, with or without NOT.
    std::vector<HandlerPhrase> phrases;
    phrases.reserve(4);
    phrases.push_back({{{"ON", {}, true}, {"EXCEPTION"}},
                       [stmt](models::NodeList body) { stmt->set_on_exception_clause(std::move(body)); }});
    phrases.push_back({{{"NOT"}, {"ON", {}, true}, {"EXCEPTION"}},
                       [stmt](models::NodeList body) { stmt->set_not_on_exception_clause(std::move(body)); }});
    phrases.push_back({{{"ON", {}, true}, {"OVERFLOW"}},
                       [stmt](models::NodeList body) { stmt->set_on_overflow_clause(std::move(body)); }});
    phrases.push_back({{{"NOT"}, {"ON", {}, true}, {"OVERFLOW"}},
                       [stmt](models::NodeList body) { stmt->set_not_on_overflow_clause(std::move(body)); }});
    return phrases;
}

}  // namespace

std::optional<std::string> detail::callverb::read_item(core::ITokenStream& token_stream) {
    const std::string word = keyword_text(token_stream.peek(0));
    if (word == "ADDRESS" || word == "LENGTH") {
        // ADDRESS and LENGTH are special only with OF as the very next token; otherwise they are
        // read as ordinary operands. LENGTH OF WS-REC becomes one text, its parts joined by single
        // spaces.
        const Token* of = token_stream.peek(1);
        if (of != nullptr && of->type == TokenType::OF) {
            std::string text = token_stream.consume().value;
            text += ' ';
            text += token_stream.consume().value;
            if (std::optional<std::string> item = consume_operand_text(token_stream)) {
                text += ' ';
                text += *item;
            }
            return text;
        }
    }
    return consume_operand_text(token_stream);
}

bool CallStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::CALL);
}

models::NodePtr CallStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<CallStatement> created = create_statement<CallStatement>(token_stream);
    const std::shared_ptr<CallStatement> stmt = created.node;
    const Token* verb = created.verb;
    skip_whitespace(token_stream);

    const Token* target = token_stream.peek(0);
    if (target != nullptr && target->type == TokenType::STRING_LITERAL) {
        stmt->set_called_program(literal_operand_text(token_stream.consume()), true);
    } else if (target != nullptr && target->type == TokenType::IDENTIFIER && !ends_using_list(keyword_text(target)) &&
               !is_statement_boundary(*target)) {
        stmt->set_called_program(consume_operand_text(token_stream).value_or(target->value), false);
    } else {
        report_parse_error(get_parse_context(token_stream),
                           "CALL statement requires a program name (literal or identifier)", token_location(*verb));
    }

    // Each pass that continues has consumed at least its clause word, so the loop advances even
    // when the data item is missing; any other word ends it.
    for (;;) {
        skip_whitespace(token_stream);
        const std::string word = keyword_text(token_stream.peek(0));
        if (word == "USING") {
            token_stream.consume();
            read_using_list(token_stream, *stmt);
        } else if (word == "RETURNING" || word == "GIVING") {
            token_stream.consume();
            skip_whitespace(token_stream);
            std::optional<std::string> item = detail::callverb::read_item(token_stream);
            if (!item) {
                report_parse_error(get_parse_context(token_stream), "CALL " + word + " requires a data item",
                                   token_location(token_stream.peek(0)));
            } else if (word == "RETURNING") {
                stmt->set_returning_parameter(std::move(*item));
            } else {
                stmt->set_giving_parameter(std::move(*item));
            }
        } else {
            break;
        }
    }

    // If a handler body has already consumed the period, the sentence is over, and looking for
    // END-CALL or another period would reach into the next one.
    if (parse_handler_phrases(token_stream, call_phrases(stmt.get()), "END-CALL").sentence_ended) return stmt;
    consume_end_keyword_and_period(token_stream, "END-CALL");
    return stmt;
}

}  // namespace ferrowick::parsers::statements
