// `ferrowick touchpoints FILE [--json]`: the layout index and the touchpoint inventory of the
// program in FILE: one line per touchpoint (category, key, paragraph, line, direction, records,
// status field, handlers, CALL arguments with direction and provenance), then the report's
// `unresolved` texts. --json prints the report's map ({"program_name", "boundaries",
// "unresolved"}) with an indent of 2.
//
// Exit status: 0; 1 when the file yields no program; 2 for bad usage or an unreadable file.
// Copybook directories (-I DIR) join once COPY expansion is available.
#pragma once

#include <string>

#include "commands/layouts.h"

namespace ferrowick::cli {

struct TouchpointsCommand : Command {
    std::string file;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "touchpoints"; }
    void attach(CLI::App& app) override;
    int run() const override;
    CommandOutcome touchpoints() const;
};

}  // namespace ferrowick::cli
