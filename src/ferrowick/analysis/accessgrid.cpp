// The create/read/update/delete matrix. The record and cursor maps are complete before either
// marking pass runs, so a statement finds its file or its cursor's tables wherever they are
// declared.
#include "ferrowick/analysis/accessgrid.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "ferrowick/analysis/datasetverbs.h"
#include "ferrowick/analysis/hierdbprobe.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/analysis/textvalues.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/csv.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using detail::optional_text;
using detail::present;
namespace st = models::statements;
using models::ExecSQLStatement;
using models::SQLStatementType;

// Works on its own copy, so the entry keeps the order in which its values were recorded. The sort
// must come first, because std::unique drops only neighbouring duplicates.
std::vector<std::string> distinct_sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// Keeps the order of first appearance: adding "INPUT" to INPUT, I-O changes nothing. The search is
// linear, which suits the short lists of modes and cursors.
void append_unique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

// Returns a pointer to the member and not its value, so the CICS and DL/I passes can set the flag
// on whichever entry they have found, as in `crud.*flag_of(access) = true`.
bool CRUDFlags::*flag_of(detail::DatasetAccess access) {
    switch (access) {
        case detail::DatasetAccess::READ: return &CRUDFlags::read;
        case detail::DatasetAccess::CREATE: return &CRUDFlags::create;
        case detail::DatasetAccess::UPDATE: return &CRUDFlags::update;
        case detail::DatasetAccess::DELETE: return &CRUDFlags::delete_;
    }
    // Reached only by a value outside the four enumerators; it gives the function a result on each
    // path.
    return &CRUDFlags::read;
}

}  // namespace

// ------------------------------------------------------------------------------ records

std::string CRUDFlags::as_string() const {
    return {create ? 'C' : '-', read ? 'R' : '-', update ? 'U' : '-', delete_ ? 'D' : '-'};
}

Json CRUDFlags::to_dict() const {
    Json out = Json::object();
    out["create"] = create;
    out["read"] = read;
    out["update"] = update;
    out["delete"] = delete_;
    out["summary"] = as_string();
    return out;
}

Json FileEntry::to_dict() const {
    Json out = Json::object();
    out["program_name"] = program_name;
    out["resource_type"] = resource_type;
    // Files and tables share the key "resource_name", so a reader can treat both lists alike.
    out["resource_name"] = file_name;
    out["crud"] = crud.to_dict();
    out["open_modes"] = distinct_sorted(open_modes);
    out["organization"] = optional_text(organization);
    out["access_mode"] = optional_text(access_mode);
    return out;
}

Json TableEntry::to_dict() const {
    Json out = Json::object();
    out["program_name"] = program_name;
    out["resource_type"] = resource_type;
    out["resource_name"] = table_name;
    out["crud"] = crud.to_dict();
    out["cursors"] = distinct_sorted(cursors);
    return out;
}

// Each element has exactly one of its two pointers set, which the accessors of Entry rely on: they
// look at `file` and otherwise dereference `table`. The pointers lead into this grid's own lists,
// so the grid must outlive the result.
std::vector<Accessgrid::Entry> Accessgrid::entries() const {
    std::vector<Entry> out;
    out.reserve(file_entries.size() + table_entries.size());
    for (const FileEntry& file : file_entries) out.push_back({&file, nullptr});
    for (const TableEntry& table : table_entries) out.push_back({nullptr, &table});
    // The sort has to be stable. Files were pushed first, so where a file and a table of one
    // program are both called CUSTOMER, the file's row stays ahead of the table's.
    std::stable_sort(out.begin(), out.end(), [](const Entry& x, const Entry& y) {
        if (x.program_name() != y.program_name()) return x.program_name() < y.program_name();
        return x.resource_name() < y.resource_name();
    });
    return out;
}

// Lists files and tables in their stored order, without the sorting by name that entries() does
// for the CSV form.
Json Accessgrid::to_dict() const {
    Json out = Json::object();
    out["program_name"] = optional_text(program_name);
    Json files = Json::array();
    for (const FileEntry& file : file_entries) files.push_back(file.to_dict());
    Json tables = Json::array();
    for (const TableEntry& table : table_entries) tables.push_back(table.to_dict());
    out["files"] = std::move(files);
    out["tables"] = std::move(tables);
    Json summary = Json::object();
    summary["total_files"] = file_entries.size();
    summary["total_tables"] = table_entries.size();
    summary["total_resources"] = file_entries.size() + table_entries.size();
    out["summary"] = std::move(summary);
    return out;
}

