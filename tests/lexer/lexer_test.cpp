// Token model, vocabulary tables, the lexer object's fields, line splitting, the character
// cursor and the cursor readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/support/regex.h"

namespace ferrowick {
namespace {

using Lexer = detail::CobolLexerPure;
using models::SourceLocation;

// ---------------------------------------------------------------- token kinds

TEST(LexerTokenType, ValuesAndNamesFollowTheFixedOrder) {
    // Pins the number of kinds; adding one means changing this count and the loop bounds below.
    EXPECT_EQ(all_token_types().size(), 237u);
    struct Case {
        TokenType type;
        int value;
        const char* name;
    };
    // Samples from the start, middle and end of the numbering: a kind inserted or removed anywhere
    // before a row shifts its value and fails the test. The last kind but one has an underscore
    // only in C++; its text name is EOF, not EOF_.
    const Case cases[] = {
        {TokenType::STRING_LITERAL, 1, "STRING_LITERAL"},
        {TokenType::IDENTIFIER, 5, "IDENTIFIER"},
        {TokenType::PROCEDURE_DIVISION, 10, "PROCEDURE_DIVISION"},
        {TokenType::THEN, 82, "THEN"},
        {TokenType::DISPLAY, 92, "DISPLAY"},
        {TokenType::MOVE, 93, "MOVE"},
        {TokenType::DISPLAY_1, 119, "DISPLAY_1"},
        {TokenType::DISPLAY_STMT, 167, "DISPLAY_STMT"},
        {TokenType::PERIOD, 214, "PERIOD"},
        {TokenType::NEWLINE, 223, "NEWLINE"},
        {TokenType::EOF_, 224, "EOF"},
        {TokenType::LEVEL_NUMBER, 236, "LEVEL_NUMBER"},
        {TokenType::INVALID_TOKEN, 237, "INVALID_TOKEN"},
    };
    for (const auto& c : cases) {
        // The four checks go round in both directions, kind to number and back, and kind to name
        // and back.
        EXPECT_EQ(to_int(c.type), c.value) << c.name;
        EXPECT_EQ(name(c.type), c.name);
        EXPECT_EQ(token_type_from_name(c.name), c.type);
        EXPECT_EQ(token_type_from_int(c.value), c.type);
    }
    // Every value 1..237 names one member, and names are unique.
    std::set<std::string_view> names;
    // The optional is dereferenced unchecked, which holds because the loop stays within 1 to 237.
    // A name used twice would leave the set smaller than 237.
    for (int v = 1; v <= 237; ++v) names.insert(name(*token_type_from_int(v)));
    EXPECT_EQ(names.size(), 237u);
    // Just below and just above the range: conversion from a number answers with an empty
    // optional, while asking for the name of a non-member throws.
    EXPECT_FALSE(token_type_from_int(0));
    EXPECT_FALSE(token_type_from_int(238));
    EXPECT_FALSE(token_type_from_name("EOF_"));
    EXPECT_THROW(static_cast<void>(name(static_cast<TokenType>(0))), std::out_of_range);
}

TEST(LexerTokenType, MembersCompareAndHashAsIntegers) {
    EXPECT_TRUE(TokenType::PERIOD == 214);
    EXPECT_TRUE(214 == TokenType::PERIOD);
    EXPECT_TRUE(TokenType::PERIOD != 215);
    const std::unordered_set<TokenType> kinds{TokenType::PERIOD};
    // The key is built from its number, so the look-up shows that hashing and equality agree for
    // kinds obtained in different ways.
    EXPECT_TRUE(kinds.contains(*token_type_from_int(214)));
    EXPECT_EQ(std::hash<TokenType>{}(TokenType::PERIOD), std::hash<int>{}(214));
    // Similar names are separate kinds: DISPLAY is 92 and DISPLAY_STMT 167, so a test for one does
    // not cover the other.
    EXPECT_NE(TokenType::DISPLAY, TokenType::DISPLAY_STMT);
    EXPECT_NE(TokenType::GO, TokenType::GOTO);
}

TEST(LexerTokenType, CategoriesHoldTheirKindsAndNoOthers) {
    using T = TokenType;
    struct Case {
        const char* predicate;
        bool (*test)(TokenType) noexcept;
        std::set<TokenType> members;
    };
    // Each row lists the complete membership. A new kind that falls into one of these categories
    // has to be added here as well. ASSIGN is an operator because it is the kind of the = sign;
    // the word ASSIGN has the kind ASSIGN_TO.
    const Case cases[] = {
        {"is_layout", is_layout, {T::WHITESPACE, T::NEWLINE, T::COMMENT, T::CONTINUATION}},
        {"is_division_header", is_division_header,
         {T::IDENTIFICATION_DIVISION, T::ENVIRONMENT_DIVISION, T::DATA_DIVISION, T::PROCEDURE_DIVISION}},
        {"is_literal", is_literal, {T::STRING_LITERAL, T::NUMERIC_LITERAL, T::BOOLEAN_LITERAL}},
        {"is_figurative", is_figurative, {T::FIGURATIVE_CONSTANT}},
        {"is_name", is_name, {T::IDENTIFIER, T::QUALIFIED_IDENTIFIER}},
        {"is_operator", is_operator, {T::PLUS, T::MINUS, T::MULTIPLY_OP, T::DIVIDE_OP, T::POWER, T::ASSIGN}},
        {"is_end_of_input", is_end_of_input, {T::EOF_}},
        {"is_level_number", is_level_number, {T::LEVEL_NUMBER}},
        {"is_invalid", is_invalid, {T::INVALID_TOKEN}},
    };
    for (const Case& c : cases) {
        // Runs over all 237 kinds, not just the members, so nine predicates make 2133 checks and a
        // kind wrongly let in fails as surely as one left out.
        for (const TokenType type : all_token_types()) {
            EXPECT_EQ(c.test(type), c.members.contains(type)) << c.predicate << "(" << type << ")";
        }
    }
    // Every reserved word spells a keyword kind, and a value that is no member is invalid.
    for (const auto& [word, kind] : Lexer::KEYWORDS()) {
        EXPECT_TRUE(is_keyword(kind)) << word << " -> " << kind;
    }
    // Unlike name(), which throws for 0, category_of answers for values outside the range too.
    EXPECT_EQ(category_of(static_cast<TokenType>(0)), TokenCategory::INVALID);
    EXPECT_EQ(category_of(static_cast<TokenType>(238)), TokenCategory::INVALID);
    // Evaluated by the compiler, so it also requires the predicate to stay constexpr; a wrong
    // answer stops the build instead of failing the test.
    static_assert(is_layout(TokenType::CONTINUATION) && !is_layout(TokenType::EOF_));
}

// ---------------------------------------------------------------- tokens and errors

TEST(LexerToken, TextAndDebuggingForms) {
    const Token period(TokenType::PERIOD, ".", SourceLocation(3, 12, 1));
    EXPECT_EQ(period.str(), "PERIOD(.)");
    // The location is written as line and column only; its third number is left out.
    EXPECT_EQ(period.repr(), "Token(PERIOD, '.', 3:12)");
    EXPECT_EQ(Token(TokenType::EOF_, "", SourceLocation(1, 1, 1)).str(), "EOF()");
    const Token odd(TokenType::STRING_LITERAL, "it's\nhere", SourceLocation(1, 2, 1), "X'00'");
    // Nothing is escaped: the apostrophe and the line feed appear as they are, so the form can
    // span lines and cannot be parsed back. The raw text X'00' is not part of it.
    EXPECT_EQ(odd.repr(), "Token(STRING_LITERAL, 'it's\nhere', 1:2)");
    std::ostringstream out;
    out << period;
    EXPECT_EQ(out.str(), "PERIOD(.)");
}

TEST(LexerToken, KeywordFormIsTheUpperCasedWordAndNothingForLiterals) {
    struct Case {
        TokenType type;
        const char* value;
        const char* keyword;
    };
    // The kind decides, not whether the word is reserved: an IDENTIFIER spelled move gives MOVE,
    // while the literal STOP gives nothing. Callers can thus compare the result with a verb
    // without first ruling out quoted text. A level number comes back unchanged.
    const Case cases[] = {
        {TokenType::IDENTIFIER, "move", "MOVE"},
        {TokenType::MOVE, "Move", "MOVE"},
        {TokenType::FIGURATIVE_CONSTANT, "zeros", "ZEROS"},
        {TokenType::STRING_LITERAL, "STOP", ""},  // a quoted verb is a value
        {TokenType::NUMERIC_LITERAL, "12", ""},
        {TokenType::BOOLEAN_LITERAL, "1", ""},
        {TokenType::IDENTIFIER, "", ""},
        {TokenType::LEVEL_NUMBER, "05", "05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyword_of(Token(c.type, c.value, SourceLocation(1, 1, 1))), c.keyword) << name(c.type) << " " << c.value;
    }
}

TEST(LexerToken, EqualityComparesAllFourFields) {
    const Token a(TokenType::IDENTIFIER, "A", SourceLocation(1, 1, 1));
    EXPECT_EQ(a, Token(TokenType::IDENTIFIER, "A", SourceLocation(1, 1, 1)));
    // A raw text that equals the value still makes a difference, as the other token has none at
    // all.
    EXPECT_NE(a, Token(TokenType::IDENTIFIER, "A", SourceLocation(1, 1, 1), "A"));
    EXPECT_NE(a, Token(TokenType::IDENTIFIER, "A", SourceLocation(1, 2, 1)));
    EXPECT_NE(a, Token(TokenType::LEVEL_NUMBER, "A", SourceLocation(1, 1, 1)));
    // Changes only the raw text of a copy, so the difference can come from no other field.
    Token b = a;
    b.raw_value = "raw";
    EXPECT_NE(a, b);
}

TEST(LexerToken, RawTextIsCopiedWithTheTokenAndComparesByText) {
    Token a(TokenType::STRING_LITERAL, "1F", SourceLocation(1, 1, 1), "X'1F'");
    Token b = a;
    ASSERT_TRUE(b.raw_value);
    EXPECT_NE(&*a.raw_value, &*b.raw_value);  // its own text, not a shared one
    *b.raw_value = "X'2A'";
    // The change made through the copy must not reach the original; with shared text both tokens
    // would now read X'2A' and compare equal.
    EXPECT_EQ(a.raw_value, "X'1F'");
    EXPECT_NE(a, b);
    // Assignment replaces a raw text that is already present, where the copy above started without
    // one.
    b = a;
    EXPECT_EQ(a, b);
    b.raw_value.reset();
    EXPECT_EQ(b.raw_value, std::nullopt);
    // With no raw text, value_or falls back on the token's value, here 1F. Asking for the text
    // directly throws.
    EXPECT_EQ(b.raw_value.value_or(b.value), "1F");
    EXPECT_THROW(static_cast<void>(b.raw_value.value()), std::bad_optional_access);
    // An empty raw text is present: absent and empty stay apart.
    b.raw_value = std::string();
    EXPECT_TRUE(b.raw_value);
    EXPECT_NE(b.raw_value, OptionalText());
}

TEST(LexerToken, LocationsBeyondThirtyTwoBitsReadAsTheNearestBound) {
    // The limits are held as 64-bit numbers so that top + 1 and bottom - 5 below can be computed;
    // in 32 bits they would overflow.
    constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
    const struct {
        SourceLocation given;
        SourceLocation kept;
    } cases[] = {
        {SourceLocation(12, 8, 1), SourceLocation(12, 8, 1)},
        {SourceLocation(top, top, 1), SourceLocation(top, top, 1)},
        {SourceLocation(top + 1, std::int64_t{1} << 40, 1), SourceLocation(top, top, 1)},
        {SourceLocation(1, bottom - 5, 1), SourceLocation(1, bottom, 1)},
    };
    for (const auto& c : cases) {
        const Token token(TokenType::IDENTIFIER, "A", c.given);
        EXPECT_EQ(token.location, c.kept) << c.given.to_string();
        // Converting back to the wide type gives the bounded numbers; what was given is not
        // recoverable from the token.
        EXPECT_EQ(models::SourceLocation(token.location), c.kept);
        EXPECT_EQ(token.location.to_string(), c.kept.to_string());
    }
}

TEST(LexerError, CarriesLocationTokenTextAndBasePlace) {
    const LexerError plain("Bad thing", SourceLocation(4, 9, 1));
    EXPECT_STREQ(plain.what(), "Bad thing");
    // Line and column are repeated as members of their own beside the location, and the three have
    // to agree. Without a third argument the token text is empty.
    EXPECT_EQ(plain.line_number, 4);
    EXPECT_EQ(plain.column, 9);
    EXPECT_EQ(plain.location, SourceLocation(4, 9, 1));
    EXPECT_EQ(plain.token_value, "");
    const LexerError with_text("Invalid character: @", SourceLocation(1, 2, 1), "@");
    EXPECT_EQ(with_text.token_value, "@");
    // Kept and rethrown through the base without slicing.
    const std::unique_ptr<plugins::ParseError> copy = with_text.clone();
    EXPECT_THROW(copy->rethrow(), LexerError);
}

// ---------------------------------------------------------------- tables

TEST(LexerTables, KeywordTableHasTheDesignedEntries) {
    const auto& keywords = Lexer::KEYWORDS();
    // The size and the two end entries pin the table's own order, which is not alphabetical:
    // iteration runs from PROGRAM-ID to REPLACING.
    EXPECT_EQ(keywords.size(), 183u);
    EXPECT_EQ(keywords.begin()->first, "PROGRAM-ID");
    EXPECT_EQ((keywords.end() - 1)->first, "REPLACING");
    struct Case {
        const char* word;
        std::optional<TokenType> kind;
    };
    // The table itself matches exact upper case only, so move is not found, and readers that
    // accept any case must fold the word first. Some words map to a kind with another name: FILE
    // to FILE_SECTION, REWIND to NO_REWIND, and EOP shares END_OF_PAGE. Words such as SECTION and
    // DIVISION have no entry of their own.
    const Case cases[] = {
        {"MOVE", TokenType::MOVE},
        {"move", std::nullopt},
        {"PROGRAM-ID", TokenType::PROGRAM_ID},
        {"COMP-3", TokenType::COMP_3},
        {"FILE", TokenType::FILE_SECTION},
        {"LINKAGE", TokenType::LINKAGE_SECTION},
        {"WORKING-STORAGE", TokenType::WORKING_STORAGE_SECTION},
        {"NO", TokenType::NO},
        {"REWIND", TokenType::NO_REWIND},
        {"END-OF-PAGE", TokenType::END_OF_PAGE},
        {"EOP", TokenType::END_OF_PAGE},
        {"ASSIGN", TokenType::ASSIGN_TO},
        {"GREATER", TokenType::GREATER},
        {"LESS", TokenType::LESS},
        {"THEN", TokenType::THEN},
        {"SECTION", std::nullopt},
        {"FUNCTION", std::nullopt},
        {"PROCEDURE", std::nullopt},
        {"DIVISION", std::nullopt},
        {"END-READ", std::nullopt},
        {"ZERO", std::nullopt},
        {"ALL", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keywords.find(c.word), c.kind) << c.word;
    // No word is in both tables, so the order in which a reader consults them cannot change a
    // result.
    for (const auto& [word, kind] : keywords) {
        EXPECT_FALSE(Lexer::FIGURATIVE_CONSTANTS().contains(word)) << word;
    }
}

TEST(LexerTables, EveryVocabularyWordIsReadInAnyCaseAndNearMissesAreNames) {
    Lexer lexer("");
    // Returns INVALID_TOKEN as a marker when the word is split into several tokens or its text is
    // altered, so one comparison of kinds also checks that the word was read whole and kept its
    // spelling.
    const auto kind_of = [&lexer](const std::string& word) {
        const std::vector<Token> tokens = lexer.tokenize_program_text(word, 0, 1);
        return tokens.size() == 1 && tokens[0].value == word ? tokens[0].type : TokenType::INVALID_TOKEN;
    };
    std::vector<std::pair<std::string, TokenType>> vocabulary;
    for (const auto& [word, kind] : Lexer::KEYWORDS()) vocabulary.emplace_back(word, kind);
    for (const std::string_view word : Lexer::FIGURATIVE_CONSTANTS()) {
        if (!Lexer::KEYWORDS().contains(word)) vocabulary.emplace_back(word, TokenType::FIGURATIVE_CONSTANT);
    }
    // Searches the combined list, so a changed word that happens to be a figurative constant is
    // recognised as well.
    const auto known = [&vocabulary](const std::string& word) {
        return std::any_of(vocabulary.begin(), vocabulary.end(), [&](const auto& entry) { return entry.first == word; });
    };
    for (const auto& [word, kind] : vocabulary) {
        std::string lower = word;
        std::string mixed = word;
        // Lower-cases the odd positions for the mixed form: MOVE becomes MoVe. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        for (std::size_t i = 0; i < word.size(); ++i) {
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
            if (i % 2 == 1) mixed[i] = lower[i];
        }
        for (const std::string& spelling : {word, lower, mixed}) EXPECT_EQ(kind_of(spelling), kind) << spelling;
        // One character more, less or changed, at either end: a name unless that is a word too.
        std::string changed_first = word;
        // Q is replaced by W where the word already has a Q there, so the character really
        // changes.
        changed_first[0] = changed_first[0] == 'Q' ? 'W' : 'Q';
        std::string changed_last = word;
        changed_last.back() = changed_last.back() == 'Q' ? 'W' : 'Q';
        // For MOVE these are MOVEQ, MOV, QOVE, MOVQ and MOVEMOVE. They are aimed at look-ups that
        // compare only a prefix, a length or some of the characters.
        for (const std::string& near : {word + "Q", word.substr(0, word.size() - 1), changed_first, changed_last,
                                        word + word}) {
            // Shortening a word of one letter leaves nothing to read, and a near miss that is
            // itself in the vocabulary rightly has that word's kind.
            if (near.empty() || known(near)) continue;
            const TokenType read = kind_of(near);
            // The near miss must also remain one token, as kind_of otherwise gives INVALID_TOKEN:
            // COMP-3 cut to COMP- is still read whole, hyphen included. LEVEL_NUMBER is allowed
            // because two digits are read as one.
            EXPECT_TRUE(read == TokenType::IDENTIFIER || read == TokenType::LEVEL_NUMBER) << near << " -> " << read;
        }
    }
}

TEST(LexerTables, PunctuationFiguratesAndPrefixes) {
    const auto& single = Lexer::SINGLE_CHAR_TOKENS();
    EXPECT_EQ(single.size(), 14u);
    // The sign has the kind ASSIGN, whereas the keyword table gives the word ASSIGN the kind
    // ASSIGN_TO.
    EXPECT_EQ(single.find("="), TokenType::ASSIGN);
    EXPECT_EQ(single.find(">"), TokenType::GREATER);
    EXPECT_EQ(single.find("$"), TokenType::CURRENCY);
    // A quotation mark is not a token of its own; it opens a literal, which other code reads.
    EXPECT_FALSE(single.find("\""));
    EXPECT_EQ(Lexer::FIGURATIVE_CONSTANTS().size(), 14u);
    EXPECT_TRUE(Lexer::FIGURATIVE_CONSTANTS().contains("HIGH-VALUES"));
    EXPECT_TRUE(Lexer::FIGURATIVE_CONSTANTS().contains("ALL"));
    EXPECT_EQ(Lexer::LITERAL_PREFIXES().size(), 6u);
    EXPECT_TRUE(Lexer::LITERAL_PREFIXES().contains("N"));
    EXPECT_FALSE(Lexer::LITERAL_PREFIXES().contains("NX"));
    EXPECT_FALSE(Lexer::LITERAL_PREFIXES().contains("x"));
    // Holds lower case as well, so a character can be looked up here before any change of case.
    EXPECT_NE(detail::DIVISION_FIRST.find('d'), std::string_view::npos);
    EXPECT_EQ(detail::DIVISION_FIRST.find('A'), std::string_view::npos);
}

// Look-ups are turned away early by first byte and length: keys sharing a first byte, of
// lengths at and past the longest the filter tells apart, the empty key and bytes above 0x7F.
TEST(LexerTables, WordSetFindsEveryKeyAndNoNearMiss) {
    // The two long strings agree in length, first byte and 68 more bytes and differ only in the
    // last, so nothing short of a full comparison tells them apart.
    const std::string long_key(70, 'L');
    const std::string long_other = std::string(69, 'L') + "M";
    // Stored lengths are 0, 1, 3, 5, 63 and 70, and A and ABC share a first byte, as do the two
    // long keys.
    const WordSet words({"A", "ABC", "\xC3\x89T\xC3\x89", "", long_key, std::string_view(long_key).substr(0, 63)});
    for (const std::string_view key : {std::string_view("A"), std::string_view("ABC"), std::string_view("\xC3\x89T\xC3\x89"),
                                       std::string_view(""), std::string_view(long_key),
                                       std::string_view(long_key).substr(0, 63)}) {
        EXPECT_TRUE(words.contains(key)) << key;
    }
    // AB has the first byte of A and ABC but a length between theirs. The runs of 62 and 64 Ls
    // stand on either side of the stored 63, where lengths lumped together by the filter would
    // show if the final comparison were missing.
    for (const std::string_view miss : {std::string_view("AB"), std::string_view("ABCD"), std::string_view("B"),
                                        std::string_view("\xC3\x89T"), std::string_view(long_other),
                                        std::string_view(long_key).substr(0, 64), std::string_view(long_key).substr(0, 62)}) {
        EXPECT_FALSE(words.contains(miss)) << miss;
    }
}

TEST(LexerTables, LevelNumberPatterns) {
    const auto& two = detail::LEVEL_NUM_RE();
    const auto& one_or_two = detail::LEVEL_NUMBER_1_2DIGIT_RE();
    EXPECT_TRUE(two.match("05"));
    EXPECT_TRUE(two.match("99"));
    EXPECT_FALSE(two.match("5"));
    // A match does not promise ASCII digits, so code that turns the text into a number cannot
    // simply subtract '0' from each byte.
    EXPECT_TRUE(two.match("\u0661\u0662"));  // Arabic-Indic digits
    EXPECT_TRUE(one_or_two.match("5"));
    EXPECT_TRUE(one_or_two.match("05"));
    // The whole text has to fit: 005 begins with two digits and 5A with one, yet both are refused.
    EXPECT_FALSE(one_or_two.match("005"));
    EXPECT_FALSE(one_or_two.match("5A"));
    EXPECT_FALSE(one_or_two.match(""));
}

// ---------------------------------------------------------------- lexer object

TEST(LexerObject, ConstructorDefaultsAndEmptyResults) {
    // With one argument the lexer is in fixed format; free format has to be asked for. Nothing is
    // read yet, so errors and warnings can be queried before any run and are empty.
    Lexer lexer("A");
    EXPECT_EQ(lexer.filename, "<string>");
    EXPECT_EQ(lexer.dialect, plugins::DialectType::MAINFRAMEDIALECT);
    EXPECT_FALSE(lexer.free_form);
    EXPECT_FALSE(lexer.has_errors());
    EXPECT_FALSE(lexer.has_warnings());
    EXPECT_TRUE(lexer.get_errors().empty());
    EXPECT_FALSE(lexer._open_string_quote);
    EXPECT_TRUE(lexer._open_string_value.empty());
    // The location is optional, so no literal open is told apart from one open at some default
    // place.
    EXPECT_FALSE(lexer._open_string_location);
}

TEST(LexerObject, LineSplittingRule) {
    struct Case {
        std::string source;
        std::vector<std::string> lines;
    };
    // LF, CR and CR LF each end one line, and a break at the very end opens no further one: A with
    // one LF is one line, with two LFs two. In A CR LF CR B the pair counts once and the lone CR
    // once more, giving A, an empty line and B. The strings with \x escapes are split because a
    // hex escape takes in every hex digit that follows, so a B, C or D directly behind it would
    // become part of the number.
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"A", {"A"}},
        {"A\n", {"A"}},
        {"A\n\n", {"A", ""}},
        {"A\r\nB", {"A", "B"}},
        {"A\rB", {"A", "B"}},
        {"A\r", {"A"}},
        {"A\r\n\rB", {"A", "", "B"}},
        {"A\n\r\nB\r", {"A", "", "B"}},
        // The other characters that some texts take for line ends are white space in a line.
        {"A\fB\vC", {"A\fB\vC"}},
        {"A\x1c"
         "B\x1d"
         "C\x1e"
         "D",
         {"A\x1c"
          "B\x1d"
          "C\x1e"
          "D"}},
        {"A\x1f"
         "B",
         {"A\x1f"
          "B"}},
        {"A\u0085B\u2028C\u2029D", {"A\u0085B\u2028C\u2029D"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lexer(c.source).lines, c.lines) << c.source;
}

TEST(LexerCursor, WalksCharactersAndLines) {
    Lexer lexer("AB\nC");
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(1, 1, 1));
    // The argument is an offset from the current position, and peeking does not move it. Offset 4
    // is the first past this four-character text and gives no value instead of an error.
    EXPECT_EQ(lexer.peek_char(1), "B");
    EXPECT_EQ(lexer.peek_char(4), std::nullopt);
    EXPECT_EQ(lexer.advance_char(), "A");
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(1, 2, 1));
    EXPECT_EQ(lexer.advance_char(), "B");
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(1, 3, 1));
    EXPECT_EQ(lexer.advance_char(), "\n");
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(2, 1, 1));
    EXPECT_EQ(lexer.advance_char(), "C");
    // At the end the cursor stays where it is, so repeated calls keep returning no value and the
    // location remains 2:2.
    EXPECT_EQ(lexer.advance_char(), std::nullopt);
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(2, 2, 1));
    // A negative offset is refused outright, although the cursor is at position 4 and a character
    // does stand before it.
    EXPECT_THROW(static_cast<void>(lexer.peek_char(-1)), std::out_of_range);
}

