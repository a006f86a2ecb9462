/*
 * Checks that StatementParserRegistry returns the first registered parser that accepts the next
 * token, and that its word index changes how many parsers are asked but not which one wins.
 * SetParser stands in for real parsers and writes its name to a shared log on each matches call,
 * so a test can compare both the parser found and the ones consulted. Parsers registered with
 * words are asked when the next word is one of theirs; those registered without words stay
 * candidates for any token. A lookup peeks at the stream and leaves its position unchanged.
 */
#include "ferrowick/core/registry.h"

#include <gtest/gtest.h>

#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"

namespace ferrowick::core {
namespace {

using models::SourceLocation;

// Claims tokens whose value is in its set (any value when the set is empty); records calls.
class SetParser : public IStatementParser {
public:
    // The log is borrowed, so it must outlive the parser; the tests declare it before the registry
    // that owns the parsers.
    SetParser(std::string name, std::vector<std::string> claims, std::vector<std::string>* log)
        : name(std::move(name)), claims_(std::move(claims)), log_(log) {}
    models::NodePtr parse(ITokenStream&, ParseContext* = nullptr) override { return nullptr; }
    bool matches(ITokenStream& stream) override {
        // Logging comes before any test of the token, so a refusal is recorded too.
        log_->push_back(name);
        const Token* next = stream.peek();
        if (next == nullptr) return false;
        if (claims_.empty()) return true;
        // The token is upper-cased but the claims are not, so claims must be given in upper case.
        return std::find(claims_.begin(), claims_.end(), support::upper(next->value)) != claims_.end();
    }
    std::string name;

private:
    std::vector<std::string> claims_;
    std::vector<std::string>* log_;
};

TEST(StatementParserRegistry, FirstRegisteredMatchWinsWithOrWithoutTheIndex) {
    std::vector<std::string> log;
    StatementParserRegistry indexed;
    StatementParserRegistry unindexed;
    auto fill = [&](StatementParserRegistry& r, bool use_index) {
        // An empty word list means the parser is registered without the index, which turns the
        // same five registrations into the plain linear case.
        auto words = [&](std::initializer_list<std::string_view> w) {
            return use_index ? std::vector<std::string>(w.begin(), w.end()) : std::vector<std::string>{};
        };
        r.register_parser(std::make_unique<SetParser>("exec", std::vector<std::string>{"EXEC"}, &log), words({"exec"}));
        r.register_parser(std::make_unique<SetParser>("catch-move", std::vector<std::string>{"MOVE", "GO"}, &log));
        r.register_parser(std::make_unique<SetParser>("move", std::vector<std::string>{"MOVE"}, &log), words({"MOVE"}));
        r.register_parser(std::make_unique<SetParser>("go", std::vector<std::string>{"GO"}, &log), words({"GO", "go"}));
        r.register_parser(std::make_unique<SetParser>("anything", std::vector<std::string>{}, &log));
    };
    fill(indexed, true);
    fill(unindexed, false);

    struct Case {
        std::optional<std::string> value;
        const char* expected;  // nullptr: none
        std::vector<std::string> asked_indexed;
    };
    // For move the indexed registry skips exec, asks catch-move, which accepts, and so never
    // reaches the move parser although that one also claims the word. At the end of the stream
    // just the two parsers without words are asked, and both refuse.
    const Case cases[] = {
        {"move", "catch-move", {"catch-move"}},
        {"Exec", "exec", {"exec"}},
        {"DISPLAY", "anything", {"catch-move", "anything"}},
        {std::nullopt, nullptr, {"catch-move", "anything"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<end>"));
        std::vector<Token> tokens;
        if (c.value) tokens.emplace_back(TokenType::IDENTIFIER, *c.value, SourceLocation(1, 12));
        for (auto* registry : {&indexed, &unindexed}) {
            TokenStream stream(tokens);
            log.clear();
            IStatementParser* found = registry->find_parser(stream);
            if (c.expected == nullptr) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(static_cast<SetParser*>(found)->name, c.expected);
            }
            EXPECT_EQ(stream.position(), 0u);
            // The unindexed registry asks more parsers: for move it consults exec before
            // catch-move. Its log is therefore not compared.
            if (registry == &indexed) {
                EXPECT_EQ(log, c.asked_indexed);
            }
        }
    }
    EXPECT_EQ(indexed.size(), 5u);
    EXPECT_THROW(indexed.register_parser(nullptr), std::invalid_argument);
}

TEST(StatementParserRegistry, IndexKeepsManyWordsApartThroughItsGrowth) {
    // Enough words that the index regrows while they are registered, among them words of one
    // length sharing their first, middle and last letters (EXIT, EDIT), which must still each
    // find their own parser; a lookalike that is no key asks no indexed parser.
    const std::vector<std::string> verbs = {
        "ACCEPT", "ADD", "ALTER", "CALL", "CANCEL", "CLOSE", "COMPUTE", "CONTINUE", "DELETE", "DISPLAY",
        "DIVIDE", "EDIT", "ENTER", "ENTRY", "EVALUATE", "EXEC", "EXIT", "GO", "GOBACK", "IF", "INITIALIZE",
        "INSPECT", "MERGE", "MOVE", "MULTIPLY", "OPEN", "PERFORM", "READ", "RELEASE", "RETURN", "REWRITE",
        "SEARCH", "SET", "SORT", "START", "STOP", "STRING", "SUBTRACT", "UNSTRING", "WRITE", "XML", "JSON"};
    std::vector<std::string> log;
    StatementParserRegistry registry;
    // Each word is registered in lower case and looked up in upper case, so the index has to
    // ignore case.
    for (const auto& verb : verbs) {
        registry.register_parser(std::make_unique<SetParser>(verb, std::vector<std::string>{verb}, &log),
                                 std::vector<std::string>{support::lower(verb)});
    }
    for (const auto& verb : verbs) {
        SCOPED_TRACE(verb);
        TokenStream stream({Token(TokenType::IDENTIFIER, verb, SourceLocation(1, 12))});
        log.clear();
        IStatementParser* found = registry.find_parser(stream);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(static_cast<SetParser*>(found)->name, verb);
        // A single log entry shows that the index led straight to one parser without trying
        // others.
        EXPECT_EQ(log, std::vector<std::string>{verb});
    }
    for (const std::string lookalike : {"EXAT", "MOVES", "", "S"}) {
        SCOPED_TRACE(lookalike);
        TokenStream stream({Token(TokenType::IDENTIFIER, lookalike, SourceLocation(1, 12))});
        log.clear();
        // Every parser here has a word, so an unknown word leaves none to ask and the log stays
        // empty.
        EXPECT_EQ(registry.find_parser(stream), nullptr);
        EXPECT_TRUE(log.empty());
    }
}

TEST(StatementParserRegistry, EmptyRegistryFindsNothing) {
    StatementParserRegistry registry;
    TokenStream stream({Token(TokenType::IDENTIFIER, "MOVE", SourceLocation(1, 12))});
    EXPECT_EQ(registry.find_parser(stream), nullptr);
    EXPECT_TRUE(registry.empty());
}

}  // namespace
}  // namespace ferrowick::core

namespace ferrowick::core {
namespace {

TEST(StatementParserRegistry, IndexLooksPastLayoutTokens) {
    // A parser that skips layout in `matches` is still found through its first word.
    class SkippingParser : public IStatementParser {
    public:
        models::NodePtr parse(ITokenStream&, ParseContext* = nullptr) override { return nullptr; }
        bool matches(ITokenStream& stream) override {
            // Here offset 0 holds the NEWLINE, so the loop stops at offset 1 on MOVE; a null peek
            // ends it at the end of the stream.
            std::int64_t offset = 0;
            while (stream.peek(offset) && stream.peek(offset)->type == TokenType::NEWLINE) ++offset;
            return stream.peek(offset) && stream.peek(offset)->value == "MOVE";
        }
    };
    StatementParserRegistry registry;
    auto& parser = registry.register_parser(std::make_unique<SkippingParser>(), {"MOVE"});
    TokenStream stream({Token(TokenType::NEWLINE, "\n", SourceLocation(1, 1)),
                        Token(TokenType::IDENTIFIER, "MOVE", SourceLocation(2, 12))});
    // If the index took the NEWLINE as the next word, this parser would not be asked, since it is
    // registered under MOVE alone.
    EXPECT_EQ(registry.find_parser(stream), &parser);
    EXPECT_EQ(stream.position(), 0u);
}

}  // namespace
}  // namespace ferrowick::core
