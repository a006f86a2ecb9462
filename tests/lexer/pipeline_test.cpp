// The tokenization pipeline: detection, normalization, comment restoration and the merge, the
// convenience entry, the example program, the corpus, and random and broken inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"
#include "lexer/lexer_test_support.h"

namespace ferrowick {
namespace {

using lexer_testing::card;
using lexer_testing::join;
using lexer_testing::values;
using models::SourceLocation;
using T = TokenType;

// Binary mode keeps carriage returns and other bytes as they stand on disk, so the lexer sees the
// real line ends. A path that cannot be opened gives an empty string rather than an exception, so
// a caller that needs the file must check for that.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------- pipeline paths

TEST(LexerPipeline, FixedSourceIsNormalizedLexedFreeAndCommentsRestored) {
    // The header card puts its comment in columns 8-22 and 60 blanks in columns 23-82, so "ID"
    // stands past column 72 and must not show up in the comment token.
    const std::string source = join({
        card('*', " HEADER COMMENT" + std::string(60, ' ') + "ID"),
        card(' ', "IDENTIFICATION DIVISION."),
        card('D', "    DISPLAY X."),
        card(' ', "    MOVE A TO B."),
        card('/', "EJECT"),
    });
    const TokenizeResult result = _tokenize_source(source);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(result.warnings.empty());
    // Comment, debug and page lines each come back as one token with no "\n" after it, while a
    // program line ends with its own "\n". The page line gives "/ PAGE BREAK" whatever its text,
    // here EJECT. The last, empty value is the EOF token.
    EXPECT_EQ(values(result.tokens),
              (std::vector<std::string>{"* HEADER COMMENT", "IDENTIFICATION", "DIVISION", ".", "\n",
                                        "D    DISPLAY X.", "MOVE", "A", "TO", "B", ".", "\n",
                                        "/ PAGE BREAK", ""}));
    EXPECT_EQ(result.tokens[0].location, SourceLocation(1, 7, 1));
    EXPECT_EQ(result.tokens[1].location, SourceLocation(2, 8, 1));  // the file's own column
    EXPECT_EQ(result.tokens[5].location, SourceLocation(3, 7, 1));
    EXPECT_EQ(result.tokens[12].location, SourceLocation(5, 7, 1));
    EXPECT_EQ(result.tokens.back().location, SourceLocation(6, 1, 1));

    // Dropping comments removes just the three restored tokens, 14 down to 11. The lines they came
    // from leave no "\n" behind.
    const TokenizeResult bare = _tokenize_source(source, {.keep_comments = false});
    EXPECT_EQ(values(bare.tokens),
              (std::vector<std::string>{"IDENTIFICATION", "DIVISION", ".", "\n", "MOVE", "A", "TO",
                                        "B", ".", "\n", ""}));
}

TEST(LexerPipeline, FreeFormAndUndetectedSourcesAreLexedDirectly) {
    const std::string free_source = "*> note\nMOVE A TO B.\n";
    const TokenizeResult free_result = _tokenize_source(free_source, {.free_form = true});
    // A comment lexed directly in free format is followed by the "\n" of its line, unlike a
    // comment restored after normalization.
    EXPECT_EQ(values(free_result.tokens),
              (std::vector<std::string>{"*> note", "\n", "MOVE", "A", "TO", "B", ".", "\n", ""}));
    // Not fixed-format by the detector: the lexer's own fixed-format handling reads it.
    const std::string undetected = "IDENTIFICATION DIVISION.\nPROGRAM-ID. SAMPLE.\n";
    // The comparison below means something only while the detector rejects this text. Were it
    // accepted, the source would be normalized first instead of going straight to the lexer.
    ASSERT_FALSE(_detect_fixed_format(undetected));
    const TokenizeResult direct = _tokenize_source(undetected);
    CobolLexer lexer(undetected);
    EXPECT_EQ(direct.tokens, lexer.tokenize());
}

TEST(LexerPipeline, WithoutLayoutTheSameTokensComeLessTheLayoutOnes) {
    // The text is 13 characters plus 58 blanks, 71 in all. On a card it starts in column 8 and
    // ends in column 78, so the open literal runs through column 72 and the surplus blanks lie
    // beyond the program text.
    const std::string literal_open = "    MOVE 'ABC" + std::string(58, ' ');
    const struct {
        const char* name;
        std::string source;
        std::optional<bool> fixed_format;
    } cases[] = {
        {"normalized",
         join({card('*', " NOTE"), card(' ', "PROCEDURE DIVISION."), card(' ', literal_open),
               card('-', "    'DEF' TO B. *> floating"), card('/', ""), card(' ', "    STOP RUN @.")}),
         std::nullopt},
        {"free", "*> note\nMOVE A TO B. *> more\n\n  'open\n", false},
        {"fixed as written", join({card('*', " NOTE"), card(' ', literal_open), card('-', "    'DEF'.")}), false},
    };
    for (const auto& c : cases) {
        // The name is compared as a std::string because comparing two char pointers would compare
        // addresses. Only the last case turns free_form off, so renaming that case changes how it
        // is lexed.
        detail::LexSourceOptions with{.fixed_format = c.fixed_format, .free_form = c.name != std::string("fixed as written")};
        detail::LexSourceOptions without = with;
        // This is the one option that differs between the two runs, so a difference in the results
        // comes from the layout switch alone.
        without.keep_layout = false;
        const detail::LexedSource full = detail::lex_source(c.source, with);
        const detail::LexedSource bare = detail::lex_source(c.source, without);
        std::vector<Token> expected = full.tokens;
        // Erasing keeps the remaining tokens in their order, so the comparison also fails if the
        // run without layout reorders tokens.
        std::erase_if(expected, [](const Token& token) { return is_layout(token.type); });
        ASSERT_NE(expected.size(), full.tokens.size()) << c.name;  // the case has layout to drop
        EXPECT_EQ(bare.tokens, expected) << c.name;
        EXPECT_EQ(bare.warnings, full.warnings) << c.name;
        // Equal sizes must hold before the loop, which uses one index for both lists. Errors are
        // compared by message and location.
        ASSERT_EQ(bare.errors.size(), full.errors.size()) << c.name;
        for (std::size_t i = 0; i < bare.errors.size(); ++i) {
            EXPECT_STREQ(bare.errors[i].what(), full.errors[i].what()) << c.name;
            EXPECT_EQ(bare.errors[i].location, full.errors[i].location) << c.name;
        }
    }
}

TEST(LexerPipeline, NormalizationFailureIsRecordedAndRetriedWithoutMerging) {
    // The second card continues the literal 'ABC but starts with DEF instead of a quote, which is
    // what makes normalization fail.
    const std::vector<std::string> lines = {card(' ', "    DISPLAY 'ABC"), card('-', "    DEF'."),
                                            card(' ', "    STOP RUN.")};
    const TokenizeResult result = _tokenize_source(join(lines));
    ASSERT_FALSE(result.errors.empty());
    EXPECT_STREQ(result.errors[0].what(),
                 "Line 2: the continuation of the literal begun on line 1 does not begin with its "
                 "delimiter");
    EXPECT_EQ(result.errors[0].location, SourceLocation(3, 1, 1));
    EXPECT_EQ(result.errors[0].token_value, "");
    EXPECT_EQ(result.errors.size(), 1u);    // the free-format lexer warns instead
    EXPECT_EQ(result.warnings.size(), 2u);  // two literals closed at the end of their lines
    try {
        tokenize_cobol(join(lines));
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and is reported by the test framework as a failure.
        FAIL() << "expected a LexerError";
    } catch (const LexerError& error) {
        EXPECT_EQ(error.location, SourceLocation(3, 1, 1));
    }
}

TEST(LexerPipeline, WarningsOfNormalizationComeFirst) {
    const TokenizeResult result =
        _tokenize_source(join({card('$', "    DISPLAY 'ABC"), card(' ', "    STOP RUN."),
                               card(' ', "    EXIT."), card(' ', "    GOBACK.")}));
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0],
              "Line 1: unknown indicator '$' in column 7; the line is read as program text");
    // Column 20 is counted in the card: six sequence columns, the indicator in 7, blanks in 8-11,
    // DISPLAY in 12-18, a blank in 19, then the quote.
    EXPECT_EQ(result.warnings[1],
              "Unterminated string literal at line 1, column 20: closed at end of line instead of "
              "a matching quote");
}

