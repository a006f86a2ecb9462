/*
 * Exercises the helpers that verb parsers share, from passing layout and classifying words up to
 * reading operands, phrases and whole clause bodies. The low-level cases build a TokenStream by
 * hand with tok, so kinds and positions are exact; the others lex COBOL text and, where nested
 * statements matter, attach parsers through a harness. Where a helper reads from a stream, the
 * checks usually cover both its result and the token left next, because the calling parser goes on
 * from there. The later tests fix how a period consumed by a nested statement ends the bodies and
 * statements around it.
 */
#include "ferrowick/parsers/statements/_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/logging.h"
#include "catalogkit.h"
#include "verbkit.h"

namespace ferrowick::parsers::statements {
namespace {

using testkit::lex;
using testkit::next_value;
using testkit::tok;
using testkit::VerbHarness;

TEST(StatementUtils, SkippingLayout) {
    // The four layout kinds all stand before the verb, so if skip_whitespace missed one of them
    // the stream would rest there and the value check would fail.
    TokenStream stream({tok(TokenType::WHITESPACE, " "), tok(TokenType::NEWLINE, "\n"), tok(TokenType::COMMENT, "*> c"),
                        tok(TokenType::CONTINUATION, "-"), tok(TokenType::MOVE, "MOVE")});
    skip_whitespace(stream);
    EXPECT_EQ(next_value(stream), "MOVE");

    // The narrower helper passes line ends and blanks but stops at a comment, which
    // skip_whitespace would pass as well.
    TokenStream lines({tok(TokenType::NEWLINE, "\n"), tok(TokenType::WHITESPACE, " "), tok(TokenType::COMMENT, "*> c")});
    _skip_newlines(lines);
    EXPECT_EQ(next_value(lines), "*> c");
}

TEST(StatementUtils, NextLivePassesLineEndsAndStopsAtTheEnd) {
    TokenStream stream({tok(TokenType::NEWLINE, "\n"), tok(TokenType::WHITESPACE, " "), tok(TokenType::IDENTIFIER, "X"),
                        tok(TokenType::COMMENT, "*> c"), tok(TokenType::NEWLINE, "\n"), tok(TokenType::EOF_, "")});
    // The call moves the stream past the newline and the blank, then returns a pointer to the
    // token it stopped on.
    const Token* x = next_live(stream);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value, "X");
    EXPECT_EQ(stream.peek(0), x);  // the token itself is not consumed
    stream.consume();
    EXPECT_EQ(next_value(stream), "*> c") << "a comment is no line end";
    // With the comment gone, a newline and the end-of-input token remain. The newline is passed
    // and nullptr comes back while the stream rests on EOF_, so a caller need not test for that
    // kind itself.
    stream.consume();
    EXPECT_EQ(next_live(stream), nullptr) << "the end-of-input token is no live token";
    EXPECT_EQ(stream.peek(0)->type, TokenType::EOF_);
    // This stream lacks even an end-of-input token; nullptr covers that case too.
    TokenStream empty(std::vector<Token>{});
    EXPECT_EQ(next_live(empty), nullptr);
}

TEST(StatementUtils, WordSets) {
    // The set is keyed by spelling, so it can hold XML, which has no token kind of its own. Words
    // that continue or close a statement have to stay out of it, since they start none.
    for (const char* verb : {"MOVE", "PERFORM", "NEXT", "EXEC", "XML", "EXHIBIT", "GOTO", "READY", "CONTINUE"}) {
        EXPECT_TRUE(STATEMENT_KEYWORDS().count(verb)) << verb;
    }
    for (const char* word : {"ELSE", "WHEN", "THEN", "END-IF", "AND", "OR", "NOT", "TO", "UNTIL", "END-PERFORM"}) {
        EXPECT_FALSE(STATEMENT_KEYWORDS().count(word)) << word;
    }
    EXPECT_TRUE(SCOPE_TERMINATORS().count("END-READ"));
    EXPECT_FALSE(SCOPE_TERMINATORS().count("END"));
    // is_scope_terminator settles words without the END- prefix unread: it must take every member.
    for (const std::string& word : SCOPE_TERMINATORS()) EXPECT_TRUE(is_scope_terminator(word)) << word;
    // Three near misses: the word without a hyphen, the prefix with nothing after it, and a
    // terminator that lacks its hyphen. A check of the END- prefix alone would wrongly accept the
    // second.
    EXPECT_FALSE(is_scope_terminator("END"));
    EXPECT_FALSE(is_scope_terminator("END-"));
    EXPECT_FALSE(is_scope_terminator("ENDREAD"));
    EXPECT_TRUE(CONTROL_FLOW_BOUNDARIES().count("ELSE"));
    EXPECT_TRUE(STATEMENT_TOKEN_TYPES().count(TokenType::DISPLAY));
    EXPECT_FALSE(STATEMENT_TOKEN_TYPES().count(TokenType::ELSE));
    // The kinds of the reserved verbs, with and without a parser, and DISPLAY_STMT; XML, JSON,
    // PURGE, RAISE and RESUME lex as identifiers and have none.
    EXPECT_EQ(STATEMENT_TOKEN_TYPES().size(), 66u);
    // These kinds are checked one by one because the count above would stay at 66 if one kind were
    // swapped for another.
    for (TokenType kind : {TokenType::GOTO, TokenType::EXHIBIT, TokenType::NEXT, TokenType::DISPLAY_STMT}) {
        EXPECT_TRUE(STATEMENT_TOKEN_TYPES().count(kind)) << name(kind);
    }
}

TEST(StatementUtils, WordIsComparesTheValueUpperCased) {
    struct Case {
        const char* value;
        const char* word;
        bool want;
    };
    // Byte lengths may differ between a value and the word it equals. The ligature takes three
    // bytes and becomes the two letters FI, so a value of 5 bytes matches the 4 of FILE; dotless i
    // takes two bytes and becomes one. A shortcut that compares lengths or first bytes must not
    // apply to such values. The literal is split before "d" because d is a hex digit and would
    // otherwise join the escape.
    const Case cases[] = {
        {"move", "MOVE", true},
        {"MoVe", "MOVE", true},
        {"MOVE", "MOVES", false},
        {"MOVES", "MOVE", false},
        {"xMOVE", "MOVE", false},
        {"-", "-", true},
        {"", "", true},
        {"", "MOVE", false},
        {"MOVE", "", false},
        {"\xef\xac\x81le", "FILE", true},  // a ligature leads: full mapping
        {"\xc4\xb1" "d", "ID", true},       // dotless i upper-cases to I
        {"\xc4\xb1" "d", "XD", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_is(tok(TokenType::IDENTIFIER, c.value), c.word), c.want) << c.value << " / " << c.word;
    }
    // The cast makes the argument a token pointer. A null token equals no word, so a lookup that
    // found nothing, such as next_live at the end of input, can be passed on directly.
    EXPECT_FALSE(word_is(static_cast<const Token*>(nullptr), "MOVE"));
}

TEST(StatementUtils, WordKindFindsTheRowOfTheValueUpperCased) {
    enum class Kind { EFI, END, ENDS, FILE, STRASSE, ARROW, FIRST_END };
    // END has two rows, and the first must win: "end" gives Kind::END below, not Kind::FIRST_END.
    // EFI, END and ENDS share a first letter, so neither that letter nor the length is enough to
    // pick a row. Being constexpr, the table must be buildable at compile time, and its size has
    // to follow the number of rows.
    constexpr WordTable<Kind, 7> table(std::array<WordKind<Kind>, 7>{{{"EFI", Kind::EFI},
                                                                      {"END", Kind::END},
                                                                      {"ENDS", Kind::ENDS},
                                                                      {"FILE", Kind::FILE},
                                                                      {"STRASSE", Kind::STRASSE},
                                                                      {"->", Kind::ARROW},
                                                                      {"END", Kind::FIRST_END}}});
    struct Case {
        TokenType type;
        const char* value;
        std::optional<Kind> want;
    };
    // Upper-casing can change the byte count or leave it alone: "e" plus the ligature shrinks from
    // 4 bytes to the 3 of EFI, while the word with the sharp s has 7 bytes and becomes the 7
    // letters of STRASSE. An accented first letter keeps its accent, so that row does not find
    // END.
    const Case cases[] = {
        {TokenType::IDENTIFIER, "end", Kind::END},
        {TokenType::IDENTIFIER, "Ends", Kind::ENDS},       // same first letter, another length
        {TokenType::STRING_LITERAL, "END", Kind::END},     // by value, whatever the kind
        {TokenType::IDENTIFIER, "ENDX", std::nullopt},
        {TokenType::IDENTIFIER, "EN", std::nullopt},
        {TokenType::IDENTIFIER, "", std::nullopt},
        {TokenType::IDENTIFIER, "\xef\xac\x81le", Kind::FILE},     // a ligature leads: full mapping
        {TokenType::IDENTIFIER, "e\xef\xac\x81", Kind::EFI},       // 4 bytes that upper-case to 3
        {TokenType::IDENTIFIER, "stra\xc3\x9f" "e", Kind::STRASSE},  // sharp s becomes SS
        {TokenType::IDENTIFIER, "\xc3\xa9nd", std::nullopt},
        {TokenType::IDENTIFIER, "xend", std::nullopt},  // no row begins with X
        {TokenType::IDENTIFIER, "-END", std::nullopt},
        {TokenType::IDENTIFIER, "->", Kind::ARROW},  // a row that begins with no letter
        {TokenType::IDENTIFIER, "-", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_kind(tok(c.type, c.value), table), c.want) << c.value;
    }
}

TEST(StatementUtils, DivisionOfTokenReadsTheHeaderWordInAnyCase) {
    using models::Division;
    struct Case {
        const char* value;
        std::optional<Division> want;
    };
    // The whole word has to match. DATAX, XDATA and WS-DATA contain a division's name but are
    // ordinary words, and DIVISION alone names none. IDENTIFICATION is the one division here with
    // two spellings, the full word and ID.
    const Case cases[] = {
        {"DATA", Division::DATA},
        {"data", Division::DATA},
        {"Id", Division::IDENTIFICATION},
        {"identification", Division::IDENTIFICATION},
        {"Environment", Division::ENVIRONMENT},
        {"pRoCeDuRe", Division::PROCEDURE},
        {"\xc4\xb1" "d", Division::IDENTIFICATION},  // dotless i upper-cases to I
        {"DATAX", std::nullopt},
        {"XDATA", std::nullopt},
        {"WS-DATA", std::nullopt},
        {"DIVISION", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(division_of_token(tok(TokenType::IDENTIFIER, c.value)), c.want) << c.value;
    }
}

TEST(StatementUtils, MatchesKeywordTakesTheVerbsKindOrItsReservedWord) {
    struct Case {
        Token token;
        TokenType kind;
        bool matches;
    };
    // A token matches in one of two ways: its kind is the one asked for, or it is an IDENTIFIER
    // whose upper-cased value is the reserved word of that kind. The word is compared whole, so GO
    // does not pass for GOBACK. The last row asks for IDENTIFIER itself, where the kind settles
    // the matter whatever the value.
    const Case cases[] = {
        {tok(TokenType::MOVE, "MOVE"), TokenType::MOVE, true},
        {tok(TokenType::IDENTIFIER, "move"), TokenType::MOVE, true},  // a hand-built stream's word
        {tok(TokenType::IDENTIFIER, "Goback"), TokenType::GOBACK, true},
        {tok(TokenType::IDENTIFIER, "GO"), TokenType::GOBACK, false},
        {tok(TokenType::IDENTIFIER, "DISPLAY"), TokenType::DISPLAY, true},
        {tok(TokenType::STRING_LITERAL, "MOVE"), TokenType::MOVE, false},  // a literal is no verb
        {tok(TokenType::IDENTIFIER, ""), TokenType::MOVE, false},
        {tok(TokenType::IDENTIFIER, "WS-A"), TokenType::IDENTIFIER, true},  // the kind alone
    };
    for (const Case& c : cases) {
        TokenStream stream({c.token});
        EXPECT_EQ(matches_keyword(stream, c.kind), c.matches) << c.token.value << " for " << name(c.kind);
    }
    // With no token to look at, the answer is false rather than a failed read.
    TokenStream empty(std::vector<Token>{});
    EXPECT_FALSE(matches_keyword(empty, TokenType::MOVE));
}

TEST(StatementUtils, StatementBoundaries) {
    struct Case {
        Token token;
        bool boundary;
    };
    // Verbs and scope terminators count by spelling as well as by kind, which is why the
    // identifier "exhibit" is a boundary. A string literal never counts by its content, so the
    // quoted word MOVE can be an operand. NOT is no boundary either: it may open a NOT phrase but
    // also stands inside conditions, so readers of such phrases have to look for it themselves.
    const Case cases[] = {
        {tok(TokenType::MOVE, "MOVE"), true},          {tok(TokenType::IDENTIFIER, "exhibit"), true},
        {tok(TokenType::IDENTIFIER, "END-READ"), true}, {tok(TokenType::ELSE, "ELSE"), true},
        {tok(TokenType::WHEN, "WHEN"), true},           {tok(TokenType::PERIOD, "."), true},
        {tok(TokenType::EOF_, ""), true},               {tok(TokenType::IDENTIFIER, "WS-A"), false},
        {tok(TokenType::STRING_LITERAL, "MOVE"), false}, {tok(TokenType::NOT, "NOT"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_statement_boundary(c.token), c.boundary) << c.token.str();
    // Since null is no boundary, a loop that runs until a boundary must test for null separately.
    EXPECT_FALSE(is_statement_boundary(static_cast<const Token*>(nullptr)));
}

TEST(StatementUtils, ParagraphBoundaryAfterAMissingPeriod) {
    struct Case {
        const char* label;
        std::vector<Token> tokens;
        bool fixed_format;
        bool expected;
    };
    const Token before = tok(TokenType::IDENTIFIER, "B", 1, 20);
    // A word on a new line still has to be followed by a period, or by SECTION and a period. Verbs
    // and known data names are ruled out, since both may stand there as part of the statement. In
    // fixed format the column counts too: column 11 is the last of Area A, where paragraph names
    // begin, and column 12 is the first of Area B.
    const Case cases[] = {
        {"name and period on a new line", {before, tok(TokenType::IDENTIFIER, "NEXT-PARA", 2, 8), tok(TokenType::PERIOD, ".", 2, 17)}, false, true},
        {"name, SECTION and period", {before, tok(TokenType::IDENTIFIER, "S1", 2, 8), tok(TokenType::IDENTIFIER, "SECTION", 2, 11), tok(TokenType::PERIOD, ".", 2, 18)}, false, true},
        {"numeric name", {before, tok(TokenType::NUMERIC_LITERAL, "1000", 2, 8), tok(TokenType::PERIOD, ".", 2, 12)}, false, true},
        {"same line as the operand before", {before, tok(TokenType::IDENTIFIER, "C", 1, 22), tok(TokenType::PERIOD, ".", 1, 23)}, false, false},
        {"known data name", {before, tok(TokenType::IDENTIFIER, "ws-total", 2, 8), tok(TokenType::PERIOD, ".", 2, 16)}, false, false},
        {"verb", {before, tok(TokenType::IDENTIFIER, "EXHIBIT", 2, 8), tok(TokenType::PERIOD, ".", 2, 15)}, false, false},
        {"no period", {before, tok(TokenType::IDENTIFIER, "C", 2, 8), tok(TokenType::IDENTIFIER, "D", 2, 10)}, false, false},
        {"fixed format, Area B", {before, tok(TokenType::IDENTIFIER, "C", 2, 12), tok(TokenType::PERIOD, ".", 2, 13)}, true, false},
        {"fixed format, Area A", {before, tok(TokenType::IDENTIFIER, "C", 2, 11), tok(TokenType::PERIOD, ".", 2, 12)}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VerbHarness harness(TokenStream(std::vector<Token>(c.tokens), c.fixed_format));
        // The set holds the name in upper case while the token reads "ws-total", so the lookup has
        // to fold case.
        harness.context.known_data_names = std::make_shared<const core::NameSet>(core::NameSet{"WS-TOTAL"});
        harness.stream.consume();  // the operand before
        EXPECT_EQ(looks_like_paragraph_boundary(harness.stream), c.expected);
        // The check only looks ahead. Position 1 is just past the consumed operand, so after a yes
        // the name is still there to be read as a paragraph header.
        EXPECT_EQ(harness.stream.position(), 1u);
    }
}

TEST(StatementUtils, NestedStatements) {
    VerbHarness harness(lex("ELSE MOVE 1 TO A"));
    // A nullptr means that no statement was parsed here, and the stream stays where it was. The
    // caller decides what to do with the word; this test consumes ELSE itself so that MOVE comes
    // next.
    EXPECT_EQ(try_parse_nested_statement(harness.stream), nullptr);  // no parser claims ELSE
    EXPECT_EQ(next_value(harness.stream), "ELSE");
    harness.stream.consume();
    models::NodePtr node = try_parse_nested_statement(harness.stream);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->class_name(), "MoveStatement");
    EXPECT_EQ(try_parse_nested_statement(harness.stream), nullptr);  // at the end-of-input token

    TokenStream bare = lex("MOVE 1 TO A");  // no registry attached
    EXPECT_EQ(try_parse_nested_statement(bare), nullptr);

    // A parser that claims the verb and then fails is a different outcome from one that is absent,
    // so its exception must not be turned into nullptr.
    VerbHarness failing(lex("ENTRY."));
    EXPECT_THROW(try_parse_nested_statement(failing.stream), ValueError);  // the parser's exception passes
}

// Claims PROBE and returns a node without consuming anything.
class ClaimsWithoutConsuming : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& stream) override { return next_value(stream) == "PROBE"; }
    models::NodePtr parse(core::ITokenStream&, core::ParseContext*) override {
        // The node is real and non-null, so the result alone does not show that nothing was read.
        return std::make_shared<models::statements::CobolStatement>("PROBE", models::SourceLocation(1, 1));
    }
};

TEST(StatementUtils, AParserThatConsumesNothingCountsAsNoParse) {
    // Only the stream's position tells that the parser made no progress. If the node were
    // accepted, a loop collecting statements could be handed PROBE again and again without end.
    testkit::Harness<ClaimsWithoutConsuming> harness(lex("PROBE X"));
    EXPECT_EQ(try_parse_nested_statement(harness.stream), nullptr);
    EXPECT_EQ(next_value(harness.stream), "PROBE");
}

TEST(StatementUtils, ReportingThroughTheContext) {
    VerbHarness harness(lex("X"));
    report_parse_error(&harness.context, "bad", models::SourceLocation(3, 4));
    EXPECT_EQ(harness.host.errors, std::vector<std::string>{"bad"});
    // This host does not ask for fail-fast, so the call records the message and returns, which
    // makes two errors. The throwing path has its own test below.
    report_or_raise(&harness.context, "worse", models::SourceLocation(3, 4));
    EXPECT_EQ(harness.host.errors.size(), 2u);

    // With a null context there is no host to take the messages, so they go to the named logger.
    // The capture has to exist before the calls, and both messages are expected in the order they
    // were made.
    support::LogCapture capture("ferrowick.parsers.statements._utils", support::LogLevel::WARNING);
    report_parse_error(nullptr, "no host here", models::SourceLocation(1, 1));
    report_warning(nullptr, "a warning");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"no host here", "a warning"}));
}

