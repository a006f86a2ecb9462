#include "ferrowick/parsers/statements/handlerphrases.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

namespace {

// A token whose value `keyword_text` upper-cases: present and no literal.
bool has_keyword_text(const Token* token) {
    return token != nullptr && token->type != TokenType::STRING_LITERAL && token->type != TokenType::NUMERIC_LITERAL &&
           token->type != TokenType::BOOLEAN_LITERAL && !token->value.empty();
}

// True when a token that `keyword_text` reads is the word or its alternative, compared in place.
bool word_matches(const Token* token, const PhraseWord& word) {
    if (!has_keyword_text(token)) return false;
    return (!word.word.empty() && word_is(*token, word.word)) ||
           (!word.alternative.empty() && word_is(*token, word.alternative));
}

// The offset of the first token at or after `offset` that is no layout token.
std::int64_t meaningful_offset(const core::ITokenStream& stream, std::int64_t offset) {
    for (const Token* token = stream.peek(offset); token != nullptr && is_layout(token->type);
         token = stream.peek(offset)) {
        ++offset;
    }
    return offset;
}

// The number of tokens the phrase spans from the stream's position (layout included), or 0
// when a required word is missing.
std::int64_t phrase_span(const core::ITokenStream& stream, const HandlerPhrase& phrase) {
    std::int64_t offset = 0;
    bool any = false;
    for (const PhraseWord& word : phrase.words) {
        const std::int64_t at = meaningful_offset(stream, offset);
        if (word_matches(stream.peek(at), word)) {
            offset = at + 1;
            any = true;
        } else if (!word.optional) {
            return 0;
        }
    }
    return any ? offset : 0;
}

// The words that end a body: `end_word` and the words that can begin a phrase. A handful, so
// a list (views of the caller's texts) serves.
std::vector<std::string_view> body_stop_words(const std::vector<HandlerPhrase>& phrases, std::string_view end_word) {
    std::vector<std::string_view> stops;
    const auto add = [&](std::string_view word) {
        // NOT stays out: the opposite phrase already ends a body.
        if (word != "NOT" && std::find(stops.begin(), stops.end(), word) == stops.end()) stops.push_back(word);
    };
    if (!end_word.empty()) add(end_word);
    for (const HandlerPhrase& phrase : phrases) {
        for (const PhraseWord& word : phrase.words) {
            add(word.word);
            if (!word.alternative.empty()) add(word.alternative);
            if (!word.optional) break;  // words after the first required one begin no phrase
        }
    }
    return stops;
}

}  // namespace

std::string keyword_text(const Token* token) {
    return has_keyword_text(token) ? token_value_upper(*token) : std::string();
}

HandlerPhrasesRead parse_handler_phrases(core::ITokenStream& token_stream, const std::vector<HandlerPhrase>& phrases,
                                         std::string_view end_word) {
    const std::vector<std::string_view> stops = body_stop_words(phrases, end_word);
    HandlerPhrasesRead read;
    while (!read.sentence_ended) {
        skip_whitespace(token_stream);
        const HandlerPhrase* found = nullptr;
        std::int64_t span = 0;
        for (const HandlerPhrase& phrase : phrases) {
            span = phrase_span(token_stream, phrase);
            if (span > 0) {
                found = &phrase;
                break;
            }
        }
        if (found == nullptr) break;
        for (std::int64_t i = 0; i < span; ++i) token_stream.consume();
        ++read.phrases;
        found->store(collect_clause_stmts_before(token_stream, stops));
        read.sentence_ended = period_consumed_last(token_stream);
    }
    return read;
}

}  // namespace ferrowick::parsers::statements
