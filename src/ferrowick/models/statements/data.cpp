/*
 * Fills and serialises the statement nodes for MOVE, SET, DISPLAY, INITIALIZE, INSPECT, STRING and
 * UNSTRING. Most mutators record a text twice: in the operand list kept by CobolStatement, and in
 * a typed field or record that keeps its role in the statement. Reading goes two ways: field()
 * answers one name and hands unknown names to the base, while to_dict() starts from the base map
 * and adds the statement's own keys. A new typed field therefore needs an entry in both. The
 * overflow branches of STRING and UNSTRING are held in the base clause store instead of in fields
 * here.
 */
#include "ferrowick/models/statements/data.h"

#include <utility>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

using detail::int_field;
using detail::position_json;
using detail::text_field;
using detail::text_json;
using models::FieldValue;

namespace {

// Registers the text of an optional phrase. Only a missing value is skipped: a present but empty
// string still reaches add_operand.
void add_if_present(CobolStatement& statement, const std::optional<std::string>& value) {
    if (value) statement.add_operand(*value);
}

}  // namespace

// ---------------------------------------------------------------- MoveStatement

MoveStatement::MoveStatement(std::optional<SourceLocation> location_)
    : CobolStatement("MOVE", std::move(location_)) { set_kind(NodeKind::MOVE_STATEMENT); }

void MoveStatement::set_source(std::string value) {
    // The helper is given both the current source and its replacement, so it must run before the
    // next line overwrites the field and empties value.
    detail::set_leading_operand(*this, source, value);
    source = std::move(value);
}

void MoveStatement::add_target(std::string target) {
    // The operand is registered from the intact string and only then is the string moved into
    // targets. With the two lines swapped, add_operand would receive a moved-from text. The other
    // mutators here keep the same order.
    add_operand(target);
    targets.push_back(std::move(target));
}

std::optional<FieldValue> MoveStatement::field(std::string_view name) const {
    if (name == "source") return text_field(source);
    if (name == "targets") return FieldValue(targets);
    if (name == "is_corresponding") return FieldValue(is_corresponding);
    return CobolStatement::field(name);
}

// All three keys are written even when nothing was set, so a reader can tell an absent source from
// an unknown key.
Json MoveStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["source"] = text_json(source);
    out["targets"] = targets;
    out["is_corresponding"] = is_corresponding;
    return out;
}

// ---------------------------------------------------------------- SetStatement

SetStatement::SetStatement(std::optional<SourceLocation> location_)
    : CobolStatement("SET", std::move(location_)) { set_kind(NodeKind::SET_STATEMENT); }

void SetStatement::add_target(std::string target) {
    add_operand(target);
    targets.push_back(std::move(target));
}

void SetStatement::set_value(std::string text) {
    // The value goes through _add_unique_operand, while the targets above use plain add_operand. A
    // later call replaces value, whereas targets accumulate.
    _add_unique_operand(text);
    value = std::move(text);
}

std::optional<FieldValue> SetStatement::field(std::string_view name) const {
    if (name == "targets") return FieldValue(targets);
    if (name == "set_type") return FieldValue(set_type);
    if (name == "value") return text_field(value);
    return CobolStatement::field(name);
}

Json SetStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["targets"] = targets;
    out["set_type"] = set_type;
    out["value"] = text_json(value);
    return out;
}

// ---------------------------------------------------------------- DisplayStatement

DisplayStatement::DisplayStatement(std::optional<SourceLocation> location_)
    : CobolStatement("DISPLAY", std::move(location_)) { set_kind(NodeKind::DISPLAY_STATEMENT); }

void DisplayStatement::add_display_item(std::string item) {
    add_operand(item);
    display_items.push_back(std::move(item));
}

// The device is kept in its field only and is not registered as an operand, unlike the display
// items.
void DisplayStatement::set_output_device(std::string device) {
    output_device = std::move(device);
}

// Overwrites both halves together: passing a line without a column clears a column set earlier.
// Neither number becomes an operand.
void DisplayStatement::set_position(std::optional<std::int64_t> line, std::optional<std::int64_t> column) {
    position_line = line;
    position_column = column;
}

