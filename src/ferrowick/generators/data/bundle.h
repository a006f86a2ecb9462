#pragma once
// Fixture bundle records: the test data and expectations that the fixture generator builds for
// one program, and their JSON form.
//
// The JSON form is a file format read by outside test-double tools (`ferrowick fixtures -o`
// writes it as bundle.json). Members come in this order; an absent member is left out, never
// written as null:
//
//   bundle:      {"program_name", "seed", "scenarios": [scenario...], "layouts": {key: [spec...]},
//                 "coverage": coverage, "unresolved": [text...], "scenario_coverage"?}
//   scenario:    {"name", "intent", "entry"?, "fixtures": [fixture...], "expectations": [exp...]}
//   fixture:     {"ref": ref, "direction", "layout"?: [spec...], "sequence": [row...],
//                 "terminal"?: {status field: "10"}, "status"?: {status field: status},
//                 "unresolved"?: [text...]}
//                 a row is a map from a spec's "column" to its cell text
//   ref:         {"category", "key", "paragraph"?, "line"?}
//   spec:        {"name", "column", "qualified_name", "path", "category", "size", "is_signed",
//                 "integer_digits", "decimal_digits", "condition_values", "value_clause"?,
//                 "occurs"}
//   expectation: {"kind", "ref", "value"?: integer or text, "note"}
//                 kinds: "call_count" (value: invocations), "field_equals" (value: the text),
//                 "stub" (no value)
//   coverage:    {"total_boundaries", "resolved_boundaries", "unresolved_boundaries"}
//   scenario_coverage: {"total_arms", "targeted", "merged", "missed", "details": [{"arm_key",
//                 "parent_proc", "status", "merged_into", "reason"}]} (scenario modes only)
//
// A fixture's "direction" is seen from the program: "IN" rows are for the mock to hand over,
// "OUT" boundaries get no fixture but a "stub" expectation, "STATUS_ONLY" fixtures have a
// status and no rows, CALL fixtures one row of the arguments the callee hands back and no
// status. "call_count" counts the rows, plus one for the end of file of a READ with AT END.
//
// Status maps hold at most one entry, keyed by a data item the program declares: "00" (files)
// or "0" (SQLCODE) by default, "10" in `terminal` for the end of file, or the scenario's
// override ("35", "23", "100"). The README describes the format for its readers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/layout.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/orderedmap.h"

namespace ferrowick::generators::data {

// One layout, shared between a bundle's `layouts` and its fixtures and changed by nobody.
using LayoutPtr = std::shared_ptr<const std::vector<FieldSpec>>;
// Column to cell text, in layout order.
using FixtureRow = support::OrderedMap<std::string>;
// Status field name to status text.
using StatusMap = support::OrderedMap<std::string>;

struct BoundaryFixture {
    analysis::BoundaryRef ref;
    std::string direction;
    LayoutPtr layout;  // null when the form has none (status-only)
    std::vector<FixtureRow> sequence;
    std::optional<StatusMap> terminal;
    std::optional<StatusMap> status;
    std::optional<std::vector<std::string>> unresolved;

    Json to_dict() const;
};

struct Expectation {
    std::string kind;
    std::string ref;
    std::optional<std::variant<std::int64_t, std::string>> value;
    std::string note;

    bool operator==(const Expectation&) const = default;
    Json to_dict() const;
};

struct Scenario {
    std::string name;
    std::string intent;
    std::optional<std::string> entry;
    std::vector<BoundaryFixture> fixtures;
    std::vector<Expectation> expectations;

    Json to_dict() const;
};

struct CoverageSummary {
    std::int64_t total_boundaries = 0;
    std::int64_t resolved_boundaries = 0;
    std::int64_t unresolved_boundaries = 0;

    bool operator==(const CoverageSummary&) const = default;
    Json to_dict() const;
};

struct FixtureBundle {
    std::optional<std::string> program_name;
    std::int64_t seed = 0;
    std::vector<Scenario> scenarios;
    support::OrderedMap<LayoutPtr> layouts;
    CoverageSummary coverage;
    std::vector<std::string> unresolved;
    std::optional<Json> scenario_coverage;

    Json to_dict() const;
};

// {"category", "key", "paragraph"?, "line"?}
Json boundary_ref_to_dict(const analysis::BoundaryRef& ref);
// The spec's fields in declaration order; an absent value clause is left out.
Json field_spec_to_dict(const FieldSpec& spec);

}  // namespace ferrowick::generators::data
