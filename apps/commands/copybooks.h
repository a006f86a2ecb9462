// The copybook options every command that reads programs shares: `-I DIR` (repeatable,
// searched in order) makes COPY statements expand, and diagnostics name the file and line they
// come from through the expansion's line map.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ferrowick/parser.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"

namespace ferrowick::cli {

struct CopybookOptions {
    std::vector<std::string> directories;

    void attach(CLI::App& command) {
        command.add_option("-I,--copybook-dir", directories, "Copybook directory (repeatable, searched in order): COPY statements expand")
            ->allow_extra_args(false)
            ->check(CLI::ExistingDirectory)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    struct Parsed {
        ParseResult result;
        std::optional<preprocess::SourceMap> source_map;
    };

    /// Parses `file`; with directories through COPY expansion (the main file read with
    /// encoding detection). Throws std::runtime_error when the file cannot be read (or is over
    /// the total expansion limit, checked before reading), and the copybook errors.
    Parsed parse(const std::filesystem::path& file) const {
        if (directories.empty()) return {parse_cobol_file(file), std::nullopt};
        refuse_unreadable(file);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error && size > preprocess::MAX_TOTAL_EXPANSION_BYTES) {
            throw std::runtime_error("the file is " + std::to_string(size) + " bytes, over the limit of " +
                                     std::to_string(preprocess::MAX_TOTAL_EXPANSION_BYTES) + " bytes");
        }
        std::vector<std::string> warnings;
        std::string source;
        try {
            source = preprocess::read_file_with_encoding(file.string(), std::nullopt, {.warnings = &warnings});
        } catch (const preprocess::EncodingError& failure) {
            throw std::runtime_error(failure.message);
        }
        preprocess::ExpandOptions expand;
        expand.preserve_source_locations = true;
        preprocess::ExpandedParse parsed = preprocess::expand_and_parse(source, file.string(), directories, expand);
        for (auto it = warnings.rbegin(); it != warnings.rend(); ++it) {
            parsed.result.warnings.insert(parsed.result.warnings.begin(), *it);
            parsed.result.diagnostics.insert(parsed.result.diagnostics.begin(), {Diagnostic::Severity::WARNING, *it, 0, 0});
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
