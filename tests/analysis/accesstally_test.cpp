// The I/O coverage reporter: catalog and schema searches, catalog reading, test-results intake,
// artefact generation, its JSON text and validation, and the command line (library function and
// executable). Every test runs in a fresh temporary working directory.
#include "ferrowick/analysis/accesstally.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/version.h"
#include "temp_workdir.h"

namespace ferrowick::analysis {
namespace {

namespace fs = std::filesystem;

// The nine catalog columns in order, ending in a newline so that tests can append rows directly.
// It is a plain character pointer, so it must be wrapped in `std::string` before text is added
// with `+`.
const char* const HEADER = "id,verb,file_organization,access_mode,qualifiers,status,requires_fd_clauses,ibm_reference,notes\n";

using InTempDir = testing_support::InTempWorkdir;

// Runs the action and returns the text of the exception it throws, so that a test can compare
// whole messages. Only exceptions derived from `std::exception` are caught; others pass through to
// the test framework. The type is lost here, which is why several tests repeat the call under
// `EXPECT_THROW`.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        // The text is copied into the returned string before the exception object goes away at the
        // end of the handler.
        return error.what();
    }
    // Matches none of the expected messages, so an action that wrongly succeeds makes the
    // comparison fail with a readable value.
    return "(no failure)";
}

// ---------------------------------------------------------------- searches

using AccesstallySearch = InTempDir;

TEST_F(AccesstallySearch, FirstExistingCandidateInListOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::optional<std::string> catalog;
        std::optional<std::string> schema;
    };
    // In `second_and_third` the archive paths are created first, yet the paths that stand earlier
    // in the search list win, so neither creation order nor the order of `present` plays a part.
    // The catalog and schema lists differ, so each is checked with its own expected value.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"working_directory_only",
         {"io-variation-catalog.csv", "io-coverage-schema.json"},
         "io-variation-catalog.csv",
         "io-coverage-schema.json"},
        {"first_beats_last",
         {"io-variation-catalog.csv", "specs/001-io-variation-coverage/io-variation-catalog.csv",
          "io-coverage-schema.json", "contracts/io-coverage-schema.json"},
         "specs/001-io-variation-coverage/io-variation-catalog.csv",
         "contracts/io-coverage-schema.json"},
        {"second_and_third",
         {"specs/archive/001-io-variation-coverage/io-variation-catalog.csv",
          "specs/io-variation-coverage/io-variation-catalog.csv",
          "specs/archive/001-io-variation-coverage/contracts/io-coverage-schema.json",
          "specs/001-io-variation-coverage/contracts/io-coverage-schema.json"},
         "specs/io-variation-coverage/io-variation-catalog.csv",
         "specs/001-io-variation-coverage/contracts/io-coverage-schema.json"},
        // The schema list has no "specs/io-variation-coverage" entry.
        {"schema_lacks_that_entry", {"specs/io-variation-coverage/contracts/io-coverage-schema.json"}, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one working directory, so the leftovers of the previous case are cleared
        // first. Otherwise the `specs/001-io-variation-coverage` catalog of `first_beats_last`
        // would also win in `second_and_third`. Removing a path that does not exist is no error.
        fs::remove_all("specs");
        fs::remove_all("contracts");
        fs::remove("io-variation-catalog.csv");
        fs::remove("io-coverage-schema.json");
        // The schema files get the same CSV-like text as the catalogs; the searches look at
        // existence, not at content.
        for (const std::string& path : c.present) write(path, "id\n");
        // Constructing without paths runs both searches at once, so the reporter must be created
        // after the case's files are in place.
        const Accesstally reporter;
        EXPECT_EQ(reporter.catalog_path, c.catalog) << c.name;
        EXPECT_EQ(reporter.schema_path, c.schema) << c.name;
        // Called with `true`, the search answers an absent file with an empty optional instead of
        // an exception; the `nothing` case depends on it. `NothingFoundMessages` covers the call
        // without the argument, which throws.
        EXPECT_EQ(reporter._find_catalog_path(true), c.catalog) << c.name;
        EXPECT_EQ(reporter._find_schema_path(true), c.schema) << c.name;
    }
}

TEST_F(AccesstallySearch, NothingFoundMessages) {
    // The fresh directory holds no candidate. Construction still succeeds with both paths unset;
    // the failure comes only from the explicit search, whose message lists the candidates in
    // search order.
    const Accesstally reporter;
    EXPECT_EQ(message_of([&] { reporter._find_catalog_path(); }),
              "Could not find IO variation catalog. Searched: ['specs/001-io-variation-coverage/io-variation-catalog.csv', "
              "'specs/io-variation-coverage/io-variation-catalog.csv', "
              "'specs/archive/001-io-variation-coverage/io-variation-catalog.csv', 'io-variation-catalog.csv']");
    EXPECT_EQ(message_of([&] { reporter._find_schema_path(); }),
              "Could not find coverage schema. Searched: ['contracts/io-coverage-schema.json', "
              "'specs/001-io-variation-coverage/contracts/io-coverage-schema.json', "
              "'specs/archive/001-io-variation-coverage/contracts/io-coverage-schema.json', 'io-coverage-schema.json']");
    EXPECT_THROW(reporter._find_catalog_path(), FileNotFoundError);
}

TEST_F(AccesstallySearch, GivenPathsAreKeptAndEmptyCountsAsAbsent) {
    write("io-variation-catalog.csv", HEADER);
    // Neither file exists. A given path is stored unchecked, and the catalog that lies in the
    // working directory does not replace it; a wrong path shows up only on loading.
    const Accesstally given("missing.csv", "schema.json");
    EXPECT_EQ(given.catalog_path, "missing.csv");
    EXPECT_EQ(given.schema_path, "schema.json");
    // Empty strings start the same searches as absent arguments: the catalog in the working
    // directory is found, and the schema stays unset because none was written.
    const Accesstally empty("", "");
    EXPECT_EQ(empty.catalog_path, "io-variation-catalog.csv");
    EXPECT_EQ(empty.schema_path, std::nullopt);
}

TEST_F(AccesstallySearch, ADirectoryCountsAsFoundButCannotBeRead) {
    // The search asks only whether the path exists, so a directory of that name satisfies it. The
    // error then comes from `load_catalog`, as a system error of the read.
    fs::create_directories("io-variation-catalog.csv");
    Accesstally reporter;
    EXPECT_EQ(reporter.catalog_path, "io-variation-catalog.csv");
    EXPECT_THROW(reporter.load_catalog(), std::system_error);
}

// ---------------------------------------------------------------- catalog

using AccesstallyCatalog = InTempDir;

