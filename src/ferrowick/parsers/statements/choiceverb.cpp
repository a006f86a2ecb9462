/*
 * Parses EVALUATE into subjects and WHEN clauses, and NEXT SENTENCE into a node of its own. For
 * EVALUATE, tokens are gathered one phrase at a time; a subject is kept as text, while a selector
 * is classified into a JSON record. Subjects and selectors are matched by position, since a TRUE
 * or FALSE subject changes how the selector in the same place is read. The helpers leave the token
 * that stopped them in the stream, and parse relies on finding ALSO, WHEN or END-EVALUATE there.
 * Branch bodies go through the nested statement parser.
 */
#include "ferrowick/parsers/statements/choiceverb.h"

#include <memory>
#include <string>
#include <vector>

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace {

using models::statements::EvaluateStatement;
using models::statements::WhenClause;
using TokenList = std::vector<const Token*>;

// Covers the half-open range from..to; the default end means up to the last token. Tokens with
// empty text add no extra space.
std::string text_of(const TokenList& tokens, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string text;
    for (std::size_t i = from; i < tokens.size() && i < to; ++i) {
        const std::string part = literal_operand_text(*tokens[i]);
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

bool is_relational_word(const std::string& word) {
    return word == "=" || word == ">" || word == "<" || word == ">=" || word == "<=" || word == "<>" ||
           word == "EQUAL" || word == "EQUALS" || word == "GREATER" || word == "LESS";
}

// Index of the first top-level token whose word is one of `words`, or npos.
std::size_t find_top_level(const TokenList& tokens, std::initializer_list<const char*> words) {
    // Words inside parentheses are passed over: in ( A OR B ) AND C a search for OR finds nothing,
    // while a search for AND gives index 5.
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i]->type == TokenType::LEFT_PAREN) ++depth;
        else if (tokens[i]->type == TokenType::RIGHT_PAREN) --depth;
        else if (depth == 0) {
            const std::string word = keyword_of(*tokens[i]);
            for (const char* wanted : words) {
                if (word == wanted) return i;
            }
        }
    }
    return std::string::npos;
}

// LEVEL_NUMBER is included so that a numeral the lexer has typed as a level number still counts as
// a value.
bool is_literal_token(const Token& token) {
    return token.type == TokenType::STRING_LITERAL || token.type == TokenType::NUMERIC_LITERAL ||
           token.type == TokenType::LEVEL_NUMBER || token.type == TokenType::FIGURATIVE_CONSTANT ||
           token.type == TokenType::BOOLEAN_LITERAL;
}

// A name with only parenthesised groups after it: WS-TAB ( I ).
bool is_data_reference(const TokenList& tokens) {
    if (tokens.empty() || tokens.front()->type != TokenType::IDENTIFIER) return false;
    // Any token outside the groups disqualifies the phrase, so WS-TAB ( I ) > 5 fails at the >
    // sign. The depth must also be back at zero, which rejects an unclosed group.
    int depth = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i]->type == TokenType::LEFT_PAREN) ++depth;
        else if (tokens[i]->type == TokenType::RIGHT_PAREN) --depth;
        else if (depth == 0) return false;
    }
    return depth == 0;
}

Json condition_selector(const TokenList& tokens) {
    Json selector = Json::object();
    selector["type"] = "Condition";
    // OR is looked for first because it binds more loosely than AND: A AND B OR C is an OR at the
    // top. With neither word at the top level the record has no operator key.
    if (find_top_level(tokens, {"OR"}) != std::string::npos) {
        selector["operator"] = "OR";
    } else if (find_top_level(tokens, {"AND"}) != std::string::npos) {
        selector["operator"] = "AND";
    }
    selector["text"] = text_of(tokens);
    return selector;
}

Json valued(const char* type, std::string value) {
    Json selector = Json::object();
    selector["type"] = type;
    selector["value"] = std::move(value);
    return selector;
}

