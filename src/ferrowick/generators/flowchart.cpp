// Mermaid and DOT flowcharts. Each document is written into one buffer, line by line.
#include "ferrowick/generators/flowchart.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ferrowick/support/text.h"

namespace ferrowick::generators {

namespace detail::flowchart {

namespace {

// Exact, case-sensitive linear search. The tables it serves hold at most 15 entries and are known
// at compile time, so nothing is allocated and the edge type tests built on it can be noexcept.
template <std::size_t N>
bool in(const std::array<std::string_view, N>& set, std::string_view value) noexcept {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Edge types that show a label of their own when labels are on. PERFORM, FALL_THROUGH and the
// edges into a branch are left out on purpose of type_label, which then gives them nothing, or an
// UNTIL text for a conditional PERFORM. Keep the array size equal to the entry count: spare slots
// would be empty views and match an empty type.
constexpr std::array<std::string_view, 15> VERBOSE_EDGE_TYPES = {
    "GOTO",
    "GOTO_DEPENDING",
    "CALL",
    "CALL_DYNAMIC",
    "SORT_INPUT_PROCEDURE",
    "SORT_INPUT_PROCEDURE_THRU",
    "SORT_OUTPUT_PROCEDURE",
    "SORT_OUTPUT_PROCEDURE_THRU",
    "MERGE_OUTPUT_PROCEDURE",
    "MERGE_OUTPUT_PROCEDURE_THRU",
    "ALTER",
    "IF_THEN",
    "IF_ELSE",
    "EVALUATE_WHEN",
    "EVALUATE_WHEN_OTHER",
};

// SORT and MERGE procedures count as performed ones, so their edges take part in recursion
// colouring, in links to missing procedures and in the stacking of large charts just as a plain
// PERFORM does.
constexpr std::array<std::string_view, 8> PERFORM_EDGE_TYPE_VALUES = {
    "PERFORM",
    "PERFORM_THRU",
    "SORT_INPUT_PROCEDURE",
    "SORT_INPUT_PROCEDURE_THRU",
    "SORT_OUTPUT_PROCEDURE",
    "SORT_OUTPUT_PROCEDURE_THRU",
    "MERGE_OUTPUT_PROCEDURE",
    "MERGE_OUTPUT_PROCEDURE_THRU",
};

// ALTER is grouped with the jumps, so it gets the heavy arrow in Mermaid, and the wider pen and
// the jump colour in DOT.
constexpr std::array<std::string_view, 3> GOTO_EDGE_TYPE_VALUES = {"GOTO", "GOTO_DEPENDING", "ALTER"};

struct Label {
    std::string_view edge_type;
    std::string_view label;
};

constexpr Label SHORT_EDGE_LABELS[] = {
    {"PERFORM", "PERFORM"},
    {"PERFORM_THRU", "PERFORM THRU"},
    {"GOTO", "GO TO"},
    {"GOTO_DEPENDING", "GO TO ... DEPENDING"},
    {"CALL", "CALL"},
    {"CALL_DYNAMIC", "CALL (dynamic)"},
    {"SORT_INPUT_PROCEDURE", "SORT INPUT"},
    {"SORT_INPUT_PROCEDURE_THRU", "SORT INPUT THRU"},
    {"SORT_OUTPUT_PROCEDURE", "SORT OUTPUT"},
    {"SORT_OUTPUT_PROCEDURE_THRU", "SORT OUTPUT THRU"},
    {"MERGE_OUTPUT_PROCEDURE", "MERGE OUTPUT"},
    {"MERGE_OUTPUT_PROCEDURE_THRU", "MERGE OUTPUT THRU"},
    {"ALTER", "ALTER"},
    {"FALL_THROUGH", "fall-through"},
    {"IF_BRANCH", "IF"},
    {"IF_THEN", "THEN"},
    {"IF_ELSE", "ELSE"},
    {"EVALUATE_BRANCH", "EVALUATE"},
    {"EVALUATE_WHEN", "WHEN"},
    {"EVALUATE_WHEN_OTHER", "WHEN OTHER"},
};

struct RoleColors {
    std::string_view role;
    std::string_view fill;
    std::string_view font;
};

// The "default" row must stay last, because colors_of falls back to the last row by position and
// not by name.
constexpr RoleColors DOT_COLORS[] = {
    {"entry", "#2d6a4f", "white"},         {"exit", "#c1121f", "white"},     {"unreachable", "#adb5bd", "#333333"},
    {"external", "#6a0dad", "white"},      {"branch", "#ffd60a", "#333333"}, {"arm", "#caf0f8", "#333333"},
    {"handler", "#fde2e4", "#333333"},     {"default", "#e9ecef", "#212529"},
};

// Returns a reference into the constant table, so the views taken from it by dot_color and
// dot_font_color stay valid for the life of the program.
const RoleColors& colors_of(std::string_view role) noexcept {
    for (const RoleColors& colors : DOT_COLORS) {
        if (colors.role == role) return colors;
    }
    return DOT_COLORS[std::size(DOT_COLORS) - 1];
}

// The sanitised id compared without regard to case (ids are ASCII).
template <std::size_t N>
bool is_word(const std::array<std::string_view, N>& words, std::string_view id) {
    // Both sides are folded, since the word tables hold mixed-case entries such as "classDef". An
    // id of "END" or "ClassDef" therefore counts as a word, while "END_1" does not, as the whole
    // id is compared.
    const std::string upper = support::ascii_upper(id);
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return support::ascii_upper(word) == upper;
    });
}

constexpr std::array<std::string_view, 9> MERMAID_WORDS = {"end",   "graph",    "subgraph",  "style",    "class",
                                                           "classDef", "click", "linkStyle", "direction"};
constexpr std::array<std::string_view, 6> DOT_KEYWORDS = {"node", "edge", "graph", "digraph", "subgraph", "strict"};

// A string is taken as its bare content, because dump() would put JSON quotes around it. Other
// values are written as JSON text, so the number 12 becomes "12".
std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Absent, null and "" count as empty. Other values, including 0, false and an empty array, count
// as present.
bool non_empty(const Json* value) {
    return value != nullptr && !value->is_null() && !(value->is_string() && value->get<std::string>().empty());
}

}  // namespace

bool is_verbose_edge_type(std::string_view etype) noexcept { return in(VERBOSE_EDGE_TYPES, etype); }
bool is_perform_edge_type(std::string_view etype) noexcept { return in(PERFORM_EDGE_TYPE_VALUES, etype); }
bool is_goto_edge_type(std::string_view etype) noexcept { return in(GOTO_EDGE_TYPE_VALUES, etype); }

std::string_view dot_color(std::string_view role) noexcept { return colors_of(role).fill; }
std::string_view dot_font_color(std::string_view role) noexcept { return colors_of(role).font; }

// "program" wins over "target", but a null or empty "program" does not block the second key:
// {"program": "", "target": "SUB1"} gives "SUB1". An entry that is not an object, or has neither
// value, gives an empty string, which external_targets drops.
std::string _external_call_target(const Json& ext) {
    const Json* chosen = nullptr;
    if (ext.is_object()) {
        for (const char* key : {"program", "target"}) {
            const auto it = ext.find(key);
            if (it != ext.end() && non_empty(&*it)) {
                chosen = &*it;
                break;
            }
        }
    }
    return chosen == nullptr ? std::string() : support::upper(text_of(*chosen));
}

// Labels are written between double quotes, so a double quote inside one would end it early and is
// turned into a single quote. Angle brackets become Mermaid entity codes so that they are not read
// as HTML: A < "X" becomes A #lt; 'X'.
std::string _escape_mermaid_label(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '"') {
            out += '\'';
        } else if (c == '<') {
            out += "#lt;";
        } else if (c == '>') {
            out += "#gt;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string _arm_summary_label(const BranchArm& arm) {
    return arm.summary && !arm.summary->empty() ? *arm.summary : arm.label;
}

// An arm without statements can still matter when it has nested call targets, so both must be
// empty. Arms of other branch types are kept even when they are empty. Both generators skip the
// arm's node and remember its id, so that drawn_target can drop the edge to it.
bool _is_empty_if_arm(std::string_view branch_type, const BranchArm& arm) {
    return branch_type == "IF" && arm.statement_count == 0 && arm.nested_call_targets.empty();
}

// Works by code point and not by byte, so a multi-byte character becomes one underscore. X-Y gives
// X_Y, 100-MAIN gives N_100_MAIN and an empty name gives N_UNKNOWN. Different names can give the
// same id, which is why procedures get theirs through ProcedureIds.
std::string _sanitize_id(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        // next_code_point moves pos forward itself, so the loop header has no increment.
        const char32_t c = support::next_code_point(name, pos);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        out += keep ? static_cast<char>(c) : '_';
    }
    if (!out.empty() && out[0] >= '0' && out[0] <= '9') out.insert(0, "N_");
    return out.empty() ? "N_UNKNOWN" : out;
}

