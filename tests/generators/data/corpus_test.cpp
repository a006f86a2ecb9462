// Every NIST program: its layout index and touchpoint inventory build without an exception, and
// every value the factory makes for every field of every record, with a fixed seed, fits the
// data item's PICTURE as the PICTURE analysis reads it (skipped when the corpus is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ferrowick/analysis/edgeledger.h"
#include "generators/data/cellfit.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::data {
namespace {

using testing::cellfit::items_by_qualified_name;
using testing::cellfit::numeric_misfit;

// Chains the layout index, the inventory analysis and the value factory over one program at a
// time. A failed EXPECT lets the run go on and collect further misfits, while a failed ASSERT ends
// the whole test at that program.
TEST(DataCorpus, EveryNistProgramIndexesInventoriesAndGetsFittingValues) {
    const std::filesystem::path directory = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    if (!std::filesystem::is_directory(directory)) GTEST_SKIP() << directory << " not present";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().extension() == ".CBL") files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes the first failure the same from
    // run to run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::size_t indexed = 0, cells = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<StoragemapIndex> index;
        // Only StoragemapError passes a file over. Another exception leaves the loop and fails the
        // test.
        try {
            index = StoragemapIndex::from_file(file);
        } catch (const StoragemapError&) {
            continue;  // a file without a program
        }
        ++indexed;
        ASSERT_NO_THROW((void)analysis::EdgeledgerAnalyzer().analyze(*index->ast, *index));
        // A new generator with the same seed for each file keeps a program's values independent of
        // the files before it, so a failure repeats when the corpus grows.
        support::Rng rng(20261231);
        DataGeneratorOptions options;
        ValueFactory factory(rng, options);
        for (const char* section : {"file", "working_storage", "local_storage", "linkage"}) {
            for (const auto& record : index->section_records(section)) {
                const auto items = items_by_qualified_name(*record);
                for (const auto& field : index->fields_of(*record)) {
                    auto found = items.find(field.spec.qualified_name);
                    // Two items of one qualified name leave open which PICTURE the value was made
                    // for, so just names with a single item are checked.
                    if (found == items.end() || found->second.size() != 1) continue;
                    const models::CobolDataItem& item = *found->second.front();
                    for (std::int64_t row = 0; row < 3; ++row) {
                        const std::string cell = factory.value_for(field.spec, row);
                        ++cells;
                        const auto category = field.spec.category;
                        // A float has no PICTURE to measure against; its cell is still counted
                        // above.
                        if (category == FieldCategory::FLOAT) continue;
                        if (category == FieldCategory::NUMERIC || category == FieldCategory::NUMERIC_EDITED) {
                            ASSERT_NE(item.picture_clause, nullptr);
                            EXPECT_EQ(numeric_misfit(cell, *item.picture_clause), "")
                                << field.spec.qualified_name << " PIC " << item.picture_clause->pattern << ": " << cell;
                        } else if (field.spec.size > 0) {
                            // Counts code points, not bytes: a non-ASCII character takes several
                            // bytes in UTF-8 but one position of the field.
                            EXPECT_LE(support::code_point_count(cell), static_cast<std::size_t>(field.spec.size))
                                << field.spec.qualified_name << ": " << cell;
                        }
                    }
                }
            }
        }
    }
    // Integer division rounds the bound down: of 15 files at least 13 must be indexed. With the
    // cell count below, this keeps the test from passing when hardly anything was checked.
    EXPECT_GE(indexed, files.size() * 9 / 10);
    EXPECT_GT(cells, 0u);
}

}  // namespace
}  // namespace ferrowick::generators::data
