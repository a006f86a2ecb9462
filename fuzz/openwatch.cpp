// The open watch of the copybook harness's fuzz binary: while a watch root is set, every file
// the process opens must lie under it, or the run stops naming the path. The C library's open
// and fopen families are replaced by wrappers that check the path and call the next definition.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "harness.h"

namespace {

// Null means the watch is off. The pointer is kept as given and the text is not copied, so whoever
// sets it must keep the string alive until the watch is changed or cleared.
const char* watch_root = nullptr;

// Compares names after making the path absolute and folding "." and "..". With the root "/lib",
// "/lib/a/../b.cpy" becomes "/lib/b.cpy" and passes. The root must itself be absolute, normalized
// and without a trailing slash, because the character after it in the path has to be '/'.
void check(const char* path) {
    if (!watch_root || !path) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    // This overload reports a failure through the error code instead of throwing into the C
    // callers of the wrappers.
    const fs::path absolute = fs::absolute(path, ignored).lexically_normal();
    const std::string text = absolute.string();
    const std::string root = watch_root;
    // The prefix alone is not enough: "/library/x" begins with "/lib", but its next character is
    // 'r' and not '/', so it is reported.
    if (text.compare(0, root.size(), root) != 0 || (text.size() > root.size() && text[root.size()] != '/')) {
        // The message still needs the root after the watch has been cleared.
        const char* root_copy = watch_root;
        watch_root = nullptr;  // the report itself may open files
        ferrowick::fuzz::fail("opened a file outside the copybook library " + std::string(root_copy) + ": " + text);
    }
}

template <typename F>
F next(const char* name) {
    // RTLD_NEXT searches the objects after this one. A plain lookup could find the wrapper again
    // and recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t mode_argument(int flags, va_list args) {
    // The mode is fetched as int, the type in which a small integer travels through an ellipsis.
    // Otherwise 0 is handed on.
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" void ferrowick_fuzz_watch_opens(const char* root) { watch_root = root; }

// The check comes before the real call, so a stray path is reported before it is opened. The next
// definition is looked up on the first call and kept.
#define FERROWICK_WATCH_OPEN(name)                                               \
    extern "C" int name(const char* path, int flags, ...) {                     \
        va_list args;                                                           \
        va_start(args, flags);                                                  \
        const mode_t mode = mode_argument(flags, args);                         \
        va_end(args);                                                           \
        check(path);                                                            \
        static auto real = next<int (*)(const char*, int, ...)>(#name);         \
        return real(path, flags, mode);                                         \
    }
FERROWICK_WATCH_OPEN(open)
FERROWICK_WATCH_OPEN(open64)

#define FERROWICK_WATCH_OPENAT(name)                                             \
    extern "C" int name(int dir, const char* path, int flags, ...) {            \
        va_list args;                                                           \
        va_start(args, flags);                                                  \
        const mode_t mode = mode_argument(flags, args);                         \
        va_end(args);                                                           \
        if (dir == AT_FDCWD || (path && path[0] == '/')) check(path);           \
        static auto real = next<int (*)(int, const char*, int, ...)>(#name);    \
        return real(dir, path, flags, mode);                                    \
    }
FERROWICK_WATCH_OPENAT(openat)
FERROWICK_WATCH_OPENAT(openat64)

#define FERROWICK_WATCH_FOPEN(name)                                              \
    extern "C" FILE* name(const char* path, const char* mode) {                 \
        check(path);                                                            \
        static auto real = next<FILE* (*)(const char*, const char*)>(#name);    \
        return real(path, mode);                                                \
    }
FERROWICK_WATCH_FOPEN(fopen)
FERROWICK_WATCH_FOPEN(fopen64)