// Finds an id for a terminal node that no procedure holds. With procedures MAIN and MAIN-EXIT,
// MAIN_EXIT is taken and the terminal of MAIN becomes MAIN_FLOWEXIT; if that is taken too,
// MAIN_FLOWEXIT_2 follows. The set is finite, so the last loop ends. `nid` and the set must be in
// the same form: both after mermaid_id for Mermaid, both unquoted for DOT.
std::string _unique_exit_id(const std::string& nid, const std::unordered_set<std::string>& paragraph_ids) {
    for (const char* suffix : {"_EXIT", "_FLOWEXIT"}) {
        std::string candidate = nid + suffix;
        if (!paragraph_ids.contains(candidate)) return candidate;
    }
    for (std::size_t n = 2;; ++n) {
        std::string candidate = nid + "_FLOWEXIT_" + std::to_string(n);
        if (!paragraph_ids.contains(candidate)) return candidate;
    }
}

// Turns each recursion cycle into its caller and callee pairs. The pairs hold names as the report
// writes them, not sanitised ids, because the generators look them up with an edge's raw source
// and target.
std::set<std::pair<std::string, std::string>> _recursion_pairs(const RoutegraphReport& report) {
    std::set<std::pair<std::string, std::string>> pairs;
    for (const Json& cycle : report.cycle_details) {
        if (!cycle.is_object()) continue;
        const auto kind = cycle.find("kind");
        if (kind == cycle.end() || *kind != "PERFORM_RECURSION") continue;
        const auto found = cycle.find("nodes");
        if (found == cycle.end() || !found->is_array()) continue;
        const Json& nodes = *found;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // The modulo closes the ring: nodes A, B, C give (A,B), (B,C) and (C,A), and a single
            // node A gives (A,A), a procedure performing itself. With no nodes the loop body does
            // not run, so there is no division by zero.
            pairs.emplace(text_of(nodes[i]), text_of(nodes[(i + 1) % nodes.size()]));
        }
    }
    return pairs;
}

// A type without a row in the table is shown under its own name, so a new edge type still gets a
// readable label.
std::string _short_edge_label(std::string_view edge_type) {
    for (const Label& entry : SHORT_EDGE_LABELS) {
        if (entry.edge_type == edge_type) return std::string(entry.label);
    }
    return std::string(edge_type);
}

// Mermaid reads words such as "end" as syntax even where an id is expected, so END is written as
// N_END. A node's declaration, its class line and its links must all pass through here, or they
// would speak of two different nodes.
std::string mermaid_id(std::string_view sanitized) {
    return is_word(MERMAID_WORDS, sanitized) ? "N_" + std::string(sanitized) : std::string(sanitized);
}

// DOT accepts a keyword as an id once it is quoted, so the name itself can stay. Quoting has to be
// the last step: a suffix such as "_EXIT" belongs inside the quotes and must be added before the
// call.
std::string dot_id(std::string_view sanitized) {
    return is_word(DOT_KEYWORDS, sanitized) ? "\"" + std::string(sanitized) + "\"" : std::string(sanitized);
}

}  // namespace detail::flowchart

