// The JSON document a command writes about the files it read, streamed one file and one
// program at a time:
//   {"files": [{"file": ..., "programs": [<program>, ...], "errors": [...], "warnings": [...]}]}
// Each diagnostic is a map {"line", "column", "message", "kind", "subject"}; a document may
// leave the diagnostics out of its entries. The text is handed to the stream in pieces as it
// is made; every value goes through the shared JSON writer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {

class FilesDocument {
public:
    /// Opens the document on `out`.
    explicit FilesDocument(std::ostream& out);
    /// Closes the document (once, also when `close` was not called).
    ~FilesDocument();
    FilesDocument(const FilesDocument&) = delete;
    FilesDocument& operator=(const FilesDocument&) = delete;

    /// Opens the entry of `file` and its program list.
    void begin_file(const std::string& file);
    /// Writes one program of the open entry.
    void program(const Json& model);
    /// Opens the next program of the open entry as an object whose members the caller writes.
    support::JsonTextWriter& begin_program();
    void end_program();
    /// Closes the program list with the errors and warnings of `diagnostics`, and the entry.
    void end_file(const std::vector<Diagnostic>& diagnostics);
    /// Closes the entry without diagnostics, and whatever it left open (a program cut short).
    void end_file();
    /// Writes the entry of a file that could not be read: no program, its read error (no place).
    void unreadable_file(const std::string& file, const std::string& read_error);
    void close();

private:
    std::ostream& out_;
    std::string text_;
    support::JsonTextWriter json_;
    bool closed_ = false;

    void diagnostic_list(const char* key, const std::vector<Diagnostic>& diagnostics, Diagnostic::Severity severity);
};

/// The map of one diagnostic in the document: "line" and "column" (null without a place), "file"
/// after them when the place is in a copybook, "message", "kind" and "subject".
Json diagnostic_json(const Diagnostic& diagnostic);

}  // namespace ferrowick::cli
