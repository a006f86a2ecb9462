#include "commands/filesdocument.h"

#include <fmt/core.h>

namespace ferrowick::cli {

namespace {

constexpr int INDENT = 2;

std::string indentation(std::size_t depth) { return std::string(depth * INDENT, ' '); }

// `text` (an indented JSON text, whose strings hold no raw line break) with every line after
// the first moved `depth` levels in.
std::string indented(const std::string& text, std::size_t depth) {
    const std::string prefix = "\n" + indentation(depth);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            out += prefix;
        } else {
            out += c;
        }
    }
    return out;
}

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

FilesDocument::FilesDocument(std::FILE* out) : out_(out) { fmt::print(out_, "{{\n{}\"files\": [", indentation(1)); }

FilesDocument::~FilesDocument() { close(); }

void FilesDocument::close() {
    if (closed_) return;
    closed_ = true;
    fmt::print(out_, "{}]\n}}\n", files_ == 0 ? "" : "\n" + indentation(1));
    std::fflush(out_);
}

void FilesDocument::item(const Json& value, std::size_t depth, bool first) {
    fmt::print(out_, "{}\n{}{}", first ? "" : ",", indentation(depth),
               indented(support::dumps(value, {.indent = INDENT}), depth));
}

void FilesDocument::begin_file(const std::string& file) {
    fmt::print(out_, "{}\n{}{{\n{}\"file\": {},\n{}\"programs\": [", files_ == 0 ? "" : ",", indentation(2),
               indentation(3), support::quote_json_string(file), indentation(3));
    ++files_;
    programs_ = 0;
}

void FilesDocument::program(const Json& model) {
    item(model, 4, programs_ == 0);
    ++programs_;
}

void FilesDocument::diagnostic_list(const char* key, const std::vector<Diagnostic>& diagnostics,
                                    Diagnostic::Severity severity, bool last) {
    fmt::print(out_, "{}\"{}\": [", indentation(3), key);
    bool first = true;
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity != severity) continue;
        item(diagnostic_json(diagnostic), 4, first);
        first = false;
    }
    fmt::print(out_, "{}]{}\n", first ? "" : "\n" + indentation(3), last ? "" : ",");
}

void FilesDocument::end_file(const std::vector<Diagnostic>& diagnostics) {
    fmt::print(out_, "{}],\n", programs_ == 0 ? "" : "\n" + indentation(3));
    diagnostic_list("errors", diagnostics, Diagnostic::Severity::ERROR, false);
    diagnostic_list("warnings", diagnostics, Diagnostic::Severity::WARNING, true);
    fmt::print(out_, "{}}}", indentation(2));
}

}  // namespace ferrowick::cli
