// The reporter's command line (`accesstally::main`): generate mode runs `generate_report` and
// prints four lines; --validate-only checks an artefact file that exists already.
#include <CLI/CLI.hpp>

#include <iostream>

#include "ferrowick/analysis/accesstally.h"
#include "ferrowick/analysis/accesstally/internal.h"
#include "ferrowick/support/files.h"

namespace ferrowick::analysis::accesstally {

namespace {

constexpr const char* DESCRIPTION = "Generate IO coverage reports for Ferrowick";
constexpr const char* USAGE =
    "Usage: accesstally --testrun-results TESTRUN_RESULTS [--output OUTPUT] [--catalog CATALOG] [--validate-only]";
// Names the file that generate mode writes and the one that --validate-only reads, so both modes
// meet at the same file when --output is left out.
constexpr const char* DEFAULT_OUTPUT = "io-coverage.json";

// The parser writes into these members through references, so the object has to exist before the
// options are registered. An option absent from the command line leaves its member at the initial
// value.
struct Options {
    std::string testrun_results;
    std::string output = DEFAULT_OUTPUT;
    std::string catalog;
    bool catalog_given = false;
    bool validate_only = false;
};

void print_messages(std::ostream& out, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) out << "  - " << message << '\n';
}

// Checks the artefact as it stands in the file: from_dict turns the JSON into a record and
// validate_artifact inspects that. The reporter has loaded neither catalog nor results at this
// point.
int validate_only(const Accesstally& reporter, const Options& options, std::ostream& out) {
    std::error_code ec;
    // With the error code argument, a failed file system query does not throw but counts as a
    // missing file and ends in status 1.
    if (!std::filesystem::exists(options.output, ec)) {
        out << "Error: Artifact not found: " << options.output << '\n';
        return EXIT_FAILED;
    }
    const IoCoverageArtifact artifact =
        IoCoverageArtifact::from_dict(detail::accesstally::loads_file(options.output, support::read_file_bytes(options.output)));
    const std::vector<std::string> errors = reporter.validate_artifact(artifact);
    if (!errors.empty()) {
        out << "Validation errors (" << errors.size() << "):\n";
        print_messages(out, errors);
        return EXIT_FAILED;
    }
    out << "Artifact is valid!\n";
    return EXIT_OK;
}

int generate(Accesstally& reporter, const Options& options, std::ostream& out, std::ostream& err) {
    // Has to come before generate_report, which loads the catalog and would throw without a path.
    if (!reporter.catalog_path) {
        // The search found nothing, and the library's own text would only say "None".
        err << "Catalog not found: the option --catalog is missing, and no catalog is where the reporter looks\n";
        return EXIT_FAILED;
    }
    // The keys read below have to match those generate_report puts into its map. An unsuccessful
    // run returns its messages under "validation_errors" instead of throwing.
    const Json result = reporter.generate_report(options.testrun_results, options.output);
    if (!result["success"].get<bool>()) {
        out << "Report generation failed:\n";
        print_messages(out, result["validation_errors"].get<std::vector<std::string>>());
        return EXIT_FAILED;
    }
    out << "Coverage report generated: " << result["output_path"].get<std::string>() << '\n';
    out << "Coverage: " << support::json_number_text(result["coverage_percent"].get<double>()) << "%\n";
    out << "  Covered: " << result["covered_variations"].get<std::int64_t>() << '/'
        << result["total_variations"].get<std::int64_t>() << '\n';
    out << "  Gaps: " << result["gap_variations"].get<std::int64_t>() << '\n';
    return EXIT_OK;
}

}  // namespace

int main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options options;
    CLI::App app(DESCRIPTION, "accesstally");
    // Required in both modes, so --validate-only needs it on the command line as well.
    app.add_option("--testrun-results", options.testrun_results, "Path to testrun results JSON file")->required();
    app.add_option("--output", options.output, "Output path for coverage artifact (default: io-coverage.json)");
    CLI::Option* catalog = app.add_option("--catalog", options.catalog, "Path to IO variation catalog CSV");
    app.add_flag("--validate-only", options.validate_only, "Only validate existing artifact, do not generate");
    try {
        // Only parsing sits inside the try, so failures while loading or writing leave this
        // function as exceptions. CallForHelp derives from ParseError and must be caught first,
        // otherwise --help would end as a usage error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return EXIT_OK;
    } catch (const CLI::ParseError& error) {
        err << USAGE << '\n' << "accesstally: error: " << error.what() << '\n';
        return EXIT_USAGE;
    }
    options.catalog_given = catalog->count() > 0;
    // Without --catalog the constructor gets no path and searches for one. Finding none does not
    // throw here, which lets --validate-only work without a catalog.
    Accesstally reporter(options.catalog_given ? std::optional<std::string>(options.catalog) : std::nullopt);
    return options.validate_only ? validate_only(reporter, options, out) : generate(reporter, options, out, err);
}

int main(int argc, const char* const* argv) { return main(argc, argv, std::cout, std::cerr); }

}  // namespace ferrowick::analysis::accesstally
