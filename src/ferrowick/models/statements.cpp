#include "ferrowick/models/statements.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements::detail {

void set_clause_children(CobolStatement& statement, ClauseName name, NodeList statements) {
    using NodeSet = std::unordered_set<const models::ASTNode*>;
    if (const NodeList* previous = statement.clause(name); previous && !previous->empty()) {
        // Drop the earlier list's statements from the children, unless the new list or another
        // clause of this node still holds them.
        NodeSet kept;
        for (const NodePtr& node : statements) kept.insert(node.get());
        for (std::size_t i = 0; i < CLAUSE_COUNT; ++i) {
            auto other = static_cast<ClauseName>(i);
            if (other == name) continue;
            if (const NodeList* list = statement.clause(other)) {
                for (const NodePtr& node : *list) kept.insert(node.get());
            }
        }
        NodeSet stale;
        for (const NodePtr& node : *previous) {
            if (node && !kept.count(node.get())) stale.insert(node.get());
        }
        if (!stale.empty()) {
            auto& kids = statement.children;
            for (const NodePtr& child : kids) {
                if (stale.count(child.get()) && child->parent_node().get() == &statement) {
                    child->parent.reset();
                }
            }
            kids.erase(std::remove_if(kids.begin(), kids.end(),
                                      [&stale](const NodePtr& child) { return stale.count(child.get()) > 0; }),
                       kids.end());
        }
    }
    NodeSet present;
    for (const NodePtr& child : statement.children) present.insert(child.get());
    for (const NodePtr& node : statements) {
        if (node && present.insert(node.get()).second) statement.add_child(node);
    }
    statement._set_clause(name, std::move(statements));
}

void set_leading_operand(CobolStatement& statement, const std::optional<std::string>& previous,
                         std::string value) {
    auto& ops = statement.operands;
    if (previous && !ops.empty() && ops.front() == *previous) {
        ops.front() = std::move(value);
    } else {
        ops.insert(ops.begin(), std::move(value));
    }
}

models::FieldValue text_field(const std::optional<std::string>& value) {
    if (value) return *value;
    return std::monostate{};
}

models::FieldValue int_field(const std::optional<std::int64_t>& value) {
    if (value) return *value;
    return std::monostate{};
}

Json text_json(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json();
}

Json int_json(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json();
}

Json position_json(const std::optional<std::int64_t>& line, const std::optional<std::int64_t>& column) {
    if (!line && !column) return Json();
    Json out = Json::object();
    out["line"] = int_json(line);
    out["column"] = int_json(column);
    return out;
}

void merge_into(Json& out, const Json& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
}

}  // namespace ferrowick::models::statements::detail
