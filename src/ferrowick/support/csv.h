#pragma once
// Reading comma-separated text with a header row: cells separated by commas, a cell in double
// quotes may hold commas, doubled quotes and line breaks. CR LF and a lone CR read as LF, also
// inside quoted cells. Nothing is trimmed; a byte-order mark is text like any other.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::support {

/// The records of CSV text. Completely empty lines give no record; a quoted cell left open at
/// the end of the text ends there.
std::vector<std::vector<std::string>> read_csv_records(std::string_view text);

/// A header row and the rows below it, each row cut or padded to the header's length: cells past
/// the header are dropped, missing cells read as empty text.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    /// Index of the column named `name`; the last one when the name is repeated (a later
    /// column of the same name hides an earlier one). Nullopt when there is none.
    std::optional<std::size_t> column(std::string_view name) const;
};

/// `read_csv_records` with the first record taken as the header; no records give an empty table.
CsvTable read_csv_table(std::string_view text);

}  // namespace ferrowick::support
