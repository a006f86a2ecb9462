// Plug-in level options and names: serialization options, and the parse error, dialects and
// recovery modes of plugins/core.
#pragma once

#include "ferrowick/plugins/core.h"

namespace ferrowick::plugins {

// What the program's map and JSON text include.
struct SerializationConfig {
    bool include_source_locations = true;
    bool include_metadata = true;
};

}  // namespace ferrowick::plugins
