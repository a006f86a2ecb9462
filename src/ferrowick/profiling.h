#pragma once
// A profiling scope around any stretch of work, typically a parse run:
//
//   ferrowick::ProfilerContext context(20);
//   context.run([&] { return ferrowick::parse_cobol_file("PAYROLL.cbl"); });
//   std::cout << context.result->to_json() << "\n";
//
// When the scope ends, `result` holds the wall-clock time, the process's user and system CPU
// time, the peak of traced allocations and the guarded library functions that took the most
// cumulative time (see support/profiler.h). Allocation tracing and CPU times count the whole
// process while the scope is open. On request the scope writes the profiler's raw stats as
// JSON, which `support::load_stats` reads back.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick {

namespace detail {
/// Whether this build can read the process's CPU times (getrusage).
#if __has_include(<sys/resource.h>)
inline constexpr bool CPU_TIMES_AVAILABLE = true;
#else
inline constexpr bool CPU_TIMES_AVAILABLE = false;
#endif

/// User and system CPU seconds of the process so far, children not counted.
struct CpuTimes {
    double user = 0.0;
    double system = 0.0;
};
/// The process CPU times now, or nullopt without the facility.
std::optional<CpuTimes> read_cpu_times();
/// `after - before` when that is greater than 0.0, else 0.0.
double cpu_delta(double before, double after);
/// The performance counter: monotonic seconds, only differences mean anything.
double perf_counter();
}  // namespace detail

/// One reported function.
struct FunctionProfile {
    std::string function;  ///< "FILE:LINE(NAME)"
    std::int64_t calls;
    double total_time_s;
    double cumul_time_s;
    double per_call_total_s;
    double per_call_cumul_s;  ///< per primitive call

    /// "function", "calls", "total_time_s", "cumul_time_s", "per_call_total_s", "per_call_cumul_s".
    Json to_dict() const;
    bool operator==(const FunctionProfile&) const = default;
};

/// What one scope measured. Numbers are unrounded.
struct ProfilingResult {
    double wall_clock_s;
    std::optional<double> cpu_user_s;
    std::optional<double> cpu_system_s;
    double peak_memory_mb;  ///< peak traced bytes / 1048576
    std::vector<FunctionProfile> top_functions;
    std::optional<std::string> prof_file;

    /// "wall_clock_s", "cpu_user_s", "cpu_system_s", "peak_memory_mb", "prof_file",
    /// "top_functions" (in that order; none as null).
    Json to_dict() const;
    /// JSON text of `to_dict()`: indented by two spaces, or on one line with bare "," and ":".
    std::string to_json(bool compact = false) const;
    bool operator==(const ProfilingResult&) const = default;
};

/// The label of a function: "FILE:LINE(NAME)".
std::string function_label(const support::FunctionStats& stats);

/// The rows of `stats`: the `top_n` with the most cumulative time, greatest first, ties in the
/// profiler's order; none when `top_n` <= 0.
std::vector<FunctionProfile> top_function_rows(std::vector<support::FunctionStats> stats, std::int64_t top_n);

/// The profiling scope. Enter, do the work, leave, read `result`; may be entered again, and its
/// function rows and dump then cover every scope so far. One scope at a time.
class ProfilerContext {
public:
    explicit ProfilerContext(std::int64_t top_n = 50, std::optional<std::string> prof_output = std::nullopt);
    /// Closes a scope still open (without a result), never throwing.
    ~ProfilerContext();
    ProfilerContext(const ProfilerContext&) = delete;
    ProfilerContext& operator=(const ProfilerContext&) = delete;

    /// Opens the scope: starts allocation tracing unless it is on already, takes the clock and
    /// CPU baselines and enables the profiler. Throws std::logic_error when a scope is open.
    ProfilerContext& enter();
    /// Closes the scope and sets `result`. A failure while leaving (the dump directory or file
    /// cannot be made) is thrown after the profiler is disabled and tracing restored; `result`
    /// then keeps its previous value. Throws std::logic_error when no scope is open.
    void leave();
    /// Runs `work` inside a scope and returns what it returns. The scope is left also when
    /// `work` throws; the work's exception then continues, unless leaving fails, whose failure
    /// is reported in its place.
    template <class Work>
    decltype(auto) run(Work&& work);

    std::optional<ProfilingResult> result;

private:
    std::int64_t _top_n;
    std::optional<std::string> _prof_output;
    std::unique_ptr<support::FunctionProfiler> _profiler;
    double _wall_start = 0.0;
    std::optional<detail::CpuTimes> _cpu_before;
    bool _was_tracing = false;
    bool _open = false;
};

template <class Work>
decltype(auto) ProfilerContext::run(Work&& work) {
    using Result = std::invoke_result_t<Work&>;
    enter();
    if constexpr (std::is_void_v<Result>) {
        try {
            std::invoke(work);
        } catch (...) {
            leave();
            throw;
        }
        leave();
    } else {
        Result value = [&]() -> Result {
            try {
                return std::invoke(work);
            } catch (...) {
                leave();
                throw;
            }
        }();
        leave();
        return value;
    }
}

}  // namespace ferrowick