TEST(StatementUtils, ReportOrRaiseThrowsUnderFailFast) {
    // Only the recovery mode is overridden; recording still works as in RecordingHost, which lets
    // the test see that the message is stored even though the call throws.
    struct FailFastHost : testkit::RecordingHost {
        std::optional<plugins::ErrorRecoveryMode> error_recovery() const override {
            return plugins::ErrorRecoveryMode::FAIL_FAST;
        }
    } host;
    core::ParseContext context(&host);
    try {
        report_or_raise(&context, "stop here", models::SourceLocation(2, 9));
        FAIL() << "expected a ParseError";
    } catch (const plugins::ParseError& error) {
        EXPECT_STREQ(error.what(), "stop here");
        // The host has the message before the exception leaves, and the flag tells whoever catches
        // it so. Recording it again would give a second entry where the last check expects one.
        EXPECT_TRUE(error._already_recorded);
        EXPECT_EQ(error.line_number, 2);
    }
    EXPECT_EQ(host.errors, std::vector<std::string>{"stop here"});
}

TEST(StatementUtils, OperandTexts) {
    struct Case {
        const char* source;
        bool keep_qualifiers;
        const char* text;  // nullptr: no operand
        const char* next;
    };
    // The text is rebuilt from tokens joined by single blanks, so "(1)" becomes "( 1 )", but a
    // sign is glued to its number: "- 5" gives "-5". Literals are put in double quotes with inner
    // double quotes doubled. When qualifiers are not kept, "OF B (1:2)" is still consumed, so the
    // stream stands on C either way. A verb or a period yields no operand and is left in place.
    const Case cases[] = {
        {"A OF B (1) C", true, "A OF B ( 1 )", "C"},
        {"A (I) OF B (1:2) C", false, "A ( I )", "C"},
        {"- 5 X", true, "-5", "X"},
        {"'Q\"' X", true, "\"Q\"\"\"", "X"},
        {"ALL 'AB' X", true, "ALL \"AB\"", "X"},
        {"ZEROS X", true, "ZEROS", "X"},
        {"FUNCTION MAX (A B) X", true, "FUNCTION MAX ( A B )", "X"},
        {"MOVE X", true, nullptr, "MOVE"},
        {". X", true, nullptr, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TokenStream stream = lex(c.source);
        const std::optional<std::string> text = consume_operand_text(stream, c.keep_qualifiers);
        if (c.text == nullptr) {
            EXPECT_FALSE(text.has_value());
        } else {
            // The fallback text lets a missing operand show up as an ordinary mismatch, where
            // value() would throw.
            EXPECT_EQ(text.value_or("<none>"), c.text);
        }
        EXPECT_EQ(next_value(stream), c.next);
    }
    // A typed literal carries its prefix and quotes in raw_value. Built from value alone, the text
    // would be a plain 1F and no longer a hexadecimal literal.
    Token typed = tok(TokenType::STRING_LITERAL, "1F");
    typed.raw_value = "X'1F'";
    EXPECT_EQ(literal_operand_text(typed), "X'1F'");
    // Two layers of quotes, double outside single, both come off.
    EXPECT_EQ(strip_quotes("\"'NAME'\""), "NAME");
}

TEST(StatementUtils, KeywordReaders) {
    TokenStream giving = lex("GIVING WS-T (2) ROUNDED");
    EXPECT_EQ(consume_keyword_and_operand(giving, "GIVING"), "WS-T ( 2 )");
    EXPECT_EQ(next_value(giving), "ROUNDED");
    // A keyword that is not there gives nullopt and leaves the stream alone, so a parser can try
    // one optional phrase after another.
    EXPECT_EQ(consume_keyword_and_operand(giving, "REMAINDER"), std::nullopt);
    EXPECT_EQ(next_value(giving), "ROUNDED");

    TokenStream key = lex("KEY IS > K-1");
    // KEY and IS are taken together and the relational operator stays for the caller. The second
    // call finds ">" instead of KEY and reports false.
    EXPECT_TRUE(consume_key_is(key));
    EXPECT_EQ(next_value(key), ">");
    EXPECT_FALSE(consume_key_is(key));

    TokenStream end = lex("END-DELETE . X");
    // The period after the terminator goes with it, so the stream is already at the next sentence.
    EXPECT_TRUE(consume_end_keyword_and_period(end, "END-DELETE"));
    EXPECT_EQ(next_value(end), "X");

    // The reader has to count parentheses. Depth rises to 1 at the first "(", to 2 at the inner
    // one, falls to 1 after "1" and to 0 at the last ")", where it stops. Ending at the first ")"
    // would leave ", B )" behind. Tokens are appended one by one after what parts already holds,
    // comma included.
    TokenStream subscript = lex("(A (1) , B) C");
    std::vector<std::string> parts{"T"};
    consume_optional_subscript(subscript, parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"T", "(", "A", "(", "1", ")", ",", "B", ")"}));
    EXPECT_EQ(next_value(subscript), "C");

    // The separating comma is dropped, the minus sign joins its number, and a subscript stays in
    // one entry with its name. The stop word is reported but not consumed, so the caller still
    // finds TO in the stream.
    TokenStream operands = lex("A, -1 B (I) TO C");
    const ArithmeticOperands read = parse_arithmetic_operands(operands, {"TO", "GIVING"});
    EXPECT_EQ(read.operands, (std::vector<std::string>{"A", "-1", "B ( I )"}));
    EXPECT_EQ(read.stop_word, "TO");
    EXPECT_EQ(next_value(operands), "TO");
}

