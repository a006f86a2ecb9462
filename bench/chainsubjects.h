// The programs the test-data chain benchmarks run on: the largest NIST program and generated
// programs, each parsed once with its layout index and touchpoint inventory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boundaryprogram.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace ferrowick::bench {

struct Subject {
    std::string name;
    std::shared_ptr<models::CobolProgram> program;
    std::shared_ptr<generators::data::StoragemapIndex> index;
    analysis::BoundaryReport boundaries;
};

inline Subject make_subject(std::string name, std::shared_ptr<models::CobolProgram> program) {
    Subject s{std::move(name), program, nullptr, {}};
    if (!program) return s;
    s.index = std::make_shared<generators::data::StoragemapIndex>(generators::data::StoragemapIndex::build(program));
    s.boundaries = analysis::EdgeledgerAnalyzer().analyze(*program, *s.index);
    return s;
}

// NC105A.CBL (without a program when the corpus is absent), then the generated program.
inline std::vector<Subject> chain_subjects(std::string generated_name, const std::string& generated_text) {
    std::vector<Subject> out;
    const auto nc105a = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist" / "NC105A.CBL";
    out.push_back(make_subject("NC105A.CBL", std::filesystem::exists(nc105a) ? parse_cobol_file(nc105a).ast : nullptr));
    out.push_back(make_subject(std::move(generated_name), parse_cobol(generated_text).ast));
    return out;
}

}  // namespace ferrowick::bench
