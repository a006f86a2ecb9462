// Random token streams through the STRING ... START statement parsers and the identification,
// environment and FD readers: every call ends, and nothing but a ParseError escapes.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "ferrowick/parsers/divisions/fileassign.h"
#include "ferrowick/parsers/divisions/identification.h"
#include "ferrowick/parsers/divisions/machineclauses.h"
#include "ferrowick/parsers/divisions/recordblocks.h"
#include "ferrowick/parsers/statements/eraseverb.h"
#include "ferrowick/parsers/statements/inputverb.h"
#include "ferrowick/parsers/statements/joinsplitverbs.h"
#include "ferrowick/parsers/statements/markupverbs.h"
#include "ferrowick/parsers/statements/positionverb.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "ferrowick/parsers/statements/shutverb.h"
#include "ferrowick/support/json.h"
#include "parsers/statements/tokenkit.h"

namespace ferrowick {
namespace {

using namespace parsers::statements;
using namespace parsers::divisions;

// Words and kinds the parsers react to, plus noise.
const std::vector<Token>& vocabulary() {
    // Built on the first call and then shared by reference. Tokens are picked by index modulo the
    // size, so adding, removing or moving an entry changes the streams that the seed produces.
    static const std::vector<Token> tokens = [] {
        using testkit::tok;
        std::vector<Token> v;
        // These words all get the kind IDENTIFIER, so a parser can tell them apart only by their
        // text.
        for (const char* word : {"DELIMITED", "BY", "INTO", "POINTER", "OVERFLOW", "DELIMITER", "COUNT", "TALLYING",
                                 "OR", "UPON", "COLUMN", "END-DISPLAY", "END-STRING", "END-UNSTRING", "SECURE",
                                 "TIMEOUT", "UNIT", "REWIND", "EXCEPTION", "END-XML", "XML", "JSON", "PARSE",
                                 "PROGRAM-ID", "AUTHOR", "SPECIAL-NAMES", "CURRENCY", "CLASS", "ALPHABET",
                                 "DECIMAL-POINT", "SELECT", "ECT", "ECTX", "OPTIONAL", "ASSIGN", "FILE-CONTROL",
                                 "I-O-CONTROL", "STATUS", "ALTERNATE", "RESERVE", "SHARING", "PASSWORD", "VARYING",
                                 "DEPENDING", "FILLER", "SECTION", "DIVISION", "A", "B(1)", "--5", "COMMA"}) {
            v.push_back(tok(TokenType::IDENTIFIER, word));
        }
        // Here the kind matters as much as the text: DATA occurs both as a clause word and as a
        // division header. The long number does not fit a 64-bit integer, one identifier has no
        // text, and an EOF_ token can land in the middle of a stream.
        const std::pair<TokenType, const char*> kinds[] = {
            {TokenType::PERIOD, "."},          {TokenType::COMMA, ","},
            {TokenType::LEFT_PAREN, "("},      {TokenType::RIGHT_PAREN, ")"},
            {TokenType::STRING_LITERAL, "s"},  {TokenType::NUMERIC_LITERAL, "1234"},
            {TokenType::NUMERIC_LITERAL, "99999999999999999999999"}, {TokenType::LEVEL_NUMBER, "01"},
            {TokenType::FIGURATIVE_CONSTANT, "SPACE"}, {TokenType::ON, "ON"},
            {TokenType::NOT, "NOT"},           {TokenType::WITH, "WITH"},
            {TokenType::NO, "NO"},             {TokenType::ADVANCING, "ADVANCING"},
            {TokenType::AT, "AT"},             {TokenType::LINE, "LINE"},
            {TokenType::FROM, "FROM"},         {TokenType::KEY, "KEY"},
            {TokenType::IS, "IS"},             {TokenType::EQUAL, "EQUAL"},
            {TokenType::GREATER, "GREATER"},   {TokenType::THAN, "THAN"},
            {TokenType::TO, "TO"},             {TokenType::INVALID, "INVALID"},
            {TokenType::RECORD, "RECORD"},     {TokenType::REEL, "REEL"},
            {TokenType::LOCK, "LOCK"},         {TokenType::BLOCK, "BLOCK"},
            {TokenType::LABEL, "LABEL"},       {TokenType::DATA, "DATA"},
            {TokenType::GENERATE, "GENERATE"}, {TokenType::DISPLAY, "DISPLAY"},
            {TokenType::STRING, "STRING"},     {TokenType::UNSTRING, "UNSTRING"},
            {TokenType::CLOSE, "CLOSE"},       {TokenType::MOVE, "MOVE"},
            {TokenType::NEWLINE, "\n"},        {TokenType::COMMENT, "*> x"},
            {TokenType::DATA_DIVISION, "DATA"}, {TokenType::PROCEDURE_DIVISION, "PROCEDURE"},
            {TokenType::IDENTIFIER, ""},       {TokenType::EOF_, ""},
        };
        for (const auto& [kind, value] : kinds) v.push_back(tok(kind, value));
        return v;
    }();
    return tokens;
}

// Takes a parameter pack so that the fuzz loop can list eight parsers and the nesting test just
// two.
template <class... Parsers>
using FuzzHarness = testkit::Harness<Parsers...>;

// Runs `run` on `rounds` random streams that start with `prefix`; only ParseError may escape.
void fuzz(const char* name, const std::vector<Token>& prefix,
          const std::function<void(TokenStream&, core::ParseContext&)>& run, int rounds = 1500) {
    // The seed is constant and the engine's sequence is set by the C++ standard. Taking remainders
    // instead of using a standard distribution, whose results may differ between libraries, keeps
    // the streams the same everywhere. Each call starts over, so a given round has the same random
    // tail for every reader.
    std::mt19937_64 engine(0x5eed);
    const auto& words = vocabulary();
    for (int round = 0; round < rounds; ++round) {
        std::vector<Token> tokens = prefix;
        // Gives 0 to 29 tokens. With 0 the stream holds the prefix alone, or nothing at all when
        // the prefix is empty, which tests the end of input at the very first read.
        const auto length = engine() % 30;
        for (std::uint64_t i = 0; i < length; ++i) {
            Token token = words[engine() % words.size()];
            // Four tokens share a line: i = 5 gives 5 / 4 + 1 = 2. The column is drawn from 0 to
            // 19 on its own, so it can run backwards within a line, and a parser must not count on
            // rising columns.
            token.location = models::SourceLocation(static_cast<std::int64_t>(i / 4 + 1),
                                                    static_cast<std::int64_t>(engine() % 20));
            tokens.push_back(std::move(token));
        }
        // A new harness for each round, so neither the stream nor the context carries anything
        // over from the round before.
        FuzzHarness<StringStatementParser, UnstringStatementParser, DisplayStatementParser, AcceptStatementParser,
                    DeleteStatementParser, CloseStatementParser, StartStatementParser, XmlJsonStatementParser>
            h(testkit::stream_of(std::move(tokens)));
        try {
            // There is no time limit: a reader that stops advancing shows up as a test that does
            // not finish.
            run(h.stream, h.context);
        } catch (const plugins::ParseError&) {
            // the readers that may raise (end of input, PROGRAM-ID) raise this type only
        } catch (const std::exception& error) {
            // This failure is not fatal, so the later rounds still run. The name and the round
            // number are enough to find the stream again.
            ADD_FAILURE() << name << " round " << round << ": " << error.what();
        }
    }
}

template <class Parser>
void fuzz_statement(TokenType verb_kind, const char* verb) {
    fuzz(verb, {testkit::tok(verb_kind, verb)}, [](TokenStream& stream, core::ParseContext&) {
        Parser parser;
        // The random tail may make matches refuse the stream, and such a round ends without
        // parsing. When it accepts, parse has to return a node, whatever follows the verb.
        if (parser.matches(stream)) {
            EXPECT_NE(parser.parse(stream), nullptr);
        }
    });
}

TEST(RandomTokens, StatementParsersEndAndNeverThrow) {
    fuzz_statement<StringStatementParser>(TokenType::STRING, "STRING");
    fuzz_statement<UnstringStatementParser>(TokenType::UNSTRING, "UNSTRING");
    fuzz_statement<DisplayStatementParser>(TokenType::DISPLAY, "DISPLAY");
    fuzz_statement<AcceptStatementParser>(TokenType::ACCEPT, "ACCEPT");
    fuzz_statement<DeleteStatementParser>(TokenType::DELETE, "DELETE");
    fuzz_statement<CloseStatementParser>(TokenType::CLOSE, "CLOSE");
    fuzz_statement<StartStatementParser>(TokenType::START, "START");
    // XML alone does not settle the statement, so the prefix holds two words, both of kind
    // IDENTIFIER.
    for (const char* action : {"GENERATE", "PARSE"}) {
        fuzz(action, {testkit::tok(TokenType::IDENTIFIER, "XML"), testkit::tok(TokenType::IDENTIFIER, action)},
             [](TokenStream& stream, core::ParseContext&) {
                 XmlJsonStatementParser parser;
                 // Both deciding words are in the prefix, so the match may not depend on the
                 // random tail. ASSERT_TRUE returns from this lambda only, and the next round goes
                 // on.
                 ASSERT_TRUE(parser.matches(stream));
                 EXPECT_NE(parser.parse(stream), nullptr);
             });
    }
}

TEST(RandomTokens, DeeplyNestedOverflowBodiesAreRefusedNotOverflowed) {
    std::string source;
    // No END-STRING closes a statement, so each STRING lies in the overflow body of the one before
    // it, 5000 levels deep.
    for (int i = 0; i < 5000; ++i) source += "STRING A INTO B ON OVERFLOW ";
    source += "DISPLAY X.";
    FuzzHarness<StringStatementParser, DisplayStatementParser> h(testkit::lex(source));
    // The parser has to give up with a ParseError before the recursion uses up the call stack,
    // which would end the whole test program.
    EXPECT_THROW(StringStatementParser().parse(h.stream), plugins::ParseError);
}

TEST(RandomTokens, DivisionReadersEnd) {
    struct Owner : IEnvironmentOwner {
        core::IHostParser* host() const override { return &recorder; }
        // Mutable because host() is const but hands out a non-const pointer. One recorder serves
        // all rounds of the three runs that use the owner, and what it gathers is not checked.
        mutable testkit::RecordingHost recorder;
    } owner;
    fuzz("IDENTIFICATION", {testkit::tok(TokenType::IDENTIFICATION_DIVISION, "IDENTIFICATION")},
         [](TokenStream& stream, core::ParseContext&) { IdentificationDivisionParser().parse(stream); });
    // No prefix here: the reader meets random tokens from the start. Capturing the owner by
    // reference works because fuzz calls the lambda before it returns.
    fuzz("CONFIGURATION", {}, [&](TokenStream& stream, core::ParseContext&) {
        ConfigurationSectionParser(&owner).parse_configuration_section(stream);
    });
    fuzz("INPUT-OUTPUT", {}, [&](TokenStream& stream, core::ParseContext&) {
        SelectClauseParser select(&owner);
        Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
        // Goes one step past the parse and builds a node from each entry, so maps made from broken
        // SELECT clauses have to be accepted by the node builder too.
        for (const Json& entry : map["select_statements"]) select.create_select_statement_node(entry);
    });
    fuzz("SELECT", {testkit::tok(TokenType::SELECT, "SELECT")}, [&](TokenStream& stream, core::ParseContext&) {
        SelectClauseParser(&owner).parse_select_statement(stream);
    });
    // The prefix is empty because parse_fd_clauses starts after the file name.
    fuzz("FD", {},
         [](TokenStream& stream, core::ParseContext&) { FileDescriptionClauseParser().parse_fd_clauses(stream); });
}

}  // namespace
}  // namespace ferrowick
