#pragma once
// A function-level profiler for the library's entry points. A guard placed at the top of a
// function (`FERROWICK_PROFILE_FUNCTION();`) records, while a profiler is enabled on the
// calling thread, the function's calls, primitive calls (calls made while it was not already
// active), self time and cumulative time (outermost activation only). With no profiler enabled
// a guard costs one relaxed load and one predictable branch.
//
// Functions are keyed by source file, the guard's line and the function's qualified name, all
// from std::source_location (the file without the "../" steps from the build directory). Entries are listed in first-seen order. Times are steady-clock
// seconds. One profiler records at a time: enabling a second one hands recording over to it
// until it is disabled, when the first one resumes.

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ferrowick::support {

#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
/// The call site of a guard where the standard library offers no std::source_location (clang
/// before 15 with libstdc++, which the fuzz targets build with): the same members, from the
/// compiler's builtins; the function is its plain name, without the signature.
class CallSite {
public:
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) noexcept {
        CallSite site;
        site.file_ = file;
        site.line_ = line;
        site.function_ = function;
        return site;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
    const char* function_ = "";
};
#endif

/// What a profiler holds for one function.
struct FunctionStats {
    std::string file;
    std::int64_t line = 0;
    std::string function;
    std::int64_t primitive_calls = 0;
    std::int64_t calls = 0;
    double total_time = 0.0;       ///< seconds in the function itself
    double cumulative_time = 0.0;  ///< seconds from entry to return, callees included

    bool operator==(const FunctionStats&) const = default;
};

class FunctionProfiler {
public:
    FunctionProfiler() = default;
    ~FunctionProfiler();
    FunctionProfiler(const FunctionProfiler&) = delete;
    FunctionProfiler& operator=(const FunctionProfiler&) = delete;

    /// Starts recording the calling thread's guarded calls (enabling twice is one enable).
    void enable();
    /// Stops recording; calls still open are completed when they return.
    void disable();
    bool enabled() const noexcept { return enabled_; }

    /// Everything recorded since construction, in first-seen order.
    std::vector<FunctionStats> stats() const;
    /// Writes the stats to `path` as JSON text (replacing a file there):
    /// {"format": "ferrowick-function-profile", "version": 1, "functions": [{"file", "line",
    /// "function", "primitive_calls", "calls", "total_time_s", "cumul_time_s"}, ...]}.
    /// Throws std::system_error when it cannot be written.
    void dump_stats(const std::string& path) const;

    // Used by `ProfileGuard`: `enter` records a call and says whether it did (it does not for
    // another thread's calls); each recorded call is closed by one `leave`.
    bool enter(const CallSite& where);
    void leave() noexcept;

private:
    struct Frame {
        std::size_t entry;
        std::int64_t start_ns;
        std::int64_t callee_ns;
    };
    struct Entry {
        FunctionStats stats;
        std::int64_t total_ns = 0;
        std::int64_t cumulative_ns = 0;
        std::int64_t active = 0;  // activations open now (recursion depth)
    };
    std::size_t entry_for(const CallSite& where);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> by_key_;
    std::vector<Frame> frames_;
    std::thread::id owner_;
    FunctionProfiler* previous_ = nullptr;  // the profiler that recorded before this one
    bool enabled_ = false;
};

/// The stats of a dump written by `dump_stats`. Throws std::system_error when the file cannot be
/// read, support::JsonError for text that is not JSON, ValueError for JSON of another shape.
std::vector<FunctionStats> load_stats(const std::string& path);

/// "ferrowick::parse_cobol" from GCC's "ferrowick::ParseResult ferrowick::parse_cobol(...)":
/// the qualified name without return type, parameters and qualifiers.
std::string short_function_name(std::string_view signature);

namespace detail {
/// The profiler recording now, or nullptr.
extern std::atomic<FunctionProfiler*> active_profiler;
}  // namespace detail

/// Records the enclosing call on the profiler enabled at its start.
class ProfileGuard {
public:
    explicit ProfileGuard(const CallSite& where = CallSite::current()) {
        if (FunctionProfiler* profiler = detail::active_profiler.load(std::memory_order_relaxed)) [[unlikely]] {
            enter(profiler, where);
        }
    }
    ~ProfileGuard() {
        if (profiler_) [[unlikely]] profiler_->leave();
    }
    ProfileGuard(const ProfileGuard&) = delete;
    ProfileGuard& operator=(const ProfileGuard&) = delete;

private:
    void enter(FunctionProfiler* profiler, const CallSite& where);
    FunctionProfiler* profiler_ = nullptr;
};

}  // namespace ferrowick::support

/// Put at the top of a function body to profile the function.
#define FERROWICK_PROFILE_FUNCTION() const ::ferrowick::support::ProfileGuard ferrowick_profile_guard_ {}
