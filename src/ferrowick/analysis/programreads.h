#pragma once
// The program's statement list as every analysis reads it.

#include "ferrowick/models/program.h"

namespace ferrowick::analysis::detail {

// The program's cached list of every statement (pre-order, contained programs after), read
// in place: the program keeps it, so the reference stays good while the program is unchanged.
template <class Program>
decltype(auto) statements_of(const Program& program) {
    if constexpr (requires { program.get_all_statements()->size(); }) {
        return *program.get_all_statements();
    } else {
        return program.get_all_statements();
    }
}

}  // namespace ferrowick::analysis::detail
