/*
 * Checks how a COBOL record's tree of data items becomes a flat list of field specs, and how VALUE
 * and condition literals become cells. Some tests parse a COBOL text, take the first
 * WORKING-STORAGE record and flatten it; others build the tree by hand to give it a broken PICTURE
 * or extreme nesting. Specs come back in record order, so the larger tests compare them with a
 * table by position, after asserting that the lengths agree. The literal tests call the helpers
 * directly with a hand-made spec, whose category and size decide the outcome. The tests share only
 * constant program text, and each parses it anew.
 */
#include "ferrowick/generators/data/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/logging.h"

namespace ferrowick::generators::data {
namespace {

using testing::analysis::parse_fixture;

// Returns null when the DATA division or the section is absent, or when the section has no
// entries. A caller that dereferences the result at once must pass a program whose section holds a
// record.
std::shared_ptr<models::CobolDataItem> first_record(const models::CobolProgram& program, std::string_view section) {
    auto data = program.get_division("DATA");
    auto found = data ? data->find_section(section) : nullptr;
    return found && !found->fielddefs.empty() ? found->fielddefs.front() : nullptr;
}

// Two tests read this record, so an entry added or moved here changes the expected rows of the one
// and may change the FILLER numbers of the other.
constexpr std::string_view LAYOUT_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. LAYOUTS.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 CUST-REC.
   05 CUST-ID        PIC 9(6).
   05 CUST-NAME      PIC X(20) VALUE 'NOBODY'.
   05 CUST-BAL       PIC S9(5)V99 COMP-3.
   05 FILLER         PIC X(2).
   05 CUST-INFO.
      10 CUST-STATUS PIC X.
         88 ACTIVE   VALUE 'A'.
         88 RANGED   VALUE 'C' THRU 'F', 'Z'.
   05 CUST-RATE      COMP-2.
   05 CUST-LETTERS   PIC A(4).
   05 CUST-NAT       PIC N(3).
   05 CUST-EDIT      PIC ZZ,ZZ9.99-.
   05 CUST-PTR       USAGE POINTER.
   05 CUST-IDX       USAGE INDEX.
   05 CUST-SCALED    PIC 9(3)PPP.
   05 CUST-TABLE OCCURS 10 TIMES.
      10 CUST-CELL   PIC 9(2) OCCURS 5 TIMES.
   05 CUST-ALT REDEFINES CUST-TABLE PIC X(100).
   05 FILLER         PIC X(3).
PROCEDURE DIVISION.
    STOP RUN.
)";

// Groups give no spec of their own, only a part of the names below them. With default options the
// pointer, the index item, the FILLER entries and the REDEFINES are left out too, which is why the
// table is shorter than the record.
TEST(FlattenRecord, OneSpecPerGeneratableEntryInRecordOrder) {
    auto program = parse_fixture(LAYOUT_PROGRAM);
    auto record = first_record(*program, "WORKING-STORAGE");
    ASSERT_NE(record, nullptr);
    struct Expected {
        const char* column;
        FieldCategory category;
        std::int64_t size, integer, decimals;
        bool is_signed;
        std::int64_t occurs;
    };
    // Size counts character positions, while the digit counts describe the value. ZZ,ZZ9.99- has
    // 10 positions but 5 integer digits and 2 decimals, and its trailing minus makes it signed.
    // S9(5)V99 has size 7, as S and V take no position. 9(3)PPP has size 3 but 6 integer digits.
    // CUST-CELL occurs 50 times, its own 5 multiplied by the 10 of CUST-TABLE.
    const Expected expected[] = {
        {"CUST-REC.CUST-ID", FieldCategory::NUMERIC, 6, 6, 0, false, 1},
        {"CUST-REC.CUST-NAME", FieldCategory::ALPHANUMERIC, 20, 0, 0, false, 1},
        {"CUST-REC.CUST-BAL", FieldCategory::NUMERIC, 7, 5, 2, true, 1},
        {"CUST-REC.CUST-INFO.CUST-STATUS", FieldCategory::ALPHANUMERIC, 1, 0, 0, false, 1},
        {"CUST-REC.CUST-RATE", FieldCategory::FLOAT, 0, 9, 7, true, 1},
        {"CUST-REC.CUST-LETTERS", FieldCategory::ALPHABETIC, 4, 0, 0, false, 1},
        {"CUST-REC.CUST-NAT", FieldCategory::NATIONAL, 3, 0, 0, false, 1},
        {"CUST-REC.CUST-EDIT", FieldCategory::NUMERIC_EDITED, 10, 5, 2, true, 1},
        {"CUST-REC.CUST-SCALED", FieldCategory::NUMERIC, 3, 6, 0, false, 1},
        {"CUST-REC.CUST-TABLE.CUST-CELL", FieldCategory::NUMERIC, 2, 2, 0, false, 50},
    };
    auto specs = flatten_record(*record, {});
    // Must stop the test on a difference, since the loop indexes both lists by the length of
    // specs.
    ASSERT_EQ(specs.size(), std::size(expected));
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(expected[i].column);
        EXPECT_EQ(specs[i].column, expected[i].column);
        EXPECT_EQ(specs[i].qualified_name, expected[i].column);
        EXPECT_EQ(specs[i].category, expected[i].category) << category_name(specs[i].category);
        EXPECT_EQ(specs[i].size, expected[i].size);
        EXPECT_EQ(specs[i].integer_digits, expected[i].integer);
        EXPECT_EQ(specs[i].decimal_digits, expected[i].decimals);
        EXPECT_EQ(specs[i].is_signed, expected[i].is_signed);
        EXPECT_EQ(specs[i].occurs, expected[i].occurs);
    }
    EXPECT_EQ(specs[3].path, (std::vector<std::string>{"CUST-REC", "CUST-INFO", "CUST-STATUS"}));
    // The values of both 88 entries are gathered in source order, and a THRU range adds its two
    // bounds alone: 'C' THRU 'F' gives C and F, not D or E.
    EXPECT_EQ(specs[3].condition_values, (std::vector<std::string>{"A", "C", "F", "Z"}));
    // The VALUE clause keeps its quotes as written, whereas condition values are stored without
    // them.
    EXPECT_EQ(specs[1].value_clause, "'NOBODY'");
}

