#pragma once
// CSV text as RFC 4180 writes it: cells separated by commas, every row ended by CR LF, a cell
// quoted only when it holds a comma, a quotation mark, a CR or an LF, inner quotation marks
// doubled. Only writing lives here.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::support {

/// The cell as written in a row: itself, or quoted with inner quotation marks doubled.
std::string csv_cell(std::string_view cell);

/// Appends one row (its cells, then CR LF) to `out`.
void append_csv_row(std::string& out, const std::vector<std::string>& cells);
void append_csv_row(std::string& out, std::initializer_list<std::string_view> cells);

}  // namespace ferrowick::support
