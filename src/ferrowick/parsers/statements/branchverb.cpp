/*
 * Builds an IfStatement node in three steps: collect the condition's words, turn them into an
 * expression, then fill the THEN and ELSE lists with nested statements. A nested IF comes back
 * into the same parse through the statement registry, and the levels share nothing but the stream.
 * An outer IF therefore learns that an inner statement ended the sentence by looking back at the
 * last consumed token. Errors in the condition are reported but do not stop the branches from
 * being read.
 */
#include "ferrowick/parsers/statements/branchverb.h"

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/parsers/statements/_conditions.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

bool IfStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::IF);
}

const std::vector<std::pair<std::string_view, std::string_view>>& IfStatementParser::_COMPARISON_OPS() {
    return COMPARISON_OPS();
}

// The condition helpers do the work here and in the two static methods below; parse passes the
// location of the IF verb, so the expression is built with that position.
models::statements::ExpressionPtr IfStatementParser::_build_condition_expression(
    const std::vector<std::string>& tokens, const models::SourceLocation& location) const {
    return build_condition_expression(tokens, location);
}

std::vector<std::string> IfStatementParser::_strip_enclosing_parens(const std::vector<std::string>& tokens) {
    return strip_enclosing_parens(tokens);
}

std::optional<std::size_t> IfStatementParser::_find_top_level_operator(const std::vector<std::string>& tokens,
                                                                       std::string_view op) {
    return find_top_level_operator(tokens, op);
}

// No case folding is done here, so the caller passes the word in upper case.
bool IfStatementParser::_is_statement_keyword(const std::string& token_upper) const {
    return STATEMENT_KEYWORDS().count(token_upper) != 0;
}

void IfStatementParser::_try_consume_period(core::ITokenStream& stream) const {
    if (stream.is_empty()) return;
    const Token* token = stream.peek(0);
    if (token != nullptr && token->type == TokenType::PERIOD) stream.consume();
}

const Token* IfStatementParser::_previous_meaningful_token(const core::ITokenStream& stream) {
    // Offset -1 is the token consumed last; the scan walks back over layout and ends with nullptr
    // when peek has nothing further back.
    for (std::int64_t offset = -1;; --offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr || !is_layout(token->type)) return token;
    }
}

models::NodePtr IfStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    using models::statements::IfStatement;
    const Token& start_token = token_stream.consume();
    const models::SourceLocation location = token_location(start_token);
    std::shared_ptr<IfStatement> node = core::get_factory()->create<IfStatement>(location);
    core::ParseContext* ctx = get_parse_context(token_stream);
    skip_whitespace(token_stream);

    // The condition: every token up to THEN, ELSE, END-IF, a verb or a period. Literals are
    // values, never stop words ('STOP' in IF X = 'STOP').
    std::vector<std::string> condition_tokens;
    condition_tokens.reserve(SHORT_PHRASE_WORDS);
    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->value.empty()) break;
        if (is_layout(token->type)) {
            token_stream.consume();
            continue;
        }
        // THEN is optional, so a verb ends the condition too: IF A > B MOVE X TO Y collects A, >
        // and B and stops at MOVE, which stays in the stream as the first statement of the branch.
        if (token->type != TokenType::STRING_LITERAL) {
            const UpperWord word(token->value);
            if (word == "THEN" || is_statement_keyword_word(word) || word == "ELSE" || word == "END-IF") break;
        }
        if (token->type == TokenType::PERIOD) break;
        condition_tokens.push_back(condition_token_text(*token));
        token_stream.consume();
    }
    // No words at all and words that give no expression are separate errors; in both cases the
    // node simply keeps no condition.
    if (!condition_tokens.empty()) {
        if (models::statements::ExpressionPtr condition = _build_condition_expression(condition_tokens, location)) {
            node->set_condition(std::move(condition));
        } else {
            report_parse_error(ctx, "IF statement: could not parse condition expression", location);
        }
    } else {
        report_parse_error(ctx, "IF statement requires a condition before the THEN branch", location);
    }

    skip_whitespace(token_stream);
    if (!token_stream.is_empty()) {
        const Token* then = token_stream.peek(0);
        if (then != nullptr && !then->value.empty() && word_is(*then, "THEN")) {
            token_stream.consume();
            skip_whitespace(token_stream);
        }
    }

    // One branch; true when the IF is complete (END-IF, a period, or a period consumed by
    // the last nested statement), false when the branch only stopped.
    auto branch = [&](bool then_branch) -> bool {
        while (!token_stream.is_empty()) {
            skip_whitespace(token_stream);
            if (token_stream.is_empty()) break;
            const Token* token = token_stream.peek(0);
            if (token == nullptr) break;
            if (token->type == TokenType::COMMA) {  // a separator between two statements
                token_stream.consume();
                continue;
            }
            // A string literal is given an empty word, so a literal 'ELSE' or 'END-IF' cannot be
            // mistaken for the keyword and close the branch.
            const UpperWord word(token->type == TokenType::STRING_LITERAL ? std::string_view() : std::string_view(token->value));
            // ELSE is taken only while the THEN branch is being read. Returning false sends
            // control on to the ELSE branch, which starts at the token after it.
            if (then_branch && word == "ELSE") {
                token_stream.consume();
                skip_whitespace(token_stream);
                return false;
            }
            if (word == "END-IF") {
                token_stream.consume();
                // The period after END-IF is consumed with it. An enclosing IF then finds that
                // period as the last meaningful token and ends as well.
                _try_consume_period(token_stream);
                return true;
            }
            if (token->type == TokenType::PERIOD) {
                token_stream.consume();
                return true;
            }
            models::NodePtr statement = try_parse_nested_statement(token_stream);
            // Whatever cannot be parsed as a statement ends the branch, which also keeps the loop
            // from spinning on the same token.
            if (!statement) break;
            if (then_branch) {
                node->add_then_statement(std::move(statement));
            } else {
                node->add_else_statement(std::move(statement));
            }
            // In IF A IF B MOVE X TO Y. the inner IF consumes the period. Back in the outer IF,
            // the last meaningful token is that period, so the outer branch returns true instead
            // of taking in the next sentence.
            const Token* previous = _previous_meaningful_token(token_stream);
            skip_whitespace(token_stream);
            if (previous != nullptr && previous->type == TokenType::PERIOD) return true;
        }
        return false;
    };
    // A completed IF must not go on to the ELSE branch: after an inner END-IF, a following ELSE
    // belongs to the enclosing IF.
    if (branch(true)) return node;
    branch(false);
    return node;
}

}  // namespace ferrowick::parsers::statements
