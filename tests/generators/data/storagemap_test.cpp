/*
 * Feeds small COBOL programs to StoragemapIndex and checks what the index then says about data
 * names, records, sections and files. Most tests turn a text literal into a program with
 * parse_fixture, call StoragemapIndex::build and query the result; the last group writes real
 * files and goes through from_file. Queries can change the index: a name that fits several fields
 * comes back empty and leaves an entry in index.ambiguities, so the order of calls within a test
 * matters. Problems met while building are listed in index.unresolved. The from_file tests also
 * replace the shared expanding_parse hook, which the fixture puts back after each test.
 */
#include "ferrowick/generators/data/storagemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace ferrowick::generators::data {
namespace {

using testing::analysis::fixed_format;
using testing::analysis::parse_fixture;

// The names collide on purpose. CUST-INFO and CUST-ID occur under two records, SHARED-REC stands
// in two sections, TWICE-COND is a condition of two fields, ACC-NAME is both a field and a
// condition, and GROUP-COND hangs on a group. LINKAGE is written before WORKING-STORAGE so that
// written order and indexing order differ. Tests also pick records by position (0 is CUST-REC, 2
// is SHARED-REC), so new WORKING-STORAGE records belong at the end, and the expected count of four
// must follow.
constexpr std::string_view NAMES_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. NAMES.
DATA DIVISION.
LINKAGE SECTION.
01 SHARED-REC.
   05 SHARED-ID     PIC 9(4).
WORKING-STORAGE SECTION.
01 CUST-REC.
   05 CUST-INFO.
      10 CUST-ID     PIC 9(6).
      10 CUST-STATUS PIC X.
         88 ACTIVE-CUST VALUE 'A'.
         88 TWICE-COND  VALUE 'T'.
   05 ACC-NAME       PIC X(10).
01 ORDER-REC.
   05 CUST-INFO.
      10 CUST-ID     PIC 9(6).
   05 ORDER-FLAG     PIC X.
      88 TWICE-COND  VALUE 'Y'.
      88 ACC-NAME    VALUE 'N'.
01 SHARED-REC.
   05 SHARED-ID     PIC 9(4).
01 GROUP-REC.
   05 GROUP-ITEM.
      88 GROUP-COND VALUE 'G'.
      10 GROUP-LEAF PIC X.
PROCEDURE DIVISION.
    STOP RUN.
)";

// One lookup with its expected outcome. A case sets qualified for a unique hit, entry_key for an
// ambiguous name, or neither for a name that is unknown or malformed; that last kind must leave no
// trace in the index.
struct ResolveCase {
    const char* name;
    const char* qualified;  // nullptr: none
    const char* entry_key;  // the ambiguities key written, or nullptr for none
    // Compared as a whole vector, so the order of the candidates counts. It is read only when
    // entry_key is set.
    std::vector<std::string> entry;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the looked-up name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ResolveNames : public ::testing::TestWithParam<ResolveCase> {};

// Every case builds an index of its own, so ambiguities starts empty and an exact size of one
// proves that this single lookup wrote the entry.
TEST_P(ResolveNames, GivesTheOneFieldOrRecordsTheCandidates) {
    const ResolveCase& c = GetParam();
    auto program = parse_fixture(NAMES_PROGRAM);
    auto index = StoragemapIndex::build(program);
    auto field = index.resolve(std::string_view(c.name));
    if (c.qualified) {
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->spec.qualified_name, c.qualified);
    } else {
        EXPECT_FALSE(field.has_value());
    }
    // The key of a qualified name keeps the caller's spelling, as "Cust-Id of Cust-Info" shows.
    if (c.entry_key) {
        ASSERT_EQ(index.ambiguities.size(), 1u);
        EXPECT_EQ(index.ambiguities.begin()->first, c.entry_key);
        EXPECT_EQ(index.ambiguities.begin()->second, c.entry);
    } else {
        EXPECT_TRUE(index.ambiguities.empty());
    }
}

