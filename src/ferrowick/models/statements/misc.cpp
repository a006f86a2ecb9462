/*
 * Builds the statement nodes for a mixed group of COBOL verbs, from ALTER and SORT to XML/JSON and
 * the SELECT entry, and gives each a lookup by name and a JSON form. A constructor passes the
 * statement type to CobolStatement and sets the node kind; setters then fill the fields and, for
 * many of them, pass the names on as operands. Lookups through field try the node's own names
 * before the base's, while to_dict starts from the base map and adds its own keys. The two must be
 * kept in step, since a new field needs a branch in one and a key in the other.
 */
#include "ferrowick/models/statements/misc.h"

#include <utility>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

using detail::text_field;
using detail::text_json;
using models::FieldValue;

namespace {

// Forms the statement type from both words: verb "XML" with action "PARSE" gives "XML-PARSE",
// while an empty action gives plain "XML" with no trailing hyphen.
std::string xml_json_statement_type(const std::string& verb, const std::string& action) {
    return action.empty() ? verb : verb + "-" + action;
}

}  // namespace

// ---------------------------------------------------------------- ALTER

Json Alteration::to_dict() const {
    // Starts from an empty object rather than a base map, because an alteration is a plain record
    // inside the statement and not a node.
    Json out = Json::object();
    out["from_paragraph"] = from_paragraph;
    out["to_paragraph"] = to_paragraph;
    return out;
}

// The base constructor receives only the type text and the location, so the kind is set separately
// in the body. Code that tells nodes apart by kind relies on this call; a new statement class
// needs its own NodeKind here as well as its own type text.
AlterStatement::AlterStatement(std::optional<SourceLocation> location_)
    : CobolStatement("ALTER", std::move(location_)) { set_kind(NodeKind::ALTER_STATEMENT); }

// Records one pair of paragraphs. ALTER can name several pairs, so each call adds an entry and
// never replaces an earlier one.
void AlterStatement::add_alteration(std::string from_para, std::string to_para) {
    // Both names go to the operands before they are moved into the pair; after the move the
    // parameters no longer hold usable text. For "P1" and "P2" the operands are given P1, then P2,
    // which keeps the source order.
    add_operand(from_para);
    add_operand(to_para);
    // The braces fill the record by position, source paragraph first. Both members are text, so
    // swapping the two would still compile and silently reverse the change of target.
    alterations.push_back({std::move(from_para), std::move(to_para)});
}

// Own names are tested first and anything else falls through to the base, so a name known to both
// is answered here. The list is converted by the same helper as in to_dict, which keeps both views
// of the pairs alike.
std::optional<FieldValue> AlterStatement::field(std::string_view name) const {
    if (name == "alterations") return FieldValue(detail::dicts_of(alterations));
    return CobolStatement::field(name);
}

// Own keys are assigned after the base map has been built, so an own key that the base also wrote
// would take the value given here.
Json AlterStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["alterations"] = detail::dicts_of(alterations);
    return out;
}

// ---------------------------------------------------------------- EXIT, GOBACK

ExitStatement::ExitStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EXIT", std::move(location_)) { set_kind(NodeKind::EXIT_STATEMENT); }

// Text that may be missing goes through text_field here and through text_json in to_dict. An unset
// exit_type is thus still a field this node recognises, and does not fall through to the base
// lookup.
std::optional<FieldValue> ExitStatement::field(std::string_view name) const {
    if (name == "exit_type") return text_field(exit_type);
    return CobolStatement::field(name);
}

Json ExitStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["exit_type"] = text_json(exit_type);
    return out;
}

GobackStatement::GobackStatement(std::optional<SourceLocation> location_)
    : CobolStatement("GOBACK", std::move(location_)) { set_kind(NodeKind::GOBACK_STATEMENT); }

void GobackStatement::set_returning_value(std::string value) {
    // The operand call must come first, since the next line moves the text out of the parameter.
    _add_unique_operand(value);
    returning_value = std::move(value);
}

std::optional<FieldValue> GobackStatement::field(std::string_view name) const {
    if (name == "returning_value") return text_field(returning_value);
    return CobolStatement::field(name);
}

Json GobackStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["returning_value"] = text_json(returning_value);
    return out;
}

