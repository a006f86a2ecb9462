// The JSON document a command writes about the files it read, streamed one file and one
// program at a time:
//   {"files": [{"file": ..., "programs": [<program model>, ...], "errors": [...], "warnings": [...]}]}
// Each diagnostic is a map {"line", "column", "message", "kind", "subject"}. The outer shell is
// written here; every value inside it goes through the shared JSON writer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {

class FilesDocument {
public:
    /// Opens the document on `out`.
    explicit FilesDocument(std::FILE* out);
    /// Closes the document (once, also when `close` was not called).
    ~FilesDocument();
    FilesDocument(const FilesDocument&) = delete;
    FilesDocument& operator=(const FilesDocument&) = delete;

    /// Opens the entry of `file` and its program list.
    void begin_file(const std::string& file);
    /// Writes one program of the open entry.
    void program(const Json& model);
    /// Closes the program list with the errors and warnings of `diagnostics`, and the entry.
    void end_file(const std::vector<Diagnostic>& diagnostics);
    void close();

private:
    std::FILE* out_;
    bool closed_ = false;
    std::size_t files_ = 0;
    std::size_t programs_ = 0;

    // `value` written as an item of an array whose items stand `depth` levels deep.
    void item(const Json& value, std::size_t depth, bool first);
    void diagnostic_list(const char* key, const std::vector<Diagnostic>& diagnostics,
                         Diagnostic::Severity severity, bool last);
};

/// The map of one diagnostic in the document: "line" and "column" (null without a place), "file"
/// after them when the place is in a copybook, "message", "kind" and "subject".
Json diagnostic_json(const Diagnostic& diagnostic);

}  // namespace ferrowick::cli