namespace {

using namespace detail::flowchart;

// The document's lines, joined by LF without one after the last.
class Lines {
public:
    void add(std::string_view line) {
        // The separator depends on a flag and not on whether the text is empty, so an empty first
        // line would still be followed by its line feed.
        if (any_) text_ += '\n';
        any_ = true;
        text_ += line;
    }
    // Moves the buffer out, so it belongs at the very end of a document, after the last add.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool any_ = false;
};

std::string etype_of(const FlowEdge& edge) { return std::string(edge.edge_type.value()); }

bool ends_with_thru(std::string_view etype) { return etype.ends_with("_THRU"); }

bool is_call(std::string_view etype) { return etype == "CALL" || etype == "CALL_DYNAMIC"; }

// A procedure or arm with a terminating statement of its own, drawn as a terminal behind it.
template <class Holder>
bool has_terminal(const Holder& holder) {
    // Both the kind and the location are required, because terminal_text dereferences the two
    // without a test of its own. Call that one after this has returned true.
    return holder.exit_statement_kind && !holder.exit_statement_kind->empty() && holder.exit_statement_location;
}

template <class Holder>
std::string terminal_text(const Holder& holder) {
    return *holder.exit_statement_kind + " @ " + holder.exit_statement_location->line_label();
}

// The procedures that statements name but the program lacks, drawn as nodes of their own.
std::set<std::string> missing_of(const RoutegraphReport& report) {
    // An ordered set collapses repeated names and makes the missing nodes come out in the same
    // order on each run.
    std::set<std::string> names;
    for (const Json& missing : report.missing_procedures) {
        if (missing.is_object() && missing.contains("name") && missing["name"].is_string()) {
            names.insert(missing["name"].get<std::string>());
        }
    }
    return names;
}

// The prefix goes before the sanitised name, so 100-X becomes MISSING_N_100_X. It keeps the node
// apart from the branch, arm and procedure ids built from the bare name.
std::string missing_id(const std::string& name) { return "MISSING_" + _sanitize_id(name); }

// The sanitised ids of one report's procedures, unique in the document: a procedure whose id
// a branch, an arm or an earlier procedure already takes (B1 and IF B1, X-Y and X_Y) gets
// "_2", "_3", ... after it. Branch and arm ids stay as they are.
class ProcedureIds {
public:
    explicit ProcedureIds(const RoutegraphReport& report) {
        // Branches and arms are entered first because their ids are fixed; the procedures then
        // make way for them. The order of report.nodes decides which of two clashing procedures
        // keeps the plain id.
        std::unordered_set<std::string> taken;
        for (const auto& branch : report.branch_nodes) {
            taken.insert(_sanitize_id(branch.node_id));
            for (const BranchArm& arm : branch.arms) {
                taken.insert(_sanitize_id(arm.arm_id));
                // Kept raw, unlike the entries of `taken`, since is_arm is asked with an edge's
                // source as the report writes it.
                arm_ids_.insert(arm.arm_id);
            }
        }
        for (const FlowNode& node : report.nodes) {
            const std::string base = _sanitize_id(node.name);
            std::string id = base;
            // With X-Y listed before X_Y, the first gets X_Y and the second X_Y_2. A suffixed id
            // that is itself taken is passed over too, because the loop tests each candidate.
            for (std::size_t n = 2; taken.contains(id); ++n) id = base + "_" + std::to_string(n);
            taken.insert(id);
            // emplace keeps the first entry, so when a name is listed twice, of() answers with the
            // id of the first listing.
            ids_.emplace(node.name, std::move(id));
        }
    }

    // The id of a procedure (a name that is none sanitised as it is).
    std::string of(const std::string& name) const {
        auto it = ids_.find(name);
        return it == ids_.end() ? _sanitize_id(name) : it->second;
    }
    bool is_arm(const std::string& id) const { return arm_ids_.contains(id); }

private:
    std::unordered_map<std::string, std::string> ids_;
    std::unordered_set<std::string> arm_ids_;
};

bool is_branch_edge(std::string_view etype) {
    // The prefixes cover the edges into a branch as well as those out to its arms. source_id and
    // drawn_target rely on that to use branch and arm ids unchanged.
    return etype.starts_with("IF_") || etype.starts_with("EVALUATE_");
}

bool is_procedure_edge(std::string_view etype) { return is_perform_edge_type(etype) || is_goto_edge_type(etype); }

// A fall-through edge that Mermaid does not draw still links its two procedures invisibly, so
// that the layout runs top-down in program order instead of putting every procedure reached by
// fall-through on the first rank. (Graphviz takes minutes to lay out such chains in programs of
// a few hundred paragraphs, so DOT leaves them out.)
bool is_layout_link(std::string_view etype, const FlowEdge& edge, const FlowchartOptions& options,
                    const std::unordered_set<std::string>& unreachable) {
    // When fall-through edges are shown, the visible edge already orders the two procedures and a
    // second link is not needed.
    if (etype != "FALL_THROUGH" || options.show_fall_through) return false;
    // Both ends must be drawn: Mermaid creates a box for an id that is merely mentioned, so a link
    // to a hidden procedure would bring it back.
    return options.show_unreachable || (!unreachable.contains(edge.source) && !unreachable.contains(edge.target));
}

// The sanitised id of an edge's source: a missing procedure's own node for an ALTER of one,
// the branch itself for the edge to an arm.
std::string source_id(std::string_view etype, const FlowEdge& edge, const std::set<std::string>& missing,
                      const ProcedureIds& ids) {
    if (etype == "ALTER" && missing.contains(edge.source)) return missing_id(edge.source);
    // The edge into a branch leaves its procedure or the arm that holds it; the edges out of
    // it leave the branch.
    const bool into_branch = etype == "IF_BRANCH" || etype == "EVALUATE_BRANCH";
    // The distinction matters when a procedure and a branch share a name. If both are B1, the
    // procedure is written as B1_2: an IF_THEN edge from the branch starts at B1, while an
    // IF_BRANCH edge from the procedure starts at B1_2. An IF_BRANCH edge that leaves an arm uses
    // the arm's id as it is.
    const bool from_branch = is_branch_edge(etype) && (!into_branch || ids.is_arm(edge.source));
    return from_branch ? _sanitize_id(edge.source) : ids.of(edge.source);
}

// The type label of an edge when labels are shown: the condition or short label of a verbose
// type, "PERFORM UNTIL cond" for a PERFORM with a condition, else nothing.
std::optional<std::string> type_label(std::string_view etype, const FlowEdge& edge, const FlowchartOptions& options) {
    // This option governs the type label alone. The "(loop)" and "[THRU n]" marks are added by the
    // callers whether or not it is set.
    if (!options.show_edge_labels) return std::nullopt;
    if (is_verbose_edge_type(etype)) {
        const bool arm = etype == "IF_THEN" || etype == "IF_ELSE" || etype == "EVALUATE_WHEN" ||
                         etype == "EVALUATE_WHEN_OTHER";
        // The condition replaces the label on edges to arms and nowhere else in this group: an
        // IF_THEN edge with condition A = B shows "A = B", one without shows "THEN", and a GOTO
        // edge shows "GO TO" even if it carries a condition.
        return arm && !edge.condition.empty() ? edge.condition : _short_edge_label(etype);
    }
    if (etype == "PERFORM" && !edge.condition.empty()) return _short_edge_label(etype) + " UNTIL " + edge.condition;
    return std::nullopt;
}

bool has_thru_mark(const FlowEdge& edge) {
    // Edges whose type ends in _THRU are not drawn, so this mark on the drawn edge is what tells
    // the reader of a range. A range of three members reads "[THRU 3]".
    return edge.thru_target && !edge.thru_target->empty() && !edge.range_members.empty();
}

std::string thru_mark(const FlowEdge& edge) { return "[THRU " + std::to_string(edge.range_members.size()) + "]"; }

std::unordered_set<std::string> unreachable_of(const RoutegraphReport& report) {
    return {report.unreachable_nodes.begin(), report.unreachable_nodes.end()};
}

bool hidden(const FlowNode& node, const FlowchartOptions& options, const std::unordered_set<std::string>& unreachable) {
    return !options.show_unreachable && unreachable.contains(node.name);
}

// The drawn target id of an edge, or nothing when the edge is left out. `id_of` maps a
// sanitised id to the id the document writes.
// The called programs drawn as nodes, once each: those the report lists, then the targets its
// CALL edges name besides (a dynamic CALL's edges go to the values its data item may hold, not
// to the data name listed).
std::vector<std::string> external_targets(const RoutegraphReport& report) {
    // A vector keeps the order of first appearance while the set filters repeats. The listed calls
    // come first, so they set the order, and targets found on edges follow.
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const Json& ext : report.external_calls) {
        std::string target = _external_call_target(ext);
        if (!target.empty() && seen.insert(target).second) out.push_back(std::move(target));
    }
    for (const FlowEdge& edge : report.edges) {
        if (is_call(etype_of(edge)) && !edge.target.empty() && seen.insert(edge.target).second) {
            out.push_back(edge.target);
        }
    }
    return out;
}

