#pragma once
// Host variable resolution: ties every host variable that the embedded SQL of a program names
// to the DATA DIVISION item of that name (PICTURE and USAGE) and to the DB2 column of that name
// from a DCLGEN DECLARE TABLE block. Names are compared upper-cased.
//
//     HostVariableResolver resolver;
//     HostVarResolutionReport report = resolver.resolve(program);
//     Json map = report.to_dict();

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis {

using ExecSQLPtr = std::shared_ptr<models::ExecSQLStatement>;
using DataItemPtr = std::shared_ptr<models::CobolDataItem>;
using DeclareTablePtr = std::shared_ptr<models::DeclareTableStatement>;

// What is known of one host variable.
struct HostVariableInfo {
    std::string name;                    // upper-cased: the resolution key
    std::optional<std::string> picture;  // absent for a group item or a column without one
    std::string usage = "DISPLAY";
    DataItemPtr data_item;                               // null when no item has the name
    std::optional<models::DB2ColumnDefinition> db2_column;  // the DCLGEN column of the name
    std::vector<ExecSQLPtr> embedquery;  // the statements that reference it, each once

    // {"name", "picture", "usage", "has_data_item", "db2_column", "sql_statement_count"}
    Json to_dict() const;
};

// The result of one resolver run.
struct HostVarResolutionReport {
    NameMap<HostVariableInfo> resolved;       // in order of first reference
    std::set<std::string> unresolved;          // names with neither an item nor a column
    NameMap<DeclareTablePtr> declare_tables;  // by upper-cased table name
    // Column names indexed two or more times, with the upper-cased tables that declare them.
    NameMap<std::vector<std::string>> column_name_collisions;

    // {"resolved_count", "unresolved_count", "collision_count", "resolved", "unresolved"
    // (sorted), "declare_tables", "column_name_collisions" (table lists sorted)}
    Json to_dict() const;
};

// Resolves the host variables of a parsed program. Three passes over the tree reached through
// `children` (each node once, pre-order, without recursion): data items, DECLARE TABLE blocks,
// then the host variables of every other EXEC SQL node; so a name resolves wherever its item
// or DECLARE TABLE stands. A derived resolver may replace the per-node steps.
class HostVariableResolver {
public:
    HostVariableResolver() = default;
    virtual ~HostVariableResolver() = default;

    // A new report; a null `ast` gives an empty one. Starts from empty tables each run.
    HostVarResolutionReport resolve(const models::NodePtr& ast);

    // Copies of the tables the last run left (empty before the first run).
    NameMap<DataItemPtr> get_symbol_table() const { return _symbol_table; }
    NameMap<models::DB2ColumnDefinition> get_column_index() const { return _column_index; }

protected:
    // The three passes over the subtree of `node`.
    void _build_symbol_table(const models::NodePtr& node);
    void _collect_declare_tables(const models::NodePtr& node);
    void _resolve_host_vars(const models::NodePtr& node, HostVarResolutionReport& report);

    // Per-node steps of the passes.
    // Data items: the first item of a trimmed, upper-cased name wins; FILLER and nameless
    // items are skipped.
    virtual void _add_symbol(const models::NodePtr& node);
    // DECLARE TABLE nodes with a table name: the last node of a table name wins (in the
    // place of the first); the first column of a name goes into the column index.
    virtual void _add_declare_table(const models::NodePtr& node);
    // EXEC SQL nodes other than DECLARE TABLE: each host variable is resolved.
    virtual void _resolve_statement(const models::NodePtr& node, HostVarResolutionReport& report);
    // One reference of `var_name` by `stmt`.
    virtual void _resolve_one(const std::string& var_name, const ExecSQLPtr& stmt, HostVarResolutionReport& report);

    NameMap<DataItemPtr> _symbol_table;
    NameMap<DeclareTablePtr> _declare_tables;
    NameMap<models::DB2ColumnDefinition> _column_index;
    NameMap<std::vector<std::string>> _column_table_map;
};

}  // namespace ferrowick::analysis
