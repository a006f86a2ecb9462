/*
 * Turns the branch conditions and boundary touchpoints extracted from a COBOL program into test
 * scenarios, which carry field values and forced statuses. ScenarioPlanner::plan groups an arm's
 * conjuncts by field and solves the fields in order, so that a related field sees the value its
 * partner took; the arm then becomes a candidate or a missed outcome with a reason. Candidates are
 * sorted by source position and merged greedily, so the sort has to come first. Mode "all" appends
 * fixed families (empty input, error statuses, picture extremes) that stay outside merging and the
 * coverage counts. The JSON writers give the result as a tree or as streamed text.
 */
#include "ferrowick/generators/scenarios.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "ferrowick/analysis/domains.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/support/beside.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::generators::scenarios {

using analysis::BranchConstraints;
using data::FieldCategory;
using data::FieldSpec;

namespace {

Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Statuses, sequence constraints and reached touchpoints are all matched through this text, so
// READ and OPEN of one file stay apart: "READ:F" is not "OPEN:F".
std::string status_key(const analysis::BoundaryRef& ref) { return ref.category + ":" + ref.key; }

// Reads through `field`, which must not be null here. The name is the key under which constraints,
// witnesses and samples are stored.
const std::string& qualified_name_of(const FieldConstraint& c) { return c.field->spec.qualified_name; }

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Gives the operator as seen from the other side: A lt B says the same as B gt A. Operators such
// as eq read alike from both sides and come back unchanged.
std::string flipped(std::string_view op) {
    if (op == "lt") return "gt";
    if (op == "gt") return "lt";
    if (op == "le") return "ge";
    if (op == "ge") return "le";
    return std::string(op);
}

// The conjuncts grouped by field, fields in order of first appearance. A relation between two
// fields stands under both (under the second flipped), so that both are pinned together.
support::OrderedMap<std::vector<FieldConstraint>> group_by_field(const std::vector<FieldConstraint>& conjuncts) {
    support::OrderedMap<std::vector<FieldConstraint>> out;
    for (const auto& c : conjuncts) {
        // A list is created by its first push, so no group is ever empty; solve_in_order relies on
        // that when it takes the front of a list.
        out[qualified_name_of(c)].push_back(c);
        if (!c.other) continue;
        FieldConstraint mirror = c;
        mirror.field = c.other;
        mirror.other = c.field;
        mirror.op = flipped(c.op);
        // The touchpoint's status belongs to the original field. Left in place, it would make
        // solve_field give the partner field a status result as its value.
        mirror.status_of = nullptr;
        out[mirror.field->spec.qualified_name].push_back(std::move(mirror));
    }
    return out;
}

// What solving one arm gives. A set `reason` means that the arm failed, and both maps are then
// empty; otherwise there is a witness for each field and a full status for each status field's
// touchpoint.
struct ArmSolution {
    support::OrderedMap<std::string> witnesses;
    support::OrderedMap<std::string> statuses;
    std::optional<std::string> reason;
};

// Results a touchpoint really gives, tried in order before any other value that meets the
// conditions: file statuses, SQLCODEs, CICS RESP codes.
const std::vector<std::string>& usual_statuses(const analysis::BoundaryRef& ref) {
    static const std::vector<std::string> open = {"00", "35", "37", "39", "41", "30", "05", "97"};
    static const std::vector<std::string> close = {"00", "42", "30"};
    static const std::vector<std::string> read = {"00", "10", "23", "04", "46", "47", "30", "02", "21"};
    static const std::vector<std::string> write = {"00", "22", "24", "34", "48", "30", "21", "02"};
    static const std::vector<std::string> other = {"00", "23", "43", "49", "30", "22", "21"};
    static const std::vector<std::string> sql = {"0", "100", "-803", "-811", "-904", "-911", "-305", "-180"};
    static const std::vector<std::string> cics = {"0", "13", "12", "16", "22", "14", "15", "19", "20", "27", "70"};
    const std::string& c = ref.category;
    if (c == "SQL") return sql;
    if (c == "CICS") return cics;
    if (c == "OPEN") return open;
    if (c == "CLOSE") return close;
    if (c == "READ") return read;
    if (c == "WRITE" || c == "REWRITE") return write;
    return other;
}

// A status field's witness is a result its touchpoint gives (`status` set to it); a member of
// a status group gets its slice of that result.
analysis::SolveResult solve_field(const FieldConstraint& sample, const std::vector<FieldConstraint>& list, std::string& status,
                                  analysis::SolveMemo& memo) {
    if (sample.status_of) {
        // An absent or negative offset counts as 0 and a size below 1 as 1, so the casts to an
        // unsigned type cannot wrap.
        const auto at = static_cast<std::size_t>(std::max<std::int64_t>(0, sample.status_at.value_or(0)));
        const auto size = static_cast<std::size_t>(std::max<std::int64_t>(1, sample.field->spec.size));
        for (const auto& usual : usual_statuses(*sample.status_of)) {
            // A slice that starts past the end of this result does not exist, and substr would
            // throw for an offset beyond the length.
            if (sample.status_at && at >= usual.size()) continue;
            std::vector<FieldConstraint> with = list;
            // Pins the field to the result beside its own conditions. With the result "35", a
            // member at offset 1 of size 1 is pinned to "5", while a field that holds the whole
            // status is pinned to "35".
            with.push_back(FieldConstraint{sample.field, "eq", {sample.status_at ? usual.substr(at, size) : usual}, "usual-status"});
            auto result = memo.solve(sample.field->spec, with);
            if (std::holds_alternative<analysis::Witness>(result)) {
                // The whole result is handed back and not the slice, because the touchpoint has to
                // return "35" even where the witness is just "5".
                status = usual;
                return result;
            }
        }
        // A group member has no fallback: a slice found by free solving would not tell what the
        // whole status is. A field holding the full status goes on to the general solve below with
        // `status` left empty.
        if (sample.status_at) return analysis::Unsatisfiable{"no result of " + status_key(*sample.status_of) + " meets the condition"};
    }
    if (sample.field->spec.category == FieldCategory::FLOAT) {
        // The middle of a float's range is near 3.6E+75: a value of a few digits first, where
        // the conditions allow one.
        std::vector<FieldConstraint> modest = list;
        modest.push_back(FieldConstraint{sample.field, "ge", {"-9999"}, "modest-float"});
        modest.push_back(FieldConstraint{sample.field, "le", {"9999"}, "modest-float"});
        auto result = memo.solve(sample.field->spec, modest);
        if (std::holds_alternative<analysis::Witness>(result)) return result;
    }
    // The conditions alone decide here, for ordinary fields, for floats that need a value beyond
    // four digits, and for status fields that no usual result fits.
    return memo.solve(sample.field->spec, list);
}

// Each field is solved once, in order; a relation to another field is a relation to that
// field's witness once it has one (so the field solved second enforces it). The first
// unsatisfiable field ends the arm. A field that holds a touchpoint's status gives that
// touchpoint's result.
using FieldGroup = support::OrderedMap<std::vector<FieldConstraint>>::Entry;

ArmSolution solve_in_order(const std::vector<const FieldGroup*>& fields, analysis::SolveMemo& memo) {
    ArmSolution out;
    for (const auto* entry : fields) {
        const auto& [name, list] = *entry;
        // One constraint that knows the touchpoint is enough to treat the field as a status field,
        // so the first one found stands for the list.
        const auto status_at = std::find_if(list.begin(), list.end(), [](const FieldConstraint& c) { return c.status_of != nullptr; });
        const FieldConstraint* status = status_at == list.end() ? nullptr : &*status_at;
        // A field without relations is solved under its own list, uncopied.
        const bool relates = std::any_of(list.begin(), list.end(), [](const FieldConstraint& c) { return c.other != nullptr; });
        std::vector<FieldConstraint> pinned;
        if (relates) {
            for (const auto& c : list) {
                if (!c.other) {
                    // Constraints against literals are kept as they are.
                    pinned.push_back(c);
                } else if (const std::string* value = out.witnesses.find(c.other->spec.qualified_name)) {
                    // The relation becomes a comparison with a literal: if B already has the
                    // witness 5, A gt B is solved as A gt 5. If B has none yet, the relation is
                    // left out here, and its mirror in B's list enforces it when B's turn comes.
                    pinned.push_back(FieldConstraint{c.field, c.op, {*value}, c.origin});
                }
            }
        }
        std::string result_status;
        // The status constraint goes in as the sample even when it is a relation dropped from
        // `pinned`, so the field is still solved as a status field.
        auto result = solve_field(status ? *status : list.front(), relates ? pinned : list, result_status, memo);
        if (const auto* bad = std::get_if<analysis::Unsatisfiable>(&result)) {
            // Witnesses found so far are discarded, since a partial set would not reach the arm.
            // The field's name leads the reason.
            return {{}, {}, name + ": " + bad->reason};
        }
        const std::string& value = std::get<analysis::Witness>(result).value;
        out.witnesses[name] = value;
        // An empty `result_status` means that no usual result fitted and the general solve chose
        // the value; the witness itself is then what the touchpoint returns.
        if (status) out.statuses[status_key(*status->status_of)] = result_status.empty() ? value : result_status;
    }
    return out;
}

// The arm's conjuncts solved through their `groups` (group_by_field). With relations between
// fields, a first order that fails is tried backwards (the field that went first may have
// taken a value the other cannot meet: S9 > 9 with the first at 0).
ArmSolution _solve_arm(const std::vector<FieldConstraint>& conjuncts, const support::OrderedMap<std::vector<FieldConstraint>>& groups,
                       analysis::SolveMemo& memo) {
    // The pointers refer to entries of `groups`, which therefore must not change or be moved until
    // solving is over.
    std::vector<const FieldGroup*> fields;
    for (const auto& entry : groups) fields.push_back(&entry);
    ArmSolution out = solve_in_order(fields, memo);
    const bool related = std::any_of(conjuncts.begin(), conjuncts.end(), [](const FieldConstraint& c) { return c.other != nullptr; });
    // Order matters only through relations, so without them a second pass would fail in the same
    // way.
    if (!out.reason || !related) return out;
    // Just two orders are tried, forwards and backwards, so the cost stays at two passes however
    // many fields are related.
    std::reverse(fields.begin(), fields.end());
    ArmSolution backwards = solve_in_order(fields, memo);
    // When both orders fail, the reason from the first is reported, so that the message follows
    // the fields' order of appearance.
    if (backwards.reason) return out;
    // Witnesses in the fields' own order again.
    ArmSolution ordered{{}, std::move(backwards.statuses), std::nullopt};
    // `fields` is reversed by now, so walking it from the back gives the first order again. The
    // lookup cannot miss, because a pass without a reason has a witness for each field.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) ordered.witnesses[(*it)->first] = *backwards.witnesses.find((*it)->first);
    return ordered;
}

// The marker the extraction puts in the reasons of an ELSE, of WHEN clause n or of WHEN OTHER.
std::optional<std::string> missing_arm_marker(const std::string& base) {
    // Takes an id already stripped of its "#" suffix. "WHEN_3" gives "/WHEN#3"; "THEN" has no
    // marker, and the caller falls back to a general reason.
    if (base == "ELSE") return "/ELSE";
    if (base == "WHEN_OTHER") return "/OTHER:";
    if (base.starts_with("WHEN_") && base != "WHEN_OTHER") return "/WHEN#" + base.substr(base.find('_') + 1);
    return std::nullopt;
}

// Goes from the most to the least specific: a reason that carries this arm's marker, then the
// branch's first unsupported reason, then a fixed text.
std::string _reason_for_missing_arm(const BranchConstraints& branch, const std::string& arm_id) {
    if (auto marker = missing_arm_marker(detail::scenarios::_base_arm_id(arm_id))) {
        for (const auto& reason : branch.unsupported)
            if (reason.find(*marker) != std::string::npos) return reason;
    }
    if (!branch.unsupported.empty()) return branch.unsupported.front();
    return "no constraints extracted for this arm";
}

std::string _scenario_name(const BranchConstraints& branch, const std::string& arm_id, const BranchArm* matched) {
    // An absent and an empty procedure name are treated alike and shown as "?".
    const std::string proc = branch.parent_proc && !branch.parent_proc->empty() ? *branch.parent_proc : "?";
    // The line where the decision stands (in its copybook when it comes from one).
    const std::string line = !branch.line_label.empty() ? branch.line_label : branch.line ? std::to_string(*branch.line) : "?";
    const std::string base = detail::scenarios::_base_arm_id(arm_id);
    // The label from the flow graph wins where the arm was found there; the wordings below serve
    // arms without a matched node.
    if (matched) return proc + ": " + matched->label;
    if (base == "THEN") return proc + ": condition at line " + line + " is true";
    if (base == "ELSE") return proc + ": condition at line " + line + " is false";
    // Uses the full arm id, suffix included, so that two variants of one WHEN get different names.
    return proc + ": " + arm_id + " at line " + line;
}

// Status key to length; of two constraints on one boundary the later wins.
std::map<std::string, std::optional<std::int64_t>> _sequence_boundaries(const PlannedScenario& scenario) {
    // An ordered map with one entry per boundary, which lets _compatible compare two scenarios by
    // key. Constraints without a boundary are ignored.
    std::map<std::string, std::optional<std::int64_t>> out;
    for (const auto& s : scenario.sequence_constraints)
        if (s.boundary) out[status_key(*s.boundary)] = s.length;
    return out;
}

// Expects a pair that _compatible accepted: fields and statuses are then disjoint, so the
// assignments below overwrite nothing. The target keeps its own name, and its intent is rewritten
// later by name_merged_intent.
void absorb(PlannedScenario& target, PlannedScenario&& candidate) {
    for (auto& [name, list] : candidate.field_constraints) {
        auto& into = target.field_constraints[name];
        into.insert(into.end(), list.begin(), list.end());
    }
    for (const auto& [name, value] : candidate.witnesses) target.witnesses[name] = value;
    for (const auto& [key, value] : candidate.status_overrides) target.status_overrides[key] = value;
    target.sequence_constraints.insert(target.sequence_constraints.end(), candidate.sequence_constraints.begin(),
                                       candidate.sequence_constraints.end());
    // A candidate stands for exactly one arm when it arrives here, so its first key is its only
    // one.
    target.arm_keys.push_back(candidate.arm_keys.front());
}

// The intent of a scenario that absorbed others, written once its arms are all known.
void name_merged_intent(PlannedScenario& target) {
    target.intent = "targets " + std::to_string(target.arm_keys.size()) +
                    " branch arms: " + support::join(target.arm_keys, ", ");
}

// Greedy: each candidate with conjuncts joins the first open scenario with conjuncts that it
// is compatible with; a scenario without conjuncts never merges, in either direction. Open
// scenarios only gain fields, so for each field the run of scenarios (in opening order) that
// all hold it only grows: a pointer per field past that run skips them in amortised constant
// time, and the scan for the first compatible scenario starts at the furthest pointer of the
// candidate's fields.
}  // namespace