TEST(StatementUtils, ClauseBodies) {
    // NOT ends the first body and opens the second phrase. The second body takes both MOVE
    // statements and ends at END-ADD, which is left for the parser of the statement itself.
    VerbHarness harness(lex("ON SIZE ERROR MOVE 1 TO A NOT ON SIZE ERROR MOVE 2 TO B MOVE 3 TO C END-ADD"));
    models::statements::CobolStatement statement("ADD", models::SourceLocation(1, 1));
    parse_size_error_clauses(harness.stream, statement);
    // The accessors return null for a phrase that was not read, so this has to hold before the
    // sizes are taken.
    ASSERT_TRUE(statement.on_size_error() && statement.not_on_size_error());
    EXPECT_EQ(statement.on_size_error()->size(), 1u);
    EXPECT_EQ(statement.not_on_size_error()->size(), 2u);
    EXPECT_EQ(next_value(harness.stream), "END-ADD");

    // KEY may be left out, as in NOT INVALID here. END-WRITE ends the last body but is not
    // consumed, although it is passed in by name.
    VerbHarness keys(lex("INVALID KEY MOVE 1 TO A 'X' MOVE 2 TO B NOT INVALID MOVE 3 TO C END-WRITE."));
    models::statements::CobolStatement write("WRITE", models::SourceLocation(1, 1));
    parse_invalid_key_clauses(keys.stream, write, "END-WRITE");
    ASSERT_TRUE(write.invalid_key_clause() && write.not_invalid_key_clause());
    EXPECT_EQ(write.invalid_key_clause()->size(), 2u);  // the stray literal is dropped
    EXPECT_EQ(write.not_invalid_key_clause()->size(), 1u);
    EXPECT_EQ(next_value(keys.stream), "END-WRITE");

    // No stop words are given, yet WHEN ends the body, as it is a statement boundary anyway. In
    // the next case the caller names OVERFLOW as the word to stop at.
    VerbHarness stops(lex("MOVE 1 TO A WHEN X"));
    EXPECT_EQ(collect_clause_stmts(stops.stream, {}).size(), 1u);
    EXPECT_EQ(next_value(stops.stream), "WHEN");
    VerbHarness custom(lex("STOP RUN OVERFLOW X"));
    EXPECT_EQ(collect_clause_stmts(custom.stream, {"OVERFLOW"}).size(), 1u);
    EXPECT_EQ(next_value(custom.stream), "OVERFLOW");
    VerbHarness listed(lex("STOP RUN eop X"));
    const std::string_view words[] = {"END-OF-PAGE", "EOP"};
    EXPECT_EQ(collect_clause_stmts_before(listed.stream, words).size(), 1u);  // compared upper-cased
    EXPECT_EQ(next_value(listed.stream), "eop");
}

