// `ferrowick parse FILE... [--json]`: one summary line per program, or one JSON document for
// the whole run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/filesdocument.h"

namespace ferrowick::cli {

struct ParseCommand : Command {
    std::vector<std::string> files;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "parse"; }
    void attach(CLI::App& app) override;
    int run() const override;

private:
    // Parses one file and prints its diagnostics and its summary (or its document entry); gives
    // the file's status.
    int summarize(const std::string& file, std::optional<FilesDocument>& document) const;
};

}  // namespace ferrowick::cli
