// IMS DL/I segment analysis in three passes: data items and their VALUE texts, the values
// MOVE statements carry forward, then one record per DL/I CALL.
#include "ferrowick/analysis/hierdbprobe.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ferrowick/analysis/programreads.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace detail::hierdbprobe {

namespace {

// The size test comes first: it keeps front() and back() off an empty view and stops a lone quote
// from serving as both opening and closing mark. The two ends must be the same character, so 'GU"
// does not count as enclosed.
bool enclosed_in_quotes(std::string_view s) {
    return s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front();
}

}  // namespace

// Only the outside is trimmed; blanks inside the quotes stay, so " 'GU  ' " gives "GU  ". A caller
// that wants the bare code trims once more, as _resolve_func_code does.
std::string _strip_quotes(std::string_view value) {
    std::string_view s = support::strip_view(value);
    if (enclosed_in_quotes(s)) s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Quotes are tested before the figurative constants, so the quoted text 'ZERO' stays the word ZERO
// while a bare ZERO becomes "0".
std::optional<std::string> _extract_literal(const std::optional<std::string>& source) {
    if (!source || source->empty()) return std::nullopt;
    const std::string_view s = support::strip_view(*source);
    if (enclosed_in_quotes(s)) return std::string(s.substr(1, s.size() - 2));
    const std::string up = support::upper(s);
    for (const auto& [name, value] : FIGURATIVE_CONSTANTS) {
        if (up == name) return std::string(value);
    }
    // Signs and the first decimal point are dropped for the digit test alone; the result keeps
    // them. "-1.50" is tested as "150" and returned as "-1.50", while "1.2.3" leaves "12.3" and is
    // refused.
    std::string_view digits = support::lstrip_view(s, "+-");
    std::string number(digits);
    if (const std::size_t point = number.find('.'); point != std::string::npos) number.erase(point, 1);
    if (support::is_digit_text(number)) return std::string(s);
    return std::nullopt;
}

}  // namespace detail::hierdbprobe