// The column has to tell repeated FILLER entries apart, so it carries a number counted from 1 in
// record order. The qualified name stays the plain COBOL one and is the same for both.
TEST(FlattenRecord, FillerAndRedefinesOnlyWhenAskedWithNumberedFillerColumns) {
    auto program = parse_fixture(LAYOUT_PROGRAM);
    auto record = first_record(*program, "WORKING-STORAGE");
    auto specs = flatten_record(*record, {.include_filler = true, .include_redefines = true});
    std::vector<std::string> columns;
    for (const auto& s : specs)
        if (s.name == "FILLER" || s.name == "CUST-ALT") columns.push_back(s.column + "|" + s.qualified_name);
    EXPECT_EQ(columns,
              (std::vector<std::string>{"CUST-REC.FILLER#1|CUST-REC.FILLER", "CUST-REC.CUST-ALT|CUST-REC.CUST-ALT",
                                        "CUST-REC.FILLER#2|CUST-REC.FILLER"}));
}

// The PICTURE 9(3 lacks its closing bracket. The bad entry stands first, so finding GOOD-FIELD
// shows that the walk goes on after it.
TEST(FlattenRecord, InvalidPictureLeavesTheEntryOutWithOneWarning) {
    models::CobolDataItem record("REC", 1, {});
    auto bad = std::make_shared<models::CobolDataItem>("BAD-FIELD", 5, models::SourceLocation());
    bad->set_picture_clause(std::make_shared<models::PictureClause>("9(3", models::SourceLocation()));
    auto good = std::make_shared<models::CobolDataItem>("GOOD-FIELD", 5, models::SourceLocation());
    good->set_picture_clause(std::make_shared<models::PictureClause>("X(2)", models::SourceLocation()));
    record.add_child(bad);
    record.add_child(good);
    // The capture has to exist before the call, or the warning would not be recorded.
    support::LogCapture capture("ferrowick.generators.data.layout");
    auto specs = flatten_record(record, {});
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].name, "GOOD-FIELD");
    // Exactly one message is wanted, and it must name the entry; the rest of its wording is left
    // free.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].find("BAD-FIELD"), std::string::npos);
}

TEST(FlattenRecord, SpecsHashAndCompareOverEveryField) {
    FieldSpec a{.name = "A", .column = "R.A", .qualified_name = "R.A", .path = {"R", "A"}, .size = 3};
    FieldSpec b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(FieldSpecHash{}(a), FieldSpecHash{}(b));
    // Changes one field of an otherwise equal copy, so the differing hashes below show that occurs
    // takes part in the hash. Unequal specs may in general collide; this checks one fixed pair.
    b.occurs = 2;
    EXPECT_NE(a, b);
    EXPECT_NE(FieldSpecHash{}(a), FieldSpecHash{}(b));
}