TEST_F(AccesstallyCatalog, MissingCatalogMessagesKeepEarlierRecords) {
    Accesstally none;
    EXPECT_EQ(none.catalog_path, std::nullopt);
    // An unset path is written as `None` in the message, where a given path is quoted as it
    // stands.
    EXPECT_EQ(message_of([&] { none.load_catalog(); }), "Catalog not found: None");
    EXPECT_THROW(none.load_catalog(), FileNotFoundError);

    write("c.csv", std::string(HEADER) + "OPEN-X,OPEN,SEQUENTIAL,SEQUENTIAL,,PENDING,true,r,n\n");
    Accesstally reporter("c.csv");
    reporter.load_catalog();
    reporter.load_catalog();  // replaces, not appends
    ASSERT_EQ(reporter.variations.size(), 1U);
    // The path is a public member that `load_catalog` reads at each call, so changing it redirects
    // the next load. The failing load must leave the one record in place, which means the check
    // for the file comes before the old records are dropped.
    reporter.catalog_path = "gone.csv";
    EXPECT_EQ(message_of([&] { reporter.load_catalog(); }), "Catalog not found: gone.csv");
    EXPECT_EQ(reporter.variations.size(), 1U);
}

TEST_F(AccesstallyCatalog, RowsBecomeRecords) {
    // The quoted `INPUT, EXTEND` stays one cell despite its comma, and the blank line between the
    // rows yields no record, hence two records from three lines.
    write("c.csv", std::string(HEADER) +
                       "OPEN-INPUT,OPEN,SEQUENTIAL,SEQUENTIAL,\"INPUT, EXTEND\",PENDING,true,Ref 1,note\n"
                       "\n"
                       "READ-X, READ ,INDEXED,RANDOM,,,TRUE,,\n");
    Accesstally reporter("c.csv");
    reporter.load_catalog();
    ASSERT_EQ(reporter.variations.size(), 2U);
    EXPECT_EQ(reporter.variations[0], IoVariationCoverage("OPEN-INPUT", "OPEN", "SEQUENTIAL", "SEQUENTIAL",
                                                          "INPUT, EXTEND", "PENDING", true, "Ref 1", {}, std::nullopt,
                                                          "note"));
    // Nothing trimmed; an empty status cell stays empty.
    EXPECT_EQ(reporter.variations[1], IoVariationCoverage("READ-X", " READ ", "INDEXED", "RANDOM", "", "", true, "", {},
                                                          std::nullopt, ""));
}

TEST_F(AccesstallyCatalog, MissingColumnsShortRowsAndByteOrderMark) {
    struct Case {
        const char* name;
        std::string text;
        IoVariationCoverage expected;
    };
    // A missing status column and an empty status cell differ: without the column the record gets
    // `PENDING`, while the short row `C,WRITE` under the full header gets an empty status. With
    // the byte order mark the first column's name is no longer exactly `id`, so D is lost and the
    // id reads empty, while `verb` still matches.
    const Case cases[] = {
        {"no_status_column", "id,verb\nA,OPEN\n", {"A", "OPEN", "", "", "", "PENDING", false, "", {}, std::nullopt, ""}},
        {"columns_in_any_order_others_ignored", "extra,verb,id,notes\nx,READ,B,hi\n",
         {"B", "READ", "", "", "", "PENDING", false, "", {}, std::nullopt, "hi"}},
        {"short_row_reads_empty", std::string(HEADER) + "C,WRITE\n",
         {"C", "WRITE", "", "", "", "", false, "", {}, std::nullopt, ""}},
        {"byte_order_mark_hides_id", "\xEF\xBB\xBFid,verb\nD,OPEN\n",
         {"", "OPEN", "", "", "", "PENDING", false, "", {}, std::nullopt, ""}},
    };
    for (const Case& c : cases) {
        write("c.csv", c.text);
        Accesstally reporter("c.csv");
        reporter.load_catalog();
        ASSERT_EQ(reporter.variations.size(), 1U) << c.name;
        EXPECT_EQ(reporter.variations[0], c.expected) << c.name;
    }
}

TEST_F(AccesstallyCatalog, RequiresFdCellIsTrueOnlyForTrueInAnyCase) {
    // Case is ignored but blanks are not trimmed, so ` true` and `true ` both count as false, as
    // does everything that is not the word itself.
    const std::pair<const char*, bool> cells[] = {{"true", true}, {"TRUE", true}, {"True", true},  {" true", false},
                                                  {"1", false},   {"", false},    {"yes", false}, {"true ", false}};
    for (const auto& [cell, expected] : cells) {
        write("c.csv", std::string("id,requires_fd_clauses\nX,") + cell + "\n");
        Accesstally reporter("c.csv");
        reporter.load_catalog();
        ASSERT_EQ(reporter.variations.size(), 1U);
        EXPECT_EQ(reporter.variations[0].requires_fd, expected) << "cell '" << cell << "'";
    }
}

TEST_F(AccesstallyCatalog, HeaderOnlyGivesNoRecords) {
    write("c.csv", HEADER);
    Accesstally reporter("c.csv");
    reporter.load_catalog();
    // A catalog without rows is valid and loads as an empty list; it does not raise the error of a
    // missing catalog.
    EXPECT_TRUE(reporter.variations.empty());
}

// ---------------------------------------------------------------- test ids

TEST(AccesstallyTestIds, TestTypes) {
    // Both paths are given only to keep the constructor from searching. Nothing is opened, so the
    // files need not exist and the test needs no temporary directory.
    const Accesstally reporter("unused.csv", "unused.json");
    // The folder name must follow a forward slash, but a backslash may come after it:
    // `tests/contracts\test_io` is a contract test and `tests\contracts\test_io` is not. Contracts
    // win over integration even when the integration folder comes first in the id. Whatever fits
    // neither, the empty id included, is a unit test.
    const std::pair<const char*, const char*> cases[] = {
        {"tests/contracts/test_io::test_read", "contract"},
        {"TESTS/CONTRACTS/x", "contract"},
        {"tests/contracts\\test_io", "contract"},
        {"tests\\contracts\\test_io", "unit"},
        {"contracts/test_io", "unit"},
        {"a/integration/b /contracts/ c", "contract"},
        {"a/integration\\b", "integration"},
        {"x/unit/y", "unit"},
        {"", "unit"},
    };
    for (const auto& [id, type] : cases) EXPECT_EQ(reporter._determine_test_type(id), type) << id;
}