// Decides whether an edge is drawn and where it ends. The tests run from the edge's type to its
// target, and an empty result tells the generator to write nothing. The sets are asked in the form
// they were filled: `missing` and `unreachable` with raw names, `skipped_arm_ids` with the
// sanitised id, before `id_of` changes it.
template <class IdOf>
std::optional<std::string> drawn_target(std::string_view etype, const FlowEdge& edge, const FlowchartOptions& options,
                                        const std::unordered_set<std::string>& unreachable,
                                        const std::unordered_set<std::string>& skipped_arm_ids,
                                        const std::set<std::string>& missing, const ProcedureIds& ids,
                                        IdOf&& id_of) {
    if (etype == "FALL_THROUGH" && !options.show_fall_through) return std::nullopt;
    if (ends_with_thru(etype)) return std::nullopt;
    // Calls are settled before the procedure tests, because their target is a program and not a
    // procedure of the report. The EXT_ prefix keeps the id from being a reserved word, so `id_of`
    // is not needed, and it must match the id under which the generators declare the node.
    if (is_call(etype)) {
        if (!options.show_external_calls) return std::nullopt;
        return "EXT_" + _sanitize_id(edge.target);
    }
    // A missing procedure has its own node under a MISSING_ id, so the edge has to be redirected
    // here, before the name is turned into an ordinary procedure id.
    if (is_procedure_edge(etype) && missing.contains(edge.target)) return id_of(missing_id(edge.target));
    if (!options.show_unreachable && unreachable.contains(edge.target)) return std::nullopt;
    const std::string target = is_branch_edge(etype) ? _sanitize_id(edge.target) : ids.of(edge.target);
    // The skipped arm has no node. Drawing the edge would make Mermaid or Graphviz create a bare
    // box for it.
    if (skipped_arm_ids.contains(target)) return std::nullopt;
    return id_of(target);
}

// Layout help for a large DOT chart. Graphviz ranks by edges alone, so every procedure that
// no drawn edge enters (the ones run in sequence) lands on the first rank and every procedure a
// paragraph PERFORMs sits beside its siblings: a few hundred boxes in one row. Invisible links
// stack them instead: the procedures no PERFORM enters go top-down in program order, from the
// entry, in columns of a few (a paragraph that falls out of a performed one stays under it),
// and what a paragraph leads to first (the procedures it PERFORMs, the decisions it holds) goes
// in rows of about the square root of their number. Columns and rows stay short so that the edges to paragraphs PERFORMed from
// everywhere span few ranks: Graphviz spends its time on long edges.
struct ChartStacking {
    // Node ids, from above to below: the columns of procedures run in sequence, then the rows
    // of what a paragraph leads to (Mermaid links the sequence along fall-through itself).
    std::vector<std::pair<std::string, std::string>> links;
    // DOT writes all the links, whereas Mermaid starts at this index, so the column links must all
    // be added before the first row link.
    std::size_t rows_from = 0;  // where the rows begin in `links`
    // Stays empty when no entry point is drawn; the DOT generator then pins nothing.
    std::string top;   // the id of the first procedure run (the entry), held on the top rank
    bool large = false;  // few rounds of placement
    // On a stacked chart GO TO edges leave the ranks alone.
    bool stacked() const { return !links.empty(); }
};

// Compared with the procedures actually drawn: 12 leave the result empty and the layout untouched,
// 13 start the stacking.
constexpr std::size_t STACKED_FROM_PROCEDURES = 13;
constexpr std::size_t QUICK_PLACEMENT_FROM_PROCEDURES = 150;
constexpr std::size_t LONGEST_COLUMN = 10;

