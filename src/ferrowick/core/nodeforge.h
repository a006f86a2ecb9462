// The validating node factory: the one place through which statement parsers create nodes
// under a uniform check, counting creations and recording every failure before passing it on.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::core {

// A node of the wrong class.
class NodeTypeError : public ValidationError {
public:
    NodeTypeError(const std::string& expected_type, const std::string& actual_type);
};

// A required field missing or empty, or a field of the wrong kind.
class FieldValidationError : public ValidationError {
public:
    FieldValidationError(const std::string& field_name, const std::string& reason,
                         const std::string& node_type = "");
};

// The kinds a node field can be checked against. Fields are read with `ASTNode::field`: no
// field is a field the node does not have, std::monostate a field that holds nothing.
// LIST_OF_TEXT is a composite kind and is never checked. NODE accepts any node; a node class
// is checked with `validate_node_type`.
enum class FieldKind { TEXT, INTEGER, BOOLEAN, NODE, NODE_LIST, JSON, LIST_OF_TEXT };
std::string_view field_kind_name(FieldKind kind) noexcept;

namespace detail {
// The unqualified C++ name of T ("IfStatement").
std::string demangled_short_name(const std::type_info& type);
}  // namespace detail

// What may stand for a node's location: a SourceLocation, or an optional one (absent is
// refused by the post-creation check).
template <class L>
concept LocationArg = std::same_as<std::remove_cvref_t<L>, models::SourceLocation> ||
                      std::same_as<std::remove_cvref_t<L>, std::optional<models::SourceLocation>>;

// A node class the factory can create: an ASTNode whose constructor takes the location first.
// Classes that fail these tests are refused at compile time.
template <class T, class L, class... Args>
concept FactoryNode = std::derived_from<T, models::ASTNode> && LocationArg<L> &&
                      std::constructible_from<T, L, Args...>;

class ASTNodeFactory {
public:
    ASTNodeFactory() = default;

    // Stores `validator_config` under `node_type` in the table shared by every factory.
    static void register_validator(const std::string& node_type, Json validator_config);
    // The configuration stored under `node_type`, or nullptr.
    static const Json* registered_validator(std::string_view node_type);

    // True when `node` is an Expected (or derived); otherwise throws NodeTypeError.
    template <class Expected>
    bool validate_node_type(const models::ASTNode& node) const {
        if (dynamic_cast<const Expected*>(&node) != nullptr) return true;
        throw NodeTypeError(detail::demangled_short_name(typeid(Expected)), node.class_name());
    }
    // True, or FieldValidationError at the first field the node lacks ("field does not
    // exist") or that holds nothing ("field is None").
    bool validate_required_fields(const models::ASTNode& node, const std::vector<std::string>& required_fields,
                                  const std::string& node_type_name = "") const;
    // True, or FieldValidationError at the first present, non-null field of the wrong kind.
    bool validate_field_types(const models::ASTNode& node,
                              const std::vector<std::pair<std::string, FieldKind>>& field_types,
                              const std::string& node_type_name = "") const;

    // Constructs T(location, args...), counts it and checks it has a location and a node type.
    // A failure of the constructor or of the check is recorded by its message and thrown again.
    template <class T, class L, class... Args>
        requires FactoryNode<T, L, Args...>
    std::shared_ptr<T> create(L&& location, Args&&... args) {
        try {
            auto node = support::make_pooled<T>(std::forward<L>(location), std::forward<Args>(args)...);
            creation_count_.fetch_add(1, std::memory_order_relaxed);
            validate_created_node(*node);
            return node;
        } catch (...) {
            record_current_exception();
            throw;
        }
    }

    // Throws ValidationError (subject: the node's class name) when the node has no location
    // ("Node location must be set") or no node type ("Node type must be set").
    void validate_created_node(const models::ASTNode& node) const;

    template <class T>
    std::shared_ptr<T> with_metadata(std::shared_ptr<T> node, const Json& metadata) const {
        apply_metadata(*node, metadata);
        return node;
    }
    template <class T>
    std::shared_ptr<T> with_context(std::shared_ptr<T> node, const std::string& division_name,
                                    const std::optional<std::string>& section_name = std::nullopt) const {
        node->set_division_context(division_name, section_name);
        return node;
    }

    std::int64_t get_creation_count() const noexcept { return creation_count_.load(std::memory_order_relaxed); }
    std::vector<std::string> get_validation_errors() const;
    void clear_validation_errors() noexcept;

    // "ASTNodeFactory(created=N, errors=M)"
    std::string to_string() const;

private:
    // One factory serves every thread that parses: the count and the error list are shared.
    std::atomic<std::int64_t> creation_count_{0};
    mutable std::mutex errors_lock_;
    std::vector<std::string> validation_errors_;

    void record_current_exception();
    static void apply_metadata(models::ASTNode& node, const Json& metadata);
};

std::ostream& operator<<(std::ostream& out, const ASTNodeFactory& factory);

// The process-wide default factory, created at first use.
std::shared_ptr<ASTNodeFactory> get_factory();
// Installs `factory` as the default; nullptr makes the next get_factory() create a fresh one.
void set_factory(std::shared_ptr<ASTNodeFactory> factory);

// get_factory()->create<T>(location, args...), fetching the default anew on every call.
template <class T, class L, class... Args>
    requires FactoryNode<T, L, Args...>
std::shared_ptr<T> create_node(L&& location, Args&&... args) {
    return get_factory()->template create<T>(std::forward<L>(location), std::forward<Args>(args)...);
}

}  // namespace ferrowick::core
