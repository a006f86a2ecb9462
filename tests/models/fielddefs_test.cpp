/*
 * Checks how PICTURE clauses are measured and validated, how many bytes data items take, and how
 * these nodes look as maps and named fields. The shape, message and elementary size checks run
 * from tables: a row becomes one parameterised test that builds the clause or item and compares it
 * with the row's values. Pictures in those tables are built twice from the same text, because the
 * remembered analysis must answer like the fresh one. Size tests hang picture, usage, sign and
 * OCCURS on an item before asking for its size, and group tests build small trees to see how
 * member sizes combine.
 */
#include "ferrowick/models/fielddefs.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace ferrowick::models {
namespace {

// Kept apart from 0, which is a real count: "X(0)" has size 0, while its digit counts are absent.
constexpr std::int64_t NONE = -1;  // digit field absent
// Counts too large for 64 bits stop here instead of wrapping, both when one count is read and when
// several are added or multiplied.
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();

// Lets a table row state an absent count as a plain integer, so one EXPECT_EQ covers both the
// present and the absent case.
std::int64_t or_none(const std::optional<std::int64_t>& value) { return value.value_or(NONE); }

// Rows fill this struct by position, so a field added or moved here shifts the meaning of the
// values in the table.
struct PictureCase {
    const char* pattern;
    // Size counts character positions, editing symbols included, while the other three count
    // digits, with integer plus decimal giving total. "ZZ9V99-" has size 6 (Z, Z, 9, 9, 9 and the
    // minus; V takes none) but 3 + 2 = 5 digits.
    std::int64_t size, integer, decimal, total;
    bool is_signed;
    // One value stands for three flags of the clause. Both edited kinds also set is_edited, and a
    // picture cannot be numeric-edited and alphanumeric-edited at once.
    enum Kind { PLAIN, NUMERIC_EDITED, ALNUM_EDITED } kind;
    std::int64_t scaling;  // 0 also when there is no P
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PictureCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.pattern); }

