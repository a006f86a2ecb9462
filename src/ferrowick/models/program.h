// The program model: program root, divisions, sections, paragraphs and file descriptions, with
// the whole-program statement list, queries, validation, statistics and JSON form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/sourcemap.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
struct SerializationConfig;
}
namespace ferrowick::models::statements {
class CobolStatement;
}
namespace ferrowick::analysis {
struct UnreachablesReport;
}

namespace ferrowick::models {

class CobolDataItem;
class CobolParagraph;
class CobolSection;

using StatementPtr = std::shared_ptr<statements::CobolStatement>;
using StatementList = std::vector<StatementPtr>;
// A list the program keeps and shares: read-only to its callers.
using SharedStatementList = std::shared_ptr<const StatementList>;
// A paragraph or a section (test with std::dynamic_pointer_cast).
using CobolProcedure = NodePtr;

// A section of a division: DATA DIVISION sections hold data description entries, PROCEDURE
// DIVISION sections paragraphs.
class CobolSection : public ASTNode {
public:
    CobolSection(std::string section_name, SourceLocation location);

    std::string class_name() const override { return "CobolSection"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::vector<std::shared_ptr<CobolParagraph>> paragraphs;
    std::vector<std::shared_ptr<CobolDataItem>> fielddefs;  // top-level entries

    void add_paragraph(std::shared_ptr<CobolParagraph> paragraph);
    void add_data_item(std::shared_ptr<CobolDataItem> data_item);
    // The first paragraph named exactly `name`, or nullptr.
    std::shared_ptr<CobolParagraph> get_paragraph_by_name(std::string_view name) const;

    Json to_dict() const override;

protected:
    // Always the name given at construction (for a paragraph, also after paragraph_name changed).
    const std::string* own_section_name() const noexcept override { return &own_section_name_; }

private:
    std::string own_section_name_;
};

// Sections in the order each name was first stored; a later section of the same name replaces
// the entry in place.
using SectionTable = std::vector<std::pair<std::string, std::shared_ptr<CobolSection>>>;

// One division: "IDENTIFICATION", "ENVIRONMENT", "DATA" or "PROCEDURE".
class CobolDivision : public ASTNode {
public:
    CobolDivision(std::string division_name, SourceLocation location);

    std::string class_name() const override { return "CobolDivision"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    // Paragraphs added to the division itself, outside any section.
    std::vector<std::shared_ptr<CobolParagraph>> paragraphs;

    const SectionTable& section_table() const { return sections_; }
    // The sections in table order; for a PROCEDURE division without sections, its paragraphs.
    std::vector<CobolProcedure> sections() const;

    void add_section(std::shared_ptr<CobolSection> section);
    void add_paragraph(std::shared_ptr<CobolParagraph> paragraph);
    // Into the WORKING-STORAGE section, created at line 1, column 1 when missing.
    void add_data_item(std::shared_ptr<CobolDataItem> data_item);
    // Into the last own paragraph; a paragraph "MAIN" (line 1, column 1) is created when there
    // is none.
    void add_statement(NodePtr statement);
    // A paragraph goes to add_paragraph, a section to add_section; anything else is ignored.
    void add_procedure(const NodePtr& procedure);
    // The section stored under `name`; in a PROCEDURE division otherwise the first own
    // paragraph of that name; else nullptr.
    CobolProcedure get_section_by_name(std::string_view name) const;
    std::shared_ptr<CobolSection> find_section(std::string_view name) const;
    bool has_section(std::string_view name) const;

    Json to_dict() const override;

protected:
    const std::string* own_division_name() const noexcept override { return &own_division_name_; }

private:
    std::string own_division_name_;
    SectionTable sections_;
};

// A named paragraph with its statements.
class CobolParagraph : public ASTNode {
public:
    CobolParagraph(std::string paragraph_name, SourceLocation location);