// ---------------------------------------------------------------- SORT, MERGE

Json SortKey::to_dict() const {
    // The order word is stored with its own key, so a statement can mix directions from one key to
    // the next.
    Json out = Json::object();
    out["field"] = field;
    out["order"] = order;
    return out;
}

SortStatement::SortStatement(std::optional<SourceLocation> location_)
    : CobolStatement("SORT", std::move(location_)) { set_kind(NodeKind::SORT_STATEMENT); }

// The file is the statement's leading operand, so it goes through set_leading_operand and not
// through add_operand as the keys and the USING and GIVING files do.
void SortStatement::set_file_name(std::string name) {
    // The helper is given the stored name as well as the new one, so it has to run before
    // file_name is overwritten. After the assignment the old name would be lost and the parameter
    // would be moved from.
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

// Only the field name becomes an operand; the order word is a keyword of the statement and stays
// in the key alone. Calls must follow the source, because the position in keys is the only record
// of which key is the major one.
void SortStatement::add_key(std::string field_name, std::string order) {
    add_operand(field_name);
    keys.push_back({std::move(field_name), std::move(order)});
}

// Adds to the list on each call, so a name given twice is listed twice. The same holds for the
// GIVING files.
void SortStatement::add_using_file(std::string name) {
    add_operand(name);
    using_files.push_back(std::move(name));
}

void SortStatement::add_giving_file(std::string name) {
    add_operand(name);
    giving_files.push_back(std::move(name));
}

// Sets the start and end of the procedure range together. With "P1" and "P2" the operands are
// given P1, then P2; without an end only P1 is passed and any end stored earlier is cleared.
void SortStatement::set_input_procedure(std::string proc_name, std::optional<std::string> thru) {
    add_operand(proc_name);
    // The end name is read here while the optional still owns it; it is moved into the field
    // below.
    if (thru) add_operand(*thru);
    input_procedure = std::move(proc_name);
    input_procedure_thru = std::move(thru);
}

// Works as set_input_procedure does, but on its own pair of fields. The two ranges share one
// operand list, so the order of the two calls decides the order of the names there.
void SortStatement::set_output_procedure(std::string proc_name, std::optional<std::string> thru) {
    add_operand(proc_name);
    if (thru) add_operand(*thru);
    output_procedure = std::move(proc_name);
    output_procedure_thru = std::move(thru);
}

std::optional<FieldValue> SortStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "keys") return FieldValue(detail::dicts_of(keys));
    // Flags and lists of names always have a value, so they are wrapped directly; only text that
    // may be missing needs text_field.
    if (name == "duplicates_in_order") return FieldValue(duplicates_in_order);
    if (name == "collating_sequence") return text_field(collating_sequence);
    if (name == "using_files") return FieldValue(using_files);
    if (name == "giving_files") return FieldValue(giving_files);
    if (name == "input_procedure") return text_field(input_procedure);
    if (name == "input_procedure_thru") return text_field(input_procedure_thru);
    if (name == "output_procedure") return text_field(output_procedure);
    if (name == "output_procedure_thru") return text_field(output_procedure_thru);
    return CobolStatement::field(name);
}

// The USING and GIVING lists are written even when empty, so a reader can tell "no files" from an
// unknown key without a special case.
Json SortStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["keys"] = detail::dicts_of(keys);
    out["duplicates_in_order"] = duplicates_in_order;
    out["collating_sequence"] = text_json(collating_sequence);
    out["using_files"] = using_files;
    out["giving_files"] = giving_files;
    out["input_procedure"] = text_json(input_procedure);
    out["input_procedure_thru"] = text_json(input_procedure_thru);
    out["output_procedure"] = text_json(output_procedure);
    out["output_procedure_thru"] = text_json(output_procedure_thru);
    return out;
}

MergeStatement::MergeStatement(std::optional<SourceLocation> location_)
    : CobolStatement("MERGE", std::move(location_)) { set_kind(NodeKind::MERGE_STATEMENT); }

// Follows the same order as SORT: the helper sees the old and the new name before the field
// changes.
void MergeStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

