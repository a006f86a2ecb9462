#pragma once
// Options of the test-data generators: what `flatten_record` lays out and how the value
// factory fills it.

#include <cstdint>
#include <set>
#include <string>

namespace ferrowick::generators::data {

struct DataGeneratorOptions {
    // Lay out FILLER entries and entries that REDEFINE others (and what they hold).
    bool include_filler = false;
    bool include_redefines = false;
    // Share of cells left blank, 0 to 1; at 0 no draw is made for it.
    double blank_rate = 0.0;
    // Field or column names whose values must not repeat, matched in upper case.
    std::set<std::string> unique_fields;
    // Prefer a level-88 value, keep a VALUE clause, read meaning from field names.
    bool use_condition_values = true;
    bool respect_values = true;
    bool semantic_hints = true;
    // Rows generated for each READ.
    std::int64_t rows = 3;
};

}  // namespace ferrowick::generators::data
