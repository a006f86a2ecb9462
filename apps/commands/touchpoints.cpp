// The touchpoints command: the touchpoint inventory of one program, as lines or as the report's map.
#include "commands/touchpoints.h"

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

// An empty list gives "[]", though boundary_line asks for brackets only when its list has
// something in it.
std::string bracketed(const std::vector<std::string>& items) { return "[" + support::join(items, ", ") + "]"; }

// The line where a boundary stands: its own line in the main file, "FILE:LINE" in a copybook.
std::string shown_line(const std::optional<std::int64_t>& line, const preprocess::SourceMap* lines) {
    // A boundary without a line prints "-", the placeholder boundary_line also uses for a missing
    // paragraph.
    if (!line) return "-";
    const auto [copybook, own_line] = CopybookOptions::origin_of(lines, *line);
    return copybook.empty() ? std::to_string(own_line) : CopybookOptions::place({}, copybook, own_line);
}

// Category, key, paragraph and line are printed for every boundary, with '' for an empty key, so
// the head of the line keeps its shape. The parts after it appear only when the boundary has them,
// in the fixed order below.
std::string boundary_line(const analysis::Boundary& b, const preprocess::SourceMap* lines) {
    std::string line = fmt::format("{} {} paragraph {} line {}", b.ref.category, b.ref.key.empty() ? "''" : b.ref.key,
                                   b.ref.paragraph.value_or("-"), shown_line(b.ref.line, lines));
    if (!b.direction.empty()) line += " direction " + b.direction;
    if (!b.record_names.empty()) line += " records " + bracketed(b.record_names);
    if (b.status_field) line += " status " + *b.status_field;
    if (!b.handlers.empty()) line += " handlers " + bracketed(b.handlers);
    for (const auto& arg : b.call_args)
        line += fmt::format(" arg {} ({} {} {})", arg.name, arg.passing_mode, arg.direction, arg.provenance);
    for (const auto& note : b.unresolved) line += " note: " + note;
    return line;
}

}  // namespace

void TouchpointsCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "List the external touchpoints of a COBOL program");
    subcommand->add_option("file", file, "COBOL source file")->required();
    subcommand->add_flag("--json", json, "Print the report as one JSON document");
    copybooks.attach(*subcommand);
}

// Gathers everything in the outcome and prints nothing itself; run() does the printing. The
// callback's return value becomes the status by way of for_file, so each path through it has to
// return one.
CommandOutcome TouchpointsCommand::touchpoints() const {
    CommandOutcome outcome;
    outcome.status = for_file(file, outcome.err, [&] {
        auto index = load_index(file, copybooks, outcome, max_diagnostics);
        // load_index has already recorded the diagnostics or the read error and the status, so
        // there is nothing to add here.
        if (!index) return outcome.status;
        auto report = analysis::EdgeledgerAnalyzer().analyze(*index->ast, *index);
        // Borrowed from the program that the index refers to: use it only while `index` is alive,
        // that is, inside this callback.
        const preprocess::SourceMap* lines = index->ast->source_map.get();
        if (json) {
            Json document = report.to_dict();
            for (Json& boundary : document["boundaries"]) CopybookOptions::place_json(boundary, lines);
            outcome.out = support::dumps(document, {.indent = 2}) + "\n";
            // Returns what load_index stored instead of EXIT_OK, so a status set together with a
            // usable index still reaches the caller.
            return outcome.status;
        }
        outcome.out = fmt::format("{}: program {}\n", file, report.program_name.value_or("<none>"));
        for (const auto& boundary : report.boundaries) outcome.out += boundary_line(boundary, lines) + "\n";
        for (const auto& note : report.unresolved) outcome.out += "unresolved: " + note + "\n";
        return outcome.status;
    });
    return outcome;
}

int TouchpointsCommand::run() const { return print_outcome(touchpoints()); }

}  // namespace ferrowick::cli