// The record of one selector; `boolean_subject` for a TRUE or FALSE subject, where a
// selector is a condition.
Json selector_record(const TokenList& tokens, bool boolean_subject, int depth = 0) {
    // The order of the tests decides the type, since the first match wins. An empty phrase still
    // yields a record, so the selectors after it keep their positions.
    if (tokens.empty()) return valued("Expression", "");
    const std::string first = keyword_of(*tokens.front());
    if (tokens.size() == 1 && first == "ANY") {
        Json selector = Json::object();
        selector["type"] = "Any";
        return selector;
    }
    // A range needs tokens on both sides of THRU. For 1 THRU 5 the index is 1, so the start is
    // token 0 and the end begins at token 2. If either side is missing, the later tests classify
    // the phrase.
    if (const std::size_t thru = find_top_level(tokens, {"THRU", "THROUGH"});
        thru != std::string::npos && thru > 0 && thru + 1 < tokens.size()) {
        Json selector = Json::object();
        selector["type"] = "Range";
        selector["start"] = text_of(tokens, 0, thru);
        selector["end"] = text_of(tokens, thru + 1);
        return selector;
    }
    // Under a TRUE or FALSE subject a single word or a subscripted name is typed Literal, not
    // Identifier, and anything longer is a Condition. This returns before the NOT case, so NOT
    // stays in the condition's text.
    if (boolean_subject) {
        if (tokens.size() == 1 || is_data_reference(tokens)) return valued("Literal", text_of(tokens));
        return condition_selector(tokens);
    }
    // At most two NOTs are unwrapped. NOT NOT NOT X gives a Not within a Not, and the innermost
    // selector, reached at depth 2, is the Expression "NOT X".
    if (first == "NOT" && tokens.size() > 1 && depth < 2) {
        const TokenList rest(tokens.begin() + 1, tokens.end());
        Json selector = valued("Not", text_of(rest));
        selector["selector"] = selector_record(rest, false, depth + 1);
        return selector;
    }
    if (tokens.size() == 1) {
        const Token& token = *tokens.front();
        if (is_literal_token(token) || first == "TRUE" || first == "FALSE") return valued("Literal", text_of(tokens));
        if (token.type == TokenType::IDENTIFIER) return valued("Identifier", text_of(tokens));
    }
    if (tokens.size() == 2 && (tokens[0]->type == TokenType::PLUS || tokens[0]->type == TokenType::MINUS) &&
        (tokens[1]->type == TokenType::NUMERIC_LITERAL || tokens[1]->type == TokenType::LEVEL_NUMBER)) {
        // Sign and digits are joined directly, giving -5 where text_of would put a space between
        // them.
        return valued("Literal", tokens[0]->value + tokens[1]->value);
    }
    if (is_data_reference(tokens)) return valued("Identifier", text_of(tokens));
    // This scan ignores parentheses, so ( A = B ) is a Condition too.
    for (const Token* token : tokens) {
        const std::string word = keyword_of(*token);
        if (is_relational_word(word) || word == "AND" || word == "OR") return condition_selector(tokens);
    }
    return valued("Expression", text_of(tokens));
}

// Tokens of one subject or selector: up to ALSO, WHEN, END-EVALUATE, a period, the end, or
// (outside parentheses) the next statement.
TokenList collect_phrase(core::ITokenStream& stream) {
    TokenList tokens;
    int depth = 0;
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        // A period ends the phrase at any depth, so an unclosed parenthesis cannot carry it into
        // the next sentence.
        if (token == nullptr || token->type == TokenType::EOF_ || token->type == TokenType::PERIOD) break;
        const std::string word = keyword_of(*token);
        if (depth == 0 && (word == "ALSO" || is_statement_boundary(*token))) break;
        if (token->type == TokenType::LEFT_PAREN) ++depth;
        // A stray closing parenthesis leaves the depth at zero; a negative depth would switch off
        // the ALSO and statement checks.
        if (token->type == TokenType::RIGHT_PAREN && depth > 0) --depth;
        // The list holds pointers to tokens it does not own, for use while the stream still keeps
        // them.
        tokens.push_back(&stream.consume());
    }
    return tokens;
}

bool next_word_is(const core::ITokenStream& stream, const char* word) {
    const Token* token = stream.peek(0);
    return token != nullptr && keyword_of(*token) == word;
}

// The statements of one WHEN branch.
models::NodeList when_body(core::ITokenStream& stream) {
    models::NodeList statements;
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_ || token->type == TokenType::PERIOD) break;
        if (token->type == TokenType::COMMA) {  // a separator between two statements
            stream.consume();
            continue;
        }
        const std::string word = keyword_of(*token);
        // Both words are left in the stream, because parse decides whether to open another clause
        // or close the statement.
        if (word == "WHEN" || word == "END-EVALUATE") break;
        models::NodePtr statement = try_parse_nested_statement(stream);
        if (!statement) break;
        statements.push_back(std::move(statement));
        if (period_consumed_last(stream)) break;  // GO TO P. ended the sentence, and the EVALUATE
    }
    return statements;
}

}  // namespace

