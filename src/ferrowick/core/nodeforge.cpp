#include "ferrowick/core/nodeforge.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

namespace ferrowick::core {

namespace {

std::string field_validation_message(const std::string& field_name, const std::string& reason,
                                     const std::string& node_type) {
    std::string message = "Field '" + field_name + "' validation failed";
    if (!node_type.empty()) message += " in " + node_type;
    return message + ": " + reason;
}

// Validator configurations shared by every factory; only grows.
std::map<std::string, Json, std::less<>>& validator_table() {
    static std::map<std::string, Json, std::less<>> table;
    return table;
}

std::shared_ptr<ASTNodeFactory>& default_factory() {
    static std::shared_ptr<ASTNodeFactory> factory;
    return factory;
}

// Held while the default factory is made, taken or replaced.
std::mutex& default_factory_lock() {
    static std::mutex lock;
    return lock;
}

// The kind name of a field value, as the type check reports it.
std::string_view value_kind_name(const models::FieldValue& value) {
    switch (value.index()) {
        case 0: return "nothing";
        case 1: return "boolean";
        case 2: return "integer";
        case 3: return "text";
        case 4: return "text list";
        case 5: return "node";
        case 6: return "node list";
        default: return "JSON value";
    }
}

bool value_is(const models::FieldValue& value, FieldKind kind) {
    switch (kind) {
        case FieldKind::TEXT: return std::holds_alternative<std::string>(value);
        case FieldKind::INTEGER: return std::holds_alternative<std::int64_t>(value);
        case FieldKind::BOOLEAN: return std::holds_alternative<bool>(value);
        case FieldKind::NODE: return std::holds_alternative<models::NodePtr>(value);
        case FieldKind::NODE_LIST: return std::holds_alternative<models::NodeList>(value);
        case FieldKind::JSON: return std::holds_alternative<Json>(value);
        case FieldKind::LIST_OF_TEXT: return true;
    }
    return false;
}

}  // namespace

NodeTypeError::NodeTypeError(const std::string& expected_type, const std::string& actual_type)
    : ValidationError(expected_type, "Expected node type " + expected_type + ", got " + actual_type) {}

FieldValidationError::FieldValidationError(const std::string& field_name, const std::string& reason,
                                           const std::string& node_type)
    : ValidationError(node_type.empty() ? field_name : node_type,
                      field_validation_message(field_name, reason, node_type)) {}

std::string_view field_kind_name(FieldKind kind) noexcept {
    switch (kind) {
        case FieldKind::TEXT: return "text";
        case FieldKind::INTEGER: return "integer";
        case FieldKind::BOOLEAN: return "boolean";
        case FieldKind::NODE: return "node";
        case FieldKind::NODE_LIST: return "node list";
        case FieldKind::JSON: return "JSON value";
        case FieldKind::LIST_OF_TEXT: return "text list";
    }
    return "?";
}

namespace detail {
std::string demangled_short_name(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && raw != nullptr) ? std::string(raw) : std::string(type.name());
    std::free(raw);
    // Drop namespaces (but not inside template arguments).
    std::size_t cut = 0;
    int angle = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++angle;
        if (name[i] == '>') --angle;
        if (angle == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}
}  // namespace detail

void ASTNodeFactory::register_validator(const std::string& node_type, Json validator_config) {
    validator_table()[node_type] = std::move(validator_config);
}

const Json* ASTNodeFactory::registered_validator(std::string_view node_type) {
    auto& table = validator_table();
    auto hit = table.find(node_type);
    return hit == table.end() ? nullptr : &hit->second;
}

bool ASTNodeFactory::validate_required_fields(const models::ASTNode& node,
                                              const std::vector<std::string>& required_fields,
                                              const std::string& node_type_name) const {
    for (const auto& field_name : required_fields) {
        auto value = node.field(field_name);
        if (!value) throw FieldValidationError(field_name, "field does not exist", node_type_name);
        if (std::holds_alternative<std::monostate>(*value)) {
            throw FieldValidationError(field_name, "field is None", node_type_name);
        }
    }
    return true;
}

bool ASTNodeFactory::validate_field_types(const models::ASTNode& node,
                                          const std::vector<std::pair<std::string, FieldKind>>& field_types,
                                          const std::string& node_type_name) const {
    for (const auto& [field_name, kind] : field_types) {
        auto value = node.field(field_name);
        if (!value || std::holds_alternative<std::monostate>(*value)) continue;
        if (kind == FieldKind::LIST_OF_TEXT) continue;
        if (!value_is(*value, kind)) {
            throw FieldValidationError(field_name,
                                       "expected " + std::string(field_kind_name(kind)) + ", got " +
                                           std::string(value_kind_name(*value)),
                                       node_type_name);
        }
    }
    return true;
}

void ASTNodeFactory::validate_created_node(const models::ASTNode& node) const {
    if (!node.location) throw ValidationError(node.class_name(), "Node location must be set");
    if (node.node_type().empty()) throw ValidationError(node.class_name(), "Node type must be set");
}

void ASTNodeFactory::record_current_exception() {
    std::string message = "unknown error";
    try {
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
    }
    const std::lock_guard hold(errors_lock_);
    validation_errors_.push_back(std::move(message));
}

std::vector<std::string> ASTNodeFactory::get_validation_errors() const {
    const std::lock_guard hold(errors_lock_);
    return validation_errors_;
}

void ASTNodeFactory::clear_validation_errors() noexcept {
    const std::lock_guard hold(errors_lock_);
    validation_errors_.clear();
}

void ASTNodeFactory::apply_metadata(models::ASTNode& node, const Json& metadata) {
    if (!metadata.is_object()) throw TypeError("metadata must be a JSON object");
    for (const auto& [key, value] : metadata.items()) node.set_metadata(key, value);
}

std::string ASTNodeFactory::to_string() const {
    return "ASTNodeFactory(created=" + std::to_string(get_creation_count()) +
           ", errors=" + std::to_string(get_validation_errors().size()) + ")";
}

std::ostream& operator<<(std::ostream& out, const ASTNodeFactory& factory) { return out << factory.to_string(); }

namespace {
// Counts the replacements of the default factory, so that a thread can keep the one it took
// and take the lock again only after a replacement.
std::atomic<std::uint64_t> default_factory_generation{0};
}  // namespace

std::shared_ptr<ASTNodeFactory> get_factory() {
    struct Taken {
        std::uint64_t generation = 0;
        std::shared_ptr<ASTNodeFactory> factory;
    };
    thread_local Taken taken;
    if (taken.factory && taken.generation == default_factory_generation.load(std::memory_order_acquire)) {
        return taken.factory;
    }
    const std::lock_guard hold(default_factory_lock());
    auto& factory = default_factory();
    if (!factory) factory = std::make_shared<ASTNodeFactory>();
    taken = {default_factory_generation.load(std::memory_order_relaxed), factory};
    return factory;
}

void set_factory(std::shared_ptr<ASTNodeFactory> factory) {
    const std::lock_guard hold(default_factory_lock());
    default_factory() = std::move(factory);
    default_factory_generation.fetch_add(1, std::memory_order_release);
}

}  // namespace ferrowick::core