// The first cases show that letter case and outer blanks do not matter, that OF and IN both
// qualify, that qualifiers may skip a level or come in either order, and that a dotted path works
// too. CUST-ID OF CUST-INFO stays ambiguous because both records have a group of that name. Empty
// parts, as in "CUST-REC." or " . ", and a subscript such as CUST-ID(1) match nothing.
// PROOF-OF-LOSS contains OF inside a word; here it is simply an unknown name, with no ambiguity
// recorded.
INSTANTIATE_TEST_SUITE_P(
    StoragemapIndex, ResolveNames,
    ::testing::Values(
        ResolveCase{"cust-status", "CUST-REC.CUST-INFO.CUST-STATUS", nullptr, {}},
        ResolveCase{"  CUST-STATUS  ", "CUST-REC.CUST-INFO.CUST-STATUS", nullptr, {}},
        ResolveCase{"CUST-ID OF CUST-REC", "CUST-REC.CUST-INFO.CUST-ID", nullptr, {}},
        ResolveCase{"cust-id in order-rec", "ORDER-REC.CUST-INFO.CUST-ID", nullptr, {}},
        ResolveCase{"CUST-ID OF CUST-INFO OF CUST-REC", "CUST-REC.CUST-INFO.CUST-ID", nullptr, {}},
        ResolveCase{"CUST-ID OF CUST-REC OF CUST-INFO", "CUST-REC.CUST-INFO.CUST-ID", nullptr, {}},
        ResolveCase{"CUST-REC.CUST-ID", "CUST-REC.CUST-INFO.CUST-ID", nullptr, {}},
        ResolveCase{"CUST-ID", nullptr, "CUST-ID", {"CUST-REC.CUST-INFO.CUST-ID", "ORDER-REC.CUST-INFO.CUST-ID"}},
        ResolveCase{"Cust-Id of Cust-Info",
                    nullptr,
                    "Cust-Id of Cust-Info",
                    {"CUST-REC.CUST-INFO.CUST-ID", "ORDER-REC.CUST-INFO.CUST-ID"}},
        ResolveCase{"CUST-ID OF NO-SUCH-REC", nullptr, nullptr, {}},
        ResolveCase{"CUST-ID OF CUST-REC.X", nullptr, nullptr, {}}, ResolveCase{" . ", nullptr, nullptr, {}},
        ResolveCase{"CUST-REC.", nullptr, nullptr, {}}, ResolveCase{"", nullptr, nullptr, {}},
        ResolveCase{"   ", nullptr, nullptr, {}}, ResolveCase{"CUST-ID(1)", nullptr, nullptr, {}},
        ResolveCase{"PROOF-OF-LOSS", nullptr, nullptr, {}},
        // Level-88 names: the holding field; qualifiers play no part.
        ResolveCase{"active-cust", "CUST-REC.CUST-INFO.CUST-STATUS", nullptr, {}},
        ResolveCase{"ACTIVE-CUST OF ORDER-REC", "CUST-REC.CUST-INFO.CUST-STATUS", nullptr, {}},
        ResolveCase{"TWICE-COND", nullptr, "TWICE-COND", {"CUST-REC.CUST-INFO.CUST-STATUS", "ORDER-REC.ORDER-FLAG"}},
        ResolveCase{"GROUP-COND", nullptr, nullptr, {}},  // held by a group: not indexed
        // A field name wins over a level-88 name of the same spelling.
        ResolveCase{"ACC-NAME", "CUST-REC.ACC-NAME", nullptr, {}},
        // One record name in two sections: ambiguous with a single text.
        ResolveCase{"SHARED-ID", nullptr, "SHARED-ID", {"SHARED-REC.SHARED-ID"}},
        ResolveCase{"SHARED-ID OF SHARED-REC", nullptr, "SHARED-ID OF SHARED-REC", {"SHARED-REC.SHARED-ID"}}));

