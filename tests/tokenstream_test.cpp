#include <gtest/gtest.h>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/parser.h"
#include "parsers/statements/tokenkit.h"

namespace ferrowick {
namespace {

using testkit::tok;

TEST(TokenStream, PeekConsumeAndTheEndOfInputToken) {
    TokenStream stream({tok(TokenType::MOVE, "MOVE"), tok(TokenType::IDENTIFIER, "A"), tok(TokenType::EOF_, "")});
    EXPECT_EQ(stream.peek(-1), nullptr);
    EXPECT_EQ(stream.peek(3), nullptr);
    EXPECT_EQ(stream.peek(INT64_MAX), nullptr);
    EXPECT_EQ(stream.peek(INT64_MIN), nullptr);
    EXPECT_EQ(stream.consume().value, "MOVE");
    EXPECT_EQ(stream.peek(-1)->value, "MOVE");  // consumed tokens stay addressable
    EXPECT_EQ(stream.peek(-2), nullptr);        // before the first token
    EXPECT_EQ(stream.peek(INT64_MAX), nullptr);
    EXPECT_EQ(stream.peek(INT64_MIN), nullptr);
    EXPECT_EQ(stream.peek(1)->type, TokenType::EOF_);
    EXPECT_THROW(stream.expect("B"), core::TokenMismatch);
    EXPECT_EQ(stream.expect("a").value, "A");  // compared ignoring case
    EXPECT_FALSE(stream.is_empty());           // the EOF token is still there
    EXPECT_EQ(stream.consume().type, TokenType::EOF_);
    EXPECT_TRUE(stream.is_empty());
    EXPECT_THROW(stream.consume(), core::UnexpectedEndOfInput);
    EXPECT_THROW(stream.expect("X"), core::UnexpectedEndOfInput);
    stream.seek(1);
    EXPECT_EQ(stream.peek(0)->value, "A");
    EXPECT_THROW(stream.seek(4), std::out_of_range);
}

TEST(TokenStream, AMovedStreamKeepsItsPlaceAndTheOneMovedFromHoldsNothing) {
    TokenStream stream({tok(TokenType::MOVE, "MOVE"), tok(TokenType::IDENTIFIER, "A"), tok(TokenType::EOF_, "")}, true);
    stream.consume();
    TokenStream moved(std::move(stream));
    const auto holds_nothing = [](const TokenStream& empty) {
        EXPECT_EQ(empty.size(), 0U);
        EXPECT_TRUE(empty.is_empty());
        EXPECT_EQ(empty.peek(0), nullptr);
        EXPECT_EQ(empty.peek(-1), nullptr);
    };
    holds_nothing(stream);  // NOLINT(bugprone-use-after-move): what a moved-from stream reads is the point
    EXPECT_THROW(stream.consume(), core::UnexpectedEndOfInput);
    EXPECT_EQ(moved.size(), 3U);
    EXPECT_TRUE(moved.fixed_format());
    EXPECT_EQ(moved.peek(-1)->value, "MOVE");
    EXPECT_EQ(moved.consume().value, "A");
    TokenStream assigned({tok(TokenType::EOF_, "")});
    assigned = std::move(moved);
    holds_nothing(moved);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(assigned.position(), 2U);
    EXPECT_EQ(assigned.consume().type, TokenType::EOF_);
    TokenStream& same = assigned;
    assigned = std::move(same);  // moving a stream onto itself leaves it as it was
    EXPECT_EQ(assigned.size(), 3U);
    EXPECT_EQ(assigned.peek(-1)->type, TokenType::EOF_);
}

TEST(TokenStream, TheFrontEndFormDropsLayoutAndEndsWithEof) {
    TokenStream stream = TokenStream::from_lexer_tokens(
        {tok(TokenType::WHITESPACE, " "), tok(TokenType::MOVE, "MOVE", 2, 8), tok(TokenType::COMMENT, "*> x"),
         tok(TokenType::NEWLINE, "\n"), tok(TokenType::CONTINUATION, "-")},
        true);
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream.tokens()[1].type, TokenType::EOF_);
    EXPECT_EQ(stream.tokens()[1].location, models::SourceLocation(2, 8));
    EXPECT_TRUE(stream.fixed_format());

    // Layout between kept tokens: the rest keep their order, a final EOF is not doubled.
    TokenStream mixed = TokenStream::from_lexer_tokens(
        {tok(TokenType::IDENTIFIER, "A"), tok(TokenType::NEWLINE, "\n"), tok(TokenType::IDENTIFIER, "B"),
         tok(TokenType::COMMENT, "*> x"), tok(TokenType::WHITESPACE, " "), tok(TokenType::IDENTIFIER, "C"),
         tok(TokenType::EOF_, "")});
    ASSERT_EQ(mixed.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(mixed.tokens()[i].value, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(mixed.tokens()[3].type, TokenType::EOF_);

    TokenStream layout({tok(TokenType::NEWLINE, "\n"), tok(TokenType::COMMENT, "*>"), tok(TokenType::MOVE, "MOVE")});
    layout.skip_whitespace_and_comments();
    EXPECT_EQ(layout.position(), 2u);
}

TEST(TokenStream, ItKeepsTheContextAndRegistryAttachedToIt) {
    TokenStream stream({tok(TokenType::EOF_, "")});
    EXPECT_EQ(stream.context(), nullptr);
    auto first = std::make_shared<core::ParseContext>(nullptr);
    std::weak_ptr<core::ParseContext> watch = first;
    stream.attach_context(first);
    first.reset();
    ASSERT_FALSE(watch.expired());  // the stream owns the attached context
    EXPECT_EQ(stream.context(), watch.lock().get());
    stream.attach_context(std::make_shared<core::ParseContext>(nullptr));
    EXPECT_TRUE(watch.expired());

    core::ParseContext borrowed(nullptr);
    stream.context(&borrowed);
    EXPECT_EQ(stream.context(), &borrowed);
}

}  // namespace
}  // namespace ferrowick
