#pragma once
// Comma-separated text. Reading: cells separated by commas, a cell in double quotes may hold
// commas, doubled quotes and line breaks; CR LF and a lone CR read as LF, also inside quoted
// cells; nothing is trimmed, and a byte-order mark is text like any other. Writing, as RFC 4180
// does: every row ended by CR LF, a cell quoted only when it holds a comma, a quotation mark, a
// CR or an LF, inner quotation marks doubled; a row of one empty cell is written `""`, so that
// it reads back as a row.

#include <cstddef>
#include <initializer_list>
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

/// The cell as written in a row: itself, or quoted with inner quotation marks doubled.
std::string csv_cell(std::string_view cell);

/// Appends one row (its cells, then CR LF) to `out`.
void append_csv_row(std::string& out, const std::vector<std::string>& cells);
void append_csv_row(std::string& out, std::initializer_list<std::string_view> cells);

}  // namespace ferrowick::support