// Counts follow COBOL: symbols in any case, counts never expanded, S V P take no position.
const PictureCase PICTURE_CASES[] = {
    {"X(10)", 10, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"x(5)", 5, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"A", 1, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"X(0)", 0, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"XX", 2, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"X(3)X(2)", 5, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"AAA", 3, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"G(4)", 4, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"N(5)", 5, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"9", 1, 1, 0, 1, false, PictureCase::PLAIN, 0},
    {"S9(7)", 7, 7, 0, 7, true, PictureCase::PLAIN, 0},
    {"s9(5)", 5, 5, 0, 5, true, PictureCase::PLAIN, 0},
    {"9(5)9", 6, 6, 0, 6, false, PictureCase::PLAIN, 0},
    {"S9(5)V99", 7, 5, 2, 7, true, PictureCase::PLAIN, 0},
    {"V99", 2, 0, 2, 2, false, PictureCase::PLAIN, 0},
    {"99V", 2, 2, 0, 2, false, PictureCase::PLAIN, 0},
    {"9(3)99V99", 7, 5, 2, 7, false, PictureCase::PLAIN, 0},
    {"9V9V9", 3, 1, 2, 3, false, PictureCase::PLAIN, 0},
    {"P(3)999", 3, 3, 0, 3, false, PictureCase::PLAIN, 3},
    {"PPP999", 3, 3, 0, 3, false, PictureCase::PLAIN, 3},
    {"9(5)P(3)", 5, 5, 0, 5, false, PictureCase::PLAIN, 3},
    {"X9", 2, 1, 0, 1, false, PictureCase::PLAIN, 0},
    {"ZZ9V99", 5, 3, 2, 5, false, PictureCase::NUMERIC_EDITED, 0},
    {"zz9v99", 5, 3, 2, 5, false, PictureCase::NUMERIC_EDITED, 0},
    {"ZZ9V99-", 6, 3, 2, 5, false, PictureCase::NUMERIC_EDITED, 0},
    {"ZZ,ZZ9.99", 9, 5, 2, 7, false, PictureCase::NUMERIC_EDITED, 0},
    {"ZZZ.ZZDB", 8, 3, 2, 5, false, PictureCase::NUMERIC_EDITED, 0},
    {"99/99/99", 8, 6, 0, 6, false, PictureCase::NUMERIC_EDITED, 0},
    {"99B99", 5, 4, 0, 4, false, PictureCase::NUMERIC_EDITED, 0},
    {"990", 3, 2, 0, 2, false, PictureCase::NUMERIC_EDITED, 0},
    {"-9(5)", 6, 5, 0, 5, false, PictureCase::NUMERIC_EDITED, 0},
    // A floating insertion string stands for one digit less than its symbols.
    {"$$$,$$9.99CR", 12, 5, 2, 7, false, PictureCase::NUMERIC_EDITED, 0},
    {"+++9", 4, 3, 0, 3, false, PictureCase::NUMERIC_EDITED, 0},
    {"$9.99", 5, 1, 2, 3, false, PictureCase::NUMERIC_EDITED, 0},
    {"9(5)E+99", 9, 7, 0, 7, false, PictureCase::NUMERIC_EDITED, 0},
    {"XXBXX", 5, NONE, NONE, NONE, false, PictureCase::ALNUM_EDITED, 0},
    {"X(5)/X(3)", 9, NONE, NONE, NONE, false, PictureCase::ALNUM_EDITED, 0},
    {"NNBNN", 5, NONE, NONE, NONE, false, PictureCase::ALNUM_EDITED, 0},
    // Repeat counts are read, never expanded, and saturate.
    {"Z(2000000000)", 2000000000, 2000000000, 0, 2000000000, false, PictureCase::NUMERIC_EDITED, 0},
    {"9(99999999999999999999)", MAX, MAX, 0, MAX, false, PictureCase::PLAIN, 0},
    {"X(9999999999999999999)X(5)", MAX, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
    {"", 1, NONE, NONE, NONE, false, PictureCase::PLAIN, 0},
};

// Carries no state; it exists to give TEST_P a suite name and a parameter type.
class PictureShapes : public ::testing::TestWithParam<PictureCase> {};

// Compares each field in turn with EXPECT, not ASSERT, so one run shows every count that is off
// for a pattern.
void check_shape(const PictureClause& pic, const PictureCase& c) {
    // The clause keeps its text as written: "x(5)" must not come back in upper case.
    EXPECT_EQ(pic.pattern, c.pattern);
    EXPECT_EQ(or_none(pic.size), c.size);
    EXPECT_EQ(or_none(pic.integer_digits), c.integer);
    EXPECT_EQ(or_none(pic.decimal_digits), c.decimal);
    EXPECT_EQ(or_none(pic.total_digits), c.total);
    EXPECT_EQ(pic.is_signed, c.is_signed);
    EXPECT_EQ(pic.is_edited, c.kind != PictureCase::PLAIN);
    EXPECT_EQ(pic.is_numeric_edited, c.kind == PictureCase::NUMERIC_EDITED);
    EXPECT_EQ(pic.is_alphanumeric_edited, c.kind == PictureCase::ALNUM_EDITED);
    EXPECT_EQ(pic.scaling_factor, c.scaling);
    // The expected flag is taken from the text itself, in either case, so a new row may hold the
    // letter P only as a scaling symbol. It is checked apart from the factor because a factor of 0
    // is also what a picture without P reports.
    EXPECT_EQ(pic.has_scaling_factor, std::string_view(c.pattern).find_first_of("Pp") != std::string_view::npos);
}

TEST_P(PictureShapes, CountsAndCategories) {
    const PictureCase& c = GetParam();
    // The second clause of a string takes the analysis remembered from the first.
    const PictureClause analysed(c.pattern, SourceLocation(3, 12));
    // Must repeat exactly the same text as the line before; another spelling would be a new
    // analysis and leave the remembered path untested.
    const PictureClause remembered(c.pattern, SourceLocation(3, 12));
    for (const PictureClause* pic : {&analysed, &remembered}) {
        // Both clauses go through the same checks, so the trace is what tells which of the two
        // failed.
        SCOPED_TRACE(pic == &analysed ? "analysed" : "remembered");
        check_shape(*pic, c);
    }
    // The table has no column for this answer; the test only demands that the remembered clause
    // agrees with the analysed one.
    EXPECT_EQ(remembered.is_double_byte(), analysed.is_double_byte());
}

// Test names end in the row's index, so a row inserted in the middle renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Table, PictureShapes, ::testing::ValuesIn(PICTURE_CASES));

// An empty error list means the picture is valid. Being invalid does not stop measurement: "9V9V9"
// is refused here, yet the shape table expects 1 integer and 2 decimal digits from it.
struct ValidationCase {
    const char* pattern;
    // Compared as a whole, so wording and order both count.
    std::vector<std::string> errors;
};

void PrintTo(const ValidationCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.pattern); }

