// The remaining statement nodes: ALTER, EXIT, GOBACK, SORT, MERGE, RELEASE, RETURN, USE,
// CONTINUE, EJECT, COMMIT, ROLLBACK, NEXT SENTENCE, GENERATE, INVOKE, XML/JSON GENERATE and
// PARSE, and the SELECT entry of FILE-CONTROL.
//
// Every node is a CobolStatement filled through setters (a few fields are written directly,
// as noted). Names are stored as written; setters also record them in the base's
// `operands`, in source order.
//
// The clause setters (set_..._clause) store the nested statements under the base's clause
// names and make them children of the node too, so walks over `children` reach them; the
// statements of a replaced list stop being children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {

// One redirection of ALTER: from_paragraph TO [PROCEED TO] to_paragraph.
struct Alteration {
    std::string from_paragraph;
    std::string to_paragraph;

    bool operator==(const Alteration&) const = default;
    Json to_dict() const;  // {"from_paragraph", "to_paragraph"}
};

// ALTER p1 TO [PROCEED TO] p2 ... . Statement type "ALTER".
class AlterStatement : public CobolStatement {
public:
    explicit AlterStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "AlterStatement"; }

    std::vector<Alteration> alterations;

    void add_alteration(std::string from_para, std::string to_para);

    // "alterations" is a JSON list of {"from_paragraph", "to_paragraph"}.
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "alterations".
    Json to_dict() const override;
};

// EXIT [PROGRAM | SECTION | PARAGRAPH | PERFORM [CYCLE]]. Statement type "EXIT".
class ExitStatement : public CobolStatement {
public:
    explicit ExitStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ExitStatement"; }

    // "PROGRAM", "SECTION", "PARAGRAPH", "PERFORM" or "PERFORM CYCLE"; absent for a bare EXIT.
    std::optional<std::string> exit_type;

    void set_exit_type(std::string type) { exit_type = std::move(type); }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "exit_type".
    Json to_dict() const override;
};

// GOBACK [RETURNING item]. Statement type "GOBACK".
class GobackStatement : public CobolStatement {
public:
    explicit GobackStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "GobackStatement"; }

    std::optional<std::string> returning_value;

    void set_returning_value(std::string value);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "returning_value".
    Json to_dict() const override;
};

// One key field of SORT or MERGE with its order ("ASCENDING" or "DESCENDING").
struct SortKey {
    std::string field;
    std::string order;

    bool operator==(const SortKey&) const = default;
    Json to_dict() const;  // {"field", "order"}
};

// SORT file ON {ASCENDING | DESCENDING} KEY k ... [WITH DUPLICATES IN ORDER]
// [COLLATING SEQUENCE IS a] {USING f ... | INPUT PROCEDURE p [THRU q]}
// {GIVING f ... | OUTPUT PROCEDURE p [THRU q]}. Statement type "SORT".
class SortStatement : public CobolStatement {
public:
    explicit SortStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "SortStatement"; }

    std::optional<std::string> file_name;
    std::vector<SortKey> keys;
    bool duplicates_in_order = false;           // written directly by the parser
    std::optional<std::string> collating_sequence;  // written directly by the parser
    std::vector<std::string> using_files;
    std::vector<std::string> giving_files;
    std::optional<std::string> input_procedure;
    std::optional<std::string> input_procedure_thru;
    std::optional<std::string> output_procedure;
    std::optional<std::string> output_procedure_thru;

    void set_file_name(std::string name);
    void add_key(std::string field, std::string order);
    void add_using_file(std::string name);
    void add_giving_file(std::string name);
    // A later call replaces both parts.
    void set_input_procedure(std::string proc_name, std::optional<std::string> thru = std::nullopt);
    void set_output_procedure(std::string proc_name, std::optional<std::string> thru = std::nullopt);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "keys", "duplicates_in_order", "collating_sequence",
    // "using_files", "giving_files", "input_procedure", "input_procedure_thru",
    // "output_procedure", "output_procedure_thru".
    Json to_dict() const override;
};

