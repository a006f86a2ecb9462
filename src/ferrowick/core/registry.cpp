#include "ferrowick/core/registry.h"

#include <algorithm>
#include <stdexcept>

#include "ferrowick/core/upperword.h"
#include "ferrowick/lexer.h"
#include "ferrowick/support/text.h"

namespace ferrowick::core {

IStatementParser& StatementParserRegistry::register_parser(std::unique_ptr<IStatementParser> parser,
                                                           std::initializer_list<std::string_view> first_words) {
    std::vector<std::string> words;
    words.reserve(first_words.size());
    for (auto word : first_words) words.emplace_back(word);
    return register_parser(std::move(parser), words);
}

IStatementParser& StatementParserRegistry::register_parser(std::unique_ptr<IStatementParser> parser,
                                                           const std::vector<std::string>& first_words) {
    if (!parser) throw std::invalid_argument("StatementParserRegistry: cannot register a null parser");
    const std::size_t position = parsers_.size();
    parsers_.push_back(std::move(parser));
    index(position, first_words);
    return *parsers_.back();
}

void StatementParserRegistry::index(std::size_t position, const std::vector<std::string>& first_words) {
    if (first_words.empty()) {
        any_word_.push_back(position);
        return;
    }
    for (const auto& word : first_words) {
        auto& slot = by_word_[support::upper(word)];
        if (slot.empty() || slot.back() != position) slot.push_back(position);
    }
}

IStatementParser* StatementParserRegistry::find_parser(ITokenStream& stream) const {
    // The index is keyed on the first token that is not layout, so that a parser which looks
    // past layout tokens is still asked.
    const std::vector<std::size_t>* keyed = nullptr;
    if (!by_word_.empty()) {
        const Token* next = stream.peek(0);
        for (std::int64_t offset = 1; next != nullptr && is_layout(next->type); ++offset) next = stream.peek(offset);
        if (next != nullptr) {
            auto hit = by_word_.find(UpperWord(next->value).view());
            if (hit != by_word_.end()) keyed = &hit->second;
        }
    }
    // Merge the two ascending candidate lists, so that registration order alone decides.
    std::size_t a = 0, k = 0;
    const std::size_t a_end = any_word_.size();
    const std::size_t k_end = keyed != nullptr ? keyed->size() : 0;
    while (a < a_end || k < k_end) {
        std::size_t position;
        if (k >= k_end || (a < a_end && any_word_[a] < (*keyed)[k])) {
            position = any_word_[a++];
        } else {
            position = (*keyed)[k++];
        }
        IStatementParser* parser = parsers_[position].get();
        if (parser->matches(stream)) return parser;
    }
    return nullptr;
}

std::vector<IStatementParser*> StatementParserRegistry::parsers() const {
    std::vector<IStatementParser*> out;
    out.reserve(parsers_.size());
    for (const auto& parser : parsers_) out.push_back(parser.get());
    return out;
}

}  // namespace ferrowick::core