// Invalid characters are reported in character order, not in order of position: "X(5)Q " names the
// space before the Q, and ")(" names '(' first. Messages quote the picture as written but the
// repeat count in upper case, so "x(a)" gives '(A)' in PICTURE 'x(a)'. Structural errors come
// before the invalid characters.
const ValidationCase VALIDATION_CASES[] = {
    {"X(10)", {}},
    {"S9(5)V99", {}},
    {"ZZ,ZZ9.99CR", {}},
    {"$$$,$$9.99DB", {}},
    {"Z(3)9.9(2)", {}},
    {"9,999.99", {}},
    {"x(5)", {}},
    {"S(3)9", {}},
    {"S9CR", {}},
    {"", {"PICTURE clause is empty"}},
    {"   ", {"PICTURE clause is empty"}},
    {"X(5",
     {"unbalanced parentheses in PICTURE 'X(5'", "invalid character '(' in PICTURE 'X(5'",
      "invalid character '5' in PICTURE 'X(5'"}},
    {"X(5))", {"unbalanced parentheses in PICTURE 'X(5))'", "invalid character ')' in PICTURE 'X(5))'"}},
    {"X(0)", {"invalid repeat count '(0)' in PICTURE 'X(0)'"}},
    {"x(a)", {"invalid repeat count '(A)' in PICTURE 'x(a)'"}},
    {"X()", {"invalid repeat count '()' in PICTURE 'X()'"}},
    {"(5)X", {"repeat count '(5)' must follow a picture symbol in PICTURE '(5)X'"}},
    {"X(5)(3)", {"repeat count '(3)' must follow a picture symbol in PICTURE 'X(5)(3)'"}},
    {"X((5))",
     {"repeat count '(5)' must follow a picture symbol in PICTURE 'X((5))'",
      "invalid character '(' in PICTURE 'X((5))'", "invalid character ')' in PICTURE 'X((5))'"}},
    {"9V9V9", {"PICTURE '9V9V9' has more than one 'V'"}},
    {"9V9.9", {"PICTURE '9V9.9' cannot contain both 'V' and a decimal point"}},
    {"9.9.9", {"PICTURE '9.9.9' has more than one decimal point"}},
    {"9V9V9.9",
     {"PICTURE '9V9V9.9' has more than one 'V'", "PICTURE '9V9V9.9' cannot contain both 'V' and a decimal point"}},
    {"SS9", {"PICTURE 'SS9' has more than one 'S'"}},
    {"X(3)S", {"'S' must be the leftmost symbol in PICTURE 'X(3)S'"}},
    {"CRS9", {"'S' must be the leftmost symbol in PICTURE 'CRS9'"}},
    {"XC", {"invalid character 'C' in PICTURE 'XC'"}},
    {"X(5)Q ", {"invalid character ' ' in PICTURE 'X(5)Q '", "invalid character 'Q' in PICTURE 'X(5)Q '"}},
    {")(", {"invalid character '(' in PICTURE ')('", "invalid character ')' in PICTURE ')('"}},
};

