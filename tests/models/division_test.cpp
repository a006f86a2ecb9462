/*
 * Checks that a division header word finds its Division value, that unknown or lower-case words
 * find none, and that each division's name leads back to the same division.
 */
#include "ferrowick/models/division.h"

#include <gtest/gtest.h>

namespace ferrowick::models {
namespace {

TEST(DivisionKind, HeaderWordsOpenTheirDivisionAndNamesRoundTrip) {
    struct Case {
        const char* word;
        std::optional<Division> division;
    };
    const Case cases[] = {
        {"IDENTIFICATION", Division::IDENTIFICATION},
        {"ID", Division::IDENTIFICATION},  // the short header word
        {"ENVIRONMENT", Division::ENVIRONMENT},
        {"DATA", Division::DATA},
        {"PROCEDURE", Division::PROCEDURE},
        {"data", std::nullopt},  // the words come upper-cased
        {"DIVISION", std::nullopt},
        {"IDENT", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(division_of_word(c.word), c.division) << c.word;
    // Two words open IDENTIFICATION, so the round trip starts from the value: name() gives one
    // spelling, and the lookup has to accept that one.
    for (Division division : {Division::IDENTIFICATION, Division::ENVIRONMENT, Division::DATA, Division::PROCEDURE}) {
        EXPECT_EQ(division_of_word(name(division)), division) << name(division);
    }
    EXPECT_EQ(name(Division::DATA), "DATA");
}

}  // namespace
}  // namespace ferrowick::models