std::optional<FieldValue> DisplayStatement::field(std::string_view name) const {
    if (name == "display_items") return FieldValue(display_items);
    if (name == "output_device") return text_field(output_device);
    if (name == "no_advancing") return FieldValue(no_advancing);
    if (name == "position_line") return int_field(position_line);
    if (name == "position_column") return int_field(position_column);
    return CobolStatement::field(name);
}

Json DisplayStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["display_items"] = display_items;
    out["output_device"] = text_json(output_device);
    out["no_advancing"] = no_advancing;
    // The two halves are joined under the single key "position" here, while field() answers them
    // separately as "position_line" and "position_column".
    out["position"] = position_json(position_line, position_column);
    return out;
}

// ---------------------------------------------------------------- InitializeStatement

Json InitializeReplacing::to_dict() const {
    Json out = Json::object();
    out["category"] = category;
    out["value"] = value;
    return out;
}

// The statement name goes to the base constructor and the node kind is set in the body. The two
// identify the same statement and have to be changed together; the other constructors follow this
// pattern.
InitializeStatement::InitializeStatement(std::optional<SourceLocation> location_)
    : CobolStatement("INITIALIZE", std::move(location_)) { set_kind(NodeKind::INITIALIZE_STATEMENT); }

void InitializeStatement::add_target(std::string target) {
    add_operand(target);
    targets.push_back(std::move(target));
}

void InitializeStatement::add_replacing_clause(std::string category, std::string value) {
    // Only the replacement value counts as an operand. The category is kept in the record alone.
    add_operand(value);
    replacing_clauses.push_back({std::move(category), std::move(value)});
}

std::optional<FieldValue> InitializeStatement::field(std::string_view name) const {
    if (name == "targets") return FieldValue(targets);
    if (name == "with_filler") return FieldValue(with_filler);
    // Built by the same helper as in to_dict(), so both ways of reading show the clauses in the
    // same shape. The result is made anew on each call.
    if (name == "replacing_clauses") return FieldValue(detail::dicts_of(replacing_clauses));
    return CobolStatement::field(name);
}

Json InitializeStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["targets"] = targets;
    out["with_filler"] = with_filler;
    out["replacing_clauses"] = detail::dicts_of(replacing_clauses);
    return out;
}

// ---------------------------------------------------------------- InspectStatement

Json InspectTallying::to_dict() const {
    Json out = Json::object();
    out["counter"] = counter;
    out["for_type"] = for_type;
    // The optional phrases pass through text_json, so their keys stay in the map when the phrase
    // was not written.
    out["value"] = text_json(value);
    out["before"] = text_json(before);
    out["after"] = text_json(after);
    return out;
}

Json InspectReplacing::to_dict() const {
    Json out = Json::object();
    out["replace_type"] = replace_type;
    out["from_value"] = from_value;
    out["to_value"] = to_value;
    out["before"] = text_json(before);
    out["after"] = text_json(after);
    return out;
}

InspectStatement::InspectStatement(std::optional<SourceLocation> location_)
    : CobolStatement("INSPECT", std::move(location_)) { set_kind(NodeKind::INSPECT_STATEMENT); }

void InspectStatement::set_target(std::string value) {
    // As with the MOVE source, the helper needs the old target as well as the new one and so comes
    // before the assignment.
    detail::set_leading_operand(*this, target, value);
    target = std::move(value);
}

void InspectStatement::add_tallying_clause(std::string counter, std::string for_type,
                                           std::optional<std::string> value,
                                           std::optional<std::string> before,
                                           std::optional<std::string> after) {
    // Operands follow the order counter, value, before, after; for_type is left out of them. A
    // clause with counter "CNT", for_type "ALL", value "A" and no before or after adds just "CNT"
    // and "A".
    add_operand(counter);
    add_if_present(*this, value);
    add_if_present(*this, before);
    add_if_present(*this, after);
    // The braces fill the record by position. Several members are plain or optional texts, so a
    // swapped pair would still compile and put a phrase under the wrong key.
    tallying_clauses.push_back(
        {std::move(counter), std::move(for_type), std::move(value), std::move(before), std::move(after)});
}