// Fills the key by position, field name first and order second. As both are text, a swap would go
// unnoticed by the compiler.
void MergeStatement::add_key(std::string field_name, std::string order) {
    add_operand(field_name);
    keys.push_back({std::move(field_name), std::move(order)});
}

void MergeStatement::add_using_file(std::string name) {
    add_operand(name);
    using_files.push_back(std::move(name));
}

void MergeStatement::add_giving_file(std::string name) {
    add_operand(name);
    giving_files.push_back(std::move(name));
}

// MERGE has only an output range here, with no counterpart to SORT's input procedure. A missing
// end name clears the stored one.
void MergeStatement::set_output_procedure(std::string proc_name, std::optional<std::string> thru) {
    add_operand(proc_name);
    if (thru) add_operand(*thru);
    output_procedure = std::move(proc_name);
    output_procedure_thru = std::move(thru);
}

// Repeats SORT's names without the input procedure and duplicates_in_order, so code that asks for
// those on a MERGE gets whatever the base answers.
std::optional<FieldValue> MergeStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "keys") return FieldValue(detail::dicts_of(keys));
    if (name == "collating_sequence") return text_field(collating_sequence);
    if (name == "using_files") return FieldValue(using_files);
    if (name == "giving_files") return FieldValue(giving_files);
    if (name == "output_procedure") return text_field(output_procedure);
    if (name == "output_procedure_thru") return text_field(output_procedure_thru);
    return CobolStatement::field(name);
}

Json MergeStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["keys"] = detail::dicts_of(keys);
    out["collating_sequence"] = text_json(collating_sequence);
    out["using_files"] = using_files;
    out["giving_files"] = giving_files;
    out["output_procedure"] = text_json(output_procedure);
    out["output_procedure_thru"] = text_json(output_procedure_thru);
    return out;
}

// ---------------------------------------------------------------- RELEASE, RETURN

ReleaseStatement::ReleaseStatement(std::optional<SourceLocation> location_)
    : CobolStatement("RELEASE", std::move(location_)) { set_kind(NodeKind::RELEASE_STATEMENT); }

// RELEASE leads with a record where SORT and RETURN lead with a file, so the record name takes the
// leading operand.
void ReleaseStatement::set_record_name(std::string name) {
    detail::set_leading_operand(*this, record_name, name);
    record_name = std::move(name);
}

// The FROM item is passed on through _add_unique_operand, not as the leading operand, so it does
// not compete with the record name for that place.
void ReleaseStatement::set_from_source(std::string source) {
    _add_unique_operand(source);
    from_source = std::move(source);
}

std::optional<FieldValue> ReleaseStatement::field(std::string_view name) const {
    if (name == "record_name") return text_field(record_name);
    if (name == "from_source") return text_field(from_source);
    return CobolStatement::field(name);
}

Json ReleaseStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["record_name"] = text_json(record_name);
    out["from_source"] = text_json(from_source);
    return out;
}

ReturnStatement::ReturnStatement(std::optional<SourceLocation> location_)
    : CobolStatement("RETURN", std::move(location_)) { set_kind(NodeKind::RETURN_STATEMENT); }

void ReturnStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

// The receiving item is kept as an operand beside the file, and is handed over before the move.
void ReturnStatement::set_into_target(std::string target) {
    _add_unique_operand(target);
    into_target = std::move(target);
}

// The nested statements are handed to the base under a clause name and not kept in a member of
// this class. That is why field has no branch for them.
void ReturnStatement::set_at_end_clause(NodeList statements) {
    _set_clause(ClauseName::AT_END_CLAUSE, std::move(statements));
}

void ReturnStatement::set_not_at_end_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_AT_END_CLAUSE, std::move(statements));
}

std::optional<FieldValue> ReturnStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "into_target") return text_field(into_target);
    return CobolStatement::field(name);
}

