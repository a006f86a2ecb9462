/*
 * Routes log records from named loggers to captures, an installed sink or standard error, and
 * works out which levels each logger lets through. A record passes its spdlog logger's level check
 * without the lock, then reaches the shared dispatch sink, which takes the lock and picks the
 * destination. Levels are computed ahead of time: whatever changes a threshold or the list of
 * captures must afterwards call `refresh_levels`, which writes the result into the spdlog loggers.
 * The three level helpers take no lock themselves and rely on their callers holding it.
 */
#include "ferrowick/support/logging.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace ferrowick::support {

namespace {

// The two enums number their levels differently, so they are mapped by name, not cast.
spdlog::level::level_enum to_spdlog(LogLevel level) noexcept {
    switch (level) {
    case LogLevel::DEBUG:
        return spdlog::level::debug;
    case LogLevel::INFO:
        return spdlog::level::info;
    case LogLevel::WARNING:
        return spdlog::level::warn;
    case LogLevel::ERROR:
        return spdlog::level::err;
    case LogLevel::CRITICAL:
        return spdlog::level::critical;
    }
    return spdlog::level::info;
}

// Lossy at both ends: trace becomes DEBUG, and anything above err becomes CRITICAL.
LogLevel from_spdlog(spdlog::level::level_enum level) noexcept {
    switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
        return LogLevel::DEBUG;
    case spdlog::level::info:
        return LogLevel::INFO;
    case spdlog::level::warn:
        return LogLevel::WARNING;
    case spdlog::level::err:
        return LogLevel::ERROR;
    default:
        return LogLevel::CRITICAL;
    }
}

// Every logger writes into this one sink, which hands records to captures, the installed sink
// or standard error.
class DispatchSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    // The base class has a null mutex, so this override does its own locking with the recursive
    // state lock; an ordinary mutex in the base would deadlock when an installed sink logs in
    // turn.
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;
};

// The one logging state of the process. Every use holds `lock` (recursive: a sink installed by
// the user may log in turn), since parses may run on several threads.
struct State {
    std::recursive_mutex lock;
    LogLevel global = LogLevel::INFO;
    // Holds only names given a level through `Logger::set_level`; the transparent comparator lets
    // `threshold` search by string_view without building strings.
    std::map<std::string, LogLevel, std::less<>> own_levels;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
    // Not owned: each capture adds itself on construction and removes itself on destruction.
    std::vector<LogCapture*> captures;
    std::function<void(const LogRecord&)> sink;
    std::shared_ptr<DispatchSink> dispatch = std::make_shared<DispatchSink>();
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> stderr_sink = [] {
        auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        s->set_pattern("[%n] %l: %v");
        return s;
    }();
};

State& state() {
    static State s;
    return s;
}

// Threshold from the logger's own level or the nearest dotted ancestor's, else the global one.
LogLevel threshold(std::string_view name) {
    const State& s = state();
    std::string_view probe = name;
    while (true) {
        // For "a.b.c" this tries "a.b.c", then "a.b", then "a"; a level set on "a.b" therefore
        // wins over one on "a".
        if (auto it = s.own_levels.find(probe); it != s.own_levels.end()) return it->second;
        const auto dot = probe.rfind('.');
        if (dot == std::string_view::npos) return s.global;
        probe = probe.substr(0, dot);
    }
}

// Lowest level anything wants from logger `name` (its threshold or an active capture).
LogLevel lowest_wanted(std::string_view name) {
    LogLevel lowest = threshold(name);
    for (const LogCapture* capture : state().captures) {
        // Ascending, so the first accepted level is the lowest. CRITICAL is left out because it
        // can't be below any threshold.
        for (LogLevel level : {LogLevel::DEBUG, LogLevel::INFO, LogLevel::WARNING, LogLevel::ERROR}) {
            if (level < lowest && capture->accepts(name, level)) {
                lowest = level;
                break;
            }
        }
    }
    return lowest;
}

void refresh_levels() {
    for (auto& [name, logger] : state().loggers) logger->set_level(to_spdlog(lowest_wanted(name)));
}