TEST(StoragemapIndex, RecordsSectionsAndIndexingOrder) {
    auto program = parse_fixture(NAMES_PROGRAM);
    auto index = StoragemapIndex::build(program);
    // A record name found in two sections gives a null pointer and, like an ambiguous field, an
    // entry. Its key is the text as passed in, here in lower case, and its candidates carry the
    // section as a prefix, since the bare names would be equal.
    EXPECT_EQ(index.record_named(std::string_view("shared-rec")), nullptr);
    // The count is checked first because operator[] on the next line would insert an empty entry
    // for a missing key.
    ASSERT_EQ(index.ambiguities.count("shared-rec"), 1u);
    EXPECT_EQ(index.ambiguities["shared-rec"],
              (std::vector<std::string>{"linkage:SHARED-REC", "working_storage:SHARED-REC"}));
    auto cust = index.record_named(std::string_view("  CUST-REC "));
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->name, "CUST-REC");
    // Drops the entry made by the shared-rec lookup, so that the emptiness check below speaks for
    // the blank and absent names alone.
    index.ambiguities.clear();
    EXPECT_EQ(index.record_named(std::string_view("   ")), nullptr);
    EXPECT_EQ(index.record_named(std::nullopt), nullptr);
    EXPECT_TRUE(index.ambiguities.empty());
    // A condition name is accepted here as well and gives the section of the field that holds it.
    EXPECT_EQ(index.section_of(std::string_view("ACTIVE-CUST")), "working_storage");
    EXPECT_EQ(index.section_of(std::string_view("NOPE")), std::nullopt);
    auto linkage = index.linkage_records();
    ASSERT_EQ(linkage.size(), 1u);
    linkage.clear();
    EXPECT_EQ(index.linkage_records().size(), 1u);
    EXPECT_EQ(index.working_storage_records().size(), 4u);
    // A default-constructed index, which has seen no program, answers with an empty list.
    EXPECT_TRUE(StoragemapIndex().linkage_records().empty());
    // LINKAGE written first is still indexed after WORKING-STORAGE.
    auto fields = index.fields_of(*index.working_storage_records()[2]);
    // Record 2 is the WORKING-STORAGE copy of SHARED-REC. The query takes the record object and
    // not its name, so its single field is found although the name alone would be ambiguous; the
    // section on the next line shows which copy it came from.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].section, "working_storage");
    // Only records have fields of their own: an entry below one has none.
    auto cust_info = index.working_storage_records()[0]->data_children().front();
    EXPECT_TRUE(index.fields_of(*cust_info).empty());
}

// Repeats the naming rules at volume: unique names must resolve in any letter case, qualified
// lookups must stay exact, and one field name shared by all records must list every one of them.
TEST(StoragemapIndex, ManyRecordsResolveByNameAndShareNames) {
    // 600 records in two sections, each with a field of its own and one that every record has.
    constexpr int RECORDS = 600;
    std::string text = "IDENTIFICATION DIVISION.\nPROGRAM-ID. MANY.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n";
    for (int i = 0; i < RECORDS; ++i) {
        // The section changes once, half way: REC-0 to REC-299 fall in WORKING-STORAGE and REC-300
        // to REC-599 in LINKAGE. The section check in the loop below relies on the same split.
        if (i == RECORDS / 2) text += "LINKAGE SECTION.\n";
        text += "01 REC-" + std::to_string(i) + ".\n   05 OWN-" + std::to_string(i) + " PIC X.\n   05 SAME PIC 9.\n";
    }
    text += "PROCEDURE DIVISION.\n    STOP RUN.\n";
    auto program = parse_fixture(text);
    auto index = StoragemapIndex::build(program);
    std::vector<std::string> same;
    for (int i = 0; i < RECORDS; ++i) {
        const std::string n = std::to_string(i);
        auto own = index.resolve("own-" + n);
        ASSERT_TRUE(own.has_value()) << n;
        EXPECT_EQ(own->spec.qualified_name, "REC-" + n + ".OWN-" + n);
        EXPECT_EQ(own->section, i < RECORDS / 2 ? "working_storage" : "linkage");
        auto record = index.record_named("Rec-" + n);
        ASSERT_NE(record, nullptr) << n;
        EXPECT_EQ(record->name, "REC-" + n);
        // Qualifiers must match whole names. SAME OF REC-1 has to give REC-1.SAME even though
        // REC-10 and REC-100 begin with the same characters.
        EXPECT_EQ(index.resolve("SAME OF REC-" + n)->spec.qualified_name, "REC-" + n + ".SAME");
        same.push_back("REC-" + n + ".SAME");
    }
    // This has to come before the bare lookup of "same", which adds an entry. Up to here the 600
    // qualified lookups and all the unique ones have recorded nothing.
    EXPECT_TRUE(index.ambiguities.empty());
    EXPECT_EQ(index.resolve(std::string_view("same")), std::nullopt);
    // Candidates are expected in text order and not in program order: REC-10.SAME comes before
    // REC-2.SAME. The key checked next is upper case although the lookup was written in lower
    // case.
    std::sort(same.begin(), same.end());
    EXPECT_EQ(index.ambiguities["SAME"], same);
}

