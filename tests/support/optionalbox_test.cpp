/*
 * Checks a box that behaves like std::optional but takes no more room than a pointer. The tests
 * move it between absent and holding a value by assignment, emplace and reset, then compare it
 * with plain values, optionals and other boxes. Copies own their value, so changing one leaves the
 * other alone.
 */
#include "ferrowick/support/optionalbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

namespace ferrowick::support {
namespace {

static_assert(sizeof(OptionalText) == sizeof(void*), "absent costs one pointer");

TEST(OptionalBoxTest, ReadsLikeAnOptional) {
    OptionalText text;
    EXPECT_FALSE(text.has_value());
    EXPECT_FALSE(text);
    EXPECT_EQ(text, std::nullopt);
    EXPECT_FALSE(text == "");  // absent is not empty
    EXPECT_EQ(text.value_or("fallback"), "fallback");
    EXPECT_THROW((void)text.value(), std::bad_optional_access);
    EXPECT_EQ(text.optional(), std::nullopt);

    text = "ABC";
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "ABC");
    EXPECT_EQ(text->size(), 3u);
    EXPECT_EQ(text, "ABC");
    EXPECT_EQ(text, std::string_view("ABC"));
    EXPECT_EQ(text, std::optional<std::string>("ABC"));
    EXPECT_FALSE(text == std::optional<std::string>());
    // A null C string compares as unequal to a held value instead of being read as text.
    EXPECT_FALSE(text == static_cast<const char*>(nullptr));
    EXPECT_EQ(text.value_or("fallback"), "ABC");

    const std::optional<std::string> copied = text;  // converts to a std::optional
    EXPECT_EQ(copied, "ABC");
    // Assigning an empty optional clears the box; it does not store an empty string.
    text = std::optional<std::string>();
    EXPECT_FALSE(text);
    text = std::optional<std::string>("D");
    EXPECT_EQ(text, "D");
    text = std::nullopt;
    EXPECT_FALSE(text);
    // The arguments go to the string's constructor: three times 'x'.
    text.emplace(3, 'x');
    EXPECT_EQ(text, "xxx");
    text.reset();
    EXPECT_FALSE(text);
}

TEST(OptionalBoxTest, CopiesAreDeepAndCompareByValue) {
    OptionalText a("X");
    // `b` gets its own string, so the append below must not show in `a`.
    OptionalText b = a;
    *b += "Y";
    EXPECT_EQ(a, "X");
    EXPECT_EQ(b, "XY");
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_EQ(a, b);
    b = b;  // self-assignment keeps the value
    EXPECT_EQ(b, "X");
    OptionalText moved = std::move(b);
    EXPECT_EQ(moved, "X");
    // Two absent boxes are equal, while absent and empty text are not.
    EXPECT_EQ(OptionalText(), OptionalText(std::nullopt));
    EXPECT_FALSE(OptionalText() == OptionalText(""));
}

TEST(OptionalBoxTest, HoldsAnyValueType) {
    using Count = std::variant<std::int64_t, std::string>;
    OptionalBox<Count> count;
    EXPECT_FALSE(count);
    count = Count(std::int64_t{5});
    ASSERT_TRUE(count);
    EXPECT_EQ(std::get<std::int64_t>(*count), 5);
    EXPECT_EQ(count, Count(std::int64_t{5}));
    count = Count("N");
    EXPECT_EQ(std::get<std::string>(count.value()), "N");
}

TEST(OptionalBoxTest, PrintsTheValueOrNullopt) {
    std::ostringstream out;
    out << OptionalText("A") << ' ' << OptionalText();
    EXPECT_EQ(out.str(), "A nullopt");
}

}  // namespace
}  // namespace ferrowick::support
