#pragma once
// The program's statement list as every analysis reads it.

#include "ferrowick/models/program.h"

namespace ferrowick::analysis::detail {

// The program's cached list of every statement (pre-order, contained programs after), read
// in place: the program keeps it, so the reference stays good while the program is unchanged.
inline const models::StatementList& statements_of(const models::CobolProgram& program) {
    return *program.get_all_statements();
}

}  // namespace ferrowick::analysis::detail
