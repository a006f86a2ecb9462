#include "ferrowick/models/statements/io.h"

#include <utility>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models::statements {

using detail::int_field;
using detail::int_json;
using detail::position_json;
using detail::text_field;
using detail::text_json;
using models::FieldValue;

// ---------------------------------------------------------------- TextMap

void TextMap::set(std::string key, std::string value) {
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

const std::string* TextMap::find(std::string_view key) const noexcept {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

Json TextMap::to_dict() const {
    Json out = Json::object();
    for (const auto& [key, value] : entries_) out[key] = value;
    return out;
}

// ---------------------------------------------------------------- OPEN

IOOpenStatement::IOOpenStatement(std::optional<SourceLocation> location_)
    : CobolStatement("OPEN", std::move(location_)) { set_kind(NodeKind::IO_OPEN_STATEMENT); }

void IOOpenStatement::add_file(std::string file_name, std::string mode) {
    if (!open_mode) open_mode = mode;
    add_operand(file_name);
    file_modes.set(file_name, std::move(mode));
    file_names.push_back(std::move(file_name));
}

std::optional<FieldValue> IOOpenStatement::field(std::string_view name) const {
    if (name == "file_names") return FieldValue(file_names);
    if (name == "file_modes") return FieldValue(file_modes.to_dict());
    if (name == "open_mode") return text_field(open_mode);
    return CobolStatement::field(name);
}

Json IOOpenStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_names"] = file_names;
    out["file_modes"] = file_modes.to_dict();
    out["open_mode"] = text_json(open_mode);
    return out;
}

// ---------------------------------------------------------------- CLOSE

Json CloseFileEntry::to_dict() const {
    Json out = Json::object();
    out["file_name"] = file_name;
    out["reel"] = flags.reel;
    out["unit"] = flags.unit;
    out["no_rewind"] = flags.no_rewind;
    out["with_lock"] = flags.with_lock;
    return out;
}

IOCloseStatement::IOCloseStatement(std::optional<SourceLocation> location_)
    : CobolStatement("CLOSE", std::move(location_)) { set_kind(NodeKind::IO_CLOSE_STATEMENT); }

void IOCloseStatement::add_file(std::string file_name, CloseFlags flags) {
    add_operand(file_name);
    file_names.push_back(file_name);
    files.push_back({std::move(file_name), flags});
}

std::optional<FieldValue> IOCloseStatement::field(std::string_view name) const {
    if (name == "file_names") return FieldValue(file_names);
    if (name == "files") return FieldValue(detail::dicts_of(files));
    return CobolStatement::field(name);
}

Json IOCloseStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_names"] = file_names;
    out["files"] = detail::dicts_of(files);
    return out;
}

// ---------------------------------------------------------------- READ

IOReadStatement::IOReadStatement(std::optional<SourceLocation> location_)
    : CobolStatement("READ", std::move(location_)) { set_kind(NodeKind::IO_READ_STATEMENT); }

void IOReadStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

void IOReadStatement::set_record_name(std::string name) {
    _add_unique_operand(name);
    record_name = std::move(name);
}

void IOReadStatement::set_into_target(std::string target) {
    _add_unique_operand(target);
    into_target = std::move(target);
}

void IOReadStatement::set_key_name(std::string name) {
    _add_unique_operand(name);
    key_name = std::move(name);
}

void IOReadStatement::set_at_end_clause(NodeList statements) {
    _set_clause(ClauseName::AT_END_CLAUSE, std::move(statements));
}

void IOReadStatement::set_not_at_end_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_AT_END_CLAUSE, std::move(statements));
}

void IOReadStatement::set_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::INVALID_KEY_CLAUSE, std::move(statements));
}

void IOReadStatement::set_not_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, std::move(statements));
}

std::optional<FieldValue> IOReadStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "record_name") return text_field(record_name);
    if (name == "into_target") return text_field(into_target);
    if (name == "access_mode") return text_field(access_mode);
    if (name == "key_name") return text_field(key_name);
    return CobolStatement::field(name);
}

