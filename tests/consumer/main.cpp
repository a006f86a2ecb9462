// A program outside the project that links the installed library: its version, and a
// profiling scope whose allocation tracing is in effect for a program linked as usual.
#include <iostream>
#include <memory>

#include "ferrowick/profiling.h"
#include "ferrowick/support/alloctrace.h"
#include "ferrowick/version.h"

int main() {
      std::cout << "linked ferrowick " << ferrowick::version() << "\n";
    if (ferrowick::version().empty()) return 1;
    static char* volatile escaped = nullptr;
    ferrowick::ProfilerContext context;
    context.run([] {
        const auto block = std::make_unique<char[]>(1048576);
        escaped = block.get();
    });
      std::cout << "peak traced memory " << context.result->peak_memory_mb << " MiB\n";
    return ferrowick::support::alloctrace::in_effect() && escaped != nullptr && context.result->peak_memory_mb >= 1.0 ? 0 : 1;
}