namespace detail::scenarios {

// Takes candidates in their final order, each with at least one arm key, and uses them up. The
// order decides the result, since a candidate joins the earliest scenario that fits. One outcome
// is given per candidate, in the same order.
MergeResult _merge_candidates(std::vector<std::pair<std::string, PlannedScenario>>&& candidates) {
    MergeResult out;
    std::vector<std::size_t> constrained;  // positions in out.scenarios of scenarios with conjuncts
    std::unordered_map<std::string, std::size_t> past_holders;  // field -> position in `constrained`
    std::unordered_set<std::size_t> absorbed;                   // positions in out.scenarios
    auto skip_holders = [&](const std::string& field) {
        // A field seen for the first time starts at position 0. The stored position stays valid
        // because `constrained` only grows at its end and scenarios do not lose fields.
        std::size_t& at = past_holders[field];
        while (at < constrained.size() && out.scenarios[constrained[at]].field_constraints.contains(field)) ++at;
        return at;
    };
    for (auto& [sort_key, candidate] : candidates) {
        // Copied, since the candidate is moved away before the outcome is written.
        const std::string arm_key = candidate.arm_keys.front();
        // The procedure is the text before the first "@": "P@x/THEN" gives "P". A key without "@"
        // is taken whole.
        const std::string proc = arm_key.substr(0, arm_key.find('@'));
        const std::optional<std::string> parent = proc.empty() ? std::nullopt : std::optional(proc);
        std::optional<std::size_t> target;
        if (!candidate.field_constraints.empty()) {
            std::size_t at = 0;
            // If A is held by constrained scenarios 0 and 1, and B by 0 alone, the positions are 2
            // and 1 and the scan starts at 2: each scenario before that holds A and would be
            // refused.
            for (const auto& [field, list] : candidate.field_constraints) at = std::max(at, skip_holders(field));
            for (; at < constrained.size(); ++at) {
                // The full check is still needed, as a scenario further on may hold one of the
                // fields after a gap, or clash over a status or a sequence length.
                if (detail::scenarios::_compatible(out.scenarios[constrained[at]], candidate)) {
                    target = constrained[at];
                    break;
                }
            }
        }
        if (!target) {
            // The size is read before the push, so it is the index the new scenario is about to
            // get. A scenario without conjuncts is not listed and so is never offered as a target.
            if (!candidate.field_constraints.empty()) constrained.push_back(out.scenarios.size());
            out.scenarios.push_back(std::move(candidate));
            out.outcomes.push_back({arm_key, parent, "targeted", std::nullopt, std::nullopt});
        } else {
            // This reference is good only because nothing is appended to `out.scenarios` in this
            // branch; a push could move the elements.
            PlannedScenario& into = out.scenarios[*target];
            absorb(into, std::move(candidate));
            absorbed.insert(*target);
            out.outcomes.push_back({arm_key, parent, "merged", into.name, std::nullopt});
        }
    }
    // The set has no fixed order, which does no harm, since each call rewrites just its own
    // scenario. Waiting until now builds the list of arms once and not after each merge.
    for (std::size_t at : absorbed) name_merged_intent(out.scenarios[at]);
    return out;
}

}  // namespace detail::scenarios