Json ReturnStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["into_target"] = text_json(into_target);
    // Clauses are merged last, after the statement's own keys, and in the order listed here. A
    // further clause would need its name in this list as well as a setter.
    detail::merge_into(out, _serialize_clauses({ClauseName::AT_END_CLAUSE, ClauseName::NOT_AT_END_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- USE

UseStatement::UseStatement(std::optional<SourceLocation> location_)
    : CobolStatement("USE", std::move(location_)) { set_kind(NodeKind::USE_STATEMENT); }

// One USE may name several files, so the names collect in a list and none of them is treated as
// the leading operand.
void UseStatement::add_file_name(std::string name) {
    add_operand(name);
    file_names.push_back(std::move(name));
}

// The flag and the list are answered directly, while use_type may be unset and goes through
// text_field.
std::optional<FieldValue> UseStatement::field(std::string_view name) const {
    if (name == "is_global") return FieldValue(is_global);
    if (name == "use_type") return text_field(use_type);
    if (name == "file_names") return FieldValue(file_names);
    return CobolStatement::field(name);
}

Json UseStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["is_global"] = is_global;
    out["use_type"] = text_json(use_type);
    out["file_names"] = file_names;
    return out;
}

// ---------------------------------------------------------------- verbs without operands

ContinueStatement::ContinueStatement(std::optional<SourceLocation> location_)
    : CobolStatement("CONTINUE", std::move(location_)) { set_kind(NodeKind::CONTINUE_STATEMENT); }

// EJECT, like CONTINUE, COMMIT and NEXT SENTENCE, gets only a constructor here: type and kind are
// what set it apart from other nodes.
EjectStatement::EjectStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EJECT", std::move(location_)) { set_kind(NodeKind::EJECT_STATEMENT); }

CommitStatement::CommitStatement(std::optional<SourceLocation> location_)
    : CobolStatement("COMMIT", std::move(location_)) { set_kind(NodeKind::COMMIT_STATEMENT); }

RollbackStatement::RollbackStatement(std::optional<SourceLocation> location_)
    : CobolStatement("ROLLBACK", std::move(location_)) { set_kind(NodeKind::ROLLBACK_STATEMENT); }

// ROLLBACK has this lookup and a to_dict of its own because of its one flag; the flag is written
// whether it is true or false.
std::optional<FieldValue> RollbackStatement::field(std::string_view name) const {
    if (name == "rollback_work") return FieldValue(rollback_work);
    return CobolStatement::field(name);
}

Json RollbackStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["rollback_work"] = rollback_work;
    return out;
}

// The type text holds a blank between its two words, unlike the hyphen that joins the XML and JSON
// types, so comparisons must use this exact spelling.
NextSentenceStatement::NextSentenceStatement(std::optional<SourceLocation> location_)
    : CobolStatement("NEXT SENTENCE", std::move(location_)) { set_kind(NodeKind::NEXT_SENTENCE_STATEMENT); }

// ---------------------------------------------------------------- GENERATE

GenerateStatement::GenerateStatement(std::optional<SourceLocation> location_)
    : CobolStatement("GENERATE", std::move(location_)) { set_kind(NodeKind::GENERATE_STATEMENT); }

// The report name is the leading operand; the stored name is compared or replaced by the helper
// before it is overwritten here.
void GenerateStatement::set_report_name(std::string name) {
    detail::set_leading_operand(*this, report_name, name);
    report_name = std::move(name);
}

std::optional<FieldValue> GenerateStatement::field(std::string_view name) const {
    if (name == "report_name") return text_field(report_name);
    return CobolStatement::field(name);
}

Json GenerateStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["report_name"] = text_json(report_name);
    return out;
}

// ---------------------------------------------------------------- INVOKE

InvokeStatement::InvokeStatement(std::optional<SourceLocation> location_)
    : CobolStatement("INVOKE", std::move(location_)) { set_kind(NodeKind::INVOKE_STATEMENT); }

// The object comes first in an INVOKE, so it takes the leading operand, ahead of the method and
// the parameters.
void InvokeStatement::set_object_name(std::string name) {
    detail::set_leading_operand(*this, object_name, name);
    object_name = std::move(name);
}

// Name and literal flag are set in one call so that they cannot drift apart: a new name always
// brings its own flag. The name is passed on as an operand in both cases, literal or not.
void InvokeStatement::set_method_name(std::string name, bool is_literal) {
    _add_unique_operand(name);
    method_name = std::move(name);
    method_is_literal = is_literal;
}

