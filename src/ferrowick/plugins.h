// Plug-in level options and names: serialization options, and the parse error, dialects and
// recovery modes of plugins/core.
#pragma once

#include "ferrowick/models/serialization.h"
#include "ferrowick/plugins/core.h"

namespace ferrowick::plugins {

// What the program's map and JSON text include (a model type, named here too).
using models::SerializationConfig;

}  // namespace ferrowick::plugins
