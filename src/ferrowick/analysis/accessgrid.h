#pragma once
// The create/read/update/delete matrix of one program: for each COBOL file and DB2 table it
// touches, which of the four kinds of access it performs.
//
//     Accessgrid grid = AccessgridGenerator().analyze(program);
//     std::string csv = grid.to_csv();
//
// Files: WRITE marks create, READ read, REWRITE update, DELETE delete; OPEN records the open
// modes, SELECT the organization and access mode. Tables: INSERT, SELECT, UPDATE and DELETE
// mark their letter; DECLARE CURSOR (in the PROCEDURE or the DATA DIVISION) and FETCH mark
// read on the cursor's tables. EXEC CICS file commands mark their dataset (a "CICS-FILE"
// entry: READ, READNEXT, READPREV, STARTBR read, WRITE create, REWRITE update, DELETE delete),
// and DL/I calls the segment of their last segment search argument, EXEC DLI commands that of
// their last SEGMENT option (a "SEGMENT" entry among the tables: GU, GN, GNP, GHU, GHN, GHNP
// read, ISRT create, REPL update, DLET delete). Files, records,
// tables and cursors are keyed by their names upper-cased. The model is only read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
class CobolProgram;
class ASTNode;
}  // namespace ferrowick::models

namespace ferrowick::analysis {

struct CRUDFlags {
    bool create = false;
    bool read = false;
    bool update = false;
    bool delete_ = false;  // "delete" in maps

    bool operator==(const CRUDFlags&) const = default;
    // Four characters, "C", "R", "U", "D" or "-" each: "CRUD", "----", "-RU-".
    std::string as_string() const;
    bool any() const noexcept { return create || read || update || delete_; }
    // {"create", "read", "update", "delete", "summary"}
    Json to_dict() const;
};

struct FileEntry {
    std::string program_name;
    std::string file_name;
    CRUDFlags crud{};
    // In the order recorded.
    std::vector<std::string> open_modes{};
    std::optional<std::string> organization{};
    std::optional<std::string> access_mode{};
    // "FILE" for a COBOL file, "CICS-FILE" for a dataset that EXEC CICS file commands use.
    std::string resource_type = "FILE";

    bool operator==(const FileEntry&) const = default;
    // {"program_name", "resource_type", "resource_name", "crud", "open_modes" (distinct,
    // sorted), "organization", "access_mode"}
    Json to_dict() const;
};

struct TableEntry {
    std::string program_name;
    std::string table_name;
    CRUDFlags crud{};
    std::vector<std::string> cursors{};
    // "TABLE" for a DB2 table, "SEGMENT" for an IMS segment that DL/I calls use.
    std::string resource_type = "TABLE";

    bool operator==(const TableEntry&) const = default;
    // {"program_name", "resource_type", "resource_name", "crud", "cursors" (distinct, sorted)}
    Json to_dict() const;
};

struct Accessgrid {
    std::optional<std::string> program_name;
    std::vector<FileEntry> file_entries{};
    std::vector<TableEntry> table_entries{};

    // A file or a table entry.
    struct Entry {
        const FileEntry* file = nullptr;
        const TableEntry* table = nullptr;
        const std::string& program_name() const { return file ? file->program_name : table->program_name; }
        const std::string& resource_name() const { return file ? file->file_name : table->table_name; }
        const std::string& resource_type() const { return file ? file->resource_type : table->resource_type; }
        const CRUDFlags& crud() const { return file ? file->crud : table->crud; }
    };

    bool operator==(const Accessgrid&) const = default;
    // Files, then tables, stably sorted by (program name, resource name) in code-point order.
    // The pointers stay good while the lists are unchanged.
    std::vector<Entry> entries() const;
    // {"program_name", "files", "tables", "summary": {"total_files", "total_tables",
    // "total_resources"}}
    Json to_dict() const;
    std::string to_json(int indent = 2) const;
    // The header row, then one row per element of `entries()`; every row ends in CR LF.
    std::string to_csv() const;
    // One CSV row per entry (no header), in `entries()` order; `to_csv` is the header and these.
    void append_csv_rows(std::string& out) const;
};

// The header row of the CSV form, with its CR LF.
std::string accessgrid_csv_header();

class AccessgridGenerator {
public:
    AccessgridGenerator() = default;

    // Builds the matrix from fresh state; the result is the caller's.
    Accessgrid analyze(const models::CobolProgram& ast);

private:
    NameMap<FileEntry> _file_entries;
    NameMap<TableEntry> _table_entries;
    std::map<std::string, std::set<std::string>> _cursor_tables;
    std::map<std::string, std::string> _record_to_file;
    std::optional<std::string> _program_name;

    void _collect_file_metadata(const models::CobolProgram& ast);
    void _collect_record_to_file_mapping(const models::CobolProgram& ast);
    // The four statement passes walk the program's one statement list.
    template <class List>
    void _collect_open_modes(const List& statements);
    template <class List>
    void _collect_cursor_declarations(const List& statements);
    template <class List>
    void _mark_file_crud(const List& statements);
    template <class List>
    void _mark_sql_crud(const List& statements);
    template <class List>
    void _mark_cics_crud(const List& statements);
    void _mark_dli_crud(const models::CobolProgram& ast);
    std::optional<std::string> _resolve_file_name(const std::optional<std::string>& file_name,
                                                  const std::optional<std::string>& record_name) const;
    // Entries of another resource type than "FILE" or "TABLE" are keyed apart from those.
    FileEntry& _get_or_create_file_entry(const std::string& file_name, std::string_view resource_type = "FILE");
    TableEntry& _get_or_create_table_entry(const std::string& table_name, std::string_view resource_type = "TABLE");
};

}  // namespace ferrowick::analysis
