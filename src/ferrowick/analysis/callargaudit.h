#pragma once
// CALL and LINKAGE correlation within one program unit (a program with its nested programs):
// static CALLs of an entry the unit declares itself (a PROCEDURE DIVISION USING phrase or an
// ENTRY statement) are checked for their argument count and for LINKAGE items passed BY
// VALUE; level-01 LINKAGE items that no USING list names are reported.
//
//     LinkageReport report = Callargaudit().check(program);
//     Json map = report.to_dict();
//
// Names are compared upper-cased and trimmed; the model is only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
class CobolProgram;
namespace statements {
class CallStatement;
}
}  // namespace ferrowick::models

namespace ferrowick::analysis {

enum class LinkageViolationKind : std::uint8_t {
    TOO_MANY_ARGS = 1,
    TOO_FEW_ARGS = 2,
    VALUE_TO_LINKAGE = 3,
    UNREFERENCED_LINKAGE = 4,
    // No check produces it: a CALL of an undeclared name is left alone.
    UNKNOWN_ENTRY = 5,
};

// "TOO_MANY_ARGS", ...
std::string_view name(LinkageViolationKind kind) noexcept;

// One finding.
struct LinkageViolation {
    LinkageViolationKind kind;
    // The called entry as compared (capitals, trimmed); absent for UNREFERENCED_LINKAGE.
    std::optional<std::string> call_target;
    // The CALL's location; absent for UNREFERENCED_LINKAGE.
    std::optional<models::SourceLocation> location;
    std::string message;

    bool operator==(const LinkageViolation&) const = default;
    // {"kind", "call_target", "location" ({"line", "column"} or null), "message"}
    Json to_dict() const;
};

// The result of one check.
struct LinkageReport {
    std::vector<LinkageViolation> violations;
    // Each entry name the unit declares, mapped to its parameter names.
    NameMap<std::vector<std::string>> entry_interfaces;
    // The level-01 LINKAGE item names, sorted.
    std::vector<std::string> linkage_items;

    bool has_violations() const noexcept { return !violations.empty(); }
    // {"has_violations", "violation_count", "entry_interfaces", "linkage_items", "violations"}
    Json to_dict() const;
};

class Callargaudit {
public:
    Callargaudit() = default;

    // Starts from empty state; the report holds copies.
    LinkageReport check(const models::CobolProgram& ast);

private:
    NameMap<std::vector<std::string>> _entry_interfaces;
    NameMap<bool> _linkage_items;
    std::vector<LinkageViolation> _violations;

    void _collect_linkage_items(const models::CobolProgram& ast);
    void _collect_procedure_using(const models::CobolProgram& ast);
    // One walk finds the ENTRY statements and the CALLs; every ENTRY is read before any CALL
    // is checked against the interfaces.
    void _collect_entries_and_validate_calls(const models::ASTNode& ast);
    void _validate_call(const models::statements::CallStatement& stmt);
    void _check_unreferenced_linkage();
    // Sets the referenced flag of a known LINKAGE item (the name upper-cased).
    void _mark_referenced(std::string_view name);
};

}  // namespace ferrowick::analysis
