/*
 * Checks the CSV reader and writer against literal text, then against each other. A parameterized
 * suite passes one text per case to read_csv_records and compares whole records, while the table
 * tests cover how read_csv_table fits rows to its header. The writer tests go from single cells to
 * rows appended to a caller's string, and end with a round trip through the reader. The tests
 * share no state.
 */
#include "ferrowick/support/csv.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ferrowick::support {
namespace {

using Records = std::vector<std::vector<std::string>>;

// One reader case. The name ends up in the generated test name, so it must be unique and hold just
// letters, digits and underscores.
struct RecordCase {
    const char* name;
    std::string text;
    Records records;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class CsvRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(CsvRecords, ReadAsWritten) { EXPECT_EQ(read_csv_records(GetParam().text), GetParam().records); }

// Two rules are easy to miss here. A CR LF inside quotes is read as a bare LF, so such a cell does
// not keep its bytes; and a line is skipped only when it holds nothing at all, so one space or an
// empty pair of quotes still makes a record.
INSTANTIATE_TEST_SUITE_P(
    Rules, CsvRecords,
    testing::Values(
        RecordCase{"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        RecordCase{"no_final_line_break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        RecordCase{"quoted_comma", "\"x,y\",z\n", {{"x,y", "z"}}},
        RecordCase{"doubled_quote", "\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}},
        RecordCase{"line_break_in_quotes", "\"one\ntwo\",3\n", {{"one\ntwo", "3"}}},
        RecordCase{"crlf_everywhere", "a,\"b\r\nc\"\r\n1,2\r\n", {{"a", "b\nc"}, {"1", "2"}}},
        RecordCase{"lone_cr", "a\rb\r", {{"a"}, {"b"}}},
        RecordCase{"empty_lines_skipped", "\n\na\n\n\nb\n\n", {{"a"}, {"b"}}},
        RecordCase{"blank_line_is_a_cell", " \n", {{" "}}},
        RecordCase{"empty_quoted_cell_is_a_record", "\"\"\n", {{""}}},
        RecordCase{"empty_cells", ",,\n", {{"", "", ""}}},
        RecordCase{"nothing_trimmed", " a , b \n", {{" a ", " b "}}},
        RecordCase{"quote_inside_text_is_text", "a\"b,c\n", {{"a\"b", "c"}}},
        RecordCase{"text_after_closing_quote_joins", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        RecordCase{"open_quote_at_end", "a,\"bc\nd", {{"a", "bc\nd"}}},
        RecordCase{"byte_order_mark_kept", "\xEF\xBB\xBFid,x\n", {{"\xEF\xBB\xBFid", "x"}}},
        RecordCase{"empty_text", "", {}}),
    [](const testing::TestParamInfo<RecordCase>& param_info) { return std::string(param_info.param.name); });

TEST(CsvTable, RowsFollowTheHeader) {
    const CsvTable table = read_csv_table("id,verb,id\n1,OPEN,2,extra,more\n3\n\n");
    EXPECT_EQ(table.header, (std::vector<std::string>{"id", "verb", "id"}));
    // Cells past the header are dropped, missing ones read as empty text.
    EXPECT_EQ(table.rows, (Records{{"1", "OPEN", "2"}, {"3", "", ""}}));
    // A repeated name: the later column hides the earlier one.
    EXPECT_EQ(table.column("id"), 2U);
    // Columns count from 0, and an unknown name gives an empty optional rather than an error.
    EXPECT_EQ(table.column("verb"), 1U);
    EXPECT_EQ(table.column("status"), std::nullopt);
}

TEST(CsvTable, HeaderOnlyAndEmpty) {
    EXPECT_TRUE(read_csv_table("id,verb\n").rows.empty());
    // Line breaks alone yield no record, so there is nothing to take as header.
    const CsvTable empty = read_csv_table("\n\n");
    EXPECT_TRUE(empty.header.empty());
    EXPECT_TRUE(empty.rows.empty());
}

TEST(CsvWrite, QuotesOnlyCellsThatNeedIt) {
    struct Case {
        const char* cell;
        const char* written;
    };
    const Case cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\rhere", "\"cr\rhere\""},
        {"semi;colon 'q'", "semi;colon 'q'"}, {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_cell(c.cell), c.written) << c.cell;
}

TEST(CsvWrite, RowsEndInCrLf) {
    std::string out;
    append_csv_row(out, {"a", "b,c", ""});
    append_csv_row(out, std::vector<std::string>{"x"});
    append_csv_row(out, std::vector<std::string>{});
    // A row of one empty cell is written as a pair of quotes. A bare line end, as the row without
    // cells above gives, would be skipped on reading.
    append_csv_row(out, {""});
    // The comma already marks this as a record, so neither cell is quoted.
    append_csv_row(out, {"", ""});
    EXPECT_EQ(out, "a,\"b,c\",\r\nx\r\n\r\n\"\"\r\n,\r\n");
}

// What the writer writes, the reader reads back cell for cell.
TEST(CsvWrite, ReadsBackAsWritten) {
    // The empty cell in a single column depends on those quotes: without them the reader would
    // return three records, not four.
    const Records column = {{"id"}, {"1"}, {""}, {"3"}};
    // The line break inside the cell is a bare LF, as a CR LF would come back shortened.
    const Records pairs = {{"id", "note"}, {"1", "a,b"}, {"2", "say \"hi\"\nthen go"}, {"3", ""}};
    for (const Records& table : {column, pairs}) {
        std::string text;
        for (const auto& row : table) append_csv_row(text, row);
        EXPECT_EQ(read_csv_records(text), table);
    }
}

}  // namespace
}  // namespace ferrowick::support