class PictureValidation : public ::testing::TestWithParam<ValidationCase> {};

// Builds the clause twice, as the shape test does, because messages must also survive being
// remembered.
TEST_P(PictureValidation, Messages) {
    const ValidationCase& c = GetParam();
    const PictureClause analysed(c.pattern, SourceLocation(1, 1));
    const PictureClause remembered(c.pattern, SourceLocation(1, 1));
    for (const PictureClause* pic : {&analysed, &remembered}) {
        SCOPED_TRACE(pic == &analysed ? "analysed" : "remembered");
        EXPECT_EQ(pic->validation_errors, c.errors);
        // Ties the flag to the list: a clause with messages that still called itself valid would
        // fail here.
        EXPECT_EQ(pic->is_valid, c.errors.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PictureValidation, ::testing::ValuesIn(VALIDATION_CASES));

// The expected order is not alphabetical, so this also requires a Json type that keeps insertion
// order; a sorting map would put "decimal_digits" first.
TEST(PictureClause, MapFormHasEveryKeyInOrder) {
    PictureClause pic("X(10)", SourceLocation(4, 20));
    const Json map = pic.to_dict();
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"node_type", "pattern", "size", "integer_digits", "decimal_digits",
                                              "total_digits", "is_signed", "has_scaling_factor", "scaling_factor",
                                              "is_edited", "is_numeric_edited", "is_alphanumeric_edited", "is_valid",
                                              "validation_errors", "location", "metadata"}));
    EXPECT_EQ(map["size"], 10);
    // A count that does not apply stays in the map as null. Readers can rely on the key being
    // there, and null differs from a count of 0.
    EXPECT_TRUE(map["integer_digits"].is_null());
    EXPECT_EQ(map["location"], (Json{{"line", 4}, {"column", 20}}));
    // With no metadata set the value is an empty object rather than null.
    EXPECT_EQ(map["metadata"], Json::object());
}

TEST(PictureClause, SymbolExpansionKeepsCaseAndRefusesHugeCounts) {
    // A repeated symbol keeps its case, while the two-letter CR is one symbol and comes out in
    // upper case. Three x, one CR and one 9 make five entries.
    EXPECT_EQ(PictureClause::expand_symbols("x(3)cr9"), (std::vector<std::string>{"x", "x", "x", "CR", "9"}));
    // A count of 0 removes the symbol altogether, and blanks inside the parentheses are accepted.
    EXPECT_EQ(PictureClause::expand_symbols("9(0)X( 2 )"), (std::vector<std::string>{"X", "X"}));
    // Expansion needs one string per position, so a huge count is refused with an exception before
    // memory is spent on it.
    EXPECT_THROW(PictureClause::expand_symbols("Z(2000000000)"), std::length_error);
    // Runs keep the count beside the symbol, which is why the picture refused just above can still
    // be described here.
    EXPECT_EQ(PictureClause::symbol_runs("Z(2000000000)9"),
              (std::vector<PictureClause::SymbolRun>{{"Z", 2000000000}, {"9", 1}}));
}

// ---------------------------------------------------------------- storage sizes

struct SizeCase {
    const char* picture;  // nullptr: no PICTURE
    // Matched without regard to case, and long names equal short ones: COMPUTATIONAL-3 and
    // PACKED-DECIMAL size like COMP-3. Pointer, index and floating usages have fixed sizes, so
    // "9(5)" with COMP-2 takes 8 bytes whatever its digits.
    const char* usage;
    // SEPARATE adds one character position for the sign, before any doubling: S9(5) takes 5 + 1 =
    // 6 bytes in DISPLAY and (5 + 1) * 2 = 12 in NATIONAL. LEADING alone adds nothing.
    const char* sign_clause;  // nullptr: none
    // Multiplies the size of one entry. An unset maximum and a maximum of 0 both count as one
    // occurrence: X(10) with 0 stays at 10.
    std::optional<std::int64_t> occurs_max;
    // Needed because an empty occurs_max cannot tell an item without OCCURS from one whose OCCURS
    // has no known maximum.
    bool add_occurs;
    std::int64_t expected;
};