Json IOReadStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["record_name"] = text_json(record_name);
    out["into_target"] = text_json(into_target);
    out["access_mode"] = text_json(access_mode);
    out["key_name"] = text_json(key_name);
    detail::merge_into(out, _serialize_clauses({ClauseName::AT_END_CLAUSE, ClauseName::NOT_AT_END_CLAUSE,
                                                ClauseName::INVALID_KEY_CLAUSE,
                                                ClauseName::NOT_INVALID_KEY_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- WRITE

IOWriteStatement::IOWriteStatement(std::optional<SourceLocation> location_)
    : CobolStatement("WRITE", std::move(location_)) { set_kind(NodeKind::IO_WRITE_STATEMENT); }

void IOWriteStatement::set_record_name(std::string name) {
    detail::set_leading_operand(*this, record_name, name);
    record_name = std::move(name);
}

void IOWriteStatement::set_file_name(std::string name) {
    _add_unique_operand(name);
    file_name = std::move(name);
}

void IOWriteStatement::set_from_clause(std::string item) {
    _add_unique_operand(item);
    from_clause = std::move(item);
}

void IOWriteStatement::set_advancing(std::string timing, std::string value) {
    advancing_timing = std::move(timing);
    advancing_value = std::move(value);
}

void IOWriteStatement::set_at_eop_clause(NodeList statements) {
    _set_clause(ClauseName::AT_EOP_CLAUSE, std::move(statements));
}

void IOWriteStatement::set_not_at_eop_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_AT_EOP_CLAUSE, std::move(statements));
}

void IOWriteStatement::set_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::INVALID_KEY_CLAUSE, std::move(statements));
}

void IOWriteStatement::set_not_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, std::move(statements));
}

std::optional<FieldValue> IOWriteStatement::field(std::string_view name) const {
    if (name == "record_name") return text_field(record_name);
    if (name == "file_name") return text_field(file_name);
    if (name == "from_clause") return text_field(from_clause);
    if (name == "advancing_timing") return text_field(advancing_timing);
    if (name == "advancing_value") return text_field(advancing_value);
    return CobolStatement::field(name);
}

Json IOWriteStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["record_name"] = text_json(record_name);
    out["file_name"] = text_json(file_name);
    out["from_clause"] = text_json(from_clause);
    if (advancing_timing || advancing_value) {
        Json advancing = Json::object();
        advancing["timing"] = text_json(advancing_timing);
        advancing["value"] = text_json(advancing_value);
        out["advancing"] = std::move(advancing);
    } else {
        out["advancing"] = Json();
    }
    detail::merge_into(out, _serialize_clauses({ClauseName::AT_EOP_CLAUSE, ClauseName::NOT_AT_EOP_CLAUSE,
                                                ClauseName::INVALID_KEY_CLAUSE,
                                                ClauseName::NOT_INVALID_KEY_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- REWRITE

IORewriteStatement::IORewriteStatement(std::optional<SourceLocation> location_)
    : CobolStatement("REWRITE", std::move(location_)) { set_kind(NodeKind::IO_REWRITE_STATEMENT); }

void IORewriteStatement::set_record_name(std::string name) {
    detail::set_leading_operand(*this, record_name, name);
    record_name = std::move(name);
}

void IORewriteStatement::set_file_name(std::string name) {
    _add_unique_operand(name);
    file_name = std::move(name);
}

void IORewriteStatement::set_from_clause(std::string item) {
    _add_unique_operand(item);
    from_clause = std::move(item);
}

void IORewriteStatement::set_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::INVALID_KEY_CLAUSE, std::move(statements));
}

void IORewriteStatement::set_not_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, std::move(statements));
}

std::optional<FieldValue> IORewriteStatement::field(std::string_view name) const {
    if (name == "record_name") return text_field(record_name);
    if (name == "file_name") return text_field(file_name);
    if (name == "from_clause") return text_field(from_clause);
    return CobolStatement::field(name);
}

Json IORewriteStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["record_name"] = text_json(record_name);
    out["file_name"] = text_json(file_name);
    out["from_clause"] = text_json(from_clause);
    detail::merge_into(out, _serialize_clauses({ClauseName::INVALID_KEY_CLAUSE,
                                                ClauseName::NOT_INVALID_KEY_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- DELETE

IODeleteStatement::IODeleteStatement(std::optional<SourceLocation> location_)
    : CobolStatement("DELETE", std::move(location_)) { set_kind(NodeKind::IO_DELETE_STATEMENT); }

void IODeleteStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

void IODeleteStatement::set_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::INVALID_KEY_CLAUSE, std::move(statements));
}

void IODeleteStatement::set_not_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, std::move(statements));
}

std::optional<FieldValue> IODeleteStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    return CobolStatement::field(name);
}

