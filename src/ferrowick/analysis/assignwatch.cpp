// Dynamic CALL target tracking: one pre-order walk over `children` finds the data items, the
// MOVEs and the CALLs, then three passes over them, each complete before the next begins.
#include "ferrowick/analysis/assignwatch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/prewalk.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

// Words that _is_definite_literal accepts. figurative_value must know each of them, or a MOVE of
// that word would be taken as a literal and then dropped for want of a value.
constexpr std::string_view FIGURATIVE_WORDS[] = {"ZERO",      "ZEROS",      "ZEROES",     "SPACE",      "SPACES",
                                                 "LOW-VALUE", "LOW-VALUES", "HIGH-VALUE", "HIGH-VALUES"};

bool is_quoted(std::string_view s) {
    // The length test keeps a lone quote character from serving as both its opening and closing
    // quote.
    return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

// Digits remain once every sign and point is removed.
bool is_number_shaped(std::string_view s) {
    std::string digits;
    for (char c : s) {
        if (c != '-' && c != '+' && c != '.') digits += c;
    }
    return support::is_digit_text(digits);
}

std::optional<std::string> figurative_value(std::string_view upper_word) {
    if (upper_word == "ZERO" || upper_word == "ZEROS" || upper_word == "ZEROES") return "0";
    if (upper_word == "SPACE" || upper_word == "SPACES") return " ";
    // Built by count, because a "\0" literal would convert to an empty string.
    if (upper_word == "LOW-VALUE" || upper_word == "LOW-VALUES") return std::string(1, '\0');
    if (upper_word == "HIGH-VALUE" || upper_word == "HIGH-VALUES") return "\u00FF";
    return std::nullopt;
}

}  // namespace

// Stricter than _extract_literal_value: a bare word such as WS-PROG is not definite, although that
// method would return it as text. _track_move_statements relies on this so as not to record the
// name of an unknown variable as a value.
bool DynamicCallAnalyzer::_is_definite_literal(std::string_view source) {
    if (source.empty()) return false;
    const std::string_view s = support::strip_view(source);
    if (is_quoted(s)) return true;
    if (!s.empty() && is_number_shaped(s)) return true;
    const std::string up = support::upper(s);
    return std::find(std::begin(FIGURATIVE_WORDS), std::end(FIGURATIVE_WORDS), up) != std::end(FIGURATIVE_WORDS);
}

std::optional<std::string> DynamicCallAnalyzer::_extract_literal_value(std::string_view source) {
    if (source.empty()) return std::nullopt;
    const std::string_view s = support::strip_view(source);
    // No length test: a lone quote character gives the empty text.
    if (!s.empty() && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.size() >= 2 ? std::string(s.substr(1, s.size() - 2)) : std::string();
    }
    if (is_number_shaped(s)) return std::string(s);
    // Must come before the hyphen test, which would otherwise return LOW-VALUE as its own
    // spelling.
    if (auto value = figurative_value(support::upper(s))) return value;
    // Bare words are kept as written, so an unquoted PROG-A gives PROG-A. Text with neither a
    // hyphen nor purely alphanumeric content, such as A B, gives nothing.
    if (s.find('-') != std::string_view::npos || support::is_alnum_text(s)) return std::string(s);
    return std::nullopt;
}

void DynamicCallAnalyzer::analyze(models::ASTNode& ast) {
    FERROWICK_PROFILE_FUNCTION();
    _variable_values = {};
    _incomplete_variables = {};
    // One walk finds the nodes of the three passes, each list in tree order (the walk under
    // traverse_depth_first, without a std::function call per node).
    Walked walked;
    models::walk_pre_order(ast, [&walked](models::ASTNode& each) {
        if (const auto* item = models::node_cast<models::CobolDataItem>(&each)) {
            walked.items.push_back(item);
        } else if (const auto* move = models::node_cast<models::statements::MoveStatement>(&each)) {
            walked.moves.push_back(move);
        } else if (auto* call = models::node_cast<models::statements::CallStatement>(&each)) {
            walked.calls.push_back(call);
        }
    });
    // Initial values go in first so that a MOVE can copy them, and calls come last, when the sets
    // are complete: a CALL standing before a MOVE in the tree still receives that MOVE's value.
    _collect_initial_values(walked.items);
    _track_move_statements(walked.moves);
    _populate_dynamic_calls(walked.calls);
}