void DispatchSink::sink_it_(const spdlog::details::log_msg& msg) {
    State& s = state();
    const std::lock_guard hold(s.lock);
    const std::string_view name(msg.logger_name.data(), msg.logger_name.size());
    const LogLevel level = from_spdlog(msg.level);
    bool captured = false;
    for (LogCapture* capture : s.captures) {
        if (capture->accepts(name, level)) {
            // The message holds views that last only for this call, so the record copies the text.
            capture->add(LogRecord{std::string(name), level, std::string(msg.payload.data(), msg.payload.size())});
            captured = true;
        }
    }
    // Captured records stop here. The threshold is tested again because the capture that had
    // lowered the logger's level may have gone between the unlocked check and this point.
    if (captured || level < threshold(name)) return;
    if (s.sink) {
        s.sink(LogRecord{std::string(name), level, std::string(msg.payload.data(), msg.payload.size())});
    } else if (level >= LogLevel::WARNING) {
        // Without a sink, passing the threshold isn't enough: after
        // `set_log_level(LogLevel::DEBUG)`, debug and info records are still dropped here.
        s.stderr_sink->log(msg);
    }
}

void DispatchSink::flush_() {
    const std::lock_guard hold(state().lock);
    state().stderr_sink->flush();
}

}  // namespace

std::string_view level_name(LogLevel level) noexcept {
    switch (level) {
    case LogLevel::DEBUG:
        return "DEBUG";
    case LogLevel::INFO:
        return "INFO";
    case LogLevel::WARNING:
        return "WARNING";
    case LogLevel::ERROR:
        return "ERROR";
    case LogLevel::CRITICAL:
        return "CRITICAL";
    }
    return "INFO";
}

void Logger::log(LogLevel level, std::string_view message) const {
    if (!impl_->should_log(to_spdlog(level))) return;
    // Passed as a finished string view, so braces in the message are not read as format fields.
    impl_->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

bool Logger::is_enabled_for(LogLevel level) const noexcept { return impl_->should_log(to_spdlog(level)); }

void Logger::set_level(LogLevel level) const {
    const std::lock_guard hold(state().lock);
    // Overrides the global level for this name and for dotted children with no nearer level; later
    // `set_log_level` calls leave them alone.
    state().own_levels[name_] = level;
    refresh_levels();
}

Logger get_logger(std::string_view dotted_name) {
    State& s = state();
    const std::lock_guard hold(s.lock);
    auto it = s.loggers.find(dotted_name);
    if (it == s.loggers.end()) {
        auto logger = std::make_shared<spdlog::logger>(std::string(dotted_name), s.dispatch);
        // `refresh_levels` reaches only loggers already in the map, so a new one must start with
        // the level that current captures and thresholds call for.
        logger->set_level(to_spdlog(lowest_wanted(dotted_name)));
        it = s.loggers.emplace(std::string(dotted_name), std::move(logger)).first;
    }
    return Logger(it->first, it->second);
}

void set_log_level(LogLevel level) {
    const std::lock_guard hold(state().lock);
    state().global = level;
    refresh_levels();
}

LogLevel log_level() noexcept {
    const std::lock_guard hold(state().lock);
    return state().global;
}

void install_log_sink(std::function<void(const LogRecord&)> sink) {
    const std::lock_guard hold(state().lock);
    // No refresh needed: the sink plays no part in computing levels.
    state().sink = std::move(sink);
}

LogCapture::LogCapture(LogLevel level) : LogCapture(std::string_view{}, level) {}

LogCapture::LogCapture(std::string_view name, LogLevel level) : name_(name), level_(level) {
    const std::lock_guard hold(state().lock);
    // The list keeps this address, which is why captures can't be copied.
    state().captures.push_back(this);
    refresh_levels();
}

LogCapture::~LogCapture() {
    const std::lock_guard hold(state().lock);
    auto& captures = state().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
    // Raises levels again that only this capture had held down.
    refresh_levels();
}

bool LogCapture::accepts(std::string_view logger, LogLevel level) const noexcept {
    if (level < level_) return false;
    if (name_.empty() || logger == name_) return true;
    // The dot check keeps siblings out: "a.b" takes "a.b.c" but not "a.bc". The size test comes
    // first so that the index stays in range.
    return logger.size() > name_.size() && logger.starts_with(name_) && logger[name_.size()] == '.';
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& r : records_) out.push_back(r.message);
    return out;
}

std::vector<std::string> LogCapture::messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& r : records_) {
        if (r.level == level) out.push_back(r.message);
    }
    return out;
}

}  // namespace ferrowick::support