// Each file covers one way in which SELECT and FD or SD can meet. CUST-FILE has a full set of
// clauses and two records, ORPHAN-FILE has a SELECT alone, SORT-FILE has an SD alone, and DUP-FILE
// has two SELECTs. VAR-FILE and RANGE-FILE spell the same size range in two ways. The SELECT of
// cust-file is in lower case and its FD in upper case, so the join has to ignore case.
constexpr std::string_view FILES_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. FILES.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT cust-file ASSIGN TO CUSTDD
        ORGANIZATION IS INDEXED
        ACCESS MODE IS DYNAMIC
        RECORD KEY IS CUST-KEY
        ALTERNATE RECORD KEY IS CUST-ALT WITH DUPLICATES
        FILE STATUS IS WS-FS.
    SELECT ORPHAN-FILE ASSIGN TO ORPHDD.
    SELECT VAR-FILE ASSIGN TO VARDD.
    SELECT RANGE-FILE ASSIGN TO RNGDD.
    SELECT DUP-FILE ASSIGN TO DUP1 FILE STATUS IS FS-ONE.
    SELECT DUP-FILE ASSIGN TO DUP2 FILE STATUS IS FS-TWO.
DATA DIVISION.
FILE SECTION.
FD CUST-FILE
    RECORD CONTAINS 80 CHARACTERS
    RECORDING MODE IS F.
01 CUST-REC-A.
   05 CUST-KEY PIC X(10).
   05 FILLER   PIC X(70).
01 CUST-REC-B PIC X(80).
FD VAR-FILE RECORD IS VARYING IN SIZE FROM 20 TO 80 CHARACTERS.
01 VAR-REC PIC X(80).
FD RANGE-FILE RECORD CONTAINS 20 TO 80 CHARACTERS.
01 RANGE-REC PIC X(80).
SD SORT-FILE.
01 SORT-REC PIC X(10).
FD DUP-FILE.
01 DUP-REC PIC X(5).
WORKING-STORAGE SECTION.
01 WS-FS PIC XX.
PROCEDURE DIVISION.
    STOP RUN.
)";