// Works in three passes: collect who performs and who falls into whom, chain the procedures run in
// sequence into columns, then arrange the children of each procedure in rows. Links are built from
// ids not yet passed through mermaid_id or dot_id, so the caller has to do that when writing them.
ChartStacking chart_stacking(const RoutegraphReport& report, const FlowchartOptions& options,
                             const std::unordered_set<std::string>& unreachable, const ProcedureIds& ids) {
    ChartStacking stacking;
    // Pointers into the report's nodes, used to avoid copying names. They hold because the report
    // is const here and outlives the call.
    std::vector<const std::string*> names;
    std::unordered_set<std::string> drawn;
    for (const FlowNode& node : report.nodes) {
        // The hidden test runs first, so a hidden procedure does not enter `drawn` and edges
        // touching it are ignored below. A name listed twice is counted once.
        if (hidden(node, options, unreachable) || !drawn.insert(node.name).second) continue;
        names.push_back(&node.name);
    }
    if (names.size() < STACKED_FROM_PROCEDURES) return stacking;
    stacking.large = names.size() >= QUICK_PLACEMENT_FROM_PROCEDURES;
    std::unordered_map<std::string, std::string> performer;
    std::unordered_map<std::string, std::string> fallen_from;
    std::unordered_map<std::string, std::vector<std::string>> children;  // ids, by procedure name
    for (const FlowEdge& edge : report.edges) {
        // A self edge says nothing about above and below. Sources that are not drawn procedures,
        // such as most arms, drop out here too.
        if (edge.source == edge.target || !drawn.contains(edge.source)) continue;
        const std::string etype = etype_of(edge);
        // Must come before the test on the target: a branch is not in `drawn`, so its edge would
        // be discarded there. The arm check keeps out an arm whose id happens to equal a
        // procedure's name.
        if ((etype == "IF_BRANCH" || etype == "EVALUATE_BRANCH") && !ids.is_arm(edge.source)) {
            children[edge.source].push_back(_sanitize_id(edge.target));
            continue;
        }
        if (!drawn.contains(edge.target)) continue;
        if (etype == "FALL_THROUGH") {
            fallen_from.emplace(edge.target, edge.source);
        } else if (is_perform_edge_type(etype) && !ends_with_thru(etype) &&
                   performer.emplace(edge.target, edge.source).second) {
            children[edge.source].push_back(ids.of(edge.target));
        }
    }
    // The entry points come first, then the other procedures without a performer, in report order.
    // An entry point that is also performed still belongs here, and `entries` keeps it from being
    // added twice.
    std::vector<const std::string*> run;
    std::unordered_set<std::string_view> entries;  // the names `run` starts with, looked up once per name
    for (const FlowNode& node : report.nodes) {
        if (node.is_entry_point && drawn.contains(node.name)) {
            run.push_back(&node.name);
            entries.insert(node.name);
        }
    }
    // Graphviz pulls a node that nothing enters down towards its edges' ends.
    if (!run.empty()) stacking.top = ids.of(*run.front());
    for (const std::string* name : names) {
        if (!performer.contains(*name) && !entries.contains(*name)) run.push_back(name);
    }
    // The square root rounded up: 9 gives 3 and 10 gives 4.
    const auto side = [](std::size_t count) {
        return static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    };
    // Twice the count makes columns longer than the chart is wide. A run of 18 gives side(36) = 6;
    // a run of 5 gives side(10) = 4, the lower bound; a run of 60 gives 11, cut to 10.
    const std::size_t column = std::clamp<std::size_t>(side(2 * run.size()), 4, LONGEST_COLUMN);
    const std::string* above = nullptr;
    std::size_t depth = 0;
    for (const std::string* name : run) {
        const auto fallen = fallen_from.find(*name);
        // Such a paragraph hangs under the performed one it follows. The `continue` leaves `above`
        // and `depth` alone, so the current column goes on as if it had not been met.
        if (fallen != fallen_from.end() && performer.contains(fallen->second)) {
            stacking.links.emplace_back(ids.of(fallen->second), ids.of(*name));
            continue;
        }
        // `depth` counts the links in the current column. With a column of 4, three links join the
        // first four names, then 3 + 1 < 4 fails and the fifth name starts a new column without a
        // link.
        if (above != nullptr && depth + 1 < column) {
            stacking.links.emplace_back(ids.of(*above), ids.of(*name));
            ++depth;
        } else {
            depth = 0;
        }
        above = name;
    }
    stacking.rows_from = stacking.links.size();
    // Goes by `names` and not through the map, whose order is unspecified, so that the same report
    // gives the same document.
    for (const std::string* name : names) {
        const auto found = children.find(*name);
        if (found == children.end()) continue;
        const std::vector<std::string>& below = found->second;
        const std::size_t row = std::max<std::size_t>(3, side(below.size()));
        // Each child is linked to the one a full row before it. Ten children give rows of 4, so 0
        // leads to 4, 1 to 5 and on to 5 leading to 9: rows of 4, 4 and 2. With three or fewer the
        // loop does not start.
        for (std::size_t i = row; i < below.size(); ++i) stacking.links.emplace_back(below[i - row], below[i]);
    }
    return stacking;
}

}  // namespace

// ------------------------------------------------------------------------------ Mermaid

std::string MermaidFlowchartGenerator::_node_label(const FlowNode& node, const FlowchartOptions& options) {
    if (options.show_statement_counts && node.statement_count > 0) {
        // The break is written as a backslash and an n, not as a line feed, so the node stays on
        // one line of the document.
        return "\"" + node.name + "\\n(" + std::to_string(node.statement_count) + " stmts)\"";
    }
    return "\"" + node.name + "\"";
}

MermaidFlowchartGenerator::EdgeStyle MermaidFlowchartGenerator::_edge_style(std::string_view etype,
                                                                            const FlowEdge& edge,
                                                                            const FlowchartOptions& options) {
    EdgeStyle style;
    // Dotted for fall-through, thick for jumps, plain for the rest.
    style.arrow = etype == "FALL_THROUGH" ? "-.->" : is_goto_edge_type(etype) ? "==>" : "-->";
    // The parts are joined by spaces in this order, for example PERFORM UNTIL X = 1 (loop) [THRU
    // 3]. No parts means an arrow without a label.
    if (auto label = type_label(etype, edge, options)) style.parts.push_back(std::move(*label));
    if (edge.is_loop) style.parts.emplace_back("(loop)");
    if (has_thru_mark(edge)) style.parts.push_back(thru_mark(edge));
    return style;
}

