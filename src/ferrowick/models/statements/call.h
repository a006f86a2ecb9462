// Statement nodes of inter-program control: CALL, ENTRY and CANCEL.
//
// Every node here is a CobolStatement (node type "Statement") built from its location alone;
// the parsers fill it through the setters, which also keep the operand list in source order,
// so that analyses that only read `operands` (clone fingerprints, summaries, interface scans)
// see every name the statement holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {

// One argument of a USING phrase (CALL, INVOKE): the item as written and its BY mode
// ("REFERENCE", "CONTENT", "VALUE"), absent when no BY phrase governs it.
struct CallParameter {
    std::string name;
    std::optional<std::string> passing_mode;

    bool operator==(const CallParameter&) const = default;
    // {"name", "passing_mode"} (mode null when absent)
    Json to_dict() const;
};

// CALL target [USING ...] [RETURNING r] [GIVING g] [ON EXCEPTION ...] [NOT ON EXCEPTION ...]
// [ON OVERFLOW ...]. Statement type "CALL".
class CallStatement : public CobolStatement {
public:
    explicit CallStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "CallStatement"; }

    // The called program: a literal target without its quotes, or the data name of a dynamic
    // CALL as written; absent until set.
    std::optional<std::string> called_program;
    // True when the target is a data item (CALL identifier).
    bool is_dynamic = false;
    // Candidate literal targets of a dynamic CALL, as the dynamic-call analyzer last left
    // them; empty until then.
    std::vector<std::string> possible_values;
    // USING arguments in source order.
    std::vector<CallParameter> using_parameters;
    std::optional<std::string> returning_parameter;
    std::optional<std::string> giving_parameter;

    // Sets the target. A literal (`is_literal`) is stored without one pair of enclosing quotes
    // (double or single, a doubled inner quote of that kind undoubled) and makes the CALL
    // static; anything else is a data name stored as given and makes the CALL dynamic. The
    // target becomes the first operand.
    void set_called_program(std::string target, bool is_literal);
    void set_dynamic(bool value = true) { is_dynamic = value; }
    // Appends an argument; its name is also appended to the operands.
    void add_using_parameter(std::string name, std::optional<std::string> passing_mode = std::nullopt);
    void set_returning_parameter(std::string name);
    void set_giving_parameter(std::string name);
    // Replaces `possible_values` by `values`.
    void set_possible_values(std::vector<std::string> values);

    // Clause bodies; each replaces an earlier list of the same clause and makes the
    // statements children of this node.
    void set_on_exception_clause(NodeList statements);
    void set_not_on_exception_clause(NodeList statements);
    void set_on_overflow_clause(NodeList statements);
    void set_not_on_overflow_clause(NodeList statements);

    // "called_program", "is_dynamic", "possible_values", "using_parameters" (JSON list of
    // {"name", "passing_mode"}), "returning_parameter", "giving_parameter", then the base's.
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then the fields above in that order, then the non-empty clauses.
    Json to_dict() const override;
};

// ENTRY name [USING p ...]. Statement type "ENTRY".
class EntryStatement : public CobolStatement {
public:
    explicit EntryStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "EntryStatement"; }

    // The entry-point name as the parser hands it (quotes already removed), absent until set.
    std::optional<std::string> entry_name;
    // USING parameters as written, in source order.
    std::vector<std::string> using_parameters;

    // The name becomes the first operand.
    void set_entry_name(std::string name);
    void add_using_parameter(std::string value);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "entry_name", "using_parameters".
    Json to_dict() const override;
};

// CANCEL program ... . Statement type "CANCEL".
class CancelStatement : public CobolStatement {
public:
    explicit CancelStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "CancelStatement"; }

    // The released programs as written (literal values or data names), in source order.
    std::vector<std::string> program_names;

    void add_program_name(std::string name);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "program_names".
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
