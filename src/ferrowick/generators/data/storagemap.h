#pragma once
// The layout index of one parsed program: the records of each DATA DIVISION section (and the
// DFHEIBLK and SQLCA records a CICS or SQL program gets from its translator), the
// elementary fields each record flattens into, the level-88 names and the field that holds
// each, the records of each FILE SECTION file, and each file's SELECT and FD/SD facts.
//
//     auto index = StoragemapIndex::build(program);   // or from_file(path)
//     if (auto field = index.resolve("CUST-ID OF CUST-REC")) ...
//
// Names compare in upper case. Lookups give nullopt / an empty list for unknown or ambiguous
// names and never throw; an ambiguous lookup writes its candidates into `ambiguities` (so a
// read-only use changes that map). Problems met while building are listed in `unresolved`.
// The index refers to the program's own data item nodes: keep the program alive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferrowick/generators/data/errors.h"
#include "ferrowick/generators/data/layout.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nametable.h"

namespace ferrowick::models {
class CobolDataItem;
class CobolProgram;
namespace statements {
class SelectStatement;
}
}  // namespace ferrowick::models

namespace ferrowick {
struct ParseResult;
}

namespace ferrowick::generators::data {

using DataItemPtr = std::shared_ptr<models::CobolDataItem>;

// One name resolved to one elementary field of one record.
struct ResolvedField {
    FieldSpec spec;
    std::string section;  // "file", "working_storage", "local_storage" or "linkage"
    DataItemPtr record;   // the top-level record that holds the field

    bool operator==(const ResolvedField&) const = default;
};

// One file's SELECT and FD/SD facts joined by file name in upper case. The side that is
// missing keeps its defaults.
struct FileFacts {
    std::string file_name;
    std::optional<std::string> organization;
    std::optional<std::string> access_mode;
    std::optional<std::string> record_key;
    std::vector<Json> alternate_keys;  // the SELECT's key maps, in order
    std::optional<std::string> relative_key;
    std::optional<std::string> file_status_field;
    bool is_optional = false;
    std::optional<std::int64_t> record_contains;
    std::optional<std::int64_t> record_contains_min;
    std::optional<std::int64_t> record_contains_max;
    std::optional<std::string> recording_mode;
    std::vector<std::string> record_names;
    std::string record_type = "FD";

    bool operator==(const FileFacts&) const = default;
};

class StoragemapIndex {
public:
    StoragemapIndex();

    static StoragemapIndex build(std::shared_ptr<models::CobolProgram> ast);
    // Parses the file and indexes its program. Throws StoragemapError: the path followed by
    // ": no such file"; by " did not produce a program AST: " and the parse errors; by
    // ": unresolved copybook dependency: " and the copybook error (strict, the copybook error
    // nested as the cause). Not strict, a copybook failure parses without expansion and appends
    // "copybooks not expanded: " and the error to `unresolved`.
    static StoragemapIndex from_file(const std::filesystem::path& path,
                                     const std::optional<std::vector<std::string>>& copybook_paths = std::nullopt,
                                     bool strict_copybooks = true);

    std::vector<DataItemPtr> records_for_file(std::string_view file_name) const;
    DataItemPtr record_for_file(std::string_view file_name) const;
    std::optional<FileFacts> file_facts(std::string_view file_name) const;
    std::optional<ResolvedField> resolve(std::optional<std::string_view> name);
    std::optional<std::string> section_of(std::optional<std::string_view> name);
    DataItemPtr record_named(std::optional<std::string_view> name);
    std::vector<DataItemPtr> linkage_records() const;
    std::vector<DataItemPtr> working_storage_records() const;

    // Every file the index knows, in ascending name order (for listings).
    std::map<std::string, FileFacts> all_file_facts() const;
    // The records of a section key ("file", "working_storage", ...), in source order.
    const std::vector<DataItemPtr>& section_records(std::string_view section) const;
    // The fields of a record, as indexed (FILLER and REDEFINES included).
    std::vector<ResolvedField> fields_of(const models::CobolDataItem& record) const;
    // The elementary fields under the one group entry or record of that name, in record order;
    // empty when none or more than one has the name.
    std::vector<ResolvedField> group_members(std::string_view name) const;

    std::shared_ptr<models::CobolProgram> ast;
    // Caller's key -> candidate texts sorted ascending; a later ambiguous lookup replaces it.
    std::map<std::string, std::vector<std::string>> ambiguities;
    std::vector<std::string> unresolved;

private:
    // One indexed record: its node, the position of its section in the section keys and its
    // fields, a run of `_fields`.
    struct Record {
        DataItemPtr item;
        std::uint32_t fields_begin = 0;
        std::uint32_t fields_end = 0;
        std::uint8_t section = 0;
    };
    // One elementary field and the record that holds it (a position in `_records`).
    struct Field {
        FieldSpec spec;
        std::uint32_t record = 0;
    };
    // A name in upper case with a position, sorted by name and then position.
    using NamedPosition = std::pair<std::string, std::uint32_t>;
    using SelectPtr = std::shared_ptr<const models::statements::SelectStatement>;

    void _build(std::shared_ptr<models::CobolProgram> program);
    void _index_record(const DataItemPtr& record, std::uint8_t section);
    // The interface records a CICS or SQL program gets from its translator (DFHEIBLK, SQLCA),
    // looked up by name but listed in no section.
    void _index_translator_records();
    void _index_condition_names(const models::CobolDataItem& record, std::size_t fields_begin);
    // Sorts the lookup tables once the records are indexed.
    void _sort_tables();
    void _collect_selects(const models::CobolProgram& program);
    // The file names of the SELECTs and of the FILE SECTION records, ascending, each once.
    std::vector<std::string> _file_names() const;
    FileFacts _facts_of(const std::string& upper_name) const;
    ResolvedField _resolved(std::size_t field) const;
    // The fields and the records of a name in upper case, positions ascending.
    std::vector<std::size_t> _field_positions(std::string_view upper_name) const;
    std::vector<std::size_t> _record_positions(std::string_view upper_name) const;

    // Every indexed record once (the translator records last); the tables below hold
    // positions in it and in `_fields`.
    std::vector<Record> _records;
    // Every resolved field once, in indexing order.
    std::vector<Field> _fields;
    support::NameTable _field_names;   // upper name -> positions of `_fields`
    support::NameTable _record_names;  // upper name -> positions of `_records`
    std::vector<NamedPosition> _condition_names;  // level-88 name -> the field that holds it
    std::vector<NamedPosition> _records_by_file;  // FD/SD file name -> its records
    std::vector<std::pair<const models::CobolDataItem*, std::uint32_t>> _records_by_node;  // sorted by node
    std::vector<std::pair<std::string, SelectPtr>> _selects;  // by file name, the last SELECT of a name
    std::vector<std::pair<std::string, std::vector<DataItemPtr>>> _section_records;
};

namespace detail::storagemap {
// The expanding parse `from_file` calls with copybook directories: by default
// `parse_cobol_with_expansion`; tests put their own in its place. It gets the main file's text
// (UTF-8, bad bytes as U+FFFD), the path as text and the directories in order; it throws
// UnresolvedCopybook for a missing member or a COPY cycle (carrying the copybook error as its
// nested cause) and lets every other failure pass.
struct UnresolvedCopybook : std::runtime_error {
    using std::runtime_error::runtime_error;
};
using ExpandingParse = std::function<ParseResult(const std::string& source, const std::string& filename,
                                                 const std::vector<std::string>& dirs)>;
ExpandingParse& expanding_parse();
ExpandingParse default_expanding_parse();
}  // namespace detail::storagemap

}  // namespace ferrowick::generators::data