    std::string class_name() const override { return "CobolParagraph"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string paragraph_name;
    std::vector<NodePtr> statements;

    void add_statement(NodePtr statement);

    Json to_dict() const override;

protected:
    // Always the name given at construction (for a paragraph, also after paragraph_name changed).
    const std::string* own_section_name() const noexcept override { return &own_section_name_; }

private:
    std::string own_section_name_;
};

using DivisionTable = std::vector<std::pair<std::string, std::shared_ptr<CobolDivision>>>;

// The root of one parsed program unit.
class CobolProgram : public ASTNode {
public:
    CobolProgram(std::string program_name, SourceLocation location);

    std::string class_name() const override { return "CobolProgram"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string program_name;
    std::vector<std::shared_ptr<CobolProgram>> contained_programs;
    // The line map that the locations of a program parsed from an expanded text name (null
    // otherwise), held here while the program lives (models/sourcemap.h).
    std::shared_ptr<const SourceMap> source_map;

    // The clause fields under which statements keep nested statements, in walk order.
    static constexpr std::string_view orphan_attrs[] = {
        "at_end_clause",  "not_at_end_clause", "invalid_key_clause", "not_invalid_key_clause",
        "at_eop_clause",  "not_at_eop_clause", "on_exception",       "not_on_exception",
        "on_overflow",    "not_on_overflow",   "on_size_error",      "not_on_size_error",
        "when_clauses",   "default_when",      "then_statements",    "else_statements",
        "inline_statements"};

    // ---- divisions
    const DivisionTable& division_table() const { return divisions_; }
    std::vector<std::shared_ptr<CobolDivision>> divisions() const;
    std::shared_ptr<CobolDivision> identification_division() const { return get_division("IDENTIFICATION"); }
    std::shared_ptr<CobolDivision> environment_division() const { return get_division("ENVIRONMENT"); }
    std::shared_ptr<CobolDivision> data_division() const { return get_division("DATA"); }
    std::shared_ptr<CobolDivision> procedure_division() const { return get_division("PROCEDURE"); }
    void add_division(std::shared_ptr<CobolDivision> division);
    void add_contained_program(std::shared_ptr<CobolProgram> program);
    std::shared_ptr<CobolDivision> get_division(std::string_view name) const;
    bool has_division(std::string_view name) const;

    // ---- queries
    std::vector<std::shared_ptr<CobolDataItem>> get_fielddefs() const;
    std::vector<std::shared_ptr<CobolDataItem>> find_fielddefs(
        const std::optional<std::string>& name_pattern = std::nullopt,
        std::optional<std::int64_t> level = std::nullopt) const;
    std::vector<CobolProcedure> find_procedures(const std::optional<std::string>& proc_type = std::nullopt,
                                                const std::optional<std::string>& name_pattern = std::nullopt) const;

    // Every statement of the PROCEDURE division in pre-order (clause-held ones included), then
    // those of the contained programs. Computed once and shared: every call until the next
    // add_division / add_contained_program returns the same list object, read-only.
    SharedStatementList get_all_statements() const;

    // Without a type: the shared list itself; with one: a new list of that statement type.
    SharedStatementList find_statements(const std::optional<std::string>& stmt_type = std::nullopt) const;
    StatementList find_statements_using_variable(std::string_view variable_name) const;

    // ---- embedded technologies and runtime services
    bool has_sql() const;
    bool has_cics() const;
    bool has_ims() const;
    StatementList get_embedquery() const;
    StatementList get_cics_statements() const;
    StatementList get_ims_statements() const;
    bool uses_ims_interface() const;
    StatementList get_ims_interface_calls() const;
    StatementList get_entry_statements() const;
    bool is_ims_dlitcbl_program() const;
    StatementList get_le_callable_service_calls() const;
    bool uses_language_environment() const;
    std::vector<std::string> get_intrinsic_function_usages() const;
    bool uses_intrinsic_functions() const;

    // ---- procedures and division contexts
    std::vector<CobolProcedure> get_procedures() const;
    std::vector<NodePtr> get_nodes_in_division(std::string_view division_name,
                                               const std::optional<std::string>& node_type = std::nullopt) const;
    StatementList get_statements_in_division(std::string_view division_name) const;

    // ---- analyses
    // The report of the unreachable-procedure analysis on this program (include
    // "ferrowick/analysis/unreachables.h" to use it).
    analysis::UnreachablesReport find_unreachables() const;

    // ---- validation and statistics
    ValidationResult validate() const;
    // "total_lines", "data_item_count", "procedure_count", "statement_count",
    // "division_count"; computed at the first call and kept (the same map every time,
    // read-only: the kept map is the program's own).
    const Json& get_statistics() const;

    // ---- serialization
    Json to_dict() const override;
    Json to_dict(const SerializationConfig& config) const;
    std::string to_json() const;
    std::string to_json(int indent) const;
    std::string to_json(const SerializationConfig& config) const;
    // Rebuilds name, location, division names and locations, and own metadata. Throws
    // support::JsonError for bad or too deeply nested text and ValueError for a document of
    // the wrong shape.
    static std::shared_ptr<CobolProgram> from_json(std::string_view json_str);

private:
    // from_json on the parsed document (its metadata values are moved out).
    static std::shared_ptr<CobolProgram> program_from_document(Json& data);
    DivisionTable divisions_;
    mutable std::shared_ptr<Json> statistics_;
    mutable std::shared_ptr<StatementList> cached_all_statements_;

    // The warnings of one division.
    ValidationResult _validate_division(const CobolDivision& division) const;
    void _calculate_statistics() const;
};

// One FD or SD entry of the FILE SECTION.
class CobolFileDescription : public ASTNode {
public:
    CobolFileDescription(std::string file_name, SourceLocation location, std::string record_type = "FD");

