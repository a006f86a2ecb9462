// The layouts command and the index loading it shares with the touchpoints command.
#include "commands/layouts.h"

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

using generators::data::FileFacts;
using generators::data::StoragemapIndex;

// Serves both as the keys of "sections" and as the argument of section_records, and sets the order
// of sections in the text report. layouts_document and text_report both loop over it, so a key
// added here reaches both.
constexpr const char* SECTION_KEYS[] = {"file", "working_storage", "local_storage", "linkage"};

// An absent value is written as null instead of being dropped, so the key is still there when
// text_report looks it up; shown then prints "-".
Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json optional_json(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

// The JSON form carries more than the report line of a file: relative_key and is_optional appear
// only here.
Json facts_map(const FileFacts& f) {
    Json out = Json::object();
    out["file_name"] = f.file_name;
    out["organization"] = optional_json(f.organization);
    out["access_mode"] = optional_json(f.access_mode);
    out["record_key"] = optional_json(f.record_key);
    out["relative_key"] = optional_json(f.relative_key);
    out["file_status_field"] = optional_json(f.file_status_field);
    out["is_optional"] = f.is_optional;
    out["record_contains"] = optional_json(f.record_contains);
    out["record_contains_min"] = optional_json(f.record_contains_min);
    out["record_contains_max"] = optional_json(f.record_contains_max);
    out["recording_mode"] = optional_json(f.recording_mode);
    out["record_names"] = f.record_names;
    out["record_type"] = f.record_type;
    return out;
}

// A value of the document as a terminal shows it: "-" for null, texts bare.
std::string shown(const Json& v) { return v.is_null() ? "-" : v.is_string() ? v.get<std::string>() : v.dump(); }

// Reads the finished document, not the index, so the two output forms can't disagree on a value.
// In return it depends on the keys and value types that layouts_document and facts_map write: a
// key renamed or made nullable there has to change here too, because the typed get calls on record
// and field values don't accept null.
std::string text_report(const Json& doc) {
    std::string out = fmt::format("{}: program {}\n", shown(doc["file"]), shown(doc["program_name"]));
    for (const char* key : SECTION_KEYS) {
        const Json& records = doc["sections"][key];
        // A section without records stays in the JSON as an empty list but gets no heading in the
        // report.
        if (records.empty()) continue;
        out += fmt::format("section {}\n", key);
        for (const Json& record : records) {
            out += fmt::format("  record {}\n", record["record"].get<std::string>());
            for (const Json& f : record["fields"]) {
                // Integer and decimal digits are joined by a point: a signed field with 5 and 2 of
                // them shows "digits 5.2 signed".
                std::string line = fmt::format(
                    "    {} {} size {} usage {} bytes {} offset {} digits {}.{} {}", f["qualified_name"].get<std::string>(),
                    f["category"].get<std::string>(), f["size"].get<std::int64_t>(), f["usage"].get<std::string>(),
                    f["storage_size"].get<std::int64_t>(), f["offset"].get<std::int64_t>(),
                    f["integer_digits"].get<std::int64_t>(), f["decimal_digits"].get<std::int64_t>(),
                    f["is_signed"].get<bool>() ? "signed" : "unsigned");
                // One occurrence is the plain case and is left out; a field with 12 ends in "
                // occurs 12".
                if (f["occurs"].get<std::int64_t>() != 1)
                    line += fmt::format(" occurs {}", f["occurs"].get<std::int64_t>());
                // 88 is the COBOL level number of condition names, used here as the label for the
                // field's condition values.
                if (!f["condition_values"].empty())
                    line += " 88: " + support::join(f["condition_values"].get<std::vector<std::string>>(), ", ");
                out += line + "\n";
            }
        }
    }
    for (const Json& f : doc["files"]) {
        out += fmt::format(
            "file {} {}: organization {}, access {}, record key {}, status {}, records [{}], "
            "record contains {} (min {}, max {}), recording mode {}\n",
            shown(f["file_name"]), shown(f["record_type"]), shown(f["organization"]), shown(f["access_mode"]),
            shown(f["record_key"]), shown(f["file_status_field"]),
            support::join(f["record_names"].get<std::vector<std::string>>(), ", "), shown(f["record_contains"]),
            shown(f["record_contains_min"]), shown(f["record_contains_max"]), shown(f["recording_mode"]));
    }
    for (const Json& note : doc["unresolved"]) out += "unresolved: " + note.get<std::string>() + "\n";
    for (const auto& [name, candidates] : doc["ambiguities"].items())
        out += "ambiguous: " + name + ": " + support::join(candidates.get<std::vector<std::string>>(), ", ") + "\n";
    return out;
}

}  // namespace

