#include "commands/parse.h"

#include <fmt/core.h>

#include <algorithm>
#include <iostream>
#include <string_view>
#include <utility>

#include "commands/filesdocument.h"
#include "ferrowick/models/prewalk.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/addressset.h"

namespace ferrowick::cli {

namespace {

using models::CobolProgram;

struct ProgramCounts {
    std::size_t divisions = 0;
    std::size_t paragraphs = 0;
    std::size_t statements = 0;
    std::size_t data_items = 0;
};

// Whether `node` is of the model class of `kind` itself, as a look-up by that class's name
// would find it: the kind picks the candidates, the class name confirms them (a class derived
// from it outside the model's list carries the same kind under a name of its own).
bool is_exactly(const models::ASTNode& node, models::NodeKind kind) {
    return node.kind() == kind && node.class_name() == models::node_kind_name(kind);
}

// Calls `visit` for each descendant of `root` (not `root` itself), each once. The visited set
// is kept for the thread and cleared between walks, so that its table grows to the largest
// tree once instead of again in every walk of every program.
template <class Visit>
void for_each_below(const models::ASTNode& root, Visit&& visit) {
    thread_local support::AddressSet seen;
    seen.clear();
    models::walk_pre_order(root, seen, [&](const models::ASTNode& node) {
        if (&node != &root) visit(node);
    });
}

// The node type statement nodes carry.
constexpr std::string_view STATEMENT_TYPE = "Statement";

ProgramCounts count(const CobolProgram& program) {
    using models::NodeKind;
    ProgramCounts counts;
    counts.divisions = program.division_table().size();
    if (auto procedure = program.procedure_division()) {
        for_each_below(*procedure, [&](const models::ASTNode& node) {
            if (models::node_cast<models::statements::CobolStatement>(&node) && node.node_type() == STATEMENT_TYPE) {
                ++counts.statements;
            } else if (is_exactly(node, NodeKind::COBOL_PARAGRAPH)) {
                ++counts.paragraphs;
            }
        });
    }
    // Level-66 RENAMES entries count as data items too.
    if (auto data = program.data_division()) {
        for_each_below(*data, [&](const models::ASTNode& node) {
            if (is_exactly(node, NodeKind::COBOL_DATA_ITEM) || is_exactly(node, NodeKind::RENAMES_ITEM)) {
                ++counts.data_items;
            }
        });
    }
    return counts;
}

// The outermost program each diagnostic belongs to: the last one starting at or before its
// line (errors first, warnings second).
std::vector<std::pair<std::size_t, std::size_t>> per_program_counts(const ParseResult& result) {
    std::vector<std::pair<std::size_t, std::size_t>> counts(result.programs.size());
    if (counts.empty()) return counts;
    for (const Diagnostic& diagnostic : result.diagnostics) {
        std::size_t owner = 0;
        for (std::size_t i = 0; i < result.programs.size(); ++i) {
            const auto& location = result.programs[i]->location;
            if (location && location->line <= diagnostic.line) owner = i;
        }
        if (diagnostic.severity == Diagnostic::Severity::ERROR) {
            ++counts[owner].first;
        } else {
            ++counts[owner].second;
        }
    }
    return counts;
}

void print_summary(const CobolProgram& program, std::size_t depth, std::size_t errors, std::size_t warnings) {
    const ProgramCounts counts = count(program);
    fmt::print("{}{}: divisions {}, paragraphs {}, statements {}, data items {}, errors {}, warnings {}\n",
               std::string(depth * 2, ' '), program.program_name.empty() ? "<unnamed>" : program.program_name,
               counts.divisions, counts.paragraphs, counts.statements, counts.data_items, errors, warnings);
    for (const auto& nested : program.contained_programs) {
        if (nested && depth < 64) print_summary(*nested, depth + 1, 0, 0);
    }
}

}  // namespace

void ParseCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Parse COBOL programs and print a summary of each");
    subcommand->add_option("files", files, "COBOL source files")->required();
    subcommand->add_flag("--json", json, "Print one JSON document with every program's model instead of the summary");
    copybooks.attach(*subcommand);
}

int ParseCommand::run() const {
    int status = EXIT_OK;
    std::optional<FilesDocument> document;
    if (json) document.emplace(std::cout);
    for (const std::string& file : files) {
        std::string out_of_memory;
        // The worst status wins: unreadable before parse errors.
        status = std::max(status, for_file(file, out_of_memory, [&] { return summarize(file, document); }));
        fmt::print(stderr, "{}", out_of_memory);
    }
    return status;
}

int ParseCommand::summarize(const std::string& file, std::optional<FilesDocument>& document) const {
    LoadedFile loaded = load_program_file(file, copybooks);
    if (!loaded.result) {
        print_failure(loaded.read_error);
        if (document) document->unreadable_file(file, loaded.read_error);
        return EXIT_CANNOT_READ;
    }
    const ParseResult& result = *loaded.result;
    print_diagnostics(file, loaded, max_diagnostics);
    if (document) {
        // Every model is made before the file's entry opens, so that memory running out
        // leaves no entry half written.
        std::vector<Json> models;
        for (const auto& program : result.programs) models.push_back(program->to_dict());
        document->begin_file(file);
        for (Json& model : models) document->program(std::move(model));
        document->end_file(result.diagnostics);
    } else {
        const auto counts = per_program_counts(result);
        for (std::size_t i = 0; i < result.programs.size(); ++i) {
            print_summary(*result.programs[i], 0, counts[i].first, counts[i].second);
        }
    }
    return status_of(loaded);
}

}  // namespace ferrowick::cli