TEST(StoragemapFileFacts, JoinsSelectAndFdByName) {
    auto program = parse_fixture(FILES_PROGRAM);
    auto index = StoragemapIndex::build(program);
    auto cust = index.file_facts("Cust-File");
    ASSERT_TRUE(cust.has_value());
    // The stored name is upper case, whatever the spelling in the SELECT or in the query.
    EXPECT_EQ(cust->file_name, "CUST-FILE");
    EXPECT_EQ(cust->organization, "INDEXED");
    EXPECT_EQ(cust->access_mode, "DYNAMIC");
    EXPECT_EQ(cust->record_key, "CUST-KEY");
    EXPECT_EQ(cust->file_status_field, "WS-FS");
    EXPECT_EQ(cust->alternate_keys.size(), 1u);
    EXPECT_EQ(cust->record_contains, 80);
    // RECORD CONTAINS 80 is a fixed size, so it fills record_contains and leaves the minimum
    // empty.
    EXPECT_EQ(cust->record_contains_min, std::nullopt);
    EXPECT_EQ(cust->recording_mode, "F");
    EXPECT_EQ(cust->record_names, (std::vector<std::string>{"CUST-REC-A", "CUST-REC-B"}));
    EXPECT_EQ(cust->record_type, "FD");
    auto records = index.records_for_file("cust-file");
    ASSERT_EQ(records.size(), 2u);
    // When a file has several records, the single-record query gives the first one written under
    // the FD, here CUST-REC-A.
    EXPECT_EQ(index.record_for_file("CUST-FILE"), records[0]);
    records.clear();
    EXPECT_EQ(index.records_for_file("CUST-FILE").size(), 2u);

    // An empty optional means that the clause did not state the value. A range such as 20 TO 80
    // fills min and max and leaves fixed empty; SORT-FILE states no size, so all three stay empty.
    struct SizeCase {
        const char* file;
        std::optional<std::int64_t> fixed, min, max;
    };
    const SizeCase sizes[] = {
        {"VAR-FILE", std::nullopt, 20, 80},
        {"RANGE-FILE", std::nullopt, 20, 80},
        {"SORT-FILE", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.file);
        auto facts = index.file_facts(c.file);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->record_contains, c.fixed);
        EXPECT_EQ(facts->record_contains_min, c.min);
        EXPECT_EQ(facts->record_contains_max, c.max);
    }
    auto sort = index.file_facts("SORT-FILE");
    EXPECT_EQ(sort->record_type, "SD");
    // The organization comes from the SELECT, and SORT-FILE has none. Dereferencing sort without a
    // check is fine here because the loop above has already asserted that this file has facts.
    EXPECT_EQ(sort->organization, std::nullopt);
    auto orphan = index.file_facts("ORPHAN-FILE");
    ASSERT_TRUE(orphan.has_value());
    EXPECT_TRUE(orphan->record_names.empty());
    // With no FD or SD to read, the record type still reads "FD", so this value alone does not
    // show that an FD exists.
    EXPECT_EQ(orphan->record_type, "FD");
    EXPECT_EQ(index.file_facts("DUP-FILE")->file_status_field, "FS-TWO");  // the later SELECT
    // One message is expected in all: a SELECT without an FD is reported, while an SD without a
    // SELECT, as for SORT-FILE, is not.
    EXPECT_EQ(index.unresolved,
              (std::vector<std::string>{"file 'ORPHAN-FILE' has a SELECT but no matching FD/SD record"}));
    // The listing holds every file a SELECT or an FD/SD names, by name, each as file_facts gives it.
    const auto all = index.all_file_facts();
    std::vector<std::string> listed;
    for (const auto& [name, facts] : all) {
        listed.push_back(name);
        EXPECT_EQ(facts, index.file_facts(name)) << name;
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"CUST-FILE", "DUP-FILE", "ORPHAN-FILE", "RANGE-FILE", "SORT-FILE",
                                                "VAR-FILE"}));
    // File names are matched without regard to case but are not trimmed, unlike the field and
    // record names tested above.
    EXPECT_EQ(index.file_facts(" CUST-FILE"), std::nullopt);
    EXPECT_TRUE(index.records_for_file("NOPE").empty());
    EXPECT_EQ(index.record_for_file("NOPE"), nullptr);
}

