/*
 * Measures one stretch of work and turns the measurements into a result that can be written as
 * JSON. Entering a scope takes clock and CPU baselines and switches on allocation tracing and the
 * function profiler; leaving reads them back in an order that keeps the bookkeeping out of the
 * figures. The profiler's raw statistics are then sorted, cut and converted into rows. Allocation
 * tracing is shared by the whole process, so a scope remembers whether it was already on and stops
 * only what it started.
 */
#include "ferrowick/profiling.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/files.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/logging.h"

namespace ferrowick {

namespace detail {

std::optional<CpuTimes> read_cpu_times() {
#if __has_include(<sys/resource.h>)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    // Joins the two integer parts of a timeval: tv_sec 2 and tv_usec 500000 give 2.5.
    const auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
    return CpuTimes{seconds(usage.ru_utime), seconds(usage.ru_stime)};
#else
    return std::nullopt;
#endif
}

double cpu_delta(double before, double after) {
    const double difference = after - before;
    return difference > 0.0 ? difference : 0.0;
}

double perf_counter() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace detail

namespace {

constexpr double BYTES_PER_MB = 1048576.0;

Json optional_json(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }


}  // namespace

Json FunctionProfile::to_dict() const {
    Json out = Json::object();
    out["function"] = function;
    out["calls"] = calls;
    out["total_time_s"] = total_time_s;
    out["cumul_time_s"] = cumul_time_s;
    out["per_call_total_s"] = per_call_total_s;
    out["per_call_cumul_s"] = per_call_cumul_s;
    return out;
}

Json ProfilingResult::to_dict() const {
    Json out = Json::object();
    out["wall_clock_s"] = wall_clock_s;
    out["cpu_user_s"] = optional_json(cpu_user_s);
    out["cpu_system_s"] = optional_json(cpu_system_s);
    out["peak_memory_mb"] = peak_memory_mb;
    out["prof_file"] = prof_file ? Json(*prof_file) : Json(nullptr);
    // Set before the loop so that a result without rows still gives an empty array, not null.
    out["top_functions"] = Json::array();
    for (const FunctionProfile& row : top_functions) out["top_functions"].push_back(row.to_dict());
    return out;
}

std::string ProfilingResult::to_json(bool compact) const {
    if (compact) return support::dumps(to_dict(), {.item_separator = ",", .key_separator = ":"});
    return support::dumps(to_dict(), {.indent = 2});
}

std::string function_label(const support::FunctionStats& stats) {
    return stats.file + ":" + std::to_string(stats.line) + "(" + stats.function + ")";
}

std::vector<FunctionProfile> top_function_rows(std::vector<support::FunctionStats> stats, std::int64_t top_n) {
    std::vector<FunctionProfile> rows;
    if (top_n <= 0) return rows;
    // Sorts the by-value copy, so the caller's vector keeps its order; stability is what preserves
    // the order of ties.
    std::stable_sort(stats.begin(), stats.end(), [](const support::FunctionStats& a, const support::FunctionStats& b) {
        return a.cumulative_time > b.cumulative_time;
    });
    // The cast is sound only because top_n is positive here: a negative value would turn into a
    // huge unsigned one and cut nothing.
    if (static_cast<std::uint64_t>(top_n) < stats.size()) stats.resize(static_cast<std::size_t>(top_n));
    rows.reserve(stats.size());
    for (const support::FunctionStats& entry : stats) {
        // Own time is divided by all calls, cumulative time by primitive calls only. With 10
        // calls, 2 of them primitive, 1.0 s total and 3.0 s cumulative, the row shows 0.1 and 1.5.
        // A zero count gives 0.0 instead of a division by zero.
        rows.push_back({function_label(entry), entry.calls, entry.total_time, entry.cumulative_time,
                        entry.calls == 0 ? 0.0 : entry.total_time / static_cast<double>(entry.calls),
                        entry.primitive_calls == 0 ? 0.0
                                                   : entry.cumulative_time / static_cast<double>(entry.primitive_calls)});
    }
    return rows;
}

namespace {

// Once per process: a peak of 0 would otherwise pass for a measurement.
void warn_when_tracing_sees_nothing() {
    // The static's initializer does the work, so the check runs at the first entry only, even with
    // several threads; the stored value is not used.
    static const bool warned = [] {
        if (support::alloctrace::in_effect()) return false;
        support::get_logger("ferrowick.profiling")
            .warning("allocation tracing is not in effect: the program uses the C++ runtime's allocation "
                     "functions, not the library's (link ferrowick before the C++ runtime), so peak_memory_mb stays 0");
        return true;
    }();
    (void)warned;
}

}  // namespace

ProfilerContext::ProfilerContext(std::int64_t top_n, std::optional<std::string> prof_output)
    : _top_n(top_n), _prof_output(std::move(prof_output)), _profiler(std::make_unique<support::FunctionProfiler>()) {}

ProfilerContext::~ProfilerContext() {
    if (!_open) return;
    _profiler->disable();
    if (!_was_tracing) support::alloctrace::stop();
}

ProfilerContext& ProfilerContext::enter() {
    if (_open) throw std::logic_error("ProfilerContext entered while its scope is open");
    // Must be read before start(), after which it would be true in every case and leave() would
    // never stop the tracing.
    _was_tracing = support::alloctrace::is_tracing();
    if (!_was_tracing) support::alloctrace::start();
    warn_when_tracing_sees_nothing();
    // Taken after tracing is set up and any warning logged, so their cost stays out of the
    // wall-clock time.
    _wall_start = detail::perf_counter();
    if (detail::CPU_TIMES_AVAILABLE) _cpu_before = detail::read_cpu_times();
    _profiler->enable();
    _open = true;
    return *this;
}

void ProfilerContext::leave() {
    if (!_open) throw std::logic_error("ProfilerContext left without an open scope");
    // Cleared before anything that can fail, so that after a failed dump the context can be
    // entered again and the destructor does not close the scope twice.
    _open = false;
    _profiler->disable();
    const double wall_clock = detail::perf_counter() - _wall_start;
    // Must precede stop(), which resets the counts to 0. If tracing was on before the scope, the
    // peak reaches back to that earlier start.
    const support::alloctrace::TracedMemory traced = support::alloctrace::traced_memory();
    if (!_was_tracing) support::alloctrace::stop();
    const double peak_memory_mb = static_cast<double>(traced.peak) / BYTES_PER_MB;
    std::optional<double> cpu_user;
    std::optional<double> cpu_system;
    if (detail::CPU_TIMES_AVAILABLE && _cpu_before) {
        if (const std::optional<detail::CpuTimes> now = detail::read_cpu_times()) {
            cpu_user = detail::cpu_delta(_cpu_before->user, now->user);
            cpu_system = detail::cpu_delta(_cpu_before->system, now->system);
        }
    }
    if (_prof_output && !_prof_output->empty()) {
        const std::string directory = support::directory_part(*_prof_output);
        // A bare file name has no directory part, and then there is nothing to create.
        if (!directory.empty()) std::filesystem::create_directories(directory);
        _profiler->dump_stats(*_prof_output);
    }
    // With top_n at 0 or below, the profiler's statistics are not even collected.
    std::vector<FunctionProfile> rows = top_function_rows(_top_n > 0 ? _profiler->stats() : std::vector<support::FunctionStats>{}, _top_n);
    result = ProfilingResult{wall_clock, cpu_user, cpu_system, peak_memory_mb, std::move(rows), _prof_output};
}

}  // namespace ferrowick