TEST(LexerCursor, CarriageReturnEndsALineAsInTheLinesAndWhitespaceStopsAtLineFeed) {
    // The cursor counts lines as `lines` does: a lone CR ends one, a CR LF ends one.
    Lexer cr("A\rB");
    // Steps over A, the CR and B. If the cursor and the line list counted differently, locations
    // would point into the wrong line.
    for (int i = 0; i < 3; ++i) cr.advance_char();
    EXPECT_EQ(cr.get_current_location(), SourceLocation(2, 2, 1));
    EXPECT_EQ(cr.lines.size(), 2u);
    Lexer crlf("A\r\nB");
    // One step more than above, as CR and LF are separate characters to the cursor, though
    // together they end only one line.
    for (int i = 0; i < 4; ++i) crlf.advance_char();
    EXPECT_EQ(crlf.get_current_location(), SourceLocation(2, 2, 1));
    Lexer ff("A\fB");
    for (int i = 0; i < 3; ++i) ff.advance_char();
    EXPECT_EQ(ff.get_current_location(), SourceLocation(1, 4, 1));

    // The CR of the pair is skipped as white space and takes column 3, so the cursor rests on the
    // LF at 1:4. A lone CR ends a line itself, so skipping stops in front of it.
    Lexer ws(" \t\r\nX");
    ws.skip_whitespace();
    EXPECT_EQ(ws.get_current_location(), SourceLocation(1, 4, 1));
    EXPECT_EQ(ws.peek_char(), "\n");
    Lexer lone_cr(" \f\v\rX");
    lone_cr.skip_whitespace();
    EXPECT_EQ(lone_cr.peek_char(), "\r");
}

