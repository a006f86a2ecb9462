/*
 * Feeds short OPEN, READ, WRITE, REWRITE and UNLOCK sources to their parsers and compares the
 * resulting nodes with expected values. A case hands its source to a CatalogHarness, parses one
 * statement, checks the node's fields, and then asks h.next() which token was left behind. The
 * parse has to come before that question, because the answer shows where the statement was taken
 * to end. Errors gather in h.host.errors, and malformed input is expected to give a node as well
 * as an error. The RecordFiles fixture supplies a program model through which WRITE and REWRITE
 * turn a record name into a file name.
 */
#include "ferrowick/parsers/statements/fileverbs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogkit.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/json.h"

namespace ferrowick::parsers::statements {
namespace {

using models::statements::IOOpenStatement;
using models::statements::IOReadStatement;
using models::statements::IORewriteStatement;
using models::statements::IOUnlockStatement;
using models::statements::IOWriteStatement;
using testkit::CatalogHarness;
using testkit::clause_classes;
using testkit::clause_is_children;
using Names = std::vector<std::string>;

// ---------------------------------------------------------------- OPEN

struct OpenCase {
    const char* source;
    // Keep the pairs in source order, because their names are also compared as a list with
    // file_names.
    std::vector<std::pair<std::string, std::string>> files;  // name, mode
    // Mode of the first group: OPEN INPUT F1 F2 OUTPUT F3 still expects INPUT. It is nullopt when
    // the source gives no mode.
    std::optional<std::string> open_mode;
    // Value of the token that follows the statement, or an empty string when the source is used
    // up.
    const char* left;
    // Defaulted so that cases without errors can leave it out of their initializer.
    std::size_t errors = 0;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case is shown by its
// source text instead of a dump of the struct's bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

// Adds nothing to its base; it gives TEST_P and the instantiation a suite name and a parameter
// type.
class OpenForms : public ::testing::TestWithParam<OpenCase> {};

// Modes are looked up one file at a time, while the names are collected and compared as a whole
// list, so a missing, extra or reordered file name fails the test.
TEST_P(OpenForms, FilesWithTheirGroupMode) {
    const OpenCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<IOOpenStatement>();
    ASSERT_NE(stmt, nullptr);
    Names names;
    for (const auto& [name, mode] : c.files) {
        names.push_back(name);
        const std::string* stored = stmt->file_modes.find(name);
        // A null pointer means that no mode was stored for the name. The test has to stop here,
        // because the next check dereferences the pointer.
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(*stored, mode) << name;
    }
    EXPECT_EQ(stmt->file_names, names);
    EXPECT_EQ(stmt->open_mode, c.open_mode);
    EXPECT_EQ(h.next(), c.left);
    EXPECT_EQ(h.host.errors.size(), c.errors);
}

// A mode holds until the next mode word: in the second case INPUT covers F1 and F2, OUTPUT covers
// F3, I-O covers F4 and EXTEND covers F5. REVERSED and NO REWIND are consumed and must not turn up
// as file names. A lower-case i-o is stored as I-O, while master-file keeps its spelling. RPT is
// followed by a paragraph name on the next line, which must stay in the stream instead of becoming
// a second file.
INSTANTIATE_TEST_SUITE_P(
    Forms, OpenForms,
    ::testing::Values(
        OpenCase{"OPEN INPUT F1. X", {{"F1", "INPUT"}}, "INPUT", "X"},
        OpenCase{"OPEN INPUT F1 F2 OUTPUT F3, I-O F4 EXTEND F5.",
                 {{"F1", "INPUT"}, {"F2", "INPUT"}, {"F3", "OUTPUT"}, {"F4", "I-O"}, {"F5", "EXTEND"}},
                 "INPUT",
                 ""},
        OpenCase{"OPEN INPUT F1 REVERSED F2 WITH NO REWIND OUTPUT F3 WITH NO REWIND DISPLAY 'X'",
                 {{"F1", "INPUT"}, {"F2", "INPUT"}, {"F3", "OUTPUT"}},
                 "INPUT",
                 "DISPLAY"},
        // NO REWIND without WITH, and REVERSED, after a file name.
        OpenCase{"OPEN OUTPUT F1 NO REWIND F2 REVERSED, INPUT F3 NO REWIND. X",
                 {{"F1", "OUTPUT"}, {"F2", "OUTPUT"}, {"F3", "INPUT"}},
                 "OUTPUT",
                 "X"},
        OpenCase{"open i-o master-file.", {{"master-file", "I-O"}}, "I-O", ""},
        OpenCase{"OPEN OUTPUT RPT\nNEXT-PARA.\n", {{"RPT", "OUTPUT"}}, "OUTPUT", "NEXT-PARA"},
        OpenCase{"OPEN F1.", {}, std::nullopt, "", 2},  // the file, then the statement
        OpenCase{"OPEN INPUT.", {}, "INPUT", "", 1}));

// ---------------------------------------------------------------- READ

struct ReadCase {
    const char* source;
    std::optional<std::string> file;
    // NEXT or PREVIOUS as written before RECORD, and nullopt for a plain READ.
    std::optional<std::string> access_mode;
    std::optional<std::string> into;
    std::optional<std::string> key;
    // Handler bodies are given as the class names of their statements in source order. A phrase
    // that the source does not have is expected as an empty list.
    Names at_end;
    Names not_at_end;
    Names invalid_key;
    Names not_invalid_key;
    const char* left;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class ReadForms : public ::testing::TestWithParam<ReadCase> {};

// One test covers all the phrases, so a case that sets a single field also proves that the other
// fields stay unset.
TEST_P(ReadForms, PhrasesAndHandlers) {
    const ReadCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<IOReadStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->file_name, c.file);
    EXPECT_EQ(stmt->access_mode, c.access_mode);
    EXPECT_EQ(stmt->into_target, c.into);
    EXPECT_EQ(stmt->key_name, c.key);
    EXPECT_EQ(clause_classes(stmt->at_end_clause()), c.at_end);
    EXPECT_EQ(clause_classes(stmt->not_at_end_clause()), c.not_at_end);
    EXPECT_EQ(clause_classes(stmt->invalid_key_clause()), c.invalid_key);
    EXPECT_EQ(clause_classes(stmt->not_invalid_key_clause()), c.not_invalid_key);
    // Statements in a handler must also be reachable as children of the READ. The check runs for
    // all four handlers in each case, so the helper has to accept a handler that is absent from
    // the source.
    for (const models::NodeList* clause : {stmt->at_end_clause(), stmt->not_at_end_clause(),
                                           stmt->invalid_key_clause(), stmt->not_invalid_key_clause()}) {
        EXPECT_TRUE(clause_is_children(*stmt, clause));
    }
    EXPECT_EQ(h.next(), c.left);
    // No case in this table is malformed, so a single reported error fails it.
    EXPECT_TRUE(h.host.errors.empty());
}

// In the second case END-READ closes the READ, so MOVE 1 TO A still belongs to NOT AT END while
// DISPLAY 'X' is left over. END without AT and INVALID without KEY open the same handlers as the
// full phrases. WITH NO LOCK is read past, and INTO after it is still recognised. In the nested
// case the outer NOT AT END lists just the inner READ, because DISPLAY 'B' belongs to that inner
// statement.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadForms,
    ::testing::Values(
        ReadCase{"READ F1. X", "F1", {}, {}, {}, {}, {}, {}, {}, "X"},
        ReadCase{"READ F1 NEXT RECORD INTO WS-REC AT END MOVE 'Y' TO EOF-FLAG NOT AT END DISPLAY WS-REC "
                 "MOVE 1 TO A END-READ DISPLAY 'X'",
                 "F1", "NEXT", "WS-REC", {}, Names{"MoveStatement"}, Names{"DisplayStatement", "MoveStatement"}, {},
                 {}, "DISPLAY"},
        ReadCase{"READ F1 PREVIOUS RECORD.", "F1", "PREVIOUS", {}, {}, {}, {}, {}, {}, ""},
        ReadCase{"READ F1 KEY IS CUST-ID INVALID KEY DISPLAY 'NF' NOT INVALID KEY DISPLAY 'F' END-READ",
                 "F1", {}, {}, "CUST-ID", {}, {}, Names{"DisplayStatement"}, Names{"DisplayStatement"}, ""},
        ReadCase{"READ F1 WITH NO LOCK INTO X END DISPLAY 'E'. MOVE", "F1", {}, "X", {}, Names{"DisplayStatement"},
                 {}, {}, {}, "MOVE"},
        ReadCase{"READ F1 INVALID DISPLAY 'NF'.", "F1", {}, {}, {}, {}, {}, Names{"DisplayStatement"}, {}, ""},
        // A nested READ takes the first END-READ.
        ReadCase{"READ F1\n AT END\n DISPLAY 'A'\n NOT AT END\n READ F2 AT END DISPLAY 'B' END-READ\nEND-READ.",
                 "F1", {}, {}, {}, Names{"DisplayStatement"}, Names{"IOReadStatement"}, {}, {}, ""},
        // A body statement that consumed the period ends the READ.
        ReadCase{"READ F1 AT END CLOSE F1. DISPLAY 'B'", "F1", {}, {}, {}, Names{"IOCloseStatement"}, {}, {}, {},
                 "DISPLAY"},
        // Inside an IF the ELSE ends the body and stays.
        ReadCase{"READ F1 AT END DISPLAY 'A' ELSE DISPLAY 'B'", "F1", {}, {}, {}, Names{"DisplayStatement"}, {}, {}, {},
                 "ELSE"}));

// ---------------------------------------------------------------- WRITE and REWRITE

struct WriteCase {
    const char* source;
    std::optional<std::string> record;
    std::optional<std::string> from;
    // BEFORE or AFTER; the optional word ADVANCING is not recorded.
    std::optional<std::string> timing;
    // The operand and its unit joined by one space, such as 2 LINES, or the operand alone when no
    // unit follows, such as 1 or PAGE.
    std::optional<std::string> advancing;
    // Filled by AT END-OF-PAGE and by a bare EOP alike.
    Names at_eop;
    Names not_at_eop;
    Names invalid_key;
    const char* left;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class WriteForms : public ::testing::TestWithParam<WriteCase> {};

// Record, FROM and ADVANCING are compared as text, the handlers as lists of class names.
TEST_P(WriteForms, AdvancingAndHandlers) {
    const WriteCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<IOWriteStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->record_name, c.record);
    EXPECT_EQ(stmt->from_clause, c.from);
    EXPECT_EQ(stmt->advancing_timing, c.timing);
    EXPECT_EQ(stmt->advancing_value, c.advancing);
    EXPECT_EQ(clause_classes(stmt->at_eop_clause()), c.at_eop);
    EXPECT_EQ(clause_classes(stmt->not_at_eop_clause()), c.not_at_eop);
    EXPECT_EQ(clause_classes(stmt->invalid_key_clause()), c.invalid_key);
    EXPECT_FALSE(stmt->file_name.has_value());  // no program: no FD map
    EXPECT_EQ(h.next(), c.left);
    EXPECT_TRUE(h.host.errors.empty());
}

// After an ADVANCING operand just LINE or LINES counts as a unit here: AFTER WS-N LINE gives WS-N
// LINE, but TOP-OF-FORM MOVE gives TOP-OF-FORM and leaves MOVE as the next verb. In AFTER 1 AT
// END-OF-PAGE the value is 1, and AT starts the handler.
INSTANTIATE_TEST_SUITE_P(
    Forms, WriteForms,
    ::testing::Values(
        WriteCase{"WRITE REC. X", "REC", {}, {}, {}, {}, {}, {}, "X"},
        WriteCase{"WRITE PRT-LINE FROM WS-LINE AFTER ADVANCING 2 LINES.", "PRT-LINE", "WS-LINE", "AFTER", "2 LINES", {},
                  {}, {}, ""},
        WriteCase{"WRITE PRT-LINE BEFORE PAGE", "PRT-LINE", {}, "BEFORE", "PAGE", {}, {}, {}, ""},
        WriteCase{"WRITE PRT-LINE AFTER WS-N LINE", "PRT-LINE", {}, "AFTER", "WS-N LINE", {}, {}, {}, ""},
        WriteCase{"WRITE PRT-LINE AFTER ADVANCING TOP-OF-FORM MOVE", "PRT-LINE", {}, "AFTER", "TOP-OF-FORM", {}, {}, {},
                  "MOVE"},
        WriteCase{"WRITE PRT-LINE AFTER 1 AT END-OF-PAGE DISPLAY 'P' NOT AT EOP DISPLAY 'N' END-WRITE X", "PRT-LINE",
                  {}, "AFTER", "1", Names{"DisplayStatement"}, Names{"DisplayStatement"}, {}, "X"},
        WriteCase{"WRITE PRT-LINE EOP DISPLAY 'P'.", "PRT-LINE", {}, {}, {}, Names{"DisplayStatement"}, {}, {}, ""},
        WriteCase{"WRITE OUT-REC INVALID KEY DISPLAY 'DUP' END-WRITE", "OUT-REC", {}, {}, {}, {}, {},
                  Names{"DisplayStatement"}, ""}));

// Both handlers hold one DISPLAY. END-REWRITE and the period after it must be consumed too,
// otherwise the next token would not be X.
TEST(RewriteStatementParser, FromAndInvalidKey) {
    CatalogHarness h("REWRITE MASTER-REC FROM WS-REC INVALID KEY DISPLAY 'X' NOT INVALID KEY DISPLAY 'Y' "
                     "END-REWRITE. X");
    auto stmt = h.parse_as<IORewriteStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->record_name, "MASTER-REC");
    EXPECT_EQ(stmt->from_clause, "WS-REC");
    EXPECT_EQ(clause_classes(stmt->invalid_key_clause()), Names{"DisplayStatement"});
    EXPECT_EQ(clause_classes(stmt->not_invalid_key_clause()), Names{"DisplayStatement"});
    EXPECT_EQ(h.next(), "X");
}

// Without a record name the parser still returns a node, reports one error and consumes the
// period, so parsing can go on at X.
TEST(WriteStatementParser, MissingRecordIsReported) {
    for (const char* source : {"WRITE. X", "REWRITE. X"}) {
        CatalogHarness h(source);
        ASSERT_NE(h.parse(), nullptr) << source;
        EXPECT_EQ(h.host.errors.size(), 1u) << source;
        EXPECT_EQ(h.next(), "X") << source;
    }
}

// The FD map: FILE SECTION records carry the name of their file.
class RecordFiles : public ::testing::Test {
protected:
    // Builds the chain of program, DATA division and FILE section with two level 1 records. They
    // differ in one point: OUT-REC carries the name of a file and ORPHAN-REC does not.
    void SetUp() override {
        program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
        auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation(2, 1));
        auto file = std::make_shared<models::CobolSection>("FILE", models::SourceLocation(3, 1));
        auto record = std::make_shared<models::CobolDataItem>("OUT-REC", 1, models::SourceLocation(5, 1));
        // The link from record to file that the test below relies on; without this metadata
        // OUT-REC would behave like ORPHAN-REC.
        record->set_metadata("fd_file_name", "OUT-FILE");
        file->add_data_item(record);
        auto orphan = std::make_shared<models::CobolDataItem>("ORPHAN-REC", 1, models::SourceLocation(6, 1));
        file->add_data_item(orphan);
        data->add_section(file);
        program->add_division(data);
    }
    std::shared_ptr<models::CobolProgram> program;
};