// Builds a readable label such as "no PIC POINTER OCCURS 10"; an unknown maximum is shown as "?".
void PrintTo(const SizeCase& c, std::ostream* os) {
    std::string label = c.picture ? std::string("PIC ") + c.picture : std::string("no PIC");
    label += std::string(" ") + c.usage;
    if (c.sign_clause) label += std::string(" ") + c.sign_clause;
    if (c.add_occurs) label += " OCCURS " + (c.occurs_max ? std::to_string(*c.occurs_max) : std::string("?"));
    *os << ::testing::PrintToString(label);
}

// Packed items take digits / 2 + 1 bytes, rounding down: 7 digits give 4, 4 digits give 3, 9
// digits give 5. Binary items take 2 bytes for 4 digits, 4 bytes for 5 or 9, and 8 for 10 or 18. N
// and G pictures take two bytes a position, even N under DISPLAY. The row with a saturated picture
// times 1000 must stay at MAX rather than overflow.
const SizeCase SIZE_CASES[] = {
    {"S9(7)", "COMP-3", nullptr, {}, false, 4},
    {"S9(4)", "COMP-3", nullptr, {}, false, 3},
    {"S9(4)", "comp-3", nullptr, {}, false, 3},
    {"S9(7)V99", "PACKED-DECIMAL", nullptr, {}, false, 5},
    {"S9(7)V99", "COMPUTATIONAL-3", nullptr, {}, false, 5},
    {"9(4)", "COMP", nullptr, {}, false, 2},
    {"9(5)", "COMP-5", nullptr, {}, false, 4},
    {"S9(9)", "COMP-4", nullptr, {}, false, 4},
    {"S9(10)", "COMPUTATIONAL-5", nullptr, {}, false, 8},
    {"9(4)", "BINARY", nullptr, {}, false, 2},
    {"9(4)", "COMPUTATIONAL", nullptr, {}, false, 2},
    {"9(18)", "binary", nullptr, {}, false, 8},
    {"X(10)", "COMP", nullptr, {}, false, 10},
    {nullptr, "POINTER", nullptr, {}, false, 4},
    {nullptr, "POINTER", nullptr, 10, true, 40},
    {nullptr, "POINTER", nullptr, std::nullopt, true, 4},
    {nullptr, "PROCEDURE-POINTER", nullptr, {}, false, 8},
    {nullptr, "INDEX", nullptr, {}, false, 4},
    {nullptr, "COMP-1", nullptr, {}, false, 4},
    {"9(5)", "COMP-2", nullptr, {}, false, 8},
    {nullptr, "COMP-2", nullptr, 10, true, 80},
    {"X(10)", "DISPLAY", nullptr, 5, true, 50},
    {"X(10)", "DISPLAY", nullptr, 0, true, 10},
    {"N(5)", "NATIONAL", nullptr, {}, false, 10},
    {"N(5)", "DISPLAY", nullptr, {}, false, 10},
    {"9(5)", "NATIONAL", nullptr, {}, false, 10},
    {"G(4)", "DISPLAY-1", nullptr, {}, false, 8},
    {"S9(5)", "DISPLAY", "TRAILING SEPARATE", {}, false, 6},
    {"S9(5)", "DISPLAY", "LEADING", {}, false, 5},
    {"S9(5)", "NATIONAL", "leading separate character", {}, false, 12},
    {"9(99999999999999999999)", "DISPLAY", nullptr, 1000, true, MAX},
    {nullptr, "DISPLAY", nullptr, {}, false, 0},
};

class StorageSizes : public ::testing::TestWithParam<SizeCase> {};

