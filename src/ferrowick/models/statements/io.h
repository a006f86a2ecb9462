// Statement nodes of file and console input/output: OPEN, CLOSE, READ, WRITE, REWRITE,
// DELETE, START, UNLOCK and ACCEPT.
//
// Each I/O record is a kind of its own, derived from CobolStatement directly and from no
// other I/O record, so that a statement passes exactly one of the analyses' kind tests (a
// REWRITE is never taken for a WRITE). Every node is built from its location alone; texts are
// stored as written. Setters also record the names in the base's `operands`, in source order.
//
// The clause setters (set_..._clause) store the nested statements under the base's clause
// names and make them children of the node too, so walks over `children` reach them; the
// statements of a replaced list stop being children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/optionalbox.h"

namespace ferrowick::models::statements {

// An insertion-ordered map from text to text: setting a key again replaces its value where it
// stands. Keys are compared exactly.
class TextMap {
public:
    using Entry = std::pair<std::string, std::string>;

    void set(std::string key, std::string value);
    // The value under `key` (exact comparison), or nullptr.
    const std::string* find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    // A JSON object of the entries, in order.
    Json to_dict() const;

    bool operator==(const TextMap&) const = default;

private:
    std::vector<Entry> entries_;
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    // key -> position in entries_
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

// OPEN {INPUT | OUTPUT | I-O | EXTEND} file ... (several mode groups). Statement type "OPEN".
class IOOpenStatement : public CobolStatement {
public:
    explicit IOOpenStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOOpenStatement"; }

    // The file names as written, in statement order.
    std::vector<std::string> file_names;
    // File name as written -> the mode of its group ("INPUT", "OUTPUT", "I-O", "EXTEND").
    TextMap file_modes;
    // The mode of the statement's first mode group; absent until a file or mode is given.
    std::optional<std::string> open_mode;

    // Appends the file with its group's mode; the first mode given becomes `open_mode`.
    void add_file(std::string file_name, std::string mode);
    void set_open_mode(std::string mode) { open_mode = std::move(mode); }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_names", "file_modes", "open_mode".
    Json to_dict() const override;
};

// The phrases that may follow one file name of CLOSE.
struct CloseFlags {
    bool reel = false;
    bool unit = false;
    bool no_rewind = false;
    bool with_lock = false;

    bool operator==(const CloseFlags&) const = default;
};

// One file of a CLOSE statement with its phrases.
struct CloseFileEntry {
    std::string file_name;
    CloseFlags flags;

    bool operator==(const CloseFileEntry&) const = default;
    Json to_dict() const;  // {"file_name", "reel", "unit", "no_rewind", "with_lock"}
};

// CLOSE file [REEL | UNIT | WITH NO REWIND | WITH LOCK] ... . Statement type "CLOSE".
class IOCloseStatement : public CobolStatement {
public:
    explicit IOCloseStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOCloseStatement"; }

    // One entry per file name, in source order.
    std::vector<CloseFileEntry> files;
    // The file names of `files`, in the same order.
    std::vector<std::string> file_names;

    // `stmt.add_file("F1", {.with_lock = true})`
    void add_file(std::string file_name, CloseFlags flags = {});

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_names", "files".
    Json to_dict() const override;
};

// READ file [NEXT | PREVIOUS] [RECORD] [INTO item] [KEY IS k] [AT END ...] [NOT AT END ...]
// [INVALID KEY ...] [NOT INVALID KEY ...]. Statement type "READ".
class IOReadStatement : public CobolStatement {
public:
    explicit IOReadStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOReadStatement"; }

    std::optional<std::string> file_name;
    // The phrases most READs leave out are held behind one pointer each.
    // The record read, when the parser or a later pass knows it.
    support::OptionalText record_name;
    support::OptionalText into_target;
    // The direction of a sequential read ("NEXT", "PREVIOUS"); absent for a plain READ.
    support::OptionalText access_mode;
    std::optional<std::string> key_name;

    void set_file_name(std::string name);
    void set_record_name(std::string name);
    void set_into_target(std::string target);
    void set_access_mode(std::string mode) { access_mode = std::move(mode); }
    void set_key_name(std::string name);
    void set_at_end_clause(NodeList statements);
    void set_not_at_end_clause(NodeList statements);
    void set_invalid_key_clause(NodeList statements);
    void set_not_invalid_key_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "record_name", "into_target", "access_mode", "key_name",
    // then the non-empty clauses.
    Json to_dict() const override;
};

// WRITE record [FROM item] [{BEFORE | AFTER} ADVANCING ...] [AT END-OF-PAGE ...]
// [INVALID KEY ...]. Statement type "WRITE".
class IOWriteStatement : public CobolStatement {
public:
    explicit IOWriteStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOWriteStatement"; }

