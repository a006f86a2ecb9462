#pragma once
// Unreachable procedures: the paragraphs and sections of a program's PROCEDURE DIVISION that
// no transfer of control reaches. A procedure is referenced when it is the entry point (the
// first procedure), a PERFORM, GO TO, SORT or MERGE procedure target (THRU ranges included),
// the new target of an ALTER, the paragraph of a non-blank ENTRY, or the next procedure after
// a referenced one that does not end control; then a referenced section marks its paragraphs
// and a referenced paragraph its section. Names are compared upper-cased.
//
//     UnreachablesReport report = UnreachablesAnalyzer().analyze(program);
//     for (const UnreachablesItem& item : report.dead_items) ... item.name ...

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {
class AlterStatement;
class EntryStatement;
class GoStatement;
class MergeStatement;
class PerformStatement;
class SortStatement;
}  // namespace ferrowick::models::statements

namespace ferrowick::analysis {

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
    std::int64_t total_procedures = 0;         // distinct procedure names
    std::int64_t referenced_procedures = 0;    // of those, the referenced ones

    std::size_t dead_count() const noexcept { return dead_items.size(); }
    bool has_unreachables() const noexcept { return dead_count() > 0; }

    bool operator==(const UnreachablesReport&) const = default;
    // {"unreachables": [...], "summary": {"total_procedures", "referenced_procedures",
    // "dead_procedures"}}
    Json to_dict() const;
};

// One run per `analyze`; the containers of the last run stay readable until the next.
class UnreachablesAnalyzer {
public:
    struct ProcedureInfo {
        std::string procedure_type;
        models::SourceLocation location;
    };

    UnreachablesAnalyzer() = default;

    // A new report; the model is only read. Empty for a program without PROCEDURE DIVISION.
    UnreachablesReport analyze(const models::CobolProgram& ast);

    // --- the steps of `analyze`, in the order it runs them ---
    // Sections and top-level paragraphs sorted by line (stably); each named section before
    // its paragraphs; the first node of a name wins.
    void _collect_procedures(const models::CobolDivision& proc_division);
    // Every statement of `get_all_statements()` (contained programs included).
    void _collect_references(const models::CobolProgram& ast);
    void _collect_perform_refs(const models::statements::PerformStatement& stmt);
    void _collect_goto_refs(const models::statements::GoStatement& stmt);
    void _collect_sort_refs(const models::statements::SortStatement& stmt);
    void _collect_merge_refs(const models::statements::MergeStatement& stmt);
    void _collect_alter_refs(const models::statements::AlterStatement& stmt);
    void _collect_entry_refs(const models::statements::EntryStatement& stmt);
    // One forward pass: a referenced procedure that does not end control marks the next.
    void _collect_fallthrough_refs();
    // Downward (referenced section to its paragraphs), then upward (paragraph to section).
    void _propagate_section_references();

    // Whether the first paragraph of `name` has a terminator among its top-level statements;
    // false for sections and unknown names.
    bool _terminates(const std::string& name) const;
    // GOBACK, STOP RUN, EXIT PROGRAM, or GO TO with a target and without DEPENDING ON.
    static bool _is_terminator(const models::ASTNode& stmt);
    // The division's sections (in table order) and its top-level paragraphs, stably sorted by
    // line: the order procedures are collected in.
    static std::vector<models::NodePtr> _items_in_line_order(const models::CobolDivision& proc_division);
    // Not empty and not "." (the parser's synthetic paragraphs).
    static bool _is_valid_procedure_name(std::string_view name);
    // Marks the upper-cased name; an absent or empty name is ignored.
    void _add_ref(const std::optional<std::string>& name);
    // Marks every procedure from `start` to `end` in procedure order; nothing when either is
    // empty or no procedure, or when the range is inverted.
    void _mark_thru_range(const std::optional<std::string>& start, const std::optional<std::string>& end);

    // --- what the last run left ---
    const NameMap<ProcedureInfo>& procedure_names() const noexcept { return _procedure_names; }
    const std::unordered_set<std::string>& referenced_names() const noexcept { return _referenced_names; }
    const std::vector<std::string>& ordered_procedures() const noexcept { return _ordered_procedures; }
    const NameMap<std::vector<std::string>>& section_paragraphs() const noexcept { return _section_paragraphs; }
    const NameMap<std::string>& paragraph_section() const noexcept { return _paragraph_section; }
    // The paragraph node of a name first recorded as a paragraph, or null.
    std::shared_ptr<models::CobolParagraph> paragraph_node(const std::string& name) const;
    // The position of a procedure name in the procedure order, or nullopt.
    std::optional<std::size_t> position_of(const std::string& name) const;

private:
    void reset();
    void record_procedure(const std::string& name, const char* type, const models::SourceLocation& location);
    // THRU ranges met while collecting references are marked together in one sweep.
    void mark_pending_ranges();

    NameMap<ProcedureInfo> _procedure_names;
    std::unordered_set<std::string> _referenced_names;
    std::vector<std::string> _ordered_procedures;
    NameMap<std::vector<std::string>> _section_paragraphs;
    NameMap<std::string> _paragraph_section;
    std::unordered_map<std::string, std::shared_ptr<models::CobolParagraph>> _paragraph_nodes;
    std::unordered_map<std::string, std::size_t> positions_;
    // While collecting: +1 at a range's start, -1 past its end.
    std::vector<int> pending_ranges_;
    bool collecting_ = false;
};

}  // namespace ferrowick::analysis