namespace {

constexpr std::string_view IN_FILE_CATEGORIES[] = {"READ"};

// A READ boundary gets a sequence of length 0, an SQL one the status "100". Other IN boundaries
// are passed over, and a report with neither kind gives no scenario at all.
std::optional<PlannedScenario> _empty_input_scenario(const BoundaryReport& report) {
    PlannedScenario out{.name = "empty input",
                        .intent = "every IN boundary is empty on its first read (EOF / SQLCODE 100)"};
    for (const auto& b : report.boundaries) {
        if (b.direction != "IN") continue;
        if (std::find(std::begin(IN_FILE_CATEGORIES), std::end(IN_FILE_CATEGORIES), b.ref.category) !=
            std::end(IN_FILE_CATEGORIES)) {
            out.sequence_constraints.push_back(
                {std::make_shared<const analysis::BoundaryRef>(b.ref), std::int64_t{0}, "empty-input-family"});
        } else if (b.ref.category == "SQL") {
            out.status_overrides[status_key(b.ref)] = "100";
        }
    }
    if (out.sequence_constraints.empty() && out.status_overrides.empty()) return std::nullopt;
    return out;
}

PlannedScenario status_scenario(std::string name, std::string intent, const analysis::BoundaryRef& ref,
                                std::string status) {
    PlannedScenario out{.name = std::move(name), .intent = std::move(intent)};
    out.status_overrides[status_key(ref)] = std::move(status);
    return out;
}

// One boundary can add several scenarios, one for each condition it meets. Each forces a single
// status, so the failures are tested apart from one another.
std::vector<PlannedScenario> _error_status_scenarios(const BoundaryReport& report) {
    std::vector<PlannedScenario> out;
    for (const auto& b : report.boundaries) {
        const std::string& c = b.ref.category;
        const std::string& k = b.ref.key;
        // A WRITE meets INVALID KEY on a duplicate key ("22"); READ, START, REWRITE and DELETE
        // on a record that is not there ("23").
        if (contains(b.handlers, "INVALID_KEY"))
            out.push_back(status_scenario("error status: " + c + " " + k + " INVALID KEY",
                                          c + " " + k + " fails with an INVALID KEY status the program declares a handler for",
                                          b.ref, c == "WRITE" ? "22" : "23"));
        if (c == "CALL" && contains(b.handlers, "ON_EXCEPTION"))
            out.push_back(status_scenario("error status: CALL " + k + " ON EXCEPTION",
                                          "CALL " + k + " returns a non-zero RETURN-CODE", b.ref, "12"));
        if (c == "OPEN" && b.status_field && !b.status_field->empty())
            out.push_back(status_scenario("error status: OPEN " + k + " not found",
                                          "OPEN " + k + " fails with FILE STATUS 35", b.ref, "35"));
    }
    return out;
}

bool is_numeric_category(FieldCategory category) {
    return category == FieldCategory::NUMERIC || category == FieldCategory::NUMERIC_EDITED ||
           category == FieldCategory::FLOAT;
}

// Only the field is taken from the sample. Its own condition is left out on purpose of the
// extremes: a field tested with gt 100 still gets its picture's minimum.
FieldConstraint _bound_constraint(const FieldConstraint& sample, const std::string& op, const std::string& value) {
    return FieldConstraint{sample.field, op, {value}, "boundary-values-family", false};
}

// Collects one sample per numeric field, in order of first appearance, then solves each field for
// its lowest and highest value. Status fields are skipped, as their values come from touchpoints.
std::vector<PlannedScenario> _boundary_value_scenarios(const ConstraintReport& report) {
    support::OrderedMap<const FieldConstraint*> samples;
    // Filled completely before `samples` takes addresses into it; a later push could reallocate
    // the vector and leave those pointers dangling.
    std::vector<FieldConstraint> others;  // the second fields of relations, as samples of their own
    for (const auto& branch : report.branches)
        for (const auto& [arm, conjuncts] : branch.arms)
            for (const auto& c : conjuncts)
                if (c.other) others.push_back(FieldConstraint{c.other, c.op, {}, c.origin});
    auto take = [&samples](const FieldConstraint& c) {
        if (c.field && !c.status_of && is_numeric_category(c.field->spec.category) && !samples.contains(qualified_name_of(c)))
            samples[qualified_name_of(c)] = &c;
    };
    // This second walk visits the conjuncts in the same order as the first, so the counter keeps
    // step with `others`. A change to one loop's order or condition has to be made in the other
    // too.
    std::size_t next_other = 0;
    for (const auto& branch : report.branches)
        for (const auto& [arm, conjuncts] : branch.arms)
            for (const auto& c : conjuncts) {
                take(c);
                if (c.other) take(others[next_other++]);
            }
    PlannedScenario low{.name = "boundary values: minimum",
                        .intent = "every constrained numeric field at its picture's minimum"};
    PlannedScenario high{.name = "boundary values: maximum",
                         .intent = "every constrained numeric field at its picture's maximum"};
    analysis::SolveMemo memo;  // fields of one PICTURE share their extremes
    for (const auto& [name, sample] : samples) {
        const FieldSpec& spec = sample->field->spec;
        const std::string ceiling = detail::scenarios::_picture_ceiling(spec);
        // With a ceiling of 999, a signed field goes from -999 to 999 and an unsigned one from 0
        // to 999.
        const std::string floor = spec.is_signed ? "-" + ceiling : "0";
        auto min = memo.solve(spec, {_bound_constraint(*sample, "eq", floor)});
        auto max = memo.solve(spec, {_bound_constraint(*sample, "eq", ceiling)});
        // A field whose extreme cannot be solved is left out of that scenario alone; the other
        // fields and the opposite extreme are kept.
        if (const auto* w = std::get_if<analysis::Witness>(&min)) low.witnesses[name] = w->value;
        if (const auto* w = std::get_if<analysis::Witness>(&max)) high.witnesses[name] = w->value;
    }
    std::vector<PlannedScenario> out;
    // Without a single numeric field both scenarios would be empty, and neither is added.
    if (!low.witnesses.empty()) out.push_back(std::move(low));
    if (!high.witnesses.empty()) out.push_back(std::move(high));
    return out;
}

// The touchpoints after the first decision whose run-ending arm the scenario's statuses take.
std::vector<std::string> unreached_touchpoints(const PlannedScenario& scenario, const ConstraintReport& report,
                                               const BoundaryReport& boundaries) {
    // A scenario that forces no status cannot take a run-ending arm through one, so it is answered
    // at once.
    if (scenario.status_overrides.empty()) return {};
    for (const auto& end : report.run_ends) {
        const std::string* status = end.boundary ? scenario.status_overrides.find(status_key(*end.boundary)) : nullptr;
        if (!status) continue;
        // True only when each conjunct holds for the forced status. An end without conjuncts
        // counts as taken, because all_of is true for an empty range.
        const bool taken = std::all_of(end.conjuncts.begin(), end.conjuncts.end(), [&](const FieldConstraint& c) {
            std::string value = *status;
            if (c.status_at) {
                // A member of a status group holds its bytes of the status.
                const auto at = static_cast<std::size_t>(std::max<std::int64_t>(0, *c.status_at));
                // The status is too short to have any bytes at this member's offset, so the
                // condition cannot hold.
                if (at >= value.size()) return false;
                // For the status "35", a member at offset 1 of size 1 is tested with "5".
                value = value.substr(at, static_cast<std::size_t>(std::max<std::int64_t>(1, c.field->spec.size)));
            } else if (c.field->spec.size != static_cast<std::int64_t>(support::code_point_count(value)) &&
                       c.field->spec.category != FieldCategory::NUMERIC) {
                // Outside NUMERIC fields the lengths must agree: "100" does not fit a field of two
                // characters. A NUMERIC field may be wider than the digits of its status.
                return false;
            }
            // Solving the condition together with an equality works as a test: "ne 00" beside "eq
            // 35" has a witness, so it holds for that status, while "eq 00" beside it has none.
            FieldConstraint pinned{c.field, "eq", {value}, c.origin};
            return std::holds_alternative<analysis::Witness>(analysis::solve(c.field->spec, {c, pinned}));
        });
        // The search goes on to the next run end; the first one that is taken decides the answer.
        if (!taken) continue;
        std::vector<std::string> out;
        for (const auto& b : boundaries.boundaries) {
            const std::string key = status_key(b.ref);
            // Leaves out what the run has already passed and lists a key once, even when several
            // boundaries share it. The list follows the order of the boundary report.
            if (!contains(end.reached, key) && !contains(out, key)) out.push_back(key);
        }
        return out;
    }
    return {};
}

}  // namespace

