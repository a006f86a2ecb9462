// The I/O operation inventory: five collectors, each one pass over the statement list.
#include "ferrowick/analysis/filetrace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "ferrowick/analysis/datasetverbs.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/analysis/textvalues.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/regex.h"

namespace ferrowick::analysis {

namespace {

using detail::optional_text;
using detail::present;
namespace st = models::statements;
using models::ExecSQLStatement;

// The only three texts a direction gets in this code. The filters and the counters in to_dict()
// compare against the same constants, so a new direction needs a counter there too or it is left
// out of the summary.
constexpr const char* INPUT = "INPUT";
constexpr const char* OUTPUT = "OUTPUT";
constexpr const char* BIDIRECTIONAL = "BIDIRECTIONAL";

// A statement without a location yields no line, which to_dict() writes as null rather than as 0.
std::optional<std::int64_t> line_of(const models::ASTNode& node) {
    if (!node.location) return std::nullopt;
    return node.location->line;
}

// The direction of a CALL USING item by its passing mode (exact); anything else passes both
// ways.
const char* passing_mode_direction(const std::optional<std::string>& mode) {
    // An absent mode equals neither text, so an item written without BY falls through to
    // BIDIRECTIONAL, in line with COBOL's default of passing by reference. The match is
    // case-sensitive.
    if (mode == "CONTENT" || mode == "VALUE") return INPUT;
    return BIDIRECTIONAL;
}

// The direction of an SQL statement that names no host variable.
const char* sql_kind_direction(std::string_view kind) {
    // Reached only when a statement has neither INTO items nor host variables, so the kind is all
    // there is to go by. Cursor and transaction control move no data one way and count as both;
    // INSERT, UPDATE and any kind not listed end up as INPUT.
    if (kind == "SELECT" || kind == "FETCH") return OUTPUT;
    if (kind == "OPEN" || kind == "CLOSE" || kind == "COMMIT" || kind == "ROLLBACK") return BIDIRECTIONAL;
    return INPUT;
}

// EXTEND appends records, so it counts as OUTPUT like OUTPUT itself. Any other text gives INPUT,
// including the "UNKNOWN" that the OPEN branch passes when a file has no mode.
const char* open_mode_direction(std::string_view mode) {
    if (mode == "I-O") return BIDIRECTIONAL;
    if (mode == "OUTPUT" || mode == "EXTEND") return OUTPUT;
    return INPUT;
}

// The comma between items is optional so that an indicator written straight after its item stays
// in the list: in "INTO :A:A-IND, :B" group 1 is ":A:A-IND, :B". The pattern is built on the first
// call and reused after that.
const support::Regex& sql_into_host_vars_re() {
    static const support::Regex re(R"(INTO\s*(:[\w-]+(?:\s*,?\s*:[\w-]+)*))", support::RegexFlags::IGNORECASE);
    return re;
}

// A letter must follow the colon, so a colon before a digit gives no name.
const support::Regex& sql_host_var_re() {
    static const support::Regex re(R"(:([A-Za-z][A-Za-z0-9-]*))");
    return re;
}

// The host variables after INTO in the cleaned SQL text, colons removed, repeats kept.
std::vector<std::string> into_from_text(const std::string& sql_text) {
    const std::string cleaned = models::detail::embedquery::_strip_sql_literals_and_comments(sql_text);
    // Only the first INTO that is followed by a host variable counts. "INSERT INTO T" is passed
    // over, because a table name has no colon.
    const auto match = sql_into_host_vars_re().search(cleaned);
    if (!match) return {};
    // The list is taken apart in a second step, since a repeated group keeps only its last match.
    // ":A:A-IND, :B" becomes A, A-IND, B in written order.
    return sql_host_var_re().findall(match->group_or(1, ""));
}

// Gives at most one name, and the order of the arguments is the order of preference: the second is
// looked at only when the first is not present.
std::vector<std::string> one_if_present(const std::optional<std::string>& first,
                                        const std::optional<std::string>& second = std::nullopt) {
    if (present(first)) return {*first};
    if (present(second)) return {*second};
    return {};
}

// Takes the field as a member pointer so that one loop serves both direction and category. An
// operation passes when its field equals any of the values; the result holds copies in the
// report's order.
std::vector<IOOperation> matching(const std::vector<IOOperation>& operations, std::string IOOperation::*field,
                                  std::initializer_list<std::string_view> values) {
    std::vector<IOOperation> out;
    for (const IOOperation& op : operations) {
        if (std::find(values.begin(), values.end(), op.*field) != values.end()) out.push_back(op);
    }
    return out;
}

}  // namespace

Json IOOperation::to_dict() const {
    Json out = Json::object();
    out["category"] = category;
    out["operation"] = operation;
    out["direction"] = direction;
    out["variables"] = variables;
    out["target"] = optional_text(target);
    out["line"] = line ? Json(*line) : Json(nullptr);
    out["details"] = details;
    return out;
}

// The three direction filters don't overlap: an item passed both ways shows up in bidirectional()
// only, so a caller who wants all that flows in must join it with inputs().
std::vector<IOOperation> IOLogReport::inputs() const { return matching(operations, &IOOperation::direction, {INPUT}); }
std::vector<IOOperation> IOLogReport::outputs() const {
    return matching(operations, &IOOperation::direction, {OUTPUT});
}
std::vector<IOOperation> IOLogReport::bidirectional() const {
    return matching(operations, &IOOperation::direction, {BIDIRECTIONAL});
}
// Joins two categories that the summary in to_dict() counts apart.
std::vector<IOOperation> IOLogReport::calls() const {
    return matching(operations, &IOOperation::category, {"CALL", "ENTRY"});
}
std::vector<IOOperation> IOLogReport::sql_operations() const {
    return matching(operations, &IOOperation::category, {"SQL"});
}
std::vector<IOOperation> IOLogReport::file_operations() const {
    return matching(operations, &IOOperation::category, {"FILE-IO"});
}
std::vector<IOOperation> IOLogReport::console_operations() const {
    return matching(operations, &IOOperation::category, {"CONSOLE-IO"});
}

Json IOLogReport::to_dict(bool with_operations) const {
    Json directions = Json::object();
    // Every counter starts at 0, so a reader finds all keys even for a program without operations.
    for (const char* key : {INPUT, OUTPUT, BIDIRECTIONAL}) directions[key] = 0;
    Json by_category = Json::object();
    for (const char* key : {"CALL", "ENTRY", "SQL", "FILE-IO", "CONSOLE-IO"}) by_category[key] = 0;
    Json list = Json::array();
    for (const IOOperation& op : operations) {
        // The contains() test matters: indexing an unknown key would insert a null, and reading
        // that as an integer throws. An operation with an unlisted direction still counts in the
        // total.
        if (directions.contains(op.direction)) directions[op.direction] = directions[op.direction].get<int64_t>() + 1;
        if (by_category.contains(op.category)) by_category[op.category] = by_category[op.category].get<int64_t>() + 1;
        // Without operations the list stays an empty array, while the counters and the total still
        // cover everything.
        if (with_operations) list.push_back(op.to_dict());
    }
    Json out = Json::object();
    out["program_name"] = optional_text(program_name);
    out["operations"] = std::move(list);
    Json summary = Json::object();
    summary["total"] = operations.size();
    summary["inputs"] = directions[INPUT];
    summary["outputs"] = directions[OUTPUT];
    summary["bidirectional"] = directions[BIDIRECTIONAL];
    summary["by_category"] = std::move(by_category);
    out["summary"] = std::move(summary);
    return out;
}

std::string IOLogReport::to_json(int indent) const { return support::dumps(to_dict(), {.indent = indent}); }

IOLogReport Filetrace::analyze(const models::CobolProgram& ast) {
    // Clearing first lets one object analyze several programs without carrying over earlier
    // results.
    _operations.clear();
    const auto& statements = detail::statements_of(ast);
    // Each collector appends to the same list, so the report is grouped by collector, CALL first
    // and console last, and follows statement order only within a group. Use the line to restore
    // source order across groups.
    _collect_call_operations(statements);
    _collect_entry_operations(statements);
    _collect_sql_operations(statements);
    _collect_file_io_operations(statements);
    _collect_console_io_operations(statements);
    return IOLogReport{ast.program_name, _operations};
}

// Writes one operation per item passed, all with the same label, target and line. CALL "SUB" USING
// BY CONTENT A BY REFERENCE B RETURNING C gives A as INPUT, B as BIDIRECTIONAL and C as OUTPUT.
template <class List>
void Filetrace::_collect_call_operations(const List& statements) {
    for (const auto& statement : statements) {
        const auto* call = models::node_cast<st::CallStatement>(statement.get());
        if (call == nullptr) continue;
        const std::string target = present(call->called_program) ? *call->called_program : "UNKNOWN";
        const std::string label = "CALL " + target;
        const auto line = line_of(*call);
        Json base = Json::object();
        base["is_dynamic"] = call->is_dynamic;
        // The key is left out when no values are known, so its absence on a dynamic call means the
        // target could not be narrowed down.
        if (call->is_dynamic && !call->possible_values.empty()) base["possible_values"] = call->possible_values;
        auto add = [&](const char* direction, std::vector<std::string> variables, Json details) {
            _operations.push_back({"CALL", label, direction, std::move(variables), target, line, std::move(details)});
        };
        auto with_mode = [&](Json mode) {
            // Works on a copy, so the mode of one item never leaks into the next or into the bare
            // entry, which uses the base as it is.
            Json details = base;
            details["passing_mode"] = std::move(mode);
            return details;
        };
        const std::size_t before = _operations.size();
        for (const st::CallParameter& item : call->using_parameters) {
            add(passing_mode_direction(item.passing_mode), {item.name}, with_mode(optional_text(item.passing_mode)));
        }
        if (present(call->returning_parameter)) add(OUTPUT, {*call->returning_parameter}, with_mode("RETURNING"));
        if (present(call->giving_parameter)) add(OUTPUT, {*call->giving_parameter}, with_mode("GIVING"));
        // Nothing was added for this call, so it gets one entry without variables or passing mode;
        // otherwise a CALL without parameters would vanish from the inventory.
        if (_operations.size() == before) add(BIDIRECTIONAL, {}, base);
    }
}

// Parameters carry no passing mode here, so each one counts as both ways. An ENTRY with two items
// gives two operations, one without items gives a single operation with no variables.
template <class List>
void Filetrace::_collect_entry_operations(const List& statements) {
    for (const auto& statement : statements) {
        const auto* entry = models::node_cast<st::EntryStatement>(statement.get());
        if (entry == nullptr) continue;
        const std::string name = present(entry->entry_name) ? *entry->entry_name : "UNKNOWN";
        const std::string label = "ENTRY " + name;
        const auto line = line_of(*entry);
        if (entry->using_parameters.empty()) {
            _operations.push_back({"ENTRY", label, BIDIRECTIONAL, {}, name, line});
            continue;
        }
        for (const std::string& item : entry->using_parameters) {
            _operations.push_back({"ENTRY", label, BIDIRECTIONAL, {item}, name, line});
        }
    }
}

// Splits a statement by data flow. SELECT N INTO :X FROM T WHERE K = :Y, with X and Y as host
// variables, gives OUTPUT with X and INPUT with Y. Every SQL statement leaves at least one
// operation.
template <class List>
void Filetrace::_collect_sql_operations(const List& statements) {
    for (const auto& statement : statements) {
        const auto* sql = models::node_cast<ExecSQLStatement>(statement.get());
        if (sql == nullptr) continue;
        const std::string& kind = sql->sql_type();
        Json details = Json::object();
        details["sql_type"] = kind;
        details["sql_text"] = sql->sql_text;
        if (!sql->tables.empty()) details["tables"] = sql->tables;
        if (present(sql->cursor_name)) details["cursor_name"] = *sql->cursor_name;
        // The first table wins; the cursor name stands in when no table is known, and may itself
        // be absent.
        const std::optional<std::string> target = !sql->tables.empty() ? std::optional(sql->tables.front()) : sql->cursor_name;
        std::vector<std::string> into = sql->into_variables;
        if (!sql->sql_text.empty()) {
            const std::vector<std::string> written = into_from_text(sql->sql_text);
            // The parsed INTO list has priority; the text supplies the whole list only when
            // parsing gave none.
            if (into.empty()) {
                into = written;
            } else {
                // DB2 writes the null indicators that follow INTO items, as it writes the items.
                for (const std::string& name : written) {
                    const auto& indicators = sql->null_indicators;
                    // With A parsed, A-IND among the indicators and ":A:A-IND" in the text, A-IND
                    // joins the outputs. Left out, it would be logged as an input if it is also a
                    // host variable. Other names found only in the text are ignored.
                    if (std::find(indicators.begin(), indicators.end(), name) != indicators.end() &&
                        std::find(into.begin(), into.end(), name) == into.end()) {
                        into.push_back(name);
                    }
                }
            }
        }
        const auto line = line_of(*sql);
        auto add = [&](const char* direction, std::vector<std::string> variables) {
            _operations.push_back({"SQL", kind, direction, std::move(variables), target, line, details});
        };
        // Passes a copy, because the list is still needed below to sort out the inputs.
        if (!into.empty()) add(OUTPUT, into);
        std::vector<std::string> inputs;
        for (const std::string& name : sql->host_variables) {
            if (std::find(into.begin(), into.end(), name) == into.end()) inputs.push_back(name);
        }
        if (!inputs.empty()) add(INPUT, std::move(inputs));
        // The fallback for statements such as COMMIT that name no variable at all.
        if (sql->host_variables.empty() && into.empty()) add(sql_kind_direction(kind), {});
    }
}

template <class List>
void Filetrace::_collect_file_io_operations(const List& statements) {
    for (const auto& statement : statements) {
        const models::ASTNode* node = statement.get();
        const auto line = line_of(*node);
        auto add = [&](std::string operation, const char* direction, std::vector<std::string> variables,
                       std::optional<std::string> target, Json details) {
            _operations.push_back({"FILE-IO", std::move(operation), direction, std::move(variables), std::move(target),
                                   line, std::move(details)});
        };
        auto detail = [](const char* key, const std::optional<std::string>& value) {
            Json details = Json::object();
            details[key] = optional_text(value);
            return details;
        };
        if (const auto* read = models::node_cast<st::IOReadStatement>(node)) {
            // READ F INTO W logs W, the item the program asked for; the record name is used only
            // without INTO.
            add("READ", INPUT, one_if_present(read->into_target, read->record_name), read->file_name,
                detail("access_mode", read->access_mode));
        } else if (const auto* write = models::node_cast<st::IOWriteStatement>(node)) {
            // The FROM item is the source of the data, so it takes the place of the record name.
            add("WRITE", OUTPUT, one_if_present(write->from_clause, write->record_name), write->file_name,
                detail("from_clause", write->from_clause));
        } else if (const auto* open = models::node_cast<st::IOOpenStatement>(node)) {
            // Each file with the mode of its own group: OPEN INPUT A I-O B logs B as I-O.
            for (const std::string& file : open->file_names) {
                const std::optional<std::string> own = detail::open_mode_of(*open, file);
                const std::string mode = present(own) ? *own : "UNKNOWN";
                add("OPEN " + mode, open_mode_direction(mode), {}, file, detail("open_mode", mode));
            }
        } else if (const auto* close = models::node_cast<st::IOCloseStatement>(node)) {
            // One operation per file, so CLOSE A B gives two.
            for (const std::string& file : close->file_names) add("CLOSE", BIDIRECTIONAL, {}, file, Json::object());
        } else if (const auto* rewrite = models::node_cast<st::IORewriteStatement>(node)) {
            add("REWRITE", OUTPUT, one_if_present(rewrite->record_name), rewrite->file_name, Json::object());
        } else if (const auto* del = models::node_cast<st::IODeleteStatement>(node)) {
            add("DELETE", OUTPUT, {}, del->file_name, Json::object());
        } else if (const auto* start = models::node_cast<st::IOStartStatement>(node)) {
            // START only positions the file, hence INPUT with no variables.
            add("START", INPUT, {}, start->file_name, detail("key_condition", start->key_condition));
        } else if (const auto* unlock = models::node_cast<st::IOUnlockStatement>(node)) {
            add("UNLOCK", BIDIRECTIONAL, {}, unlock->file_name, detail("record_scope", unlock->record_scope));
        } else if (const auto* cics = models::node_cast<st::ExecCicsStatement>(node)) {
            // A CICS file command reads its dataset INTO an item or writes one FROM an item.
            const auto access = detail::cics_file_access(*cics);
            // Other CICS commands touch no dataset and leave no entry here.
            if (!access) continue;
            // Any access other than READ is logged as OUTPUT and looks for its item under FROM.
            const bool reads = access->access == detail::DatasetAccess::READ;
            const std::string* item = cics->options.find(reads ? "INTO" : "FROM");
            const std::string* resp = cics->options.find("RESP");
            add("CICS " + cics->cics_command, reads ? INPUT : OUTPUT,
                item != nullptr && !item->empty() ? std::vector<std::string>{*item} : std::vector<std::string>{},
                access->dataset, detail("resp", resp ? std::optional<std::string>(*resp) : std::nullopt));
        }
    }
}

// The field names cross over here: the item an ACCEPT fills goes into the variables, while the
// operation's target is the source it reads from. ACCEPT D FROM DATE logs variable D and target
// DATE.
template <class List>
void Filetrace::_collect_console_io_operations(const List& statements) {
    for (const auto& statement : statements) {
        const models::ASTNode* node = statement.get();
        if (const auto* accept = models::node_cast<st::IOAcceptStatement>(node)) {
            Json details = Json::object();
            details["from_source"] = optional_text(accept->from_source);
            _operations.push_back({"CONSOLE-IO", "ACCEPT", INPUT, one_if_present(accept->target), accept->from_source,
                                   line_of(*node), std::move(details)});
        } else if (const auto* display = models::node_cast<st::DisplayStatement>(node)) {
            Json details = Json::object();
            details["output_device"] = optional_text(display->output_device);
            // All items of one DISPLAY share a single operation, unlike the parameters of a CALL.
            _operations.push_back({"CONSOLE-IO", "DISPLAY", OUTPUT, display->display_items, display->output_device,
                                   line_of(*node), std::move(details)});
        }
    }
}

}  // namespace ferrowick::analysis
