#pragma once
// Dynamic CALL target tracking: the literal program names the data item of a CALL identifier
// may hold, from VALUE clauses and from MOVEs of definite literals (copied along MOVEs between
// data items, forward in tree order). The one analysis that writes into the model: each
// dynamic CALL with known values gets them, sorted, as its `possible_values`, and one whose
// item also received something unknown gets the metadata "possible_values_incomplete" = true.
//
//     DynamicCallAnalyzer().analyze(program);
//
// Not seen: READ INTO, ACCEPT, STRING, arithmetic, USING parameters and every verb but MOVE,
// so a list without the incomplete mark may still miss targets filled that way.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models {
class CobolDataItem;
namespace statements {
class MoveStatement;
class CallStatement;
}  // namespace statements
}  // namespace ferrowick::models

namespace ferrowick::analysis {

class DynamicCallAnalyzer {
public:
    DynamicCallAnalyzer() = default;

    // The VALUE walk, the MOVE walk, then the CALL walk over the subtree of `ast`.
    void analyze(models::ASTNode& ast);

    // True when `source` is certainly a value, never a data name: a quoted literal, a number
    // (signs and points aside, digits only) or one of nine figurative constants.
    static bool _is_definite_literal(std::string_view source);
    // The value `source` stands for; a name-shaped text is echoed, so callers that must not
    // take a data name for a value ask `_is_definite_literal` first.
    static std::optional<std::string> _extract_literal_value(std::string_view source);

    // The values recorded for the name (upper-cased first) in the last run, sorted.
    std::vector<std::string> get_variable_values(std::string_view variable_name) const;
    // The upper-cased names with at least one value, sorted.
    std::vector<std::string> get_all_tracked_variables() const;

private:
    std::unordered_map<std::string, std::set<std::string>> _variable_values;
    std::unordered_set<std::string> _incomplete_variables;

    // The nodes of the three passes, in tree order.
    struct Walked {
        std::vector<const models::CobolDataItem*> items;
        std::vector<const models::statements::MoveStatement*> moves;
        std::vector<models::statements::CallStatement*> calls;
    };
    void _collect_initial_values(const std::vector<const models::CobolDataItem*>& items);
    void _track_move_statements(const std::vector<const models::statements::MoveStatement*>& moves);
    void _populate_dynamic_calls(const std::vector<models::statements::CallStatement*>& calls);
};

}  // namespace ferrowick::analysis
