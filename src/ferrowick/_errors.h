// The package's error names: the one ParseError every parser raises, and the exceptions of
// core/exceptions.
#pragma once

#include "ferrowick/core/exceptions.h"
#include "ferrowick/plugins/core.h"

namespace ferrowick {

using plugins::ParseError;

}  // namespace ferrowick