// ---------------------------------------------------------------- EVALUATE

bool EvaluateStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::EVALUATE);
}

models::NodePtr EvaluateStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    const models::SourceLocation location = token_location(verb);
    std::shared_ptr<EvaluateStatement> node = core::get_factory()->create<EvaluateStatement>(location);
    core::ParseContext* ctx = get_parse_context(token_stream);

    // Flag i tells how selector i of every WHEN is read: EVALUATE TRUE ALSO WS-CODE gives true,
    // false. A selector with no flag at its index is read as an ordinary value.
    std::vector<bool> boolean_subjects;
    for (;;) {
        const TokenList subject = collect_phrase(token_stream);
        if (subject.empty()) {
            report_parse_error(ctx, "EVALUATE statement requires a subject", location);
        } else {
            const std::string text = text_of(subject);
            boolean_subjects.push_back(subject.size() == 1 &&
                                       (keyword_of(*subject.front()) == "TRUE" || keyword_of(*subject.front()) == "FALSE"));
            node->add_subject(text);
        }
        if (!next_word_is(token_stream, "ALSO")) break;
        token_stream.consume();
    }

    bool any_when = false;
    while (!token_stream.is_empty()) {
        skip_whitespace(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_ || token->type == TokenType::PERIOD) break;
        const std::string word = keyword_of(*token);
        if (word == "END-EVALUATE") {
            token_stream.consume();
            break;
        }
        // Any other word ends the EVALUATE and stays in the stream for the caller, as does a
        // period found above.
        if (word != "WHEN") break;
        any_when = true;
        const models::SourceLocation when_location = token_location(token_stream.consume());
        skip_whitespace(token_stream);

        if (next_word_is(token_stream, "OTHER")) {
            token_stream.consume();
            // WHEN OTHER has no selectors, so its clause gets an empty list and is stored apart
            // from the ordinary clauses. The loop then goes on, so that END-EVALUATE is still
            // consumed.
            auto clause = support::make_pooled<WhenClause>(std::make_shared<std::vector<Json>>(), when_location);
            for (models::NodePtr& statement : when_body(token_stream)) clause->add_statement(std::move(statement));
            node->set_default_when(std::move(clause));
            continue;
        }
        auto selectors = std::make_shared<std::vector<Json>>();
        for (std::size_t index = 0;; ++index) {
            const bool boolean_subject = index < boolean_subjects.size() && boolean_subjects[index];
            selectors->push_back(selector_record(collect_phrase(token_stream), boolean_subject));
            if (!next_word_is(token_stream, "ALSO")) break;
            token_stream.consume();
        }
        auto clause = support::make_pooled<WhenClause>(selectors, when_location);
        for (models::NodePtr& statement : when_body(token_stream)) clause->add_statement(std::move(statement));
        // Stacked WHENs share one body. In WHEN 1 WHEN 2 MOVE A TO B, the clause for 1 is empty
        // with WHEN next and is flagged; the clause for 2 holds the MOVE. An empty clause right
        // before END-EVALUATE is not flagged. The test has to follow when_body, which moves the
        // stream to the stopping token.
        if (clause->statements.empty() && next_word_is(token_stream, "WHEN")) clause->set_metadata("falls_through", true);
        node->add_when_clause(std::move(clause));
    }
    if (!any_when) report_parse_error(ctx, "EVALUATE statement requires at least one WHEN clause", location);
    return node;
}

// ---------------------------------------------------------------- NEXT SENTENCE

bool NextSentenceStatementParser::matches(core::ITokenStream& token_stream) {
    if (!matches_keyword(token_stream, TokenType::NEXT)) return false;
    // Looks past layout without consuming anything, so when another word follows NEXT the stream
    // is left as it was.
    for (std::int64_t offset = 1;; ++offset) {
        const Token* token = token_stream.peek(offset);
        if (token == nullptr) return false;
        if (!is_layout(token->type)) return word_is(*token, "SENTENCE");
    }
}

models::NodePtr NextSentenceStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    auto node = core::get_factory()->create<models::statements::NextSentenceStatement>(token_location(verb));
    skip_whitespace(token_stream);
    // Only the two words are consumed; a period after them stays in the stream.
    if (next_word_is(token_stream, "SENTENCE")) token_stream.consume();
    return node;
}

}  // namespace ferrowick::parsers::statements