TEST(AccesstallyTestIds, VariationIds) {
    Accesstally reporter("unused.csv", "unused.json");
    // One id that the verb pattern could also find, one that only the catalog fallback can find,
    // and one in lower case that the fallback cannot find.
    reporter.variations.emplace_back("READ-SEQ-FIXED", "READ", "", "", "", "", false, "");
    reporter.variations.emplace_back("RSF01", "READ", "", "", "", "", false, "");
    reporter.variations.emplace_back("lower01", "READ", "", "", "", "", false, "");
    // The leftmost verb with a hyphen and letters wins, and the result is in upper case. Digits
    // and underscores end an id, so `READ-SEQ-2` gives `READ-SEQ`, and `WRITE-` alone gives
    // nothing. No word boundary is needed, so `thread-pool` yields `READ-POOL`. The pattern goes
    // before the catalog: `test_read-all then READ-SEQ-FIXED` gives `READ-ALL`. The fallback
    // searches the upper-cased test id for the catalog ids as stored, so `lower01` never matches.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"tests/contracts/test_io::test_read[read-sequential-at-end]", "READ-SEQUENTIAL-AT-END"},
        {"tests/unit/test_open-close::test_x[READ-SEQ]", "OPEN-CLOSE"},
        {"x[REWRITE-RELATIVE]", "REWRITE-RELATIVE"},
        {"x[READ-SEQ-2]", "READ-SEQ"},
        {"x[READ-SEQ_fixed]", "READ-SEQ"},
        {"x[WRITE-]", std::nullopt},
        {"test_read-all then READ-SEQ-FIXED", "READ-ALL"},
        {"thread-pool", "READ-POOL"},
        {"DISPLAY-A-B-C.more", "DISPLAY-A-B-C"},
        {"unlock-x--y", "UNLOCK-X"},
        {"case_rsf01", "RSF01"},
        {"case_lower01", std::nullopt},
        // Only ASCII letters continue an id, whatever their case.
        {"open-\xC3\xA9t\xC3\xA9", std::nullopt},
        {"close-\xC5\xBF", std::nullopt},
        {"nothing here", std::nullopt},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(reporter._extract_io_variation(id), expected) << id;

    // An empty catalog id matches everything in the fallback and is then not filed.
    reporter.variations.insert(reporter.variations.begin(),
                               IoVariationCoverage("", "READ", "", "", "", "", false, ""));
    // The result is an optional that holds an empty string, not an empty optional. The inserted
    // record stands first, so it is met before `RSF01`, which also occurs in the text.
    EXPECT_EQ(reporter._extract_io_variation("case_rsf01"), "");
}

TEST(AccesstallyTestIds, FallbackTakesTheFirstCatalogIdThatOccurs) {
    Accesstally reporter("unused.csv", "unused.json");
    for (const char* id : {"ABCD", "BC", "CDE", "X", "AAB"}) {
        reporter.variations.emplace_back(id, "READ", "", "", "", "", false, "");
    }
    // Catalog order decides, not the position or length of the match. `zbcde` contains both BC and
    // CDE and gives BC, because BC is listed earlier; `abcx` gives BC over X for the same reason.
    // `aaab` needs a match that starts at the second letter, after a partial match from the first
    // has failed.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"zabcdz", "ABCD"}, {"zbcde", "BC"}, {"zcde", "CDE"}, {"abcx", "BC"},
        {"aaab", "AAB"},    {"xcd", "X"},    {"zcd", std::nullopt},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(reporter._extract_io_variation(id), expected) << id;

    // Against a plain search, on ids and texts over a small alphabet that spells no verb.
    std::mt19937 random(7);
    // Returns a word of 0 to `max_length - 1` characters; the limit itself is never reached, and
    // it must not be zero because it is used as a divisor. The characters are already upper case,
    // so upper-casing the text changes nothing and the plain search below may use it as it is.
    const auto word = [&random](std::size_t max_length) {
        std::string text(random() % max_length, ' ');
        for (char& c : text) c = "ABC1"[random() % 4];
        return text;
    };
    reporter.variations.clear();
    // The added `A` keeps each id at one to six characters. An empty id would match every text and
    // hide the ids after it.
    for (int i = 0; i < 300; ++i) reporter.variations.emplace_back(word(6) + "A", "READ", "", "", "", "", false, "");
    for (int i = 0; i < 3000; ++i) {
        const std::string text = word(30);
        // Stays empty when no id occurs, which is certain for an empty text, and then the reporter
        // must also return an empty optional. The `break` makes the first match in catalog order
        // the expected one, even if a later id is longer or occurs further left.
        std::optional<std::string> expected;
        for (const IoVariationCoverage& variation : reporter.variations) {
            if (text.find(variation.variation_id) != std::string::npos) {
                expected = variation.variation_id;
                break;
            }
        }
        // An assertion, so the first mismatch ends the test and prints its text instead of
        // repeating the failure for up to 3000 texts.
        ASSERT_EQ(reporter._extract_io_variation(text), expected) << text;
    }
}

// ---------------------------------------------------------------- intake

using AccesstallyIntake = InTempDir;

TEST_F(AccesstallyIntake, EntriesAreFiledInFileOrder) {
    // Six entries, four of them filed. The first has both `id` and `nodeid`, and `id` wins; the
    // second has only `nodeid`. `nothing` names no variation and the entry with only a status has
    // no id at all, so both are skipped without an error.
    write("r.json", R"({"tests": [
        {"id": "tests/contracts/t::a[read-seq]", "nodeid": "ignored", "status": "passed", "duration": 1.25,
         "file": "t.py", "line_number": 42, "description": "d", "extra": 1},
        {"nodeid": "tests/integration/t::b[READ-SEQ]"},
        {"id": "tests/unit/t::c[read-seq]", "status": null, "line_number": null},
        {"id": "nothing"},
        {"status": "passed"},
        {"id": "t::open-x"}
    ], "other": 1})");
    Accesstally reporter("unused.csv");
    reporter.load_testrun_results("r.json");
    ASSERT_EQ(reporter.test_results.size(), 2U);
    // Variations stand in the order in which the results first name them, so READ-SEQ comes before
    // OPEN-X. A map sorted by key would reverse the two.
    EXPECT_EQ(reporter.test_results.entries()[0].first, "READ-SEQ");
    EXPECT_EQ(reporter.test_results.entries()[1].first, "OPEN-X");
    // A reference into the reporter's results. It may be used only until the next load, which
    // replaces them.
    const std::vector<Json>& read_seq = reporter.test_results.at("READ-SEQ");
    // The upper-case and lower-case spellings of the id in brackets are filed under one key.
    ASSERT_EQ(read_seq.size(), 3U);
    // Comparing the dumped text also pins the order of the members, which is fixed and does not
    // follow the input. `extra` is dropped, and `id` and `file` appear as `test_id` and
    // `file_path`.
    EXPECT_EQ(support::dumps(read_seq[0]),
              R"({"test_id": "tests/contracts/t::a[read-seq]", "test_type": "contract", "status": "passed", )"
              R"("duration": 1.25, "file_path": "t.py", "line_number": 42, "description": "d"})");
    EXPECT_EQ(support::dumps(read_seq[1]),
              R"({"test_id": "tests/integration/t::b[READ-SEQ]", "test_type": "integration", "status": "unknown", )"
              R"("duration": 0, "file_path": "", "line_number": null, "description": ""})");
    // An explicit null is kept, whereas a missing status becomes `unknown`, as in the entry
    // before. Neither counts as passed later on.
    EXPECT_EQ(read_seq[2]["status"], nullptr);

    // A second intake replaces the first.
    write("r2.json", R"({"tests": []})");
    reporter.load_testrun_results("r2.json");
    EXPECT_TRUE(reporter.test_results.empty());
}

