// What a program's map and JSON text include: a leaf of the model, named
// `plugins::SerializationConfig` as well (plugins.h) where the options are handed in.
#pragma once

namespace ferrowick::models {

struct SerializationConfig {
    bool include_source_locations = true;
    bool include_metadata = true;
};

}  // namespace ferrowick::models
