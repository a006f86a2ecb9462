/*
 * Checks the cell texts that ValueFactory makes from field descriptions: how given values are
 * fitted to a picture, and which rule generates a value when none is given. Each Fixture joins a
 * factory to a random generator seeded with 42 that the test can watch. Many tests run a second
 * generator with the same seed and compare the next number, so the number and order of draws are
 * fixed as well as the text. A factory also carries state from cell to cell, such as identifier
 * bases and the values already taken in unique columns, so tests start a new Fixture wherever a
 * clean start matters.
 */
#include "ferrowick/generators/data/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ferrowick/support/logging.h"

namespace ferrowick::generators::data {
namespace {

using support::Rng;

// Builds a numeric field whose size is the count of its digits, without sign or decimal point. The
// column gets the prefix REC., the form in which unique fields and warnings can name it.
FieldSpec numeric(std::string name, std::int64_t digits, std::int64_t decimals, bool is_signed = false) {
    FieldSpec s;
    s.name = name;
    s.column = "REC." + name;
    s.category = FieldCategory::NUMERIC;
    s.integer_digits = digits;
    s.decimal_digits = decimals;
    s.size = digits + decimals;
    s.is_signed = is_signed;
    return s;
}

// Builds a text field. The size is its capacity in characters, and 0 means that nothing is cut.
FieldSpec text(std::string name, std::int64_t size, FieldCategory category = FieldCategory::ALPHANUMERIC) {
    FieldSpec s;
    s.name = name;
    s.column = "REC." + name;
    s.category = category;
    s.size = size;
    return s;
}

// The member order matters: members are initialised as declared, and the factory needs a ready
// generator and ready options. Options therefore go in through the constructor, since
// unique_fields changed later would not reach the factory.
struct Fixture {
    explicit Fixture(DataGeneratorOptions options = {}) : opts(std::move(options)) {}
    Rng rng{42};
    DataGeneratorOptions opts;
    ValueFactory factory{rng, opts};  // the unique fields are taken here
};

TEST(ValueFactoryRender, NumbersThroughThePicture) {
    struct Case {
        FieldSpec spec;
        const char* value;
        const char* expected;
    };
    // The cases cover four rules. Excess decimals round half to even: 12.345 gives 12.34 and
    // 12.355 gives 12.36. A number too large becomes the largest that fits, so 12345 in three
    // digits gives 999, and 5 in a field with two decimals and no integer digits gives 0.99. The
    // sign is dropped on unsigned fields and on results that round to zero, as with -0.004. Text
    // that is not a finite number is kept and cut to the field size, so Infinity in four places
    // gives Infi.
    const Case cases[] = {
        {numeric("N", 3, 0), "12345", "999"},
        {numeric("N", 3, 2, true), "-1234.5", "-999.99"},
        {numeric("N", 3, 2), "1234.567", "999.99"},
        {numeric("N", 2, 2), "12.345", "12.34"},
        {numeric("N", 2, 2), "12.355", "12.36"},
        {numeric("N", 3, 0), "2.5", "2"},
        {numeric("N", 3, 0), "3.5", "4"},
        {numeric("N", 3, 0), "-5", "5"},
        {numeric("N", 3, 0, true), "-5", "-5"},
        {numeric("N", 3, 2, true), "-0.004", "0.00"},
        {numeric("N", 0, 2), "5", "0.99"},
        {numeric("N", 0, 0), "123", "0"},
        {numeric("N", 4, 2), "1E+3", "1000.00"},
        {numeric("N", 5, 0), " 42 ", "42"},
        {numeric("N", 2, 2), "0.5", "0.50"},
        {numeric("N", 4, 0), "ABC", "ABC"},
        {numeric("N", 4, 0), "Infinity", "Infi"},
        {text("T", 4), "Infinity", "Infi"},
        {numeric("N", 3, 0), "1E-999999999", "0"},
        {numeric("N", 3, 0), "1E+999999999", "999"},
        // 29 to 31 digits are kept exactly.
        {numeric("N", 31, 0, true), "-1234567890123456789012345678901", "-1234567890123456789012345678901"},
        {numeric("N", 29, 2), "12345678901234567890123456789.555", "12345678901234567890123456789.56"},
        {numeric("N", 31, 0), "99999999999999999999999999999999", "9999999999999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " -> " + c.expected);
        // A new fixture per case puts the generator back at its seed, which the comparison of
        // draws below depends on.
        Fixture f;
        EXPECT_EQ(f.factory.render(c.spec, c.value), c.expected);
        // render never draws: the generator is where it started.
        EXPECT_EQ(f.rng.random(), Rng(42).random());
    }
    Fixture f;
    // Capacity counts characters, not bytes.
    EXPECT_EQ(f.factory.render(text("NAT", 3, FieldCategory::NATIONAL), "\u00c4\u00d6\u00dc\u00df"), "\u00c4\u00d6\u00dc");
    EXPECT_EQ(f.factory.render(text("T", 0), "KEPT WHOLE"), "KEPT WHOLE");
    // The same rules hold for values that arrive as a double, an integer or a Decimal: -77 loses
    // its sign in an unsigned field, and 3.25 with one decimal is a tie that goes to the even 3.2.
    EXPECT_EQ(f.factory.render(numeric("N", 3, 2), 0.1), "0.10");
    EXPECT_EQ(f.factory.render(numeric("N", 5, 0), std::int64_t{-77}), "77");
    EXPECT_EQ(f.factory.render(numeric("N", 5, 1), *support::Decimal::from_text("3.25")), "3.2");
}

TEST(ValueFactoryNumbers, FormatterSignDrawOnlyForPositiveSignedMagnitudes) {
    Fixture f;
    FieldSpec s = numeric("N", 3, 0, true);
    Rng reference(42);
    EXPECT_EQ(f.factory._format_number(std::int64_t{0}, s), "0");  // zero draws nothing
    // Comparing the next number of both generators shows whether any draw was made. It also moves
    // both on by one.
    EXPECT_EQ(f.rng.random(), reference.random());
    int negatives = 0;
    for (int i = 0; i < 400; ++i)
        if (f.factory._format_number(std::int64_t{5}, s).front() == '-') ++negatives;
    // The limits lie evenly around 100 of 400, so about a quarter of positive values should turn
    // negative. The seed is fixed, so the count is the same in every run.
    EXPECT_GT(negatives, 60);
    EXPECT_LT(negatives, 140);
    // Unsigned fields are never negative and draw nothing.
    Fixture g;
    EXPECT_EQ(g.factory._format_number(std::int64_t{5}, numeric("N", 3, 0)), "5");
    EXPECT_EQ(g.rng.random(), Rng(42).random());
}

// Whole numbers on whole-number fields skip GMP: the text and the draws must be the Decimal path's.
TEST(ValueFactoryNumbers, WholeNumbersFormatAsTheirDecimals) {
    // An edited field and a scaled field are included because the shortcut for whole numbers must
    // agree with the Decimal path on these as well.
    FieldSpec edited = numeric("E", 4, 0, true);
    edited.category = FieldCategory::NUMERIC_EDITED;
    FieldSpec scaled = numeric("P", 3, 0);
    scaled.scaling = 2;
    // The digit counts lie on both sides of the 64-bit limit: every 18-digit number fits in a
    // signed 64-bit integer, while the largest such integer already has 19 digits and is smaller
    // than nineteen nines.
    const FieldSpec specs[] = {numeric("N", 0, 0),       numeric("N", 1, 0),  numeric("N", 3, 0, true),
                               numeric("N", 18, 0, true), numeric("N", 19, 0), numeric("N", 3, 2, true),
                               edited,                    scaled};
    // The values include both ends of the 64-bit range. The minimum is the delicate one, as its
    // magnitude does not fit in the signed type and plain negation would overflow.
    const std::int64_t values[] = {0, 5, -7, 999, 1000, -123456789012345678, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (const FieldSpec& spec : specs) {
        for (std::int64_t value : values) {
            for (bool random_sign : {true, false}) {
                // Two fixtures with the same seed, one for each path. Equal texts and an equal
                // next number show that the paths differ neither in result nor in draws.
                Fixture whole, exact;
                EXPECT_EQ(whole.factory._format_number(value, spec, random_sign),
                          exact.factory._format_number(support::Decimal::from_int(value), spec, random_sign))
                    << spec.integer_digits << "." << spec.decimal_digits << " " << value;
                EXPECT_EQ(whole.rng.random(), exact.rng.random()) << spec.integer_digits << " " << value;
            }
        }
    }
}

// Doubles on small fields are rounded in 128-bit integers: the text and the draws must be the
// Decimal path's, at ties, at the cap and past the range that path is kept for.
TEST(ValueFactoryNumbers, DoublesFormatAsTheirDecimals) {
    FieldSpec edited = numeric("E", 5, 2, true);
    edited.category = FieldCategory::NUMERIC_EDITED;
    const FieldSpec specs[] = {numeric("N", 0, 0),       numeric("N", 3, 0),      numeric("N", 3, 2, true),
                               numeric("N", 7, 2, true), numeric("N", 0, 4),      numeric("N", 9, 9, true),
                               numeric("N", 6, 10),      numeric("N", 12, 8),     edited};
    // Take 2.675 with two decimals. The stored double lies slightly below that value, so rounding
    // its binary value gives 2.67, while half to even on the written digits gives 2.68. Such
    // values expose a fast path that rounds the binary value where the Decimal path works on
    // digits.
    std::vector<double> values = {0.0,    -0.0,  0.5,   1.5,    2.5,     0.125, 0.375,  12.345, 12.355, -12.355,
                                  999.99, 999.995, 1e6, -1e-3,  1e-20,   9.2e18, 1e300, 0.005, 100.0,  -999.995,
                                  // Just under or over a half-way point in binary, on it in their digits.
                                  2.675, 1.005, 1.015, 0.285, -8.345, 1.0000000005, 4503599627370495.5,
                                  // Past the ends of the binary rounding: 2^52 and up, 2^-68 and down.
                                  4503599627370497.0, 9007199254740993.0, 1e-21, 5e-324};
    // A separate generator with its own seed keeps the inputs the same in every run and leaves the
    // compared fixtures untouched. Values up to a million either way overflow the three-digit
    // fields but fit the seven-digit one, so both capped and uncapped results occur.
    Rng draws(7);
    for (int i = 0; i < 200; ++i) values.push_back(draws.uniform(-1e6, 1e6));
    for (int i = 0; i < 200; ++i) values.push_back(std::round(draws.uniform(0, 1e5)) / 1000 + 0.0005);
    for (const FieldSpec& spec : specs) {
        for (double value : values) {
            for (bool random_sign : {true, false}) {
                Fixture fast, exact;
                EXPECT_EQ(fast.factory._format_number(value, spec, random_sign),
                          exact.factory._format_number(support::Decimal::from_double(value), spec, random_sign))
                    << spec.integer_digits << "." << spec.decimal_digits << " " << value;
                EXPECT_EQ(fast.rng.random(), exact.rng.random()) << spec.integer_digits << " " << value;
            }
        }
    }
}

// Names steer the values: a date, time, count, money or rate word in the name narrows the range
// well below what the digits allow. One factory serves all 50 rows, so the ranges are tested on
// many different draws.
TEST(ValueFactoryNumbers, SemanticNumericRules) {
    Fixture f;
    for (int row = 0; row < 50; ++row) {
        std::string date = f.factory.value_for(numeric("BIRTH-DATE", 8, 0), row);
        // ASSERT, since the substr and stoi calls below need all eight digits. Days stop at 28,
        // which makes every date valid in every month without a calendar check.
        ASSERT_EQ(date.size(), 8u);
        int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(4, 2)),
            day = std::stoi(date.substr(6, 2));
        EXPECT_TRUE(year >= 1970 && year <= 2030 && month >= 1 && month <= 12 && day >= 1 && day <= 28) << date;
        // Seven digits cannot hold a date with a four-digit year, so the six-digit form is used
        // and the result is shorter than the field.
        std::string yymmdd = f.factory.value_for(numeric("DUE-DT", 7, 0), row);
        EXPECT_EQ(yymmdd.size(), 6u);
        std::string nine = f.factory.value_for(numeric("DUE-DT", 9, 0), row);
        // Nine digits take the eight-digit date with a zero in front to fill the field.
        EXPECT_EQ(nine.size(), 9u);
        EXPECT_EQ(nine.front(), '0');
        std::string hhmmss = f.factory.value_for(numeric("START-TIME", 6, 0), row);
        ASSERT_EQ(hhmmss.size(), 6u);
        EXPECT_LE(std::stoi(hhmmss.substr(0, 2)), 23);
        // Times follow the same pattern: a field of eight digits gets the six-digit time behind
        // two zeros, and one of five digits falls back to a four-digit form.
        EXPECT_EQ(f.factory.value_for(numeric("START-TM", 8, 0), row).substr(0, 2), "00");
        EXPECT_EQ(f.factory.value_for(numeric("START-TM", 5, 0), row).size(), 4u);
        std::string count = f.factory.value_for(numeric("ITEM-CNT", 5, 0), row);
        EXPECT_LE(std::stoi(count), 999);
        std::string money = f.factory.value_for(numeric("ACCT-AMT", 9, 2), row);
        EXPECT_LT(std::stod(money), 1000000.0);
        std::string rate = f.factory.value_for(numeric("TAX-RATE", 3, 2), row);
        EXPECT_LE(std::stod(rate), 100.0);
    }
    // A five-digit date consumes its three draws, then the plain rule decides.
    Fixture g;
    Rng reference(42);
    (void)reference.integer(1970, 2030), (void)reference.integer(1, 12), (void)reference.integer(1, 28);
    // The plain rule draws from 0 to the largest number of five digits. The three draws above must
    // come first and in this order, or the reference would no longer be in step with the factory.
    std::int64_t whole = reference.integer(0, 99999);
    EXPECT_EQ(g.factory.value_for(numeric("START-DATE", 5, 0), 0), std::to_string(whole));
    // A date with decimals is no date; with hints off every field is a plain number.
    Fixture h({.semantic_hints = false});
    EXPECT_NE(h.factory.value_for(numeric("DUE-DT", 6, 2), 0).find('.'), std::string::npos);
}

// ACCT-BAL could pass for an identifier or for money, and the identifier rule wins. An identifier
// is one random base plus the row number, so neighbouring rows get neighbouring values.
TEST(ValueFactoryNumbers, IdentifierBeatsMoneyAndWrapsByModulus) {
    Fixture f;
    Rng reference(42);
    std::int64_t base = reference.integer(1, 999999);
    // The factory draws the base at the first use of the field, so asking for row 5 straight away
    // gives the base plus 5.
    EXPECT_EQ(f.factory.value_for(numeric("ACCT-BAL", 8, 0), 5), std::to_string(base + 5));
    // A one-digit key wraps at ten.
    Fixture g;
    Rng ref2(42);
    std::int64_t b2 = ref2.integer(1, 9);
    // The sum is taken modulo ten to the number of digits. With a base of 4, row 9 gives 13, which
    // is written as 3.
    EXPECT_EQ(g.factory.value_for(numeric("KEY", 1, 0), 9), std::to_string((b2 + 9) % 10));
}

// Thirty-one digits are far beyond 64-bit integers, so the result is checked as text. The minus
// sign is removed first because it does not count towards the digits.
TEST(ValueFactoryNumbers, ThirtyOneDigitFieldsDrawWithinBounds) {
    Fixture f;
    FieldSpec s = numeric("BIG", 31, 0, true);
    for (int row = 0; row < 100; ++row) {
        std::string v = f.factory.value_for(s, row);
        std::string digits = v.front() == '-' ? v.substr(1) : v;
        EXPECT_LE(digits.size(), 31u) << v;
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << v;
    }
}

TEST(ValueFactoryText, SemanticRulesInTheirOrder) {
    struct Case {
        FieldSpec spec;
        std::int64_t row;
        // A predicate instead of a fixed text, because most of these values are random and only
        // their shape can be stated.
        std::function<bool(const std::string&)> check;
        const char* what;
    };
    // Rejects the empty string explicitly, since find_first_not_of finds nothing in it and would
    // let it pass. The captured view stays valid because the callers pass string literals.
    auto all_of = [](std::string_view chars) {
        return [chars](const std::string& v) { return !v.empty() && v.find_first_not_of(chars) == std::string::npos; };
    };
    // Several names fit two rules, and the order decides: PHONE-NO and ACCT-STATE are not treated
    // as identifiers. CUST-ID takes three letters of the name and the row number plus one, padded
    // with zeros to fill the field, then cut on the right. Row 0 in ten places gives CUS0000001;
    // row 9 in four places gives CUS10, cut to CUS1. Filler text is at most 32 characters long,
    // and a flag wider than one character counts as filler.
    const Case cases[] = {
        {text("CUST-EMAIL", 60), 0,
         [](const std::string& v) {
             return v.find('@') != std::string::npos && v.find(".example.") == std::string::npos;
         },
         "e-mail"},
        {text("CUST-EMAIL", 10), 0, [](const std::string& v) { return v.size() == 10; }, "e-mail cut"},
        {text("PHONE-NO", 10), 0, all_of("0123456789"), "phone before id"},
        {text("ACCT-STATE", 2), 0, [](const std::string& v) { return v.size() == 2; }, "state before id"},
        {text("ZIP", 5), 0, all_of("0123456789"), "zip"},
        {text("CUST-FIRST-NAME", 20), 0, [](const std::string& v) { return v.find(' ') == std::string::npos; },
         "first"},
        {text("CUST-NAME", 30), 0, [](const std::string& v) { return v.find(' ') != std::string::npos; }, "full name"},
        {text("START-DATE", 10), 0, [](const std::string& v) { return v.size() == 10 && v[4] == '-' && v[7] == '-'; },
         "date text"},
        {text("ITEM-DESC", 40), 0, [](const std::string& v) { return std::count(v.begin(), v.end(), ' ') == 2; },
         "words"},
        {text("TYPE-CODE", 2), 0, all_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "code 2"},
        {text("TYPE-CODE", 9), 0, [](const std::string& v) { return v.size() == 4; }, "code 4"},
        {text("CUST-ID", 10), 0, [](const std::string& v) { return v == "CUS0000001"; }, "id"},
        {text("CUST-ID", 4), 9, [](const std::string& v) { return v == "CUS1"; }, "id cut"},
        {text("ACTIVE-FLAG", 1), 0, [](const std::string& v) { return v == "Y" || v == "N"; }, "flag"},
        {text("ACTIVE-FLAG", 3), 0, [](const std::string& v) { return v.size() == 3; }, "wide flag is filler"},
        {text("REMARKS", 200), 0, [](const std::string& v) { return v.size() == 32; }, "filler 32"},
        {text("REMARKS", 5), 0, [](const std::string& v) { return v.size() == 5; }, "filler 5"},
        {text("REMARKS", 10, FieldCategory::ALPHABETIC), 0, all_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "letters"},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string v = f.factory.value_for(c.spec, c.row);
        EXPECT_TRUE(c.check(v)) << c.what << ": " << v;
    }
    // With hints off the name has no influence: the identifier becomes random filler that takes up
    // the whole field.
    Fixture off({.semantic_hints = false});
    EXPECT_EQ(off.factory.value_for(text("CUST-ID", 10), 0).size(), 10u);
    EXPECT_NE(off.factory.value_for(text("CUST-ID", 10), 0), "CUS0000001");
}

TEST(ValueFactoryRules, ConditionValuesValueClausesAndBlanks) {
    Fixture f;
    // Both sources are set, and the condition values must win: Z from the VALUE clause may not
    // appear in any row.
    FieldSpec s = text("STATUS", 1);
    s.condition_values = {"A", "B"};
    s.value_clause = "'Z'";
    for (int i = 0; i < 10; ++i) {
        std::string v = f.factory.value_for(s, i);
        EXPECT_TRUE(v == "A" || v == "B") << v;
    }
    struct Case {
        const char* clause;
        FieldSpec spec;
        std::optional<std::string> expected;  // nullopt: generated
    };
    // ZERO and QUOTE give a real character. SPACES, LOW-VALUES, NULL and a blank clause give no
    // value, so the cell is generated instead. A quoted literal loses its quotes and is cut to
    // five characters, and 123.456 is rounded to the two decimals of its field.
    const Case cases[] = {
        {"ZERO", numeric("N", 5, 0), "0"},        {"QUOTE", text("T", 5), "\""},
        {"SPACES", text("T", 5), std::nullopt},   {"LOW-VALUES", text("T", 5), std::nullopt},
        {"NULL", text("T", 5), std::nullopt},     {"   ", text("T", 5), std::nullopt},
        {"'HELLO WORLD'", text("T", 5), "HELLO"}, {"123.456", numeric("N", 3, 2), "123.46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clause);
        Fixture g;
        FieldSpec spec = c.spec;
        spec.value_clause = c.clause;
        EXPECT_EQ(g.factory._from_value_clause(spec), c.expected);
        // Without an expected text the cell would be random, so value_for is compared only for
        // clauses that yield a value.
        if (c.expected) {
            EXPECT_EQ(g.factory.value_for(spec, 0), *c.expected);
        }
    }
    Fixture off({.respect_values = false});
    FieldSpec n = numeric("N", 5, 0);
    n.value_clause = "12";
    (void)off.factory.value_for(n, 0);
    Rng reference(42);
    EXPECT_NE(off.rng.random(), reference.random());  // it drew a value instead
    // At a rate of 1.0 every cell is blank. A blank is the empty string, even for a numeric field.
    Fixture blank({.blank_rate = 1.0});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(blank.factory.value_for(numeric("N", 3, 0), i), "");
    Rng five(42);
    for (int i = 0; i < 5; ++i) (void)five.random();
    EXPECT_EQ(blank.rng.random(), five.random());  // one draw per blank cell
}

TEST(ValueFactoryRules, UniqueColumnsFallBackAndWarnOncePerColumn) {
    // Every candidate is the one level-88 value, so from the second row on the fallback
    // counts 0, 1, 2, ... and reaches the taken 7 and later wraps past nine.
    Fixture f({.unique_fields = {"digit"}});
    FieldSpec s = numeric("DIGIT", 1, 0);
    s.condition_values = {"7"};
    // The capture has to exist before the first cell is made, as the warning comes during
    // value_for.
    support::LogCapture capture("ferrowick.generators.data.values");
    std::vector<std::string> cells;
    for (int row = 0; row < 12; ++row) cells.push_back(f.factory.value_for(s, row));
    // Row 0 takes 7. Each later row finds 7 taken and uses the counter: rows 1 to 7 give 0 to 6,
    // row 8 gives 7 again because the fallback is not compared with the values in use, and row 11
    // has counter 10, which one digit turns into 0.
    EXPECT_EQ(cells, (std::vector<std::string>{"7", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}));
    // Eleven rows fell back, yet there is a single warning, and it names the column.
    ASSERT_EQ(capture.messages(support::LogLevel::WARNING).size(), 1u);
    EXPECT_NE(capture.messages()[0].find("REC.DIGIT"), std::string::npos);
    // Ten rows of a unique one-digit column with random candidates are all distinct or fallbacks.
    Fixture r({.unique_fields = {"DIGIT"}});
    std::set<std::string> seen;
    for (int row = 0; row < 10; ++row) seen.insert(r.factory.value_for(numeric("DIGIT", 1, 0), row));
    // Nine and not ten, because a fallback may repeat a value that an earlier row drew.
    EXPECT_GE(seen.size(), 9u);
    // A text column's fallback is the name's first four characters and the counter.
    Fixture g({.unique_fields = {"REC.CUST-ID"}});
    FieldSpec id = text("CUST-ID", 10);
    // The row stays 0 throughout, so each call offers the same candidate: the first takes it and
    // the next two must fall back. The unique field is named here by its full column, while the
    // fixtures above use the bare name, once in lower case.
    EXPECT_EQ(g.factory.value_for(id, 0), "CUS0000001");
    EXPECT_EQ(g.factory.value_for(id, 0), "CUST0");
    EXPECT_EQ(g.factory.value_for(id, 0), "CUST1");
}

// The description has no name, size or digit counts, so the four decimals and the limit of 10000
// come from the float category alone.
TEST(ValueFactoryFloat, FourDecimalsWithinBounds) {
    Fixture f;
    FieldSpec s;
    s.category = FieldCategory::FLOAT;
    for (int i = 0; i < 20; ++i) {
        std::string v = f.factory.value_for(s, i);
        auto point = v.find('.');
        ASSERT_NE(point, std::string::npos);
        EXPECT_EQ(v.size() - point - 1, 4u);
        EXPECT_LE(std::abs(std::stod(v)), 10000.0);
    }
}

TEST(ValueFactoryRules, SameSeedSameCells) {
    std::vector<FieldSpec> specs{numeric("CUST-ID", 6, 0), text("CUST-NAME", 20), numeric("AMT", 7, 2, true),
                                 numeric("OPEN-DATE", 8, 0)};
    // Each run starts a new Fixture, because the generator position and the identifier bases live
    // on between cells. All fields share one generator, so the order of rows and fields is part of
    // the result.
    auto run = [&specs] {
        Fixture f;
        std::vector<std::string> cells;
        for (int row = 0; row < 5; ++row)
            for (const auto& s : specs) cells.push_back(f.factory.value_for(s, row));
        return cells;
    };
    EXPECT_EQ(run(), run());
}

// Words are turned to upper case, and separators that are doubled or stand at an end produce no
// empty word.
TEST(ValueNameTokens, SplitAtHyphensAndUnderscores) {
    EXPECT_EQ(detail::values::_name_tokens("cust-first_NAME"), (std::set<std::string>{"CUST", "FIRST", "NAME"}));
    EXPECT_EQ(detail::values::_name_tokens("-A--B-"), (std::set<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace ferrowick::generators::data