TEST(LexerPipeline, TokenizeCobolRaisesTheFirstErrorOrReturnsTheTokens) {
    const std::string clean = join({card(' ', "    MOVE A TO B.")});
    EXPECT_EQ(tokenize_cobol(clean), _tokenize_source(clean).tokens);
    try {
        // Two characters here are invalid, @ and #. The exception carries the first and the second
        // is not reported through this entry.
        tokenize_cobol(join({card(' ', "    MOVE @ TO #.")}));
        FAIL() << "expected a LexerError";
    } catch (const LexerError& error) {
        EXPECT_STREQ(error.what(), "Invalid character: @");
    }
}

// ---------------------------------------------------------------- comment restoration

TEST(LexerPipeline, CommentPlaceholdersPairWithEmptyNormalizedLines) {
    // Tab stops are eight columns apart. In the third line the tab after five characters fills
    // columns 6-8, so the asterisk lands in column 9 and column 7 is blank. In the last line the
    // tab fills just column 8, which leaves one blank before TAB.
    const std::vector<std::string> physical = {
        card('*', " first   "),
        "00010",                  // short: pairs, yields nothing
        "12345\t*not a comment",  // tab expands: column 7 is blank
        card('d', " debug"),
        card('*', "\tTAB"),
    };
    // Five lines, one for each physical line. The four empty ones are placeholders and the third,
    // which has text, is the line that normalization kept.
    const std::string normalized = "\n\n       x\n\n\n";
    const auto comments = _fixed_format_comment_tokens(physical, normalized);
    EXPECT_EQ(comments, (std::vector<Token>{Token(T::COMMENT, "* first", SourceLocation(1, 7, 1)),
                                            Token(T::COMMENT, "d debug", SourceLocation(4, 7, 1)),
                                            Token(T::COMMENT, "* TAB", SourceLocation(5, 7, 1))}));
    // More empty lines than placeholders: pairing stops; fewer: the rest yields nothing.
    EXPECT_EQ(_fixed_format_comment_tokens({card('*', "A")}, "\n\n\n").size(), 1u);
    EXPECT_TRUE(_fixed_format_comment_tokens({card('*', "A"), card('*', "B")}, "x").empty());
}

