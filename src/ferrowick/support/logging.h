#pragma once
// Named loggers (spdlog underneath, kept out of this header). One logger per module, named
// after its dotted module path:
//
//     static const Logger& log() { static const Logger l = get_logger("ferrowick.lexer"); return l; }
//     log().warning("unterminated literal at line " + std::to_string(line));
//
// Defaults: debug records are off; info records reach installed sinks and captures only;
// warnings and above go to standard error unless the caller installs a sink. Tests capture
// records with `LogCapture`.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spdlog {
class logger;
}

namespace ferrowick::support {

enum class LogLevel { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

/// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
std::string_view level_name(LogLevel level) noexcept;

struct LogRecord {
    std::string logger;
    LogLevel level;
    std::string message;
    bool operator==(const LogRecord&) const = default;
};

/// A handle on a named logger; cheap to copy.
class Logger {
public:
    const std::string& name() const noexcept { return name_; }
    void debug(std::string_view message) const { log(LogLevel::DEBUG, message); }
    void info(std::string_view message) const { log(LogLevel::INFO, message); }
    void warning(std::string_view message) const { log(LogLevel::WARNING, message); }
    void error(std::string_view message) const { log(LogLevel::ERROR, message); }
    void critical(std::string_view message) const { log(LogLevel::CRITICAL, message); }
    void log(LogLevel level, std::string_view message) const;
    /// Whether a record at `level` would go anywhere (use it to skip building costly messages).
    bool is_enabled_for(LogLevel level) const noexcept;
    /// This logger's own threshold (default: the global one, see `set_log_level`).
    void set_level(LogLevel level) const;

private:
    friend Logger get_logger(std::string_view dotted_name);
    Logger(std::string name, std::shared_ptr<spdlog::logger> impl) : name_(std::move(name)), impl_(std::move(impl)) {}
    std::string name_;
    std::shared_ptr<spdlog::logger> impl_;
};

/// The logger named `dotted_name` ("ferrowick.parsers.divisions.procedure"), created on first use.
Logger get_logger(std::string_view dotted_name);

/// Threshold for loggers without a level of their own (default INFO: debug off).
void set_log_level(LogLevel level);
LogLevel log_level() noexcept;

/// Sends every record (of any logger, at or above its threshold) to `sink` instead of standard
/// error. An empty function restores the standard-error default.
void install_log_sink(std::function<void(const LogRecord&)> sink);

/// Test helper: while alive, records of one logger (and its dotted children) or of all
/// loggers are collected here (down to `level`) and not written anywhere else.
class LogCapture {
public:
    /// Captures every logger.
    explicit LogCapture(LogLevel level = LogLevel::DEBUG);
    /// Captures the logger `name` and loggers named "name.*".
    explicit LogCapture(std::string_view name, LogLevel level = LogLevel::DEBUG);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogRecord>& records() const noexcept { return records_; }
    /// Messages of the records at exactly `level`, or of all records.
    std::vector<std::string> messages() const;
    std::vector<std::string> messages(LogLevel level) const;
    void clear() noexcept { records_.clear(); }

    /// Internal: whether this capture takes a record of `logger` at `level`.
    bool accepts(std::string_view logger, LogLevel level) const noexcept;
    void add(LogRecord record) { records_.push_back(std::move(record)); }

private:
    std::string name_;  // empty: all loggers
    LogLevel level_;
    std::vector<LogRecord> records_;
};

}  // namespace ferrowick::support
