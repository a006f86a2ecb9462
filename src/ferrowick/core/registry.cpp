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
        const std::string upper = support::upper(word);
        // Kept at most a quarter full, so that a probe meets a free slot soon.
        if ((keyed_.size() + 1) * 4 > word_slots_.size()) {
            word_slots_.assign(word_slots_.empty() ? 64 : word_slots_.size() * 2, 0);
            for (std::size_t i = 0; i < keyed_.size(); ++i) {
                word_slots_[word_slot(keyed_[i].word)] = static_cast<std::uint32_t>(i + 1);
            }
        }
        std::uint32_t& slot = word_slots_[word_slot(upper)];
        if (slot == 0) {
            keyed_.push_back({upper, {}});
            slot = static_cast<std::uint32_t>(keyed_.size());
        }
        auto& parsers = keyed_[slot - 1].parsers;
        if (parsers.empty() || parsers.back() != position) parsers.push_back(position);
    }
}

std::size_t StatementParserRegistry::word_hash(std::string_view word) noexcept {
    std::size_t hash = word.size();
    if (!word.empty()) {
        hash = hash * 131 + static_cast<unsigned char>(word.front());
        hash = hash * 131 + static_cast<unsigned char>(word[word.size() / 2]);
        hash = hash * 131 + static_cast<unsigned char>(word.back());
    }
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
}

std::size_t StatementParserRegistry::word_slot(std::string_view word) const noexcept {
    const std::size_t mask = word_slots_.size() - 1;
    std::size_t i = word_hash(word) & mask;
    while (word_slots_[i] != 0 && keyed_[word_slots_[i] - 1].word != word) i = (i + 1) & mask;
    return i;
}

const std::vector<std::size_t>* StatementParserRegistry::parsers_for(std::string_view word) const noexcept {
    const std::uint32_t slot = word_slots_[word_slot(word)];
    return slot == 0 ? nullptr : &keyed_[slot - 1].parsers;
}

IStatementParser* StatementParserRegistry::find_parser(ITokenStream& stream) const {
    // The index is keyed on the first token that is not layout, so that a parser which looks
    // past layout tokens is still asked.
    const std::vector<std::size_t>* keyed = nullptr;
    if (!keyed_.empty()) {
        const Token* next = stream.peek(0);
        for (std::int64_t offset = 1; next != nullptr && is_layout(next->type); ++offset) next = stream.peek(offset);
        if (next != nullptr) keyed = parsers_for(UpperWord(next->value).view());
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