namespace detail::scenarios {

// Cuts at the first "#", so "WHEN_2#1" gives "WHEN_2". Without one, find returns npos and the
// whole id is kept.
std::string _base_arm_id(std::string_view arm_id) { return std::string(arm_id.substr(0, arm_id.find('#'))); }

// The keys have the form that _base_arm_id gives, so extracted arms can be looked up here. The
// values point into `branch_node`, which must outlive the map.
support::OrderedMap<const BranchArm*> _arm_type_map(const BranchNode& branch_node) {
    support::OrderedMap<const BranchArm*> out;
    int whens = 0;
    for (const auto& arm : branch_node.arms) {
        if (arm.arm_type == "THEN" || arm.arm_type == "ELSE" || arm.arm_type == "WHEN_OTHER") {
            out[arm.arm_type] = &arm;
        } else if (arm.arm_type == "WHEN") {
            // WHEN arms are numbered from 1 in their order in the node, and other arm types do not
            // advance the count.
            out["WHEN_" + std::to_string(++whens)] = &arm;
        }
    }
    return out;
}

std::string _sort_key(const BranchConstraints& branch, std::string_view arm_id) {
    return fmt::format(FMT_COMPILE("{:010d}:{:010d}:{}"), branch.line.value_or(0), branch.column.value_or(0), arm_id);
}

std::string _picture_ceiling(const FieldSpec& spec) {
    // A float's largest value kept to the digits a cell of it carries.
    if (spec.category == FieldCategory::FLOAT) {
        // Rounding down keeps the value at or below the largest one the field can hold; rounding
        // up could pass it.
        return data::largest_value(spec).rounded(static_cast<std::size_t>(data::float_digits(spec)), support::Rounding::FLOOR).to_scientific_string();
    }
    return data::largest_value(spec).to_plain_string();
}

// Deliberately strict: one shared field or status key is enough to refuse, even if both sides ask
// for the same value. This spares solving the combined conditions again.
bool _compatible(const PlannedScenario& existing, const PlannedScenario& candidate) {
    for (const auto& [name, list] : candidate.field_constraints)
        if (existing.field_constraints.contains(name)) return false;
    for (const auto& [key, status] : candidate.status_overrides)
        if (existing.status_overrides.contains(key)) return false;
    // A scenario whose statuses end the run early reaches no other arm.
    if (!existing.unreached.empty() || !candidate.unreached.empty()) return false;
    // Here a shared boundary is allowed, provided that both scenarios want the same length.
    const auto mine = _sequence_boundaries(existing);
    for (const auto& [key, length] : _sequence_boundaries(candidate)) {
        auto it = mine.find(key);
        if (it != mine.end() && it->second != length) return false;
    }
    return true;
}

// The order is fixed: empty input, error statuses, then minimum and maximum. `unreached` is still
// unset in what is returned, and plan fills it in afterwards.
std::vector<PlannedScenario> _fixed_families(const ConstraintReport& constraint_report,
                                             const BoundaryReport& boundary_report) {
    std::vector<PlannedScenario> out;
    if (auto empty = _empty_input_scenario(boundary_report)) out.push_back(std::move(*empty));
    for (auto& s : _error_status_scenarios(boundary_report)) out.push_back(std::move(s));
    for (auto& s : _boundary_value_scenarios(constraint_report)) out.push_back(std::move(s));
    return out;
}

}  // namespace detail::scenarios