// Nodes come first, then terminals, externals, branches, edges, layout links and link styles. The
// order is not free: edges need the skipped arms collected with the branches, and Mermaid styles
// links by their number, counted from 0 in the order written.
std::string MermaidFlowchartGenerator::generate(const RoutegraphReport& report,
                                                const std::optional<FlowchartOptions>& given) const {
    const FlowchartOptions options = given.value_or(FlowchartOptions{});
    Lines lines;
    lines.add("%% Program: " + (report.program_name.empty() ? std::string("PROGRAM") : report.program_name));
    lines.add("flowchart TD");
    for (const char* definition : {
             "    classDef entry fill:#2d6a4f,stroke:#1b4332,color:#fff",
             "    classDef exit fill:#c1121f,stroke:#780000,color:#fff",
             "    classDef unreachable fill:#adb5bd,stroke:#6c757d,color:#333",
             "    classDef external fill:#6a0dad,stroke:#3d007a,color:#fff",
             "    classDef branch fill:#ffd60a,stroke:#e9c46a,color:#333",
             "    classDef arm fill:#caf0f8,stroke:#0096c7,color:#333",
             "    classDef terminal fill:#1b1b1b,stroke:#c1121f,color:#fff",
         }) {
        lines.add(definition);
    }
    const std::set<std::string> missing = missing_of(report);
    // This definition and the next are written when the report needs them, so other charts do not
    // carry unused classes.
    if (std::any_of(report.nodes.begin(), report.nodes.end(), [](const FlowNode& node) { return node.is_handler; })) {
        lines.add("    classDef handler fill:#fde2e4,stroke:#9d0208,color:#333");
    }
    if (!missing.empty()) lines.add("    classDef missing fill:#fff,stroke:#c1121f,color:#c1121f,stroke-dasharray:4 4");
    if (report.nodes.empty() && report.external_calls.empty()) {
        lines.add("    EMPTY[No procedures found]");
        return lines.take();
    }
    const std::unordered_set<std::string> unreachable = unreachable_of(report);
    const ProcedureIds ids(report);
    auto class_line = [&](const std::string& id, std::string_view cls) {
        lines.add("    class " + id + " " + std::string(cls));
    };
    for (const FlowNode& node : report.nodes) {
        if (hidden(node, options, unreachable)) continue;
        const std::string nid = mermaid_id(ids.of(node.name));
        const std::string label = _node_label(node, options);
        lines.add("    " + nid + (node.procedure_type == "SECTION" ? "(" + label + ")" : "[" + label + "]"));
        // One class per node, the first that applies: an entry point that is also an exit stays
        // "entry". DotFlowchartGenerator::_node_role has the same order, and the two should change
        // together.
        if (node.is_entry_point) {
            class_line(nid, "entry");
        } else if (node.is_handler) {
            class_line(nid, "handler");
        } else if (node.is_exit_point) {
            class_line(nid, "exit");
        } else if (unreachable.contains(node.name)) {
            class_line(nid, "unreachable");
        }
    }
    for (const std::string& name : missing) {
        const std::string mid = mermaid_id(missing_id(name));
        lines.add("    " + mid + "[/\"missing procedure\\n" + _escape_mermaid_label(name) + "\"/]");
        class_line(mid, "missing");
    }
    std::unordered_set<std::string> paragraph_ids;
    // Hidden procedures are included as well, so a terminal's id does not depend on which
    // procedures are shown.
    for (const FlowNode& node : report.nodes) paragraph_ids.insert(mermaid_id(ids.of(node.name)));
    // Terminal links are written before the edges and take the first link numbers, so each must be
    // counted here. A link added above the edge loop without this count would shift the styles
    // onto the wrong edges.
    std::size_t terminal_link_count = 0;
    for (const FlowNode& node : report.nodes) {
        if (!has_terminal(node) || hidden(node, options, unreachable)) continue;
        const std::string nid = mermaid_id(ids.of(node.name));
        const std::string exit_id = _unique_exit_id(nid, paragraph_ids);
        lines.add("    " + exit_id + "(((\"" + terminal_text(node) + "\")))");
        lines.add("    " + nid + " --> " + exit_id);
        class_line(exit_id, "terminal");
        ++terminal_link_count;
    }
    if (options.show_external_calls) {
        for (const std::string& target : external_targets(report)) {
            const std::string eid = "EXT_" + _sanitize_id(target);
            lines.add("    " + eid + "([\"" + _escape_mermaid_label(target) + "\"])");
            class_line(eid, "external");
        }
    }
    // Filled while the branches are written and read by drawn_target afterwards, which is why
    // branches come before edges.
    std::unordered_set<std::string> skipped_arm_ids;
    for (const auto& branch : report.branch_nodes) {
        const std::string bn_id = mermaid_id(_sanitize_id(branch.node_id));
        lines.add("    " + bn_id + "{\"[" + branch.branch_type + "] " + _escape_mermaid_label(branch.guardphrase) +
                  "\"}");
        class_line(bn_id, "branch");
        for (const BranchArm& arm : branch.arms) {
            const std::string sanitized = _sanitize_id(arm.arm_id);
            if (_is_empty_if_arm(branch.branch_type, arm)) {
                skipped_arm_ids.insert(sanitized);
                continue;
            }
            std::string label = _escape_mermaid_label(_arm_summary_label(arm));
            // The summary stands for one statement, so an arm of 4 reads "+3 more". An arm shown
            // by its plain label gets no count.
            if (arm.summary && !arm.summary->empty() && arm.statement_count > 1) {
                label += "\\n+" + std::to_string(arm.statement_count - 1) + " more";
            }
            const std::string arm_id = mermaid_id(sanitized);
            lines.add("    " + arm_id + "[\"" + label + "\"]");
            class_line(arm_id, "arm");
            if (!has_terminal(arm)) continue;
            const std::string exit_id = mermaid_id(sanitized + "_EXIT");
            lines.add("    " + exit_id + "(((\"" + terminal_text(arm) + "\")))");
            lines.add("    " + arm_id + " --> " + exit_id);
            class_line(exit_id, "terminal");
            ++terminal_link_count;
        }
    }
    const auto recursion_pairs = _recursion_pairs(report);
    std::vector<std::string> link_styles;
    std::size_t link_index = terminal_link_count;
    for (const FlowEdge& edge : report.edges) {
        const std::string etype = etype_of(edge);
        if (is_layout_link(etype, edge, options, unreachable)) {
            lines.add("    " + mermaid_id(ids.of(edge.source)) + " ~~~ " + mermaid_id(ids.of(edge.target)));
            // An invisible link still takes a number in Mermaid's count.
            ++link_index;
            continue;
        }
        const auto tgt_id = drawn_target(etype, edge, options, unreachable, skipped_arm_ids, missing, ids,
                                         [](const std::string& id) { return mermaid_id(id); });
        // An edge that is left out takes no number, so link_index must not move here.
        if (!tgt_id) continue;
        const std::string src_id = mermaid_id(source_id(etype, edge, missing, ids));
        const EdgeStyle style = _edge_style(etype, edge, options);
        if (style.parts.empty()) {
            lines.add("    " + src_id + " " + style.arrow + " " + *tgt_id);
        } else {
            lines.add("    " + src_id + " " + style.arrow + "|\"" + _escape_mermaid_label(support::join(style.parts, " ")) +
                      "\"| " + *tgt_id);
        }
        // The type is tested too, since a GO TO between the same two procedures is not the
        // recursion and gets the jump style instead.
        if (is_perform_edge_type(etype) && recursion_pairs.contains({edge.source, edge.target})) {
            // Held back until the links are all written: Mermaid rejects a linkStyle for a link
            // number that does not exist yet. With two terminal links, the first edge drawn has
            // number 2.
            link_styles.push_back("    linkStyle " + std::to_string(link_index) + " " + std::string(RECURSION_LINK_STYLE));
        } else if (is_goto_edge_type(etype)) {
            link_styles.push_back("    linkStyle " + std::to_string(link_index) + " " + std::string(GOTO_LINK_STYLE));
        }
        ++link_index;
    }
    // Invisible links after every drawn one, so that the link numbers of the styles hold.
    const ChartStacking stacking = chart_stacking(report, options, unreachable, ids);
    for (std::size_t i = stacking.rows_from; i < stacking.links.size(); ++i) {
        const auto& [above, below] = stacking.links[i];
        lines.add("    " + mermaid_id(above) + " ~~~ " + mermaid_id(below));
    }
    for (const std::string& style : link_styles) lines.add(style);
    return lines.take();
}

