// The create/read/update/delete matrix. The record and cursor maps are complete before either
// marking pass runs, so a statement finds its file or its cursor's tables wherever they are
// declared.
#include "ferrowick/analysis/accessgrid.h"

#include <nlohmann/json.hpp>

#include <algorithm>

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

std::vector<std::string> distinct_sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

void append_unique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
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
    out["resource_type"] = "FILE";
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
    out["resource_type"] = "TABLE";
    out["resource_name"] = table_name;
    out["crud"] = crud.to_dict();
    out["cursors"] = distinct_sorted(cursors);
    return out;
}

std::vector<Accessgrid::Entry> Accessgrid::entries() const {
    std::vector<Entry> out;
    out.reserve(file_entries.size() + table_entries.size());
    for (const FileEntry& file : file_entries) out.push_back({&file, nullptr});
    for (const TableEntry& table : table_entries) out.push_back({nullptr, &table});
    std::stable_sort(out.begin(), out.end(), [](const Entry& x, const Entry& y) {
        if (x.program_name() != y.program_name()) return x.program_name() < y.program_name();
        return x.resource_name() < y.resource_name();
    });
    return out;
}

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

std::string accessgrid_csv_header() {
    std::string out;
    support::append_csv_row(out, {"Program", "ResourceType", "ResourceName", "C", "R", "U", "D", "CRUD", "Extra",
                                  "Organization"});
    return out;
}

void Accessgrid::append_csv_rows(std::string& out) const {
    for (const Entry& entry : entries()) {
        const CRUDFlags& crud = entry.file ? entry.file->crud : entry.table->crud;
        const std::string extra =
            support::join(distinct_sorted(entry.file ? entry.file->open_modes : entry.table->cursors), "|");
        const std::string organization = entry.file ? entry.file->organization.value_or("") : "";
        support::append_csv_row(out, {entry.program_name(), entry.file ? "FILE" : "TABLE", entry.resource_name(),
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
    _file_entries = {};
    _table_entries = {};
    _cursor_tables.clear();
    _record_to_file.clear();
    _program_name = ast.program_name;
    const auto& statements = detail::statements_of(ast);
    _collect_file_metadata(ast);
    _collect_record_to_file_mapping(ast);
    _collect_open_modes(statements);
    _collect_cursor_declarations(statements);
    _mark_file_crud(statements);
    _mark_sql_crud(statements);
    Accessgrid grid{_program_name};
    for (const auto& [key, entry] : _file_entries) grid.file_entries.push_back(entry);
    for (const auto& [key, entry] : _table_entries) grid.table_entries.push_back(entry);
    return grid;
}

FileEntry& AccessgridGenerator::_get_or_create_file_entry(const std::string& file_name) {
    if (FileEntry* entry = _file_entries.find(file_name)) return *entry;
    return _file_entries.set(file_name, FileEntry{_program_name.value_or(""), file_name});
}

TableEntry& AccessgridGenerator::_get_or_create_table_entry(const std::string& table_name) {
    if (TableEntry* entry = _table_entries.find(table_name)) return *entry;
    return _table_entries.set(table_name, TableEntry{_program_name.value_or(""), table_name});
}

void AccessgridGenerator::_collect_file_metadata(const models::CobolProgram& ast) {
    const auto division = ast.get_division("ENVIRONMENT");
    if (!division) return;
    for (const auto& node : division->find_all_by_type("Statement")) {
        const auto* select = models::node_cast<st::SelectStatement>(node.get());
        if (select == nullptr || !present(select->file_name)) continue;
        FileEntry& entry = _get_or_create_file_entry(support::upper(*select->file_name));
        entry.organization = select->organization;
        entry.access_mode = select->access_mode;
    }
}

void AccessgridGenerator::_collect_record_to_file_mapping(const models::CobolProgram& ast) {
    const auto division = ast.get_division("DATA");
    if (!division) return;
    const auto section = division->find_section("FILE");
    if (!section) return;
    for (const auto& item : section->fielddefs) {
        if (!item) continue;
        const Json file = item->get_metadata("fd_file_name");
        if (!file.is_string() || file.get<std::string>().empty() || item->name.empty()) continue;
        _record_to_file[support::upper(item->name)] = support::upper(file.get<std::string>());
    }
}

template <class List>
void AccessgridGenerator::_collect_open_modes(const List& statements) {
    for (const auto& statement : statements) {
        const auto* open = models::node_cast<st::IOOpenStatement>(statement.get());
        if (open == nullptr) continue;
        for (const std::string& name : open->file_names) {
            const std::string* own = open->file_modes.find(name);
            const std::optional<std::string> mode = own && !own->empty() ? std::optional(*own) : open->open_mode;
            if (!present(mode)) continue;
            append_unique(_get_or_create_file_entry(support::upper(name)).open_modes, support::upper(*mode));
        }
    }
}

template <class List>
void AccessgridGenerator::_collect_cursor_declarations(const List& statements) {
    for (const auto& statement : statements) {
        const auto* sql = models::node_cast<ExecSQLStatement>(statement.get());
        if (sql == nullptr || !present(sql->cursor_name)) continue;
        const bool declares = models::node_cast<models::DeclareCursorStatement>(sql) != nullptr ||
                              sql->sql_type() == SQLStatementType::DECLARE_CURSOR;
        if (!declares) continue;
        auto& tables = _cursor_tables[support::upper(*sql->cursor_name)];
        for (const std::string& table : sql->tables) {
            if (!table.empty()) tables.insert(support::upper(table));
        }
    }
}

std::optional<std::string> AccessgridGenerator::_resolve_file_name(const std::optional<std::string>& file_name,
                                                                   const std::optional<std::string>& record_name) const {
    if (present(file_name)) return support::upper(*file_name);
    if (!present(record_name)) return std::nullopt;
    const auto it = _record_to_file.find(support::upper(*record_name));
    if (it == _record_to_file.end()) return std::nullopt;
    return it->second;
}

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
            file = _resolve_file_name(del->file_name, std::nullopt);
            flag = &CRUDFlags::delete_;
        }
        if (flag != nullptr && file) _get_or_create_file_entry(*file).crud.*flag = true;
    }
}

template <class List>
void AccessgridGenerator::_mark_sql_crud(const List& statements) {
    struct Plain {
        std::string_view kind;
        bool CRUDFlags::*flag;
    };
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
                if (present(sql->cursor_name)) append_unique(entry.cursors, support::upper(*sql->cursor_name));
            }
        } else if (kind == SQLStatementType::FETCH && present(sql->cursor_name)) {
            const std::string cursor = support::upper(*sql->cursor_name);
            const auto it = _cursor_tables.find(cursor);
            if (it == _cursor_tables.end()) continue;
            for (const std::string& table : it->second) {
                TableEntry& entry = _get_or_create_table_entry(table);
                entry.crud.read = true;
                append_unique(entry.cursors, cursor);
            }
        }
    }
}

}  // namespace ferrowick::analysis