namespace {

using detail::hierdbprobe::_extract_literal;
using detail::hierdbprobe::_strip_quotes;

// The match is exact, so callers pass text already trimmed and upper-cased.
bool is_function_code(std::string_view code) {
    const auto& codes = detail::hierdbprobe::IMS_FUNCTION_CODES;
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The first eight characters, trailing white space removed.
std::string cut(std::string_view text) {
    // The cut precedes the trim because a short name is padded to eight: "PART    (KEY" becomes
    // "PART    " and then "PART", and "CUSTOMER(KEY" becomes "CUSTOMER".
    return std::string(support::rstrip_view(support::substr_cp(text, 0, detail::hierdbprobe::SSA_SEGMENT_NAME_LEN)));
}

// One value as it is, several sorted and joined with "/".
std::string join_values(const std::set<std::string>& values) { return support::join(values, "/"); }

// A VALUE text without the quote characters at its two ends.
std::string unquoted_value(std::string_view value) { return std::string(support::strip_view(value, "'\"")); }

std::optional<std::string> parameter_name(const models::statements::CallStatement& call, std::size_t index) {
    if (index >= call.using_parameters.size()) return std::nullopt;
    return call.using_parameters[index].name;
}

}  // namespace

// The result can be a joined entry such as "ORDERS/PARTS" when the first resolved SSA has several
// possible names.
std::optional<std::string> IMSDLICall::primary_segment() const {
    for (const auto& name : segment_names) {
        if (name && !name->empty()) return name;
    }
    return std::nullopt;
}

std::vector<IMSDLICall> Hierdbprobe::analyze(const models::CobolProgram& ast) {
    FERROWICK_PROFILE_FUNCTION();
    // Cleared before the early return too, so a reused object never resolves names with the values
    // of an earlier program.
    _fielddefs.clear();
    _variable_values.clear();
    _moved_values.clear();
    // The two whole-tree walks only serve the DL/I CALLs: a program with none skips them.
    const auto interface_calls = ast.get_ims_interface_calls();
    if (interface_calls.empty()) return {};
    // This order matters: the MOVE pass looks its sources up in the values that the VALUE clauses
    // have put in the map.
    _collect_fielddefs(ast);
    _track_move_statements(ast);
    return _build_dli_calls(interface_calls);
}

void Hierdbprobe::_collect_fielddefs(const models::ASTNode& node) {
    node.traverse_depth_first([this](const models::ASTNode& each) {
        const auto* item = models::node_cast<models::CobolDataItem>(&each);
        if (item == nullptr || item->name.empty()) return;
        std::string key = support::upper(item->name);
        // Items that share a name pool their VALUE texts here, while _fielddefs keeps just the
        // last one visited. This insert has to stay ahead of the next line, which moves the key
        // away.
        if (item->value_clause) _variable_values[key].insert(unquoted_value(*item->value_clause));
        _fielddefs[std::move(key)] = std::static_pointer_cast<const models::CobolDataItem>(item->shared_from_this());
    });
}

// One pass in tree order that only adds values, never replaces them, since the path taken at run
// time is unknown. With A VALUE 'GU', MOVE A TO B and then MOVE 'GN' TO A leave A with GN and GU
// but B with GU alone.
void Hierdbprobe::_track_move_statements(const models::ASTNode& node) {
    node.traverse_depth_first([this](const models::ASTNode& each) {
        const auto* move = models::node_cast<models::statements::MoveStatement>(&each);
        if (move == nullptr || !move->source || move->source->empty() || move->targets.empty()) return;
        const std::string source_key = support::upper(*move->source);
        if (auto found = _variable_values.find(source_key); found != _variable_values.end()) {
            // The source's values as they stand now: later MOVEs into it do not flow back.
            const std::set<std::string> values = found->second;
            // Inserting from the copy also covers a MOVE whose target is its own source, as
            // std::set does not allow a range insert from itself.
            for (const std::string& target : move->targets) {
                const std::string key = support::upper(target);
                _variable_values[key].insert(values.begin(), values.end());
                // Kept apart from the VALUE texts so that _resolve_ssa_segment can combine the
                // MOVEs to a field with that field's own VALUE.
                _moved_values[key].insert(values.begin(), values.end());
            }
            return;
        }
        // A source that is a data name with no known value yields nothing here, and its targets
        // stay as they were.
        if (auto literal = _extract_literal(move->source)) {
            for (const std::string& target : move->targets) {
                const std::string key = support::upper(target);
                _variable_values[key].insert(*literal);
                _moved_values[key].insert(*literal);
            }
        }
    });
}

std::vector<IMSDLICall> Hierdbprobe::_build_dli_calls(
    const std::vector<std::shared_ptr<models::statements::CobolStatement>>& interface_calls) const {
    namespace ims = detail::hierdbprobe;
    std::vector<IMSDLICall> calls;
    for (const auto& statement : interface_calls) {
        const auto* call = models::node_cast<models::statements::CallStatement>(statement.get());
        if (call == nullptr) continue;
        IMSDLICall record;
        record.location = call->location.value_or(models::SourceLocation(0, 0));
        record.interface = support::upper(_strip_quotes(call->called_program.value_or("")));
        record.function_code_var = parameter_name(*call, ims::PARAM_FUNC_CODE);
        record.function_code = _resolve_func_code(record.function_code_var);
        record.pcb_name = parameter_name(*call, ims::PARAM_PCB);
        record.io_area_name = parameter_name(*call, ims::PARAM_IO_AREA);
        // A CALL with five parameters gives two SSAs, from positions 3 and 4. Both lists grow
        // together, an unresolved segment as an absent entry, so index i means the same SSA in
        // each.
        for (std::size_t i = ims::PARAM_SSA_START; i < call->using_parameters.size(); ++i) {
            record.ssa_names.push_back(call->using_parameters[i].name);
            record.segment_names.push_back(_resolve_ssa_segment(record.ssa_names.back()));
        }
        calls.push_back(std::move(record));
    }
    return calls;
}

// Tries a quoted literal first, then a bare name that is itself a function code, then the values
// collected for the variable.
std::optional<std::string> Hierdbprobe::_resolve_func_code(const std::optional<std::string>& var_name) const {
    if (!var_name || var_name->empty()) return std::nullopt;
    const std::string_view trimmed = support::strip_view(*var_name);
    // Both sides are trimmed, so they differ only when quotes were removed. The literal 'gu  '
    // gives "GU"; a literal is accepted even if it is not a known code.
    if (const std::string unquoted = _strip_quotes(*var_name); unquoted != trimmed) {
        std::string code = support::upper(support::strip_view(unquoted));
        if (code.empty()) return std::nullopt;
        return code;
    }
    const std::string name = support::upper(trimmed);
    if (is_function_code(name)) return name;
    const auto found = _variable_values.find(name);
    if (found == _variable_values.end()) return std::nullopt;
    std::set<std::string> candidates;
    // Normalising first lets "GU  " and "gu" fall together as one candidate. Given GU, GN and a
    // blank value, the filter below leaves "GN/GU".
    for (const std::string& value : found->second) candidates.insert(support::upper(support::strip_view(value)));
    // Known codes win over other texts; with no known code every text stays.
    std::set<std::string> codes;
    for (const std::string& candidate : candidates) {
        if (is_function_code(candidate)) codes.insert(candidate);
    }
    const std::set<std::string>& chosen = codes.empty() ? candidates : codes;
    if (chosen.empty()) return std::nullopt;
    return join_values(chosen);
}

// Goes from the most specific source to the least: the first field of a group, the item's own
// VALUE, then the values collected under the name. A group whose first field yields nothing falls
// through to the later steps.
std::optional<std::string> Hierdbprobe::_resolve_ssa_segment(const std::string& ssa_var) const {
    if (ssa_var.empty()) return std::nullopt;
    const std::string key = support::upper(ssa_var);
    if (const auto item = _fielddefs.find(key); item != _fielddefs.end()) {
        const auto fields = item->second->data_children();
        if (!fields.empty()) {
            // An SSA group: its first field holds the segment name.
            const auto& name_field = fields.front();
            std::set<std::string> candidates;
            // The VALUE comes from this very field, not from the pooled map, so two groups with
            // equally named first fields keep their own VALUEs. MOVEs are known by name alone and
            // count for both.
            if (name_field->value_clause) {
                if (std::string name = cut(unquoted_value(*name_field->value_clause)); !name.empty()) {
                    candidates.insert(std::move(name));
                }
            }
            if (const auto moved = _moved_values.find(support::upper(name_field->name)); moved != _moved_values.end()) {
                for (const std::string& value : moved->second) {
                    // A moved SPACES is cut to an empty name and skipped, so clearing the field
                    // adds no segment.
                    if (std::string name = cut(value); !name.empty()) candidates.insert(std::move(name));
                }
            }
            if (!candidates.empty()) return join_values(candidates);
        }
        // An item with a VALUE is settled here by that text alone; the pooled values below serve
        // items without one and names that have no definition.
        if (item->second->value_clause) {
            std::string name = cut(unquoted_value(*item->second->value_clause));
            if (name.empty()) return std::nullopt;
            return name;
        }
    }
    if (const auto values = _variable_values.find(key); values != _variable_values.end()) {
        std::set<std::string> names;
        for (const std::string& value : values->second) {
            // Values that differ only after the eighth character, such as two search conditions on
            // one segment, fall together as one name.
            if (std::string name = cut(value); !name.empty()) names.insert(std::move(name));
        }
        if (!names.empty()) return join_values(names);
    }
    return std::nullopt;
}

// Works from the program alone and needs no earlier analyze().
std::vector<IMSEntryPoint> Hierdbprobe::get_entry_points(const models::CobolProgram& ast) const {
    std::vector<IMSEntryPoint> points;
    for (const auto& statement : detail::statements_of(ast)) {
        const auto* entry = models::node_cast<models::statements::EntryStatement>(statement.get());
        if (entry == nullptr) continue;
        // An ENTRY without a name becomes empty text and fails the comparison.
        std::string name = support::upper(entry->entry_name.value_or(""));
        if (name != "DLITCBL") continue;
        points.push_back({std::move(name), entry->using_parameters, entry->location});
    }
    return points;
}

// The set removes duplicates and sorts. A joined entry is not split: "ORDERS/PARTS" is listed as
// one name, beside a separate "PARTS" if another call has it.
std::vector<std::string> Hierdbprobe::get_all_segment_names(const std::vector<IMSDLICall>& results) const {
    std::set<std::string> names;
    for (const IMSDLICall& call : results) {
        for (const auto& name : call.segment_names) {
            if (name && !name->empty()) names.insert(*name);
        }
    }
    return {names.begin(), names.end()};
}

}  // namespace ferrowick::analysis