// ------------------------------------------------------------------------------ DOT

void DotAttributes::set(std::string_view key, std::string value) {
    // An existing key is overwritten where it stands, so a later colour replaces an earlier one
    // without writing the attribute twice or changing the order of output.
    for (auto& [name, existing] : items) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    items.emplace_back(std::string(key), std::move(value));
}

// The pointer leads into `items` and holds until the list is next changed.
const std::string* DotAttributes::find(std::string_view key) const {
    for (const auto& [name, value] : items) {
        if (name == key) return &value;
    }
    return nullptr;
}

std::string DotFlowchartGenerator::_node_role(const FlowNode& node,
                                              const std::unordered_set<std::string>& unreachable_set) {
    if (node.is_entry_point) return "entry";
    if (node.is_handler) return "handler";
    if (node.is_exit_point) return "exit";
    if (unreachable_set.contains(node.name)) return "unreachable";
    return "default";
}

namespace {

// Backslashes doubled, then a backslash before each double quote (not doubled again).
std::string dot_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        // One backslash goes before each of the two characters, so a single pass does both and
        // does not escape what it has just added. Label breaks such as \n must be joined on after
        // this call, or they would show as text.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Closes an attribute list that the caller has opened with the label, which is why it starts with
// a comma and ends with the bracket and semicolon.
constexpr const char* TERMINAL_STYLE = ", shape=doublecircle, fillcolor=\"#1b1b1b\", fontcolor=\"#c1121f\"];";

std::string DotFlowchartGenerator::_dot_str(std::string_view text) { return "\"" + dot_escaped(text) + "\""; }

std::string DotFlowchartGenerator::_node_label_dot(const FlowNode& node, const FlowchartOptions& options) const {
    if (options.show_statement_counts && node.statement_count > 0) {
        // The name is escaped on its own, so that the \n added after it keeps its meaning as a
        // line break in DOT.
        return "\"" + dot_escaped(node.name) + "\\n(" + std::to_string(node.statement_count) + " stmts)\"";
    }
    return _dot_str(node.name);
}

DotAttributes DotFlowchartGenerator::_edge_attrs(std::string_view etype, const FlowEdge& edge,
                                                 const FlowchartOptions& options) const {
    DotAttributes attrs;
    if (etype == "FALL_THROUGH") {
        attrs.set("style", "dashed");
    } else if (is_goto_edge_type(etype)) {
        attrs.set("penwidth", "2");
    }
    // A default that the generator may override: recursion and jump colours are set later under
    // the same key.
    if (edge.is_loop) attrs.set("color", "darkorange");
    if (auto label = type_label(etype, edge, options)) {
        attrs.set("label", *label + (edge.is_loop ? " (loop)" : ""));
    } else if (edge.is_loop) {
        attrs.set("label", "(loop)");
    }
    if (has_thru_mark(edge)) {
        const std::string* current = attrs.find("label");
        // The mark goes after whatever label there is. Without one the text would begin with a
        // space, which strip removes, leaving "[THRU 3]".
        attrs.set("label", support::strip((current ? *current : std::string()) + " " + thru_mark(edge)));
    }
    return attrs;
}

// Follows the same order as the Mermaid generator, but edges carry their own attributes, so no
// link numbers are kept. Ids stay unquoted while suffixes are added and go through dot_id when
// they are written.
std::string DotFlowchartGenerator::generate(const RoutegraphReport& report,
                                            const std::optional<FlowchartOptions>& given) const {
    const FlowchartOptions options = given.value_or(FlowchartOptions{});
    const std::string quoted_name = _dot_str(report.program_name.empty() ? "PROGRAM" : report.program_name);
    Lines lines;
    lines.add("digraph " + quoted_name + " {");
    lines.add("    rankdir=TB;");
    // The filled style is set for all nodes here because Graphviz ignores a fillcolor without it.
    lines.add("    node [fontname=\"Courier New\", fontsize=10, style=filled];");
    lines.add("    edge [fontname=\"Courier New\", fontsize=9];");
    lines.add("");
    if (report.nodes.empty() && report.external_calls.empty()) {
        lines.add("    EMPTY [label=\"No procedures found\"];");
        lines.add("}");
        return lines.take();
    }
    const std::unordered_set<std::string> unreachable = unreachable_of(report);
    const ProcedureIds ids(report);
    // Ends the attribute list and the statement, so it must be the last piece of a node line.
    auto colored = [](std::string_view role) {
        return ", fillcolor=\"" + std::string(dot_color(role)) + "\", fontcolor=\"" + std::string(dot_font_color(role)) +
               "\"];";
    };
    for (const FlowNode& node : report.nodes) {
        if (hidden(node, options, unreachable)) continue;
        const std::string shape = node.procedure_type == "PARAGRAPH" ? "box" : "ellipse";
        lines.add("    " + dot_id(ids.of(node.name)) + " [label=" + _node_label_dot(node, options) +
                  ", shape=" + shape + colored(_node_role(node, unreachable)));
    }
    const std::set<std::string> missing = missing_of(report);
    for (const std::string& name : missing) {
        // The dashed style replaces the default filled one, so the missing procedure appears as an
        // outline without a fill colour.
        lines.add("    " + dot_id(missing_id(name)) + " [label=\"missing procedure\\n" + dot_escaped(name) +
                  "\", shape=box, style=\"dashed\", color=\"#c1121f\", fontcolor=\"#c1121f\"];");
    }
    std::unordered_set<std::string> paragraph_ids;
    for (const FlowNode& node : report.nodes) paragraph_ids.insert(ids.of(node.name));
    for (const FlowNode& node : report.nodes) {
        if (!has_terminal(node) || hidden(node, options, unreachable)) continue;
        const std::string nid = ids.of(node.name);
        // A procedure called NODE gives the terminal NODE_EXIT, which needs no quotes. Had the
        // name been quoted first, the suffix would fall outside them.
        const std::string exit_id = dot_id(_unique_exit_id(nid, paragraph_ids));
        lines.add("    " + exit_id + " [label=" + _dot_str(terminal_text(node)) + TERMINAL_STYLE);
        lines.add("    " + dot_id(nid) + " -> " + exit_id + ";");
    }
    if (options.show_external_calls) {
        for (const std::string& target : external_targets(report)) {
            lines.add("    EXT_" + _sanitize_id(target) + " [label=" + _dot_str(target) + ", shape=ellipse" +
                      colored("external"));
        }
    }
    std::unordered_set<std::string> skipped_arm_ids;
    for (const auto& branch : report.branch_nodes) {
        lines.add("    " + dot_id(_sanitize_id(branch.node_id)) + " [label=" +
                  _dot_str("[" + branch.branch_type + "] " + branch.guardphrase) + ", shape=diamond" +
                  colored("branch"));
        for (const BranchArm& arm : branch.arms) {
            const std::string arm_id = _sanitize_id(arm.arm_id);
            if (_is_empty_if_arm(branch.branch_type, arm)) {
                skipped_arm_ids.insert(arm_id);
                continue;
            }
            std::string text = _arm_summary_label(arm);
            if (arm.summary && !arm.summary->empty() && arm.statement_count > 1) {
                text += " (+" + std::to_string(arm.statement_count - 1) + " more)";
            }
            lines.add("    " + dot_id(arm_id) + " [label=" + _dot_str(text) + ", shape=box" + colored("arm"));
            if (!has_terminal(arm)) continue;
            const std::string exit_id = dot_id(arm_id + "_EXIT");
            lines.add("    " + exit_id + " [label=" + _dot_str(terminal_text(arm)) + TERMINAL_STYLE);
            lines.add("    " + dot_id(arm_id) + " -> " + exit_id + ";");
        }
    }
    lines.add("");
    const auto recursion_pairs = _recursion_pairs(report);
    // Needed before the edge loop, because jumps are written differently on a stacked chart; its
    // links are written after the edges.
    const ChartStacking stacking = chart_stacking(report, options, unreachable, ids);
    for (const FlowEdge& edge : report.edges) {
        const std::string etype = etype_of(edge);
        const auto tgt_id = drawn_target(etype, edge, options, unreachable, skipped_arm_ids, missing, ids,
                                         [](const std::string& id) { return dot_id(id); });
        if (!tgt_id) continue;
        DotAttributes attrs = _edge_attrs(etype, edge, options);
        if (is_perform_edge_type(etype) && recursion_pairs.contains({edge.source, edge.target})) {
            // Set after _edge_attrs so that it wins: a recursive PERFORM that is also a loop loses
            // the loop colour but keeps its "(loop)" label.
            attrs.set("color", "#e0a800");
            attrs.set("style", "dashed");
        } else if (is_goto_edge_type(etype)) {
            attrs.set("color", "#d6336c");
            attrs.set("style", "dashed");
            // A jump would chain the procedures run in sequence into one long column. Graphviz
            // loses such an edge when it lands within one rank with a label of its own, so the
            // text goes beside it instead.
            if (stacking.stacked()) {
                for (auto& [key, value] : attrs.items) {
                    // Renaming the key in place keeps the text and its position in the list. A
                    // jump without a label is unaffected.
                    if (key == "label") key = "xlabel";
                }
                attrs.set("constraint", "false");
            }
        }
        std::string attr_str;
        for (const auto& [key, value] : attrs.items) {
            // The first attribute opens the bracket and later ones add a comma, as in
            // [penwidth="2", color="#d6336c"]. With no attributes the string stays empty and the
            // edge is written bare.
            attr_str += (attr_str.empty() ? " [" : ", ") + key + "=" + _dot_str(value);
        }
        if (!attr_str.empty()) attr_str += "]";
        lines.add("    " + dot_id(source_id(etype, edge, missing, ids)) + " -> " + *tgt_id + attr_str + ";");
    }
    if (stacking.large) {
        // Few rounds of placement and crossing reduction: the full ones take minutes here.
        lines.add("    nslimit=0.01;");
        lines.add("    mclimit=0.1;");
    }
    // Columns and rows are both written here, since this chart has no invisible fall-through links
    // to hold the sequence.
    for (const auto& [above, below] : stacking.links) {
        lines.add("    " + dot_id(above) + " -> " + dot_id(below) + " [style=\"invis\"];");
    }
    if (stacking.stacked() && !stacking.top.empty()) {
        // Pins the entry to the first rank, where the columns start. The id is the same one
        // declared above, so this adds no new node.
        lines.add("    { rank=min; " + dot_id(stacking.top) + "; }");
    }
    lines.add("}");
    return lines.take();
}

}  // namespace ferrowick::generators