TEST_F(AccesstallyIntake, SameIdTwiceGivesTwoEntriesAndNoTestsGivesNone) {
    write("r.json", R"({"tests": [{"id": "x[open-a]"}, {"id": "x[open-a]"}]})");
    write("none.json", R"({"count": 3})");
    Accesstally reporter("unused.csv");
    reporter.load_testrun_results("r.json");
    // Results are not merged by test id, so a test reported twice counts as two tests.
    EXPECT_EQ(reporter.test_results.at("OPEN-A").size(), 2U);
    // An object without `tests` is accepted as an empty run, and it still replaces the earlier
    // results.
    reporter.load_testrun_results("none.json");
    EXPECT_TRUE(reporter.test_results.empty());
}

TEST_F(AccesstallyIntake, CatalogIdsFileTestsThePatternMisses) {
    write("c.csv", "id\nRSF01\nrsf02\n");
    write("r.json", R"({"tests": [{"id": "t::case_rsf01"}, {"id": "t::case_rsf02"}, {"id": "t::read-x_rsf01"}]})");
    Accesstally reporter("c.csv");
    // The catalog must be loaded before the results: the fallback compares with the loaded
    // records, and without them `case_rsf01` would not be filed.
    reporter.load_catalog();
    reporter.load_testrun_results("r.json");
    // `case_rsf02` is filed nowhere, because the catalog id `rsf02` is in lower case and the
    // searched text in upper case. `read-x_rsf01` goes to READ-X, since the pattern is tried
    // before the catalog; RSF01 therefore has one test, not two.
    ASSERT_EQ(reporter.test_results.size(), 2U);
    EXPECT_EQ(reporter.test_results.at("RSF01").size(), 1U);
    EXPECT_EQ(reporter.test_results.at("READ-X").size(), 1U);
}

TEST_F(AccesstallyIntake, BadFilesFailAndLeaveTheResults) {
    write("good.json", R"({"tests": [{"id": "x[open-a]"}]})");
    write("list.json", "[1, 2]");
    write("bad.json", "{\"tests\": [");
    write("not_array.json", R"({"tests": {"id": "x"}})");
    fs::create_directories("dir.json");
    Accesstally reporter("unused.csv");
    // Gives the reporter one result, so that the size check further down can show that the failed
    // loads did not clear it.
    reporter.load_testrun_results("good.json");
    EXPECT_EQ(message_of([&] { reporter.load_testrun_results("missing.json"); }),
              "Testrun results not found: missing.json");
    EXPECT_THROW(reporter.load_testrun_results("missing.json"), FileNotFoundError);
    EXPECT_EQ(message_of([&] { reporter.load_testrun_results("list.json"); }),
              "list.json does not contain a testrun-results JSON object");
    EXPECT_THROW(reporter.load_testrun_results("list.json"), ValueError);
    // Broken JSON syntax raises the parser's own error type, while well-formed JSON of the wrong
    // shape raises `ValueError`.
    EXPECT_THROW(reporter.load_testrun_results("bad.json"), support::JsonError);
    EXPECT_THROW(reporter.load_testrun_results("dir.json"), std::system_error);
    EXPECT_EQ(reporter.test_results.size(), 1U);
    // This load comes after the size check, so only its exception is pinned down, not what it
    // leaves in the results.
    EXPECT_THROW(reporter.load_testrun_results("not_array.json"), ValueError);
}

TEST_F(AccesstallyIntake, BadElementStopsAfterEarlierEntries) {
    write("r.json", R"({"tests": [{"id": "x[open-a]"}, 5, {"id": "x[open-b]"}]})");
    write("id.json", R"({"tests": [{"id": "x[open-a]"}, {"id": 7}]})");
    Accesstally reporter("unused.csv");
    // The list is filed element by element: `x[open-a]` is already stored when the number 5 stops
    // the load, and `x[open-b]` is not reached. A failure inside the list thus leaves a partial
    // result, unlike a file that cannot be read or parsed.
    EXPECT_THROW(reporter.load_testrun_results("r.json"), ValueError);
    EXPECT_EQ(reporter.test_results.size(), 1U);
    // An id that is present but not text is an error, whereas a missing id only skips the entry.
    EXPECT_THROW(reporter.load_testrun_results("id.json"), ValueError);
    EXPECT_EQ(reporter.test_results.size(), 1U);
}

// ---------------------------------------------------------------- generation

TEST(AccesstallyNumbers, CoveragePercentRoundsTheExactValueTiesToEven) {
    struct Case {
        std::int64_t covered;
        std::int64_t total;
        double percent;
    };
    // Two decimals, ties to the even digit: 1/800 is exactly 0.125 percent and gives 0.12, while
    // 3/800 is exactly 0.375 and gives 0.38. 1/1600 is 0.0625, which is no tie and rounds down to
    // 0.06. A total of zero gives 0.0 instead of a division by zero.
    const Case cases[] = {{1, 8, 12.5},  {1, 3, 33.33},   {2, 3, 66.67}, {1, 800, 0.12}, {3, 3, 100.0},
                          {0, 5, 0.0},   {0, 0, 0.0},     {7, 10, 70.0}, {1, 6, 16.67},  {5, 8, 62.5},
                          {1, 400, 0.25}, {3, 800, 0.38}, {1, 1600, 0.06}};
    for (const Case& c : cases) {
        EXPECT_EQ(coverage_percent(c.covered, c.total), c.percent) << c.covered << "/" << c.total;
    }
}

TEST(AccesstallyNumbers, TimestampForm) {
    // The fraction has either six digits or is left out with its point, which happens when the
    // microseconds are zero. That is why the loop also rejects a stamp that ends in `.000000Z`.
    const support::Regex form(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z$)");
    for (int i = 0; i < 20; ++i) {
        const std::string stamp = utc_timestamp();
        EXPECT_TRUE(form.search(stamp)) << stamp;
        EXPECT_FALSE(stamp.ends_with(".000000Z")) << stamp;
    }
}

