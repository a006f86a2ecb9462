// The copybook errors: built by position, readable fields, messages that name every value.
#include <gtest/gtest.h>

#include "ferrowick/preprocess.h"

namespace ferrowick::preprocess {
namespace {

TEST(CopybookErrors, MessagesNameEveryValue) {
    struct Case {
        const char* name;
        // Holds a copy of the text: the errors in the table are temporaries destroyed once the
        // array is initialized, and a pointer from what() would dangle by the time the loop reads
        // it.
        std::string what;
        std::string expected;
    };
    // For the size and depth errors the actual figure comes first and the limit second, as in 11
    // bytes over a limit of 10; swapped numbers would still compile. An optional message changes
    // the wording of the traversal error, and an empty directory list replaces the "in
    // directories" part.
    const Case cases[] = {
        {"traversal, path alone", PathTraversalError("../X").what(),
         "Path traversal refused: '../X' leaves the copybook search directories"},
        {"traversal with a message", PathTraversalError("/c/L.cpy", std::string("Resolved path '/o' is outside")).what(),
         "Path traversal refused for '/c/L.cpy': Resolved path '/o' is outside"},
        {"size", CopybookSizeExceededError("/c/B.cpy", 11, 10).what(),
         "Copybook '/c/B.cpy' is 11 bytes, over the limit of 10 bytes"},
        {"not found", CopybookNotFoundError("custrec", {"app/cpy", "app/cpy-bms"}, {"CUSTREC1", "CUSTREC2"}).what(),
         "Copybook 'custrec' not found in directories: app/cpy, app/cpy-bms (did you mean CUSTREC1, CUSTREC2?)"},
        {"not found without directories", CopybookNotFoundError("A", {}, {}).what(),
         "Copybook 'A' not found in any directory (no copybook directory given)"},
        {"nesting", NestingDepthError(3, 2).what(), "Copybook nesting depth 3 exceeds the limit of 2"},
        {"total", TotalExpansionSizeExceededError(11, 10).what(),
         "Copybook expansion reached 11 bytes, over the limit of 10 bytes"},
        {"cycle", CircularReferenceError({"<main>", "/c/A.cpy", "/c/A.cpy"}).what(),
         "Circular copybook reference: <main> -> /c/A.cpy -> /c/A.cpy"},
        {"encoding", EncodingError("/c/E.cpy", "Failed to read file: gone").what(), "/c/E.cpy: Failed to read file: gone"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.what, c.expected) << c.name;
    // The constructor arguments stay readable as fields, so a caller need not take the message
    // apart.
    const CopybookNotFoundError error("m", {"d"}, {"M1"});
    EXPECT_EQ(error.member, "m");
    EXPECT_EQ(error.directories, std::vector<std::string>{"d"});
    EXPECT_EQ(error.suggestions, std::vector<std::string>{"M1"});
    // Binding the temporary to a const reference extends its life to the end of the test, so
    // what() is still valid below. The call through the base also shows that the derived message
    // is reached.
    const CopybookError& base = NestingDepthError(1, 0);
    EXPECT_NE(std::string(base.what()).find("depth 1"), std::string::npos);
}

}  // namespace
}  // namespace ferrowick::preprocess
