#pragma once
// File I/O sequencing: every file of a program should follow OPEN, then READ, WRITE, REWRITE,
// DELETE or START, then CLOSE, along an approximate execution order of the program.
//
//     FileorderReport report = FileorderAnalyzer().analyze(program);
//     for (const auto& v : report.violations) puts(v.message.c_str());
//
// The walk enters at the first paragraph in source order that is no DECLARATIVES handler (the
// main line before the first paragraph name, when there is one), falls through (never into a
// handler), follows plain GO TOs that stand directly in a paragraph and runs every out-of-line
// PERFORM's range once at its call site. The arms of a branch are visited in turn and share
// one open-file state, except that a STOP RUN, GOBACK, EXIT PROGRAM, EXEC CICS RETURN or XCTL
// or a CALL of an abend service ends the path it stands on: an arm that ends leaves no trace
// on the state the other arms and the statements after the branch see, and an end outside any
// arm ends the walk. Files are tracked by their names upper-cased. The walk keeps its own
// stacks (no recursion); a performance of a range is remembered by what it depends on and
// replayed, and one that can reach no file statement and no end is passed over, so deep
// PERFORM hierarchies and long PERFORM cycles cost time linear in their size. The model is
// only read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
class CobolProgram;
class CobolDivision;
class CobolParagraph;
namespace statements {
class IOOpenStatement;
class IOCloseStatement;
}  // namespace statements
}  // namespace ferrowick::models

namespace ferrowick::analysis {

enum class IOViolationKind : std::uint8_t {
    READ_BEFORE_OPEN = 1,
    WRITE_BEFORE_OPEN = 2,
    REWRITE_BEFORE_OPEN = 3,
    DELETE_BEFORE_OPEN = 4,
    START_BEFORE_OPEN = 5,
    DOUBLE_OPEN = 6,
    CLOSE_NOT_OPEN = 7,
    DOUBLE_CLOSE = 8,
    FILE_LEFT_OPEN = 9,
};

// The member name ("READ_BEFORE_OPEN", ...).
std::string_view name(IOViolationKind kind) noexcept;

namespace detail::fileorder {
// The kind of an access before OPEN for a verb ("READ", "WRITE", "REWRITE", "DELETE",
// "START", matched exactly); any other verb gives READ_BEFORE_OPEN.
IOViolationKind op_to_violation(std::string_view verb) noexcept;
}  // namespace detail::fileorder

// One broken rule.
struct FileorderViolation {
    IOViolationKind kind;
    // The file as the statement names it (upper-cased for FILE_LEFT_OPEN).
    std::string file_name;
    // The offending statement's location; absent for a file left open when the walk ends.
    std::optional<models::SourceLocation> location;
    std::string message;

    bool operator==(const FileorderViolation&) const = default;
    // {"kind", "file_name", "location" ({"line", "column"} or null), "message"}
    Json to_dict() const;
};

struct FileorderReport {
    std::vector<FileorderViolation> violations;

    bool has_violations() const noexcept { return !violations.empty(); }
    bool operator==(const FileorderReport&) const = default;
    // {"has_violations", "violation_count", "violations"}
    Json to_dict() const;
};

class FileorderAnalyzer {
public:
    FileorderAnalyzer();
    ~FileorderAnalyzer();

    // Walks the program from fresh state; the report holds a copy of the run's violations.
    FileorderReport analyze(const models::CobolProgram& ast);

    // --- the open-state steps, public so that their rules can be checked one by one ---
    // OPEN: opens each non-blank name; one already open records DOUBLE_OPEN.
    void _handle_open(const models::statements::IOOpenStatement& node,
                      const std::optional<models::SourceLocation>& loc);
    // CLOSE: closes each open name; DOUBLE_CLOSE for a closed one, CLOSE_NOT_OPEN otherwise.
    // A name closed REEL or UNIT stays as it is.
    void _handle_close(const models::statements::IOCloseStatement& node,
                       const std::optional<models::SourceLocation>& loc);
    // An access by `verb`: records its kind when the (non-empty) file is not open.
    void _check_open(const std::string& file_name, const std::string& verb,
                     const std::optional<models::SourceLocation>& loc);
    // The names of an OPEN: `file_names`, else the older `open_files`, else `file_name`, else
    // `operands`; unchanged, repeats kept.
    static std::vector<std::string> _get_open_files(const models::statements::IOOpenStatement& node);
    // The names of a CLOSE: `file_names`, else `file_name`, else `operands`.
    static std::vector<std::string> _get_close_files(const models::statements::IOCloseStatement& node);

    const std::set<std::string>& open_files() const noexcept { return _open_files; }
    const std::set<std::string>& closed_files() const noexcept { return _closed_files; }
    const std::vector<FileorderViolation>& violations() const noexcept { return _violations; }

    struct Walk;  // the walk's frames and memory of performed ranges (fileorder.cpp)

private:
    std::set<std::string> _open_files;
    std::set<std::string> _closed_files;
    // Every change of the two sets in order, each name with where it stood before, so that the
    // walk returns to an earlier state by undoing the changes since, and keeps a performance's
    // effect as its changes, instead of copying the sets (a copy per branch and per PERFORM
    // costs the number of files each time).
    enum class FileStatus : std::uint8_t { NONE, OPEN, CLOSED };
    struct StateChange {
        std::string name;
        FileStatus before;
    };
    std::vector<StateChange> _journal;
    // An order-free hash of the two sets (two independent halves), kept with every change.
    std::uint64_t _state_hash[2] = {0, 0};
    std::vector<FileorderViolation> _violations;
    std::vector<const models::CobolParagraph*> _linear;
    std::unordered_map<std::string, std::size_t> _name_first;
    std::unordered_map<std::string, std::size_t> _name_last;
    // Per paragraph of `_linear`: whether it belongs to a declarative section.
    std::vector<bool> _handler;
    // The path being walked has ended (a STOP RUN or the like): set until the branch whose
    // other arms go on.
    bool _path_ended = false;

    void _reset();
    FileStatus _status(const std::string& name) const;
    // Moves `name` to `status` (NONE: neither set), journaled unless `undoing`.
    void _set_status(const std::string& name, FileStatus status, bool undoing = false);
    void _collect_procedures(const models::CobolDivision& proc_division);
    void _register_paragraph(const models::CobolParagraph& para, bool handler = false);
    void _dispatch(const models::ASTNode& node);
    void _report_open_files(const std::optional<models::SourceLocation>& loc, bool at_program_end);
    void _add(IOViolationKind kind, std::string file_name, std::optional<models::SourceLocation> loc,
              std::string message);
};

}  // namespace ferrowick::analysis