using AccesstallyGenerate = InTempDir;

TEST_F(AccesstallyGenerate, StatusDecisionsCountsAndSummary) {
    write("c.csv", std::string(HEADER) +
                       "OPEN-A,OPEN,,,,PENDING,true,,\n"      // all passed: covered
                       "READ-B,READ,,,,covered,false,,\n"     // one failed: partial
                       "READ-C,READ,,,,covered,false,,\n"     // no tests: gap, whatever the catalog says
                       "WRITE-D,WRITE,,,, Unsupported ,,,\n"  // unsupported, tests listed
                       "OPEN-E,OPEN,,,,,,,\n"                 // a test without status: partial
                       "READ-F,READ,,,,gap,,,\n");            // status "Passed" is not "passed"
    // `close-z` has no catalog row, so its passing test adds no variation and no count. The two
    // results for `t[read-b]` share one id but disagree, which makes READ-B partial.
    write("r.json", R"({"tests": [
        {"id": "t[open-a]", "status": "passed"}, {"id": "t2[open-a]", "status": "passed"},
        {"id": "t[read-b]", "status": "passed"}, {"id": "t[read-b]", "status": "failed"},
        {"id": "t[write-d]", "status": "passed"},
        {"id": "t[open-e]"},
        {"id": "t[read-f]", "status": "Passed"},
        {"id": "t[close-z]", "status": "passed"}]})");
    Accesstally reporter("c.csv", "schema.json");
    // Both loads must come before `generate_artifact`, which joins the catalog records with the
    // filed results by variation id.
    reporter.load_catalog();
    reporter.load_testrun_results("r.json");
    const IoCoverageArtifact artifact = reporter.generate_artifact();
    const std::pair<const char*, const char*> expected[] = {{"OPEN-A", "covered"}, {"READ-B", "partial"},
                                                            {"READ-C", "gap"},     {"WRITE-D", "unsupported"},
                                                            {"OPEN-E", "partial"}, {"READ-F", "partial"}};
    // Variations come out in catalog order, which the loop relies on when it pairs them with the
    // expected statuses by index.
    ASSERT_EQ(artifact.variations.size(), 6U);
    for (std::size_t i = 0; i < 6; ++i) {
        const Json& variation = artifact.variations[i];
        EXPECT_EQ(variation["id"], expected[i].first);
        EXPECT_EQ(variation["status"], expected[i].second) << expected[i].first;
        // Only covered and partial variations get a time. WRITE-D has a passing test but stays
        // without one, because its unsupported status comes from the catalog and is decided ahead
        // of the tests.
        const bool tested = variation["status"] == "covered" || variation["status"] == "partial";
        EXPECT_EQ(variation["last_tested"].is_string(), tested) << expected[i].first;
    }
    EXPECT_EQ(artifact.variations[3]["tests"].size(), 1U);
    EXPECT_EQ(artifact.variations[2]["tests"], Json::array());
    EXPECT_EQ(artifact.total_variations, 6);
    EXPECT_EQ(artifact.covered_variations, 1);
    EXPECT_EQ(artifact.partial_variations, 3);
    EXPECT_EQ(artifact.gap_variations, 1);
    EXPECT_EQ(artifact.unsupported_variations, 1);
    // One covered variation of six is 16.666... percent, rounded to 16.67. Partial variations earn
    // nothing, and unsupported ones stay in the total.
    EXPECT_EQ(artifact.coverage_percent, 16.67);
    // The summary counts variations per verb, whatever their status. Its sum, here 2 + 3 + 1, must
    // equal the total of 6, or the validation below would report a mismatch.
    EXPECT_EQ(support::dumps(artifact.to_dict()["summary"]), R"({"OPEN": 2, "READ": 3, "WRITE": 1})");
    EXPECT_EQ(support::dumps(artifact.metadata),
              R"({"catalog_path": "c.csv", "schema_path": "schema.json", "generator": "Accesstally"})");
    EXPECT_EQ(artifact.parser_version, ferrowick::version());
    EXPECT_EQ(reporter._get_parser_version(), ferrowick::version());
    EXPECT_TRUE(artifact.generated_at.ends_with("Z"));
    // The artefact's time is taken no later than those of its variations. Text comparison works
    // because the stamps run from year to second in fixed widths.
    EXPECT_LE(artifact.generated_at, artifact.variations[0]["last_tested"].get<std::string>());
    EXPECT_TRUE(reporter.validate_artifact(artifact).empty());
}

TEST_F(AccesstallyGenerate, ExactJsonText) {
    // An empty catalog: empty containers written [] and {}, null metadata paths.
    Accesstally empty(std::nullopt, std::nullopt);
    IoCoverageArtifact none = empty.generate_artifact();
    // The clock value is replaced with a fixed one so that the whole text can be compared.
    none.generated_at = "2026-01-02T03:04:05Z";
    // Pins the two-space indent, the member order and the missing newline at the end. The zero
    // percentage is written `0.0`, so it stays a floating-point number in the text.
    EXPECT_EQ(artifact_json_text(none),
              "{\n  \"version\": \"1.0.0\",\n  \"generated_at\": \"2026-01-02T03:04:05Z\",\n  \"parser_version\": \"" +
                  ferrowick::version() +
                  "\",\n  \"total_variations\": 0,\n  \"covered_variations\": 0,\n  \"partial_variations\": 0,\n"
                  "  \"gap_variations\": 0,\n  \"unsupported_variations\": 0,\n  \"coverage_percent\": 0.0,\n"
                  "  \"variations\": [],\n  \"summary\": {},\n  \"metadata\": {\n    \"catalog_path\": null,\n"
                  "    \"schema_path\": null,\n    \"generator\": \"Accesstally\"\n  }\n}");
    EXPECT_TRUE(empty.validate_artifact(none).empty());

    // One variation with text that needs escapes, a double and an empty test list.
    IoCoverageArtifact one;
    // Built by hand rather than generated, with a total and a summary that agree. The generation
    // time and parser version keep their defaults and are written as empty strings.
    one.total_variations = 1;
    one.coverage_percent = 33.33;
    one.variations.push_back(IoVariationCoverage("R\xC3\xA9-\xF0\x9F\x98\x80", "READ", "a/b", "\"q\"\\", "t\tn\n\x01\x7F",
                                                 "gap", false, "", {}, std::nullopt, std::nullopt)
                                 .to_dict());
    one.summary["READ"] = 1;
    one.metadata = Json::object();
    EXPECT_EQ(artifact_json_text(one),
              "{\n  \"version\": \"1.0.0\",\n  \"generated_at\": \"\",\n  \"parser_version\": \"\",\n"
              "  \"total_variations\": 1,\n  \"covered_variations\": 0,\n  \"partial_variations\": 0,\n"
              "  \"gap_variations\": 0,\n  \"unsupported_variations\": 0,\n  \"coverage_percent\": 33.33,\n"
              "  \"variations\": [\n    {\n      \"id\": \"R\\u00e9-\\ud83d\\ude00\",\n      \"verb\": \"READ\",\n"
              "      \"organization\": \"a/b\",\n      \"access_mode\": \"\\\"q\\\"\\\\\",\n"
              "      \"qualifiers\": \"t\\tn\\n\\u0001\\u007f\",\n      \"status\": \"gap\",\n"
              "      \"requires_fd\": false,\n      \"ibm_reference\": \"\",\n      \"tests\": [],\n"
              "      \"last_tested\": null,\n      \"notes\": null\n    }\n  ],\n  \"summary\": {\n"
              "    \"READ\": 1\n  },\n  \"metadata\": {}\n}");
}