TEST(LexerCursor, CountsCodePointsAndResynchronisesAfterOutsideChanges) {
    // Positions count characters, not bytes: Z is at position 3, while in UTF-8 it is byte 5.
    Lexer lexer("\u00e9\u00df\nZ");
    EXPECT_EQ(lexer.peek_char(1), "\u00df");
    EXPECT_EQ(lexer.advance_char(), "\u00e9");
    EXPECT_EQ(lexer.get_current_location(), SourceLocation(1, 2, 1));
    lexer.current_pos = 3;  // moved by hand: the cursor follows
    EXPECT_EQ(lexer.peek_char(), "Z");
    // Moving backwards has to work as well, so a cached byte offset cannot just be carried
    // forward.
    lexer.current_pos = 0;
    EXPECT_EQ(lexer.peek_char(), "\u00e9");
    // A position past the end behaves like the end of the text, while a negative one throws, even
    // for a plain peek.
    lexer.current_pos = 99;
    EXPECT_EQ(lexer.peek_char(), std::nullopt);
    EXPECT_EQ(lexer.advance_char(), std::nullopt);
    lexer.current_pos = -1;
    EXPECT_THROW(static_cast<void>(lexer.peek_char()), std::out_of_range);
}

TEST(LexerObject, FigurativeConstantTest) {
    const Lexer lexer("");
    // Surrounding blanks and case are ignored here, although the tables themselves compare
    // exactly.
    EXPECT_TRUE(lexer._is_figurative_constant(" zeros "));
    EXPECT_TRUE(lexer._is_figurative_constant("HIGH-VALUES"));
    EXPECT_FALSE(lexer._is_figurative_constant("MOVE"));
    EXPECT_FALSE(lexer._is_figurative_constant(""));
}