// The program is put together from model objects, which allows a FILE SECTION record that no FD or
// SD introduces. The tree is finished before build is called, because the index is made from what
// the program holds at that moment.
TEST(StoragemapFileFacts, RecordWithoutFdIsReportedAndStillIndexed) {
    auto program = std::make_shared<models::CobolProgram>("P", models::SourceLocation());
    auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation());
    auto file = std::make_shared<models::CobolSection>("FILE", models::SourceLocation());
    auto record = std::make_shared<models::CobolDataItem>("ORPHAN-REC", 1, models::SourceLocation());
    auto field = std::make_shared<models::CobolDataItem>("ORPHAN-FIELD", 5, models::SourceLocation());
    field->set_picture_clause(std::make_shared<models::PictureClause>("X(3)", models::SourceLocation()));
    record->add_child(field);
    file->add_data_item(record);
    data->add_section(file);
    program->add_division(data);
    auto index = StoragemapIndex::build(program);
    EXPECT_EQ(index.unresolved, (std::vector<std::string>{"FILE SECTION record 'ORPHAN-REC' has no associated FD/SD"}));
    EXPECT_TRUE(index.resolve(std::string_view("ORPHAN-FIELD")).has_value());
    // A program without any division is valid input: it gives an empty index and no complaints.
    auto bare = StoragemapIndex::build(std::make_shared<models::CobolProgram>("Q", models::SourceLocation()));
    EXPECT_TRUE(bare.unresolved.empty());
    EXPECT_TRUE(bare.all_file_facts().empty());
}

class StoragemapFromFile : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("storagemap_test_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    // The hook outlives the fixture object, and one test stores a lambda in it that refers to
    // local variables of that test. Without the reset, a later from_file call could run that
    // lambda after those variables are gone.
    void TearDown() override {
        detail::storagemap::expanding_parse() = detail::storagemap::default_expanding_parse();
        std::filesystem::remove_all(dir);
    }
    // Binary mode writes the bytes exactly as given, including the invalid one used below. The
    // stream is a temporary, so the file is flushed and closed before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Catches StoragemapError alone; any other exception leaves the function and fails the test.
    // The fixed text returned when nothing is thrown cannot match an expected message, so a
    // missing exception fails the comparison as well.
    static std::string message_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const StoragemapError& e) {
            return e.what();
        }
        return "(nothing thrown)";
    }
};

TEST_F(StoragemapFromFile, MessagesForEachFailure) {
    auto missing = dir / "missing.cbl";
    EXPECT_EQ(message_of([&] { StoragemapIndex::from_file(missing); }), missing.string() + ": no such file");
    // A directory is refused with the same message as a path that does not exist.
    EXPECT_EQ(message_of([&] { StoragemapIndex::from_file(dir); }), dir.string() + ": no such file");
    auto junk = write("junk.cbl", "this is not cobol\n");
    // rfind with position 0 tests for a prefix: it gives 0 only if the text starts with it. The
    // rest of the message, after the colon, is left open.
    EXPECT_EQ(message_of([&] {
                  StoragemapIndex::from_file(junk);
              }).rfind(junk.string() + " did not produce a program AST: ", 0),
              0u);
}