TEST_F(RecordFiles, WriteAndRewriteNameTheFileOfTheirRecord) {
    struct Case {
        const char* source;
        std::optional<std::string> file;
    };
    // The lower-case out-rec must find OUT-REC, so the lookup ignores case. ORPHAN-REC is in the
    // section but has no file name, and WS-REC is not in the model at all; both leave file_name
    // unset without failing the parse.
    for (const Case& c : {Case{"WRITE out-rec.", "OUT-FILE"}, Case{"REWRITE OUT-REC.", "OUT-FILE"},
                          Case{"WRITE ORPHAN-REC.", std::nullopt}, Case{"WRITE WS-REC.", std::nullopt}}) {
        CatalogHarness h(c.source);
        // Has to be set before parse(), since the file name is expected on the node that parse()
        // returns.
        h.host.program = program;
        // Kept as a base node pointer because the cases mix WRITE and REWRITE; field_text() then
        // reads the field by its name.
        models::NodePtr node = h.parse();
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(node->field_text("file_name"), c.file) << c.source;
    }
}

// ---------------------------------------------------------------- UNLOCK

TEST(UnlockStatementParser, FileAndScope) {
    struct Case {
        const char* source;
        std::optional<std::string> file;
        std::optional<std::string> scope;
        std::size_t errors;
    };
    // The scope is stored in upper case, so record becomes RECORD, while the file name f1 keeps
    // its spelling. A missing scope is no error, but a missing file name is reported once and
    // still gives a node.
    for (const Case& c : {Case{"UNLOCK F1 RECORDS.", "F1", "RECORDS", 0}, Case{"unlock f1 record", "f1", "RECORD", 0},
                          Case{"UNLOCK F1.", "F1", std::nullopt, 0}, Case{"UNLOCK.", std::nullopt, std::nullopt, 1}}) {
        CatalogHarness h(c.source);
        auto stmt = h.parse_as<IOUnlockStatement>();
        ASSERT_NE(stmt, nullptr) << c.source;
        EXPECT_EQ(stmt->file_name, c.file) << c.source;
        EXPECT_EQ(stmt->record_scope, c.scope) << c.source;
        EXPECT_EQ(h.host.errors.size(), c.errors) << c.source;
        EXPECT_EQ(h.next(), "") << c.source;
    }
}

}  // namespace
}  // namespace ferrowick::parsers::statements
