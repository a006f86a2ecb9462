// Host variable resolution against data items and DCLGEN columns.

#include "ferrowick/analysis/embedbinding.h"

#include <algorithm>

#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

using models::DB2ColumnDefinition;
using models::DeclareTableStatement;
using models::ExecSQLStatement;
using models::NodePtr;

// Links host variable names in embedded SQL to data items and DCLGEN columns, and renders the
// result as JSON. A run fills member tables from the syntax tree first, then looks up each name
// that an SQL statement lists, so declarations may follow their use. The tables share one kind of
// key, the upper-cased name, and a new key must be built the same way or lookups miss. The passes
// call virtual per-node steps, which communicate only through those tables and the report handed
// to them.
Json HostVariableInfo::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["picture"] = picture ? Json(*picture) : Json(nullptr);
    out["usage"] = usage;
    out["has_data_item"] = data_item != nullptr;
    out["db2_column"] = db2_column ? db2_column->to_dict() : Json(nullptr);
    out["sql_statement_count"] = embedquery.size();
    return out;
}

Json HostVarResolutionReport::to_dict() const {
    Json out = Json::object();
    out["resolved_count"] = resolved.size();
    out["unresolved_count"] = unresolved.size();
    out["collision_count"] = column_name_collisions.size();
    Json resolved_map = Json::object();
    for (const auto& [name, info] : resolved) resolved_map[name] = info.to_dict();
    out["resolved"] = std::move(resolved_map);
    out["unresolved"] = Json(std::vector<std::string>(unresolved.begin(), unresolved.end()));
    Json tables = Json::object();
    for (const auto& [name, table] : declare_tables) tables[name] = table ? table->to_dict() : Json(nullptr);
    out["declare_tables"] = std::move(tables);
    Json collisions = Json::object();
    for (const auto& [column, table_names] : column_name_collisions) {
        // Sorts a copy: the method is const, and the report itself keeps the tables in the order
        // they were declared.
        std::vector<std::string> sorted = table_names;
        std::sort(sorted.begin(), sorted.end());
        collisions[column] = sorted;
    }
    out["column_name_collisions"] = std::move(collisions);
    return out;
}

HostVarResolutionReport HostVariableResolver::resolve(const NodePtr& ast) {
    FERROWICK_PROFILE_FUNCTION();
    // Clearing comes before the null check, so a run on a null tree also leaves the getters empty
    // instead of showing the previous program.
    _symbol_table = {};
    _declare_tables = {};
    _column_index = {};
    _column_table_map = {};
    HostVarResolutionReport report;
    if (!ast) return report;

    _build_symbol_table(ast);
    _collect_declare_tables(ast);
    // Needs the finished column map, so it runs after the DECLARE TABLE pass. The list has one
    // entry per column declaration, not per distinct table: ID in CUST and ORDERS gives two
    // entries and is reported, while a column declared once is not.
    for (const auto& [column, table_names] : _column_table_map) {
        if (table_names.size() > 1) report.column_name_collisions.set(column, table_names);
    }
    report.declare_tables = _declare_tables;
    _resolve_host_vars(ast, report);
    return report;
}

void HostVariableResolver::_build_symbol_table(const NodePtr& node) {
    if (!node) return;
    for (const NodePtr& each : node->traverse_depth_first()) _add_symbol(each);
}

void HostVariableResolver::_collect_declare_tables(const NodePtr& node) {
    if (!node) return;
    for (const NodePtr& each : node->traverse_depth_first()) _add_declare_table(each);
}

void HostVariableResolver::_resolve_host_vars(const NodePtr& node, HostVarResolutionReport& report) {
    if (!node) return;
    for (const NodePtr& each : node->traverse_depth_first()) _resolve_statement(each, report);
}

void HostVariableResolver::_add_symbol(const NodePtr& node) {
    auto item = models::node_cast<models::CobolDataItem>(node);
    if (!item) return;
    std::string key = support::upper(support::strip_view(item->name));
    // The contains test keeps the first item when a name is declared again, so a later duplicate
    // can't change the picture or usage reported.
    if (key.empty() || key == "FILLER" || _symbol_table.contains(key)) return;
    _symbol_table.set(std::move(key), std::move(item));
}

void HostVariableResolver::_add_declare_table(const NodePtr& node) {
    auto table = models::node_cast<DeclareTableStatement>(node);
    if (!table || !table->table_name || table->table_name->empty()) return;
    const std::string table_key = support::upper(*table->table_name);
    _declare_tables.set(table_key, table);
    for (const DB2ColumnDefinition& column : table->columns) {
        std::string column_key = support::upper(column.name);
        if (auto* tables = _column_table_map.find(column_key)) {
            tables->push_back(table_key);
        } else {
            _column_table_map.set(column_key, {table_key});
        }
        // Runs last because it moves column_key away. If A and then B declare ID, the map above
        // holds {A, B} while the index keeps A's definition, which is the one a host variable ID
        // gets.
        if (!_column_index.contains(column_key)) _column_index.set(std::move(column_key), column);
    }
}

void HostVariableResolver::_resolve_statement(const NodePtr& node, HostVarResolutionReport& report) {
    auto stmt = models::node_cast<ExecSQLStatement>(node);
    if (!stmt || models::node_cast<DeclareTableStatement>(node)) return;
    // A copy: a derived step may add names to the statement while it is resolved.
    const std::vector<std::string> names = stmt->host_variables;
    for (const std::string& name : names) _resolve_one(name, stmt, report);
}

void HostVariableResolver::_resolve_one(const std::string& var_name, const ExecSQLPtr& stmt,
                                        HostVarResolutionReport& report) {
    std::string key = support::upper(var_name);
    if (HostVariableInfo* known = report.resolved.find(key)) {
        // Compares pointers, not SQL text: a statement naming the variable twice is stored once,
        // but two separate statements with equal text are both kept.
        if (std::find(known->embedquery.begin(), known->embedquery.end(), stmt) == known->embedquery.end()) {
            known->embedquery.push_back(stmt);
        }
        return;
    }
    const DataItemPtr* item = _symbol_table.find(key);
    const DB2ColumnDefinition* column = _column_index.find(key);
    if (!item && !column) {
        report.unresolved.insert(std::move(key));
        return;
    }
    HostVariableInfo info{.name = key};
    // The data item takes precedence for picture and usage. An item without a PICTURE leaves
    // picture absent even if the column has one; the column's values serve only when no item
    // matches.
    if (item) {
        if ((*item)->picture_clause) info.picture = (*item)->picture_clause->pattern;
        info.usage = (*item)->usage;
        info.data_item = *item;
    } else {
        info.picture = column->cobol_picture;
        info.usage = column->cobol_usage;
    }
    // The column is attached in both cases, so a name matching an item and a column reports both.
    if (column) info.db2_column = *column;
    info.embedquery.push_back(stmt);
    report.resolved.set(key, std::move(info));
    // Keeps the two result sets disjoint. The tables don't change during this pass here, but a
    // derived step that extends them could resolve a name that failed earlier.
    report.unresolved.erase(key);
}

}  // namespace ferrowick::analysis