TEST_F(StoragemapFromFile, PlainParseAndCopybookRoads) {
    auto good = write("good.cbl", fixed_format(NAMES_PROGRAM));
    auto plain = StoragemapIndex::from_file(good, std::vector<std::string>{});  // empty list: no expansion
    EXPECT_TRUE(plain.resolve(std::string_view("CUST-STATUS")).has_value());
    EXPECT_TRUE(plain.unresolved.empty());
    // Through the real expansion: a copybook of the directory joins the record; a missing one
    // is an unresolved dependency (strict) or a note on the plain parse (lenient).
    const std::vector<std::string> dirs{dir.string()};
    // Written without fixed_format, so the seven leading blanks are part of the text and put the
    // entry in column 8, where fixed-format code may begin.
    write("CUSTX.cpy", "       05 CUST-EXTRA PIC X(4).\n");
    auto copying = write("copying.cbl", fixed_format(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. COPYING.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 CUST-REC.
   05 CUST-ID PIC X(4).
   COPY CUSTX.
PROCEDURE DIVISION.
    GOBACK.
)"));
    auto with_copy = StoragemapIndex::from_file(copying, dirs);
    EXPECT_TRUE(with_copy.resolve(std::string_view("CUST-EXTRA")).has_value());
    EXPECT_TRUE(with_copy.unresolved.empty());
    auto missing_copy = write("missing-copy.cbl", fixed_format(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. MISSCOPY.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 CUST-REC.
   COPY NOSUCHMB.
PROCEDURE DIVISION.
    GOBACK.
)"));
    // No third argument is passed, which means strict: a copybook that cannot be found makes
    // from_file throw. Passing false, as below, gives a usable index with a note instead.
    const std::string strict_message = message_of([&] { StoragemapIndex::from_file(missing_copy, dirs); });
    EXPECT_EQ(strict_message.rfind(missing_copy.string() + ": unresolved copybook dependency: ", 0), 0u) << strict_message;
    EXPECT_NE(strict_message.find("NOSUCHMB"), std::string::npos) << strict_message;
    auto lenient = StoragemapIndex::from_file(missing_copy, dirs, false);
    // Asserted because back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(lenient.unresolved.empty());
    EXPECT_EQ(lenient.unresolved.back().rfind("copybooks not expanded: ", 0), 0u) << lenient.unresolved.back();

    // With an expanding parse: it sees the text (bad bytes replaced), the path and the directories.
    std::string seen_source, seen_name;
    std::vector<std::string> seen_dirs;
    // Records its arguments and parses the source without expanding anything, so the checks below
    // see exactly what from_file hands over.
    detail::storagemap::expanding_parse() = [&](const std::string& source, const std::string& name,
                                                const std::vector<std::string>& d) {
        seen_source = source;
        seen_name = name;
        seen_dirs = d;
        return parse_cobol(source);
    };
    // The invalid byte sits in a comment line, with the asterisk in column 7, so it tests the
    // decoding without disturbing the parse.
    auto bad_bytes = write("bytes.cbl", fixed_format(NAMES_PROGRAM) + "      *\xff\n");
    auto expanded = StoragemapIndex::from_file(bad_bytes, dirs);
    EXPECT_TRUE(expanded.resolve(std::string_view("CUST-STATUS")).has_value());
    EXPECT_EQ(seen_name, bad_bytes.string());
    EXPECT_EQ(seen_dirs, dirs);
    // These three bytes are the UTF-8 form of U+FFFD, the replacement character.
    EXPECT_NE(seen_source.find("\xEF\xBF\xBD"), std::string::npos);

    detail::storagemap::expanding_parse() = [](const std::string&, const std::string&,
                                               const std::vector<std::string>&) -> ParseResult {
        try {
            // throw_with_nested stores the exception being handled at that moment, so one has to
            // be thrown and caught first to give the copybook error a cause of its own.
            throw std::runtime_error("copybook CUSTCOPY not found");
        } catch (...) {
            std::throw_with_nested(detail::storagemap::UnresolvedCopybook("copybook CUSTCOPY not found"));
        }
    };
    try {
        StoragemapIndex::from_file(good, dirs);
        ADD_FAILURE() << "strict copybooks must throw";
    } catch (const StoragemapError& e) {
        EXPECT_EQ(std::string(e.what()),
                  good.string() + ": unresolved copybook dependency: copybook CUSTCOPY not found");
        bool has_cause = false;
        try {
            // Rethrows the exception stored inside the StoragemapError. It must be the copybook
            // error itself, so that callers can still reach the cause behind the message.
            std::rethrow_if_nested(e);
        } catch (const detail::storagemap::UnresolvedCopybook&) {
            has_cause = true;
        }
        EXPECT_TRUE(has_cause);
    }
    auto fallback = StoragemapIndex::from_file(good, dirs, false);
    EXPECT_EQ(fallback.unresolved.back(), "copybooks not expanded: copybook CUSTCOPY not found");
    // Other failures of the expansion pass unchanged, strict or not.
    detail::storagemap::expanding_parse() = [](const std::string&, const std::string&,
                                               const std::vector<std::string>&) -> ParseResult {
        throw std::length_error("nesting too deep");
    };
    EXPECT_THROW(StoragemapIndex::from_file(good, dirs, false), std::length_error);
}

}  // namespace
}  // namespace ferrowick::generators::data
