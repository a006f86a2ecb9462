// A program whose link order puts the C++ runtime before the library, so that the runtime's
// operator new serves it: tracing is not in effect, and the profiler says so on standard error.
#include <cstdio>

#include "ferrowick/profiling.h"
#include "ferrowick/support/alloctrace.h"

int main() {
    ferrowick::ProfilerContext context;
    context.run([] {});
    std::printf("in effect: %s\n", ferrowick::support::alloctrace::in_effect() ? "yes" : "no");
    return 0;
}
