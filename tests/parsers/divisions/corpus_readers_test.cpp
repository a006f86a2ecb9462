// The IDENTIFICATION, CONFIGURATION, INPUT-OUTPUT, SELECT and FD readers over every program
// of the shared COBOL corpus (skipped when the corpus is absent): nothing fails, and what they
// read matches what the programs say.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ferrowick/parsers/divisions/identification.h"
#include "ferrowick/parsers/divisions/machineclauses.h"
#include "ferrowick/parsers/divisions/recordblocks.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"
#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

struct Owner : IEnvironmentOwner {
    core::IHostParser* host() const override { return &recorder; }
    mutable testkit::RecordingHost recorder;
};

TEST(CorpusReaders, EveryProgramReadsWithoutFailure) {
    const std::filesystem::path corpus = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;

    int programs = 0;
    int selects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".CBL") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        TokenStream stream = TokenStream::from_lexer_tokens(_tokenize_source(text.str()).tokens, true);
        Owner owner;
        std::optional<std::string> first_program_id;
        while (!stream.is_empty() && stream.peek(0)->type != TokenType::EOF_) {
            const TokenType kind = stream.peek(0)->type;
            if (kind == TokenType::IDENTIFICATION_DIVISION) {
                models::NodePtr node = IdentificationDivisionParser().parse(stream);
                if (!first_program_id) first_program_id = node->metadata()["program_id"].get<std::string>();
            } else if (kind == TokenType::CONFIGURATION_SECTION) {
                ConfigurationSectionParser(&owner).parse_configuration_section(stream);
            } else if (kind == TokenType::INPUT_OUTPUT_SECTION) {
                SelectClauseParser select(&owner);
                Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
                for (const Json& select_map : map["select_statements"]) {
                    EXPECT_FALSE(select_map["file_name"].get<std::string>().empty());
                    EXPECT_TRUE(select_map.contains("assign_to")) << support::dumps(select_map);
                    EXPECT_NE(select.create_select_statement_node(select_map), nullptr);
                    ++selects;
                }
            } else if (kind == TokenType::FD || kind == TokenType::SD) {
                stream.consume();
                if (stream.peek(0)->type != TokenType::EOF_) stream.consume();
                FileDescriptionClauseParser().parse_fd_clauses(stream);
            } else {
                stream.consume();
            }
        }
        ++programs;
        ASSERT_TRUE(first_program_id);
        EXPECT_EQ(support::upper(*first_program_id), entry.path().stem().string());
    }
    EXPECT_GT(programs, 400);
    EXPECT_GT(selects, 700);
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