std::string Accessgrid::to_json(int indent) const { return support::dumps(to_dict(), {.indent = indent}); }

// The ten columns must stay in step with the cells written by append_csv_rows. As the header is
// separate, the rows of several grids can follow a single one.
std::string accessgrid_csv_header() {
    std::string out;
    support::append_csv_row(out, {"Program", "ResourceType", "ResourceName", "C", "R", "U", "D", "CRUD", "Extra",
                                  "Organization"});
    return out;
}

void Accessgrid::append_csv_rows(std::string& out) const {
    for (const Entry& entry : entries()) {
        const CRUDFlags& crud = entry.crud();
        // One column serves both kinds: open modes for a file, cursor names for a table. A file
        // opened INPUT and then I-O shows "I-O|INPUT".
        const std::string extra =
            support::join(distinct_sorted(entry.file ? entry.file->open_modes : entry.table->cursors), "|");
        // Tables have no organization, and a file may lack one; both leave the cell empty.
        const std::string organization = entry.file ? entry.file->organization.value_or("") : "";
        support::append_csv_row(out, {entry.program_name(), entry.resource_type(), entry.resource_name(),
                                      crud.create ? "C" : "", crud.read ? "R" : "", crud.update ? "U" : "",
                                      crud.delete_ ? "D" : "", crud.as_string(), extra, organization});
    }
}

std::string Accessgrid::to_csv() const {
    std::string out = accessgrid_csv_header();
    append_csv_rows(out);
    return out;
}

// ------------------------------------------------------------------------------ generator

Accessgrid AccessgridGenerator::analyze(const models::CobolProgram& ast) {
    // One generator may analyze several programs in turn. Without this reset, the files, tables,
    // cursors and records of the previous program would leak into the next grid.
    _file_entries = {};
    _table_entries = {};
    _cursor_tables.clear();
    _record_to_file.clear();
    // Must be set before the first collecting pass, because each new entry copies the program name
    // when it is created.
    _program_name = ast.program_name;
    const auto& statements = detail::statements_of(ast);
    // Cursors are often declared in WORKING-STORAGE: those blocks count as declarations too,
    // ahead of the PROCEDURE DIVISION's.
    models::NodeList declared;
    // Stays empty when the program has no DATA DIVISION, and the two passes over it then do
    // nothing.
    if (const auto data = ast.get_division("DATA")) declared = data->find_all_by_type("Statement");
    _collect_file_metadata(ast);
    _collect_record_to_file_mapping(ast);
    _collect_open_modes(statements);
    _collect_cursor_declarations(declared);
    // Adds to the same map as the pass before, so a cursor declared in both divisions ends up with
    // the tables of both.
    _collect_cursor_declarations(statements);
    _mark_file_crud(statements);
    // The declarations from the DATA DIVISION are marked too, so their tables appear as read even
    // if the cursor is never fetched.
    _mark_sql_crud(declared);
    _mark_sql_crud(statements);
    _mark_cics_crud(statements);
    _mark_dli_crud(ast);
    // The grid keeps a missing program name as missing, while its entries carry an empty string in
    // that case.
    Accessgrid grid{_program_name};
    // The map keys are dropped here. They may hold the resource type as a prefix, but the entries
    // carry the bare name and the type in separate fields.
    for (const auto& [key, entry] : _file_entries) grid.file_entries.push_back(entry);
    for (const auto& [key, entry] : _table_entries) grid.table_entries.push_back(entry);
    return grid;
}