// Gives no index when the file yielded no result or no syntax tree; the caller then returns
// outcome.status, which is already set. An index may also come with a nonzero status, so having
// one doesn't mean that the load succeeded without errors.
std::optional<StoragemapIndex> load_index(const std::string& file, const CopybookOptions& copybooks,
                                           CommandOutcome& outcome, std::size_t max_diagnostics) {
    LoadedFile loaded = load_reporting(file, copybooks, outcome.err, max_diagnostics);
    // The status can only rise: a 1 already in the outcome stays 1 when this load gives 0. It is
    // taken before the tree is moved out of the loaded result below.
    outcome.status = std::max(outcome.status, status_of(loaded));
    if (!loaded.result || !loaded.result->ast) return std::nullopt;
    return StoragemapIndex::build(std::move(loaded.result->ast));
}

// Builds nested values from the inside out (fields, record entry, section, document) and moves
// each finished one into its parent, so no subtree is copied again at each level.
Json layouts_document(const std::string& file, const StoragemapIndex& index) {
    Json doc = Json::object();
    doc["file"] = file;
    doc["program_name"] = index.ast ? Json(index.ast->program_name) : Json(nullptr);
    Json sections = Json::object();
    for (const char* key : SECTION_KEYS) {
        // Starting from an explicit array makes a section without records come out as [] and not
        // null; the field and file lists and the ambiguities object are started the same way.
        Json records = Json::array();
        for (const auto& record : index.section_records(key)) {
            Json entry = Json::object();
            entry["record"] = record->name;
            CopybookOptions::put_place(entry, record->location);
            Json fields = Json::array();
            for (const auto& field : index.fields_of(*record)) {
                const auto& s = field.spec;
                Json f = Json::object();
                f["qualified_name"] = s.qualified_name;
                f["column"] = s.column;
                f["category"] = std::string(generators::data::category_name(s.category));
                f["size"] = s.size;
                f["usage"] = s.usage;
                f["storage_size"] = s.storage_size;
                f["offset"] = s.offset;
                f["integer_digits"] = s.integer_digits;
                f["decimal_digits"] = s.decimal_digits;
                f["is_signed"] = s.is_signed;
                f["occurs"] = s.occurs;
                f["condition_values"] = s.condition_values;
                fields.push_back(std::move(f));
            }
            entry["fields"] = std::move(fields);
            records.push_back(std::move(entry));
        }
        sections[key] = std::move(records);
    }
    doc["sections"] = std::move(sections);
    Json files = Json::array();
    // The map's key is not written separately, since each entry carries its own file_name.
    for (const auto& [name, facts] : index.all_file_facts()) files.push_back(facts_map(facts));
    doc["files"] = std::move(files);
    doc["unresolved"] = index.unresolved;
    Json ambiguities = Json::object();
    for (const auto& [name, candidates] : index.ambiguities) ambiguities[name] = candidates;
    doc["ambiguities"] = std::move(ambiguities);
    return doc;
}

// The options are bound to members of this object, so it must stay alive and in place until the
// command line has been parsed.
void LayoutsCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Print the record, field and file layouts of a COBOL program");
    subcommand->add_option("file", file, "COBOL source file")->required();
    subcommand->add_flag("--json", json, "Print one JSON document instead of the report lines");
    copybooks.attach(*subcommand);
}

// The lambda changes outcome through its reference, and the value for_file gives back is then
// assigned over outcome.status. Each path therefore returns outcome.status itself; returning a
// constant would lose what load_index recorded.
CommandOutcome LayoutsCommand::layouts() const {
    CommandOutcome outcome;
    outcome.status = for_file(file, outcome.err, [&] {
        auto index = load_index(file, copybooks, outcome, max_diagnostics);
        if (!index) return outcome.status;
        Json doc = layouts_document(file, *index);
        outcome.out = json ? support::dumps(doc, {.indent = 2}) + "\n" : text_report(doc);
        return outcome.status;
    });
    return outcome;
}

// Writes the collected error text before the report. Both go through a "{}" format, so braces in a
// name or message are printed as they are and not taken for placeholders.
int print_outcome(const CommandOutcome& outcome) {
    if (!outcome.err.empty()) fmt::print(stderr, "{}", outcome.err);
    fmt::print("{}", outcome.out);
    return outcome.status;
}

int LayoutsCommand::run() const { return print_outcome(layouts()); }

}  // namespace ferrowick::cli
