// The statement-parser registry: parsers in priority order, the first that claims the
// statement at the stream's position wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"

namespace ferrowick::core {

class StatementParserRegistry {
public:
    StatementParserRegistry() = default;
    StatementParserRegistry(const StatementParserRegistry&) = delete;
    StatementParserRegistry& operator=(const StatementParserRegistry&) = delete;
    StatementParserRegistry(StatementParserRegistry&&) = default;
    StatementParserRegistry& operator=(StatementParserRegistry&&) = default;

    // Appends `parser` after every parser registered so far (lower priority) and returns it.
    // `first_words` narrows the look-up: when given, the registrant promises that `matches`
    // can only be true when the first token at the stream's position that is not layout
    // (WHITESPACE, NEWLINE, COMMENT, CONTINUATION) has one of these words as its value,
    // upper-cased; the registry skips asking it otherwise. An empty list means "ask on every
    // token". The index never changes which parser is found, only how many are asked.
    // Throws std::invalid_argument for a null parser.
    IStatementParser& register_parser(std::unique_ptr<IStatementParser> parser,
                                      std::initializer_list<std::string_view> first_words = {});
    IStatementParser& register_parser(std::unique_ptr<IStatementParser> parser,
                                      const std::vector<std::string>& first_words);

    template <class P, class... Words>
    P& add(Words&&... first_words) {
        auto owned = std::make_unique<P>();
        P& ref = *owned;
        register_parser(std::move(owned), {std::string_view(first_words)...});
        return ref;
    }

    // The first registered parser whose `matches(stream)` is true, or nullptr. Consumes
    // nothing itself (parsers' `matches` must not either).
    IStatementParser* find_parser(ITokenStream& stream) const;

    std::size_t size() const { return parsers_.size(); }
    bool empty() const { return parsers_.empty(); }
    // The parsers in priority order.
    std::vector<IStatementParser*> parsers() const;

private:
    std::vector<std::unique_ptr<IStatementParser>> parsers_;
    // Indices (ascending) of parsers that are asked whatever the next token is.
    std::vector<std::size_t> any_word_;
    // Upper-cased first word -> indices (ascending) of parsers that can claim it. Looked up
    // once per statement, so the words sit in an open-addressed table of their own: the keys
    // are a few dozen verbs that their length and three of their letters tell apart, and the
    // hash reads those alone, not every byte.
    struct Keyed {
        std::string word;
        std::vector<std::size_t> parsers;
    };
    std::vector<Keyed> keyed_;
    std::vector<std::uint32_t> word_slots_;  // 0: free; else 1 + the word's place in keyed_

    static std::size_t word_hash(std::string_view word) noexcept;
    // The slot that holds `word`, or the free slot where it would go.
    std::size_t word_slot(std::string_view word) const noexcept;
    const std::vector<std::size_t>* parsers_for(std::string_view word) const noexcept;

    void index(std::size_t position, const std::vector<std::string>& first_words);
};

}  // namespace ferrowick::core
