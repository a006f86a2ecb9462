#include "commands/filesdocument.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::cli {
namespace {

// The streamed document is the text `dumps` gives the whole document, with its closing line
// break: programs written whole and member by member, entries with and without diagnostics.
TEST(FilesDocument, StreamedTextIsTheWholeDocuments) {
    const std::vector<Diagnostic> diagnostics = {
        {Diagnostic::Severity::WARNING, "odd", 3, 8, DiagnosticKind::OTHER, "X", ""},
        {Diagnostic::Severity::ERROR, "bad", 0, 0, DiagnosticKind::OTHER, "", ""},
        {Diagnostic::Severity::ERROR, "in copy", 2, 1, DiagnosticKind::OTHER, "Y", "M.cpy"},
    };
    const Json model = Json::object({{"program_name", "A"}, {"divisions", Json::array({1, Json::object()})}});
    std::ostringstream stream;
    {
        FilesDocument document(stream);
        document.begin_file("a.cbl");
        document.program(model);
        support::JsonTextWriter& members = document.begin_program();
        members.key("program_name");
        members.text("B");
        members.key("section");
        members.value(Json::object({{"calls", Json::array()}}));
        document.end_program();
        document.end_file(diagnostics);
        document.begin_file("b.cbl");
        document.end_file({});
        document.begin_file("c.cbl");
        document.end_file();
    }
    Json errors = Json::array({diagnostic_json(diagnostics[1]), diagnostic_json(diagnostics[2])});
    Json a = Json::object({{"file", "a.cbl"},
                           {"programs", Json::array({model, Json::object({{"program_name", "B"},
                                                                          {"section", {{"calls", Json::array()}}}})})},
                           {"errors", errors},
                           {"warnings", Json::array({diagnostic_json(diagnostics[0])})}});
    Json b = Json::object({{"file", "b.cbl"}, {"programs", Json::array()}, {"errors", Json::array()},
                           {"warnings", Json::array()}});
    Json c = Json::object({{"file", "c.cbl"}, {"programs", Json::array()}});
    const Json whole = Json::object({{"files", Json::array({a, b, c})}});
    EXPECT_EQ(stream.str(), support::dumps(whole, {.indent = 2}) + "\n");

    std::ostringstream empty;
    FilesDocument(empty).close();
    EXPECT_EQ(empty.str(), "{\n  \"files\": []\n}\n");
}

// A program cut short (memory ran out while its sections were written) is closed where it
// stopped, so that the document stays well formed; the text reaches the stream as it is made.
TEST(FilesDocument, EntryCutShortIsClosedAndTextIsHandedOver) {
    std::ostringstream stream;
    FilesDocument document(stream);
    document.begin_file("big.cbl");
    for (int i = 0; i < 5000; ++i) document.program(Json::object({{"program_name", "P" + std::to_string(i)}}));
    EXPECT_GT(stream.str().size(), 64U * 1024);
    support::JsonTextWriter& members = document.begin_program();
    members.key("partial");
    members.open('[');
    members.item();
    members.number(1);
    document.end_file();
    document.close();
    const Json read = support::loads(stream.str());
    const Json& programs = read["files"][0]["programs"];
    ASSERT_EQ(programs.size(), 5001U);
    EXPECT_EQ(programs[5000], Json::object({{"partial", Json::array({1})}}));
}

}  // namespace
}  // namespace ferrowick::cli