TEST(FlattenRecord, DeepNestingAndHugeOccursStayBounded) {
    // 400 nested groups: the walk stops at the model's depth cap instead of recursing.
    auto record = std::make_shared<models::CobolDataItem>("DEEP", 1, models::SourceLocation());
    auto parent = record;
    for (int i = 0; i < 400; ++i) {
        auto child = std::make_shared<models::CobolDataItem>("G" + std::to_string(i), 5, models::SourceLocation());
        auto occurs = std::make_shared<models::OccursClause>(models::SourceLocation());
        // Each level also repeats a billion times, so the product of the counts would overflow
        // long before the innermost group if it were not bounded.
        occurs->set_fixed_occurs(1000000000);
        child->set_occurs_clause(occurs);
        parent->add_child(child);
        parent = child;
    }
    // Only the innermost item has a PICTURE and could give a spec. An empty result therefore shows
    // that the walk ended before reaching it.
    parent->set_picture_clause(std::make_shared<models::PictureClause>("X", models::SourceLocation()));
    EXPECT_TRUE(flatten_record(*record, {}).empty());
    // A shallow table whose counts multiply past 64 bits saturates.
    auto table = std::make_shared<models::CobolDataItem>("TABLE", 1, models::SourceLocation());
    auto inner = table;
    // Two levels multiply to 10^18, which still fits in a signed 64-bit count; the third would
    // make 10^27. The fourth checks that a count already at the maximum stays there.
    for (int i = 0; i < 4; ++i) {
        auto child = std::make_shared<models::CobolDataItem>("T" + std::to_string(i), 5, models::SourceLocation());
        auto occurs = std::make_shared<models::OccursClause>(models::SourceLocation());
        occurs->set_fixed_occurs(1000000000);
        child->set_occurs_clause(occurs);
        inner->add_child(child);
        inner = child;
    }
    inner->set_picture_clause(std::make_shared<models::PictureClause>("9", models::SourceLocation()));
    auto specs = flatten_record(*table, {});
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].occurs, INT64_MAX);
    EXPECT_EQ(specs[0].qualified_name, "TABLE.T0.T1.T2.T3");
}

// Bytes as the USAGE lays each field out, and offsets from them; a REDEFINES starts where the
// entry it redefines does, and P positions count as digits of the value.
TEST(FlattenRecord, StorageSizesOffsetsAndScaling) {
    // Packed decimal stores two digits a byte with a half byte for the sign, so the 12 digits of
    // PACKED take 7 bytes. Binary items take 2 bytes for 4 digits and 4 bytes for 9. TEXT-B shares
    // offset 13 with TEXT-A and does not move what follows, so CELL starts at 16.
    auto ast = parse_cobol(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. BYTES.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 REC.
   05 PACKED   PIC S9(10)V99 COMP-3.
   05 BIN-NUM  PIC 9(9) COMP.
   05 HALF     PIC S9(4) BINARY.
   05 TEXT-A   PIC X(3).
   05 TEXT-B REDEFINES TEXT-A PIC 9(3).
   05 TAB OCCURS 3.
      10 CELL  PIC X(2).
   05 AFTER    PIC 999PPP.
   05 TINY     PIC VPP99.
   05 FLOAT-1  COMP-1.
PROCEDURE DIVISION.
    STOP RUN.
)").ast;
    DataGeneratorOptions options;
    // Without this TEXT-B would give no spec and the rows after it would no longer line up with
    // the table.
    options.include_redefines = true;
    // The bytes are those of one occurrence, but offsets allow for the whole table: CELL takes 2
    // bytes at 16, and its 3 occurrences put AFTER at 22. The largest value follows the scaling,
    // so 999PPP reaches 999000 and VPP99 only 0.0099. Text fields, having no digits, give 0.
    struct Want {
        const char* name;
        const char* usage;
        std::int64_t bytes, offset, integer, decimals;
        const char* largest;
    } wants[] = {
        {"REC.PACKED", "COMP-3", 7, 0, 10, 2, "9999999999.99"},
        {"REC.BIN-NUM", "COMP", 4, 7, 9, 0, "999999999"},
        {"REC.HALF", "BINARY", 2, 11, 4, 0, "9999"},
        {"REC.TEXT-A", "DISPLAY", 3, 13, 0, 0, "0"},
        {"REC.TEXT-B", "DISPLAY", 3, 13, 3, 0, "999"},
        {"REC.TAB.CELL", "DISPLAY", 2, 16, 0, 0, "0"},
        {"REC.AFTER", "DISPLAY", 3, 22, 6, 0, "999000"},
        {"REC.TINY", "DISPLAY", 2, 25, 0, 4, "0.0099"},
        // A float's range is the hexadecimal float's, (1 - 16^-6) * 16^63, not its digits'.
        {"REC.FLOAT-1", "COMP-1", 4, 27, 4, 3,
         "7237005145973115539562949848370752848515283263408224491816939302836806615040"},
    };
    auto specs = flatten_record(*first_record(*ast, "WORKING-STORAGE"), options);
    ASSERT_EQ(specs.size(), std::size(wants));
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(specs[i].qualified_name, wants[i].name);
        EXPECT_EQ(specs[i].usage, wants[i].usage);
        EXPECT_EQ(specs[i].storage_size, wants[i].bytes);
        EXPECT_EQ(specs[i].offset, wants[i].offset);
        EXPECT_EQ(specs[i].integer_digits, wants[i].integer);
        EXPECT_EQ(specs[i].decimal_digits, wants[i].decimals);
        // Compared as plain text without an exponent, so trailing zeros and each digit of the long
        // float value count.
        EXPECT_EQ(largest_value(specs[i]).to_plain_string(), wants[i].largest);
    }
}

