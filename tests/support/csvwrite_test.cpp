/*
 * Checks csv_cell and append_csv_row on literal text: a comma, double quote, line feed or carriage
 * return gets a cell quoted, with inner quotes doubled, and each row is appended to the same
 * string with CR LF after it.
 */
#include "ferrowick/support/csvwrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrowick::support {
namespace {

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
    // A row without cells adds just its line end.
    append_csv_row(out, std::vector<std::string>{});
    EXPECT_EQ(out, "a,\"b,c\",\r\nx\r\n\r\n");
}

}  // namespace
}  // namespace ferrowick::support
