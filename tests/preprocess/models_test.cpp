// The expansion records: the context's bounded cache of expanded copybooks and its keys, and
// the expansion stack.
#include <gtest/gtest.h>

#include "ferrowick/preprocess/models.h"

namespace ferrowick::preprocess {
namespace {

using Kind = ReplacingOperand::Kind;

// Drives ExpansionContext directly, with no copybook files on disk. Cached texts go in and come
// out by string key, the static key builder is compared across inputs, and names are pushed on and
// popped off the stack. Each test builds its own context, so the order of calls inside a test is
// all that decides what it holds.
TEST(ExpansionContext, CacheIsBoundedLeastRecentlyUsedFirst) {
    ExpansionContext context;
    context.max_cache_size = 2;
    context.cache_put("a", {"A", {}});
    context.cache_put("b", {"B", {}});
    ASSERT_NE(context.cache_get("a"), nullptr);  // a is now the most recently used
    context.cache_put("c", {"C", {}});
    EXPECT_EQ(context.cache_size(), 2U);
    EXPECT_EQ(context.cache_get("b"), nullptr);
    EXPECT_EQ(context.cache_get("a")->text, "A");
    EXPECT_EQ(context.cache_get("c")->text, "C");
    // The limit is a plain field that may change between puts; at 0 an entry just put cannot be
    // found again.
    context.max_cache_size = 0;
    context.cache_put("d", {"D", {}});
    EXPECT_EQ(context.cache_get("d"), nullptr);
}

TEST(ExpansionContext, CacheKeysTellPathsAndClausesApart) {
    // Against x, y differs in the kind of its first operand and z in its mode, so a key built from
    // the operand texts alone would collide.
    const ReplacingClause x{{Kind::PSEUDO_TEXT, "A"}, {Kind::PSEUDO_TEXT, "B"}};
    const ReplacingClause y{{Kind::WORD, "A"}, {Kind::PSEUDO_TEXT, "B"}};
    const ReplacingClause z{{Kind::PSEUDO_TEXT, "A"}, {Kind::PSEUDO_TEXT, "B"}, ReplacingClause::Mode::LEADING};
    const std::vector<std::string> keys = {
        ExpansionContext::get_cache_key("/c/A.cpy", {}),  ExpansionContext::get_cache_key("/c/A.cpy", {x}),
        ExpansionContext::get_cache_key("/c/A.cpy", {y}), ExpansionContext::get_cache_key("/c/A.cpy", {z}),
        ExpansionContext::get_cache_key("/c/A.cpy", {x, x}), ExpansionContext::get_cache_key("/c/B.cpy", {x}),
        // A path that holds the separators of a key is still its own key.
        ExpansionContext::get_cache_key("/c/A.cpy|0,0,1:A", {}),
    };
    // Compares each pair once: 7 keys give 21 comparisons.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
    }
    EXPECT_EQ(ExpansionContext::get_cache_key("/c/A.cpy", {x}), ExpansionContext::get_cache_key("/c/A.cpy", {x}));
}

TEST(ExpansionContext, StackOperations) {
    ExpansionContext context;
    context.stack_push("<main>");
    context.stack_push("/c/A.cpy");
    EXPECT_TRUE(context.stack_contains("/c/A.cpy"));
    context.stack_pop();
    EXPECT_FALSE(context.stack_contains("/c/A.cpy"));
    context.stack_pop();
    // The two names are gone by now, so this pop meets an empty stack.
    EXPECT_THROW(context.stack_pop(), std::logic_error);
}

}  // namespace
}  // namespace ferrowick::preprocess
