/*
 * Fills, reads and serialises the statement nodes for CALL, ENTRY and CANCEL. A setter that takes
 * a name writes it twice: into a typed field and into the operand list inherited from
 * CobolStatement. Where a name must lead the operands, the list is updated first, while the field
 * still holds the previous name. The exception and overflow bodies have no typed field and go
 * straight to the base's clause store. field() and to_dict() answer from the typed fields and
 * leave the remaining names and keys to the base.
 */
#include "ferrowick/models/statements/call.h"

#include <utility>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

using detail::text_field;
using detail::text_json;
using models::FieldValue;

namespace {

// The value of a literal as written in source: one pair of enclosing quotes (double or
// single) removed and a doubled quote of that kind inside undoubled. Text that is not
// enclosed in a matching pair comes back unchanged.
std::string literal_value(std::string text) {
    // A pair needs two characters. Without this test a lone quote would match itself as both front
    // and back, and the substr length below would wrap around.
    if (text.size() < 2) return text;
    const char quote = text.front();
    if ((quote != '"' && quote != '\'') || text.back() != quote) return text;
    std::string inner = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(inner.size());
    // A doubled quote is copied once and its twin skipped, so 'IT''S' gives IT'S and '''' gives a
    // single quote. The bound on i + 1 keeps a quote at the very end of the inner text from
    // reading past it.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
    }
    return out;
}

// Shared by field() and to_dict(), so both give the USING list in the same shape.
Json parameters_json(const std::vector<CallParameter>& parameters) {
    return detail::dicts_of(parameters);
}

}  // namespace

Json CallParameter::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["passing_mode"] = text_json(passing_mode);
    return out;
}

// ---------------------------------------------------------------- CallStatement

CallStatement::CallStatement(std::optional<SourceLocation> location_)
    : CobolStatement("CALL", std::move(location_)) { set_kind(NodeKind::CALL_STATEMENT); }

void CallStatement::set_called_program(std::string target, bool is_literal) {
    std::string stored = is_literal ? literal_value(std::move(target)) : std::move(target);
    // This must run before called_program is assigned, since the helper takes the old target as
    // well as the new one. For the same reason stored is moved from only in the last line.
    detail::set_leading_operand(*this, called_program, stored);
    is_dynamic = !is_literal;
    called_program = std::move(stored);
}

void CallStatement::add_using_parameter(std::string name, std::optional<std::string> passing_mode) {
    // Repeated arguments are kept: USING A A adds two operands and two parameters, so positions
    // still match the source. The name is copied here because the next line moves it.
    add_operand(name);
    using_parameters.push_back({std::move(name), std::move(passing_mode)});
}

void CallStatement::set_returning_parameter(std::string name) {
    // A name that is already an operand is not added again: with USING A RETURNING A, the operand
    // list holds A once, while both typed fields name it.
    _add_unique_operand(name);
    returning_parameter = std::move(name);
}

void CallStatement::set_giving_parameter(std::string name) {
    _add_unique_operand(name);
    giving_parameter = std::move(name);
}

void CallStatement::set_possible_values(std::vector<std::string> values) {
    possible_values = std::move(values);
}

void CallStatement::set_on_exception_clause(NodeList statements) {
    _set_clause(ClauseName::ON_EXCEPTION, std::move(statements));
}

void CallStatement::set_not_on_exception_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_EXCEPTION, std::move(statements));
}

void CallStatement::set_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::ON_OVERFLOW, std::move(statements));
}

void CallStatement::set_not_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_OVERFLOW, std::move(statements));
}

std::optional<FieldValue> CallStatement::field(std::string_view name) const {
    if (name == "called_program") return text_field(called_program);
    if (name == "is_dynamic") return FieldValue(is_dynamic);
    if (name == "possible_values") return FieldValue(possible_values);
    if (name == "using_parameters") return FieldValue(parameters_json(using_parameters));
    if (name == "returning_parameter") return text_field(returning_parameter);
    if (name == "giving_parameter") return text_field(giving_parameter);
    return CobolStatement::field(name);
}

Json CallStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["called_program"] = text_json(called_program);
    out["is_dynamic"] = is_dynamic;
    out["possible_values"] = possible_values;
    out["using_parameters"] = parameters_json(using_parameters);
    out["returning_parameter"] = text_json(returning_parameter);
    out["giving_parameter"] = text_json(giving_parameter);
    // Uses the default omit_empty, so a clause that is absent or has no statements leaves no key,
    // while an unset parameter above keeps its key.
    detail::merge_into(out, _serialize_clauses({ClauseName::ON_EXCEPTION, ClauseName::NOT_ON_EXCEPTION,
                                                ClauseName::ON_OVERFLOW, ClauseName::NOT_ON_OVERFLOW}));
    return out;
}

// ---------------------------------------------------------------- EntryStatement

EntryStatement::EntryStatement(std::optional<SourceLocation> location_)
    : CobolStatement("ENTRY", std::move(location_)) { set_kind(NodeKind::ENTRY_STATEMENT); }

void EntryStatement::set_entry_name(std::string name) {
    // As with the CALL target, the old entry_name is still needed here, so the field is
    // overwritten afterwards.
    detail::set_leading_operand(*this, entry_name, name);
    entry_name = std::move(name);
}

void EntryStatement::add_using_parameter(std::string value) {
    add_operand(value);
    using_parameters.push_back(std::move(value));
}

std::optional<FieldValue> EntryStatement::field(std::string_view name) const {
    if (name == "entry_name") return text_field(entry_name);
    if (name == "using_parameters") return FieldValue(using_parameters);
    return CobolStatement::field(name);
}

Json EntryStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["entry_name"] = text_json(entry_name);
    out["using_parameters"] = using_parameters;
    return out;
}

// ---------------------------------------------------------------- CancelStatement

CancelStatement::CancelStatement(std::optional<SourceLocation> location_)
    : CobolStatement("CANCEL", std::move(location_)) { set_kind(NodeKind::CANCEL_STATEMENT); }

void CancelStatement::add_program_name(std::string name) {
    // A program named twice in one CANCEL is listed twice, in the operands as well as in
    // program_names.
    add_operand(name);
    program_names.push_back(std::move(name));
}

std::optional<FieldValue> CancelStatement::field(std::string_view name) const {
    if (name == "program_names") return FieldValue(program_names);
    return CobolStatement::field(name);
}

Json CancelStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["program_names"] = program_names;
    return out;
}

}  // namespace ferrowick::models::statements
