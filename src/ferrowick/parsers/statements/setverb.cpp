#include "ferrowick/parsers/statements/setverb.h"

#include <optional>
#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/callverb.h"
#include "ferrowick/parsers/statements/handlerphrases.h"
#include "ferrowick/support/json.h"

namespace ferrowick::parsers::statements {

using models::statements::SetStatement;

namespace {

bool is_form_word(const std::string& word) { return word == "TO" || word == "UP" || word == "DOWN"; }

// One phrase: targets and what they are set to.
struct SetPhrase {
    std::vector<std::string> targets;
    std::string set_type = "TO";
    std::optional<std::string> value;

    bool same_form(const SetPhrase& other) const { return set_type == other.set_type && value == other.value; }
    Json to_dict() const {
        Json out = Json::object();
        out["targets"] = targets;
        out["set_type"] = set_type;
        out["value"] = value ? Json(*value) : Json();
        return out;
    }
};

std::vector<std::string> read_targets(core::ITokenStream& stream) {
    std::vector<std::string> targets;
    while (!stream.is_empty()) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::COMMA) {
            stream.consume();
            continue;
        }
        if (is_form_word(keyword_text(token)) || is_statement_boundary(*token)) break;
        std::optional<std::string> target = detail::callverb::read_item(stream);
        if (!target) break;
        targets.push_back(std::move(*target));
    }
    return targets;
}

// The value after TO: the condition and switch words, ENTRY name, or an item.
void read_to_value(core::ITokenStream& stream, SetPhrase& phrase) {
    skip_whitespace(stream);
    const Token* token = stream.peek(0);
    const std::string word = keyword_text(token);
    if (word == "TRUE" || word == "FALSE" || word == "ON" || word == "OFF") {
        phrase.set_type = word;
        stream.consume();
        return;
    }
    if (word == "ENTRY") {
        std::string text = stream.consume().value;
        skip_whitespace(stream);
        if (std::optional<std::string> name = consume_operand_text(stream)) text += " " + *name;
        phrase.value = std::move(text);
        return;
    }
    phrase.value = detail::callverb::read_item(stream);
}

}  // namespace

bool SetStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::SET);
}

models::NodePtr SetStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<SetStatement> created = create_statement<SetStatement>(token_stream);
    const std::shared_ptr<SetStatement> stmt = created.node;
    const Token* verb = created.verb;
    core::ParseContext* context = get_parse_context(token_stream);

    std::vector<SetPhrase> phrases;
    bool differing = false;
    for (;;) {
        SetPhrase phrase;
        phrase.targets = read_targets(token_stream);
        if (phrase.targets.empty()) {
            if (phrases.empty()) report_parse_error(context, "SET statement requires a target", token_location(*verb));
            break;
        }
        skip_whitespace(token_stream);
        const Token* form = token_stream.peek(0);
        const std::string word = keyword_text(form);
        if (word == "TO") {
            token_stream.consume();
            read_to_value(token_stream, phrase);
            if (phrase.set_type == "TO" && !phrase.value) {
                report_parse_error(context, "SET ... TO requires a value", token_location(token_stream.peek(0)));
            }
        } else if (word == "UP" || word == "DOWN") {
            token_stream.consume();
            skip_whitespace(token_stream);
            if (keyword_text(token_stream.peek(0)) == "BY") token_stream.consume();
            skip_whitespace(token_stream);
            phrase.set_type = word + " BY";
            phrase.value = detail::callverb::read_item(token_stream);
            if (!phrase.value) {
                report_parse_error(context, "SET ... " + phrase.set_type + " requires a value",
                                   token_location(token_stream.peek(0)));
            }
        } else {
            report_parse_error(context, "SET statement requires TO, UP BY or DOWN BY after its targets",
                               token_location(form));
            if (phrases.empty()) {
                for (std::string& target : phrase.targets) stmt->add_target(std::move(target));
            }
            break;
        }

        for (const std::string& target : phrase.targets) stmt->add_target(target);
        if (phrases.empty()) {
            stmt->set_set_type(phrase.set_type);
            if (phrase.value) stmt->set_value(*phrase.value);
        } else if (!phrase.same_form(phrases.front())) {
            differing = true;
        }
        phrases.push_back(std::move(phrase));

        // Another phrase follows only when a data reference does, inside this sentence.
        skip_whitespace(token_stream);
        const Token* next = token_stream.peek(0);
        if (next == nullptr || next->type != TokenType::IDENTIFIER || is_statement_boundary(*next) ||
            is_form_word(keyword_text(next)) || looks_like_paragraph_boundary(token_stream)) {
            break;
        }
    }

    if (differing) {
        Json list = Json::array();
        for (const SetPhrase& phrase : phrases) list.push_back(phrase.to_dict());
        stmt->set_metadata("set_phrases", std::move(list));
    }
    consume_end_keyword_and_period(token_stream, "END-SET");
    return stmt;
}

}  // namespace ferrowick::parsers::statements