void InspectStatement::add_replacing_clause(std::string replace_type, std::string from_value,
                                            std::string to_value, std::optional<std::string> before,
                                            std::optional<std::string> after) {
    // CHARACTERS stands in the from position as a keyword, not as an operand.
    if (replace_type != "CHARACTERS") add_operand(from_value);
    add_operand(to_value);
    add_if_present(*this, before);
    add_if_present(*this, after);
    // from_value is stored here even for CHARACTERS, where it was kept out of the operands. With
    // to_value "X" and before ",", that form adds the operands "X" and "," only.
    replacing_clauses.push_back({std::move(replace_type), std::move(from_value), std::move(to_value),
                                 std::move(before), std::move(after)});
}

// Both texts become operands and both fields are replaced. inspect_type is left as it was.
void InspectStatement::set_converting(std::string from_value, std::string to_value) {
    add_operand(from_value);
    add_operand(to_value);
    converting_from = std::move(from_value);
    converting_to = std::move(to_value);
}

std::optional<FieldValue> InspectStatement::field(std::string_view name) const {
    if (name == "target") return text_field(target);
    if (name == "inspect_type") return text_field(inspect_type);
    if (name == "tallying_clauses") return FieldValue(detail::dicts_of(tallying_clauses));
    if (name == "replacing_clauses") return FieldValue(detail::dicts_of(replacing_clauses));
    if (name == "converting_from") return text_field(converting_from);
    if (name == "converting_to") return text_field(converting_to);
    return CobolStatement::field(name);
}

Json InspectStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["target"] = text_json(target);
    out["inspect_type"] = text_json(inspect_type);
    out["tallying_clauses"] = detail::dicts_of(tallying_clauses);
    out["replacing_clauses"] = detail::dicts_of(replacing_clauses);
    // One half is enough to produce the nested map, with the other half passed through text_json.
    // The "converting" key is written in either case. field() knows no such name of its own and
    // answers "converting_from" and "converting_to" instead.
    if (converting_from || converting_to) {
        Json converting = Json::object();
        converting["from"] = text_json(converting_from);
        converting["to"] = text_json(converting_to);
        out["converting"] = std::move(converting);
    } else {
        out["converting"] = Json();
    }
    return out;
}

// ---------------------------------------------------------------- StringStatement

Json StringSource::to_dict() const {
    Json out = Json::object();
    out["value"] = value;
    out["delimiter"] = text_json(delimiter);
    return out;
}

StringStatement::StringStatement(std::optional<SourceLocation> location_)
    : CobolStatement("STRING", std::move(location_)) { set_kind(NodeKind::STRING_STATEMENT); }

void StringStatement::add_operand(std::string value) {
    // The qualified name is required: an unqualified call would come back to this method and never
    // end.
    CobolStatement::add_operand(value);
    // A new source starts without a delimiter, which marks it as open for the next add_delimiter()
    // call. Sources must therefore be added before the delimiter that governs them.
    sources.push_back({std::move(value), std::nullopt});
}

// Walks back from the newest source and stops at the first one that already has a delimiter. With
// sources A and B, "SPACE" is given to both; after C is added, "SIZE" reaches C and stops at B.
// delimiters then holds "SPACE", "SIZE". The delimiter is not registered as an operand here, while
// UNSTRING does register its own.
void StringStatement::add_delimiter(std::string delimiter) {
    // The delimiter governs the operands written since the previous DELIMITED BY phrase.
    for (auto it = sources.rbegin(); it != sources.rend() && !it->delimiter; ++it) {
        // Copied, not moved, because several sources may share the text and the list below still
        // needs it.
        it->delimiter = delimiter;
    }
    delimiters.push_back(std::move(delimiter));
}

void StringStatement::set_into_target(std::string target) {
    // Calls the base version on purpose: this class's own add_operand would also list the INTO
    // target among the sources, and the next delimiter would then be applied to it. The pointer
    // variable below is handled the same way.
    CobolStatement::add_operand(target);
    into_target = std::move(target);
}

