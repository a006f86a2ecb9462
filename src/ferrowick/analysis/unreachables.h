#pragma once
// Unreachable procedures: the paragraphs and sections of a program's PROCEDURE DIVISION that
// no run reaches, as the control-flow report finds them: from the main line (or the first
// procedure), the declarative handlers and the ENTRY points, along PERFORM, GO TO, SORT and
// MERGE procedure and fall-through transfers, THRU ranges whole and the new targets of ALTERs;
// a reached section marks its paragraphs and a reached paragraph its section.
//
//     UnreachablesReport report = UnreachablesAnalyzer().analyze(program);
//     for (const UnreachablesItem& item : report.dead_items) ... item.name ...

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis {

namespace routegraph {
struct RoutegraphReport;
}  // namespace routegraph

// One unreferenced procedure.
struct UnreachablesItem {
    std::string name;            // upper-cased
    std::string procedure_type;  // "SECTION" or "PARAGRAPH"
    models::SourceLocation location;

    bool operator==(const UnreachablesItem&) const = default;
    // {"name", "type", "location"}
    Json to_dict() const;
};

struct UnreachablesReport {
    std::vector<UnreachablesItem> dead_items;  // procedure order
    std::int64_t total_procedures = 0;         // procedures, the main line not counted
    std::int64_t referenced_procedures = 0;    // of those, the referenced ones

    std::size_t dead_count() const noexcept { return dead_items.size(); }
    bool has_unreachables() const noexcept { return dead_count() > 0; }

    bool operator==(const UnreachablesReport&) const = default;
    // {"unreachables": [...], "summary": {"total_procedures", "referenced_procedures",
    // "dead_procedures"}}
    Json to_dict() const;
};

class UnreachablesAnalyzer {
public:
    UnreachablesAnalyzer() = default;

    // A new report; the model is only read. Empty for a program without PROCEDURE DIVISION.
    // The procedures are those of `flow_report` when given (the program's control-flow
    // report, built once by a caller that needs it too), else of a report built here.
    UnreachablesReport analyze(const models::CobolProgram& ast,
                               const routegraph::RoutegraphReport* flow_report = nullptr) const;
};

}  // namespace ferrowick::analysis
