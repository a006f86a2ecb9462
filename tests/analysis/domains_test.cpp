// The domain solver: picks on each domain, the narrowing, and solve with its reasons and the
// refusals of constraints a domain cannot honour.

#include "ferrowick/analysis/domains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrowick::analysis {

// GoogleTest finds a PrintTo overload by argument-dependent lookup in the namespace of the printed
// type, so these two stand outside the unnamed namespace that holds the tests.
void PrintTo(const Witness& w, std::ostream* os) { *os << "Witness '" << w.value << "'"; }
void PrintTo(const Unsatisfiable& u, std::ostream* os) { *os << "Unsatisfiable '" << u.reason << "'"; }

namespace {

using generators::data::FieldCategory;
using generators::data::FieldSpec;
using support::Decimal;

// Takes only text that from_text accepts: the result is unwrapped with value() and nothing here
// handles a failed parse.
Decimal dec(const char* text) { return Decimal::from_text(text).value(); }

// Builds the spec straight from digit counts, without parsing a PICTURE: numeric(3, 2, true)
// stands for S9(3)V99. The name is fixed, and the memo test overwrites it to ask the same question
// under another name.
FieldSpec numeric(std::int64_t integer_digits, std::int64_t decimals = 0, bool is_signed = false) {
    FieldSpec spec;
    spec.name = spec.qualified_name = "WS-N";
    spec.category = FieldCategory::NUMERIC;
    spec.integer_digits = integer_digits;
    spec.decimal_digits = decimals;
    spec.is_signed = is_signed;
    // Counts digits only, so neither the sign nor the implied decimal point adds to it: S9(3)V99
    // gets 5.
    spec.size = integer_digits + decimals;
    return spec;
}

// A COMP-1 or COMP-2 field as the layout gives it: the digits split, the range the float's.
FieldSpec floating(const char* usage) {
    // The string_view makes this compare characters; == on two const char* would compare
    // addresses. COMP-1 splits into 4 + 3 digits and COMP-2 into 9 + 7, yet the solve cases expect
    // values far beyond nine integer digits, because the range follows the category and the usage.
    FieldSpec spec = numeric(std::string_view(usage) == "COMP-1" ? 4 : 9, std::string_view(usage) == "COMP-1" ? 3 : 7, true);
    spec.category = FieldCategory::FLOAT;
    spec.usage = usage;
    // Replaces the digit count that numeric() stored, 7 or 16, which is no storage size for a
    // float.
    spec.size = 0;
    return spec;
}

// Without condition values this is an open text, for which the solver makes up letters. With them
// it is a field with a level-88 list, and the witness comes from that list as long as an in_set
// constraint is met.
FieldSpec text(std::int64_t size, std::vector<std::string> condition_values = {}) {
    FieldSpec spec;
    spec.name = spec.qualified_name = "WS-T";
    spec.category = FieldCategory::ALPHANUMERIC;
    spec.size = size;
    spec.condition_values = std::move(condition_values);
    return spec;
}

// The fixed origin IF@7 is the text that the expected failure reasons end with, so changing it
// here means changing emptied(), refused() and the reasons written out in the table.
FieldConstraint c(std::string op, std::vector<std::string> values, bool negated = false) {
    return FieldConstraint{nullptr, std::move(op), std::move(values), "IF@7", negated};
}

// Builds the domain directly, so a case can give bounds that no PICTURE yields: off the grid, or
// with the low one above the high one. Exclusions go through dec() and match by value, which is
// why "1.00" removes 1.
std::optional<std::string> pick_numeric(const char* lo, const char* hi, std::int64_t decimals,
                                        std::vector<const char*> excluded = {}) {
    NumericDomain domain{dec(lo), dec(hi), decimals, {}};
    for (const char* e : excluded) domain.excluded.insert(dec(e));
    return domain.pick();
}

// The expected rule is to round the bounds inward to the grid, take the midpoint rounded down,
// then scan upwards and wrap to the low bound. For 9(4) the middle 4999.5 gives 4999, and for -5
// to -2 the middle -3.5 gives -4. With 1.234 to 2 on two decimals the low bound first becomes
// 1.24, so the pick is 1.62; the raw bounds would have given 1.61. With 4 to 9 excluded the scan
// runs past 9 and finds 0.
TEST(NumericDomainPick, MidpointGridWrapAndExactBounds) {
    struct Case {
        const char* name;
        std::optional<std::string> got;
        std::optional<std::string> want;
    } cases[] = {
        {"S9(3)V99 whole range", detail::domains::initial_numeric_domain(numeric(3, 2, true)).pick(), "0.00"},
        {"9(4) midpoint rounds down", detail::domains::initial_numeric_domain(numeric(4)).pick(), "4999"},
        {"V99", detail::domains::initial_numeric_domain(numeric(0, 2)).pick(), "0.49"},
        {"midpoint excluded scans up", pick_numeric("0", "9", 0, {"4"}), "5"},
        {"wraps to the low bound", pick_numeric("0", "9", 0, {"4", "5", "6", "7", "8", "9"}), "0"},
        {"all excluded", pick_numeric("0", "1", 0, {"0", "1.00"}), std::nullopt},
        {"negative midpoint floors", pick_numeric("-5", "-2", 0), "-4"},
        {"no grid value between", pick_numeric("4.5", "4.5", 0), std::nullopt},
        {"off-grid exclusion ignored", pick_numeric("4", "5", 0, {"4.5"}), "4"},
        {"bounds rounded onto the grid", pick_numeric("1.234", "2", 2), "1.62"},
        {"18 digits exact", pick_numeric("123456789012345678", "123456789012345678", 0), "123456789012345678"},
        {"exponent form below 1E-6", pick_numeric("0.0000001", "0.0000001", 7), "1E-7"},
        {"lo above hi", pick_numeric("2", "1", 0), std::nullopt},
        {"S9(29) centre", detail::domains::initial_numeric_domain(numeric(29, 0, true)).pick(), "0"},
    };
    // The picks were already made while the table was built, so this loop only compares texts,
    // trailing zeros included: "0.00" is not "0".
    for (const auto& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
}

// 27 integer and 2 decimal digits exceed what a 64-bit integer or a double holds exactly, so a
// bound computed through either would not come out as a clean run of nines.
TEST(NumericDomainPick, PictureBounds) {
    auto d = detail::domains::initial_numeric_domain(numeric(27, 2, true));
    EXPECT_EQ(d.hi.to_plain_string(), std::string(27, '9') + ".99");
    EXPECT_EQ(d.lo.to_plain_string(), "-" + std::string(27, '9') + ".99");
    auto s18 = detail::domains::initial_numeric_domain(numeric(18, 0, true));
    EXPECT_EQ(s18.hi.to_plain_string(), std::string(18, '9'));
    // The step of the grid is ten to the minus decimals, and a negative count gives steps above
    // one: -3 gives 1000.
    EXPECT_EQ(detail::domains::epsilon(2).to_plain_string(), "0.01");
    EXPECT_EQ(detail::domains::epsilon(0).to_plain_string(), "1");
    EXPECT_EQ(detail::domains::epsilon(-3).to_plain_string(), "1000");
}

// An empty allowed set means that nothing is allowed, while nullopt means that the text is open.
// From a set the first value not forbidden wins in character order, so "B" comes before "b" once
// "A" is out.
TEST(TextAndEnumDomainPick, AllowedSetsLettersAndLists) {
    EXPECT_EQ((TextDomain{std::set<std::string>{"b", "B", "A"}, {"A"}, 5}.pick()), "B");
    EXPECT_EQ((TextDomain{std::set<std::string>{}, {}, 5}.pick()), std::nullopt);
    // Open text is one letter repeated to the field size: X first, then Y when the run of X is
    // forbidden. The run stops at eight letters for size 20 and has at least one for size 0.
    EXPECT_EQ((TextDomain{std::nullopt, {"XXX"}, 3}.pick()), "YYY");
    EXPECT_EQ((TextDomain{std::nullopt, {}, 20}.pick()), "XXXXXXXX");
    EXPECT_EQ((TextDomain{std::nullopt, {}, 0}.pick()), "X");
    // A list keeps its own order: "Y" is picked although "N" sorts first.
    EXPECT_EQ((EnumDomain{{"Y", "N"}}.pick()), "Y");
    EXPECT_EQ((EnumDomain{{}}.pick()), std::nullopt);
}

// want holds either a witness or a reason, so one table covers successes and failures.
struct SolveCase {
    const char* name;
    FieldSpec spec;
    std::vector<FieldConstraint> constraints;
    SolveResult want;
};

// Without this overload GoogleTest would describe the parameter of a case by dumping its bytes.
void PrintTo(const SolveCase& k, std::ostream* os) { *os << k.name; }

class Solve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(Solve, WitnessOrReason) {
    const auto& k = GetParam();
    auto got = solve(k.spec, k.constraints);
    // Both branches compare the full result, so a witness where a reason is wanted fails too; the
    // branch only chooses which text the failure message shows.
    if (auto* w = std::get_if<Witness>(&got)) {
        EXPECT_EQ(got, k.want) << k.name << ": witness " << w->value;
    } else {
        EXPECT_EQ(got, k.want) << k.name << ": reason " << std::get<Unsatisfiable>(got).reason;
    }
}

// The constraint was applied and left nothing, as eq 100 does on 9(2). A range that still has
// bounds but no usable grid value gets the other reason, "no witness available in domain": NOT
// ZERO with lt 1 on 9(1) leaves 0 to 0 with 0 excluded.
Unsatisfiable emptied(const char* op) { return {std::string("empty domain after applying ") + op + " from IF@7"}; }
// The domain has no means to apply the constraint, such as eq ABC on a number or lt on an open
// text, so the solver declines instead of ignoring it.
Unsatisfiable refused(const char* op) { return {std::string("cannot enforce ") + op + " from IF@7"}; }

// One table for the solver and for its memo, which must answer every case alike.
const std::vector<SolveCase>& solve_cases() {
    // A strict bound moves by one grid step: gt 4 starts at 5 on 9(1) but at 4.01 on 9V99. A
    // picked value is then rendered and tested again, so eq ABC on X(2) is cut to AB and fails.
    // For COMP-1 the middle of 12345678 and 12345700 is 12345689, which seven digits turn into
    // 1.234569E+7.
    static const std::vector<SolveCase> cases = {
        SolveCase{"level-88 in_set ignores case", text(1, {"N", "Y"}), {c("in_set", {"y"})}, Witness{"Y"}},
        SolveCase{"in_set without level-88 values", text(1), {c("in_set", {"Y"})}, emptied("in_set")},
        SolveCase{"not_in_set leaves every other text", text(1, {"A"}), {c("not_in_set", {"A"})}, Witness{"X"}},
        SolveCase{"gt on a level-88 list is refused", text(1, {"A"}), {c("in_set", {"A"}), c("gt", {"A"})}, refused("gt")},
        SolveCase{"eq then ne", numeric(2), {c("eq", {"5"}), c("ne", {"5"})}, emptied("ne")},
        SolveCase{"ne outside the range", numeric(1), {c("ne", {"7"})}, Witness{"4"}},
        SolveCase{"gt on the integer grid", numeric(1), {c("gt", {"4"}), c("lt", {"6"})}, Witness{"5"}},
        SolveCase{"gt on two decimals", numeric(1, 2), {c("gt", {"4"}), c("le", {"4.01"})}, Witness{"4.01"}},
        SolveCase{"eq outside the range", numeric(2), {c("eq", {"100"})}, emptied("eq")},
        SolveCase{"eq with a text on a number", numeric(2), {c("eq", {"ABC"})}, refused("eq")},
        SolveCase{"a value no field can hold", numeric(2), {c("lt", {"-1E999999999"})}, refused("lt")},
        SolveCase{"ZERO figurative", numeric(2), {c("figurative", {"ZERO"})}, Witness{"0"}},
        SolveCase{"NOT ZERO figurative", numeric(1), {c("figurative", {"ZEROS"}, true), c("lt", {"1"})},
                  Unsatisfiable{"no witness available in domain"}},
        SolveCase{"SPACES on a number", numeric(2), {c("figurative", {"SPACES"})}, refused("figurative")},
        SolveCase{"NUMERIC on a number", numeric(2), {c("class_numeric", {})}, Witness{"49"}},
        SolveCase{"NOT NUMERIC on a number", numeric(2), {c("class_numeric", {}, true)}, refused("class_numeric")},
        SolveCase{"ALPHABETIC on a number", numeric(2), {c("class_alphabetic", {"ALPHABETIC"})}, refused("class_alphabetic")},
        SolveCase{"31 digits", numeric(31, 0, true), {c("eq", {"-" + std::string(31, '9')})}, Witness{"-" + std::string(31, '9')}},
        SolveCase{"29 digits, gt near the top", numeric(29), {c("gt", {std::string(28, '9') + "8"})}, Witness{std::string(29, '9')}},
        SolveCase{"eq A then eq B", text(3), {c("eq", {"A"}), c("eq", {"B"})}, emptied("eq")},
        SolveCase{"ne only forbids", text(1), {c("ne", {"X"})}, Witness{"Y"}},
        SolveCase{"SPACE allows the empty text", text(3), {c("figurative", {"SPACE"})}, Witness{""}},
        SolveCase{"QUOTE", text(3), {c("figurative", {"QUOTE"})}, Witness{"\""}},
        SolveCase{"ordering on text", text(3), {c("lt", {"M"})}, refused("lt")},
        SolveCase{"eq longer than the field", text(2), {c("eq", {"ABC"})}, Unsatisfiable{"rendered witness 'AB' violates the constraint set"}},
        SolveCase{"ALPHABETIC on open text", text(3), {c("class_alphabetic", {"ALPHABETIC"})}, Witness{"XXX"}},
        SolveCase{"ALPHABETIC-LOWER on open text", text(3), {c("class_alphabetic", {"ALPHABETIC-LOWER"})},
                  Unsatisfiable{"rendered witness 'XXX' violates class_alphabetic from IF@7"}},
        SolveCase{"NUMERIC on open text", text(3), {c("class_numeric", {})},
                  Unsatisfiable{"rendered witness 'XXX' violates class_numeric from IF@7"}},
        SolveCase{"NOT NUMERIC on open text", text(3), {c("class_numeric", {}, true)}, Witness{"XXX"}},
        SolveCase{"NUMERIC on a short digit text pads with spaces", text(3), {c("eq", {"12"}), c("class_numeric", {})},
                  Unsatisfiable{"rendered witness '12' violates class_numeric from IF@7"}},
        SolveCase{"size 0 text", text(0), {}, Witness{"X"}},
        SolveCase{"bounds between two grid values", numeric(1), {c("ge", {"4.5"}), c("le", {"4.6"})},
                  Unsatisfiable{"no witness available in domain"}},
        // Floats range to about 7.2E+75 whatever their digit split, in the digits they keep.
        SolveCase{"COMP-2 past its nine integer digits", floating("COMP-2"), {c("gt", {"1E+20"}), c("lt", {"1.5E+20"})},
                  Witness{"1.25E+20"}},
        SolveCase{"COMP-1 keeps seven digits", floating("COMP-1"), {c("gt", {"12345678"}), c("lt", {"12345700"})},
                  Witness{"1.234569E+7"}},
        SolveCase{"COMP-2 largest value", floating("COMP-2"), {c("eq", {"7.237005577332262E+75"})},
                  Witness{"7.237005577332262E+75"}},
        SolveCase{"past the largest float", floating("COMP-2"), {c("gt", {"7.3E+75"})}, emptied("gt")}};
    return cases;
}

// TEST_P only registers the pattern; this line makes one test per row of the table.
INSTANTIATE_TEST_SUITE_P(Domains, Solve, ::testing::ValuesIn(solve_cases()));

// Through one memo every case twice, so that a key which forgot a part of the question (the
// PICTURE, the level-88 values, an op, a negation, a value) hands one case another's answer.
TEST(SolveMemo, AnswersEveryCaseAsTheSolverDoes) {
    SolveMemo memo;
    // In the second round the memo has met each question before, failures included, so a stored
    // answer that differs from a fresh one shows up here.
    for (int round = 1; round <= 2; ++round) {
        for (const auto& k : solve_cases()) EXPECT_EQ(memo.solve(k.spec, k.constraints), k.want) << k.name << ", round " << round;
    }
}

// A witness holds only a value and can serve a field of any name with the same shape, while a
// failure text quotes the origin of its constraint.
TEST(SolveMemo, SharesWitnessesAcrossNamesButNotFailuresAcrossOrigins) {
    SolveMemo memo;
    FieldSpec other = numeric(1);
    other.name = other.qualified_name = "WS-OTHER";
    EXPECT_EQ(memo.solve(numeric(1), {c("gt", {"4"}), c("lt", {"6"})}), (SolveResult{Witness{"5"}}));
    EXPECT_EQ(memo.solve(other, {c("gt", {"4"}), c("lt", {"6"})}), (SolveResult{Witness{"5"}}));
    // Another decimal place is another PICTURE.
    EXPECT_EQ(memo.solve(numeric(1, 2), {c("gt", {"4"}), c("lt", {"6"})}), (SolveResult{Witness{"5.00"}}));
    // A failure names the origin of the conjunct that failed in this question.
    FieldConstraint late = c("eq", {"100"});
    // Only the origin differs from the question asked just before. A memo that ignored it would
    // return the stored text ending in IF@7.
    late.origin = "IF@9";
    EXPECT_EQ(memo.solve(numeric(2), {c("eq", {"100"})}), (SolveResult{emptied("eq")}));
    EXPECT_EQ(memo.solve(numeric(2), {late}), (SolveResult{Unsatisfiable{"empty domain after applying eq from IF@9"}}));
}

TEST(SolveRendering, RenderedWitnessOutsideTheNumericDomain) {
    // The grid of an edited field is the PICTURE's; a value the factory renders differently
    // is refused rather than claimed.
    NumericDomain d{dec("1"), dec("2"), 0, {}};
    EXPECT_TRUE(detail::domains::rendered_numeric_ok("1", d));
    EXPECT_FALSE(detail::domains::rendered_numeric_ok("12.50", d));
    // Text that does not read as a number passes, since there is no value to hold against the
    // bounds.
    EXPECT_TRUE(detail::domains::rendered_numeric_ok("abc", d));
    // The exclusion is written 1.00 and the rendered text is 1, so the match has to be by value
    // and not by spelling.
    d.excluded.insert(dec("1.00"));
    EXPECT_FALSE(detail::domains::rendered_numeric_ok("1", d));
}

}  // namespace
}  // namespace ferrowick::analysis