namespace {

// The entry of `name` and `resource_type`: an entry of another resource type than the list's
// own is keyed by both, so that it never merges with one of the list's own kind.
template <class Entry>
Entry& get_or_create(NameMap<Entry>& entries, const std::string& name, std::string_view resource_type,
                     std::string_view own_type, const std::string& program_name) {
    // The file CUSTMAS is keyed "CUSTMAS", while a CICS dataset of that name is keyed "CICS-FILE
    // CUSTMAS". The two stay separate entries, each with its own flags.
    const std::string key = resource_type == own_type ? name : std::string(resource_type) + " " + name;
    if (Entry* entry = entries.find(key)) return *entry;
    Entry entry{program_name, name};
    entry.resource_type = resource_type;
    // The result refers to the entry inside the map, so flags set through it last. The callers
    // here finish with one entry before they ask for another.
    return entries.set(key, std::move(entry));
}

}  // namespace

FileEntry& AccessgridGenerator::_get_or_create_file_entry(const std::string& file_name,
                                                          std::string_view resource_type) {
    return get_or_create(_file_entries, file_name, resource_type, "FILE", _program_name.value_or(""));
}

TableEntry& AccessgridGenerator::_get_or_create_table_entry(const std::string& table_name,
                                                            std::string_view resource_type) {
    return get_or_create(_table_entries, table_name, resource_type, "TABLE", _program_name.value_or(""));
}

// Gives each file named in a SELECT an entry, even if the program never opens or reads it; such a
// file appears in the grid with the summary "----".
void AccessgridGenerator::_collect_file_metadata(const models::CobolProgram& ast) {
    const auto division = ast.get_division("ENVIRONMENT");
    if (!division) return;
    for (const auto& node : division->find_all_by_type("Statement")) {
        const auto* select = models::node_cast<st::SelectStatement>(node.get());
        if (select == nullptr || !present(select->file_name)) continue;
        FileEntry& entry = _get_or_create_file_entry(support::upper(*select->file_name));
        // Assigned and not merged: a second SELECT of the same file replaces both values, even
        // with absent ones.
        entry.organization = select->organization;
        entry.access_mode = select->access_mode;
    }
}

// COBOL's WRITE and REWRITE name a record and not a file. This map leads from the record back to
// its file: a record CUST-REC under the FD of CUST-FILE gives CUST-REC -> CUST-FILE.
void AccessgridGenerator::_collect_record_to_file_mapping(const models::CobolProgram& ast) {
    const auto division = ast.get_division("DATA");
    if (!division) return;
    const auto section = division->find_section("FILE");
    if (!section) return;
    for (const auto& item : section->fielddefs) {
        if (!item) continue;
        const Json file = item->get_metadata("fd_file_name");
        // Items without the name of an FD, or without a name of their own, cannot serve as a key
        // and are passed over.
        if (!file.is_string() || file.get<std::string>().empty() || item->name.empty()) continue;
        // If two files have a record of the same name, the later one wins.
        _record_to_file[support::upper(item->name)] = support::upper(file.get<std::string>());
    }
}

template <class List>
void AccessgridGenerator::_collect_open_modes(const List& statements) {
    for (const auto& statement : statements) {
        const auto* open = models::node_cast<st::IOOpenStatement>(statement.get());
        if (open == nullptr) continue;
        for (const std::string& name : open->file_names) {
            // One OPEN may list files under different modes, as in OPEN INPUT A OUTPUT B, so the
            // mode is asked for each file and not once for the statement. A file without a mode is
            // skipped.
            const std::optional<std::string> mode = detail::open_mode_of(*open, name);
            if (!present(mode)) continue;
            // An OPEN of a file that has no SELECT creates the entry here, without organization or
            // access mode.
            append_unique(_get_or_create_file_entry(support::upper(name)).open_modes, support::upper(*mode));
        }
    }
}

template <class List>
void AccessgridGenerator::_collect_cursor_declarations(const List& statements) {
    for (const auto& statement : statements) {
        const auto* sql = models::node_cast<ExecSQLStatement>(statement.get());
        if (sql == nullptr || !present(sql->cursor_name)) continue;
        // Either sign is enough: the node's class or its SQL kind. The cursor name alone would not
        // do, because a FETCH carries one too.
        const bool declares = models::node_cast<models::DeclareCursorStatement>(sql) != nullptr ||
                              sql->sql_type() == SQLStatementType::DECLARE_CURSOR;
        if (!declares) continue;
        // The set is created even when the declaration lists no tables, and a repeated declaration
        // adds to it. A FETCH on a cursor without tables then finds it and marks nothing.
        auto& tables = _cursor_tables[support::upper(*sql->cursor_name)];
        for (const std::string& table : sql->tables) {
            if (!table.empty()) tables.insert(support::upper(table));
        }
    }
}

