// The IDENTIFICATION, CONFIGURATION, INPUT-OUTPUT, SELECT and FD readers and the STRING ...
// START statement parsers over whole programs: one program through the front end, and every
// program of the shared COBOL corpus (skipped when the corpus is absent).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/parsers/divisions/identification.h"
#include "ferrowick/parsers/divisions/machineclauses.h"
#include "ferrowick/parsers/divisions/recordblocks.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"
#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

// Minimal environment owner for the readers that take one. The recorder is held by value, so the
// pointer from host() is valid only while this Owner lives, and it is mutable because the const
// host() has to hand out a non-const pointer.
struct Owner : IEnvironmentOwner {
    core::IHostParser* host() const override { return &recorder; }
    mutable testkit::RecordingHost recorder;
};

TEST(WholePrograms, FromSourceTextThroughTheFrontEnd) {
    // WORKING-STORAGE, the FD record and the SELECT declare the names that the statements use.
    // Several statements have no period or END- word after them, so the next verb has to end them:
    // UNSTRING stops where DISPLAY 'HELLO' begins.
    const char* source =
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. DEMO IS INITIAL PROGRAM.\n"
        "       AUTHOR. SOMEONE.\n"
        "       ENVIRONMENT DIVISION.\n"
        "       INPUT-OUTPUT SECTION.\n"
        "       FILE-CONTROL.\n"
        "           SELECT IN-FILE ASSIGN TO UT-S-INFILE\n"
        "               ORGANIZATION IS INDEXED RECORD KEY IS IN-KEY.\n"
        "       DATA DIVISION.\n"
        "       FILE SECTION.\n"
        "       FD  IN-FILE RECORDING MODE IS F.\n"
        "       01  IN-REC.\n"
        "           05  IN-KEY  PIC X(5).\n"
        "       WORKING-STORAGE SECTION.\n"
        "       01  WS-A  PIC X(10).\n"
        "       PROCEDURE DIVISION.\n"
        "       MAIN-PARA.\n"
        "           STRING WS-A DELIMITED BY SPACE INTO WS-A\n"
        "               ON OVERFLOW DISPLAY 'OVF'.\n"
        "           UNSTRING WS-A DELIMITED BY ',' INTO WS-A\n"
        "           DISPLAY 'HELLO' WS-A UPON CONSOLE WITH NO ADVANCING\n"
        "           ACCEPT WS-A FROM DATE YYYYMMDD\n"
        "           XML GENERATE WS-A FROM IN-REC END-XML\n"
        "           START IN-FILE KEY IS NOT LESS THAN IN-KEY\n"
        "               INVALID KEY DISPLAY 'BAD'\n"
        "           END-START\n"
        "           DELETE IN-FILE RECORD\n"
        "           CLOSE IN-FILE.\n"
        "           STOP RUN.\n";
    ParseResult result = parse_cobol(source);
    // Has to be an ASSERT, since the lines below dereference the tree.
    ASSERT_NE(result.ast, nullptr);
    // The streamed front() runs only when the expectation fails, that is when the list has an
    // element, so an empty list is never read.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    std::vector<std::string> kinds;
    for (const auto& statement : *result.ast->get_all_statements()) kinds.push_back(statement->class_name());
    // The list is flat, with a nested statement straight after its parent: the DISPLAY 'OVF' under
    // ON OVERFLOW follows StringStatement, and DISPLAY 'BAD' under INVALID KEY follows
    // IOStartStatement. The order matters, but the nesting depth is not checked here.
    EXPECT_EQ(kinds, (std::vector<std::string>{"StringStatement", "DisplayStatement", "UnstringStatement",
                                               "DisplayStatement", "IOAcceptStatement", "XmlJsonStatement",
                                               "IOStartStatement", "DisplayStatement", "IODeleteStatement",
                                               "IOCloseStatement", "StopStatement"}));
    EXPECT_EQ(result.ast->program_name, "DEMO");
}

TEST(WholePrograms, EveryCorpusProgramReadsWithoutFailure) {
    const std::filesystem::path corpus = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    // GTEST_SKIP returns from the test, so the count checks at the end do not fail on a machine
    // without the corpus.
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;

    int programs = 0;
    int selects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // The match is case-sensitive, so a file ending in .cbl is passed over and not counted.
        if (entry.path().extension() != ".CBL") continue;
        // Adds the file name to each failure reported in this pass of the loop.
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        TokenStream stream = TokenStream::from_lexer_tokens(_tokenize_source(text.str()).tokens, true);
        // A new owner for each program, so nothing recorded for one file carries over to the next.
        Owner owner;
        std::optional<std::string> first_program_id;
        // Dispatches on the token at the front of the stream. Each reader takes its own part and
        // leaves the stream where the loop resumes; tokens with no reader here are dropped one at
        // a time, which keeps the loop moving through the other divisions.
        while (!stream.is_empty() && stream.peek(0)->type != TokenType::EOF_) {
            const TokenType kind = stream.peek(0)->type;
            if (kind == TokenType::IDENTIFICATION_DIVISION) {
                models::NodePtr node = IdentificationDivisionParser().parse(stream);
                // A source may hold several programs; only the first ID is kept, because that is
                // the one compared with the file name.
                if (!first_program_id) first_program_id = node->metadata()["program_id"].get<std::string>();
            } else if (kind == TokenType::CONFIGURATION_SECTION) {
                ConfigurationSectionParser(&owner).parse_configuration_section(stream);
            } else if (kind == TokenType::INPUT_OUTPUT_SECTION) {
                // The same SELECT parser serves the section reader and then builds a node from
                // each map it returned, so both steps are exercised on real clauses.
                SelectClauseParser select(&owner);
                Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
                for (const Json& select_map : map["select_statements"]) {
                    EXPECT_FALSE(select_map["file_name"].get<std::string>().empty());
                    EXPECT_TRUE(select_map.contains("assign_to")) << support::dumps(select_map);
                    EXPECT_NE(select.create_select_statement_node(select_map), nullptr);
                    ++selects;
                }
            } else if (kind == TokenType::FD || kind == TokenType::SD) {
                // Steps over the FD or SD word and then the file name, so the clause parser starts
                // at the first clause. The end check keeps a source that stops right after FD from
                // consuming the EOF token.
                stream.consume();
                if (stream.peek(0)->type != TokenType::EOF_) stream.consume();
                FileDescriptionClauseParser().parse_fd_clauses(stream);
            } else {
                stream.consume();
            }
        }
        ++programs;
        // A file without an IDENTIFICATION DIVISION ends the whole test here, before the optional
        // is dereferenced.
        ASSERT_TRUE(first_program_id);
        // Only the ID is upper-cased: a PROGRAM-ID of abc matches ABC.CBL but not abc.CBL.
        EXPECT_EQ(support::upper(*first_program_id), entry.path().stem().string());
    }
    // Lower bounds guard against a hollow pass: an empty directory, or a loop that never reaches
    // the SELECT reader, would otherwise succeed with nothing checked. Exactly 400 programs still
    // fails.
    EXPECT_GT(programs, 400);
    EXPECT_GT(selects, 700);
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