TEST_F(AccesstallyGenerate, SaveCreatesDirectoriesAndReplacesWhole) {
    const Accesstally reporter("unused.csv");
    IoCoverageArtifact artifact;
    // Both missing levels, `reports` and `new`, are created on the way.
    reporter.save_artifact(artifact, "reports/new/io-coverage.json");
    EXPECT_TRUE(fs::is_directory("reports/new"));
    EXPECT_EQ(read("reports/new/io-coverage.json"), artifact_json_text(artifact));
    // A bare name has no directory part, so there is nothing to create and the save must not fail
    // over an empty path.
    reporter.save_artifact(artifact, "bare.json");
    EXPECT_EQ(read("bare.json"), artifact_json_text(artifact));
    // Counting the entries shows that neither save left a temporary file in the working directory.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);  // reports, bare.json

    // A directory part that is an ordinary file is not created again: the write fails.
    write("plain", "x");
    EXPECT_THROW(reporter.save_artifact(artifact, "plain/io.json"), std::system_error);
    // A failing replacement leaves the old file whole and no temporary file behind.
    fs::create_directories("out/io.json");
    write("out/io.json/keep", "old");
    EXPECT_THROW(reporter.save_artifact(artifact, "out/io.json"), std::system_error);
    EXPECT_EQ(read("out/io.json/keep"), "old");
    // The one entry is the `io.json` directory; a temporary file left beside it would raise the
    // count to two.
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- validation

TEST(AccesstallyValidate, Messages) {
    const Accesstally reporter("unused.csv", "unused.json");
    // The common tail of the invalid-status messages, which lists the allowed values in lower
    // case; `COVERED` is therefore rejected.
    const std::string must_be = ". Must be one of: ['covered', 'partial', 'gap', 'unsupported']";
    struct Case {
        const char* name;
        Json data;  // members of the artefact
        std::vector<std::string> messages;
    };
    // Messages are collected, not cut off at the first, and their order is part of the
    // expectation. `valid_empty` passes although its generation time is empty, so the check for
    // the final Z applies only to a non-empty time. The count check compares the summary's sum
    // with `total_variations` and ignores the length of the `variations` list, so the cases with
    // variations and no totals get no mismatch message.
    const Case cases[] = {
        {"valid_empty", Json::object(), {}},
        {"offset_time", {{"generated_at", "2026-01-01T00:00:00+00:00"}}, {"generated_at should end with 'Z' (ISO 8601 UTC)"}},
        {"percent_100_valid", {{"coverage_percent", 100.0}}, {}},
        {"percent_above", {{"coverage_percent", 100.01}}, {"coverage_percent must be between 0 and 100"}},
        {"percent_below", {{"coverage_percent", -0.5}}, {"coverage_percent must be between 0 and 100"}},
        {"negative_total_and_percent",
         {{"total_variations", -1}, {"coverage_percent", 120}},
         {"total_variations cannot be negative", "coverage_percent must be between 0 and 100",
          "Summary count (0) does not match total_variations (-1)"}},
        {"summary_mismatch",
         {{"total_variations", 6}, {"summary", {{"OPEN", 2}, {"READ", 3}}}},
         {"Summary count (5) does not match total_variations (6)"}},
        {"no_id_no_verb",
         {{"variations", {{{"status", "gap"}}}}},
         {"Variation missing required 'id' field", "Variation unknown missing 'verb'"}},
        {"empty_id",
         {{"variations", {{{"id", ""}, {"verb", ""}, {"status", "gap"}}}}},
         {"Variation missing required 'id' field", "Variation  missing 'verb'"}},
        {"null_id_all_three",
         {{"variations", {{{"id", nullptr}, {"verb", 0}}}}},
         {"Variation missing required 'id' field", "Variation None missing 'verb'",
          "Variation None has invalid status: None" + must_be}},
        {"upper_status",
         {{"variations", {{{"id", "READ-SEQUENTIAL"}, {"verb", "READ"}, {"status", "COVERED"}}}}},
         {"Variation READ-SEQUENTIAL has invalid status: COVERED" + must_be}},
        {"odd_values",
         {{"variations", {{{"id", 1.5}, {"verb", "READ"}, {"status", true}},
                          {{"id", Json::array({"a", 1})}, {"verb", false}, {"status", "gap"}}}}},
         {"Variation 1.5 has invalid status: True" + must_be, "Variation ['a', 1] missing 'verb'"}},
    };
    for (const Case& c : cases) {
        // Going through `from_dict` allows contents that a generated artefact would not have;
        // members that are not given keep their defaults.
        const IoCoverageArtifact artifact = IoCoverageArtifact::from_dict(c.data);
        EXPECT_EQ(reporter.validate_artifact(artifact), c.messages) << c.name;
    }
}

TEST(AccesstallyValidate, FromDictNamesBadMembers) {
    struct Case {
        Json data;
        const char* message;
    };
    // Each case has a single fault, so the message does not depend on the order of the checks.
    // Integers are strict: 1.0 is refused for a count, although `coverage_percent` accepts the
    // integer 120 in the test above.
    const Case cases[] = {
        {{{"total", 1}}, "IoCoverageArtifact has no field 'total'"},
        {{{"total_variations", "1"}}, "IoCoverageArtifact field 'total_variations' must hold a 64-bit integer"},
        {{{"total_variations", 1.0}}, "IoCoverageArtifact field 'total_variations' must hold a 64-bit integer"},
        {{{"generated_at", nullptr}}, "IoCoverageArtifact field 'generated_at' must hold text"},
        {{{"variations", {1}}}, "IoCoverageArtifact field 'variations' must hold a list of objects"},
        {{{"summary", {{"OPEN", "x"}}}}, "IoCoverageArtifact field 'summary' must hold an object of integers"},
        {{{"metadata", Json::array()}}, "IoCoverageArtifact field 'metadata' must hold an object"},
        {{{"coverage_percent", "12"}}, "IoCoverageArtifact field 'coverage_percent' must hold a number"},
        {Json::array(), "IoCoverageArtifact needs a JSON object, not array"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message_of([&] { IoCoverageArtifact::from_dict(c.data); }), c.message) << support::dumps(c.data);
    }
}

// ---------------------------------------------------------------- the whole report

using AccesstallyReport = InTempDir;

// Ten variations: seven covered, one partial, two gaps.
void write_ten(const std::function<void(const fs::path&, const std::string&)>& write_file) {
    std::string catalog = HEADER;
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        // The ids run from READ-VA to READ-VJ. Letters are needed because a digit ends an id in a
        // test name: `READ-V1` would be read as `READ-V`, and the tests would miss their rows.
        ids.push_back("READ-V" + std::string(1, static_cast<char>('A' + i)));
        catalog += ids.back() + ",READ,SEQUENTIAL,SEQUENTIAL,,PENDING,true,,\n";
    }
    write_file("io-variation-catalog.csv", catalog);
    Json tests = Json::array();
    // Only the first eight ids get a test, and the one at index 7 fails. That leaves seven
    // covered, one partial and, for the last two ids, gaps.
    for (int i = 0; i < 8; ++i) {
        tests.push_back({{"id", "tests/unit/t::x[" + ids[static_cast<std::size_t>(i)] + "]"},
                         {"status", i == 7 ? "failed" : "passed"}});
    }
    write_file("results.json", support::dumps(Json{{"tests", tests}}));
}