// ---------------------------------------------------------------- cursor readers

TEST(LexerCursorReaders, StringLiteral) {
    {
        // The reader starts on the opening quote and stops right behind the closing one. Seven
        // characters are taken and the doubled apostrophe yields one, so the value has four.
        Lexer lexer("'It''s' X");
        const Token t = lexer.read_string_literal("'");
        EXPECT_EQ(t.type, TokenType::STRING_LITERAL);
        EXPECT_EQ(t.value, "It's");
        EXPECT_EQ(t.location, SourceLocation(1, 1, 1));
        EXPECT_EQ(lexer.peek_char(), " ");
    }
    {
        // Four marks are an opening one, a doubled pair and a closing one, so the value is a
        // single mark and the literal is complete.
        Lexer lexer("\"\"\"\"");
        EXPECT_EQ(lexer.read_string_literal("\"").value, "\"");
        EXPECT_FALSE(lexer.has_errors());
    }
    {
        Lexer lexer("'A\"B'");
        EXPECT_EQ(lexer.read_string_literal("'").value, "A\"B");
    }
    {
        // Without a closing quote the reader runs over the line end to the end of the text,
        // records an error and still returns a token. The error's text includes the opening quote,
        // the token's value does not.
        Lexer lexer("'AB\nC");
        const Token t = lexer.read_string_literal("'");
        EXPECT_EQ(t.value, "AB\nC");
        ASSERT_EQ(lexer.get_errors().size(), 1u);
        EXPECT_STREQ(lexer.get_errors()[0].what(), "Unterminated string literal");
        EXPECT_EQ(lexer.get_errors()[0].token_value, "'AB\nC");
        EXPECT_EQ(lexer.get_errors()[0].location, SourceLocation(1, 1, 1));
        EXPECT_EQ(lexer.get_current_location(), SourceLocation(2, 2, 1));
    }
}

