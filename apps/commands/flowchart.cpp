// The flowchart command.
#include "commands/flowchart.h"

#include <fmt/core.h>

#include <cstdio>
#include <vector>

#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

void FlowchartCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Draw the flowchart of a COBOL program (Mermaid or Graphviz DOT)");
    subcommand->add_option("file", file, "COBOL source file")->required();
    subcommand->add_option("--format", format, "mermaid (default) or dot")
        ->check(CLI::IsMember({"mermaid", "dot"}));
    subcommand->add_option("-o,--output", output, "Write the document to this file instead of the standard output");
    copybooks.attach(*subcommand);
}

int FlowchartCommand::run() const {
    std::string out_of_memory;
    const int status = for_file(file, out_of_memory, [&] { return draw(); });
    fmt::print(stderr, "{}", out_of_memory);
    return status;
}

int FlowchartCommand::draw() const {
    LoadedFile loaded = load_program_file(file, copybooks);
    if (!loaded.result) {
        print_failure(loaded.read_error);
        return EXIT_CANNOT_READ;
    }
    const ParseResult& result = *loaded.result;
    print_diagnostics(file, loaded, max_diagnostics);
    const int status = result.errors.empty() ? EXIT_OK : EXIT_PARSE_ERRORS;
    std::vector<std::string> others;
    models::CobolProgram* first = nullptr;
    for (const auto& program : result.programs) {
        if (!program) continue;
        if (first == nullptr) {
            first = program.get();
        } else {
            others.push_back(program->program_name.empty() ? "<unnamed>" : program->program_name);
        }
    }
    if (first == nullptr) return status;
    if (!others.empty()) {
        fmt::print(stderr, "ferrowick: note: {} also holds {}, not drawn\n", support::escape_control_characters(file),
                   support::join(others, ", "));
    }
    // The dynamic CALL targets are drawn as `analyze` reports them: the tracker writes them first.
    // With COPY expanded, a terminal names the file and line where its statement stands.
    analysis::DynamicCallAnalyzer().analyze(*first);
    const auto report = analysis::RoutegraphAnalyzer().analyze(*first);
    // The chart is drawn from the report alone: the parsed programs go before its text is made
    // (the line map stays, for the places the report names).
    loaded.result.reset();
    std::string document = format == "dot" ? generators::DotFlowchartGenerator().generate(report)
                                           : generators::MermaidFlowchartGenerator().generate(report);
    // The chart is written as it was made, without a second copy of its text.
    document += '\n';
    if (output) {
        if (const auto error = write_file_whole(*output, document)) {
            print_failure(*error);
            return EXIT_USAGE;
        }
    } else {
        std::fwrite(document.data(), 1, document.size(), stdout);
    }
    return status;
}

}  // namespace ferrowick::cli