// A file name in the statement wins; otherwise the record's name is looked up in the map built
// from the FILE SECTION. With neither a name nor a match the result is empty, and the caller marks
// nothing.
std::optional<std::string> AccessgridGenerator::_resolve_file_name(const std::optional<std::string>& file_name,
                                                                   const std::optional<std::string>& record_name) const {
    if (present(file_name)) return support::upper(*file_name);
    if (!present(record_name)) return std::nullopt;
    const auto it = _record_to_file.find(support::upper(*record_name));
    if (it == _record_to_file.end()) return std::nullopt;
    return it->second;
}

// Finds at most one file and one flag for a statement. The flag stays null for the other statement
// types, which are thereby ignored.
template <class List>
void AccessgridGenerator::_mark_file_crud(const List& statements) {
    for (const auto& statement : statements) {
        const models::ASTNode* node = statement.get();
        std::optional<std::string> file;
        bool CRUDFlags::*flag = nullptr;
        if (const auto* read = models::node_cast<st::IOReadStatement>(node)) {
            file = _resolve_file_name(read->file_name, read->record_name);
            flag = &CRUDFlags::read;
        } else if (const auto* write = models::node_cast<st::IOWriteStatement>(node)) {
            file = _resolve_file_name(write->file_name, write->record_name);
            flag = &CRUDFlags::create;
        } else if (const auto* rewrite = models::node_cast<st::IORewriteStatement>(node)) {
            file = _resolve_file_name(rewrite->file_name, rewrite->record_name);
            flag = &CRUDFlags::update;
        } else if (const auto* del = models::node_cast<st::IODeleteStatement>(node)) {
            // DELETE names its file directly, so there is no record to look up.
            file = _resolve_file_name(del->file_name, std::nullopt);
            flag = &CRUDFlags::delete_;
        }
        // Both conditions are needed. An access whose record belongs to no known file is dropped,
        // since there is no name to record it under.
        if (flag != nullptr && file) _get_or_create_file_entry(*file).crud.*flag = true;
    }
}

template <class List>
void AccessgridGenerator::_mark_sql_crud(const List& statements) {
    struct Plain {
        std::string_view kind;
        bool CRUDFlags::*flag;
    };
    // Kinds that set a single flag, the same for each table the statement lists. Cursor statements
    // need more than a flag and are handled in the branches below.
    static constexpr Plain PLAIN[] = {
        {SQLStatementType::INSERT, &CRUDFlags::create},
        {SQLStatementType::SELECT, &CRUDFlags::read},
        {SQLStatementType::UPDATE, &CRUDFlags::update},
        {SQLStatementType::DELETE, &CRUDFlags::delete_},
    };
    for (const auto& statement : statements) {
        const auto* sql = models::node_cast<ExecSQLStatement>(statement.get());
        if (sql == nullptr) continue;
        const std::string& kind = sql->sql_type();
        const auto plain = std::find_if(std::begin(PLAIN), std::end(PLAIN),
                                        [&](const Plain& p) { return p.kind == kind; });
        if (plain != std::end(PLAIN)) {
            for (const std::string& table : sql->tables) _get_or_create_table_entry(support::upper(table)).crud.*(plain->flag) = true;
        } else if (kind == SQLStatementType::DECLARE_CURSOR) {
            for (const std::string& table : sql->tables) {
                TableEntry& entry = _get_or_create_table_entry(support::upper(table));
                entry.crud.read = true;
                // The table remembers which cursors read it; the names end up in the "cursors"
                // list and in the Extra column.
                if (present(sql->cursor_name)) append_unique(entry.cursors, support::upper(*sql->cursor_name));
            }
        } else if (kind == SQLStatementType::FETCH && present(sql->cursor_name)) {
            // A FETCH names a cursor and no table, so the tables come from the declarations
            // collected earlier. If C1 was declared over ORDERS and ITEMS, FETCH C1 marks both as
            // read.
            const std::string cursor = support::upper(*sql->cursor_name);
            const auto it = _cursor_tables.find(cursor);
            // A cursor without a collected declaration has no known tables, so the statement adds
            // nothing.
            if (it == _cursor_tables.end()) continue;
            for (const std::string& table : it->second) {
                // The names were upper-cased when they were put into the set.
                TableEntry& entry = _get_or_create_table_entry(table);
                entry.crud.read = true;
                // The declaration has usually recorded this cursor already, and a cursor may be
                // fetched in many places; the name is still listed once.
                append_unique(entry.cursors, cursor);
            }
        }
    }
}

