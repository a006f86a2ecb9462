// The DATA DIVISION driver: data description entries and their clauses, the item hierarchy,
// FD/SD entries, EXEC SQL blocks, recovery from entries it cannot read, and the source text
// it rebuilds PICTURE strings and VALUE texts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/parsers/divisions/data.h"
#include "ferrowick/support/json.h"
#include "parsers/divisions/driverkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using models::CobolDataItem;
using testkit::lex_free;
using testkit::WarningHost;

// Feeds small COBOL data divisions, written as strings, to DataDivisionParser and checks the tree,
// warnings and errors that come back. parse_data puts the division header in front, lexes the text
// in free format, runs the driver with a recording host and copies what the tests need into a
// Parsed; parse_storage adds a WORKING-STORAGE header as well. The tests then find items by name
// or by section and compare their clauses, sizes and nesting. Both headers take up lines of the
// text, so an expected line number counts them. The source-text tests at the end call SourceText
// and the parser directly.
struct Parsed {
    std::shared_ptr<models::CobolDivision> division;
    std::vector<std::string> warnings;
    // Runs parallel to warnings: the same index gives the place of that warning, or 0 when the
    // host received it without a location.
    std::vector<std::int64_t> warning_lines;
    std::vector<std::string> errors;
    // Holds the driver's section callbacks in the order they came; an empty optional is the call
    // made when the division ends.
    std::vector<std::optional<std::string>> sections_entered;
    std::string next;  // value of the token the driver stopped at ("" at the end)

    // Names are compared exactly, case included, and the first match wins. With repeated names
    // such as FILLER only the first item can be reached this way, so those tests walk the children
    // instead.
    std::shared_ptr<CobolDataItem> item(std::string_view name) const {
        for (const auto& node : division->find_all_by_type("CobolDataItem")) {
            auto found = std::dynamic_pointer_cast<CobolDataItem>(node);
            if (found->name == name) return found;
        }
        return nullptr;
    }
    // The names of all data items, in pre-order.
    std::vector<std::string> item_names() const {
        std::vector<std::string> names;
        for (const auto& node : division->find_all_by_type("CobolDataItem")) {
            names.push_back(std::dynamic_pointer_cast<CobolDataItem>(node)->name);
        }
        return names;
    }
    // The section must exist, since the lookup result is dereferenced unchecked. The returned
    // reference points into the tree, so keep the Parsed in a variable while using it.
    const std::vector<std::shared_ptr<CobolDataItem>>& records(std::string_view section) const {
        return division->find_section(section)->fielddefs;
    }
};

// The text after "DATA DIVISION." read in free format (so columns are those written).
Parsed parse_data(const std::string& body) {
    testkit::LexedText text = lex_free("DATA DIVISION.\n" + body);
    WarningHost host;
    Parsed parsed;
    // The parser gets pointers to the host and to the source lines, and a callback that writes
    // into parsed by reference. All three are declared before it so that they outlive it.
    DataDivisionParser parser(&host, SourceText(&text.lines),
                              [&](const std::optional<std::string>& section) { parsed.sections_entered.push_back(section); });
    parsed.division = std::dynamic_pointer_cast<models::CobolDivision>(parser.parse(text.stream));
    parsed.warnings = host.warnings;
    parsed.warning_lines = host.warning_lines;
    // Errors are kept as their printed text, so tests search them for fragments, the location
    // included.
    for (const auto& error : host.errors) parsed.errors.push_back(error.to_string());
    // Must be read after parse, which advances this same stream; it shows where the driver stopped
    // without consuming.
    parsed.next = text.next_value();
    return parsed;
}

Parsed parse_storage(const std::string& entries) { return parse_data("WORKING-STORAGE SECTION.\n" + entries); }

