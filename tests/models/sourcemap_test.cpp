// The line map of an expanded text: lookup through runs, lines as the parser counts them, the
// map of a text after replacements, and the locations that name a map.
#include <gtest/gtest.h>

#include <memory>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/sourcemap.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
namespace {

TEST(SourceMap, LocatesLinesThroughRuns) {
    const SourceMap map{{{1, "<main>", 1}, {4, "/c/A.cpy", 2, -7}, {6, "<main>", 4}}, 8};
    const std::vector<std::pair<std::int64_t, SourceMap::Place>> places = {
        {1, {"<main>", 1}}, {3, {"<main>", 3}}, {4, {"/c/A.cpy", 2, -7}}, {5, {"/c/A.cpy", 3, -7}}, {8, {"<main>", 6}}};
    for (const auto& [line, place] : places) EXPECT_EQ(map.locate(line), place) << line;
    EXPECT_FALSE(map.locate(9));
    EXPECT_FALSE(map.locate(0));
    EXPECT_FALSE(SourceMap{}.locate(1));
}

TEST(SourceMap, LinesEndAtLineFeedCarriageReturnOrBoth) {
    struct Case {
        const char* text;
        std::int64_t lines;
    };
    const Case cases[] = {{"", 0},         {"A", 1},           {"A\n", 1},         {"A\nB", 2},
                          {"A\rB\rC", 3},  {"A\r\nB\r\n", 2},  {"A\r\rB", 3},      {"\n\n", 2}};
    for (const Case& c : cases) EXPECT_EQ(count_text_lines(c.text), c.lines) << testing::PrintToString(c.text);
    // A source that ends its lines with a lone CR has every one of them.
    const SourceMap map = SourceMap::whole("L1\rL2\rL3\rL4", "<main>");
    EXPECT_EQ(map.line_count, 4);
    EXPECT_EQ(map.locate(4), (SourceMap::Place{"<main>", 4}));
}

TEST(SourceMap, FollowsReplacementsThatChangeTheNumberOfLines) {
    const std::string before = "one\nX two\nthree\nY\nfour\n";
    SourceMap map = SourceMap::whole(before, "/c/A.cpy");
    map.runs.front().column_shift = 6;
    // X becomes three lines; "Y\n" (line 4) goes away with its line end.
    const std::string after = "one\nA\nB\nC two\nthree\nfour\n";
    const std::vector<TextEdit> edits = {{4, 5, 4, 9}, {16, 18, 20, 20}};
    const SourceMap moved = map.after_edits(before, edits, after);
    EXPECT_EQ(moved.line_count, 6);
    const std::int64_t expected[] = {1, 2, 2, 2, 3, 5};
    for (std::int64_t line = 1; line <= 6; ++line) {
        EXPECT_EQ(moved.locate(line), (SourceMap::Place{"/c/A.cpy", expected[line - 1], 6})) << "line " << line;
    }
    EXPECT_EQ(map.after_edits(before, {}, before), map);
}

TEST(SourceMap, LocationsNameTheirMapWhileSomethingHoldsIt) {
    auto map = std::make_shared<const SourceMap>(SourceMap{{{1, "<main>", 1}, {3, "/c/CUSTREC.cpy", 12, -7}}, 5});
    SourceLocation main(2, 8);
    SourceLocation copied(4, 15);
    main.source_map = copied.source_map = register_source_map(map);
    EXPECT_EQ(support::dumps(main.to_dict()), R"({"line": 2, "column": 8})");
    EXPECT_EQ(support::dumps(copied.to_dict()), R"({"line": 13, "column": 8, "file": "/c/CUSTREC.cpy"})");
    EXPECT_EQ(copied.to_string(), "/c/CUSTREC.cpy:13:8");
    EXPECT_EQ(copied.line_label(), "CUSTREC.cpy:13");
    EXPECT_EQ(main.line_label(), "2");
    // The place in the parsed text is what tells locations apart.
    EXPECT_EQ(copied, SourceLocation(4, 15));
    map.reset();
    const std::uint32_t other = register_source_map(std::make_shared<const SourceMap>());
    EXPECT_EQ(find_source_map(copied.source_map), nullptr);
    EXPECT_NE(other, copied.source_map);
    EXPECT_EQ(copied.to_string(), "4:15");
    EXPECT_EQ(find_source_map(0), nullptr);
}

}  // namespace
}  // namespace ferrowick::models
