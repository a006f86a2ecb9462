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
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::data {
namespace {

// The data items of a record by the qualified name the layout gives them.
std::map<std::string, std::vector<const models::CobolDataItem*>> items_by_qualified_name(const models::CobolDataItem& record) {
    std::map<std::string, std::vector<const models::CobolDataItem*>> out;
    std::vector<std::pair<const models::CobolDataItem*, std::string>> stack{{&record, record.name}};
    while (!stack.empty()) {
        auto [item, name] = stack.back();
        stack.pop_back();
        out[name].push_back(item);
        for (const auto& child : item->data_children()) stack.emplace_back(child.get(), name + "." + child->name);
    }
    return out;
}

bool is_number_text(std::string_view text) {
    auto d = support::Decimal::from_text(text);
    return d && d->is_finite();
}

// Whether the program declares a value for the item that is no number.
bool declares_text_value(const models::CobolDataItem& item) {
    if (item.value_clause) {
        std::string literal = detail::layout::strip_literal_quotes(*item.value_clause);
        const auto& figuratives = detail::values::figurative_constants();
        auto it = figuratives.find(support::upper(literal));
        bool generated = it != figuratives.end() && it->second.empty();
        if (!generated && !support::strip_view(literal).empty() && !is_number_text(it != figuratives.end() ? it->second : literal))
            return true;
    }
    for (const auto& condition : item.condition_names())
        for (const std::string& value : condition->values)
            for (const std::string& bound : detail::layout::condition_value_bounds(value))
                if (!is_number_text(bound)) return true;
    return false;
}

// Why the numeric cell does not fit the PICTURE, or "" when it does.
std::string numeric_misfit(const std::string& cell, const models::PictureClause& picture) {
    std::string_view digits = cell;
    if (!digits.empty() && digits.front() == '-') {
        if (!picture.is_signed) return "a sign on an unsigned field";
        digits.remove_prefix(1);
    }
    const std::int64_t integer = std::max<std::int64_t>(0, picture.integer_digits.value_or(0));
    const std::int64_t decimals = std::max<std::int64_t>(0, picture.decimal_digits.value_or(0));
    auto point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    auto all_digits = [](std::string_view t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos; };
    if (!all_digits(whole)) return "no plain number";
    if (static_cast<std::int64_t>(whole.size()) > std::max<std::int64_t>(integer, 1)) return "too many integer digits";
    if (decimals == 0 && point != std::string_view::npos) return "a point without decimals";
    // Within the PICTURE's decimals: VALUE ZERO renders "0" as it stands.
    if (point != std::string_view::npos && (static_cast<std::int64_t>(fraction.size()) > decimals || !all_digits(fraction)))
        return "more decimals than the PICTURE's";
    return "";
}

TEST(DataCorpus, EveryNistProgramIndexesInventoriesAndGetsFittingValues) {
    const std::filesystem::path directory = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    if (!std::filesystem::is_directory(directory)) GTEST_SKIP() << directory << " not present";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().extension() == ".CBL") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::size_t indexed = 0, cells = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<StoragemapIndex> index;
        try {
            index = StoragemapIndex::from_file(file);
        } catch (const StoragemapError&) {
            continue;  // a file without a program
        }
        ++indexed;
        ASSERT_NO_THROW((void)analysis::EdgeledgerAnalyzer().analyze(*index->ast, *index));
        support::Rng rng(20261231);
        DataGeneratorOptions options;
        ValueFactory factory(rng, options);
        for (const char* section : {"file", "working_storage", "local_storage", "linkage"}) {
            for (const auto& record : index->section_records(section)) {
                const auto items = items_by_qualified_name(*record);
                for (const auto& field : index->fields_of(*record)) {
                    auto found = items.find(field.spec.qualified_name);
                    if (found == items.end() || found->second.size() != 1) continue;
                    const models::CobolDataItem& item = *found->second.front();
                    for (std::int64_t row = 0; row < 3; ++row) {
                        const std::string cell = factory.value_for(field.spec, row);
                        ++cells;
                        const auto category = field.spec.category;
                        if (category == FieldCategory::FLOAT) continue;
                        if (category == FieldCategory::NUMERIC || category == FieldCategory::NUMERIC_EDITED) {
                            if (declares_text_value(item)) continue;
                            ASSERT_NE(item.picture_clause, nullptr);
                            EXPECT_EQ(numeric_misfit(cell, *item.picture_clause), "")
                                << field.spec.qualified_name << " PIC " << item.picture_clause->pattern << ": " << cell;
                        } else if (field.spec.size > 0 && !declares_text_value(item)) {
                            EXPECT_LE(support::code_point_count(cell), static_cast<std::size_t>(field.spec.size))
                                << field.spec.qualified_name << ": " << cell;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(indexed, files.size() * 9 / 10);
    EXPECT_GT(cells, 0u);
}

}  // namespace
}  // namespace ferrowick::generators::data