// MERGE file ON {ASCENDING | DESCENDING} KEY k ... [COLLATING SEQUENCE IS a] USING f ...
// {GIVING f ... | OUTPUT PROCEDURE p [THRU q]}. Statement type "MERGE". A kind of its own,
// not a SortStatement: MERGE has no input procedure.
class MergeStatement : public CobolStatement {
public:
    explicit MergeStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "MergeStatement"; }

    std::optional<std::string> file_name;
    std::vector<SortKey> keys;
    std::optional<std::string> collating_sequence;  // written directly by the parser
    std::vector<std::string> using_files;
    std::vector<std::string> giving_files;
    std::optional<std::string> output_procedure;
    std::optional<std::string> output_procedure_thru;

    void set_file_name(std::string name);
    void add_key(std::string field, std::string order);
    void add_using_file(std::string name);
    void add_giving_file(std::string name);
    void set_output_procedure(std::string proc_name, std::optional<std::string> thru = std::nullopt);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "keys", "collating_sequence", "using_files",
    // "giving_files", "output_procedure", "output_procedure_thru".
    Json to_dict() const override;
};

// RELEASE record [FROM item]. Statement type "RELEASE".
class ReleaseStatement : public CobolStatement {
public:
    explicit ReleaseStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ReleaseStatement"; }

    std::optional<std::string> record_name;
    std::optional<std::string> from_source;

    void set_record_name(std::string name);
    void set_from_source(std::string source);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "record_name", "from_source".
    Json to_dict() const override;
};

// RETURN file [RECORD] [INTO item] AT END ... [NOT AT END ...]. Statement type "RETURN".
class ReturnStatement : public CobolStatement {
public:
    explicit ReturnStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ReturnStatement"; }

    std::optional<std::string> file_name;
    std::optional<std::string> into_target;

    void set_file_name(std::string name);
    void set_into_target(std::string target);
    void set_at_end_clause(NodeList statements);
    void set_not_at_end_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "into_target", then the non-empty clauses.
    Json to_dict() const override;
};

// USE [GLOBAL] AFTER STANDARD {EXCEPTION | ERROR} PROCEDURE ON {file ... | mode} and
// USE FOR DEBUGGING ON .... Statement type "USE".
class UseStatement : public CobolStatement {
public:
    explicit UseStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "UseStatement"; }

    bool is_global = false;
    // "EXCEPTION", "ERROR" or "DEBUGGING"; the last one given.
    std::optional<std::string> use_type;
    // The files or open modes ("INPUT", "OUTPUT", "I-O", "EXTEND") the declarative covers.
    std::vector<std::string> file_names;

    void set_global(bool value = true) { is_global = value; }
    void set_use_type(std::string type) { use_type = std::move(type); }
    void add_file_name(std::string name);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "is_global", "use_type", "file_names".
    Json to_dict() const override;
};

// CONTINUE. Statement type "CONTINUE".
class ContinueStatement : public CobolStatement {
public:
    explicit ContinueStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "ContinueStatement"; }
};

// EJECT (a listing directive kept as a statement). Statement type "EJECT".
class EjectStatement : public CobolStatement {
public:
    explicit EjectStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "EjectStatement"; }
};

// COMMIT [WORK]. Statement type "COMMIT".
class CommitStatement : public CobolStatement {
public:
    explicit CommitStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "CommitStatement"; }
};

// ROLLBACK [WORK]. Statement type "ROLLBACK".
class RollbackStatement : public CobolStatement {
public:
    explicit RollbackStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "RollbackStatement"; }

    // True when WORK was written.
    bool rollback_work = false;

    void set_rollback_work(bool value = true) { rollback_work = value; }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "rollback_work".
    Json to_dict() const override;
};

// NEXT SENTENCE. Statement type "NEXT SENTENCE".
class NextSentenceStatement : public CobolStatement {
public:
    explicit NextSentenceStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "NextSentenceStatement"; }
};

// GENERATE report-or-group (report writer). Statement type "GENERATE".
class GenerateStatement : public CobolStatement {
public:
    explicit GenerateStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "GenerateStatement"; }

    std::optional<std::string> report_name;

    void set_report_name(std::string name);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "report_name".
    Json to_dict() const override;
};

// INVOKE object method [USING ...] [RETURNING target]. Statement type "INVOKE".
class InvokeStatement : public CobolStatement {
public:
    explicit InvokeStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "InvokeStatement"; }

    std::optional<std::string> object_name;
    // A literal method name without its quotes, or the data name that holds the name.
    std::optional<std::string> method_name;
    bool method_is_literal = false;
    // USING arguments as written, each with its passing mode.
    std::vector<CallParameter> using_parameters;
    std::optional<std::string> returning_target;

    void set_object_name(std::string name);
    void set_method_name(std::string name, bool is_literal = false);
    void add_using_parameter(std::string value, std::string mode);
    void set_returning_target(std::string target);

    // "using_parameters" is a JSON list of {"name", "passing_mode"}.
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "object_name", "method_name", "method_is_literal", "using_parameters",
    // "returning_target".
    Json to_dict() const override;
};