Json ArmOutcome::to_dict() const {
    Json out = Json::object();
    out["arm_key"] = arm_key;
    // Absent optional values are written as null, so the object has the same keys for each
    // outcome.
    out["parent_proc"] = optional_text(parent_proc);
    out["status"] = status;
    out["merged_into"] = optional_text(merged_into);
    out["reason"] = optional_text(reason);
    return out;
}

// The counts are written as stored and not recomputed from `details`; plan has to set both.
Json ScenarioCoverage::to_dict() const {
    Json out = Json::object();
    out["total_arms"] = total_arms;
    out["targeted"] = targeted;
    out["merged"] = merged;
    out["missed"] = missed;
    Json list = Json::array();
    for (const auto& d : details) list.push_back(d.to_dict());
    out["details"] = std::move(list);
    return out;
}

// Has the same keys in the same order as write_json, so a change to one belongs in the other as
// well.
Json PlannedScenario::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["intent"] = intent;
    Json fields = Json::object();
    for (const auto& [field, list] : field_constraints) {
        Json items = Json::array();
        for (const auto& c : list) items.push_back(c.to_dict());
        fields[field] = std::move(items);
    }
    out["field_constraints"] = std::move(fields);
    Json w = Json::object();
    for (const auto& [field, value] : witnesses) w[field] = value;
    out["witnesses"] = std::move(w);
    Json seq = Json::array();
    for (const auto& s : sequence_constraints) seq.push_back(s.to_dict());
    out["sequence_constraints"] = std::move(seq);
    Json st = Json::object();
    for (const auto& [key, value] : status_overrides) st[key] = value;
    out["status_overrides"] = std::move(st);
    out["arm_keys"] = arm_keys;
    // The one key that may be absent: an empty list is left out, not written as [].
    if (!unreached.empty()) out["unreached"] = unreached;
    return out;
}