void DynamicCallAnalyzer::_collect_initial_values(const std::vector<const models::CobolDataItem*>& items) {
    for (const models::CobolDataItem* item : items) {
        if (!item->value_clause || item->name.empty()) continue;
        const std::string& clause = *item->value_clause;
        // When no literal can be read, the clause itself is the value, with surrounding quote
        // characters trimmed. Items sharing a name share one set.
        std::string value = _extract_literal_value(clause).value_or(std::string(support::strip_view(clause, "\"'")));
        _variable_values[support::upper(item->name)].insert(std::move(value));
    }
}

void DynamicCallAnalyzer::_track_move_statements(const std::vector<const models::statements::MoveStatement*>& moves) {
    for (const models::statements::MoveStatement* move : moves) {
        if (!move->source || move->source->empty() || move->targets.empty()) continue;
        const std::string& source = *move->source;
        // A variable with recorded values is tried before the literal reading. One with no initial
        // value and no earlier MOVE that gave it a value has no entry here, and its targets end up
        // marked incomplete below.
        if (auto found = _variable_values.find(support::upper(source)); found != _variable_values.end()) {
            // The source's values as they stand at this MOVE.
            const std::set<std::string> values = found->second;
            // Read, like the copy above, before the loop can add entries. The copy also covers
            // MOVE A TO A, where a set would otherwise be inserted into itself, which std::set
            // does not allow.
            const bool incomplete = _incomplete_variables.contains(found->first);
            for (const std::string& target : move->targets) {
                std::string key = support::upper(target);
                // Values accumulate and are never replaced, since the walk does not know which
                // MOVE runs: an initial 'PGMA' followed by a MOVE of 'PGMB' leaves both.
                _variable_values[key].insert(values.begin(), values.end());
                if (incomplete) _incomplete_variables.insert(std::move(key));
            }
            continue;
        }
        if (_is_definite_literal(source)) {
            const std::optional<std::string> value = _extract_literal_value(source);
            // An empty literal adds no value and does not mark the targets incomplete either.
            if (!value || value->empty()) continue;
            for (const std::string& target : move->targets) _variable_values[support::upper(target)].insert(*value);
            continue;
        }
        // The source is neither known nor a literal, so its value cannot be told. Targets keep the
        // values they have, and the mark stays until the next analysis.
        for (const std::string& target : move->targets) _incomplete_variables.insert(support::upper(target));
    }
}

void DynamicCallAnalyzer::_populate_dynamic_calls(const std::vector<models::statements::CallStatement*>& calls) {
    for (models::statements::CallStatement* call : calls) {
        if (!call->is_dynamic || !call->called_program || call->called_program->empty()) continue;
        const std::string name = support::upper(*call->called_program);
        if (auto found = _variable_values.find(name); found != _variable_values.end()) {
            // The values come from a std::set, so they arrive distinct and sorted. A call whose
            // variable has no entry is left untouched.
            call->set_possible_values({found->second.begin(), found->second.end()});
        }
        // Independent of the lookup above: a variable can have values and the mark, or the mark
        // alone. An initial 'PGMA' plus a MOVE from an unknown item gives the call PGMA and the
        // incomplete flag.
        if (_incomplete_variables.contains(name)) call->set_metadata("possible_values_incomplete", true);
    }
}

// Case is ignored but blanks are not trimmed. An empty result stands for an unknown name, even if
// that name is marked incomplete.
std::vector<std::string> DynamicCallAnalyzer::get_variable_values(std::string_view variable_name) const {
    const auto found = _variable_values.find(support::upper(variable_name));
    if (found == _variable_values.end()) return {};
    return {found->second.begin(), found->second.end()};
}

std::vector<std::string> DynamicCallAnalyzer::get_all_tracked_variables() const {
    // Collecting into a std::set fixes a sorted order. Variables that are only marked incomplete
    // have no entry and do not appear.
    std::set<std::string> names;
    for (const auto& [name, values] : _variable_values) names.insert(name);
    return {names.begin(), names.end()};
}

}  // namespace ferrowick::analysis
