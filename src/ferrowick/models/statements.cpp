#include "ferrowick/models/statements.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::models::statements::detail {

void set_clause_children(CobolStatement& statement, ClauseName name, NodeList statements) {
    if (const NodeList* previous = statement.clause(name)) {
        // Drop the earlier list's statements from the children unless the new list keeps them.
        // A statement that another clause of this node also holds stays a child.
        auto held_elsewhere = [&](const NodePtr& node) {
            for (std::size_t i = 0; i < CLAUSE_COUNT; ++i) {
                auto other = static_cast<ClauseName>(i);
                if (other == name) continue;
                const NodeList* list = statement.clause(other);
                if (list && std::find(list->begin(), list->end(), node) != list->end()) return true;
            }
            return false;
        };
        NodeList stale;
        for (const NodePtr& node : *previous) {
            if (std::find(statements.begin(), statements.end(), node) == statements.end() &&
                !held_elsewhere(node)) {
                stale.push_back(node);
            }
        }
        for (const NodePtr& node : stale) {
            if (node && node->parent_node().get() == &statement) node->parent.reset();
        }
        if (!stale.empty()) {
            auto& kids = statement.children;
            kids.erase(std::remove_if(kids.begin(), kids.end(),
                                      [&stale](const NodePtr& child) {
                                          return std::find(stale.begin(), stale.end(), child) !=
                                                 stale.end();
                                      }),
                       kids.end());
        }
    }
    for (const NodePtr& node : statements) {
        if (!node) continue;
        if (std::find(statement.children.begin(), statement.children.end(), node) ==
            statement.children.end()) {
            statement.add_child(node);
        }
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
