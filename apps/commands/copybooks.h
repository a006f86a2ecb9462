// The source options every command that reads programs shares: `-I DIR` (repeatable, searched
// in order) makes COPY statements expand, `--copy-ext` adds copybook extensions, `--encoding`
// names the code page of sources and copybooks, and `-D NAME[=VALUE]` defines symbols for
// conditional compilation, which every command applies; REPLACE statements are applied too.
// Diagnostics name the file and line they come from through the expansion's line map.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

struct CopybookOptions {
    std::vector<std::string> directories;
    std::vector<std::string> extensions;
    std::optional<std::string> encoding;
    std::vector<std::string> definitions;

    void attach(CLI::App& command) {
        command.add_option("-I,--copybook-dir", directories, "Copybook directory (repeatable, searched in order): COPY statements expand")
            ->allow_extra_args(false)
            ->check(CLI::ExistingDirectory)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command.add_option("--copy-ext", extensions, "Copybook file extension searched besides the usual ones (repeatable, e.g. .dcl)")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command.add_option("--encoding", encoding, "Code page of the sources and copybooks (detected per file when not given)")
            ->check(CLI::Validator(
                [](const std::string& name) -> std::string {
                    try {
                        preprocess::convert_to_utf8("", name, {.errors = "strict"});
                    } catch (const preprocess::EncodingError&) {
                        return "unknown encoding '" + name + "'";
                    }
                    return {};
                },
                "NAME"));
        command.add_option("-D,--define", definitions, "Symbol for conditional compilation, NAME or NAME=VALUE (repeatable)")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    struct Parsed {
        ParseResult result;
        std::optional<preprocess::SourceMap> source_map;
    };

    /// The symbols of the -D options: NAME (upper-cased) to VALUE, or to nothing.
    std::map<std::string, std::string> symbols() const {
        std::map<std::string, std::string> out;
        for (const std::string& definition : definitions) {
            const std::size_t equals = definition.find('=');
            const std::string name = support::upper(support::strip(definition.substr(0, equals)));
            if (!name.empty()) out[name] = equals == std::string::npos ? std::string() : definition.substr(equals + 1);
        }
        return out;
    }

    /// Parses `file`, read with encoding detection (or the --encoding code page), through the
    /// expansion layer: conditional compilation and REPLACE always, COPY expansion with
    /// directories. A member that is not found is an error at its COPY (each member once) and
    /// the rest of the file is read. Throws std::runtime_error when the file cannot be read (or
    /// is over the total expansion limit, checked before reading), and the other copybook
    /// errors.
    Parsed parse(const std::filesystem::path& file) const {
        refuse_unreadable(file);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!directories.empty() && !error && size > preprocess::MAX_TOTAL_EXPANSION_BYTES) {
            throw std::runtime_error("the file is " + std::to_string(size) + " bytes, over the limit of " +
                                     std::to_string(preprocess::MAX_TOTAL_EXPANSION_BYTES) + " bytes");
        }
        std::vector<std::string> warnings;
        std::string source;
        try {
            source = preprocess::read_file_with_encoding(file.string(), encoding, {.warnings = &warnings});
        } catch (const preprocess::EncodingError& failure) {
            throw std::runtime_error(failure.message);
        }
        preprocess::ExpandOptions expand;
        expand.preserve_source_locations = !directories.empty();
        expand.expand_copy_statements = !directories.empty();
        expand.tolerate_missing_copybooks = true;
        expand.process_conditionals = true;
        expand.defined_symbols = symbols();
        expand.encoding = encoding;
        expand.copy_extensions = extensions;
        for (std::string& extension : expand.copy_extensions) {
            if (!extension.empty() && extension.front() != '.') extension.insert(extension.begin(), '.');
        }
        preprocess::ExpandedParse parsed = preprocess::expand_and_parse(source, file.string(), directories, expand);
        for (auto it = warnings.rbegin(); it != warnings.rend(); ++it) {
            parsed.result.warnings.insert(parsed.result.warnings.begin(), *it);
            parsed.result.diagnostics.insert(parsed.result.diagnostics.begin(),
                                             {Diagnostic::Severity::WARNING, *it, 1, 1, DiagnosticKind::INVALID_UTF8, file.string()});
        }
        return {std::move(parsed.result), std::move(parsed.expansion.source_location_map)};
    }

    /// Throws std::filesystem::filesystem_error with the system's reason when `file` is missing,
    /// a directory or not readable, as the plain parse does.
    static void refuse_unreadable(const std::filesystem::path& file) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        std::errc reason{};
        if (error || !std::filesystem::exists(status)) {
            reason = std::errc::no_such_file_or_directory;
        } else if (std::filesystem::is_directory(status)) {
            reason = std::errc::is_a_directory;
        } else if (!std::ifstream(file, std::ios::binary)) {
            reason = std::errc::permission_denied;
        } else {
            return;
        }
        throw std::filesystem::filesystem_error("cannot read", file, std::make_error_code(reason));
    }

    /// "FILE:LINE" of a line of the parsed text: through the line map, the copybook (relative
    /// to the working directory when inside it) and its own line.
    /// The line of the file that expanded line `line` came from (the line itself without a map
    /// or outside it).
    static std::int64_t origin_line(const std::optional<preprocess::SourceMap>& map, std::int64_t line) {
        if (!map || line <= 0) return line;
        const std::optional<preprocess::SourceMap::Place> origin = map->locate(line);
        return origin ? origin->line : line;
    }

    static std::string place(const std::string& file, const std::optional<preprocess::SourceMap>& map, std::int64_t line) {
        if (!map || line <= 0) return file + ":" + std::to_string(line);
        const std::optional<preprocess::SourceMap::Place> origin = map->locate(line);
        if (!origin) return file + ":" + std::to_string(line);
        if (origin->file == "<main>") return file + ":" + std::to_string(origin->line);
        std::error_code error;
        const std::filesystem::path relative = std::filesystem::path(origin->file).lexically_relative(std::filesystem::current_path(error));
        const std::string shown = !error && !relative.empty() && *relative.begin() != ".." ? relative.string() : origin->file;
        return shown + ":" + std::to_string(origin->line);
    }
};

}  // namespace ferrowick::cli
