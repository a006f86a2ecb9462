// `ferrowick layouts FILE [--json]`: the layout index of the program in FILE: per section each
// record and its fields (qualified name, category, size, USAGE, bytes, offset, digits, sign,
// level-88 values), then
// each file's facts, then the index's `unresolved` texts and `ambiguities`.
//
// --json prints one document:
//   {"file", "program_name",
//    "sections": {"file" | "working_storage" | "local_storage" | "linkage":
//                 [{"record", "line", "fields": [{"qualified_name", "column", "category", "size",
//                   "usage", "storage_size", "offset", "integer_digits", "decimal_digits",
//                   "is_signed", "occurs",
//                   "condition_values"}]}]},
//    "files": [{"file_name", "organization", "access_mode", "record_key", "relative_key",
//               "file_status_field", "is_optional", "record_contains", "record_contains_min",
//               "record_contains_max", "recording_mode", "record_names", "record_type"}],
//    "unresolved": [...], "ambiguities": {name: [candidates]}}
//
// The file's diagnostics go to standard error as `parse` prints them. Exit status: 0; 1 when
// the program has errors or the file yields no program; 2 for bad usage or an unreadable file.
// -I DIR: COPY statements expand from these directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/command.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {

// What a command printed and the status it returns, for running in-process.
struct CommandOutcome {
    std::string out;
    std::string err;
    int status = EXIT_OK;
};

// The index of the program in `file` (its COPY statements expanded from `copybooks`'
// directories when it has any). The file's diagnostics (at most `max_diagnostics`) or why it
// could not be read go to `outcome.err`, and its status to `outcome.status`; nothing when the
// file holds no program.
std::optional<generators::data::StoragemapIndex> load_index(const std::string& file, const CopybookOptions& copybooks,
                                                            CommandOutcome& outcome,
                                                            std::size_t max_diagnostics = DEFAULT_MAX_DIAGNOSTICS);

// The JSON document of an index (keys as above).
Json layouts_document(const std::string& file, const generators::data::StoragemapIndex& index);

struct LayoutsCommand : Command {
    std::string file;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "layouts"; }
    void attach(CLI::App& app) override;
    int run() const override;
    CommandOutcome layouts() const;
};

// Prints an outcome: `out` to standard output, `err` to standard error.
int print_outcome(const CommandOutcome& outcome);

}  // namespace ferrowick::cli