// Sets just the parts the row names, so a null picture or sign leaves the item as its constructor
// made it.
TEST_P(StorageSizes, Elementary) {
    const SizeCase& c = GetParam();
    auto item = std::make_shared<CobolDataItem>("WS-FIELD", 5, SourceLocation(1, 8));
    if (c.picture) item->set_picture_clause(std::make_shared<PictureClause>(c.picture, SourceLocation(1, 20)));
    item->set_usage(c.usage);
    if (c.sign_clause) item->sign_clause = c.sign_clause;
    if (c.add_occurs) {
        auto occurs = std::make_shared<OccursClause>(SourceLocation(1, 30));
        // Written straight to the field so that an empty maximum can be given as well as a number.
        occurs->max_times = c.occurs_max;
        item->set_occurs_clause(occurs);
    }
    EXPECT_EQ(item->calculate_size(), c.expected) << c.usage << " " << (c.picture ? c.picture : "-");
}

INSTANTIATE_TEST_SUITE_P(Table, StorageSizes, ::testing::ValuesIn(SIZE_CASES));

// Makes an item with a picture at fixed positions, for tests in which only name, picture and usage
// matter.
std::shared_ptr<CobolDataItem> elementary(const std::string& name, const std::string& picture,
                                          const std::string& usage = "DISPLAY") {
    auto item = std::make_shared<CobolDataItem>(name, 5, SourceLocation(2, 12));
    item->set_picture_clause(std::make_shared<PictureClause>(picture, SourceLocation(2, 30)));
    item->set_usage(usage);
    return item;
}

// A takes 5 bytes and B takes 3 / 2 + 1 = 2. The redefinition shares A's bytes and the condition
// name has no storage, so the group measures 7.
TEST(CobolDataItem, GroupSizesSkipRedefinesAndMultiplyOccurs) {
    auto group = std::make_shared<CobolDataItem>("WS-REC", 1, SourceLocation(1, 8));
    group->add_child(elementary("A", "X(5)"));
    group->add_child(elementary("B", "9(3)", "COMP-3"));
    auto redefining = elementary("A-R", "X(5)");
    redefining->set_redefines("A");
    group->add_child(redefining);
    group->add_child(std::make_shared<ConditionNameItem>("IS-OK", SourceLocation(3, 12)));
    EXPECT_TRUE(group->is_group_item());
    EXPECT_EQ(group->calculate_size(), 7);

    auto occurs = std::make_shared<OccursClause>(SourceLocation(1, 30));
    occurs->set_fixed_occurs(4);
    group->set_occurs_clause(occurs);
    // The size was already asked for once; the second answer, 7 * 4 = 28, shows that a clause
    // added later is taken into account.
    EXPECT_EQ(group->calculate_size(), 28);
}

// A redefinition larger than its entry widens the shared area; a group's own USAGE does not
// replace the sum of its members.
TEST(CobolDataItem, GroupSizesTakeTheLargestRedefinitionAndSumMembersWhateverTheGroupUsage) {
    auto group = std::make_shared<CobolDataItem>("G", 1, SourceLocation(1, 8));
    group->add_child(elementary("A", "X(80)"));
    auto table = std::make_shared<CobolDataItem>("B", 5, SourceLocation(3, 12));
    // A qualified target must still be seen as a redefinition of A. Otherwise the sizes would
    // simply add up to 80 + 80000 + 1 = 80081.
    table->set_redefines("A OF G");
    auto line = elementary("L", "X(80)");
    auto occurs = std::make_shared<OccursClause>(SourceLocation(4, 30));
    occurs->set_fixed_occurs(1000);
    line->set_occurs_clause(occurs);
    table->add_child(line);
    group->add_child(table);
    group->add_child(elementary("C", "X"));
    // The shared area is as large as its largest user: the larger of 80 and 80 * 1000, so 80000,
    // plus 1 byte for C.
    EXPECT_EQ(group->calculate_size(), 80001);

    auto indexes = std::make_shared<CobolDataItem>("K", 1, SourceLocation(5, 8));
    // An INDEX entry alone takes 4 bytes. The group has three INDEX members, so 12 shows that
    // members were summed and the group's own usage was not used.
    indexes->set_usage("INDEX");
    for (const char* name : {"K1", "K2", "K3"}) {
        auto member = std::make_shared<CobolDataItem>(name, 5, SourceLocation(6, 12));
        member->set_usage("INDEX");
        indexes->add_child(member);
    }
    EXPECT_EQ(indexes->calculate_size(), 12);
}