TEST(LexerCursorReaders, NumericLiteral) {
    struct Case {
        const char* text;
        const char* value;
    };
    // The longest run that fits is taken, valid or not: a second point ends it, and so does a
    // point after the exponent, yet 1E+ is accepted with no digits behind the sign and 5. keeps
    // its point. Code that converts the value has to expect such forms. Signs are not part of a
    // number, so -5 gives an empty value.
    const Case cases[] = {
        {"12.5 ", "12.5"},    {"1.2.3", "1.2"}, {"1E5", "1E5"},   {"1e+5", "1e+5"},
        {"1.5E-3", "1.5E-3"}, {"1E5.3", "1E5"}, {"1E+-5", "1E+"}, {".5", ".5"},
        {"5. ", "5."},        {"12AB", "12"},   {"E5", ""},       {"-5", ""},
    };
    for (const auto& c : cases) {
        Lexer lexer(c.text);
        const Token t = lexer.read_numeric_literal();
        EXPECT_EQ(t.type, TokenType::NUMERIC_LITERAL);
        EXPECT_EQ(t.value, c.value) << c.text;
        // The cursor moves by exactly the value's length. For an empty value it does not move at
        // all, so a loop calling this reader must check the first character itself or it would
        // never advance.
        EXPECT_EQ(lexer.current_pos, static_cast<std::int64_t>(std::string_view(c.value).size()))
            << c.text;
    }
}

