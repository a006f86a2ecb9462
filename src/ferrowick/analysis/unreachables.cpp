#include "ferrowick/analysis/unreachables.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using namespace models::statements;

models::SourceLocation location_of(const models::ASTNode& node) {
    return node.location.value_or(models::SourceLocation(0, 0));
}

}  // namespace

Json UnreachablesItem::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["type"] = procedure_type;
    out["location"] = location.to_dict();
    return out;
}

Json UnreachablesReport::to_dict() const {
    Json items = Json::array();
    for (const UnreachablesItem& item : dead_items) items.push_back(item.to_dict());
    Json summary = Json::object();
    summary["total_procedures"] = total_procedures;
    summary["referenced_procedures"] = referenced_procedures;
    summary["dead_procedures"] = dead_count();
    Json out = Json::object();
    out["unreachables"] = std::move(items);
    out["summary"] = std::move(summary);
    return out;
}

void UnreachablesAnalyzer::reset() {
    _procedure_names = {};
    _referenced_names.clear();
    _ordered_procedures.clear();
    _section_paragraphs = {};
    _paragraph_section = {};
    _paragraph_nodes.clear();
    positions_.clear();
    pending_ranges_.clear();
    collecting_ = false;
}

UnreachablesReport UnreachablesAnalyzer::analyze(const models::CobolProgram& ast) {
    FERROWICK_PROFILE_FUNCTION();
    reset();
    const auto proc_division = ast.procedure_division();
    if (!proc_division) return {};
    _collect_procedures(*proc_division);
    _collect_references(ast);
    if (!_ordered_procedures.empty()) _referenced_names.insert(_ordered_procedures.front());
    _collect_fallthrough_refs();
    _propagate_section_references();

    UnreachablesReport report;
    report.total_procedures = static_cast<std::int64_t>(_procedure_names.size());
    for (const std::string& name : _ordered_procedures) {
        if (_referenced_names.count(name)) {
            ++report.referenced_procedures;
        } else {
            const ProcedureInfo& info = *_procedure_names.find(name);
            report.dead_items.push_back({name, info.procedure_type, info.location});
        }
    }
    return report;
}

void UnreachablesAnalyzer::record_procedure(const std::string& name, const char* type,
                                            const models::SourceLocation& location) {
    positions_.emplace(name, _ordered_procedures.size());
    _procedure_names.set(name, ProcedureInfo{type, location});
    _ordered_procedures.push_back(name);
}

void UnreachablesAnalyzer::_collect_procedures(const models::CobolDivision& proc_division) {
    const std::vector<models::NodePtr> items = _items_in_line_order(proc_division);
    auto record_paragraph = [this](const std::shared_ptr<models::CobolParagraph>& paragraph) -> std::optional<std::string> {
        if (!paragraph || !_is_valid_procedure_name(paragraph->paragraph_name)) return std::nullopt;
        std::string name = support::upper(paragraph->paragraph_name);
        if (!_procedure_names.contains(name)) {
            record_procedure(name, "PARAGRAPH", location_of(*paragraph));
            _paragraph_nodes.emplace(name, paragraph);
        }
        return name;
    };
    for (const models::NodePtr& item : items) {
        if (auto section = models::node_cast<models::CobolSection>(item)) {
            std::string section_name;
            if (!section->section_name().value_or("").empty()) {
                section_name = support::upper(*section->section_name());
                if (!_procedure_names.contains(section_name)) {
                    record_procedure(section_name, "SECTION", location_of(*section));
                }
                if (!_section_paragraphs.contains(section_name)) _section_paragraphs.set(section_name, {});
            }
            for (const auto& paragraph : section->paragraphs) {
                std::optional<std::string> name = record_paragraph(paragraph);
                if (!name || section_name.empty()) continue;
                _section_paragraphs.find(section_name)->push_back(*name);
                _paragraph_section.set(*name, section_name);
            }
        } else if (auto paragraph = models::node_cast<models::CobolParagraph>(item)) {
            if (!_is_valid_procedure_name(paragraph->paragraph_name)) continue;
            if (_procedure_names.contains(support::upper(paragraph->paragraph_name))) continue;
            record_paragraph(paragraph);
        }
    }
}

std::vector<models::NodePtr> UnreachablesAnalyzer::_items_in_line_order(const models::CobolDivision& proc_division) {
    std::vector<models::NodePtr> items;
    for (const auto& [key, section] : proc_division.section_table()) items.push_back(section);
    items.insert(items.end(), proc_division.paragraphs.begin(), proc_division.paragraphs.end());
    std::stable_sort(items.begin(), items.end(), [](const models::NodePtr& a, const models::NodePtr& b) {
        return location_of(*a).line < location_of(*b).line;
    });
    return items;
}

void UnreachablesAnalyzer::_collect_references(const models::CobolProgram& ast) {
    collecting_ = true;
    pending_ranges_.assign(_ordered_procedures.size() + 1, 0);
    for (const auto& statement : detail::statements_of(ast)) {
        if (!statement) continue;
        const models::ASTNode& node = *statement;
        if (const auto* perform = models::node_cast<PerformStatement>(&node)) {
            _collect_perform_refs(*perform);
        } else if (const auto* go = models::node_cast<GoStatement>(&node)) {
            _collect_goto_refs(*go);
        } else if (const auto* sort = models::node_cast<SortStatement>(&node)) {
            _collect_sort_refs(*sort);
        } else if (const auto* merge = models::node_cast<MergeStatement>(&node)) {
            _collect_merge_refs(*merge);
        } else if (const auto* alter = models::node_cast<AlterStatement>(&node)) {
            _collect_alter_refs(*alter);
        } else if (const auto* entry = models::node_cast<EntryStatement>(&node)) {
            _collect_entry_refs(*entry);
        }
    }
    mark_pending_ranges();
    collecting_ = false;
}