// Only the value is an operand; the passing mode stays in the parameter record. Parameters are
// positional, so calls must follow the source, and an item passed twice yields two entries.
void InvokeStatement::add_using_parameter(std::string value, std::string mode) {
    add_operand(value);
    using_parameters.push_back({std::move(value), std::move(mode)});
}

// Passed on as an operand in its own right, separate from using_parameters, so the receiving item
// is not counted as a parameter.
void InvokeStatement::set_returning_target(std::string target) {
    _add_unique_operand(target);
    returning_target = std::move(target);
}

std::optional<FieldValue> InvokeStatement::field(std::string_view name) const {
    if (name == "object_name") return text_field(object_name);
    if (name == "method_name") return text_field(method_name);
    if (name == "method_is_literal") return FieldValue(method_is_literal);
    if (name == "using_parameters") return FieldValue(detail::dicts_of(using_parameters));
    if (name == "returning_target") return text_field(returning_target);
    return CobolStatement::field(name);
}

Json InvokeStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["object_name"] = text_json(object_name);
    out["method_name"] = text_json(method_name);
    out["method_is_literal"] = method_is_literal;
    out["using_parameters"] = detail::dicts_of(using_parameters);
    out["returning_target"] = text_json(returning_target);
    return out;
}

// ---------------------------------------------------------------- XML / JSON

XmlJsonStatement::XmlJsonStatement(std::string verb_, std::string action_,
                                   std::optional<SourceLocation> location_)
    : CobolStatement(xml_json_statement_type(verb_, action_), std::move(location_)),
      verb(std::move(verb_)),
      action(std::move(action_)) { set_kind(NodeKind::XML_JSON_STATEMENT); }

// Verb and action are fixed at construction, whereas the operand arrives later. It is the leading
// one, so the helper needs the old value before the assignment.
void XmlJsonStatement::set_primary_operand(std::string operand) {
    detail::set_leading_operand(*this, primary_operand, operand);
    primary_operand = std::move(operand);
}

// Handed on before the move, and kept apart from the leading operand.
void XmlJsonStatement::set_from_item(std::string item) {
    _add_unique_operand(item);
    from_item = std::move(item);
}

// Verb and action are given to the constructor and so are answered directly. The combined type,
// such as "XML-PARSE", is not among these names and is left to the base.
std::optional<FieldValue> XmlJsonStatement::field(std::string_view name) const {
    if (name == "verb") return FieldValue(verb);
    if (name == "action") return FieldValue(action);
    if (name == "primary_operand") return text_field(primary_operand);
    if (name == "from_item") return text_field(from_item);
    if (name == "clause_text") return text_field(clause_text);
    return CobolStatement::field(name);
}

Json XmlJsonStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["verb"] = verb;
    // An action left empty is still written, as empty text, which lets a reader separate the bare
    // verb from one with an action.
    out["action"] = action;
    out["primary_operand"] = text_json(primary_operand);
    out["from_item"] = text_json(from_item);
    out["clause_text"] = text_json(clause_text);
    return out;
}

// ---------------------------------------------------------------- SELECT

Json AlternateKey::to_dict() const {
    // Keys without a password keep the entry, written through text_json, so each alternate key has
    // the same three members.
    Json out = Json::object();
    out["key"] = key;
    out["duplicates_allowed"] = duplicates_allowed;
    out["password"] = text_json(password);
    return out;
}

SelectStatement::SelectStatement(std::optional<SourceLocation> location_)
    : CobolStatement("SELECT", std::move(location_)) { set_kind(NodeKind::SELECT_STATEMENT); }

// Name and OPTIONAL flag are stored together, so a second call replaces both. The helper must run
// first, while file_name still holds the former name and the parameter its text.
void SelectStatement::set_file_name(std::string name, bool is_optional_file) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
    is_optional = is_optional_file;
}

// Replaces both values, so a call without a device clears one stored before. Neither text is
// passed on as an operand; of this class's setters here, only set_file_name does that.
void SelectStatement::set_assign_to(std::string assign, std::optional<std::string> device) {
    assign_to = std::move(assign);
    assign_device = std::move(device);
}

// The second status name is optional and is replaced together with the first, so a status pair
// never mixes names from two calls.
void SelectStatement::set_file_status(std::string name, std::optional<std::string> second) {
    file_status = std::move(name);
    file_status_vsam = std::move(second);
}