namespace {

// `{key: text, ...}` where `json` stands.
void write_texts(support::JsonTextWriter& json, const support::OrderedMap<std::string>& map) {
    json.open('{');
    for (const auto& [key, value] : map) {
        json.key(key);
        json.text(value);
    }
    json.close('}');
}

// `[text, ...]` where `json` stands.
void write_texts(support::JsonTextWriter& json, const std::vector<std::string>& list) {
    json.open('[');
    for (const auto& text : list) {
        json.item();
        json.text(text);
    }
    json.close(']');
}

}  // namespace

// Streams the members straight to the writer and builds no Json tree on the way. Keys are
// announced with key() inside objects and elements with item() inside arrays.
void PlannedScenario::write_json(support::JsonTextWriter& json) const {
    json.open('{');
    json.key("name");
    json.text(name);
    json.key("intent");
    json.text(intent);
    json.key("field_constraints");
    json.open('{');
    for (const auto& [field, list] : field_constraints) {
        json.key(field);
        json.open('[');
        for (const auto& c : list) {
            json.item();
            c.write_json(json);
        }
        json.close(']');
    }
    json.close('}');
    json.key("witnesses");
    write_texts(json, witnesses);
    json.key("sequence_constraints");
    json.open('[');
    for (const auto& c : sequence_constraints) {
        json.item();
        c.write_json(json);
    }
    json.close(']');
    json.key("status_overrides");
    write_texts(json, status_overrides);
    json.key("arm_keys");
    write_texts(json, arm_keys);
    if (!unreached.empty()) {
        json.key("unreached");
        write_texts(json, unreached);
    }
    json.close('}');
}

