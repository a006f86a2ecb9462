// A tree laid out as mainframe applications commonly are (app/cbl programs, app/cpy record
// copybooks, app/cpy-bms BMS symbolic maps) parses through COPY expansion.
#include <gtest/gtest.h>

#include <filesystem>

#include "ferrowick/models/program.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/json.h"

namespace ferrowick {
namespace {

// Runs sample programs through copybook expansion and then the parser, and checks what the
// copybooks contribute. Both tests go through parse_app and differ in the directories they pass:
// with both copybook directories the programs parse, and without the map directory the expansion
// throws. The root path comes from the build's FERROWICK_SOURCE_DIR, so the working directory
// doesn't matter.
const std::filesystem::path APP = std::filesystem::path(FERROWICK_SOURCE_DIR) / "tests/programs/data/app";

preprocess::ExpandedParse parse_app(const std::string& program, const std::vector<std::string>& directories) {
    const std::string file = (APP / "cbl" / program).string();
    // Source locations are requested here because the first test walks the line map of the result.
    return preprocess::expand_and_parse(preprocess::read_file_with_encoding(file), file, directories,
                                        {.preserve_source_locations = true});
}

TEST(ApplicationTree, ProgramsParseWithRecordAndMapCopybooks) {
    const std::vector<std::string> directories = {(APP / "cpy").string(), (APP / "cpy-bms").string()};
    struct Case {
        const char* program;
        std::vector<std::string> names;  // data names the copybooks bring
        std::size_t copybooks;
    };
    const Case cases[] = {
        {"CUSTINQ.cbl", {"CUST-BALANCE", "CUSTNOI", "CUSTMAPO", "WS-CITY", "ERR-NOT-FOUND"}, 6},
        {"CUSTLST.cbl", {"CUST-ID", "ERR-CLOSED"}, 3},
    };
    for (const Case& c : cases) {
        const preprocess::ExpandedParse parsed = parse_app(c.program, directories);
        ASSERT_NE(parsed.result.ast, nullptr) << c.program;
        EXPECT_TRUE(parsed.result.errors.empty()) << c.program << ": " << parsed.result.errors.front();
        EXPECT_EQ(parsed.expansion.included_copybooks.size(), c.copybooks) << c.program;
        const std::string json = support::dumps(parsed.result.ast->to_dict());
        // The quotes make this match a whole JSON string: CUST-ID is not satisfied by a longer
        // name such as WS-CUST-ID.
        for (const std::string& name : c.names) EXPECT_NE(json.find('"' + name + '"'), std::string::npos) << name;
        // A :PFX: left in the output would mean that a placeholder in a copybook was not replaced.
        EXPECT_EQ(json.find(":PFX:"), std::string::npos) << c.program;
        // Warnings are allowed here, except those that report something as skipped.
        for (const std::string& warning : parsed.result.warnings) {
            EXPECT_EQ(warning.find("skipped"), std::string::npos) << c.program << ": " << warning;
        }
    }
    // The procedure copybook's paragraph is there, and its lines map back to the copybook.
    const preprocess::ExpandedParse inquiry = parse_app("CUSTINQ.cbl", directories);
    EXPECT_NE(support::dumps(inquiry.result.ast->to_dict()).find("LOOKUP-CUSTOMER"), std::string::npos);
    const auto& map = *inquiry.expansion.source_location_map;
    bool from_proc = false;
    // Lines of the expanded text count from 1, so line_count itself is included.
    for (std::int64_t line = 1; line <= map.line_count; ++line) {
        // Once a line from the copybook is found, the short circuit stops further lookups.
        from_proc = from_proc || map.locate(line)->file.ends_with("CUSTPROC.cpy");
    }
    EXPECT_TRUE(from_proc);
}

TEST(ApplicationTree, MissingMapDirectoryNamesTheMemberAndCloseMatches) {
    try {
        parse_app("CUSTINQ.cbl", {(APP / "cpy").string()});
        // Reached only if no exception was thrown, which would mean that the missing member went
        // unnoticed.
        FAIL();
    } catch (const preprocess::CopybookNotFoundError& error) {
        EXPECT_EQ(error.member, "CUSTMAP");
        EXPECT_EQ(error.directories, std::vector<std::string>{(APP / "cpy").string()});
        // The suggestion is a member name without its .cpy extension, and it is the only one
        // expected from the directory searched.
        EXPECT_EQ(error.suggestions, std::vector<std::string>{"CUSTPROC"});
    }
}

}  // namespace
}  // namespace ferrowick
