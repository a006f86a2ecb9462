// `ferrowick flowchart FILE [--format mermaid|dot] [-o FILE]`: the flowchart of the file's
// first program, drawn from its control-flow report with the default display options (Mermaid
// unless DOT is asked for), followed by a line feed. A note on the standard error names the
// other programs of the file, which are not drawn. `-o` writes the document whole or not at
// all: into a temporary file beside the target, then renamed over it. Exit status 0; 1 when
// the file had parse errors (the flowchart is still drawn when a program was read); 2 for
// usage errors, unreadable input and unwritable output.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"

namespace ferrowick::cli {

struct FlowchartCommand : Command {
    std::string file;
    std::string format = "mermaid";
    std::optional<std::string> output;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "flowchart"; }
    void attach(CLI::App& app) override;
    int run() const override;

private:
    // Reads the file and writes its chart; gives the status.
    int draw() const;
};

}  // namespace ferrowick::cli
