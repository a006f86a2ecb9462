// CSV writing.
#include "ferrowick/support/csvwrite.h"

namespace ferrowick::support {

namespace {

// Doubling each inner quotation mark lets a reader tell it from the closing one: a"b becomes
// "a""b". Cells that need no quoting are appended unchanged.
void append_cell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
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

// A template because the two public overloads pass different containers. The comma goes before
// every cell but the first, so none trails.
template <class Cells>
void append_row(std::string& out, const Cells& cells) {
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
