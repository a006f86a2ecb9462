/*
 * Indexes the data description of a COBOL program so that fields, records and files can be looked
 * up by name. from_file parses a source, with or without copybook expansion, and build runs
 * _build, which flattens the records through flatten_record and appends them to _fields and
 * _records. The lookup tables hold positions in those two lists, so entries are appended and never
 * moved. Name searches rely on sorted tables, hence _sort_tables has to follow the indexing.
 * Lookups that find several matches give no result and leave the choices in ambiguities, while
 * gaps met during building or loading go to unresolved.
 */
#include "ferrowick/generators/data/storagemap.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parser.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::generators::data {

namespace {

// Pairs the name by which the parsed program finds a section with the key that callers of the
// index see.
struct SectionName {
    std::string_view cobol;
    std::string_view key;
};
// The order is part of the index: a record stores its section as a position in this array,
// _section_records is filled in the same order, and records are indexed in it.
constexpr SectionName SECTION_NAMES[] = {
    {"FILE", "file"},
    {"WORKING-STORAGE", "working_storage"},
    {"LOCAL-STORAGE", "local_storage"},
    {"LINKAGE", "linkage"},
};

// White space is needed on both sides, so a name such as PROOF-IN-HAND is not split. "A OF B IN C"
// gives three pieces.
const support::Regex& of_in_re() {
    static const support::Regex re(R"(\s+(?:OF|IN)\s+)", support::RegexFlags::IGNORECASE);
    return re;
}

// The records the CICS and DB2 translators add to a program that uses them: the EXEC
// interface block (EIBCALEN, EIBAID, ...) in LINKAGE and the SQL communication area (SQLCODE)
// in WORKING-STORAGE. Parsed once; the records are never changed.
const std::vector<std::pair<std::string, DataItemPtr>>& translator_records() {
    static const std::vector<std::pair<std::string, DataItemPtr>> records = [] {
        // Written in fixed source form: seven blanks bring headers and 01 levels to column 8, and
        // eleven bring the deeper entries to column 12.
        static constexpr std::string_view text =
            "       IDENTIFICATION DIVISION.\n"
            "       PROGRAM-ID. TRANSLATED.\n"
            "       DATA DIVISION.\n"
            "       WORKING-STORAGE SECTION.\n"
            "       01  SQLCA.\n"
            "           05  SQLCAID     PIC X(8).\n"
            "           05  SQLCABC     PIC S9(9) COMP-5.\n"
            "           05  SQLCODE     PIC S9(9) COMP-5.\n"
            "           05  SQLERRML    PIC S9(4) COMP-5.\n"
            "           05  SQLERRMC    PIC X(70).\n"
            "           05  SQLERRP     PIC X(8).\n"
            "           05  SQLERRD     PIC S9(9) COMP-5 OCCURS 6 TIMES.\n"
            "           05  SQLWARN     PIC X(11).\n"
            "           05  SQLSTATE    PIC X(5).\n"
            "       LINKAGE SECTION.\n"
            "       01  DFHEIBLK.\n"
            "           02  EIBTIME     PIC S9(7) COMP-3.\n"
            "           02  EIBDATE     PIC S9(7) COMP-3.\n"
            "           02  EIBTRNID    PIC X(4).\n"
            "           02  EIBTASKN    PIC S9(7) COMP-3.\n"
            "           02  EIBTRMID    PIC X(4).\n"
            "           02  EIBCPOSN    PIC S9(4) COMP.\n"
            "           02  EIBCALEN    PIC S9(4) COMP.\n"
            "           02  EIBAID      PIC X.\n"
            "           02  EIBFN       PIC X(2).\n"
            "           02  EIBRCODE    PIC X(6).\n"
            "           02  EIBDS       PIC X(8).\n"
            "           02  EIBREQID    PIC X(8).\n"
            "           02  EIBRSRCE    PIC X(8).\n"
            "           02  EIBSYNC     PIC X.\n"
            "           02  EIBFREE     PIC X.\n"
            "           02  EIBRECV     PIC X.\n"
            "           02  EIBATT      PIC X.\n"
            "           02  EIBEOC      PIC X.\n"
            "           02  EIBFMH      PIC X.\n"
            "           02  EIBCOMPL    PIC X.\n"
            "           02  EIBSIG      PIC X.\n"
            "           02  EIBCONF     PIC X.\n"
            "           02  EIBERR      PIC X.\n"
            "           02  EIBERRCD    PIC X(4).\n"
            "           02  EIBSYNRB    PIC X.\n"
            "           02  EIBNODAT    PIC X.\n"
            "           02  EIBRESP     PIC S9(8) COMP.\n"
            "           02  EIBRESP2    PIC S9(8) COMP.\n"
            "           02  EIBRLDBK    PIC X.\n"
            "       PROCEDURE DIVISION.\n"
            "           GOBACK.\n";
        std::vector<std::pair<std::string, DataItemPtr>> out;
        // The program stays alive with its records.
        static const auto parsed = parse_cobol(text);
        // If the text gives no tree or no DATA DIVISION the list stays empty, and programs are
        // then indexed without these records.
        auto data = parsed.ast ? parsed.ast->get_division("DATA") : nullptr;
        // The second text of each pair is looked up by section_position later, which throws for a
        // key that SECTION_NAMES lacks.
        for (const auto& [cobol, key] : {std::pair{"WORKING-STORAGE", "working_storage"}, std::pair{"LINKAGE", "linkage"}}) {
            auto section = data ? data->find_section(cobol) : nullptr;
            if (!section) continue;
            for (const auto& entry : section->fielddefs)
                if (entry) out.emplace_back(key, entry);
        }
        return out;
    }();
    return records;
}

bool is_blank(std::optional<std::string_view> name) { return !name || support::strip_view(*name).empty(); }

// The pieces of `text` split at `sep` (a character) or by the OF/IN pattern, trimmed, empties dropped.
std::vector<std::string> trimmed_pieces(std::vector<std::string> pieces) {
    std::vector<std::string> out;
    for (auto& piece : pieces) {
        std::string t = support::strip(piece);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

// Equal texts fall together, so a result of size 1 means that all the entries share one qualified
// name; resolve relies on this for condition names.
std::vector<std::string> sorted_distinct(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// Metadata of another type, null included, counts as absent instead of making the conversion
// throw.
std::optional<std::string> json_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

// A text or a number with a fraction gives nullopt; nothing is rounded or parsed.
std::optional<std::int64_t> json_int(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    return std::nullopt;
}

// A key that is present with a null value gives a pointer to that null, not nullptr, so callers
// test is_null where the difference matters. The pointer refers into the given map and lives no
// longer than it does.
const Json* json_member(const Json& map, std::string_view key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(std::string(key));
    return it == map.end() ? nullptr : &*it;
}

std::string errors_text(const std::vector<std::string>& errors) {
    std::string out;
    for (const auto& e : errors) {
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out.empty() ? "(no errors recorded)" : out;
}

// Binary mode passes on the line ends as stored, and the bytes go through sanitize_utf8 before the
// expanding parse receives them.
std::string read_utf8_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("cannot open the source file", path,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return support::sanitize_utf8(bytes);
}

// The position of a section key in SECTION_NAMES.
std::uint8_t section_position(std::string_view key) {
    for (std::size_t i = 0; i < std::size(SECTION_NAMES); ++i)
        if (SECTION_NAMES[i].key == key) return static_cast<std::uint8_t>(i);
    // The keys come from translator_records, not from the user, so an unknown one is a mistake in
    // this code and is reported as logic_error.
    throw std::logic_error("unknown section key");
}

// Orders (name, position) entries by their name alone, and compares them with a name.
struct ByName {
    // The sorts call this form with two entries. lower_bound needs entry against name, and
    // equal_range needs both mixed forms below.
    template <class Entry>
    bool operator()(const Entry& a, const Entry& b) const { return a.first < b.first; }
    template <class Entry>
    bool operator()(const Entry& a, const std::string& name) const { return a.first < name; }
    template <class Entry>
    bool operator()(const std::string& name, const Entry& b) const { return name < b.first; }
};

// Lets section_records return a reference even for a section it does not know.
const std::vector<DataItemPtr>& empty_records() {
    static const std::vector<DataItemPtr> none;
    return none;
}

}  // namespace

namespace detail::storagemap {
// Turns the two copybook failures into the one type that from_file handles and keeps the original
// as the nested exception. Other exceptions pass through unchanged.
ExpandingParse default_expanding_parse() {
    return [](const std::string& source, const std::string& filename, const std::vector<std::string>& dirs) {
        try {
            return preprocess::parse_cobol_with_expansion(source, filename, dirs);
        } catch (const preprocess::CopybookNotFoundError& error) {
            std::throw_with_nested(UnresolvedCopybook(error.what()));
        } catch (const preprocess::CircularReferenceError& error) {
            std::throw_with_nested(UnresolvedCopybook(error.what()));
        }
    };
}

// Hands out the one hook of the process by reference, so an assignment to it changes the parse for
// later from_file calls. A replacement has to throw UnresolvedCopybook for a missing copybook, or
// from_file will not fall back to the plain parse.
ExpandingParse& expanding_parse() {
    static ExpandingParse hook = default_expanding_parse();
    return hook;
}
}  // namespace detail::storagemap

// Makes one empty slot for each section up front. _build assigns to the slots by position, and a
// program without a DATA DIVISION still answers with empty lists.
StoragemapIndex::StoragemapIndex() {
    for (const auto& s : SECTION_NAMES) _section_records.emplace_back(std::string(s.key), std::vector<DataItemPtr>{});
}

StoragemapIndex StoragemapIndex::build(std::shared_ptr<models::CobolProgram> program) {
    FERROWICK_PROFILE_FUNCTION();
    StoragemapIndex index;
    index._build(std::move(program));
    return index;
}

// The order of the steps matters. Declared records are indexed and sorted first, because adding
// translator records searches the names; the SELECT entries must be in place before _file_names
// merges them with the record names.
void StoragemapIndex::_build(std::shared_ptr<models::CobolProgram> program) {
    ast = std::move(program);
    // Without a program the index stays empty, and lookups on it find nothing.
    if (!ast) return;
    if (auto data = ast->get_division("DATA")) {
        for (std::size_t i = 0; i < std::size(SECTION_NAMES); ++i) {
            std::vector<DataItemPtr> records;
            if (auto section = data->find_section(SECTION_NAMES[i].cobol)) {
                for (const auto& entry : section->fielddefs)
                    if (entry) records.push_back(entry);
            }
            // Indexing comes before the list is moved into its section slot on the next step.
            for (const auto& record : records) _index_record(record, static_cast<std::uint8_t>(i));
            _section_records[i].second = std::move(records);
        }
    }
    _sort_tables();
    _index_translator_records();
    _collect_selects(*ast);
    for (const std::string& name : _file_names()) {
        // A name from _file_names that has no record can only have come from a SELECT, so an empty
        // range is exactly the case to report.
        const auto records = std::equal_range(_records_by_file.begin(), _records_by_file.end(), name, ByName{});
        if (records.first == records.second)
            unresolved.push_back("file '" + name + "' has a SELECT but no matching FD/SD record");
    }
}

// Adds the records to the name tables only, not to _section_records: resolve can find EIBCALEN,
// while linkage_records still lists just what the program declares.
void StoragemapIndex::_index_translator_records() {
    bool cics = false, sql = false;
    for (const auto& node : *ast->get_all_statements()) {
        cics = cics || models::node_cast<models::statements::ExecCicsStatement>(node.get());
        sql = sql || models::node_cast<models::ExecSQLStatement>(node.get());
    }
    // Only where the program uses the interface and declares no record or field of that name.
    const std::size_t indexed = _records.size();
    for (const auto& [section, record] : translator_records()) {
        const std::string name = support::upper(record->name);
        // DFHEIBLK depends on the CICS flag and the other record on the SQL flag. A record the
        // program declares under the same name wins, so the name does not become ambiguous.
        if (!(name == "DFHEIBLK" ? cics : sql) || !_record_positions(name).empty()) continue;
        // A program may declare SQLCODE alone, without SQLCA. Adding the whole area would then
        // give two SQLCODE fields, and resolve would refuse the plain name.
        if (name == "SQLCA" && !_field_positions("SQLCODE").empty()) continue;
        _index_record(record, section_position(section));
    }
    // New names were appended behind the sorted ones, so the tables need sorting again. If nothing
    // was added the order still holds.
    if (_records.size() != indexed) _sort_tables();
}

void StoragemapIndex::_index_record(const DataItemPtr& record, std::uint8_t section) {
    // Taken before the record is appended at the end of this method, so it equals the position the
    // record will get; the fields added in between already refer to it.
    const auto position = static_cast<std::uint32_t>(_records.size());
    _record_names.add(support::upper(record->name), position);
    if (SECTION_NAMES[section].key == "file") {
        auto file = json_text(record->get_metadata("fd_file_name"));
        if (file && !file->empty()) {
            _records_by_file.emplace_back(support::upper(*file), position);
        } else {
            // Only noted: the record is still indexed and its fields can be resolved, but it
            // belongs to no file.
            unresolved.push_back("FILE SECTION record '" + record->name + "' has no associated FD/SD");
        }
    }
    // Lays out everything, so that names under a REDEFINES or a FILLER group can be resolved too.
    auto specs = flatten_record(*record, DataGeneratorOptions{.include_filler = true, .include_redefines = true});
    const auto begin = static_cast<std::uint32_t>(_fields.size());
    for (auto& spec : specs) {
        // The name is registered before the spec is moved from, and with the position that the
        // next step fills.
        _field_names.add(support::upper(spec.name), _fields.size());
        _fields.push_back(Field{std::move(spec), position});
    }
    // The record's fields are the half-open range from begin to the current size, in one unbroken
    // run. A record without generatable fields has an empty range.
    _records.push_back(Record{record, begin, static_cast<std::uint32_t>(_fields.size()), section});
    _records_by_node.emplace_back(record.get(), position);
    // Must follow the loop above, since it looks up the fields just appended.
    _index_condition_names(*record, begin);
}

// Ties each level-88 name to the field it belongs to by rebuilding the dotted name on the way down
// and matching it with qualified_name. The map holds views into the specs, which stay valid
// because _fields does not grow during this method.
void StoragemapIndex::_index_condition_names(const models::CobolDataItem& record, std::size_t fields_begin) {
    // The first field of each qualified name in the record, as views of the indexed specs.
    std::unordered_map<std::string_view, std::uint32_t> first_field;
    for (std::size_t i = fields_begin; i < _fields.size(); ++i)
        first_field.try_emplace(_fields[i].spec.qualified_name, static_cast<std::uint32_t>(i));
    // The walk of the record's tree in child order with an explicit stack of (item, key, next child).
    struct Frame {
        const models::CobolDataItem* item;
        std::string key;
        std::size_t next = 0;
    };
    std::vector<Frame> stack{{&record, record.name}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.item->children.size()) {
            stack.pop_back();
            continue;
        }
        const models::NodePtr& child = frame.item->children[frame.next++];
        if (auto condition = models::node_cast<models::ConditionNameItem>(child)) {
            // The map knows only entries that have a layout, so a condition under a key it lacks,
            // such as a group's, is passed over.
            if (auto it = first_field.find(frame.key); it != first_field.end())
                _condition_names.emplace_back(support::upper(condition->name), it->second);
        } else if (auto item = models::node_cast<models::CobolDataItem>(child)) {
            // The stack holds one frame for each level, so this stops at the same depth as
            // flatten_record does.
            if (stack.size() >= models::CobolDataItem::MAX_DEPTH) continue;
            // Built before the push, because push_back may move the stack's storage and leave
            // frame dangling.
            std::string key = frame.key + "." + item->name;
            stack.push_back({item.get(), std::move(key)});
        }
    }
}

void StoragemapIndex::_sort_tables() {
    _field_names.sort();
    _record_names.sort();
    // Stable: the entries of one name keep their indexing order.
    std::stable_sort(_condition_names.begin(), _condition_names.end(), ByName{});
    std::stable_sort(_records_by_file.begin(), _records_by_file.end(), ByName{});
    // Pairs sort by address and then by position, so the latest indexing of a node stands last
    // among its entries; fields_of depends on that.
    std::sort(_records_by_node.begin(), _records_by_node.end());
}

void StoragemapIndex::_collect_selects(const models::CobolProgram& program) {
    std::vector<std::pair<std::string, SelectPtr>> selects;
    if (auto env = program.get_division("ENVIRONMENT")) {
        for (const auto& node : env->find_all_by_type("Statement")) {
            auto select = models::node_cast<models::statements::SelectStatement>(node);
            if (select && select->file_name && !select->file_name->empty())
                selects.emplace_back(support::upper(*select->file_name), std::move(select));
        }
    }
    // The last SELECT of a file name is the one that counts.
    std::stable_sort(selects.begin(), selects.end(), ByName{});
    // The stable sort keeps entries of one name in the order they were collected, so overwriting
    // the last stored one leaves the final SELECT. The table ends up sorted with one entry for
    // each name.
    for (auto& entry : selects) {
        if (!_selects.empty() && _selects.back().first == entry.first) _selects.back() = std::move(entry);
        else _selects.push_back(std::move(entry));
    }
}

// Merges both sources, so a file that has only a SELECT or only a record description is listed
// too, once and in upper case.
std::vector<std::string> StoragemapIndex::_file_names() const {
    std::vector<std::string> names;
    names.reserve(_selects.size() + _records_by_file.size());
    for (const auto& [name, _] : _selects) names.push_back(name);
    for (const auto& [name, _] : _records_by_file) names.push_back(name);
    return sorted_distinct(std::move(names));
}

// Joins what the SELECT says with what the file description says; either may be missing. The name
// must already be in upper case, as the tables are searched with it unchanged.
FileFacts StoragemapIndex::_facts_of(const std::string& name) const {
    const auto sel_it = std::lower_bound(_selects.begin(), _selects.end(), name, ByName{});
    const SelectPtr select = sel_it != _selects.end() && sel_it->first == name ? sel_it->second : nullptr;
    const auto [first, last] = std::equal_range(_records_by_file.begin(), _records_by_file.end(), name, ByName{});
    Json clauses = Json::object();
    std::string record_type = "FD";
    if (first != last) {
        // Clauses are read from the file's first record alone. Without a record the clauses stay
        // empty and the type stays "FD".
        const models::CobolDataItem& front = *_records[first->second].item;
        Json fd = front.get_metadata("fd_clauses");
        if (fd.is_object() && !fd.empty()) clauses = fd;
        auto kind = json_text(front.get_metadata("fd_record_type"));
        if (kind && !kind->empty()) record_type = *kind;
    }
    FileFacts facts;
    facts.file_name = name;
    const Json* block = json_member(clauses, "record");
    if (block && block->is_object() && !block->empty()) {
        const Json* varying = json_member(*block, "varying");
        const Json* min = json_member(*block, "min");
        const Json* max = json_member(*block, "max");
        bool is_varying = varying && varying->is_boolean() && varying->get<bool>();
        // A range is reported when the clause is varying or has a minimum: min 20 and max 80 fill
        // the two bounds. With max 80 alone the length is fixed and goes to record_contains,
        // leaving both bounds unset.
        if (is_varying || (min && !min->is_null())) {
            facts.record_contains_min = min ? json_int(*min) : std::nullopt;
            facts.record_contains_max = max ? json_int(*max) : std::nullopt;
        } else {
            facts.record_contains = max ? json_int(*max) : std::nullopt;
        }
    }
    if (select) {
        facts.organization = select->organization;
        facts.access_mode = select->access_mode;
        facts.record_key = select->record_key;
        facts.relative_key = select->relative_key;
        facts.is_optional = select->is_optional;
        facts.file_status_field = select->file_status;
        for (const auto& key : select->alternate_keys) facts.alternate_keys.push_back(key.to_dict());
    }
    // A mode that is not a text is kept as its JSON form instead of being dropped.
    if (const Json* mode = json_member(clauses, "recording_mode"); mode && !mode->is_null())
        facts.recording_mode = mode->is_string() ? mode->get<std::string>() : mode->dump();
    // The names come in indexing order, which the stable sort of _records_by_file preserved.
    for (auto it = first; it != last; ++it) facts.record_names.push_back(_records[it->second].item->name);
    facts.record_type = record_type;
    return facts;
}

// The callback tells the table which upper-case name stands behind a position; upper_name has to
// be in upper case already.
std::vector<std::size_t> StoragemapIndex::_field_positions(std::string_view upper_name) const {
    return _field_names.positions(upper_name, [this](std::size_t p) { return support::upper(_fields[p].spec.name); });
}

std::vector<std::size_t> StoragemapIndex::_record_positions(std::string_view upper_name) const {
    return _record_names.positions(upper_name, [this](std::size_t p) { return support::upper(_records[p].item->name); });
}

// The section is kept on the record, so it is reached through the field's record position.
ResolvedField StoragemapIndex::_resolved(std::size_t field) const {
    const Record& record = _records[_fields[field].record];
    return ResolvedField{_fields[field].spec, std::string(SECTION_NAMES[record.section].key), record.item};
}

std::vector<DataItemPtr> StoragemapIndex::records_for_file(std::string_view file_name) const {
    const auto [first, last] =
        std::equal_range(_records_by_file.begin(), _records_by_file.end(), support::upper(file_name), ByName{});
    std::vector<DataItemPtr> out;
    for (auto it = first; it != last; ++it) out.push_back(_records[it->second].item);
    return out;
}

DataItemPtr StoragemapIndex::record_for_file(std::string_view file_name) const {
    const std::string name = support::upper(file_name);
    const auto it = std::lower_bound(_records_by_file.begin(), _records_by_file.end(), name, ByName{});
    // lower_bound also stops at the next larger name when the file is absent, so the name is
    // compared before the entry is used. On a match it is the record indexed first.
    return it != _records_by_file.end() && it->first == name ? _records[it->second].item : nullptr;
}

std::optional<FileFacts> StoragemapIndex::file_facts(std::string_view file_name) const {
    const std::string name = support::upper(file_name);
    const auto sel_it = std::lower_bound(_selects.begin(), _selects.end(), name, ByName{});
    const auto rec_it = std::lower_bound(_records_by_file.begin(), _records_by_file.end(), name, ByName{});
    const bool selected = sel_it != _selects.end() && sel_it->first == name;
    const bool described = rec_it != _records_by_file.end() && rec_it->first == name;
    // One of the two sources is enough; nullopt means that neither a SELECT nor a record names the
    // file.
    if (!selected && !described) return std::nullopt;
    return _facts_of(name);
}

std::map<std::string, FileFacts> StoragemapIndex::all_file_facts() const {
    std::map<std::string, FileFacts> out;
    for (const std::string& name : _file_names()) out.emplace(name, _facts_of(name));
    return out;
}

// Scans all fields for those below the named group and returns them in indexing order. An unknown
// name and an elementary field's name both give an empty list.
std::vector<ResolvedField> StoragemapIndex::group_members(std::string_view name) const {
    const std::string wanted = support::upper(support::strip_view(name));
    std::vector<ResolvedField> members;
    // The group found first: its record and the names from the record down to it.
    std::optional<std::uint32_t> group_record;
    std::vector<std::string> group_path;
    for (std::size_t f = 0; f < _fields.size(); ++f) {
        const Field& field = _fields[f];
        const auto& path = field.spec.path;
        // Stops before the last name of the path, which is the field's own, so only enclosing
        // groups can match.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            if (support::upper(path[i]) != wanted) continue;
            std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            // A second group of the same name, in another record or elsewhere in this one, makes
            // the answer ambiguous. With A.G.X and B.G.Y, asking for G gives an empty list, and
            // nothing is added to ambiguities.
            if (group_record && (*group_record != field.record || group_path != prefix)) return {};
            group_record = field.record;
            group_path = std::move(prefix);
            members.push_back(_resolved(f));
            // The outermost match counts, so a field is listed once even when two of its enclosing
            // groups share the name.
            break;
        }
    }
    return members;
}

// Finds the single field a reference means, in the form "CITY OF ADDR", "ADDR.CITY" or plain
// "CITY". It returns nullopt both for an unknown name and for several matches; the latter also
// writes to ambiguities, which is why the method is not const.
std::optional<ResolvedField> StoragemapIndex::resolve(std::optional<std::string_view> name) {
    if (is_blank(name)) return std::nullopt;
    const std::string text = support::strip(*name);
    std::string base;
    std::vector<std::string> qualifiers;
    if (of_in_re().search(text)) {
        auto pieces = trimmed_pieces(of_in_re().split(text));
        if (pieces.empty()) return std::nullopt;
        // The two qualified forms run in opposite directions: with OF or IN the field comes first
        // and its groups follow, while in the dotted form the field comes last.
        base = support::upper(pieces.front());
        for (std::size_t i = 1; i < pieces.size(); ++i) qualifiers.push_back(support::upper(pieces[i]));
    } else if (text.find('.') != std::string::npos) {
        auto pieces = trimmed_pieces(support::split(text, "."));
        if (pieces.empty()) return std::nullopt;
        base = support::upper(pieces.back());
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) qualifiers.push_back(support::upper(pieces[i]));
    } else {
        base = support::upper(text);
    }
    auto qualified_names = [this](const std::vector<std::size_t>& positions) {
        std::vector<std::string> texts;
        for (std::size_t p : positions) texts.push_back(_fields[p].spec.qualified_name);
        return sorted_distinct(std::move(texts));
    };
    const std::vector<std::size_t> candidates = _field_positions(base);
    // Condition names are tried only when no field has the base name, so a field hides a level-88
    // of the same name.
    if (candidates.empty()) {
        const auto [first, last] = std::equal_range(_condition_names.begin(), _condition_names.end(), base, ByName{});
        if (first == last) return std::nullopt;
        std::vector<std::size_t> conditions;
        for (auto it = first; it != last; ++it) conditions.push_back(it->second);
        auto texts = qualified_names(conditions);
        // Several conditions may lead to one qualified name, and then the first one indexed
        // answers. Different qualified names are reported as a choice.
        if (texts.size() == 1) return _resolved(conditions.front());
        ambiguities[base] = std::move(texts);
        return std::nullopt;
    }
    if (!qualifiers.empty()) {
        std::vector<std::size_t> kept;
        for (std::size_t p : candidates) {
            const Field& field = _fields[p];
            std::string record_name = support::upper(_records[field.record].item->name);
            // Each qualifier has to occur as the record's name or somewhere in the path. Levels
            // may be skipped and the order is not checked: CITY OF CUST matches CUST.ADDR.CITY.
            bool all = std::all_of(qualifiers.begin(), qualifiers.end(), [&](const std::string& q) {
                if (q == record_name) return true;
                return std::any_of(field.spec.path.begin(), field.spec.path.end(),
                                   [&](const std::string& part) { return support::upper(part) == q; });
            });
            if (all) kept.push_back(p);
        }
        if (kept.size() == 1) return _resolved(kept.front());
        // Qualifiers that rule out all candidates mean not found, and no ambiguity is recorded.
        if (kept.empty()) return std::nullopt;
        // Stored under the reference as written, apart from outer blanks, while an unqualified
        // name is stored under its upper-case form.
        ambiguities[text] = qualified_names(kept);
        return std::nullopt;
    }
    if (candidates.size() == 1) return _resolved(candidates.front());
    // Candidates are counted by position, so two fields with the same qualified name are ambiguous
    // as well, and the recorded list then holds a single text.
    ambiguities[base] = qualified_names(candidates);
    return std::nullopt;
}

// Goes through resolve, so an ambiguous name gives nullopt here and is recorded there.
std::optional<std::string> StoragemapIndex::section_of(std::optional<std::string_view> name) {
    auto field = resolve(name);
    if (!field) return std::nullopt;
    return field->section;
}

DataItemPtr StoragemapIndex::record_named(std::optional<std::string_view> name) {
    if (is_blank(name)) return nullptr;
    const std::vector<std::size_t> found = _record_positions(support::upper(support::strip_view(*name)));
    if (found.empty()) return nullptr;
    if (found.size() == 1) return _records[found.front()].item;
    // Records are told apart by section, as in "linkage:REC". Duplicates stay in the list, so two
    // records of one name in one section show up twice. The entry is stored under the name exactly
    // as passed.
    std::vector<std::string> texts;
    for (std::size_t p : found)
        texts.push_back(std::string(SECTION_NAMES[_records[p].section].key) + ":" + _records[p].item->name);
    std::sort(texts.begin(), texts.end());
    ambiguities[std::string(*name)] = std::move(texts);
    return nullptr;
}

// Expects a key such as "working_storage", not the COBOL section name. An unknown key gives the
// shared empty list. The reference points into the index and lives no longer than it.
const std::vector<DataItemPtr>& StoragemapIndex::section_records(std::string_view section) const {
    for (const auto& [key, records] : _section_records)
        if (key == section) return records;
    return empty_records();
}

std::vector<DataItemPtr> StoragemapIndex::linkage_records() const { return section_records("linkage"); }

std::vector<DataItemPtr> StoragemapIndex::working_storage_records() const { return section_records("working_storage"); }

std::vector<ResolvedField> StoragemapIndex::fields_of(const models::CobolDataItem& record) const {
    // The last indexing of a node counts, as a node is indexed once.
    const auto it = std::upper_bound(_records_by_node.begin(), _records_by_node.end(), &record,
                                     [](const models::CobolDataItem* node, const auto& entry) { return node < entry.first; });
    // The search stops just past the last entry of this address, so the entry before it is the
    // match, if there is one. Records are known by address: a copy of a record, or a group inside
    // one, gives an empty list.
    if (it == _records_by_node.begin() || std::prev(it)->first != &record) return {};
    const Record& indexed = _records[std::prev(it)->second];
    std::vector<ResolvedField> out;
    out.reserve(indexed.fields_end - indexed.fields_begin);
    for (std::size_t f = indexed.fields_begin; f < indexed.fields_end; ++f) out.push_back(_resolved(f));
    return out;
}

StoragemapIndex StoragemapIndex::from_file(const std::filesystem::path& path,
                                           const std::optional<std::vector<std::string>>& copybook_paths,
                                           bool strict_copybooks) {
    const std::string where = path.string();
    std::error_code status_error;
    // The overload with an error code does not throw, so a path that cannot be examined ends in
    // the same StoragemapError as one that is missing or is a directory.
    if (!std::filesystem::is_regular_file(path, status_error)) throw StoragemapError(where + ": no such file");
    auto index_of = [&where](ParseResult result) {
        if (!result.ast) throw StoragemapError(where + " did not produce a program AST: " + errors_text(result.errors));
        return build(std::move(result.ast));
    };
    // Without copybook directories nothing is expanded, and no note about it is left in
    // unresolved.
    if (!copybook_paths || copybook_paths->empty()) return index_of(parse_cobol_file(path));

    // The lenient road: the plain parse and a note. Called inside the handler of the copybook
    // error (when there is one), so that a failing parse carries it as the nested cause.
    auto without_expansion = [&](const std::string& reason, bool nest) {
        ParseResult plain = parse_cobol_file(path);
        if (!plain.ast) {
            StoragemapError failure(where + " did not produce a program AST: " + errors_text(plain.errors));
            // throw_with_nested picks up the exception being handled at that moment, so nest may
            // be true only when the call comes from inside a handler.
            if (nest) std::throw_with_nested(failure);
            throw failure;
        }
        StoragemapIndex index = build(std::move(plain.ast));
        // Added after build, so it stands behind the notes made while indexing.
        index.unresolved.push_back("copybooks not expanded: " + reason);
        return index;
    };
    const auto& hook = detail::storagemap::expanding_parse();
    const std::string source = read_utf8_file(path);
    const std::vector<std::string> dirs(copybook_paths->begin(), copybook_paths->end());
    ParseResult result;
    // Only the hook runs inside the try, so a failure while building the index is not mistaken for
    // a copybook problem.
    try {
        result = hook(source, where, dirs);
    } catch (const detail::storagemap::UnresolvedCopybook& error) {
        // Strict mode gives up here with the copybook error nested. Otherwise the file is parsed
        // again without expansion, and the index carries a note with the reason.
        if (strict_copybooks)
            std::throw_with_nested(StoragemapError(where + ": unresolved copybook dependency: " + error.what()));
        return without_expansion(error.what(), true);
    }
    return index_of(std::move(result));
}

}  // namespace ferrowick::generators::data