void StringStatement::set_pointer_variable(std::string pointer) {
    CobolStatement::add_operand(pointer);
    pointer_variable = std::move(pointer);
}

// The statements go into the base clause store under ON_OVERFLOW. field() has no case for them in
// this class, so a lookup by name is left to the base.
void StringStatement::set_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::ON_OVERFLOW, std::move(statements));
}

void StringStatement::set_not_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_OVERFLOW, std::move(statements));
}

std::optional<FieldValue> StringStatement::field(std::string_view name) const {
    if (name == "sources") return FieldValue(detail::dicts_of(sources));
    if (name == "delimiters") return FieldValue(delimiters);
    if (name == "into_target") return text_field(into_target);
    if (name == "pointer_variable") return text_field(pointer_variable);
    return CobolStatement::field(name);
}

Json StringStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["sources"] = detail::dicts_of(sources);
    out["delimiters"] = delimiters;
    out["into_target"] = text_json(into_target);
    out["pointer_variable"] = text_json(pointer_variable);
    // The overflow branches are not in the typed fields, so they are fetched from the clause store
    // and merged in after the statement's own keys.
    detail::merge_into(out, _serialize_clauses({ClauseName::ON_OVERFLOW, ClauseName::NOT_ON_OVERFLOW}));
    return out;
}

// ---------------------------------------------------------------- UnstringStatement

Json UnstringTarget::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["delimiter_in"] = text_json(delimiter_in);
    out["count_in"] = text_json(count_in);
    return out;
}

UnstringStatement::UnstringStatement(std::optional<SourceLocation> location_)
    : CobolStatement("UNSTRING", std::move(location_)) { set_kind(NodeKind::UNSTRING_STATEMENT); }

void UnstringStatement::set_source(std::string value) {
    detail::set_leading_operand(*this, source, value);
    source = std::move(value);
}

void UnstringStatement::add_delimiter(std::string delimiter) {
    add_operand(delimiter);
    delimiters.push_back(std::move(delimiter));
}

// One receiving field with its optional companions becomes one record, while the operand list
// stays flat. Name "A" with delimiter_in "D" and count_in "C" adds "A", "D", "C"; a following "B"
// without either adds only "B". The grouping can be read from into_targets alone.
void UnstringStatement::add_into_target(std::string name, std::optional<std::string> delimiter_in,
                                        std::optional<std::string> count_in) {
    add_operand(name);
    add_if_present(*this, delimiter_in);
    add_if_present(*this, count_in);
    into_targets.push_back({std::move(name), std::move(delimiter_in), std::move(count_in)});
}

void UnstringStatement::set_pointer_variable(std::string pointer) {
    // The pointer and the tallying variable use _add_unique_operand, whereas the receiving fields
    // above use add_operand. Each of the two is a single value that a later call replaces.
    _add_unique_operand(pointer);
    pointer_variable = std::move(pointer);
}

void UnstringStatement::set_tallying_variable(std::string tally) {
    _add_unique_operand(tally);
    tallying_variable = std::move(tally);
}

void UnstringStatement::set_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::ON_OVERFLOW, std::move(statements));
}

void UnstringStatement::set_not_on_overflow_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_OVERFLOW, std::move(statements));
}

std::optional<FieldValue> UnstringStatement::field(std::string_view name) const {
    if (name == "source") return text_field(source);
    if (name == "delimiters") return FieldValue(delimiters);
    if (name == "into_targets") return FieldValue(detail::dicts_of(into_targets));
    if (name == "pointer_variable") return text_field(pointer_variable);
    if (name == "tallying_variable") return text_field(tallying_variable);
    return CobolStatement::field(name);
}

Json UnstringStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["source"] = text_json(source);
    out["delimiters"] = delimiters;
    out["into_targets"] = detail::dicts_of(into_targets);
    out["pointer_variable"] = text_json(pointer_variable);
    out["tallying_variable"] = text_json(tallying_variable);
    detail::merge_into(out, _serialize_clauses({ClauseName::ON_OVERFLOW, ClauseName::NOT_ON_OVERFLOW}));
    return out;
}

}  // namespace ferrowick::models::statements