TEST(DataDivisionEntries, ElementaryClauses) {
    // One entry with the item it should give. An empty pattern or value means the clause is
    // absent, not that its text is empty.
    struct Case {
        std::string entry;
        std::string name;
        std::optional<std::string> pattern;
        std::string usage;
        // The value is the text as written, without VALUE or IS: quotes, doubled quotes, hex
        // prefixes, signs and ALL all stay, so X'C1C2' is not decoded.
        std::optional<std::string> value;
        // Storage in bytes, which depends on the usage and not just on the picture. S9(7) takes 4
        // bytes as COMP-3, two digits to a byte with the sign in the last half byte, while N(4)
        // takes 8 as NATIONAL.
        std::int64_t size;
    };
    // Edited pictures count each printed position: $$,$$9.99CR is 2+1+2+1+1+2+2 = 11. V takes no
    // storage, so S9(9)V99 packs 11 digits and a sign into 6 bytes. Spellings are normalised for
    // the usage (COMPUTATIONAL becomes COMP) but not for the picture, where x(3) stays in lower
    // case.
    const std::vector<Case> cases = {
        {"01 A PIC ZZ,ZZ9.99.", "A", "ZZ,ZZ9.99", "DISPLAY", std::nullopt, 9},
        {"01 B PIC -9(3).9 VALUE -12.5.", "B", "-9(3).9", "DISPLAY", "-12.5", 6},
        {"01 C PIC X(10) VALUE X'C1C2'.", "C", "X(10)", "DISPLAY", "X'C1C2'", 10},
        {"01 D PIC X(6) VALUE 'AB''C'.", "D", "X(6)", "DISPLAY", "'AB''C'", 6},
        {"01 E COMP-1.", "E", std::nullopt, "COMP-1", std::nullopt, 4},
        {"01 F PIC S9(4) COMPUTATIONAL.", "F", "S9(4)", "COMP", std::nullopt, 2},
        {"01 G PIC S9(7) USAGE IS computational-3.", "G", "S9(7)", "COMP-3", std::nullopt, 4},
        {"01 H PIC X(3) VALUE ALL '*'.", "H", "X(3)", "DISPLAY", "ALL '*'", 3},
        {"01 I PIC 9(5) VALUE IS ZEROS.", "I", "9(5)", "DISPLAY", "ZEROS", 5},
        {"01 J PICTURE IS $$,$$9.99CR.", "J", "$$,$$9.99CR", "DISPLAY", std::nullopt, 11},
        {"01 lower-k pic x(3) value 'abc' usage display.", "lower-k", "x(3)", "DISPLAY", "'abc'", 3},
        {"77 L PIC 9 VALUE 5.", "L", "9", "DISPLAY", "5", 1},
        {"01 M PIC 9(3)\n      VALUE 100\n    .", "M", "9(3)", "DISPLAY", "100", 3},
        {"01 N PIC S9(9)V99 PACKED-DECIMAL VALUE +0.", "N", "S9(9)V99", "PACKED-DECIMAL", "+0", 6},
        {"01 O PIC N(4) USAGE NATIONAL.", "O", "N(4)", "NATIONAL", std::nullopt, 8},
        {"01 P POINTER.", "P", std::nullopt, "POINTER", std::nullopt, 4},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse_storage(c.entry + "\n");
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list. The same pattern is used in the other tests.
        EXPECT_TRUE(parsed.warnings.empty()) << c.entry << ": " << parsed.warnings.front();
        const auto item = parsed.item(c.name);
        // A fatal assertion, because the checks below dereference item; it also ends the whole
        // test, so later cases do not run.
        ASSERT_NE(item, nullptr) << c.entry;
        // The clause pointer is null for items such as COMP-1 that have no PICTURE, so it is
        // turned into an optional before comparing.
        EXPECT_EQ(item->picture_clause ? std::optional<std::string>(item->picture_clause->pattern) : std::nullopt,
                  c.pattern)
            << c.entry;
        EXPECT_EQ(item->usage, c.usage) << c.entry;
        EXPECT_EQ(item->value_clause, c.value) << c.entry;
        EXPECT_EQ(item->calculate_size(), c.size) << c.entry;
    }
}

// Each entry leaves out or adds optional words (SIGN, IS, CHARACTER, RIGHT), which must change
// neither the flag that is set nor the stored text.
TEST(DataDivisionEntries, FlagClauses) {
    const Parsed parsed = parse_storage(
        "01 A PIC S9(3) SIGN IS TRAILING SEPARATE CHARACTER.\n"
        "01 B PIC S9(3) LEADING.\n"
        "01 C PIC 9(4) COMP SYNC LEFT.\n"
        "01 D PIC X(5) JUST RIGHT.\n"
        "01 E PIC 9(5) BLANK WHEN ZEROES.\n"
        "01 F PIC X IS EXTERNAL.\n"
        "01 G PIC X GLOBAL.\n"
        "01 H PIC X, VALUE 'Y'; .\n");
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    EXPECT_EQ(parsed.item("A")->sign_clause, "TRAILING SEPARATE");
    // LEADING alone, without the word SIGN, is still a sign clause.
    EXPECT_EQ(parsed.item("B")->sign_clause, "LEADING");
    EXPECT_TRUE(parsed.item("C")->synchronized);
    EXPECT_TRUE(parsed.item("D")->justified);
    EXPECT_TRUE(parsed.item("E")->blank_when_zero);
    EXPECT_TRUE(parsed.item("F")->is_external);
    // EXTERNAL and GLOBAL both follow an optional IS, so this checks that one does not set the
    // other.
    EXPECT_FALSE(parsed.item("F")->is_global);
    EXPECT_TRUE(parsed.item("G")->is_global);
    // The comma before VALUE and the semicolon before the period are mere separators and must not
    // end up in the value.
    EXPECT_EQ(parsed.item("H")->value_clause, "'Y'");
}

