#pragma once
// Small reads of the program model that several analyses share.

#include <memory>
#include <optional>
#include <string>

namespace ferrowick::analysis {

// The statement list that `CobolProgram::get_all_statements()` hands out, whether it comes as
// a shared list or as a view of one.
template <class List>
const List& statement_list(const std::shared_ptr<List>& list) {
    return *list;
}
template <class List>
const List& statement_list(const List& list) {
    return list;
}

// Present and not the empty text.
inline bool is_set(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace ferrowick::analysis