TEST(CobolDataItem, ClassificationLeavesAndDescendants) {
    auto record = std::make_shared<CobolDataItem>("REC", 1, SourceLocation(1, 8));
    auto a = std::make_shared<CobolDataItem>("A", 5, SourceLocation(2, 8));
    auto a1 = elementary("A1", "X");
    auto a2 = elementary("A2", "X");
    a->add_child(a1);
    a->add_child(a2);
    auto b = elementary("B", "9");
    record->add_child(a);
    record->add_child(b);
    // The list is in pre-order and leaves out the record itself. Shared pointers compare by
    // identity, so these must be the very same nodes.
    EXPECT_EQ(record->get_all_children(), (std::vector<std::shared_ptr<CobolDataItem>>{a, a1, a2, b}));
    EXPECT_EQ(record->get_elementary_items(), (std::vector<std::shared_ptr<CobolDataItem>>{a1, a2, b}));

    // A PICTURE and a data child: neither group nor elementary, measures 0.
    auto odd = elementary("ODD", "X(4)");
    odd->add_child(elementary("INNER", "X(2)"));
    EXPECT_FALSE(odd->is_group_item());
    EXPECT_FALSE(odd->is_elementary_item());
    EXPECT_EQ(odd->calculate_size(), 0);
    // The odd entry is not elementary, but the search still goes below it and finds INNER.
    EXPECT_EQ(odd->get_elementary_items().size(), 1u);

    // Condition names do not make an entry a group.
    auto flag = elementary("FLAG", "X");
    flag->add_child(std::make_shared<ConditionNameItem>("ON", SourceLocation(3, 12)));
    EXPECT_TRUE(flag->is_elementary_item());
}

TEST(CobolDataItem, MapFormAndFiller) {
    auto fresh = std::make_shared<CobolDataItem>("filler", 5, SourceLocation(7, 12));
    // FILLER is recognised in any case, but the whole name has to match, as the next check shows.
    EXPECT_TRUE(fresh->is_filler);
    EXPECT_FALSE(CobolDataItem("FILLER-X", 5, SourceLocation()).is_filler);
    const Json map = fresh->to_dict();
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    // Unset parts are left out of this map, unlike the picture's map, which shows absent counts as
    // null.
    EXPECT_EQ(keys, (std::vector<std::string>{"node_type", "name", "level", "usage", "is_filler", "is_group_item",
                                              "is_elementary_item", "calculated_size", "location", "metadata"}));

    auto flag = elementary("FLAG", "X");
    flag->set_value_clause("");
    // A flag set to false is left out of the map like one that was not set, while a true one
    // appears.
    flag->synchronized = false;
    flag->justified = true;
    auto condition = std::make_shared<ConditionNameItem>("ON", SourceLocation(3, 12));
    condition->add_value("'Y'");
    // Added twice on purpose: values form a list, and repeats are kept.
    condition->add_value("'Y'");
    flag->add_child(condition);
    const Json flag_map = flag->to_dict();
    EXPECT_FALSE(flag_map.contains("value_clause"));
    EXPECT_FALSE(flag_map.contains("synchronized"));
    EXPECT_EQ(flag_map["justified"], true);
    // Condition names are listed under their own key, so an entry with nothing else below it has
    // no "children" key.
    EXPECT_FALSE(flag_map.contains("children"));
    EXPECT_EQ(flag_map["condition_names"][0]["values"], (Json{"'Y'", "'Y'"}));
    EXPECT_EQ(flag_map["picture_clause"]["pattern"], "X");
}