    std::string class_name() const override { return "CobolFileDescription"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    using LinageValue = std::variant<std::int64_t, std::string>;

    std::string file_name;
    std::string record_type;
    std::vector<NodePtr> data_records;
    std::optional<std::int64_t> block_contains;
    std::optional<std::int64_t> block_contains_min;
    std::optional<std::int64_t> block_contains_max;
    std::optional<std::string> block_contains_unit;
    std::optional<std::int64_t> record_contains;
    std::optional<std::int64_t> record_contains_min;
    std::optional<std::int64_t> record_contains_max;
    std::optional<std::string> record_varying_depending_on;
    std::optional<std::string> label_records;
    std::vector<Json> value_of;
    std::vector<std::string> data_record_names;
    std::optional<LinageValue> linage_value;
    std::optional<LinageValue> linage_footing;
    std::optional<LinageValue> linage_top;
    std::optional<LinageValue> linage_bottom;
    std::optional<std::string> code_set;
    std::optional<std::string> code_set_for_alphanumeric;
    std::optional<std::string> code_set_for_national;
    std::optional<std::string> recording_mode;
    bool is_external = false;
    bool is_global = false;
    std::vector<Json> report_names;

    struct SizeClause {
        std::optional<std::int64_t> count;
        std::optional<std::int64_t> min_count;
        std::optional<std::int64_t> max_count;
    };
    void set_block_contains(const SizeClause& sizes = {}, std::optional<std::string> unit = std::nullopt);
    void set_record_contains(const SizeClause& sizes = {}, std::optional<std::string> depending_on = std::nullopt);
    void set_label_records(std::string value);
    void set_linage(std::optional<LinageValue> value, std::optional<LinageValue> footing = std::nullopt,
                    std::optional<LinageValue> top = std::nullopt, std::optional<LinageValue> bottom = std::nullopt);
    void set_code_set(std::string code_set_name, std::optional<std::string> for_alphanumeric = std::nullopt,
                      std::optional<std::string> for_national = std::nullopt);
    void set_recording_mode(std::string_view mode);
    void set_external(bool value = true) { is_external = value; }
    void set_global(bool value = true) { is_global = value; }

    Json to_dict() const override;
};

}  // namespace ferrowick::models