// Blanks around a literal are trimmed before its quotes come off, and a lone quote stays because
// it has no partner.
TEST(LayoutLiterals, QuotesAndThruBounds) {
    using detail::layout::_strip_literal_quotes;
    using detail::layout::condition_value_bounds;
    EXPECT_EQ(_strip_literal_quotes(" 'ABC' "), "ABC");
    EXPECT_EQ(_strip_literal_quotes("\"X\""), "X");
    EXPECT_EQ(_strip_literal_quotes("'"), "'");
    EXPECT_EQ(_strip_literal_quotes("12"), "12");
    FieldSpec text{.category = FieldCategory::ALPHANUMERIC, .size = 3};
    EXPECT_EQ(condition_value_bounds("1 THRU 5", text), (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(condition_value_bounds("'A' through 'F'", text), (std::vector<std::string>{"A", "F"}));
    // THRU separates bounds only as a word of its own outside quotes. Inside a quoted literal, or
    // joined by a hyphen as in THRU-X below, it belongs to the value.
    EXPECT_EQ(condition_value_bounds("'A THRU B'", text), (std::vector<std::string>{"A THRU B"}));
    EXPECT_EQ(condition_value_bounds("THRU-X", text), (std::vector<std::string>{"THRU-X"}));
    // HIGH-VALUE has no cell form, and the range then yields nothing at all, not even its usable
    // bound 'A'.
    EXPECT_EQ(condition_value_bounds("'A' THRU HIGH-VALUE", text), std::vector<std::string>{});
}

// What a literal puts in a field as a cell: no figurative word, ALL or hex prefix is ever cut
// into it, and a numeric field takes only numbers.
TEST(LayoutLiterals, FigurativesAllAndHexReadAsTheFieldHoldsThem) {
    const FieldSpec text{.category = FieldCategory::ALPHANUMERIC, .size = 3};
    const FieldSpec number{.category = FieldCategory::NUMERIC, .size = 3, .integer_digits = 3};
    // An absent result means the literal cannot be shown as a cell of that field. It differs from
    // an empty string, which is a real cell: SPACES gives an empty text but no number. ALL repeats
    // its literal up to the field's size, so ALL 'AB' in 3 positions gives ABA, while an ordinary
    // literal longer than the field comes back whole. A doubled quote inside a literal stands for
    // one.
    struct Case {
        const char* literal;
        std::optional<std::string> as_text;
        std::optional<std::string> as_number;
    } cases[] = {
        {"ZERO", "0", "0"},
        {"zeroes", "0", "0"},
        {"SPACES", "", std::nullopt},
        {"QUOTE", "\"", std::nullopt},
        {"HIGH-VALUES", std::nullopt, std::nullopt},
        {"LOW-VALUE", std::nullopt, std::nullopt},
        {"NULL", std::nullopt, std::nullopt},
        {"ALL 'AB'", "ABA", std::nullopt},
        {"ALL ZEROS", "0", "0"},
        {"ALL SPACES", "", std::nullopt},
        {"X'C1C2'", std::nullopt, std::nullopt},
        {"N'AB'", "AB", std::nullopt},
        {"'IT''S'", "IT'S", std::nullopt},
        {"\"SAY \"\"HI\"\"\"", "SAY \"HI\"", std::nullopt},
        {"'12'", "12", "12"},
        {"-5", "-5", "-5"},
        {"ABC", "ABC", std::nullopt},
    };
    // Each literal is read for both fields, since the category alone can change the answer: quoted
    // '12' serves as text and as a number, ABC only as text.
    for (const auto& c : cases) {
        EXPECT_EQ(detail::layout::literal_cell(c.literal, text), c.as_text) << c.literal;
        EXPECT_EQ(detail::layout::literal_cell(c.literal, number), c.as_number) << c.literal;
    }
}

}  // namespace
}  // namespace ferrowick::generators::data
