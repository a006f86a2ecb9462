// The ferrowick command line. Each command is a small struct in commands/ (its options as
// fields, `attach` and `run`); this file only lists them.
//   ferrowick parse FILE... [--json]   one summary line per program (or one JSON document)
//   ferrowick corpus DIR [--top N]     parses every program under DIR and reports totals
//   ferrowick analyze FILE... [--json] the analyses of each program
//   ferrowick layouts FILE [--json]    the record, field and file layouts of a program
//   ferrowick touchpoints FILE [--json] the external touchpoints of a program
//   ferrowick crud FILE... [--csv]     the create/read/update/delete matrix of each program
//   ferrowick flowchart FILE [--format mermaid|dot] [-o FILE]   the flowchart of the first program
//   ferrowick fixtures FILE [-I DIR] [-o DIR] [--seed N]   planned scenarios and fixture bundles
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "commands/analyze.h"
#include "commands/corpus.h"
#include "commands/layouts.h"
#include "commands/crud.h"
#include "commands/fixtures.h"
#include "commands/flowchart.h"
#include "commands/parse.h"
#include "commands/touchpoints.h"
#include "ferrowick/support/sanitizers.h"
#include "ferrowick/version.h"

namespace {

// Ends the process with `status` once the standard streams are written out, without the
// destructors that run at exit: they hand every kept block, table and cache back to the heap
// (a tenth of the instructions of a run on a single file), where the system reclaims the whole
// process at once. The sanitizer builds return `status` to main, which exits as usual, so that
// the leak check runs.
int finish(int status) {
#if !defined(FERROWICK_ADDRESS_SANITIZER)
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ferrowick::cli;
    // `--version` alone is answered before anything is declared, as the version flag answers it
    // (which still stands for a line with more in it): CLI11 throws to end its parse there.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        fmt::print("{}\n", ferrowick::version());
        return EXIT_OK;
    }
    ParseCommand parse;
    CorpusCommand corpus;
    AnalyzeCommand analyze;
    LayoutsCommand layouts;
    TouchpointsCommand touchpoints;
    CrudCommand crud;
    FlowchartCommand flowchart;
    FixturesCommand fixtures;
    Command* const commands[] = {&parse, &corpus, &analyze, &layouts, &touchpoints, &crud, &flowchart, &fixtures};

    CLI::App app{"ferrowick: static analysis of IBM Enterprise COBOL programs", "ferrowick"};
    app.set_version_flag("--version", ferrowick::version());
    app.require_subcommand(0, 1);
    // Declaring every command's options costs more than the rest of starting up. When the first
    // argument names a command and no other argument names one, that command alone is declared
    // (its usage, help and errors read the same); otherwise all are, for the list of commands
    // in the help and for a line that names several.
    const auto names_a_command = [&](std::string_view argument) {
        return std::any_of(std::begin(commands), std::end(commands),
                           [&](const Command* command) { return command->name() == argument; });
    };
    const bool one_named = argc > 1 && names_a_command(argv[1]) && std::none_of(argv + 2, argv + argc, names_a_command);
    for (Command* command : commands) {
        if (one_named && command->name() != std::string_view(argv[1])) continue;
        command->attach(app);
        command->attach_shared_options();
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? EXIT_OK : EXIT_USAGE;
    }
    for (const Command* command : commands) {
        if (command->chosen()) return finish(command->run());
    }
    fmt::print(stderr, "{}", app.help());
    return EXIT_USAGE;
}