// Covers a fixed count, a range with DEPENDING ON, keys and indexes, and a clause broken across
// two lines.
TEST(DataDivisionEntries, OccursForms) {
    const Parsed parsed = parse_storage(
        "01 T.\n"
        "   05 FIXED-ROW OCCURS 10 TIMES PIC X.\n"
        "   05 CNT PIC 99.\n"
        "   05 VAR-ROW OCCURS 1 TO 50 DEPENDING ON CNT\n"
        "        DESCENDING KEY IS K1 K2 ASCENDING K3 INDEXED BY IX1, IX2.\n"
        "      10 K1 PIC X. 10 K2 PIC X. 10 K3 PIC X.\n"
        "   05 NEXT-LINE-ROW OCCURS\n"
        "        7 TIMES PIC 9.\n");
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    const auto fixed_row = parsed.item("FIXED-ROW")->occurs_clause;
    EXPECT_EQ(fixed_row->times(), 10);
    EXPECT_EQ(fixed_row->depending_on, std::nullopt);
    const auto var_row = parsed.item("VAR-ROW")->occurs_clause;
    EXPECT_EQ(var_row->min_times, 1);
    EXPECT_EQ(var_row->max_times, 50);
    EXPECT_EQ(var_row->depending_on, "CNT");
    ASSERT_EQ(var_row->key_clauses.size(), 2U);
    // Names after a direction belong to it until the next direction word, so K1 and K2 share one
    // clause. ASCENDING opens the second although KEY IS is left out there.
    EXPECT_EQ(var_row->key_clauses[0].direction, "DESCENDING");
    EXPECT_EQ(var_row->key_clauses[0].keys, (std::vector<std::string>{"K1", "K2"}));
    EXPECT_EQ(var_row->key_clauses[1].keys, (std::vector<std::string>{"K3"}));
    EXPECT_EQ(var_row->index_names, (std::vector<std::string>{"IX1", "IX2"}));
    // The three level 10 entries stand on one line of text: the period ends an entry, not the line
    // break.
    EXPECT_EQ(parsed.item("VAR-ROW")->data_children().size(), 3U);
    // A count on the next line is the clause's operand, not a new entry.
    EXPECT_EQ(parsed.item("NEXT-LINE-ROW")->occurs_clause->times(), 7);
    // The clauses after the count still belong to the same entry.
    EXPECT_EQ(parsed.item("NEXT-LINE-ROW")->picture_clause->pattern, "9");
}

// Level numbers alone decide the nesting; the indentation in the text has no say. Levels 88 and 66
// are special: conditions hang on the item before them, and the RENAMES entry goes into the
// record.
TEST(DataDivisionEntries, HierarchyConditionNamesAndRenames) {
    const Parsed parsed = parse_storage(
        "01 REC.\n"
        "   05 GRP.\n"
        "      10 CODE-X PIC X.\n"
        "         88 IS-A VALUE 'A'.\n"
        "         88 IS-VOWEL VALUES ARE 'A' 'E', 'I' THRU 'O' 'U'.\n"
        "         88 IS-NEG VALUE -1 THRU -5.\n"
        "   03 BACK-UP.\n"
        "      05 SUB-PART PIC 99.\n"
        "   03 REDEF REDEFINES BACK-UP OF REC PIC 99.\n"
        "66 ALL-OF-IT RENAMES GRP THRU BACK-UP.\n"
        "01 OTHER-REC PIC X.\n");
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    const auto& records = parsed.records("WORKING-STORAGE");
    // The 66 entry opens no record of its own, so only the two 01 levels count.
    ASSERT_EQ(records.size(), 2U);
    const auto rec = records[0];
    ASSERT_EQ(rec->data_children().size(), 3U);
    EXPECT_EQ(rec->data_children()[0]->name, "GRP");
    // Level 03 after 05 closes GRP and stays in REC; the next 05 is under 03.
    EXPECT_EQ(rec->data_children()[1]->name, "BACK-UP");
    ASSERT_EQ(parsed.item("BACK-UP")->data_children().size(), 1U);
    EXPECT_EQ(parsed.item("BACK-UP")->data_children()[0]->name, "SUB-PART");
    // The qualifier is kept as part of the text, so a lookup of the redefined item by name has to
    // allow for OF REC.
    EXPECT_EQ(parsed.item("REDEF")->redefines, "BACK-UP OF REC");
    EXPECT_EQ(rec->data_children()[2]->name, "REDEF");
    const auto conditions = parsed.item("CODE-X")->condition_names();
    ASSERT_EQ(conditions.size(), 3U);
    // Blanks and commas separate values alike, while THRU joins its two ends into one string. The
    // five literals therefore give four values.
    EXPECT_EQ(conditions[1]->values, (std::vector<std::string>{"'A'", "'E'", "'I' THRU 'O'", "'U'"}));
    EXPECT_EQ(conditions[2]->values, (std::vector<std::string>{"-1 THRU -5"}));
    std::shared_ptr<models::RenamesItem> renames;
    // A RENAMES entry is among the children of the record but not among its data_children, which
    // is why that list had three entries above.
    for (const auto& child : rec->children) {
        if (auto found = std::dynamic_pointer_cast<models::RenamesItem>(child)) renames = found;
    }
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->renames_from, "GRP");
    EXPECT_EQ(renames->renames_through, "BACK-UP");
    // Asked of an item two levels below its record, so the section and division must be found from
    // nested items too.
    EXPECT_EQ(parsed.item("CODE-X")->section_name(), "WORKING-STORAGE");
    EXPECT_EQ(parsed.item("CODE-X")->division_name(), "DATA");
}