    std::optional<std::string> record_name;
    // The file of the record, when the parser or a later pass knows it.
    std::optional<std::string> file_name;
    // The FROM item.
    std::optional<std::string> from_clause;
    // "BEFORE" or "AFTER", and what to advance by ("PAGE", "2 LINES", a data name).
    std::optional<std::string> advancing_timing;
    std::optional<std::string> advancing_value;

    void set_record_name(std::string name);
    void set_file_name(std::string name);
    void set_from_clause(std::string item);
    void set_advancing(std::string timing, std::string value);
    void set_at_eop_clause(NodeList statements);
    void set_not_at_eop_clause(NodeList statements);
    void set_invalid_key_clause(NodeList statements);
    void set_not_invalid_key_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "record_name", "file_name", "from_clause", "advancing" ({"timing",
    // "value"} or null), then the non-empty clauses.
    Json to_dict() const override;
};

// REWRITE record [FROM item] [INVALID KEY ...]. Statement type "REWRITE".
class IORewriteStatement : public CobolStatement {
public:
    explicit IORewriteStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IORewriteStatement"; }

    std::optional<std::string> record_name;
    std::optional<std::string> file_name;
    std::optional<std::string> from_clause;

    void set_record_name(std::string name);
    void set_file_name(std::string name);
    void set_from_clause(std::string item);
    void set_invalid_key_clause(NodeList statements);
    void set_not_invalid_key_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "record_name", "file_name", "from_clause", then the non-empty clauses.
    Json to_dict() const override;
};

// DELETE file [RECORD] [INVALID KEY ...] [NOT INVALID KEY ...]. Statement type "DELETE".
class IODeleteStatement : public CobolStatement {
public:
    explicit IODeleteStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IODeleteStatement"; }

    std::optional<std::string> file_name;

    void set_file_name(std::string name);
    void set_invalid_key_clause(NodeList statements);
    void set_not_invalid_key_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", then the non-empty clauses.
    Json to_dict() const override;
};

// START file [KEY IS relation key] [INVALID KEY ...]. Statement type "START".
class IOStartStatement : public CobolStatement {
public:
    explicit IOStartStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOStartStatement"; }

    std::optional<std::string> file_name;
    // The relational words in capitals ("EQUAL TO", "NOT LESS THAN", ...).
    std::optional<std::string> key_condition;
    std::optional<std::string> key_name;

    void set_file_name(std::string name);
    void set_key_condition(std::string condition) { key_condition = std::move(condition); }
    void set_key_name(std::string name);
    void set_invalid_key_clause(NodeList statements);
    void set_not_invalid_key_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "key_condition", "key_name", then the non-empty clauses.
    Json to_dict() const override;
};

// UNLOCK file [RECORD | RECORDS]. Statement type "UNLOCK".
class IOUnlockStatement : public CobolStatement {
public:
    explicit IOUnlockStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOUnlockStatement"; }

    std::optional<std::string> file_name;
    // "RECORD" or "RECORDS" when written.
    std::optional<std::string> record_scope;

    void set_file_name(std::string name);
    void set_record_scope(std::string scope) { record_scope = std::move(scope); }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "file_name", "record_scope".
    Json to_dict() const override;
};

// ACCEPT target [FROM source] [AT position] [WITH SECURE | NO-ECHO | AUTO-SKIP | UPPER |
// TIMEOUT n] [ON EXCEPTION ...]. Statement type "ACCEPT".
class IOAcceptStatement : public CobolStatement {
public:
    explicit IOAcceptStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "IOAcceptStatement"; }

    // The receiving item.
    std::optional<std::string> target;
    // The source words after FROM joined by one blank ("DATE YYYYMMDD", "CONSOLE").
    std::optional<std::string> from_source;
    // The name after FROM ENVIRONMENT, without quotes.
    std::optional<std::string> environment_name;
    std::optional<std::int64_t> position_line;
    std::optional<std::int64_t> position_column;
    bool secure = false;
    bool no_echo = false;
    bool auto_skip = false;
    bool upper = false;
    std::optional<std::int64_t> timeout;

    void set_target(std::string value);
    // Stores `from_source`.
    void set_from(std::string source);
    void set_environment_name(std::string name) { environment_name = std::move(name); }
    void set_position(std::optional<std::int64_t> line, std::optional<std::int64_t> column);
    void set_secure(bool value = true) { secure = value; }
    void set_no_echo(bool value = true) { no_echo = value; }
    void set_auto_skip(bool value = true) { auto_skip = value; }
    void set_upper(bool value = true) { upper = value; }
    void set_timeout(std::int64_t seconds) { timeout = seconds; }
    void set_on_exception_clause(NodeList statements);
    void set_not_on_exception_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "target", "from_source", "environment_name", "position" ({"line",
    // "column"} or null), "secure", "no_echo", "auto_skip", "upper", "timeout", then the
    // non-empty clauses.
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