template <class List>
void AccessgridGenerator::_mark_cics_crud(const List& statements) {
    for (const auto& statement : statements) {
        const auto* cics = models::node_cast<st::ExecCicsStatement>(statement.get());
        if (cics == nullptr) continue;
        const auto access = detail::cics_file_access(*cics);
        if (!access) continue;
        // The type keeps this entry apart from a COBOL file of the same name, even when one
        // program uses both.
        _get_or_create_file_entry(access->dataset, "CICS-FILE").crud.*flag_of(access->access) = true;
    }
}

// Two sources feed the same `mark`: the DL/I calls found by Hierdbprobe and the EXEC DLI
// statements. A segment reached both ways therefore has one entry, which gathers the flags of
// both.
void AccessgridGenerator::_mark_dli_crud(const models::CobolProgram& ast) {
    struct Function {
        std::string_view code;
        detail::DatasetAccess access;
    };
    using detail::DatasetAccess;
    // The hold forms GHU, GHN and GHNP count as reads only; the change that follows them is marked
    // by its own REPL or DLET. A code that is not listed, such as CHKP, marks nothing.
    static constexpr Function FUNCTIONS[] = {
        {"GU", DatasetAccess::READ},     {"GN", DatasetAccess::READ},     {"GNP", DatasetAccess::READ},
        {"GHU", DatasetAccess::READ},    {"GHN", DatasetAccess::READ},    {"GHNP", DatasetAccess::READ},
        {"ISRT", DatasetAccess::CREATE}, {"REPL", DatasetAccess::UPDATE}, {"DLET", DatasetAccess::DELETE},
    };
    // The code is looked up before the entry is asked for, so an unlisted code does not leave an
    // empty segment behind.
    auto mark = [&](std::string_view code, const std::string& segment) {
        const auto function = std::find_if(std::begin(FUNCTIONS), std::end(FUNCTIONS),
                                           [&](const Function& f) { return f.code == code; });
        if (function == std::end(FUNCTIONS)) return;
        _get_or_create_table_entry(support::upper(segment), "SEGMENT").crud.*flag_of(function->access) = true;
    };
    for (const IMSDLICall& call : Hierdbprobe().analyze(ast)) {
        // The last segment search argument names the segment the call works on.
        const auto segment = std::find_if(call.segment_names.rbegin(), call.segment_names.rend(),
                                          [](const auto& name) { return present(name); });
        // The search ran backwards, so this is the last argument with a name. Without one, or
        // without a function code, there is nothing to mark.
        if (segment == call.segment_names.rend() || !call.function_code) continue;
        // A function code that may take several values marks each of them.
        for (const std::string& code : support::split(*call.function_code, "/")) {
            // Each code is paired with each segment name: "ISRT/REPL" on "CUST/ORDER" marks create
            // and update on both CUST and ORDER.
            for (const std::string& name : support::split(**segment, "/")) mark(code, name);
        }
    }
    // EXEC DLI names its segments by SEGMENT options, the last one the segment worked on; a
    // name given through a data area, SEGMENT((AREA)), is not known statically.
    for (const auto& statement : detail::statements_of(ast)) {
        const auto* dli = models::node_cast<st::ExecImsStatement>(statement.get());
        if (dli == nullptr) continue;
        const std::vector<std::string> segments = dli->segments();
        // An empty list must be ruled out first, because the tests after it read the last element
        // and then its first character.
        if (segments.empty() || segments.back().empty() || segments.back().front() == '(') continue;
        // The command goes through the same table as the function codes of the calls, so REPL
        // marks update in either form.
        mark(dli->ims_command, called_name(segments.back()));
    }
}

}  // namespace ferrowick::analysis
