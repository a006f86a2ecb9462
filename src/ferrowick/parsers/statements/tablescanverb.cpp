/*
 * Turns the tokens of one SEARCH statement into a SearchStatement node. The head (ALL, table name,
 * VARYING name) is read once in fixed order, then a loop picks a branch by the next token. Bodies
 * of AT END and WHEN go to the nested statement reader, which stops in front of a phrase word or
 * period so that the loop meets it next. The stream position is the state both share, and a period
 * already taken by a nested statement ends the SEARCH as well.
 */
#include "ferrowick/parsers/statements/tablescanverb.h"

#include "ferrowick/models/statements/control.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace {

bool is_search_boundary(const std::string& word) {
    return word == "WHEN" || word == "END-SEARCH" || word == "AT" || word == "END";
}

}  // namespace

// The period or phrase word that stops the body stays in the stream for `parse`. The result is
// empty when such a token comes first.
models::NodeList SearchStatementParser::_parse_nested_statements(core::ITokenStream& stream) {
    models::NodeList statements;
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr || token->type == TokenType::PERIOD || is_search_boundary(keyword_of(*token))) break;
        if (token->type == TokenType::COMMA) {  // a separator between two statements
            stream.consume();
            continue;
        }
        // With no statement to be had the body ends here, keeping what was read; going on could
        // meet the same token again without end.
        models::NodePtr statement = try_parse_nested_statement(stream);
        if (!statement) break;
        statements.push_back(std::move(statement));
        if (period_consumed_last(stream)) break;  // the sentence ended inside the body
    }
    return statements;
}

bool SearchStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::SEARCH);
}

models::NodePtr SearchStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    auto node = support::make_pooled<models::statements::SearchStatement>(token_location(verb));
    skip_whitespace(token_stream);

    const Token* token = token_stream.peek(0);
    // Tested before the table name, which would otherwise take ALL as the name.
    if (token != nullptr && keyword_of(*token) == "ALL") {
        token_stream.consume();
        node->set_metadata("is_search_all", true);
        skip_whitespace(token_stream);
    }
    token = token_stream.peek(0);
    // For "SEARCH." the name stays unset and the period is left to the loop below, which ends the
    // statement there.
    if (token != nullptr && token->type != TokenType::PERIOD) {
        node->set_table_name(detail::plainverbs::take_data_name(token_stream));
    }
    skip_whitespace(token_stream);
    token = token_stream.peek(0);
    if (token != nullptr && keyword_of(*token) == "VARYING") {
        token_stream.consume();
        skip_whitespace(token_stream);
        const Token* variable = token_stream.peek(0);
        if (variable != nullptr && variable->type != TokenType::PERIOD) {
            node->set_varying_variable(detail::plainverbs::take_data_name(token_stream));
        }
        skip_whitespace(token_stream);
    }

    // Each pass either leaves the loop or consumes at least one token, so malformed input cannot
    // hold it in place.
    while (!token_stream.is_empty()) {
        token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        const std::string word = keyword_of(*token);
        if (word == "END-SEARCH") {
            token_stream.consume();
            skip_whitespace(token_stream);
            consume_period(token_stream);
            break;
        }
        if (word == "AT" || word == "END") {  // [AT] END: AT is optional
            if (word == "AT") {
                token_stream.consume();
                skip_whitespace(token_stream);
            }
            // An AT without END after it has been consumed alone; the next pass looks at the word
            // that follows.
            const Token* end = token_stream.peek(0);
            if (end != nullptr && keyword_of(*end) == "END") {
                token_stream.consume();
                skip_whitespace(token_stream);
                models::NodeList statements = _parse_nested_statements(token_stream);
                if (!statements.empty()) node->set_at_end_clause(std::move(statements));
                // A body whose last statement took the sentence's period (GO TO P.) ends the SEARCH.
                if (period_consumed_last(token_stream)) break;
            }
        } else if (word == "WHEN") {
            token_stream.consume();
            skip_whitespace(token_stream);
            std::vector<std::string> parts;
            while (!token_stream.is_empty()) {
                const Token* part = token_stream.peek(0);
                if (part == nullptr || part->type == TokenType::PERIOD) break;
                const std::string part_word = keyword_of(*part);
                // A condition has no closing mark of its own, so it runs up to a phrase word or a
                // verb: WHEN A = B MOVE X TO Y gives the parts A, =, B, and MOVE starts the body.
                if (is_search_boundary(part_word) || STATEMENT_KEYWORDS().count(part_word) != 0) break;
                parts.push_back(literal_operand_text(token_stream.consume()));
                skip_whitespace(token_stream);
            }
            std::string condition;
            for (std::size_t i = 0; i < parts.size(); ++i) condition += (i == 0 ? "" : " ") + parts[i];
            // The clause is added even with an empty body, so in WHEN A = 1 WHEN B = 2 the first
            // condition is kept; an empty AT END body sets nothing.
            node->add_when_clause(std::move(condition), _parse_nested_statements(token_stream));
            if (period_consumed_last(token_stream)) break;
        } else {
            // A word that begins no phrase is dropped without a report.
            token_stream.consume();
        }
        skip_whitespace(token_stream);
    }
    return node;
}

}  // namespace ferrowick::parsers::statements