// What a group writes for its members (USAGE, SIGN), separators after a PICTURE string and
// the storage a redefinition adds to its group, as the sizes and clauses of the items show.
TEST(DataDivisionEntries, GroupClausesSeparatorsAndRedefinitionSizes) {
    // What one item should show after inheritance from its group; an empty sign means that no sign
    // clause applies to it.
    struct Expect {
        std::string name;
        std::string usage;
        std::optional<std::string> sign;
        std::int64_t size;
    };
    struct Case {
        const char* name;
        std::string entries;
        // Just the items worth checking are listed; the second member of the INDEX group, for one,
        // is left out.
        std::vector<Expect> items;
    };
    // A member takes the group's usage unless it writes its own, and a sign only if its picture
    // has an S. In the LEADING SEPARATE group S needs 2 digits and a sign byte, U has 2 digits and
    // no sign, T overrides with an embedded sign: 3+2+1 = 6. A redefinition shares storage, so the
    // larger side counts: max(80, 80 x 1000) + 1 = 80001, and max(8, 2) = 8.
    const std::vector<Case> cases = {
        {"group COMP", "01 G COMP.\n 05 A PIC S9(4).\n",
         {{"G", "COMP", std::nullopt, 2}, {"A", "COMP", std::nullopt, 2}}},
        {"group USAGE INDEX", "01 G USAGE INDEX.\n 02 K.\n 02 L.\n",
         {{"G", "INDEX", std::nullopt, 8}, {"K", "INDEX", std::nullopt, 4}}},
        {"group packed, member keeps its own",
         "01 G USAGE IS PACKED-DECIMAL.\n 05 H.\n  10 A PIC S9(5).\n 05 B PIC X(3) DISPLAY.\n",
         {{"G", "PACKED-DECIMAL", std::nullopt, 6}, {"H", "PACKED-DECIMAL", std::nullopt, 3},
          {"A", "PACKED-DECIMAL", std::nullopt, 3}, {"B", "DISPLAY", std::nullopt, 3}}},
        {"group BINARY, nested COMP-3 group", "01 G BINARY.\n 05 A PIC 9(9).\n 05 H COMP-3.\n  10 B PIC 9(3).\n",
         {{"G", "BINARY", std::nullopt, 6}, {"A", "BINARY", std::nullopt, 4}, {"B", "COMP-3", std::nullopt, 2}}},
        {"group POINTER", "01 G POINTER.\n 05 P1.\n 05 P2.\n", {{"G", "POINTER", std::nullopt, 8}}},
        {"group NATIONAL", "01 G NATIONAL.\n 05 N PIC N(3).\n", {{"N", "NATIONAL", std::nullopt, 6}}},
        {"group SIGN LEADING SEPARATE",
         "01 G SIGN LEADING SEPARATE.\n 05 S PIC S99.\n 05 U PIC 99.\n 05 T PIC S9 SIGN TRAILING.\n",
         {{"G", "DISPLAY", "LEADING SEPARATE", 6}, {"S", "DISPLAY", "LEADING SEPARATE", 3},
          {"U", "DISPLAY", std::nullopt, 2}, {"T", "DISPLAY", "TRAILING", 1}}},
        {"group SIGN through a subgroup",
         "01 G SIGN IS TRAILING SEPARATE CHARACTER.\n 05 H.\n  10 S PIC S9(3).\n",
         {{"H", "DISPLAY", std::nullopt, 4}, {"S", "DISPLAY", "TRAILING SEPARATE", 4}}},
        {"semicolon after PICTURE", "77 X PICTURE 99; VALUE 8.\n", {{"X", "DISPLAY", std::nullopt, 2}}},
        {"comma after PICTURE", "01 G.\n 05 T PIC S9(6), OCCURS 10 TIMES;.\n",
         {{"G", "DISPLAY", std::nullopt, 60}, {"T", "DISPLAY", std::nullopt, 60}}},
        {"separator at the end of the line", "01 Y PIC X(4);\n   VALUE 'AB'.\n", {{"Y", "DISPLAY", std::nullopt, 4}}},
        {"redefinition larger than its item",
         "01 G.\n 05 A PIC X(80).\n 05 B REDEFINES A.\n  10 L PIC X(80) OCCURS 1000.\n 05 C PIC X.\n",
         {{"G", "DISPLAY", std::nullopt, 80001}}},
        {"redefinition smaller than its item", "01 G.\n 05 A PIC X(8).\n 05 B REDEFINES A PIC X(2).\n",
         {{"G", "DISPLAY", std::nullopt, 8}}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse_storage(c.entries);
        EXPECT_TRUE(parsed.warnings.empty()) << c.name << ": " << parsed.warnings.front();
        for (const Expect& e : c.items) {
            const auto item = parsed.item(e.name);
            ASSERT_NE(item, nullptr) << c.name << ": " << e.name;
            EXPECT_EQ(item->usage, e.usage) << c.name << ": " << e.name;
            EXPECT_EQ(item->sign_clause, e.sign) << c.name << ": " << e.name;
            EXPECT_EQ(item->calculate_size(), e.size) << c.name << ": " << e.name;
        }
    }
    // Sizes alone would not show a separator left in the picture string, so the pattern itself is
    // compared here, along with the clause that follows it.
    const Parsed separated = parse_storage("77 X PICTURE 99; VALUE 8.\n01 T PIC S9(6); OCCURS 10 TIMES;.\n");
    EXPECT_EQ(separated.item("X")->picture_clause->pattern, "99");
    EXPECT_EQ(separated.item("X")->value_clause, "8");
    EXPECT_EQ(separated.item("T")->picture_clause->pattern, "S9(6)");
    ASSERT_NE(separated.item("T")->occurs_clause, nullptr);
    // A fixed count is also stored as the maximum, so readers of max_times need no separate case
    // for it.
    EXPECT_EQ(separated.item("T")->occurs_clause->max_times, 10);
}

// An entry may go from its level straight to a clause. PIC and VALUE must then be read as clauses
// and not as the item's name.
TEST(DataDivisionEntries, FillerAndImplicitFiller) {
    const Parsed parsed = parse_storage("01 R.\n 05 FILLER PIC X.\n 05 PIC X(2) VALUE 'AB'.\n 05 VALUE 'C' PIC X.\n");
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    const auto children = parsed.item("R")->data_children();
    ASSERT_EQ(children.size(), 3U);
    for (const auto& child : children) {
        EXPECT_EQ(child->name, "FILLER");
        EXPECT_TRUE(child->is_filler);
    }
    EXPECT_EQ(children[1]->value_clause, "'AB'");
    // Here VALUE comes before PIC, so clause order must not matter.
    EXPECT_EQ(children[2]->picture_clause->pattern, "X");
}

TEST(DataDivisionRecovery, EntriesItCannotReadAreSkippedWithAWarning) {
    // One faulty text with the single warning it should cause and the items that must survive it.
    struct Case {
        const char* name;
        std::string entries;
        std::string warning;              // part of the one warning expected
        std::int64_t line;                // where it stands (the entries begin on line 3)
        std::vector<std::string> items;   // the items read
    };
    const std::vector<Case> cases = {
        {"invalid level", "50 BAD PIC X.\n01 GOOD PIC X.\n", "invalid level number '50'", 3, {"GOOD"}},
        {"unknown clause", "01 A PIC X\n   FROBNICATE VALUE 'Y'.\n", "Unrecognised word 'FROBNICATE'", 4, {"A"}},
        {"missing period", "01 A PIC X\n01 B PIC X.\n", "has no terminating period", 3, {"A", "B"}},
        {"stray words", "01 A PIC X.\nMOVE A TO B.\n01 GOOD PIC X.\n", "Unexpected 'MOVE'", 4, {"A", "GOOD"}},
        {"orphan level", "\n05 LOOSE PIC X.\n", "has no record above it", 4, {"LOOSE"}},
        {"orphan condition", "88 NOWHERE VALUE 'X'.\n01 A PIC X.\n", "follows no data item", 3, {"A"}},
        {"picture without string", "01 A PIC.\n01 B PIC X.\n", "PICTURE without a character-string", 3, {"A", "B"}},
        {"exec without end", "01 A PIC X.\nEXEC SQL INCLUDE SQLCA\n", "has no END-EXEC", 4, {"A"}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse_storage(c.entries);
        // Exactly one warning: recovery must resume cleanly rather than report the rest of the
        // same bad text again.
        ASSERT_EQ(parsed.warnings.size(), 1U) << c.name;
        EXPECT_NE(parsed.warnings[0].find(c.warning), std::string::npos) << c.name << ": " << parsed.warnings[0];
        // The warning stands where its text does and names no place of its own.
        EXPECT_EQ(parsed.warning_lines[0], c.line) << c.name;
        // This is a plain substring search, so a warning text with "line" anywhere in it, even
        // inside a longer word, fails here.
        EXPECT_EQ(parsed.warnings[0].find("line"), std::string::npos) << c.name << ": " << parsed.warnings[0];
        EXPECT_EQ(parsed.item_names(), c.items) << c.name;
    }
}

// Report groups and their columns are no data items; each RD gives one warning.
TEST(DataDivisionSections, ReportSectionIsSkippedWithOneWarningPerReport) {
    const Parsed parsed = parse_data(
        "WORKING-STORAGE SECTION.\n01 A PIC X.\n"
        "REPORT SECTION.\n"
        "RD SALES-REPORT PAGE LIMIT 60 LINES HEADING 1 FIRST DETAIL 5.\n"
        "01 TYPE PAGE HEADING.\n"
        "   03 LINE 1.\n"
        "      05 COLUMN 5 PIC X(18) SOURCE WS-TITLE.\n"
        "01 DETAIL-LINE TYPE DETAIL LINE PLUS 1.\n"
        "   03 COLUMN 10 PIC ZZ9 SOURCE WS-COUNT.\n"
        "RD SECOND-REPORT.\n"
        "01 TYPE REPORT FOOTING.\n"
        "   03 COLUMN 1 PIC X(5) VALUE 'TOTAL'.\n"
        "LINKAGE SECTION.\n01 B PIC X.\n");
    ASSERT_EQ(parsed.warnings.size(), 2U);
    EXPECT_NE(parsed.warnings[0].find("SALES-REPORT skipped"), std::string::npos) << parsed.warnings[0];
    EXPECT_NE(parsed.warnings[1].find("SECOND-REPORT skipped"), std::string::npos) << parsed.warnings[1];
    EXPECT_EQ(parsed.warning_lines, (std::vector<std::int64_t>{5, 11}));
    // B proves that skipping stops at the next section header; DETAIL-LINE must not appear
    // although it looks like an ordinary 01 entry.
    EXPECT_EQ(parsed.item_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_NE(parsed.division->find_section("LINKAGE"), nullptr);
}

TEST(DataDivisionSections, SectionsAndWhereTheDivisionEnds) {
    const Parsed parsed = parse_data(
        "FILE SECTION.\nWORKING-STORAGE SECTION.\n01 A PIC X.\nLOCAL-STORAGE SECTION.\n01 B PIC X.\n"
        "LINKAGE SECTION.\n01 C PIC X.\nPROCEDURE DIVISION.\n");
    std::vector<std::string> names;
    for (const auto& [name, section] : parsed.division->section_table()) names.push_back(name);
    // FILE has no entries and is still listed, so a section exists as soon as its header is read.
    EXPECT_EQ(names, (std::vector<std::string>{"FILE", "WORKING-STORAGE", "LOCAL-STORAGE", "LINKAGE"}));
    EXPECT_EQ(parsed.records("LINKAGE")[0]->name, "C");
    // The header of the next division is left in the stream for whoever reads on.
    EXPECT_EQ(parsed.next, "PROCEDURE");
    // One call for each section header, then a final one without a name to say that no section is
    // current any more.
    EXPECT_EQ(parsed.sections_entered,
              (std::vector<std::optional<std::string>>{"FILE", "WORKING-STORAGE", "LOCAL-STORAGE", "LINKAGE",
                                                       std::nullopt}));
    EXPECT_EQ(parsed.division->get_metadata("data_item_count"), 3);

    // END PROGRAM ends the division as well, so a program without a PROCEDURE DIVISION does not
    // run on into what follows.
    EXPECT_EQ(parse_storage("01 A PIC X.\nEND PROGRAM X.\n").next, "END");
    // An entry before any section goes to WORKING-STORAGE, with a warning.
    const Parsed loose = parse_data("01 A PIC X.\n");
    ASSERT_EQ(loose.warnings.size(), 1U);
    EXPECT_EQ(loose.records("WORKING-STORAGE").size(), 1U);
}

TEST(DataDivisionFiles, FdAndSdEntriesAndTheirRecords) {
    const Parsed parsed = parse_data(
        "FILE SECTION.\n"
        "FD IN-FILE BLOCK CONTAINS 2 TO 10 RECORDS RECORD CONTAINS 20 TO 80 CHARACTERS\n"
        "   LABEL RECORDS ARE OMITTED DATA RECORDS ARE IN-A IN-B\n"
        "   LINAGE IS 60 LINES WITH FOOTING AT 55 IS GLOBAL.\n"
        "01 IN-A PIC X(80).\n"
        "01 IN-B.\n 05 IN-B-KEY PIC X(10).\n 05 FILLER PIC X(70).\n"
        "SD SORT-WORK.\n"
        "01 SORT-REC PIC X(20).\n"
        "FD OUT-FILE\n"
        "01 OUT-REC PIC X(5).\n"
        "WORKING-STORAGE SECTION.\n01 WS-A PIC X.\n");
    // OUT-FILE lacks its period and still gives no warning, unlike a data entry without one.
    EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.front();
    const auto& records = parsed.records("FILE");
    // Records of all files share one list in source order: IN-A, IN-B, SORT-REC, OUT-REC. Index 1
    // is thus the second record of IN-FILE, which shows that the file details reach more than the
    // first record.
    ASSERT_EQ(records.size(), 4U);
    EXPECT_EQ(records[1]->get_metadata("fd_file_name"), "IN-FILE");
    EXPECT_EQ(records[1]->get_metadata("fd_clauses")["block_contains"], (Json{{"min", 2}, {"max", 10}, {"unit", "RECORDS"}}));
    EXPECT_EQ(records[2]->get_metadata("fd_record_type"), "SD");
    EXPECT_EQ(records[2]->get_metadata("fd_file_name"), "SORT-WORK");
    // An FD without its period ends at its first record.
    EXPECT_EQ(records[3]->get_metadata("fd_file_name"), "OUT-FILE");
    // File details are attached to the 01 record alone; a reader starting from a nested item has
    // to go up to its record.
    EXPECT_FALSE(records[1]->data_children()[0]->has_metadata("fd_file_name"));
    // Entering another section must drop the current file, or this item would be tied to OUT-FILE.
    EXPECT_FALSE(parsed.item("WS-A")->has_metadata("fd_file_name"));

    std::vector<std::shared_ptr<models::CobolFileDescription>> fds;
    for (const auto& node : parsed.division->find_all_by_type("CobolFileDescription")) {
        fds.push_back(std::dynamic_pointer_cast<models::CobolFileDescription>(node));
    }
    ASSERT_EQ(fds.size(), 3U);
    const auto& in_file = *fds[0];
    EXPECT_EQ(in_file.block_contains_min, 2);
    EXPECT_EQ(in_file.block_contains_max, 10);
    EXPECT_EQ(in_file.record_contains_min, 20);
    EXPECT_EQ(in_file.record_contains_max, 80);
    EXPECT_EQ(in_file.label_records, "OMITTED");
    EXPECT_EQ(in_file.data_record_names, (std::vector<std::string>{"IN-A", "IN-B"}));
    ASSERT_TRUE(in_file.linage_value.has_value());
    // The line count is a variant, and std::get throws if it does not hold the integer form
    // expected for a literal.
    EXPECT_EQ(std::get<std::int64_t>(*in_file.linage_value), 60);
    EXPECT_EQ(std::get<std::int64_t>(*in_file.linage_footing), 55);
    EXPECT_TRUE(in_file.is_global);
    // These are the record items linked to the file, whereas data_record_names above holds the
    // names listed in the DATA RECORDS clause.
    EXPECT_EQ(in_file.data_records.size(), 2U);
    EXPECT_EQ(fds[1]->record_type, "SD");
    EXPECT_EQ(parsed.division->get_metadata("file_description_count"), 3);
}

TEST(DataDivisionSql, ExecSqlBlocksBecomeNodesOfTheirSection) {
    const Parsed parsed = parse_storage(
        "EXEC SQL INCLUDE SQLCA END-EXEC.\n"
        "EXEC SQL DECLARE T1 TABLE\n  ( C1 CHAR(4) NOT NULL,   -- key\n    C2 INTEGER ) END-EXEC.\n"
        "01 AFTER-SQL PIC X.\n"
        "EXEC CICS IGNORE CONDITION ERROR END-EXEC.\n");
    ASSERT_EQ(parsed.warnings.size(), 1U);  // the EXEC CICS block
    const auto section = parsed.division->find_section("WORKING-STORAGE");
    std::vector<std::shared_ptr<models::ExecSQLStatement>> blocks;
    // SQL blocks are children of the section itself and are not in its fielddefs, so they are
    // collected by type from here.
    for (const auto& child : section->children) {
        if (auto sql = std::dynamic_pointer_cast<models::ExecSQLStatement>(child)) blocks.push_back(sql);
    }
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_EQ(blocks[0]->sql_text, "INCLUDE SQLCA");
    // Line breaks are kept, so the SQL comment ends at its line.
    EXPECT_EQ(blocks[1]->sql_text, "DECLARE T1 TABLE\n  ( C1 CHAR(4) NOT NULL,   -- key\n    C2 INTEGER )");
    // A table declaration is a more specific kind of SQL statement, so the cast in the loop
    // accepted it and this one narrows it further.
    const auto table = std::dynamic_pointer_cast<models::DeclareTableStatement>(blocks[1]);
    ASSERT_NE(table, nullptr);
    // The SQL comment stands between the two columns. If the line breaks were lost, it would
    // swallow C2 and leave one column.
    EXPECT_EQ(table->columns.size(), 2U);
    EXPECT_NE(parsed.item("AFTER-SQL"), nullptr);
}

TEST(DataDivisionSql, AnInvalidDeclareTableIsAnErrorOnItsBlock) {
    // DECIMAL(2,5) asks for 5 decimal places out of 2 digits, which makes the declaration invalid.
    const Parsed parsed = parse_data(
        "WORKING-STORAGE SECTION.\n01 A PIC X.\n"
        "EXEC SQL DECLARE T1 TABLE (C1 DECIMAL(2,5)) END-EXEC.\n"
        "01 B PIC X.\nLINKAGE SECTION.\n01 C PIC X.\n");
    ASSERT_EQ(parsed.errors.size(), 1U);
    EXPECT_NE(parsed.errors[0].find("EXEC SQL block skipped"), std::string::npos) << parsed.errors[0];
    EXPECT_NE(parsed.errors[0].find("line 4"), std::string::npos) << parsed.errors[0];
    // B and C come after the bad block, so the error must stop neither the section nor the
    // sections behind it.
    for (const char* name : {"A", "B", "C"}) EXPECT_NE(parsed.item(name), nullptr) << name;
    // No half-built table may stay in the tree.
    EXPECT_TRUE(parsed.division->find_all_by_type("DeclareTableStatement").empty());
}

TEST(DataDivisionSql, EndExecInsideASqlCommentDoesNotEndTheBlock) {
    const Parsed parsed = parse_storage(
        "EXEC SQL DECLARE T2 TABLE\n  ( C1 CHAR(4),   -- not END-EXEC yet\n    C2 INTEGER ) END-EXEC.\n"
        "01 AFTER-SQL PIC X.\n");
    const auto section = parsed.division->find_section("WORKING-STORAGE");
    std::shared_ptr<models::DeclareTableStatement> table;
    for (const auto& child : section->children) {
        if (auto found = std::dynamic_pointer_cast<models::DeclareTableStatement>(child)) table = found;
    }
    ASSERT_NE(table, nullptr);
    // The first END-EXEC is part of the comment and is kept in the text; stopping there would cut
    // off C2 and leave the rest to be read as data entries.
    EXPECT_EQ(table->sql_text, "DECLARE T2 TABLE\n  ( C1 CHAR(4),   -- not END-EXEC yet\n    C2 INTEGER )");
    EXPECT_EQ(table->columns.size(), 2U);
    EXPECT_NE(parsed.item("AFTER-SQL"), nullptr);
}

TEST(DataDivisionSourceText, SlicesAndWords) {
    const std::vector<std::string> lines = {"  PIC ZZ9.99.", "  VALUE 'A'", "     'B'."};
    const SourceText text(&lines);
    // Positions are line and column, both counted from 1, so column 7 is the first Z. The word
    // runs to the next blank; the period inside it stays and the one at its end is dropped.
    EXPECT_EQ(text.word_at({1, 7}), "ZZ9.99");
    const std::vector<std::string> separated = {"PIC 99; VALUE 1", "PIC 9,9, OCCURS 2", "PIC X;"};
    EXPECT_EQ(SourceText(&separated).word_at({1, 5}), "99");
    // A comma between characters belongs to the picture, while the trailing one is a separator.
    EXPECT_EQ(SourceText(&separated).word_at({2, 5}), "9,9");
    EXPECT_EQ(SourceText(&separated).word_at({3, 5}), "X");
    EXPECT_EQ(text.word_at({1, 99}), "");
    // The end position is exclusive: column 9 of the last line is the period, which is left out.
    EXPECT_EQ(text.slice({2, 9}, {3, 9}), "'A'\n     'B'");
    // With the flag set, each line break becomes one blank and the indentation stays, giving 1 + 5
    // = 6 blanks between the literals.
    EXPECT_EQ(text.slice({2, 9}, {3, 9}, true), "'A'      'B'");
    EXPECT_EQ(text.slice({3, 9}, {2, 9}), "");
    // An end line past the text falls back to the last line but keeps its column. Column 1 is
    // exclusive, so nothing of the third line is returned, only the break before it.
    EXPECT_EQ(text.slice({1, 1}, {99, 1}), "  PIC ZZ9.99.\n  VALUE 'A'\n");
    // Without lines the object still answers, with an empty word, so callers can test available()
    // and fall back to the tokens.
    EXPECT_FALSE(SourceText().available());
    EXPECT_EQ(SourceText().word_at({1, 1}), "");
    EXPECT_EQ(DataDivisionParser::normalize_usage("computational-5"), "COMP-5");
    EXPECT_EQ(DataDivisionParser::normalize_usage("Binary"), "BINARY");
}

// Without the source text the PICTURE string is rebuilt from its adjacent tokens.
TEST(DataDivisionSourceText, PictureWithoutSource) {
    testkit::LexedText text = lex_free("DATA DIVISION.\nWORKING-STORAGE SECTION.\n01 A PIC ZZ,ZZ9.99 VALUE 5.\n");
    // Built without host, source text or callback, so all three are optional.
    DataDivisionParser parser;
    const auto division = parser.parse(text.stream);
    const auto items = division->find_all_by_type("CobolDataItem");
    ASSERT_EQ(items.size(), 1U);
    const auto item = std::dynamic_pointer_cast<CobolDataItem>(items[0]);
    // The tokens of the picture touch each other; the blank before VALUE is what ends the string.
    EXPECT_EQ(item->picture_clause->pattern, "ZZ,ZZ9.99");
    EXPECT_EQ(item->value_clause, "5");

    testkit::LexedText separated = lex_free("DATA DIVISION.\nWORKING-STORAGE SECTION.\n77 X PICTURE 99; VALUE 8.\n");
    // Parser and division are temporaries here; the items live on through the shared pointers in
    // the list.
    const auto without_source = DataDivisionParser().parse(separated.stream)->find_all_by_type("CobolDataItem");
    ASSERT_EQ(without_source.size(), 1U);
    const auto x = std::dynamic_pointer_cast<CobolDataItem>(without_source[0]);
    // The semicolon touches the 99 and must still be recognised as a separator, the same result as
    // with the source text.
    EXPECT_EQ(x->picture_clause->pattern, "99");
    EXPECT_EQ(x->value_clause, "8");
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
