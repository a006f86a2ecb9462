// CALL and LINKAGE correlation: every collection step covers the whole unit before the next
// begins, so a CALL is checked against an ENTRY before or after it, in any program of the unit.
#include "ferrowick/analysis/callargaudit.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "ferrowick/models/division.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/addressset.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

// A blank name comes out empty, which the collecting and checking steps treat as no name at all.
std::string normal_name(std::string_view name) { return support::strip(support::upper(name)); }

// The program and its nested programs, depth first, the program before those it contains;
// an explicit stack, so a long chain of nested programs cannot exhaust the call stack.
template <class Visit>
void each_program(const models::CobolProgram& root, Visit&& visit) {
    std::vector<const models::CobolProgram*> stack{&root};
    while (!stack.empty()) {
        const models::CobolProgram* program = stack.back();
        stack.pop_back();
        visit(*program);
        const auto& nested = program->contained_programs;
        // Pushed in reverse so that the first nested program is popped first. If A contains B and
        // C, and B contains D, the visits go A, B, D, C.
        for (auto it = nested.rbegin(); it != nested.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
}

// A metadata value's text form: texts as they are, anything else as its JSON text.
std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::string_view name(LinkageViolationKind kind) noexcept {
    // There is no default case, so a compiler can warn when a new kind is added without a name.
    // The empty text after the switch is reached only by a value outside the enumeration.
    switch (kind) {
        case LinkageViolationKind::TOO_MANY_ARGS:
            return "TOO_MANY_ARGS";
        case LinkageViolationKind::TOO_FEW_ARGS:
            return "TOO_FEW_ARGS";
        case LinkageViolationKind::VALUE_TO_LINKAGE:
            return "VALUE_TO_LINKAGE";
        case LinkageViolationKind::UNREFERENCED_LINKAGE:
            return "UNREFERENCED_LINKAGE";
        case LinkageViolationKind::UNKNOWN_ENTRY:
            return "UNKNOWN_ENTRY";
    }
    return "";
}

Json LinkageViolation::to_dict() const {
    Json out = Json::object();
    out["kind"] = std::string(name(kind));
    // Findings about an unreferenced item carry neither target nor location; both keys are still
    // written, as null.
    out["call_target"] = call_target ? Json(*call_target) : Json(nullptr);
    out["location"] = location ? location->to_dict() : Json(nullptr);
    out["message"] = message;
    return out;
}

Json LinkageReport::to_dict() const {
    Json out = Json::object();
    out["has_violations"] = has_violations();
    out["violation_count"] = violations.size();
    Json interfaces = Json::object();
    for (const auto& [entry, parameters] : entry_interfaces) interfaces[entry] = parameters;
    out["entry_interfaces"] = std::move(interfaces);
    out["linkage_items"] = linkage_items;
    Json list = Json::array();
    for (const LinkageViolation& violation : violations) list.push_back(violation.to_dict());
    out["violations"] = std::move(list);
    return out;
}

LinkageReport Callargaudit::check(const models::CobolProgram& ast) {
    FERROWICK_PROFILE_FUNCTION();
    // The members outlive a call, so without this reset a second check on the same object would
    // mix in the names and findings of the first program.
    _entry_interfaces = {};
    _linkage_items = {};
    _violations.clear();
    // The order is fixed. Marking ignores names that are not in the item map yet, so the items
    // must be collected before the USING lists are read, and unreferenced items can be told only
    // after the ENTRY statements and CALLs have been handled.
    _collect_linkage_items(ast);
    _collect_procedure_using(ast);
    _collect_entries_and_validate_calls(ast);
    _check_unreferenced_linkage();

    LinkageReport report;
    report.violations = _violations;
    report.entry_interfaces = _entry_interfaces;
    for (const auto& [item, referenced] : _linkage_items) report.linkage_items.push_back(item);
    // Sorted here so that the report does not depend on the order in which the map is walked.
    std::sort(report.linkage_items.begin(), report.linkage_items.end());
    return report;
}

void Callargaudit::_mark_referenced(std::string_view name_upper) {
    // find gives a pointer to the stored flag, or null for a name that is not a LINKAGE item, such
    // as a WORKING-STORAGE argument; those are ignored and never added.
    if (bool* flag = _linkage_items.find(name_upper)) *flag = true;
}

void Callargaudit::_collect_linkage_items(const models::CobolProgram& ast) {
    each_program(ast, [this](const models::CobolProgram& program) {
        const auto data = program.data_division();
        if (!data) return;
        for (const auto& element : data->sections()) {
            const auto* section = models::node_cast<models::CobolSection>(element.get());
            if (section == nullptr) continue;
            // A substring test on the upper-cased name, so both "LINKAGE" and "linkage section"
            // qualify. A section without a name is passed over.
            if (support::upper(section->section_name().value_or("")).find("LINKAGE") == std::string::npos) continue;
            for (const auto& item : section->fielddefs) {
                if (!item || item->level != 1) continue;
                // Items are keyed by name alone across the whole unit: two nested programs that
                // both declare LK-REC share one flag, and a reference in either counts for both.
                // Every flag is still false during this step, so setting a name again loses
                // nothing.
                if (std::string key = normal_name(item->name); !key.empty()) _linkage_items.set(std::move(key), false);
            }
        }
    });
}

void Callargaudit::_collect_procedure_using(const models::CobolProgram& ast) {
    each_program(ast, [this](const models::CobolProgram& program) {
        const auto procedure = program.procedure_division();
        if (!procedure) return;
        const Json parameters = procedure->get_metadata("using_parameters");
        // A program without a USING phrase gets no interface, so CALLs of it are not checked for
        // their argument count. An ENTRY without USING differs: it is recorded below with an empty
        // list.
        if (!parameters.is_array() || parameters.empty()) return;
        std::vector<std::string> names;
        for (const Json& parameter : parameters) names.push_back(text_of(parameter));
        // Marking has to come before the move of the list below. The names are upper-cased just
        // for the lookup; the interface keeps them as written, which the check does not mind
        // because it compares counts.
        for (const std::string& parameter : names) _mark_referenced(support::upper(parameter));
        _entry_interfaces.set(program.program_name.empty() ? "PROGRAM" : support::upper(program.program_name),
                              std::move(names));
    });
}

void Callargaudit::_collect_entries_and_validate_calls(const models::ASTNode& ast) {
    std::vector<const models::statements::EntryStatement*> entries;
    std::vector<const models::statements::CallStatement*> calls;
    // The whole tree in pre-order, each node once, but for the DATA divisions, which hold no
    // statements and most of a program's nodes.
    support::AddressSet seen;
    std::vector<const models::ASTNode*> stack{&ast};
    while (!stack.empty()) {
        const models::ASTNode* node = stack.back();
        stack.pop_back();
        // A node reachable by two paths is handled once; otherwise its CALL would be reported
        // twice.
        if (!seen.insert(node)) continue;
        if (const auto* entry = models::node_cast<models::statements::EntryStatement>(node)) {
            entries.push_back(entry);
        } else if (const auto* call = models::node_cast<models::statements::CallStatement>(node)) {
            calls.push_back(call);
        } else if (const auto* division = models::node_cast<models::CobolDivision>(node);
                   division && division->division_name() == models::name(models::Division::DATA)) {
            // Skips the push of the children, so nothing below a DATA division is visited. Other
            // divisions fall through and are searched.
            continue;
        }
        // Reverse order again, so that children are popped in source order and the CALL findings
        // come out in that order.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
    for (const models::statements::EntryStatement* entry : entries) {
        std::string key = normal_name(entry->entry_name.value_or(""));
        if (key.empty()) continue;
        std::vector<std::string> parameters;
        for (const std::string& parameter : entry->using_parameters) parameters.push_back(support::upper(parameter));
        for (const std::string& parameter : parameters) _mark_referenced(parameter);
        // An empty list is stored too, so a CALL passing one argument to an ENTRY without USING is
        // reported as TOO_MANY_ARGS. The names were marked above because the list is moved away
        // here.
        _entry_interfaces.set(std::move(key), std::move(parameters));
    }
    for (const models::statements::CallStatement* call : calls) _validate_call(*call);
}

void Callargaudit::_validate_call(const models::statements::CallStatement& stmt) {
    const std::string target = normal_name(stmt.called_program.value_or(""));
    if (target.empty() || stmt.is_dynamic) return;
    // Points into the interface map, which must not change while it is in use; the CALLs are
    // validated after the last interface has been stored.
    const std::vector<std::string>* declared = _entry_interfaces.find(target);
    if (declared == nullptr) return;
    const auto& arguments = stmt.using_parameters;
    const std::size_t declared_count = declared->size();
    const std::size_t call_count = arguments.size();
    // An entry declaring 2 parameters gives TOO_MANY_ARGS for a CALL with 3 and TOO_FEW_ARGS for
    // one with 1. A wrong count does not end the check: the arguments are still examined one by
    // one below.
    if (call_count != declared_count) {
        _violations.push_back(
            {call_count > declared_count ? LinkageViolationKind::TOO_MANY_ARGS : LinkageViolationKind::TOO_FEW_ARGS,
             target, stmt.location,
             "CALL '" + target + "' passes " + std::to_string(call_count) + " argument(s) but entry declares " +
                 std::to_string(declared_count)});
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        // An argument without a stated passing mode counts as not BY VALUE and is left alone.
        if (support::upper(argument.passing_mode.value_or("")) != "VALUE") continue;
        if (!_linkage_items.contains(support::upper(argument.name))) continue;
        _violations.push_back({LinkageViolationKind::VALUE_TO_LINKAGE, target, stmt.location,
                               "CALL '" + target + "' passes LINKAGE item '" + argument.name + "' BY VALUE (arg " +
                                   std::to_string(i + 1) + "); LINKAGE items must be passed BY REFERENCE"});
    }
    // Being passed BY VALUE counts as a reference as well, so an item reported above is not also
    // reported as unreferenced.
    for (const auto& argument : arguments) _mark_referenced(support::upper(argument.name));
}

void Callargaudit::_check_unreferenced_linkage() {
    for (const auto& [item, referenced] : _linkage_items) {
        if (referenced) continue;
        _violations.push_back(
            {LinkageViolationKind::UNREFERENCED_LINKAGE, std::nullopt, std::nullopt,
             "LINKAGE SECTION item '" + item + "' is declared but never referenced by any ENTRY or CALL USING clause"});
    }
}

}  // namespace ferrowick::analysis