// XML GENERATE, XML PARSE, JSON GENERATE and JSON PARSE. Statement type: the verb and the
// action joined by a hyphen ("XML-GENERATE", "JSON-PARSE"), the verb alone when no action
// was read.
class XmlJsonStatement : public CobolStatement {
public:
    XmlJsonStatement(std::string verb, std::string action, std::optional<SourceLocation> location);
    std::string class_name() const override { return "XmlJsonStatement"; }

    std::string verb;    // "XML" or "JSON"
    std::string action;  // "GENERATE", "PARSE", or empty
    // The receiving item of GENERATE, the source of PARSE.
    std::optional<std::string> primary_operand;
    // The source item after FROM of GENERATE.
    std::optional<std::string> from_item;
    // Every other phrase of the statement, handlers included, as one text.
    std::optional<std::string> clause_text;

    void set_primary_operand(std::string operand);
    void set_from_item(std::string item);
    void set_clause_text(std::string text) { clause_text = std::move(text); }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "verb", "action", "primary_operand", "from_item", "clause_text".
    Json to_dict() const override;
};

// One ALTERNATE RECORD KEY of a SELECT entry.
struct AlternateKey {
    std::string key;
    bool duplicates_allowed = false;
    std::optional<std::string> password;

    bool operator==(const AlternateKey&) const = default;
    Json to_dict() const;  // {"key", "duplicates_allowed", "password"}
};

// A FILE-CONTROL SELECT entry. Statement type "SELECT"; it lives in the ENVIRONMENT
// DIVISION, not among the procedure statements.
class SelectStatement : public CobolStatement {
public:
    explicit SelectStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "SelectStatement"; }

    std::optional<std::string> file_name;
    bool is_optional = false;
    std::optional<std::string> assign_to;
    // The device or organization prefix of the ASSIGN name ("UT-S"), when recognised.
    std::optional<std::string> assign_device;
    std::optional<std::string> organization;
    std::optional<std::string> access_mode;
    std::optional<std::string> record_key;
    std::optional<std::string> relative_key;  // written directly
    std::optional<std::string> file_status;
    // The second FILE STATUS field (VSAM feedback).
    std::optional<std::string> file_status_vsam;
    std::vector<AlternateKey> alternate_keys;
    // RESERVE n AREAS: the number, or the clause's text when it was not a number (written
    // directly).
    std::optional<std::variant<std::int64_t, std::string>> reserve_areas;
    std::optional<std::string> padding_character;
    std::optional<std::string> record_delimiter;
    std::optional<std::string> sharing_mode;
    std::optional<std::string> lock_mode;
    std::optional<std::string> lock_on;
    bool lock_with_rollback = false;
    std::optional<std::string> password;

    // The file name becomes the first operand.
    void set_file_name(std::string name, bool is_optional_file = false);
    void set_assign_to(std::string assign, std::optional<std::string> device = std::nullopt);
    void set_organization(std::string value) { organization = std::move(value); }
    void set_access_mode(std::string value) { access_mode = std::move(value); }
    void set_record_key(std::string name) { record_key = std::move(name); }
    void set_file_status(std::string name, std::optional<std::string> second = std::nullopt);
    void add_alternate_key(std::string key, bool duplicates_allowed = false,
                           std::optional<std::string> password = std::nullopt);
    void set_reserve_areas(std::int64_t areas) { reserve_areas = areas; }
    void set_padding_character(std::string value) { padding_character = std::move(value); }
    void set_record_delimiter(std::string value) { record_delimiter = std::move(value); }
    void set_sharing_mode(std::string value) { sharing_mode = std::move(value); }
    void set_lock_mode(std::string mode, std::optional<std::string> lock_on = std::nullopt,
                       bool with_rollback = false);
    void set_password(std::string name) { password = std::move(name); }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then the fields in declaration order ("alternate_keys" as a list of maps,
    // "reserve_areas" as a number, a text or null).
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