Json ScenarioPlan::to_dict() const {
    Json out = Json::object();
    Json list = Json::array();
    for (const auto& s : scenarios) list.push_back(s.to_dict());
    out["scenarios"] = std::move(list);
    out["coverage"] = coverage.to_dict();
    return out;
}

// The result does not depend on the number of threads: runs of branches are joined in branch order
// before the stable sort. Any mode other than "all" gives scenarios for the arms alone.
ScenarioPlan ScenarioPlanner::plan(const ConstraintReport& constraint_report, const RoutegraphReport& flow_report,
                                   const BoundaryReport& boundary_report, std::string_view mode) const {
    FERROWICK_PROFILE_FUNCTION();
    using detail::scenarios::_base_arm_id;
    // Links a branch of the constraint report to its flow node by line and column, as the two
    // reports are matched by nothing else here. Of two nodes at one place the later wins. The
    // pointers refer into `flow_report`.
    std::map<std::pair<std::int64_t, std::int64_t>, const BranchNode*> nodes_by_loc;
    for (const auto& node : flow_report.branch_nodes) nodes_by_loc[{node.location.line, node.location.column}] = &node;
    // Names are stored in upper case and looked up in upper case, so the match ignores case.
    std::set<std::string> unreachable;
    for (const auto& name : flow_report.unreachable_nodes) unreachable.insert(support::upper(name));

    // Mode "all"'s fixed families read only the reports: made beside the arms' solving.
    auto families = support::beside(
        [&] {
            std::vector<PlannedScenario> made;
            if (mode != "all") return made;
            made = detail::scenarios::_fixed_families(constraint_report, boundary_report);
            // Done here because _fixed_families does not work out which touchpoints a forced
            // status cuts off.
            for (auto& s : made) s.unreached = unreached_touchpoints(s, constraint_report, boundary_report);
            return made;
        },
        threads == 1 || mode != "all");

    // The branches' arms are solved in runs of branches, beside one another when there are
    // enough of them; each run keeps its own solve memo (a memo gives what solving again would)
    // and the runs' outcomes and candidates are joined in branch order.
    struct Planned {
        // Holds just the missed arms at first; targeted and merged ones are known only after the
        // merge.
        std::vector<ArmOutcome> details;
        std::vector<std::pair<std::string, PlannedScenario>> candidates;
    };
    // Handles branches from `first` up to but not including `last`. Several calls may run at once,
    // so the lambda only looks things up in the captured maps and reports and keeps what it
    // changes in locals.
    const auto plan_branches = [&](std::size_t first, std::size_t last) {
        Planned made;
        std::vector<ArmOutcome>& details = made.details;
        std::vector<std::pair<std::string, PlannedScenario>>& candidates = made.candidates;
        analysis::SolveMemo memo;
        for (std::size_t at = first; at < last; ++at) {
            const auto& branch = constraint_report.branches[at];
            const BranchNode* node = nullptr;
            // Without both coordinates the branch stays without a node: its scenarios get no
            // labels, and no missing arms can be reported for it.
            if (branch.line && branch.column) {
                auto it = nodes_by_loc.find({*branch.line, *branch.column});
                if (it != nodes_by_loc.end()) node = it->second;
            }
            const auto arm_map = node ? detail::scenarios::_arm_type_map(*node) : support::OrderedMap<const BranchArm*>{};
            const bool is_unreachable =
                branch.parent_proc && !branch.parent_proc->empty() && unreachable.contains(support::upper(*branch.parent_proc));
            std::vector<const std::pair<std::string, std::vector<FieldConstraint>>*> arms;
            for (const auto& arm : branch.arms) arms.push_back(&arm);
            // Arm ids are ordered as text, so "WHEN_10" stands before "WHEN_2". Sorting pointers
            // leaves the report untouched and copies no conjuncts.
            std::stable_sort(arms.begin(), arms.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
            std::set<std::string> present_bases;
            for (const auto* arm : arms) {
                const std::string& arm_id = arm->first;
                const std::string base = _base_arm_id(arm_id);
                // Recorded before the checks below, so that an arm missed as unreachable or
                // unsatisfiable is not listed a second time as missing.
                present_bases.insert(base);
                const std::string arm_key = branch.branch_id + "/" + arm_id;
                if (is_unreachable) {
                    details.push_back({arm_key, branch.parent_proc, "missed", std::nullopt, "unreachable"});
                    continue;
                }
                auto groups = group_by_field(arm->second);
                // An arm without conjuncts succeeds here with no witnesses. It becomes a scenario
                // of its own, which the merge leaves alone.
                auto solution = _solve_arm(arm->second, groups, memo);
                if (solution.reason) {
                    details.push_back({arm_key, branch.parent_proc, "missed", std::nullopt, "unsatisfiable: " + *solution.reason});
                    continue;
                }
                // A null result means that the flow graph has no such arm, and the name is then
                // built from the line.
                const BranchArm* const* matched = arm_map.find(base);
                PlannedScenario scenario{.name = _scenario_name(branch, arm_id, matched ? *matched : nullptr),
                                         .intent = "targets branch arm " + arm_key,
                                         .field_constraints = std::move(groups),
                                         .witnesses = std::move(solution.witnesses),
                                         .status_overrides = std::move(solution.statuses)};
                scenario.arm_keys.push_back(arm_key);
                // Has to follow the construction above, since the answer rests on the scenario's
                // status overrides. A scenario with unreached touchpoints is refused by
                // _compatible and so stays on its own.
                scenario.unreached = unreached_touchpoints(scenario, constraint_report, boundary_report);
                candidates.emplace_back(detail::scenarios::_sort_key(branch, arm_id), std::move(scenario));
            }
            // std::set iterates in ascending text order.
            std::set<std::string> missing;
            // These arms stand in the flow graph, but the extraction gave no entry for them. They
            // are reported as missed so that the coverage total includes them.
            for (const auto& [base, flow_arm] : arm_map)
                if (!present_bases.contains(base)) missing.insert(base);
            for (const auto& base : missing) {
                details.push_back({branch.branch_id + "/" + base, branch.parent_proc, "missed", std::nullopt,
                                   is_unreachable ? std::string("unreachable") : _reason_for_missing_arm(branch, base)});
            }
        }
        return made;
    };
    constexpr std::size_t MIN_RUN = 64, MAX_RUNS = 4;
    const std::size_t count = constraint_report.branches.size();
    const std::size_t wanted = threads == 0 ? MAX_RUNS : threads;
    // 200 branches with `threads` at 0 give min(4, 200 / 64) = 3 runs. With 50 branches the
    // quotient is 0, and the clamp raises it to a single run.
    const std::size_t runs = std::clamp<std::size_t>(std::min(wanted, count / MIN_RUN), 1, MAX_RUNS);
    std::vector<std::future<Planned>> others;
    for (std::size_t r = 1; r < runs; ++r) {
        // Neighbouring runs share the same bound formula, so there is no gap and no overlap: 200
        // branches in 3 runs are split at 66 and 133. `r` is captured by value, because the loop
        // changes it while a run may still be going.
        others.push_back(support::beside([&, r] { return plan_branches(r * count / runs, (r + 1) * count / runs); }));
    }
    // The first run is done by the calling thread itself while the others are under way.
    Planned joined = plan_branches(0, count / runs);
    std::vector<ArmOutcome> details = std::move(joined.details);
    std::vector<std::pair<std::string, PlannedScenario>> candidates = std::move(joined.candidates);
    for (auto& run : others) {
        // Waits for the run, and an exception thrown inside it comes out here. Taking the runs in
        // the order they were started keeps the branch order.
        Planned made = run.get();
        details.insert(details.end(), std::make_move_iterator(made.details.begin()),
                       std::make_move_iterator(made.details.end()));
        candidates.insert(candidates.end(), std::make_move_iterator(made.candidates.begin()),
                          std::make_move_iterator(made.candidates.end()));
    }
    // Sorted through their positions, so that each candidate is moved once and not at every
    // step of the sort; the unsorted list is gone before the merge.
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stability matters for equal keys: such candidates keep their branch order, and the greedy
    // merge then gives the same scenarios each time.
    std::stable_sort(order.begin(), order.end(),
                     [&candidates](std::size_t a, std::size_t b) { return candidates[a].first < candidates[b].first; });
    std::vector<std::pair<std::string, PlannedScenario>> sorted;
    sorted.reserve(candidates.size());
    for (const std::size_t at : order) sorted.push_back(std::move(candidates[at]));
    candidates = std::move(sorted);
    order = {};
    auto merged = detail::scenarios::_merge_candidates(std::move(candidates));
    // The missed arms therefore come first in the details, followed by the targeted and merged
    // ones in source order.
    details.insert(details.end(), merged.outcomes.begin(), merged.outcomes.end());

    ScenarioPlan out;
    out.scenarios = std::move(merged.scenarios);
    // The families are added after the merge, so they neither absorb arms nor join other
    // scenarios, and they have no entry in the coverage details.
    for (auto& s : families.get()) out.scenarios.push_back(std::move(s));
    // Counts arm ids and not base arms, so "WHEN_2#1" and "WHEN_2#2" are two arms in the total.
    out.coverage.total_arms = static_cast<std::int64_t>(details.size());
    for (const auto& d : details) {
        if (d.status == "targeted") ++out.coverage.targeted;
        else if (d.status == "merged") ++out.coverage.merged;
        else if (d.status == "missed") ++out.coverage.missed;
    }
    out.coverage.details = std::move(details);
    return out;
}

}  // namespace ferrowick::generators::scenarios
