// Copybook search: path rules (POSIX and Windows), containment, candidate order, library
// sub-directories, case variants and on-disk casing, the resolver's tiers, listing and
// suggestions, and the refusal of traversal before any probe.
#include <gtest/gtest.h>

#include <filesystem>

#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/libfinder.h"
#include "preprocess/copybook_test_support.h"

namespace ferrowick::preprocess {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// The host is an argument and not taken from the platform, so the Windows rules are tested on
// POSIX as well. The work is done on the text alone, and none of the paths has to exist.
TEST(NormalizePath, PosixAndWindowsForms) {
    struct Case {
        const char* path;
        PathHost host;
        const char* normalized;
    };
    // A .. segment stays, because a/../b need not be b when a is a link. On POSIX a backslash is
    // an ordinary character of a name. Two leading slashes are kept there, while three collapse
    // into one. An empty path and one made of dots alone both become a single dot.
    const Case cases[] = {
        {"a//b/./c/", PathHost::POSIX, "a/b/c"},
        {"./copybooks/EMP", PathHost::POSIX, "copybooks/EMP"},
        {"a\\b", PathHost::POSIX, "a\\b"},
        {"../x", PathHost::POSIX, "../x"},
        {"a/../b", PathHost::POSIX, "a/../b"},
        {"", PathHost::POSIX, "."},
        {"./.", PathHost::POSIX, "."},
        {"//a", PathHost::POSIX, "//a"},
        {"///a", PathHost::POSIX, "/a"},
        {"/", PathHost::POSIX, "/"},
        {"a/b", PathHost::WINDOWS, "a\\b"},
        {"C:/x//y", PathHost::WINDOWS, "C:\\x\\y"},
        {"//server/share/dir/f", PathHost::WINDOWS, "\\\\server\\share\\dir\\f"},
        {"..\\x/./y", PathHost::WINDOWS, "..\\x\\y"},
        {"", PathHost::WINDOWS, "."},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_path(c.path, c.host), c.normalized) << c.path;
}

TEST(ValidatePathWithinDirectory, ContainmentByComponents) {
    TempTree tree;
    const std::string base = tree.dir("data/copy");
    tree.write("data/copy/A.cpy", "x");
    // The directory name begins with the whole name of the base, so comparing the paths as strings
    // would let this file through.
    tree.write("data/copybooks/A.cpy", "x");
    tree.write("outside/SECRET.cpy", "x");
    tree.link("data/copy/LINK.cpy", tree.path("outside/SECRET.cpy"));
    // The two links point at each other, so neither can be resolved and the check has to deal with
    // an error from the file system.
    tree.link("data/copy/LOOP1", tree.path("data/copy/LOOP2"));
    tree.link("data/copy/LOOP2", tree.path("data/copy/LOOP1"));

    EXPECT_TRUE(validate_path_within_directory(base + "/A.cpy", base));
    EXPECT_TRUE(validate_path_within_directory(base, base));
    // The file need not exist: the check is about the place of a path, not about whether something
    // is there.
    EXPECT_TRUE(validate_path_within_directory(base + "/MISSING.cpy", base));
    // Two dots within a name are not a parent segment.
    EXPECT_TRUE(validate_path_within_directory(base + "/a..b", base));
    // The ban on .. concerns the file's path. The base may contain it and is resolved before the
    // comparison.
    EXPECT_TRUE(validate_path_within_directory(base + "/A.cpy", tree.path("data/copy/../copy")));

    // Returns the refusal for inspection, or nullopt if the path was accepted. Other exceptions
    // are not caught, so a failure of the wrong type still fails the test.
    const auto refusal = [&](const std::string& file) -> std::optional<PathTraversalError> {
        try {
            validate_path_within_directory(file, base);
        } catch (const PathTraversalError& error) {
            return error;
        }
        return std::nullopt;
    };
    // A ".." segment is refused with the path alone, with either separator, even inside.
    for (const std::string& file : std::vector<std::string>{base + "/x/../A.cpy", base + "\\x\\..\\A.cpy"}) {
        const auto error = refusal(file);
        ASSERT_TRUE(error) << file;
        EXPECT_FALSE(error->message) << file;
    }
    // A sibling whose name extends the base's, and a link out, name the resolved paths.
    for (const std::string& file : std::vector<std::string>{tree.path("data/copybooks/A.cpy"), base + "/LINK.cpy"}) {
        const auto error = refusal(file);
        // Stops the test here, since the lines below read through both the error and its optional
        // message.
        ASSERT_TRUE(error && error->message) << file;
        EXPECT_TRUE(error->message->starts_with("Resolved path '")) << *error->message;
        // The base is resolved on this side too, as the temporary directory may itself be reached
        // through a link and then differ from the written path.
        EXPECT_NE(error->message->find("is outside search directory '" + fs::weakly_canonical(base).string() + "'"),
                  std::string::npos);
    }
    // The message names the target of the link, not the link, which is how one can tell that the
    // path was resolved before it was compared.
    EXPECT_NE(refusal(base + "/LINK.cpy")->message->find("outside/SECRET.cpy"), std::string::npos);
    const auto loop = refusal(base + "/LOOP1");
    ASSERT_TRUE(loop && loop->message);
    EXPECT_TRUE(loop->message->starts_with("Path validation failed: ")) << *loop->message;
    // The error from the file system is kept as the cause, so a path that could not be checked can
    // be told from one that lies outside.
    EXPECT_TRUE(loop->cause);
}

// One member name can match several files here, and the contents say which one is meant. The
// expectations compare paths, so they also fix the casing in which a result is returned.
TEST(FindCopybookFile, CandidateOrderAndVariants) {
    TempTree tree;
    const std::string one = tree.dir("one");
    const std::string two = tree.dir("two");
    tree.write("one/EMP", "bare");
    tree.write("one/EMP.cpy", "ext");
    tree.write("one/emp01.cpy", "lower");
    tree.write("two/Emp01.cpy", "exact");
    tree.write("one/PAYLIB/EMP.cpy", "lib");
    tree.write("two/ONLY2.CPY", "two");
    // A name is tried with the extensions in this order within a directory.
    CopybookSearchPath config{.directories = {one, two}, .extensions = {".cpy", ".CPY"}};

    // The bare name first; a library's sub-directory before its directory.
    EXPECT_EQ(find_copybook_file("EMP", config), one + "/EMP");
    EXPECT_EQ(find_copybook_file("EMP", config, "PAYLIB"), one + "/PAYLIB/EMP.cpy");
    // A library without a sub-directory is no error; the search goes on in the directory itself.
    EXPECT_EQ(find_copybook_file("EMP", config, "NOLIB"), one + "/EMP");
    // Directories before name variants: the lower-case variant in the first directory wins.
    EXPECT_EQ(find_copybook_file("Emp01", config), one + "/emp01.cpy");
    // The name as given and in lower case match nothing, so the upper-case variant with the second
    // extension finds the file.
    EXPECT_EQ(find_copybook_file("only2", config), two + "/ONLY2.CPY");
    // Turns the name variants off: Emp01 now passes over emp01.cpy in the first directory and
    // reaches the exact name in the second, and only2 is no longer found.
    config.case_sensitive = true;
    EXPECT_EQ(find_copybook_file("Emp01", config), two + "/Emp01.cpy");
    EXPECT_THROW(find_copybook_file("only2", config), CopybookNotFoundError);
    // Relative directories give absolute results.
    const fs::path saved = fs::current_path();
    // The working directory belongs to the whole process, so it is changed for this one search
    // only.
    fs::current_path(tree.root());
    const CopybookSearchPath relative{.directories = {"one"}, .extensions = {".cpy"}};
    // The expected path is built while the working directory is still the tree's root; after the
    // line below it would name another place.
    EXPECT_EQ(find_copybook_file("emp01", relative), fs::absolute("one/emp01.cpy").string());
    // Put back so that later tests do not run inside this tree.
    fs::current_path(saved);
}

TEST(FindCopybookFile, SizeLimitAndNotFound) {
    TempTree tree;
    const std::string dir = tree.dir("cpy");
    tree.write("cpy/TEN.cpy", std::string(10, 'x'));
    tree.write("cpy/CUSTREC1.cpy", "x");
    tree.write("cpy/CUSTREC2.cpy", "x");
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
    CopybookSearchPath config{.directories = {dir}, .max_file_size = 10};
    EXPECT_EQ(find_copybook_file("TEN", config), dir + "/TEN.cpy");
    config.max_file_size = 9;
    // A try block instead of EXPECT_THROW, because the fields of the error are checked as well.
    try {
        find_copybook_file("TEN", config);
        // Reached only if nothing was thrown. It ends the test, so a missing exception cannot pass
        // unnoticed.
        FAIL();
    } catch (const CopybookSizeExceededError& error) {
        EXPECT_EQ(error.path, dir + "/TEN.cpy");
        EXPECT_EQ(error.size, 10U);
        EXPECT_EQ(error.limit, 9U);
    }
    try {
        find_copybook_file("custrec", config);
        FAIL();
    } catch (const CopybookNotFoundError& error) {
        EXPECT_EQ(error.member, "custrec");
        EXPECT_EQ(error.directories, std::vector<std::string>{dir});
        // Both names score alike against custrec, 2 * 7 / (7 + 8) or 14/15, and on a tie the
        // greater name comes first.
        EXPECT_EQ(error.suggestions, (std::vector<std::string>{"CUSTREC2", "CUSTREC1"}));
        EXPECT_NE(std::string(error.what()).find("did you mean CUSTREC2, CUSTREC1?"), std::string::npos);
    }
}

TEST(FindCopybookFile, TraversalIsRefusedBeforeAnyProbe) {
    TempTree tree;
    const std::string dir = tree.dir("cpy");
    tree.write("SECRET.cpy", "x");
    // The name OUT is harmless in itself, so this case passes the check of the name and can only
    // be refused once the link has been followed.
    tree.link("cpy/OUT.cpy", tree.path("SECRET.cpy"));
    const CopybookSearchPath config{.directories = {dir}};
    // The same answer whether the file outside exists or not.
    for (const std::string& member : std::vector<std::string>{"../SECRET", "../MISSING", tree.path("SECRET.cpy"), "/no/such/file", "a\\..\\b"}) {
        EXPECT_THROW(find_copybook_file(member, config), PathTraversalError) << member;
        // A new finder for each member, so that the index check below speaks for this one call.
        Libfinder finder(config);
        EXPECT_THROW(finder.resolve(member), PathTraversalError) << member;
        // The index is built by listing the directories, so its absence shows that the member was
        // refused before any of them was read.
        EXPECT_FALSE(finder.has_directory_index()) << member;
    }
    // The library qualifier becomes part of the path as well and is held to the same rule as the
    // member.
    EXPECT_THROW(find_copybook_file("X", config, "../lib"), PathTraversalError);
    // A link out of the directory is refused when found, by both searches.
    EXPECT_THROW(find_copybook_file("OUT", config), PathTraversalError);
    Libfinder finder(config);
    EXPECT_THROW(finder.resolve("OUT"), PathTraversalError);
    // The second call must fail like the first. If the first had stored its path, this one could
    // answer from the cache and skip the containment check.
    EXPECT_THROW(finder.resolve("OUT"), PathTraversalError);  // never cached
    EXPECT_TRUE(finder.resolution_cache().empty());
}

TEST(FindCopybookFile, DirectoryWrittenWithParentSegmentStillSearches) {
    TempTree tree;
    tree.write("cpy/A.cpy", "x");
    // This directory has to exist, because the operating system resolves other/.. only by way of
    // it.
    tree.dir("other");
    // Only member and library names are refused for a parent segment; a configured directory may
    // have one. The result comes back without it, from the plain search and from the resolver.
    const CopybookSearchPath config{.directories = {tree.path("other/../cpy")}};
    EXPECT_EQ(find_copybook_file("A", config), tree.path("cpy/A.cpy"));
    Libfinder finder(config);
    EXPECT_EQ(finder.resolve("A"), tree.path("cpy/A.cpy"));
}

TEST(OnDiskCasing, ExactEntryFirstThenFirstCaseFold) {
    TempTree tree;
    // The sharp s folds to ss, so STRASSE matches only under full case folding; lowering letter by
    // letter would miss it.
    tree.write("d/straße", "x");
    tree.write("d/MEM.CPY", "x");
    EXPECT_EQ(detail::on_disk_casing(tree.path("d/STRASSE")), tree.path("d/straße"));
    EXPECT_EQ(detail::on_disk_casing(tree.path("d/mem.cpy")), tree.path("d/MEM.CPY"));
    EXPECT_EQ(detail::on_disk_casing(tree.path("d/MEM.CPY")), tree.path("d/MEM.CPY"));
    // A directory that cannot be listed is no error here: the path comes back as it was given.
    EXPECT_EQ(detail::on_disk_casing(tree.path("missing/X")), tree.path("missing/X"));
    // Only the last extension is taken off. A name that begins with its only dot, or ends in it,
    // is returned whole.
    EXPECT_EQ(detail::copybook_stem("EMP.V1.cpy"), "EMP.V1");
    EXPECT_EQ(detail::copybook_stem(".profile"), ".profile");
    EXPECT_EQ(detail::copybook_stem("EMP."), "EMP.");
}

// The steps build on one another: the first resolve builds the index and fills the cache, and the
// later lines depend on files that were removed or added after that moment.
TEST(Libfinder, IndexTiersCacheAndStaleEntries) {
    TempTree tree;
    const std::string one = tree.dir("one");
    const std::string two = tree.dir("two");
    tree.write("one/EMP.cpy", "1");
    tree.write("two/EMP.cpy", "2");
    tree.write("one/NOTE.bak", "x");
    tree.write("one/GONE.cpy", "x");
    Libfinder finder(CopybookSearchPath{.directories = {one, two}});
    // Construction reads no directory; the index comes with the first resolve.
    EXPECT_FALSE(finder.has_directory_index());
    // The first directory wins; a stem finds a file of any extension; names upper-cased.
    EXPECT_EQ(finder.resolve("emp"), one + "/EMP.cpy");
    EXPECT_TRUE(finder.has_directory_index());
    EXPECT_EQ(finder.resolve("NOTE"), one + "/NOTE.bak");
    // The index holds full file names as well as stems, so a member given with its extension is
    // found too, in any case.
    EXPECT_EQ(finder.resolve("EMP.CPY"), one + "/EMP.cpy");
    // One entry for each spelling asked for: emp and EMP.CPY lead to the same file but are stored
    // separately.
    EXPECT_EQ(finder.resolution_cache().size(), 3U);
    // The key is the name as given, two colons and the qualifier, which is empty here.
    EXPECT_EQ(finder.resolution_cache().at("emp::"), one + "/EMP.cpy");
    // Cached: still answered after the file is gone. Not cached: the stale index entry fails.
    fs::remove(one + "/EMP.cpy");
    EXPECT_EQ(finder.resolve("emp"), one + "/EMP.cpy");
    fs::remove(one + "/GONE.cpy");
    // GONE was still there when the index was built. The entry is found, reading the file fails,
    // and the error is passed on instead of being turned into a not-found answer by a further
    // search.
    EXPECT_THROW(finder.resolve("GONE"), fs::filesystem_error);
    // A qualifier never uses the index and has its own key; an empty one shares the plain key.
    tree.write("two/PAY/EMP.cpy", "lib");
    EXPECT_EQ(finder.resolve("EMP", "PAY"), two + "/PAY/EMP.cpy");
    // The file was removed above, so this answer can only come from the entry stored under emp::
    // earlier.
    EXPECT_EQ(finder.resolve("emp", ""), one + "/EMP.cpy");
    // Files added later are found by the full search.
    tree.write("two/LATE.cpy", "x");
    // LATE is not in the index, which is not rebuilt, so a miss there must not be the final
    // answer.
    EXPECT_EQ(finder.resolve("LATE"), two + "/LATE.cpy");
    EXPECT_THROW(finder.resolve("NOWHERE"), CopybookNotFoundError);
}

TEST(Libfinder, SizeLimitOnIndexedFilesAndNoDirectories) {
    TempTree tree;
    const std::string dir = tree.dir("cpy");
    tree.write("cpy/BIG.cpy", std::string(11, 'x'));
    // Eleven bytes against a limit of 10: the size has to be checked for a file found through the
    // index too, not just in the full search.
    Libfinder finder(CopybookSearchPath{.directories = {dir}, .max_file_size = 10});
    EXPECT_THROW(finder.resolve("BIG"), CopybookSizeExceededError);
    // A refused file leaves no entry, so asking again cannot get round the limit through the
    // cache.
    EXPECT_TRUE(finder.resolution_cache().empty());
    // With no directories the index is empty and the search has nowhere to look, which ends in the
    // ordinary not-found error.
    Libfinder none(CopybookSearchPath{});
    EXPECT_THROW(none.resolve("BIG"), CopybookNotFoundError);
}

TEST(Libfinder, ContainedRealPathResolvesLinksInsideAndRefusesOthers) {
    TempTree tree;
    const std::string one = tree.dir("one");
    const std::string two = tree.dir("two");
    tree.write("two/REAL.cpy", "x");
    tree.write("SECRET.cpy", "x");
    tree.link("one/VIA.cpy", two + "/REAL.cpy");
    Libfinder finder(CopybookSearchPath{.directories = {one, two}});
    // A link from one search directory into another is accepted, and read at its target.
    EXPECT_EQ(finder.resolve("VIA"), one + "/VIA.cpy");
    // resolve keeps the path of the link, while this call gives the file behind it. Containment is
    // judged against all search directories together; against the first one alone this link would
    // be refused.
    EXPECT_EQ(finder.contained_real_path(one + "/VIA.cpy"), fs::canonical(two + "/REAL.cpy").string());
    EXPECT_THROW(finder.contained_real_path(tree.path("SECRET.cpy")), PathTraversalError);
}

TEST(AvailableCopybooks, ListingAndSuggestions) {
    TempTree tree;
    const std::string one = tree.dir("one");
    const std::string two = tree.dir("two");
    // EMPLOYEE lies in both directories and EMP under two extensions, yet each name is listed
    // once. The names come sorted, not in the order of the directories.
    for (const char* name : {"one/EMPLOYEE.cpy", "one/CUSTOMER.cpy", "two/ADDRESS.cpy", "two/EMPLOYEE.cpy",
                             "two/EMP.CBL", "one/EMP.cpy", "one/A1.cpy", "one/AB.cpy", "one/NOTES.txt"}) {
        tree.write(name, "x");
    }
    tree.dir("one/SUB.cpy");  // a directory: not listed
    // The directory that does not exist is passed over without an error.
    CopybookSearchPath config{.directories = {one, two, tree.path("missing")}, .extensions = {".cpy", ".CBL"}};
    EXPECT_EQ(get_available_copybooks(config),
              (std::vector<std::string>{"A1", "AB", "ADDRESS", "CUSTOMER", "EMP", "EMPLOYEE"}));
    // Extensions match with case significant.
    config.extensions = {".CPY"};
    // The files end in .cpy, so .CPY matches none of them, although a search for a single member
    // tries other casings of its name.
    EXPECT_TRUE(get_available_copybooks(config).empty());
    config.extensions = {""};
    // An empty extension lets any file through: the six names from above and NOTES make seven.
    EXPECT_EQ(get_available_copybooks(config).size(), 7U);  // NOTES too
    // EMP.CBL no longer counts, but EMP.cpy in the first directory still supplies the name. Its
    // score against employe is 2 * 3 / (7 + 3), and a score equal to the cutoff is accepted.
    config.extensions = {".cpy"};
    // EMP scores 6/10, exactly the cutoff.
    EXPECT_EQ(suggest_similar_copybooks("employe", config), (std::vector<std::string>{"EMPLOYEE", "EMP"}));
    EXPECT_TRUE(suggest_similar_copybooks("XYZ", config).empty());
}

}  // namespace
}  // namespace ferrowick::preprocess