// A nested statement that takes the sentence's period (DISPLAY A.) ends its clause body and
// the statement holding it, in every statement that reads its bodies here: the next sentence
// is a statement of its own, not part of the body.
TEST(StatementUtils, ClauseBodyEndsWithTheSentence) {
    using models::statements::ClauseName;
    // Every source ends with the sentence DISPLAY B., which has to survive the first parse. The
    // clause field picks the list to inspect: for the IF rows it is a branch of the outer IF, so
    // the inner DELETE or ADD appears there as a single entry.
    struct Case {
        const char* source;
        ClauseName clause;
        std::vector<std::string> body;
    } cases[] = {
        {"DELETE F1 INVALID KEY DISPLAY A. DISPLAY B.", ClauseName::INVALID_KEY_CLAUSE, {"DisplayStatement"}},
        {"DELETE F1 RECORD NOT INVALID KEY DISPLAY A. DISPLAY B.", ClauseName::NOT_INVALID_KEY_CLAUSE,
         {"DisplayStatement"}},
        {"START F1 KEY IS EQUAL TO K1 INVALID KEY DISPLAY A. DISPLAY B.", ClauseName::INVALID_KEY_CLAUSE,
         {"DisplayStatement"}},
        {"ADD 1 TO X ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::ON_SIZE_ERROR, {"DisplayStatement"}},
        {"SUBTRACT 1 FROM X NOT ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::NOT_ON_SIZE_ERROR,
         {"DisplayStatement"}},
        {"MULTIPLY 2 BY X ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::ON_SIZE_ERROR, {"DisplayStatement"}},
        {"DIVIDE 2 INTO X ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::ON_SIZE_ERROR, {"DisplayStatement"}},
        {"COMPUTE X = Y + 1 ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::ON_SIZE_ERROR, {"DisplayStatement"}},
        {"STRING A DELIMITED BY SIZE INTO T ON OVERFLOW DISPLAY A. DISPLAY B.", ClauseName::ON_OVERFLOW,
         {"DisplayStatement"}},
        {"UNSTRING S DELIMITED BY ',' INTO T U ON OVERFLOW DISPLAY A. DISPLAY B.", ClauseName::ON_OVERFLOW,
         {"DisplayStatement"}},
        // A period inside the body ends it even after several statements.
        {"DELETE F1 INVALID KEY MOVE 1 TO Y DISPLAY A. DISPLAY B.", ClauseName::INVALID_KEY_CLAUSE,
         {"MoveStatement", "DisplayStatement"}},
        // The statements around the one holding the body end with the sentence as well.
        {"IF X = 1 DELETE F1 INVALID KEY DISPLAY A. DISPLAY B.", ClauseName::THEN_STATEMENTS,
         {"IODeleteStatement"}},
        {"IF X = 1 CONTINUE ELSE ADD 1 TO X ON SIZE ERROR DISPLAY A. DISPLAY B.", ClauseName::ELSE_STATEMENTS,
         {"AddStatement"}},
        // Without a period in the body, the body runs on to the scope terminator.
        {"DELETE F1 INVALID KEY DISPLAY A DISPLAY C END-DELETE. DISPLAY B.", ClauseName::INVALID_KEY_CLAUSE,
         {"DisplayStatement", "DisplayStatement"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        testkit::CatalogHarness h(c.source);
        auto statement = h.parse_as<models::statements::CobolStatement>();
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(testkit::clause_classes(statement->clause(c.clause)), c.body);
        ASSERT_EQ(h.next(), "DISPLAY");
        // Parsing once more proves that the next sentence was neither swallowed nor skipped. Its
        // item must be B; an A here would mean that the nested DISPLAY had been left in the
        // stream.
        auto next = h.parse_as<models::statements::DisplayStatement>();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->display_items, std::vector<std::string>{"B"});
    }
}

// The body readers themselves: a statement that ended the sentence ends the body and the
// phrases; the period stays consumed, the next sentence stays in the stream.
TEST(StatementUtils, ClauseReadersStopAfterTheSentencePeriod) {
    testkit::CatalogHarness body("DISPLAY A. DISPLAY B.");
    EXPECT_EQ(collect_clause_stmts(body.stream, {}).size(), 1u);
    // The nested DISPLAY has taken the period, so looking ahead cannot show that the sentence
    // ended. Looking back with this call can, and it gives enclosing readers a way to know that
    // they must stop too.
    EXPECT_TRUE(period_consumed_last(body.stream));
    EXPECT_EQ(body.next(), "DISPLAY");

    // The NOT phrase after the period belongs to no statement read here.
    testkit::CatalogHarness sizes("ON SIZE ERROR DISPLAY A. NOT ON SIZE ERROR DISPLAY B.");
    models::statements::CobolStatement add("ADD", models::SourceLocation(1, 1));
    parse_size_error_clauses(sizes.stream, add);
    EXPECT_EQ(testkit::clause_classes(add.on_size_error()), std::vector<std::string>{"DisplayStatement"});
    // An absent phrase is null, not an empty list. Reading on after the period would have attached
    // the second DISPLAY to this statement.
    EXPECT_EQ(add.not_on_size_error(), nullptr);
    EXPECT_EQ(sizes.next(), "NOT");

    testkit::CatalogHarness keys("INVALID KEY DISPLAY A. NOT INVALID KEY DISPLAY B.");
    models::statements::CobolStatement write("WRITE", models::SourceLocation(1, 1));
    // END-WRITE does not occur in this source, so the period alone has to end the phrases.
    parse_invalid_key_clauses(keys.stream, write, "END-WRITE");
    EXPECT_EQ(testkit::clause_classes(write.invalid_key_clause()), std::vector<std::string>{"DisplayStatement"});
    EXPECT_EQ(write.not_invalid_key_clause(), nullptr);
    EXPECT_EQ(keys.next(), "NOT");
}

TEST(StatementUtils, PeriodConsumedLastPassesLayoutBack) {
    // The look back runs from the current position over line ends and comments to the nearest
    // other token. It needs this because a parser may already have passed layout after the period:
    // after three tokens the answer is still true, and consuming MOVE makes it false.
    TokenStream stream({tok(TokenType::PERIOD, "."), tok(TokenType::NEWLINE, "\n"), tok(TokenType::COMMENT, "*> c"),
                        tok(TokenType::MOVE, "MOVE")});
    EXPECT_FALSE(period_consumed_last(stream));  // nothing consumed yet
    stream.consume();
    EXPECT_TRUE(period_consumed_last(stream));
    stream.consume();
    stream.consume();
    EXPECT_TRUE(period_consumed_last(stream));  // layout after the period passed over
    stream.consume();
    EXPECT_FALSE(period_consumed_last(stream));
}

}  // namespace
}  // namespace ferrowick::parsers::statements
