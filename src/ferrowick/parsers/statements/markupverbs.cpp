/*
 * Recognises XML or JSON followed by GENERATE or PARSE and builds an XmlJsonStatement from it.
 * matches() only looks ahead, and parse() relies on its answer, since it takes the next two words
 * as verb and action without checking them again. The operand and the FROM item of GENERATE get
 * fields of their own; the remaining phrases are kept as one text up to the terminator, a period
 * or the start of another statement.
 */
#include "ferrowick/parsers/statements/markupverbs.h"

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

// Both word tests compare with capitals, so callers must pass the upper-cased text.
bool is_verb(const std::string& word) { return word == "XML" || word == "JSON"; }
bool is_action(const std::string& word) { return word == "GENERATE" || word == "PARSE"; }

// The layout kinds that the look-ahead and the clause scan pass over.
bool is_skipped_kind(TokenType type) {
    return type == TokenType::NEWLINE || type == TokenType::WHITESPACE || type == TokenType::COMMENT;
}

// A token that can be an operand: present, not empty, no statement boundary.
bool is_operand(const Token* token) {
    return token != nullptr && !token->value.empty() && !is_statement_boundary(*token);
}

}  // namespace

bool XmlJsonStatementParser::matches(core::ITokenStream& token_stream) {
    const Token* token = peek_token(token_stream);
    if (token == nullptr || token->value.empty() || !is_verb(token_value_upper(*token))) return false;
    // The first token that is not layout decides: with one blank after XML, offset 1 is passed
    // over and offset 2 must be the action. Five layout tokens in a row mean no match.
    for (std::int64_t offset = 1; offset <= 5; ++offset) {
        const Token* next = token_stream.peek(offset);
        if (next == nullptr) return false;
        if (is_skipped_kind(next->type)) continue;
        return !next->value.empty() && is_action(token_value_upper(*next));
    }
    return false;
}

models::NodePtr XmlJsonStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const Token& verb_token = token_stream.consume();
    core::ParseContext* context = get_parse_context(token_stream);
    const std::string verb = token_value_upper(verb_token);
    const models::SourceLocation location = verb_token.location;

    skip_whitespace(token_stream);
    std::string action;
    if (const Token* next = peek_token(token_stream); next != nullptr && next->type != TokenType::EOF_) {
        action = token_value_upper(token_stream.consume());
    }
    auto stmt = support::make_pooled<models::statements::XmlJsonStatement>(verb, action, location);

    skip_whitespace(token_stream);
    const Token* token = peek_token(token_stream);
    if (!is_operand(token)) {
        report_parse_error(context, verb + " " + action + " requires an operand", location);
        return stmt;
    }
    // A qualified or subscripted operand (DOC OF GRP) is read whole; the name is kept.
    stmt->set_primary_operand(detail::plainverbs::take_data_name(token_stream));
    skip_whitespace(token_stream);

    token = peek_token(token_stream);
    // FROM is special only after GENERATE; after PARSE it goes to the clause text like any other
    // word. A missing source item is reported, but the remaining phrases are still read.
    if (action == "GENERATE" && token != nullptr && word_is(*token, "FROM")) {
        token_stream.consume();
        skip_whitespace(token_stream);
        token = peek_token(token_stream);
        if (is_operand(token)) {
            stmt->set_from_item(detail::plainverbs::take_data_name(token_stream));
        } else {
            report_parse_error(context, verb + " GENERATE requires a source item after FROM", location);
        }
    }

    // Every other phrase, handlers included, goes to the clause text.
    const std::string terminator = "END-" + verb;
    std::vector<std::string> collected;
    bool in_handler = false;
    while (!token_stream.is_empty()) {
        token = peek_token(token_stream);
        if (token == nullptr || token->type == TokenType::EOF_) break;
        const std::string word = token_value_upper(*token);
        // Tested before the statement boundary, so that the matching terminator is consumed here.
        // END-JSON does not close an XML statement.
        if (word == terminator) {
            token_stream.consume();
            break;
        }
        if (token->value == ".") break;
        if (is_skipped_kind(token->type)) {
            token_stream.consume();
            continue;
        }
        // Verbs after EXCEPTION belong to the handler: in ON EXCEPTION DISPLAY X END-XML, the
        // DISPLAY is collected as text. Before that word, a verb ends the statement and is left
        // for the next one.
        if (!in_handler && is_statement_boundary(*token)) break;
        if (word == "EXCEPTION") in_handler = true;
        collected.push_back(token->value);
        token_stream.consume();
    }
    if (!collected.empty()) stmt->set_clause_text(support::join(collected, " "));

    token = peek_token(token_stream);
    // The loop leaves the period in place, so it is taken here once, also when it directly follows
    // the terminator.
    if (token != nullptr && token->value == ".") token_stream.consume();
    return stmt;
}

}  // namespace ferrowick::parsers::statements
