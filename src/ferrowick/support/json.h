#pragma once
// JSON values and JSON text. `Json` (nlohmann::ordered_json) is the value type; the text of every
// JSON document the library writes comes from `dumps`, whose number forms, escaping and
// indentation are fixed here (nlohmann's own `dump` differs in all three).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::support {

using ferrowick::Json;

/// Options of `dumps`. Use designated initializers: `dumps(v, {.indent = 2})`.
struct DumpOptions {
    /// Absent: everything on one line. N > 0: one member per line, nested levels indented by N
    /// spaces. N <= 0: the same line breaks without indentation.
    std::optional<int> indent;
    /// Text between items of arrays and objects. Default ", " on one line, "," when indented
    /// (the line break and indentation follow it).
    std::optional<std::string> item_separator;
    /// Text between a key and its value. Default ": ".
    std::optional<std::string> key_separator;
    /// Escape every character below U+0020 or from U+007F up as \uXXXX (lower-case hex, UTF-16
    /// surrogate pairs above U+FFFF). When false only the characters JSON requires are escaped
    /// and other text is written as UTF-8.
    bool ensure_ascii = true;
    /// Write object members sorted by key (byte order, which is code-point order) instead of
    /// insertion order.
    bool sort_keys = false;
};

/// Bad JSON text given to `loads`, or nesting deeper than its limit.
class JsonError : public std::invalid_argument {
public:
    JsonError(const std::string& message, std::size_t byte_offset)
        : std::invalid_argument(message), byte_offset_(byte_offset) {}
    /// Byte offset in the text where the problem was found.
    std::size_t byte_offset() const noexcept { return byte_offset_; }

private:
    std::size_t byte_offset_;
};

/// Deepest nesting of arrays/objects `loads` accepts by default.
inline constexpr std::size_t JSON_MAX_DEPTH = 512;

/// JSON text of `value`. Never recurses on the value's depth; invalid UTF-8 in strings and
/// keys is written as U+FFFD; NaN and infinities are written `NaN`, `Infinity`, `-Infinity`.
std::string dumps(const Json& value, const DumpOptions& opts = {});

/// Appends the JSON text of `value` to `out` (same rules as `dumps`).
void dump_to(std::string& out, const Json& value, const DumpOptions& opts = {});

/// Writes the JSON text of `value` to `out` as it is produced, in pieces of about 64 KiB, so
/// that a large document is never held whole as text (same rules as `dumps`).
void dump_to(std::ostream& out, const Json& value, const DumpOptions& opts = {});

/// Writes JSON text as `dumps(value, {.indent = 2})` writes it, a piece at a time, so that a
/// document is never held whole, neither as values nor as text: containers open and close
/// around keyed or plain items, and a whole value is written at the depth where it stands.
///
///     JsonTextWriter json(buffer, 0, &stream);
///     json.open('{');
///     json.key("files");           // a member: its key, then its value
///     json.open('[');
///     json.item();                 // an item of an array
///     json.value(file_map);
///     json.close_to(0);            // "]" and "}"
///     json.flush();
///
/// The text is appended to `out`, starting `depth` levels in; with a `sink`, `out` is handed
/// to it (and cleared) whenever it grows past about 64 KiB, and by `flush`.
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out, std::size_t depth = 0, std::ostream* sink = nullptr);

    /// Opens an object ('{') or an array ('[').
    void open(char bracket);
    /// Closes the innermost open container with `bracket` ('}' or ']').
    void close(char bracket);
    /// Closes the innermost containers until `count` stay open.
    void close_to(std::size_t count);
    /// Starts the next item of the open array.
    void item();
    /// Starts the next member of the open object: its key, then its value.
    void key(std::string_view name);
    /// A string, a number, any value (at the current depth), or text already indented for it.
    void text(std::string_view value);
    void number(std::int64_t value);
    void value(const Json& value);
    void raw(std::string_view text);
    /// Hands the text so far to the sink (without a sink, it stays in `out`).
    void flush();

    /// The containers open.
    std::size_t open_count() const noexcept { return open_.size(); }
    std::size_t depth() const noexcept { return depth_; }

private:
    struct Open {
        char closer;
        bool empty;
    };

    void newline();
    void hand_over();

    std::string& out_;
    std::size_t depth_;
    std::ostream* sink_;
    std::vector<Open> open_;
};

/// The JSON string literal (with quotes) for `text`, escaped as `dumps` does.
std::string quote_json_string(std::string_view text, bool ensure_ascii = true);
/// The same literal appended to `out`.
void append_json_string(std::string& out, std::string_view text, bool ensure_ascii = true);
/// The length of the run of bytes opening `text` that a JSON string holds as they stand
/// (printable ASCII but the quote and the backslash), scanned eight bytes at a time.
std::size_t json_plain_prefix(std::string_view text) noexcept;
/// The same run copied to `out`, which has room for text.size() bytes: the copy goes a word at a
/// time and may write past the run (never past the text's length). Returns the run's length.
std::size_t json_copy_plain(std::string_view text, char* out) noexcept;

/// The JSON text form of a double: shortest round-trip digits, exponent only below 1e-4 or from
/// 1e16 up ("1e-05", "1e+16"), ".0" on integral values, `NaN` / `Infinity` / `-Infinity`.
std::string json_number_text(double value);

/// Parses JSON text (UTF-8). Throws `JsonError` on malformed text, trailing garbage, a number
/// out of range or nesting deeper than `max_depth`; no other error of the JSON library escapes.
/// Never recurses on the document's depth.
Json loads(std::string_view text, std::size_t max_depth = JSON_MAX_DEPTH);

}  // namespace ferrowick::support