TEST(LexerPipeline, CommentPlaceholdersReadColumnsSevenToSeventyTwoOnly) {
    // A line that is ASCII without tabs through column 72 is read in place, any other one as
    // code points; what stands past column 72 never matters.
    const std::string area = " note" + std::string(60, ' ');  // columns 8-72
    struct Case {
        const char* name;
        std::string physical;
        std::optional<std::string> comment;  // absent: the line pairs without a comment
    };
    // In the case cut at column 72, the four code points of the text and 61 blanks fill columns
    // 8-72, and X falls in column 73. Counting bytes would shift that edge, since each accented
    // letter takes two. Likewise, six such letters are 12 bytes but only six columns, so there is
    // no indicator to read.
    const Case cases[] = {
        {"text past column 72", card('*', area + "SEQ\u00e9"), "* note"},
        {"tab past column 72", card('*', area + "\tSEQ"), "* note"},
        {"ill-formed UTF-8 past column 72", card('*', area + "\xff"), "* note"},
        {"non-ASCII comment cut at column 72", card('D', " \u00e9t\u00e9" + std::string(61, ' ') + "X"), "D \u00e9t\u00e9"},
        {"tab in the comment", card('d', "\tX"), "d X"},  // the tab reaches column 9
        {"six code points in more bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", std::nullopt},
        {"six columns", "00010 ", std::nullopt},
        {"page with non-ASCII", card('/', "\u00e9"), "/ PAGE BREAK"},
        {"line feed left on", card('*', " x\n"), "* x"},
    };
    for (const Case& c : cases) {
        const auto comments = _fixed_format_comment_tokens({c.physical}, "\n");
        // The optional must be tested before it is dereferenced below. An absent comment means
        // that the pair yields no token at all.
        if (!c.comment) {
            EXPECT_TRUE(comments.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(comments, (std::vector<Token>{Token(T::COMMENT, *c.comment, SourceLocation(1, 7, 1))})) << c.name;
    }
    // A line that normalization keeps pairs with nothing: the next emptied one is taken.
    EXPECT_EQ(values(_fixed_format_comment_tokens({card(' ', "    X \u00e9"), card('*', "Y")}, "\n")),
              (std::vector<std::string>{"*Y"}));
}

TEST(LexerPipeline, CrLfAndCrEndLinesAsLfDoes) {
    // The lines include a word split over two cards, a debug line and an empty line, so a CR LF
    // pair counted as two line ends would shift or break something here.
    const std::vector<std::string> lines = {card('*', " head"),        card(' ', "    MOVE WS-LONG-NA"),
                                            card('-', "    ME TO X."), card('D', " DISPLAY X."),
                                            "",                        card(' ', "    STOP RUN.")};
    std::string lf;
    std::string crlf;
    std::string cr;
    for (const std::string& line : lines) {
        lf += line + "\n";
        crlf += line + "\r\n";
        cr += line + "\r";
    }
    const TokenizeResult expected = _tokenize_source(lf);
    // The LF run is the yardstick for the other two, so it has to lex without errors before they
    // are compared with it.
    ASSERT_TRUE(expected.errors.empty());
    for (const std::string* source : {&crlf, &cr}) {
        const TokenizeResult result = _tokenize_source(*source);
        EXPECT_EQ(result.tokens, expected.tokens) << support::repr(*source);
        EXPECT_EQ(result.warnings, expected.warnings) << support::repr(*source);
    }
}

TEST(LexerPipeline, MergePlacesCommentsBeforeTheFirstLaterToken) {
    const std::vector<Token> tokens = {Token(T::IDENTIFIER, "A", SourceLocation(2, 8, 1)),
                                       Token(T::PERIOD, ".", SourceLocation(2, 9, 1)),
                                       Token(T::EOF_, "", SourceLocation(4, 1, 1))};
    const std::vector<Token> comments = {Token(T::COMMENT, "*1", SourceLocation(1, 7, 1)),
                                         Token(T::COMMENT, "*2", SourceLocation(2, 7, 1)),
                                         Token(T::COMMENT, "*3", SourceLocation(3, 7, 1)),
                                         Token(T::COMMENT, "*9", SourceLocation(9, 7, 1))};
    EXPECT_EQ(values(_merge_comment_tokens(tokens, comments)),
              (std::vector<std::string>{"*1", "A", ".", "*2", "*3", "", "*9"}));
    EXPECT_EQ(_merge_comment_tokens(tokens, {}), tokens);
}

TEST(LexerPipeline, MergeOfUnorderedInputsFollowsTheForwardRule) {
    // Lines in any order on both sides, ties included: each comment goes before the first
    // token, from where the previous comment went on, whose line is past its own.
    std::mt19937_64 engine(42);
    // The seed is fixed and the engine's sequence is set by the C++ standard, so a round number in
    // a failure message names the same input on every run.
    for (int round = 0; round < 500; ++round) {
        std::vector<Token> tokens;
        std::vector<Token> comments;
        // Up to seven tokens and five comments. Either count can be zero, so empty lists are
        // covered on both sides.
        const auto token_count = engine() % 8;
        const auto comment_count = engine() % 6;
        for (std::uint64_t i = 0; i < token_count; ++i) {
            tokens.emplace_back(T::IDENTIFIER, "T" + std::to_string(i),
                                SourceLocation(static_cast<std::int64_t>(engine() % 6), 8, 1));
        }
        for (std::uint64_t i = 0; i < comment_count; ++i) {
            comments.emplace_back(T::COMMENT, "C" + std::to_string(i),
                                  SourceLocation(static_cast<std::int64_t>(engine() % 6), 7, 1));
        }
        std::vector<Token> expected;
        std::size_t next = 0;
        for (const Token& token : tokens) {
            while (next < comments.size() && comments[next].location.line < token.location.line) {
                expected.push_back(comments[next++]);
            }
            expected.push_back(token);
        }
        // Comments that no token released follow the last token in their given order. With no
        // tokens at all, this is the whole comment list.
        expected.insert(expected.end(), comments.begin() + static_cast<std::ptrdiff_t>(next),
                        comments.end());
        ASSERT_EQ(_merge_comment_tokens(tokens, comments), expected) << "round " << round;
    }
}

TEST(LexerPipeline, CommentsPlacedWhileLexingAsTheMergePlacesThem) {
    // Both formats, literals continued over lines (whose token comes after later lines), and
    // comment lists in any line order: the lexer's placement equals lexing and then merging.
    std::mt19937_64 engine(7);
    // The piece with the unclosed quote is the one that can carry a literal over into a following
    // continuation card.
    const std::string pieces[] = {"MOVE A TO B.", "", "    VALUE \"OPEN", "X'1F' Y *> note", "IF A = 1"};
    for (int round = 0; round < 300; ++round) {
        const bool free_form = round % 2 == 0;
        std::vector<std::string> lines;
        for (std::uint64_t k = engine() % 8; k > 0; --k) {
            const std::string& piece = pieces[engine() % std::size(pieces)];
            // In fixed format about one card in four is a continuation, and it may come first or
            // follow a line with nothing to continue. Free format uses the piece as it is and
            // draws no indicator.
            lines.push_back(free_form ? piece : card(engine() % 4 == 0 ? '-' : ' ', piece));
        }
        std::vector<Token> comments;
        for (std::uint64_t k = engine() % 5; k > 0; --k) {
            // Comment lines range over 0-9 while the source has at most seven lines, so some
            // comments precede the first line and some lie past the end.
            comments.emplace_back(T::COMMENT, "C" + std::to_string(k),
                                  SourceLocation(static_cast<std::int64_t>(engine() % 10), 7, 1));
        }
        const std::string source = join(lines);
        CobolLexer plain(source, "<test>", plugins::DialectType::MAINFRAMEDIALECT, free_form);
        CobolLexer placing(source, "<test>", plugins::DialectType::MAINFRAMEDIALECT, free_form);
        // The list has to be in place before tokenize() runs, since this lexer places comments
        // while it lexes. The other lexer stays without them, so that merging its tokens gives the
        // expected order.
        placing.interleaved_comments = comments;
        ASSERT_EQ(placing.tokenize(), _merge_comment_tokens(plain.tokenize(), comments)) << "round " << round;
    }
}

// ---------------------------------------------------------------- real programs

// The clause is found in any case and spacing before the PROCEDURE DIVISION only; a text
// without "-POINT" is answered without reading its words.
TEST(LexerPipeline, DecimalPointCommaIsFoundBeforeTheProcedureDivision) {
    // The word IS may be missing, as in the second case, but COMMA must follow: DECIMAL-POINT as
    // the last word declares nothing.
    const struct {
        std::string_view text;
        bool declared;
    } cases[] = {
        {"SPECIAL-NAMES. DECIMAL-POINT IS COMMA.", true},
        {"special-names.\n    decimal-point\n  comma.", true},
        {"Decimal-Point Is Comma", true},
        {"DECIMAL-POINT IS PERIOD.", false},
        {"WS-POINT IS COMMA. MAX-POINTS.", false},  // "-POINT" in other words only
        {"DECIMAL POINT IS COMMA.", false},
        {"PROCEDURE DIVISION. DECIMAL-POINT IS COMMA.", false},
        {"DECIMAL-POINT", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::declares_decimal_point_comma(c.text), c.declared) << c.text;
    }
    // Hyphens are searched for many bytes at a time: the clause is found wherever it stands
    // among hyphenated names, a hyphen and its P in the same block of the text or in two.
    for (std::size_t pad = 0; pad < 40; ++pad) {
        // The hyphen of DECIMAL-POINT stands at offset pad + 23, so the loop moves it one byte at
        // a time from 23 to 62. WS-PA adds an earlier hyphen followed by P that must not end the
        // search.
        const std::string names = std::string(pad, ' ') + "WS-A WS-Q WS-PA ";
        EXPECT_TRUE(detail::declares_decimal_point_comma(names + "DECIMAL-POINT IS COMMA.")) << pad;
        EXPECT_TRUE(detail::declares_decimal_point_comma(names + "DECIMAL-point IS COMMA.")) << pad;
        // The misspelt word shares the hyphen and P with the real one, so a match on those two
        // characters alone would fail here.
        EXPECT_FALSE(detail::declares_decimal_point_comma(names + "DECIMAL-PIONT IS COMMA.")) << pad;
    }
}

TEST(LexerPipeline, ExampleProgramLexesWithoutErrors) {
    const std::filesystem::path examples = std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples";
    const std::string program = read_file(examples / "PAYROLL.cbl");
    // A missing file reads as an empty string, so this stops the test before the later checks fail
    // for a less obvious reason.
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(_detect_fixed_format(program));
    const TokenizeResult result = _tokenize_source(program);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(result.tokens.back().type, T::EOF_);
    // This line number and the comment count below are tied to the text of PAYROLL.cbl. Adding or
    // removing lines or comments there means updating them.
    EXPECT_EQ(result.tokens.back().location.line, 92);
    std::size_t comments = 0;
    bool saw_copy = false;
    for (const Token& t : result.tokens) {
        comments += t.type == T::COMMENT;
        saw_copy = saw_copy || t.type == T::COPY;
        EXPECT_NE(t.type, T::INVALID_TOKEN);
        // The EOF token stands in column 1, outside the range checked below. Restored comments
        // start in column 7, and column 73 is one past the last column of program text.
        if (t.type == T::EOF_) continue;
        EXPECT_GE(t.location.column, 7) << t.repr();
        EXPECT_LE(t.location.column, 73) << t.repr();
    }
    EXPECT_EQ(comments, 4u);
    EXPECT_TRUE(saw_copy);

    // With the copybook spliced in where COPY stands, as expansion would.
    const std::string copybook = read_file(examples / "copybooks" / "EMPREC.cpy");
    std::string expanded;
    for (const std::string& line : support::splitlines(program)) {
        // splitlines drops the line ends, so each program line gets one back. The copybook
        // replaces the whole COPY line and goes in as read, so it must end with a line feed itself
        // or the next program line would run on from its last one.
        expanded += line.find("COPY EMPREC.") != std::string::npos ? copybook : line + "\n";
    }
    const TokenizeResult with_copybook = _tokenize_source(expanded);
    EXPECT_TRUE(with_copybook.errors.empty());
    EXPECT_TRUE(with_copybook.warnings.empty());
    // Had the copybook read as empty, the COPY line would have vanished with nothing in its place
    // and the count would have gone down, so this also catches a missing file.
    EXPECT_GT(with_copybook.tokens.size(), result.tokens.size());
}

TEST(LexerPipeline, CorpusLexesWithoutCrashOrSpuriousErrors) {
    const std::filesystem::path corpus = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    // The corpus is optional: without the directory the test is skipped, not failed.
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::size_t files = 0;
    std::size_t tokens = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const auto ext = entry.path().extension();
        // The comparison is case-sensitive, so files ending in .cbl or .cpy are passed over and
        // not counted.
        if (ext != ".CBL" && ext != ".CPY") continue;
        const TokenizeResult result = _tokenize_source(read_file(entry.path()));
        ++files;
        tokens += result.tokens.size();
        errors += result.errors.size();
        warnings += result.warnings.size();
        // The streamed message is evaluated only when the check fails. There is then at least one
        // error, so front() is not called on an empty list.
        EXPECT_TRUE(result.errors.empty())
            << entry.path() << ": " << result.errors.front().to_string();
        ASSERT_FALSE(result.tokens.empty());
        EXPECT_EQ(result.tokens.back().type, T::EOF_);
    }
    RecordProperty("files", static_cast<int>(files));
    std::cout << "corpus: " << files << " files, " << tokens << " tokens, " << errors << " errors, "
              << warnings << " warnings\n";
    // A directory without matching files would otherwise pass with nothing lexed.
    EXPECT_GT(files, 0u);
}

// ---------------------------------------------------------------- broken and random input

TEST(LexerRobustness, RandomAndTruncatedInputsInBothFormats) {
    std::mt19937_64 random(20261231);
    // Some pieces are not well-formed UTF-8 by themselves, and others are line ends or blanks
    // outside ASCII. The NUL is built with a count because the literal "\0" would convert to an
    // empty string.
    const std::vector<std::string> pieces = {
        "'",
        "\"",
        "X'",
        "NX\"",
        "''",
        "\"\"",
        " ",
        "\t",
        "\n",
        "\r",
        "\r\n",
        "\f",
        "\v",
        "-",
        "*",
        "*>",
        "/",
        "D",
        "VALUE",
        " IS ",
        "PIC",
        "01",
        "1E",
        "1E+",
        ".",
        "..",
        "5",
        "\u00df",
        "\u0130",
        "\u00e9",
        "\u0661",
        "\u00b2",
        "\u2028",
        "\u0085",
        "\u00a0",
        "\U0001F600",
        "\xff",
        "\xc3",
        "\xe2\x80",
        "IDENTIFICATION DIVISION",
        "000100",
        "      -",
        "      *",
        "      /",
        "      D",
        "       ",
        "MOVE",
        "@",
        "&",
        "ZEROS",
        std::string(1, '\0'),
    };
    std::vector<std::string> sources;
    for (int n = 0; n < 300; ++n) {
        std::string text;
        const int parts = static_cast<int>(random() % 60);
        for (int k = 0; k < parts; ++k) text += pieces[random() % pieces.size()];
        sources.push_back(text);
    }
    for (int n = 0; n < 50; ++n) {
        // Up to 299 bytes of any value, zero included. The length is held by the string, so a zero
        // byte does not shorten the input.
        std::string bytes(random() % 300, '\0');
        for (char& ch : bytes) ch = static_cast<char>(random() % 256);
        sources.push_back(bytes);
    }
    // Unterminated literals, continuation chains and very long lines.
    sources.push_back(
        join({card(' ', "    DISPLAY 'AB"), card('-', "    'CD"), card('-', "    'EF")}));
    sources.push_back(
        join({card(' ', "    05 X VALUE \"AB"), card('-', "    \"CD"), card('-', "    ")}));
    // The first line is already a continuation, so there is no earlier line for it to continue.
    sources.push_back(join({card('-', "'"), card('-', "\""), card('-', "X'")}));
    sources.push_back(std::string(200000, 'A') + "\n" + std::string(100000, '\'') + "\n" +
                      card(' ', std::string(5000, '"')));
    sources.push_back(std::string(50000, '\n'));
    // This makes a single line of 60,000 characters holding 20,000 empty literals, so work that
    // grows with the number of literals on a line would show as a very slow run.
    std::string pairs;
    for (int k = 0; k < 20000; ++k) pairs += "'' ";
    sources.push_back(pairs);
    sources.push_back(join(std::vector<std::string>(3000, card('-', "    WORD"))));

    const std::string program =
        read_file(std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples" / "PAYROLL.cbl");
    // Prefixes of 0, 97, 194 and so on bytes cut the program at arbitrary points, in the middle of
    // words, literals or cards.
    for (std::size_t cut = 0; cut < program.size(); cut += 97)
        sources.push_back(program.substr(0, cut));

    for (const std::string& source : sources) {
        for (const bool free_form : {false, true}) {
            // Errors and warnings are not checked, since broken input may well give them. What
            // must hold is that lexing returns and the list ends with EOF.
            const TokenizeResult result = _tokenize_source(source, {.free_form = free_form});
            ASSERT_FALSE(result.tokens.empty());
            EXPECT_EQ(result.tokens.back().type, T::EOF_);
            CobolLexer lexer(source, "<string>", plugins::DialectType::MAINFRAMEDIALECT, free_form);
            ASSERT_EQ(lexer.tokenize().back().type, T::EOF_);
            // An unclosed literal must not leave its quote recorded as open once tokenize() has
            // returned.
            EXPECT_FALSE(lexer._open_string_quote);
            // The cursor readers walk the same text to its end.
            for (int step = 0; step < 64 && lexer.peek_char(); ++step) {
                // The readers are called wherever the cursor stands, often where no name or number
                // begins, so each must cope with text that is not its own.
                lexer.read_identifier();
                lexer.read_numeric_literal();
                lexer.skip_whitespace();
                // The character is peeked again because the calls above may have moved the cursor,
                // even to the end of the text. Neither comparison holds there, so advance_char()
                // is called at the end too.
                if (lexer.peek_char() == "'" || lexer.peek_char() == "\"") {
                    lexer.read_string_literal(*lexer.peek_char());
                } else {
                    // This step guarantees progress past a character that no reader takes, such as
                    // @. Without it the remaining rounds would be spent on the same spot.
                    lexer.advance_char();
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrowick
