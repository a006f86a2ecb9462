#pragma once
// The records of the control-flow report: one node per procedure, the edges between them,
// the IF and EVALUATE branch nodes with their arms, and the report that holds them all.
//
//     RoutegraphReport report = RoutegraphAnalyzer().analyze(program);
//     for (const FlowEdge& edge : report.edges) ... edge.edge_type.value() ...

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/analysis/routegraph/edges.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/json.h"  // the report holds JSON-ready maps

namespace ferrowick::analysis::routegraph {

using models::SourceLocation;

// The procedures of a PERFORM ... THRU range: a slice of the report's procedure order, which
// every range of one report shares instead of copying.
class ProcedureRange {
public:
    using Order = std::shared_ptr<const std::vector<std::string>>;

    ProcedureRange() = default;
    // The names at positions `first` to `last` of `order`, both included.
    ProcedureRange(Order order, std::size_t first, std::size_t last) noexcept
        : order_(std::move(order)), first_(first), end_(last + 1) {}

    std::size_t size() const noexcept { return end_ - first_; }
    bool empty() const noexcept { return size() == 0; }
    const std::string& operator[](std::size_t i) const { return (*order_)[first_ + i]; }
    std::vector<std::string>::const_iterator begin() const noexcept { return iter(first_); }
    std::vector<std::string>::const_iterator end() const noexcept { return iter(end_); }
    std::vector<std::string> to_vector() const { return {begin(), end()}; }

    // Equal when they name the same procedures in the same order.
    bool operator==(const ProcedureRange& other) const;

private:
    std::vector<std::string>::const_iterator iter(std::size_t i) const noexcept {
        return order_ ? order_->begin() + static_cast<std::ptrdiff_t>(i) : std::vector<std::string>::const_iterator{};
    }
    Order order_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
};

// The node of the statements before the first paragraph or section: the program's entry.
inline constexpr std::string_view MAIN_LINE_NAME = "(main)";

// One paragraph or section, or the main line. A paragraph whose name other sections repeat is
// named "X OF S"; every other procedure by its upper-cased name alone.
struct FlowNode {
    std::string name;             // upper case
    std::string procedure_type;   // "SECTION" or "PARAGRAPH" (the main line is a paragraph)
    std::int64_t line = 0;
    std::int64_t column = 0;      // of the procedure's header; not in the map
    std::string section;          // the section that holds a paragraph, else empty
    std::int64_t statement_count = 0;  // every depth; a section counts its paragraphs'
    bool is_entry_point = false;
    bool is_handler = false;      // a declarative section or one of its paragraphs
    bool is_exit_point = false;   // a terminating statement at its top level ends it
    // Whether the procedure holds a terminating statement of the kind, at any depth.
    bool has_stop_run = false;
    bool has_goback = false;
    bool has_exit_program = false;
    bool has_return = false;  // EXEC CICS RETURN or XCTL
    bool has_abend = false;   // a CALL of an abend service
    // The first terminating statement outside any IF or EVALUATE arm (arms keep their own):
    // "STOP RUN", "GOBACK", "EXIT PROGRAM", "EXEC CICS RETURN", "EXEC CICS XCTL" or "CALL " and
    // the abend service.
    std::optional<std::string> exit_statement_kind;
    std::optional<SourceLocation> exit_statement_location;

    bool operator==(const FlowNode&) const = default;
    // {"name", "procedure_type", "line", "section", "statement_count", "is_entry_point",
    // "is_handler", "is_exit_point", "has_stop_run", "has_goback", "has_exit_program",
    // "has_return", "has_abend", "exit_statement_kind", "exit_statement_location" (map or null)}
    Json to_dict() const;
};

// One transfer of control: between procedures, to a called program, or along a branch.
struct FlowEdge {
    std::string source;
    std::string target;
    FlowEdgeType edge_type = FlowEdgeType::PERFORM;
    std::string condition;  // UNTIL text of a PERFORM, selector text of a WHEN arm, else empty
    bool is_loop = false;   // PERFORM TIMES, UNTIL or VARYING
    std::optional<std::string> thru_target;
    ProcedureRange range_members;

    bool operator==(const FlowEdge&) const = default;
    // {"source", "target", "edge_type" (its value), "condition", "is_loop", "thru_target",
    // "range_members"}
    Json to_dict() const;
};

// One arm of an IF or EVALUATE.
struct BranchArm {
    std::string arm_id;    // "B1-THEN", "B1-ELSE", "B2-WHEN-1", "B2-OTHER"
    std::string label;     // "THEN", "ELSE", "WHEN " and the selectors, "WHEN OTHER"
    std::string arm_type;  // "THEN", "ELSE", "WHEN", "WHEN_OTHER"
    std::optional<std::string> summary;  // of the first statement; absent for an empty arm
    std::int64_t statement_count = 0;    // top-level statements of the arm
    std::vector<std::string> nested_call_targets;  // CALL targets at any depth, upper case, once
    // The first terminating statement of the arm itself (not of an arm nested in it): the
    // path through this arm ends there, the other arms go on.
    std::optional<std::string> exit_statement_kind;
    std::optional<SourceLocation> exit_statement_location;

    bool operator==(const BranchArm&) const = default;
    // {"arm_id", "label", "arm_type", "summary", "statement_count", "nested_call_targets",
    // "exit_statement_kind", "exit_statement_location" (map or null)}
    Json to_dict() const;
};

// One IF or EVALUATE statement.
struct BranchNode {
    std::string node_id;      // "B1", "B2", ... in source order
    std::string branch_type;  // "IF" or "EVALUATE"
    std::string guardphrase;  // the condition, or the EVALUATE subjects
    SourceLocation location;  // of the statement
    std::string procedure;    // the procedure that holds it
    std::vector<BranchArm> arms;

    bool operator==(const BranchNode&) const = default;
    // {"node_id", "branch_type", "guardphrase", "location", "procedure", "arms"}
    Json to_dict() const;
};

// Flow nodes by name, in procedure order.
using FlowNodeMap = NameMap<FlowNode>;

// The control-flow report of one program.
struct RoutegraphReport {
    std::string program_name;
    std::vector<FlowNode> nodes;  // procedure order
    std::vector<FlowEdge> edges;
    std::vector<BranchNode> branch_nodes;
    std::vector<std::string> unreachable_nodes;  // procedure order; never the main line
    // One map per reference to a procedure that does not exist: "name", "source", "edge_type",
    // "line" (of the statement).
    std::vector<Json> missing_procedures;
    // One map per CALL: "program" (as written), "is_dynamic", "line", "source".
    std::vector<Json> external_calls;
    // The classified cycles: maps with "nodes", "kind", "length", "self_recursive",
    // "edge_types".
    std::vector<Json> cycle_details;
    // The strongly connected components that hold them: "nodes", "size", "cycles_shown" (the
    // loops of the component in `cycle_details`, at most MAX_CYCLES_PER_COMPONENT),
    // "closing_edges".
    std::vector<Json> cycle_components;

    // {"program_name", "nodes", "edges", "branch_nodes", "unreachable_nodes",
    // "missing_procedures", "external_calls", "cycle_details", "cycle_components"}
    Json to_dict() const;
};

}  // namespace ferrowick::analysis::routegraph
