// Every statement node in one include: the statement and expression bases, the control and
// arithmetic statements, the CALL family, the data-manipulation statements, the I/O
// statements, the remaining verbs and SELECT, and the EXEC CICS / EXEC DLI nodes of the
// host-command parsers (offered here under this namespace too).
#pragma once

#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/statements/hostcommands.h"

namespace ferrowick::models::statements {

using parsers::statements::ExecCicsStatement;
using parsers::statements::ExecImsStatement;

namespace detail {

// Stores `statements` under the clause `name` of `statement` and makes them its children, so
// that walks over `children` reach nested statements too. The statements of a list stored
// earlier under the same clause stop being children (unless the new list holds them again).
void set_clause_children(CobolStatement& statement, ClauseName name, NodeList statements);

}  // namespace detail

}  // namespace ferrowick::models::statements