TEST(LexerCursorReaders, IdentifierAndComment) {
    struct Case {
        const char* text;
        TokenType kind;
        const char* value;
    };
    // Exactly two digits make a level number; one or three make a name, as does 1A. The spelling
    // is kept as written while the kind is found in any case. A point ends the word, but hyphens,
    // underscores and digits belong to it. On a blank the result is a name with empty text.
    const Case cases[] = {
        {"move X", TokenType::MOVE, "move"},
        {"01 ", TokenType::LEVEL_NUMBER, "01"},
        {"88", TokenType::LEVEL_NUMBER, "88"},
        {"1", TokenType::IDENTIFIER, "1"},
        {"001", TokenType::IDENTIFIER, "001"},
        {"1A", TokenType::IDENTIFIER, "1A"},
        {"WS-TOTAL_1.", TokenType::IDENTIFIER, "WS-TOTAL_1"},
        {"zeros", TokenType::FIGURATIVE_CONSTANT, "zeros"},
        {"All", TokenType::FIGURATIVE_CONSTANT, "All"},
        {" X", TokenType::IDENTIFIER, ""},
    };
    for (const auto& c : cases) {
        Lexer lexer(c.text);
        const Token t = lexer.read_identifier();
        EXPECT_EQ(t.type, c.kind) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
    }
    Lexer lexer("*> note\nNEXT");
    // Reading stops in front of the line feed and leaves it for the caller.
    EXPECT_EQ(lexer.read_comment().value, "*> note");
    EXPECT_EQ(lexer.read_comment().value, "");  // on the line feed: nothing, no move
    // Without this step each further call would return the same empty comment.
    lexer.advance_char();
    // The reader does not look for a comment mark: it takes whatever stands there, here NEXT, so
    // deciding that a comment begins is the caller's part.
    const Token last = lexer.read_comment();
    EXPECT_EQ(last.type, TokenType::COMMENT);
    EXPECT_EQ(last.value, "NEXT");
    EXPECT_EQ(last.location, SourceLocation(2, 1, 1));
}

}  // namespace
}  // namespace ferrowick
