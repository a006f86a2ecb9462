/*
 * Streams the document through one writer, whose nesting depth alone tells where the next piece
 * goes. The constructor opens the outer object and its list; for each file, begin_file comes
 * first, then its programs, then one of the two end_file forms. A program arrives either as a
 * ready model or as an object that the caller fills through the returned writer and ends with
 * end_program.
 */
#include "commands/filesdocument.h"

namespace ferrowick::cli {

namespace {

// The containers open around a file's entry (the document and its "files"), and around its
// program list (the entry and its "programs").
constexpr std::size_t AROUND_ENTRY = 2;
constexpr std::size_t AROUND_PROGRAMS = AROUND_ENTRY + 2;

}  // namespace

Json diagnostic_json(const Diagnostic& diagnostic) {
    Json map = Json::object();
    // A diagnostic without a place has none here either.
    const bool placed = diagnostic.line > 0;
    map["line"] = placed ? Json(diagnostic.line) : Json(nullptr);
    map["column"] = placed ? Json(diagnostic.column) : Json(nullptr);
    if (placed && !diagnostic.file.empty()) map["file"] = diagnostic.file;
    map["message"] = diagnostic.message;
    map["kind"] = std::string(core::name(diagnostic.kind));
    map["subject"] = diagnostic.subject;
    return map;
}

FilesDocument::FilesDocument(std::ostream& out) : out_(out), json_(text_, 0, &out) {
    json_.open('{');
    json_.key("files");
    json_.open('[');
}

FilesDocument::~FilesDocument() { close(); }

void FilesDocument::close() {
    if (closed_) return;
    // Set before anything is written, so the destructor adds nothing after an explicit close.
    closed_ = true;
    json_.close_to(0);
    json_.raw("\n");
    json_.flush();
    out_.flush();
}

void FilesDocument::begin_file(const std::string& file) {
    json_.item();
    json_.open('{');
    json_.key("file");
    json_.text(file);
    json_.key("programs");
    json_.open('[');
}

void FilesDocument::program(const Json& model) {
    json_.item();
    json_.value(model);
}

support::JsonTextWriter& FilesDocument::begin_program() {
    json_.item();
    json_.open('{');
    return json_;
}

void FilesDocument::end_program() { json_.close('}'); }

void FilesDocument::diagnostic_list(const char* key, const std::vector<Diagnostic>& diagnostics,
                                    Diagnostic::Severity severity) {
    json_.key(key);
    json_.open('[');
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity != severity) continue;
        json_.item();
        json_.value(diagnostic_json(diagnostic));
    }
    json_.close(']');
}

void FilesDocument::end_file(const std::vector<Diagnostic>& diagnostics) {
    // With the document, "files", the entry and "programs" open, the depth is 4. Closing to 3 ends
    // the program list but keeps the entry open, since the two lists below are keys of it.
    json_.close_to(AROUND_PROGRAMS - 1);
    diagnostic_list("errors", diagnostics, Diagnostic::Severity::ERROR);
    diagnostic_list("warnings", diagnostics, Diagnostic::Severity::WARNING);
    json_.close('}');
}

void FilesDocument::end_file() { json_.close_to(AROUND_ENTRY); }

void FilesDocument::unreadable_file(const std::string& file, const std::string& read_error) {
    begin_file(file);
    end_file({{Diagnostic::Severity::ERROR, read_error, 0, 0, DiagnosticKind::CANNOT_READ, file}});
}

}  // namespace ferrowick::cli
