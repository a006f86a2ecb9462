// Ratcliff/Obershelp ratios and the close-match search: scores, ordering, ties, arguments.
#include <gtest/gtest.h>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/support/closematch.h"

namespace ferrowick::support {
namespace {

TEST(SimilarityRatio, MatchingBlocksOnBothSides) {
    struct Case {
        const char* a;
        const char* b;
        double ratio;
    };
    const Case cases[] = {
        {"EMPLOYE", "EMPLOYEE", 14.0 / 15.0},
        {"EMPLOYE", "CUSTOMER", 4.0 / 15.0},
        {"EMPLOYE", "ADDRESS", 2.0 / 14.0},
        {"ABCD", "ABCE", 0.75},
        {"", "", 1.0},
        {"A", "", 0.0},
        // The longest block first, then the parts on both sides of it: "ab" left, "de" right.
        {"abXcdYde", "abcdde", 2.0 * 6 / 14},
        {"straße", "strasse", 2.0 * 5 / 13},  // code points, not bytes
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(similarity_ratio(c.a, c.b), c.ratio, 1e-12) << c.a << " / " << c.b;
    }
}

TEST(CloseMatches, BestFirstLaterNameFirstOnTiesAndCutoff) {
    EXPECT_EQ(get_close_matches("ABCD", {"ABCE", "ABCF", "ABCG", "ABCH"}), (std::vector<std::string>{"ABCH", "ABCG", "ABCF"}));
    EXPECT_EQ(get_close_matches("EMPLOYE", {"EMPLOYEE", "CUSTOMER", "ADDRESS"}), std::vector<std::string>{"EMPLOYEE"});
    EXPECT_TRUE(get_close_matches("XYZ", {"EMPLOYEE", "CUSTOMER", "ADDRESS"}).empty());
    EXPECT_EQ(get_close_matches("ABCD", {"ABCE", "ABXY", "ABCD"}, 2, 0.0), (std::vector<std::string>{"ABCD", "ABCE"}));
}

TEST(CloseMatches, RefusesBadArguments) {
    EXPECT_THROW(get_close_matches("A", {"A"}, 0), ValueError);
    EXPECT_THROW(get_close_matches("A", {"A"}, 3, 1.5), ValueError);
    EXPECT_THROW(get_close_matches("A", {"A"}, 3, -0.1), ValueError);
}

}  // namespace
}  // namespace ferrowick::support
