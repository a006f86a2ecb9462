#include "ferrowick/support/csv.h"

#include <algorithm>
#include <utility>

namespace ferrowick::support {

std::vector<std::vector<std::string>> read_csv_records(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string cell;
    bool in_quotes = false;
    bool at_cell_start = true;  // only here does a quote open a quoted cell
    bool line_used = false;     // the line holds something, so it is not an empty line
    const auto end_record = [&] {
        if (line_used) {
            record.push_back(std::move(cell));
            records.push_back(std::move(record));
        }
        record.clear();
        cell.clear();
        at_cell_start = true;
        line_used = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (in_quotes) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                in_quotes = false;
            }
            continue;
        }
        if (c == '\n') {
            end_record();
            continue;
        }
        line_used = true;
        if (c == ',') {
            record.push_back(std::move(cell));
            cell.clear();
            at_cell_start = true;
            continue;
        }
        if (c == '"' && at_cell_start) {
            in_quotes = true;
        } else {
            cell += c;  // text after a closing quote joins the cell
        }
        at_cell_start = false;
    }
    end_record();
    return records;
}

std::optional<std::size_t> CsvTable::column(std::string_view name) const {
    for (std::size_t i = header.size(); i-- > 0;) {
        if (header[i] == name) return i;
    }
    return std::nullopt;
}

CsvTable read_csv_table(std::string_view text) {
    CsvTable table;
    auto records = read_csv_records(text);
    if (records.empty()) return table;
    table.header = std::move(records.front());
    table.rows.reserve(records.size() - 1);
    for (std::size_t r = 1; r < records.size(); ++r) {
        records[r].resize(table.header.size());
        table.rows.push_back(std::move(records[r]));
    }
    return table;
}

// --- writing ---

namespace {

// Whether the cell must be quoted. A plain loop: find_first_of looks each byte up in the set
// with a call of its own.
bool needs_quotes(std::string_view cell) {
    return std::any_of(cell.begin(), cell.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

void append_cell(std::string& out, std::string_view cell) {
    if (!needs_quotes(cell)) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A row whose only cell is empty is written as `""`: an empty line would read as no row at all.
template <class Cells>
void append_row(std::string& out, const Cells& cells) {
    if (cells.size() == 1 && std::string_view(*cells.begin()).empty()) {
        out += "\"\"\r\n";
        return;
    }
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) out += ',';
        first = false;
        append_cell(out, cell);
    }
    out += "\r\n";
}

}  // namespace

std::string csv_cell(std::string_view cell) {
    std::string out;
    append_cell(out, cell);
    return out;
}

void append_csv_row(std::string& out, const std::vector<std::string>& cells) { append_row(out, cells); }

void append_csv_row(std::string& out, std::initializer_list<std::string_view> cells) { append_row(out, cells); }

}  // namespace ferrowick::support
