// The source options every command that reads programs shares: `-I DIR` (repeatable, searched
// in order) makes COPY statements expand, `--copy-ext` adds copybook extensions, `--encoding`
// names the code page of sources and copybooks, and `-D NAME[=VALUE]` defines symbols for
// conditional compilation, which every command applies; REPLACE statements are applied too.
// Every place printed is the file and line where its text stands, through the expansion's line
// map.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ferrowick/parser.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

struct CopybookOptions {
    std::vector<std::string> directories;
    std::vector<std::string> extensions;
    std::optional<std::string> encoding;
    std::vector<std::string> definitions;

    void attach(CLI::App& command) {
        given_directories().clear();
        command.add_option("-I,--copybook-dir", directories, "Copybook directory (repeatable, searched in order): COPY statements expand")
            ->allow_extra_args(false)
            ->check(CLI::ExistingDirectory)
            ->each(remember_directory)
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
        /// Where each line of the parsed text stands; null without copybooks spliced in.
        std::shared_ptr<const preprocess::SourceMap> source_map;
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
        // A lossy decode of the main file stands at its first replaced byte. The text is then
        // handed over: it becomes the expanded text without a copy.
        const auto [line, column] = warnings.empty() ? std::pair<std::int64_t, std::int64_t>{0, 0} : first_replacement(source);
        preprocess::ExpandedParse parsed =
            preprocess::expand_and_parse(std::move(source), file.string(), directories, expand);
        for (auto it = warnings.rbegin(); it != warnings.rend(); ++it) {
            parsed.result.warnings.insert(parsed.result.warnings.begin(), *it);
            parsed.result.diagnostics.insert(
                parsed.result.diagnostics.begin(),
                {Diagnostic::Severity::WARNING, *it, line, column, DiagnosticKind::INVALID_UTF8, file.string()});
        }
        return {std::move(parsed.result), std::move(parsed.source_map)};
    }

    /// Line and column (in characters) of the first U+FFFD of decoded `text`; 0, 0 when none.
    static std::pair<std::int64_t, std::int64_t> first_replacement(std::string_view text) {
        const std::size_t at = text.find("\xEF\xBF\xBD");
        if (at == std::string_view::npos) return {0, 0};
        std::int64_t line = 1;
        std::size_t start = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] != '\n' && text[i] != '\r') continue;
            if (text[i] == '\r' && i + 1 < at && text[i + 1] == '\n') ++i;
            ++line;
            start = i + 1;
        }
        return {line, static_cast<std::int64_t>(support::code_point_count(text.substr(start, at - start))) + 1};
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

    /// A copybook's path as the user reads it: relative to the working directory when inside it.
    /// A copybook's path as the user gave its directory (`-I ../cpy` shows `../cpy/X.cpy`), else
    /// relative to the working directory when inside it, else as it is.
    static std::string shown_path(const std::string& path) {
        for (const auto& [absolute, given] : given_directories()) {
            if (path.size() > absolute.size() && path.compare(0, absolute.size(), absolute) == 0 &&
                path[absolute.size()] == '/') {
                return (std::filesystem::path(given) / path.substr(absolute.size() + 1)).lexically_normal().string();
            }
        }
        std::error_code error;
        const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(std::filesystem::current_path(error));
        return !error && !relative.empty() && *relative.begin() != ".." ? relative.string() : path;
    }

    /// "FILE:LINE" of a place: `file` for the main file, else the copybook as shown.
    static std::string place(const std::string& file, const std::string& copybook, std::int64_t line) {
        return (copybook.empty() ? file : shown_path(copybook)) + ":" + std::to_string(line);
    }

    /// "FILE:LINE" where a location stands; `file` alone when there is none.
    static std::string place(const std::string& file, const std::optional<models::SourceLocation>& location) {
        if (!location) return file;
        const models::SourceLocation::Origin origin = location->origin();
        return place(file, origin.file, origin.line);
    }

    /// Where line `line` of the parsed text stands: the copybook ("" for the main file) and
    /// its own line; the line itself without a map or outside it.
    static std::pair<std::string, std::int64_t> origin_of(const preprocess::SourceMap* map, std::int64_t line) {
        if (map == nullptr || line <= 0) return {{}, line};
        const std::optional<preprocess::SourceMap::Place> origin = map->locate(line);
        if (!origin) return {{}, line};
        return {origin->file == models::MAIN_TEXT ? std::string() : origin->file, origin->line};
    }

    /// "FILE:LINE" of line `line` of the parsed text.
    static std::string place(const std::string& file, const preprocess::SourceMap* map, std::int64_t line) {
        const auto [copybook, own_line] = origin_of(map, line);
        return place(file, copybook, own_line);
    }

    /// The "line" of a JSON-ready map where `location` stands (null without one), followed by
    /// its "file" when that is a copybook.
    static void put_place(Json& map, const std::optional<models::SourceLocation>& location) {
        if (!location) {
            map["line"] = nullptr;
            return;
        }
        const models::SourceLocation::Origin origin = location->origin();
        map["line"] = origin.line;
        if (!origin.file.empty()) map["file"] = origin.file;
    }

    /// The "line" of a JSON-ready map moved to the line of the file where it stands, with a
    /// "file" after it when that is a copybook.
    static void place_json(Json& map, const preprocess::SourceMap* source_map) {
        if (!map.contains("line") || !map["line"].is_number_integer()) return;
        const auto [copybook, own_line] = origin_of(source_map, map["line"].get<std::int64_t>());
        map["line"] = own_line;
        if (!copybook.empty()) map["file"] = copybook;
    }

private:
    /// The -I directories of this command line: their absolute forms (as written and with links
    /// resolved), each with the text the user gave. Filled while the command line is read, before
    /// any file (and any thread of `corpus`) starts.
    static std::vector<std::pair<std::string, std::string>>& given_directories() {
        static std::vector<std::pair<std::string, std::string>> directories;
        return directories;
    }
    static void remember_directory(const std::string& given) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error).lexically_normal();
        if (error) return;
        const auto add = [&](std::filesystem::path form) {
            std::string text = form.string();
            while (text.size() > 1 && text.back() == '/') text.pop_back();
            given_directories().emplace_back(std::move(text), given);
        };
        add(absolute);
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
        if (!error && resolved != absolute) add(resolved);
    }
};

}  // namespace ferrowick::cli