TEST_F(AccesstallyReport, ResultMapAndFile) {
    write_ten(write);
    // Must follow `write_ten`, because the constructor looks for the catalog in the working
    // directory and would otherwise leave the path unset.
    Accesstally reporter;
    // One call loads the catalog and the results, generates, validates and saves, creating the
    // `out` directory as well.
    const Json result = reporter.generate_report("results.json", "out/io.json");
    EXPECT_EQ(support::dumps(result),
              R"({"success": true, "output_path": "out/io.json", "coverage_percent": 70.0, "covered_variations": 7, )"
              R"("total_variations": 10, "gap_variations": 2, "validation_errors": []})");
    const Json saved = support::loads(read("out/io.json"));
    // The result map has no partial count, so it is read back from the saved file: 10 - 7 - 2 = 1.
    EXPECT_EQ(saved["partial_variations"], 1);
    EXPECT_EQ(saved["metadata"]["catalog_path"], "io-variation-catalog.csv");
}

TEST_F(AccesstallyReport, InvalidArtefactIsStillWritten) {
    // An empty id fails validation; the file is written all the same.
    write("c.csv", std::string(HEADER) + ",OPEN,,,,,,,\n");
    write("r.json", R"({"tests": []})");
    Accesstally reporter("c.csv");
    // Validation errors are returned in the map and not thrown, so callers have to look at
    // `success`; the existence of the output file does not prove that the artefact is valid.
    const Json result = reporter.generate_report("r.json", "io.json");
    EXPECT_EQ(result["success"], false);
    EXPECT_EQ(result["validation_errors"], Json::array({"Variation missing required 'id' field"}));
    EXPECT_TRUE(fs::exists("io.json"));
}

TEST_F(AccesstallyReport, LoadFailuresWriteNothing) {
    write("r.json", R"({"tests": []})");
    Accesstally missing("nope.csv");
    // The results file exists, so the catalog is the only thing that can fail here.
    EXPECT_EQ(message_of([&] { missing.generate_report("r.json", "io.json"); }), "Catalog not found: nope.csv");
    write("c.csv", HEADER);
    Accesstally reporter("c.csv");
    EXPECT_THROW(reporter.generate_report("gone.json", "io.json"), FileNotFoundError);
    // Covers both failing calls, since they name the same output path. Everything is loaded before
    // the first write.
    EXPECT_FALSE(fs::exists("io.json"));
}

// ---------------------------------------------------------------- the command line

struct CliRun {
    // The exit status as `main` returns it, with the two output streams kept apart so that tests
    // can tell reports from complaints.
    int status;
    std::string out;
    std::string err;
};

// Calls the command line's library function in this process. Exceptions are not caught, so tests
// see them as a C++ caller would; the executable turns them into a message and a status instead.
// The arguments are taken by value because the program name has to be put in front, where
// `argv[0]` stands.
CliRun run_main(std::vector<const char*> args) {
    args.insert(args.begin(), "accesstally");
    std::ostringstream out;
    std::ostringstream err;
    // The array has no null entry behind the last argument, so the count alone marks its end.
    const int status = accesstally::main(static_cast<int>(args.size()), args.data(), out, err);
    return {status, out.str(), err.str()};
}

using AccesstallyMain = InTempDir;

TEST_F(AccesstallyMain, GenerateThenValidate) {
    write_ten(write);
    // Without `--catalog` the catalog is found in the working directory, and without `--output`
    // the report goes to `io-coverage.json`.
    const CliRun generated = run_main({"--testrun-results", "results.json"});
    EXPECT_EQ(generated.status, 0);
    EXPECT_EQ(generated.out, "Coverage report generated: io-coverage.json\nCoverage: 70.0%\n  Covered: 7/10\n  Gaps: 2\n");
    EXPECT_EQ(generated.err, "");
    // Reads the artefact the first run left under the default name, so the two runs must stay in
    // this order. `--testrun-results` is required even here, but its file is not opened:
    // `unused.json` does not exist.
    const CliRun valid = run_main({"--validate-only", "--testrun-results", "unused.json"});
    EXPECT_EQ(valid.status, 0);
    EXPECT_EQ(valid.out, "Artifact is valid!\n");
}

TEST_F(AccesstallyMain, GenerateFailures) {
    write("c.csv", std::string(HEADER) + ",OPEN,,,,,,,\n");
    write("r.json", R"({"tests": []})");
    const CliRun invalid = run_main({"--testrun-results", "r.json", "--catalog", "c.csv", "--output", "o.json"});
    // An invalid artefact gives status 1 with the errors on standard output, and the output file
    // is written all the same.
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(invalid.out, "Report generation failed:\n  - Variation missing required 'id' field\n");
    EXPECT_TRUE(fs::exists("o.json"));
    // Failures on the way reach the caller; nothing is printed or written.
    EXPECT_EQ(message_of([] { run_main({"--testrun-results", "r.json", "--catalog", "gone.csv", "--output", "p.json"}); }),
              "Catalog not found: gone.csv");
    // A JSON syntax error names its file.
    write("broken.json", R"({"tests": [)");
    // Searching backwards from position 0 can match only at the very start, so the result 0 means
    // that the message begins with the file name. The rest is the parser's own wording and is left
    // open.
    EXPECT_EQ(message_of([] { run_main({"--testrun-results", "broken.json", "--catalog", "c.csv"}); })
                  .rfind("broken.json: ", 0),
              0u);
    // Without --catalog and nothing found, the command line names the missing option.
    const CliRun uncatalogued = run_main({"--testrun-results", "r.json", "--output", "p.json"});
    EXPECT_EQ(uncatalogued.status, 1);
    EXPECT_EQ(uncatalogued.out, "");
    EXPECT_EQ(uncatalogued.err,
              "Catalog not found: the option --catalog is missing, and no catalog is where the reporter looks\n");
    EXPECT_FALSE(fs::exists("p.json"));
}

