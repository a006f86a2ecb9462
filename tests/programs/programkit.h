// Shared helpers of the whole-program tests: parse a program of tests/programs/data and find
// its paragraphs, statements and data items by name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::testing::programs {

/// The shared NIST corpus directory (it may be absent).
inline std::filesystem::path nist_directory() { return std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist"; }

/// The .CBL files of the NIST corpus, sorted.
inline std::vector<std::filesystem::path> nist_program_files() {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(nist_directory())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(nist_directory())) {
        if (entry.is_regular_file() && support::upper(entry.path().extension().string()) == ".CBL") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::filesystem::path data_path(std::string_view file) {
    return std::filesystem::path(FERROWICK_SOURCE_DIR) / "tests" / "programs" / "data" / file;
}

/// Parses a program file; the test fails when the parse records errors.
inline ParseResult parse_program_file(std::string_view file) {
    ParseResult result = parse_cobol_file(data_path(file));
    EXPECT_TRUE(result.errors.empty()) << file << ": " << (result.errors.empty() ? "" : result.errors.front());
    return result;
}

inline std::shared_ptr<models::CobolDataItem> data_item(const models::CobolProgram& program, std::string_view name) {
    auto data = program.data_division();
    if (!data) return nullptr;
    for (const models::NodePtr& node : data->find_all_by_type("CobolDataItem")) {
        auto item = std::dynamic_pointer_cast<models::CobolDataItem>(node);
        if (item && item->name == name) return item;
    }
    return nullptr;
}

inline std::shared_ptr<models::CobolParagraph> paragraph(const models::CobolProgram& program, std::string_view name) {
    auto procedure = program.procedure_division();
    if (!procedure) return nullptr;
    for (const models::NodePtr& node : procedure->find_all_by_type("CobolParagraph")) {
        auto found = std::dynamic_pointer_cast<models::CobolParagraph>(node);
        if (found && found->paragraph_name == name) return found;
    }
    return nullptr;
}

/// The class names of a paragraph's own statements, in order.
inline std::vector<std::string> statement_classes(const models::CobolParagraph& paragraph) {
    std::vector<std::string> classes;
    for (const models::NodePtr& statement : paragraph.statements) classes.push_back(statement->class_name());
    return classes;
}

/// A suite fixture that parses one program file once for all its tests.
template <class Derived>
class ProgramFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { result_ = new ParseResult(parse_program_file(Derived::FILE)); }
    static void TearDownTestSuite() {
        delete result_;
        result_ = nullptr;
    }
    const models::CobolProgram& program() const { return *result_->ast; }
    static inline ParseResult* result_ = nullptr;
};

/// Every node of `type` (node type or class name) under the program's PROCEDURE DIVISION.
template <class Node>
std::vector<std::shared_ptr<Node>> procedure_nodes(const models::CobolProgram& program, std::string_view type) {
    std::vector<std::shared_ptr<Node>> nodes;
    if (auto procedure = program.procedure_division()) {
        for (const models::NodePtr& node : procedure->find_all_by_type(type)) {
            if (auto typed = std::dynamic_pointer_cast<Node>(node)) nodes.push_back(std::move(typed));
        }
    }
    return nodes;
}

}  // namespace ferrowick::testing::programs
