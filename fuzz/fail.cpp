// Stops a fuzz run on a broken property, naming it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace ferrowick::fuzz {

void fail(std::string_view what) {
    std::fprintf(stderr, "ferrowick fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace ferrowick::fuzz