TEST_F(AccesstallyMain, ValidateOnlyOutcomes) {
    write("bad.json", R"({"total_variations": -1, "coverage_percent": 120})");
    write("alien.json", R"({"total_variations": 0, "colour": "red"})");
    write("list.json", "[]");
    const CliRun missing = run_main({"--testrun-results", "r.json", "--validate-only"});
    EXPECT_EQ(missing.status, 1);
    // The missing artefact is reported on standard output with status 1 and does not raise an
    // exception; without `--output` the default name is looked up.
    EXPECT_EQ(missing.out, "Error: Artifact not found: io-coverage.json\n");
    const CliRun missing_named = run_main({"--validate-only", "--output", "x/none.json", "--testrun-results", "r.json"});
    EXPECT_EQ(missing_named.out, "Error: Artifact not found: x/none.json\n");
    // Validation does not read a catalog, even a missing one.
    const CliRun bad = run_main({"--testrun-results", "r", "--validate-only", "--output", "bad.json", "--catalog", "gone.csv"});
    // The artefact can be read but breaks the rules, so its errors are listed and counted. The
    // third one follows from the first: an empty summary adds up to 0, not to -1.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out,
              "Validation errors (3):\n  - total_variations cannot be negative\n"
              "  - coverage_percent must be between 0 and 100\n"
              "  - Summary count (0) does not match total_variations (-1)\n");
    // An unknown member stops the reading of the artefact and reaches the caller as an exception,
    // so it never appears in a list of validation errors.
    EXPECT_EQ(message_of([] { run_main({"--testrun-results", "r", "--validate-only", "--output", "alien.json"}); }),
              "IoCoverageArtifact has no field 'colour'");
    EXPECT_THROW(run_main({"--testrun-results", "r", "--validate-only", "--output", "list.json"}), TypeError);
    write("broken.json", "{\"total_variations\": ");
    fs::create_directories("dir.json");
    EXPECT_THROW(run_main({"--testrun-results", "r", "--validate-only", "--output", "broken.json"}), support::JsonError);
    EXPECT_THROW(run_main({"--testrun-results", "r", "--validate-only", "--output", "dir.json"}), std::system_error);
}

TEST_F(AccesstallyMain, HelpAndUsageErrors) {
    for (const char* help : {"-h", "--help"}) {
        const CliRun shown = run_main({help});
        // Help succeeds without the otherwise required `--testrun-results` and goes to standard
        // output, while the usage errors below go to the error stream with status 2.
        EXPECT_EQ(shown.status, 0) << help;
        for (const char* text : {"Generate IO coverage reports for Ferrowick", "Path to testrun results JSON file",
                                 "Output path for coverage artifact (default: io-coverage.json)",
                                 "Path to IO variation catalog CSV", "Only validate existing artifact, do not generate",
                                 "--testrun-results", "--validate-only"}) {
            EXPECT_NE(shown.out.find(text), std::string::npos) << help << ": " << text;
        }
    }
    // `--validate-only` alone fails because the results option is still missing. The third and
    // last rows fail differently: one lacks the required option, the other lacks the value of an
    // option it names.
    const std::vector<std::vector<const char*>> usage_errors = {
        {},
        {"--validate-only"},
        {"--output", "o.json"},
        {"--testrun-results"},
        {"--testrun-results", "r.json", "--unknown"},
        {"--testrun-results", "r.json", "stray"},
        {"--testrun-results", "r.json", "--catalog"},
    };
    for (const auto& args : usage_errors) {
        const CliRun failed = run_main(args);
        const std::string shown = args.empty() ? "(none)" : args.back();
        EXPECT_EQ(failed.status, 2) << shown;
        EXPECT_EQ(failed.out, "") << shown;
        EXPECT_TRUE(failed.err.starts_with("Usage: accesstally --testrun-results")) << shown << ": " << failed.err;
        EXPECT_NE(failed.err.find("accesstally: error: "), std::string::npos) << shown;
    }
    // The default output must not exist after any of the rejected command lines, so they are
    // refused before work starts.
    EXPECT_FALSE(fs::exists("io-coverage.json"));
}

// The installed executable: statuses, and an escaping failure as its message on standard error.
TEST_F(AccesstallyMain, Executable) {
    write_ten(write);
    const auto run = [](const std::string& args) {
        // The shell runs in the test's temporary directory, so relative paths and both output
        // files land there. Each run overwrites `out.txt` and `err.txt`, which therefore have to
        // be read before the next run.
        const std::string command = std::string(FERROWICK_ACCESSTALLY_PATH) + " " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        // `std::system` returns a wait status, not the exit code, so it has to be unpacked. A
        // program ended by a signal gives -1, which matches none of the expected codes.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(run("--testrun-results results.json"), 0);
    EXPECT_EQ(read("out.txt"), "Coverage report generated: io-coverage.json\nCoverage: 70.0%\n  Covered: 7/10\n  Gaps: 2\n");
    // Depends on the `io-coverage.json` that the run before it wrote; the results file named here
    // is not read.
    EXPECT_EQ(run("--validate-only --testrun-results x"), 0);
    EXPECT_EQ(read("out.txt"), "Artifact is valid!\n");
    // The same failure escapes `accesstally::main` as an exception; here it must arrive as status
    // 1 with the bare message and a newline on standard error, and with standard output empty.
    EXPECT_EQ(run("--testrun-results results.json --catalog missing.csv"), 1);
    EXPECT_EQ(read("out.txt"), "");
    EXPECT_EQ(read("err.txt"), "Catalog not found: missing.csv\n");
    EXPECT_EQ(run("--bogus"), 2);
    EXPECT_NE(read("err.txt").find("Usage: "), std::string::npos);
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(read("out.txt").find("Generate IO coverage reports for Ferrowick"), std::string::npos);
}

}  // namespace
}  // namespace ferrowick::analysis