void UnreachablesAnalyzer::_collect_perform_refs(const PerformStatement& stmt) {
    _add_ref(stmt.target_paragraph);
    if (is_set(stmt.thru_paragraph)) {
        _add_ref(stmt.thru_paragraph);
        _mark_thru_range(stmt.target_paragraph, stmt.thru_paragraph);
    }
}

void UnreachablesAnalyzer::_collect_goto_refs(const GoStatement& stmt) {
    for (const std::string& target : stmt.target_paragraphs) _add_ref(target);
}

void UnreachablesAnalyzer::_collect_sort_refs(const SortStatement& stmt) {
    _add_ref(stmt.input_procedure);
    if (is_set(stmt.input_procedure_thru)) {
        _add_ref(stmt.input_procedure_thru);
        _mark_thru_range(stmt.input_procedure, stmt.input_procedure_thru);
    }
    _add_ref(stmt.output_procedure);
    if (is_set(stmt.output_procedure_thru)) {
        _add_ref(stmt.output_procedure_thru);
        _mark_thru_range(stmt.output_procedure, stmt.output_procedure_thru);
    }
}

void UnreachablesAnalyzer::_collect_merge_refs(const MergeStatement& stmt) {
    _add_ref(stmt.output_procedure);
    if (is_set(stmt.output_procedure_thru)) {
        _add_ref(stmt.output_procedure_thru);
        _mark_thru_range(stmt.output_procedure, stmt.output_procedure_thru);
    }
}

void UnreachablesAnalyzer::_collect_alter_refs(const AlterStatement& stmt) {
    for (const Alteration& alteration : stmt.alterations) _add_ref(alteration.to_paragraph);
}

void UnreachablesAnalyzer::_collect_entry_refs(const EntryStatement& stmt) {
    if (!is_set(stmt.entry_name)) return;
    if (support::strip_view(support::strip_view(*stmt.entry_name, "'\"")).empty()) return;
    _add_ref(stmt.section_name());
}

void UnreachablesAnalyzer::_collect_fallthrough_refs() {
    const std::size_t n = _ordered_procedures.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::string& name = _ordered_procedures[i];
        if (_referenced_names.count(name) && !_terminates(name)) _add_ref(_ordered_procedures[i + 1]);
    }
}

void UnreachablesAnalyzer::_propagate_section_references() {
    for (const auto& [section, paragraphs] : _section_paragraphs) {
        if (!_referenced_names.count(section)) continue;
        for (const std::string& paragraph : paragraphs) _referenced_names.insert(paragraph);
    }
    for (const auto& [paragraph, section] : _paragraph_section) {
        if (_referenced_names.count(paragraph)) _referenced_names.insert(section);
    }
}

bool UnreachablesAnalyzer::_terminates(const std::string& name) const {
    auto it = _paragraph_nodes.find(name);
    if (it == _paragraph_nodes.end() || !it->second) return false;
    const auto& statements = it->second->statements;
    return std::any_of(statements.begin(), statements.end(),
                       [](const models::NodePtr& stmt) { return stmt && _is_terminator(*stmt); });
}

bool UnreachablesAnalyzer::_is_terminator(const models::ASTNode& stmt) {
    if (models::node_cast<GobackStatement>(&stmt)) return true;
    if (const auto* stop = models::node_cast<StopStatement>(&stmt)) return stop->stop_type == "RUN";
    if (const auto* exit = models::node_cast<ExitStatement>(&stmt)) return exit->exit_type == "PROGRAM";
    if (const auto* go = models::node_cast<GoStatement>(&stmt)) {
        return is_set(go->target_paragraph) && !is_set(go->depending_on_variable);
    }
    return false;
}

bool UnreachablesAnalyzer::_is_valid_procedure_name(std::string_view name) { return !name.empty() && name != "."; }

void UnreachablesAnalyzer::_add_ref(const std::optional<std::string>& name) {
    if (is_set(name)) _referenced_names.insert(support::upper(*name));
}

void UnreachablesAnalyzer::_mark_thru_range(const std::optional<std::string>& start,
                                            const std::optional<std::string>& end) {
    if (!is_set(start) || !is_set(end)) return;
    const std::optional<std::size_t> first = position_of(support::upper(*start));
    const std::optional<std::size_t> last = position_of(support::upper(*end));
    if (!first || !last || *first > *last) return;
    if (collecting_) {
        ++pending_ranges_[*first];
        --pending_ranges_[*last + 1];
        return;
    }
    for (std::size_t i = *first; i <= *last; ++i) _referenced_names.insert(_ordered_procedures[i]);
}

void UnreachablesAnalyzer::mark_pending_ranges() {
    int open = 0;
    for (std::size_t i = 0; i < _ordered_procedures.size(); ++i) {
        open += pending_ranges_[i];
        if (open > 0) _referenced_names.insert(_ordered_procedures[i]);
    }
    pending_ranges_.clear();
}

std::shared_ptr<models::CobolParagraph> UnreachablesAnalyzer::paragraph_node(const std::string& name) const {
    auto it = _paragraph_nodes.find(name);
    return it == _paragraph_nodes.end() ? nullptr : it->second;
}

std::optional<std::size_t> UnreachablesAnalyzer::position_of(const std::string& name) const {
    auto it = positions_.find(name);
    if (it == positions_.end()) return std::nullopt;
    return it->second;
}

}  // namespace ferrowick::analysis

namespace ferrowick::models {

analysis::UnreachablesReport CobolProgram::find_unreachables() const {
    return analysis::UnreachablesAnalyzer().analyze(*this);
}

}  // namespace ferrowick::models
