#pragma once
// Flowcharts of a program's control-flow report: a Mermaid "flowchart TD" diagram and a
// Graphviz DOT digraph, drawn from the same report under the same display options.
//
//     const auto report = analysis::RoutegraphAnalyzer().analyze(program);
//     std::string mermaid = MermaidFlowchartGenerator().generate(report);
//     std::string dot = DotFlowchartGenerator().generate(report, FlowchartOptions{.show_fall_through = true});
//
// One box per paragraph or section, a terminal behind each procedure that holds an exit
// statement, one node per external program called, a diamond per IF or EVALUATE with a box
// per arm, and an arrow per drawn control transfer; a DOT chart of 13 procedures or more also
// holds invisible links that stack it top-down. Lines are joined by LF, with none after
// the last. Procedure names that the renderers read as keywords get ids they accept: DOT
// writes such an id as a quoted string, Mermaid puts "N_" in front of it. The generators keep
// no state and only read the report.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::generators {

using analysis::routegraph::BranchArm;
using analysis::routegraph::FlowEdge;
using analysis::routegraph::FlowNode;
using analysis::routegraph::RoutegraphReport;

// Display switches shared by both documents.
struct FlowchartOptions {
    bool show_statement_counts = true;  // "(n stmts)" under each procedure name
    bool show_edge_labels = true;       // edge-type labels such as "GO TO"
    bool show_fall_through = false;     // the implicit fall-through edges
    bool show_unreachable = true;       // procedures that are never reached
    bool show_external_calls = true;    // a node per called program

    bool operator==(const FlowchartOptions&) const = default;
};

namespace detail::flowchart {

inline constexpr std::string_view RECURSION_LINK_STYLE = "stroke:#e0a800,stroke-width:2px,stroke-dasharray:5 5";
inline constexpr std::string_view GOTO_LINK_STYLE = "stroke:#d6336c,stroke-width:2px,stroke-dasharray:3 3";

// Edge-type sets, by the types' texts.
bool is_verbose_edge_type(std::string_view etype) noexcept;  // type label shown when labels are on
bool is_perform_edge_type(std::string_view etype) noexcept;  // procedure calls (recursion style)
bool is_goto_edge_type(std::string_view etype) noexcept;     // GO TO, GO TO DEPENDING, ALTER

// Fill and font colour of a DOT node role ("entry", "handler", "exit", "unreachable", "external",
// "branch", "arm", "default"); an unknown role gets the default colours.
std::string_view dot_color(std::string_view role) noexcept;
std::string_view dot_font_color(std::string_view role) noexcept;

// The called program of an external-call record ("program", else "target"), upper-cased;
// empty when the record names none.
std::string _external_call_target(const Json& ext);
// Double quotes become apostrophes, "<" "#lt;", ">" "#gt;"; nothing else changes.
std::string _escape_mermaid_label(std::string_view text);
// The arm's summary when it has one, else its label; not escaped.
std::string _arm_summary_label(const BranchArm& arm);
// An IF arm without statements and without nested calls (left out of the diagrams).
bool _is_empty_if_arm(std::string_view branch_type, const BranchArm& arm);
// Every character outside [A-Za-z0-9_] becomes "_"; a leading digit gets "N_" in front;
// an empty result is "N_UNKNOWN".
std::string _sanitize_id(std::string_view name);
// nid + "_EXIT", else nid + "_FLOWEXIT", else nid + "_FLOWEXIT_2", "_3", ...: the first that
// no procedure id takes.
std::string _unique_exit_id(const std::string& nid, const std::unordered_set<std::string>& paragraph_ids);
// The (source, target) names of every hop of the PERFORM recursion cycles.
std::set<std::pair<std::string, std::string>> _recursion_pairs(const RoutegraphReport& report);
// "GO TO" for "GOTO", "fall-through" for "FALL_THROUGH", ...; an unknown type unchanged.
std::string _short_edge_label(std::string_view edge_type);

// The id a renderer accepts for a sanitised id: Mermaid words that end or change a statement
// (end, graph, subgraph, style, class, classDef, click, linkStyle, direction, in any case)
// get "N_" in front; DOT keywords (node, edge, graph, digraph, subgraph, strict, in any case)
// are written as quoted strings. Every other id stays as it is.
std::string mermaid_id(std::string_view sanitized);
std::string dot_id(std::string_view sanitized);

}  // namespace detail::flowchart

class MermaidFlowchartGenerator {
public:
    // The Mermaid document; default options when none are given.
    std::string generate(const RoutegraphReport& report, const std::optional<FlowchartOptions>& options = {}) const;

    // The node's label in double quotes: the name, and "\n(n stmts)" when counts are shown.
    static std::string _node_label(const FlowNode& node, const FlowchartOptions& options);
    struct EdgeStyle {
        std::string arrow;               // "-->", "==>" or "-.->"
        std::vector<std::string> parts;  // label parts, raw
        bool operator==(const EdgeStyle&) const = default;
    };
    static EdgeStyle _edge_style(std::string_view etype, const FlowEdge& edge, const FlowchartOptions& options);
};

// DOT attributes of one edge in the order their keys were first set; setting a key again
// replaces its value in place.
struct DotAttributes {
    std::vector<std::pair<std::string, std::string>> items;
    void set(std::string_view key, std::string value);
    const std::string* find(std::string_view key) const;
    bool operator==(const DotAttributes&) const = default;
};

class DotFlowchartGenerator {
public:
    // The DOT document; default options when none are given.
    std::string generate(const RoutegraphReport& report, const std::optional<FlowchartOptions>& options = {}) const;

    // "entry", "handler", "exit", "unreachable" or "default", the first that holds.
    static std::string _node_role(const FlowNode& node, const std::unordered_set<std::string>& unreachable_set);
    // The DOT quoted string: backslashes doubled, then a backslash before each double quote.
    static std::string _dot_str(std::string_view text);
    // The node's label as a DOT quoted string, with "\n(n stmts)" when counts are shown.
    std::string _node_label_dot(const FlowNode& node, const FlowchartOptions& options) const;
    // The edge's style, loop colour and label attributes (raw values).
    DotAttributes _edge_attrs(std::string_view etype, const FlowEdge& edge, const FlowchartOptions& options) const;
};

}  // namespace ferrowick::generators