void SelectStatement::add_alternate_key(std::string key, bool duplicates_allowed,
                                        std::optional<std::string> key_password) {
    // Entries keep the order of the calls, and the same key given twice is stored twice; no check
    // for duplicates is made here.
    alternate_keys.push_back({std::move(key), duplicates_allowed, std::move(key_password)});
}

// Mode, lock target and rollback flag describe one clause and are replaced as a whole. Nothing
// from an earlier call survives, even when the target is missing.
void SelectStatement::set_lock_mode(std::string mode, std::optional<std::string> on,
                                    bool with_rollback) {
    lock_mode = std::move(mode);
    lock_on = std::move(on);
    lock_with_rollback = with_rollback;
}

namespace {

// Keeps the kind of the value as it was stored: 2 is written as a number, "2" as text, and a
// missing value as a default Json.
Json reserve_json(const std::optional<std::variant<std::int64_t, std::string>>& value) {
    if (!value) return Json();
    // Asking by pointer avoids an exception when the value is text. The variant has just two
    // alternatives, so once the number is ruled out the std::get below finds the string.
    if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
    return std::get<std::string>(*value);
}

// The lookup twin of reserve_json, with the same three cases; a change in how one treats the value
// belongs in the other too.
FieldValue reserve_field(const std::optional<std::variant<std::int64_t, std::string>>& value) {
    // A missing value becomes a FieldValue holding std::monostate. The caller therefore receives a
    // filled optional with an empty value, which is not the same as an empty optional.
    if (!value) return std::monostate{};
    if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
    return std::get<std::string>(*value);
}

}  // namespace

// A chain of exact comparisons, so the names are case-sensitive. Each one also appears as a key in
// to_dict, and a clause added to this class needs a line in both.
std::optional<FieldValue> SelectStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "is_optional") return FieldValue(is_optional);
    if (name == "assign_to") return text_field(assign_to);
    if (name == "assign_device") return text_field(assign_device);
    if (name == "organization") return text_field(organization);
    if (name == "access_mode") return text_field(access_mode);
    if (name == "record_key") return text_field(record_key);
    if (name == "relative_key") return text_field(relative_key);
    if (name == "file_status") return text_field(file_status);
    if (name == "file_status_vsam") return text_field(file_status_vsam);
    if (name == "alternate_keys") return FieldValue(detail::dicts_of(alternate_keys));
    // This value may be a number or text, so text_field does not fit and the local helper keeps
    // the difference.
    if (name == "reserve_areas") return reserve_field(reserve_areas);
    if (name == "padding_character") return text_field(padding_character);
    if (name == "record_delimiter") return text_field(record_delimiter);
    if (name == "sharing_mode") return text_field(sharing_mode);
    if (name == "lock_mode") return text_field(lock_mode);
    if (name == "lock_on") return text_field(lock_on);
    if (name == "lock_with_rollback") return FieldValue(lock_with_rollback);
    if (name == "password") return text_field(password);
    return CobolStatement::field(name);
}

// Writes each clause whether or not it was given, so the set of own keys is the same for any
// SELECT.
Json SelectStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["is_optional"] = is_optional;
    out["assign_to"] = text_json(assign_to);
    out["assign_device"] = text_json(assign_device);
    out["organization"] = text_json(organization);
    out["access_mode"] = text_json(access_mode);
    out["record_key"] = text_json(record_key);
    out["relative_key"] = text_json(relative_key);
    out["file_status"] = text_json(file_status);
    out["file_status_vsam"] = text_json(file_status_vsam);
    out["alternate_keys"] = detail::dicts_of(alternate_keys);
    out["reserve_areas"] = reserve_json(reserve_areas);
    out["padding_character"] = text_json(padding_character);
    out["record_delimiter"] = text_json(record_delimiter);
    out["sharing_mode"] = text_json(sharing_mode);
    out["lock_mode"] = text_json(lock_mode);
    out["lock_on"] = text_json(lock_on);
    out["lock_with_rollback"] = lock_with_rollback;
    out["password"] = text_json(password);
    return out;
}

}  // namespace ferrowick::models::statements