Json IODeleteStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    detail::merge_into(out, _serialize_clauses({ClauseName::INVALID_KEY_CLAUSE,
                                                ClauseName::NOT_INVALID_KEY_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- START

IOStartStatement::IOStartStatement(std::optional<SourceLocation> location_)
    : CobolStatement("START", std::move(location_)) { set_kind(NodeKind::IO_START_STATEMENT); }

void IOStartStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

void IOStartStatement::set_key_name(std::string name) {
    _add_unique_operand(name);
    key_name = std::move(name);
}

void IOStartStatement::set_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::INVALID_KEY_CLAUSE, std::move(statements));
}

void IOStartStatement::set_not_invalid_key_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_INVALID_KEY_CLAUSE, std::move(statements));
}

std::optional<FieldValue> IOStartStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "key_condition") return text_field(key_condition);
    if (name == "key_name") return text_field(key_name);
    return CobolStatement::field(name);
}

Json IOStartStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["key_condition"] = text_json(key_condition);
    out["key_name"] = text_json(key_name);
    detail::merge_into(out, _serialize_clauses({ClauseName::INVALID_KEY_CLAUSE,
                                                ClauseName::NOT_INVALID_KEY_CLAUSE}));
    return out;
}

// ---------------------------------------------------------------- UNLOCK

IOUnlockStatement::IOUnlockStatement(std::optional<SourceLocation> location_)
    : CobolStatement("UNLOCK", std::move(location_)) { set_kind(NodeKind::IO_UNLOCK_STATEMENT); }

void IOUnlockStatement::set_file_name(std::string name) {
    detail::set_leading_operand(*this, file_name, name);
    file_name = std::move(name);
}

std::optional<FieldValue> IOUnlockStatement::field(std::string_view name) const {
    if (name == "file_name") return text_field(file_name);
    if (name == "record_scope") return text_field(record_scope);
    return CobolStatement::field(name);
}

Json IOUnlockStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["file_name"] = text_json(file_name);
    out["record_scope"] = text_json(record_scope);
    return out;
}

// ---------------------------------------------------------------- ACCEPT

IOAcceptStatement::IOAcceptStatement(std::optional<SourceLocation> location_)
    : CobolStatement("ACCEPT", std::move(location_)) { set_kind(NodeKind::IO_ACCEPT_STATEMENT); }

void IOAcceptStatement::set_target(std::string value) {
    detail::set_leading_operand(*this, target, value);
    target = std::move(value);
}

void IOAcceptStatement::set_from(std::string source) {
    _add_unique_operand(source);
    from_source = std::move(source);
}

void IOAcceptStatement::set_position(std::optional<std::int64_t> line, std::optional<std::int64_t> column) {
    position_line = line;
    position_column = column;
}

void IOAcceptStatement::set_on_exception_clause(NodeList statements) {
    _set_clause(ClauseName::ON_EXCEPTION, std::move(statements));
}

void IOAcceptStatement::set_not_on_exception_clause(NodeList statements) {
    _set_clause(ClauseName::NOT_ON_EXCEPTION, std::move(statements));
}

std::optional<FieldValue> IOAcceptStatement::field(std::string_view name) const {
    if (name == "target") return text_field(target);
    if (name == "from_source") return text_field(from_source);
    if (name == "environment_name") return text_field(environment_name);
    if (name == "position_line") return int_field(position_line);
    if (name == "position_column") return int_field(position_column);
    if (name == "secure") return FieldValue(secure);
    if (name == "no_echo") return FieldValue(no_echo);
    if (name == "auto_skip") return FieldValue(auto_skip);
    if (name == "upper") return FieldValue(upper);
    if (name == "timeout") return int_field(timeout);
    return CobolStatement::field(name);
}

Json IOAcceptStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["target"] = text_json(target);
    out["from_source"] = text_json(from_source);
    out["environment_name"] = text_json(environment_name);
    out["position"] = position_json(position_line, position_column);
    out["secure"] = secure;
    out["no_echo"] = no_echo;
    out["auto_skip"] = auto_skip;
    out["upper"] = upper;
    out["timeout"] = int_json(timeout);
    detail::merge_into(out, _serialize_clauses({ClauseName::ON_EXCEPTION, ClauseName::NOT_ON_EXCEPTION}));
    return out;
}

}  // namespace ferrowick::models::statements