TEST(CobolDataItem, TooDeepATreeIsAClearError) {
    auto root = std::make_shared<CobolDataItem>("L0", 1, SourceLocation());
    auto current = root;
    for (int i = 1; i < 400; ++i) {
        auto next = std::make_shared<CobolDataItem>("L" + std::to_string(i), 5, SourceLocation());
        current->add_child(next);
        current = next;
    }
    // Only the deepest entry has a picture, so measuring the root has to go down all 400 levels.
    current->set_picture_clause(std::make_shared<PictureClause>("X", SourceLocation()));
    // The depth limit turns what could become a stack overflow into an exception the caller can
    // catch.
    EXPECT_THROW(root->calculate_size(), std::length_error);
    EXPECT_THROW(root->get_all_children(), std::length_error);
    // The guard unwinds: a shallow entry still works afterwards.
    EXPECT_EQ(elementary("OK", "X(3)")->calculate_size(), 3);
}

TEST(OccursClause, FieldsAndMap) {
    OccursClause occurs(SourceLocation(5, 30));
    EXPECT_FALSE(occurs.times());
    const Json fresh = occurs.to_dict();
    std::vector<std::string> keys;
    for (const auto& [key, value] : fresh.items()) keys.push_back(key);
    // The keys for index names and key clauses appear after such entries are added, while these
    // are present from the start.
    EXPECT_EQ(keys, (std::vector<std::string>{"node_type", "min_times", "max_times", "depending_on", "indexed_by",
                                              "location", "metadata"}));

    occurs.set_variable_occurs(1, 10, "WS-COUNT");
    // For a variable table times() gives the maximum, which is what storage sizes need.
    EXPECT_EQ(occurs.times(), 10);
    occurs.add_index_name("IX-1");
    occurs.add_index_name("IX-2");
    // Sets a separate field: IX-3 does not join the list of added index names, nor does it replace
    // them.
    occurs.set_indexed_by("IX-3");
    std::vector<std::string> names = {"K1", "K2"};
    occurs.add_key_clause("ascending", names);
    // The clause must hold its own copy of the names, so K3 may not show up in the map. The
    // direction is also stored in upper case.
    names.push_back("K3");
    const Json map = occurs.to_dict();
    EXPECT_EQ(map["indexed_by"], "IX-3");
    EXPECT_EQ(map["index_names"], (Json{"IX-1", "IX-2"}));
    EXPECT_EQ(map["key_clauses"], (Json::parse(R"([{"direction": "ASCENDING", "keys": ["K1", "K2"]}])")));
}

TEST(RenamesItem, ThroughIsOptional) {
    RenamesItem plain("R", "A", SourceLocation(9, 8));
    // Without a second name the key stays in the map with null.
    EXPECT_TRUE(plain.to_dict()["renames_through"].is_null());
    RenamesItem range("R", "A", SourceLocation(9, 8), "C");
    EXPECT_EQ(range.to_dict()["renames_through"], "C");
}

}  // namespace
}  // namespace ferrowick::models

namespace ferrowick::models {
namespace {

TEST(CobolDataItem, FieldsByNameTellMissingFromEmpty) {
    CobolDataItem entry("WS-A", 5, SourceLocation(2, 12));
    ASSERT_TRUE(entry.field("name"));
    // std::get throws if the variant holds another kind, so these lines check the stored type as
    // well as the value.
    EXPECT_EQ(std::get<std::string>(*entry.field("name")), "WS-A");
    EXPECT_EQ(std::get<std::int64_t>(*entry.field("level")), 5);
    // Two levels of absence: a known field without a value gives a monostate, while an unknown
    // name gives an empty optional.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*entry.field("picture_clause")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*entry.field("redefines")));
    EXPECT_FALSE(entry.field("no_such_field"));
    PictureClause pic("X(3)", SourceLocation(2, 30));
    EXPECT_EQ(std::get<std::int64_t>(*pic.field("size")), 3);
    // An alphanumeric picture has no digit count, and the field must say so rather than read as 0.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*pic.field("total_digits")));
}

}  // namespace
}  // namespace ferrowick::models
