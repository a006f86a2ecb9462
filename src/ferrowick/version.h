#pragma once
// The library's version, taken from the CMake project version.

#include <string>

namespace ferrowick {

/// The package's version string ("MAJOR.MINOR.PATCH").
const std::string& version();

}  // namespace ferrowick
