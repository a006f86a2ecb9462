/*
 * Times nested calls on one thread and turns the result into statistics that can be written to
 * JSON and read back. A guard asks the active profiler to enter, which pushes a frame with an
 * entry index and a start time; the matching leave pops it, books the elapsed time and charges it
 * to the frame below. Times stay integer nanoseconds while recording and become seconds only when
 * the stats are taken.
 */
#include "ferrowick/support/profiler.h"

#include <chrono>

#include "ferrowick/support/errors.h"
#include "ferrowick/support/files.h"
#include "ferrowick/support/json.h"

namespace ferrowick::support {

namespace detail {
std::atomic<FunctionProfiler*> active_profiler{nullptr};
}  // namespace detail

namespace {

// dump_stats writes these two values and load_stats accepts exactly these, so raising the version
// makes dumps with the old number unreadable.
constexpr std::string_view DUMP_FORMAT = "ferrowick-function-profile";
constexpr int DUMP_VERSION = 1;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

// The file name as the compiler saw it, without the "../" steps from the build directory, so
// that the library's files read "src/ferrowick/..." from any build directory.
std::string source_file_label(std::string_view file) {
    while (file.starts_with("../")) file.remove_prefix(3);
    while (file.starts_with("./")) file.remove_prefix(2);
    return std::string(file);
}

}  // namespace

// Works backwards from the end of the signature: the parameter list first, then the name before
// it. In "int ns::f(void (*)(int)) const" the counted parentheses lead to the one right after f,
// and the text after the last blank before it gives "ns::f". Text that does not fit this shape
// comes back whole.
std::string short_function_name(std::string_view signature) {
    std::string_view text = signature;
    // The template arguments GCC appends are cut first, since they may hold parentheses and blanks
    // that would mislead both scans.
    if (const std::size_t with = text.find(" [with "); with != std::string_view::npos) text = text.substr(0, with);
    // The parameter list is the last parenthesized group; what follows it are qualifiers.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) return std::string(signature);
    int depth = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (text[i] == ')') ++depth;
        if (text[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos || open == 0) return std::string(signature);
    // The name starts after the last blank outside template brackets (before it: the return type).
    std::size_t start = 0;
    int angle = 0;
    // Read backwards, '>' opens a bracket level and '<' closes it, so the blank in "f<int, long>"
    // is skipped. With no other blank, as for a plain constructor, start stays 0.
    for (std::size_t i = open; i-- > 0;) {
        if (text[i] == '>') ++angle;
        if (text[i] == '<') --angle;
        if (text[i] == ' ' && angle == 0) {
            start = i + 1;
            break;
        }
    }
    std::string_view name = text.substr(start, open - start);
    while (!name.empty() && (name.front() == '*' || name.front() == '&')) name.remove_prefix(1);
    return name.empty() ? std::string(signature) : std::string(name);
}

FunctionProfiler::~FunctionProfiler() { disable(); }

// previous_ keeps the profiler being displaced, so that disable can put it back. The early return
// matters: a second exchange while this one is active would store it as its own predecessor.
void FunctionProfiler::enable() {
    if (enabled_) return;
    owner_ = std::this_thread::get_id();
    previous_ = detail::active_profiler.exchange(this, std::memory_order_relaxed);
    enabled_ = true;
}

void FunctionProfiler::disable() {
    if (!enabled_) return;
    enabled_ = false;
    FunctionProfiler* expected = this;
    // Hand recording back to the profiler this one took it from, unless a later one holds it.
    detail::active_profiler.compare_exchange_strong(expected, previous_, std::memory_order_relaxed);
    previous_ = nullptr;
}

// Keys use the raw function name, so template instantiations whose raw names differ stay separate
// entries even when their short names are equal. An index is returned, not a reference, because
// entries_ may reallocate as it grows.
std::size_t FunctionProfiler::entry_for(const CallSite& where) {
    std::string key = where.file_name();
    key += '\0';
    key += std::to_string(where.line());
    key += '\0';
    key += where.function_name();
    const auto [it, inserted] = by_key_.try_emplace(std::move(key), entries_.size());
    if (inserted) {
        Entry entry;
        entry.stats.file = source_file_label(where.file_name());
        entry.stats.line = where.line();
        entry.stats.function = short_function_name(where.function_name());
        entries_.push_back(std::move(entry));
    }
    return it->second;
}

bool FunctionProfiler::enter(const CallSite& where) {
    if (!enabled_ || std::this_thread::get_id() != owner_) return false;
    const std::size_t index = entry_for(where);
    Entry& entry = entries_[index];
    ++entry.stats.calls;
    if (entry.active++ == 0) ++entry.stats.primitive_calls;
    // The clock is read last, so the lookup above is not charged to this call's own time.
    frames_.push_back({index, now_ns(), 0});
    return true;
}

// If f runs 100 ns and calls itself for 40 of them, the inner leave adds 40 to total_ns and the
// outer one adds 100 - 40 = 60, while cumulative_ns gets only the outer 100. enabled_ is not
// looked at, so a call opened before disable still gets its times.
void FunctionProfiler::leave() noexcept {
    if (frames_.empty()) return;
    const Frame frame = frames_.back();
    frames_.pop_back();
    const std::int64_t elapsed = now_ns() - frame.start_ns;
    Entry& entry = entries_[frame.entry];
    entry.total_ns += elapsed - frame.callee_ns;
    // A recursive activation's time is already inside the outermost one.
    if (--entry.active == 0) entry.cumulative_ns += elapsed;
    if (!frames_.empty()) frames_.back().callee_ns += elapsed;
}

// Calls still open are already in the counts but add no time until they return.
std::vector<FunctionStats> FunctionProfiler::stats() const {
    std::vector<FunctionStats> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        FunctionStats stats = entry.stats;
        stats.total_time = seconds(entry.total_ns);
        stats.cumulative_time = seconds(entry.cumulative_ns);
        out.push_back(std::move(stats));
    }
    return out;
}

void FunctionProfiler::dump_stats(const std::string& path) const {
    Json dump = Json::object();
    dump["format"] = DUMP_FORMAT;
    dump["version"] = DUMP_VERSION;
    dump["functions"] = Json::array();
    for (const FunctionStats& stats : this->stats()) {
        dump["functions"].push_back({{"file", stats.file},
                                     {"line", stats.line},
                                     {"function", stats.function},
                                     {"primitive_calls", stats.primitive_calls},
                                     {"calls", stats.calls},
                                     {"total_time_s", stats.total_time},
                                     {"cumul_time_s", stats.cumulative_time}});
    }
    write_file_replacing(path, dumps(dump, {.indent = 2}));
}

std::vector<FunctionStats> load_stats(const std::string& path) {
    const Json dump = loads(read_file_bytes(path));
    const auto bad = [&path](const std::string& what) { return ValueError(path + ": not a function profile: " + what); };
    if (!dump.is_object() || dump.value("format", Json()) != DUMP_FORMAT) throw bad("no \"format\" member of that name");
    if (dump.value("version", Json()) != DUMP_VERSION) throw bad("unknown \"version\"");
    const auto functions = dump.find("functions");
    if (functions == dump.end() || !functions->is_array()) throw bad("\"functions\" is not a list");
    std::vector<FunctionStats> out;
    for (const Json& row : *functions) {
        // Fetches one member of the row and tests its kind with the given predicate; a missing key
        // and a wrong kind raise the same error, and no partial list is returned.
        const auto member = [&](const char* key, bool (Json::*is_kind)() const noexcept) -> const Json& {
            if (!row.is_object()) throw bad("a function row is not an object");
            const auto it = row.find(key);
            if (it == row.end() || !((*it).*is_kind)()) throw bad(std::string("bad or missing \"") + key + "\"");
            return *it;
        };
        FunctionStats stats;
        stats.file = member("file", &Json::is_string).get<std::string>();
        stats.line = member("line", &Json::is_number_integer).get<std::int64_t>();
        stats.function = member("function", &Json::is_string).get<std::string>();
        stats.primitive_calls = member("primitive_calls", &Json::is_number_integer).get<std::int64_t>();
        stats.calls = member("calls", &Json::is_number_integer).get<std::int64_t>();
        stats.total_time = member("total_time_s", &Json::is_number).get<double>();
        stats.cumulative_time = member("cumul_time_s", &Json::is_number).get<double>();
        out.push_back(std::move(stats));
    }
    return out;
}

// profiler_ is set only when the call was recorded, so the guard's destructor calls leave just for
// frames that enter pushed.
void ProfileGuard::enter(FunctionProfiler* profiler, const CallSite& where) {
    if (profiler->enter(where)) profiler_ = profiler;
}

}  // namespace ferrowick::support
