// The statement-parser registry: parsers in priority order, the first that claims the
// statement at the stream's position wins.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // Upper-cased first word -> indices (ascending) of parsers that can claim it; looked up
    // by view.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const noexcept { return std::hash<std::string_view>{}(word); }
    };
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> by_word_;

    void index(std::size_t position, const std::vector<std::string>& first_words);
};

}  // namespace ferrowick::core
