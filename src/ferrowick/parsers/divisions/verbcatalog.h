#pragma once
// The registry builder: every statement parser of the library, in priority order.

#include <memory>

#include "ferrowick/core/registry.h"

namespace ferrowick::parsers::divisions {

/// A new registry holding every statement parser, in priority order (the first whose
/// `matches` is true wins). The procedure division parser builds it once per process.
std::unique_ptr<core::StatementParserRegistry> create_statement_registry();

}  // namespace ferrowick::parsers::divisions
