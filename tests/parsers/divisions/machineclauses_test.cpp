/*
 * Checks the readers for the CONFIGURATION and INPUT-OUTPUT sections, called directly and without
 * the division driver. Each reader takes a stream positioned at its section header, returns a JSON
 * map and leaves the stream at the header that ends the section. InputOutputSectionParser is given
 * a SelectClauseParser, which reads the individual file entries. Warnings travel through the
 * owner's host, so tests that expect one pass a TestOwner.
 */
#include "ferrowick/parsers/divisions/machineclauses.h"

#include <gtest/gtest.h>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/support/json.h"
#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::lex;
using testkit::next_value;
using testkit::RecordingHost;

struct TestOwner : IEnvironmentOwner {
    core::IHostParser* host() const override { return &recorder; }
    // The warnings are written through the pointer that the const host() returns, so this has to
    // be mutable.
    mutable RecordingHost recorder;
};

// The SPECIAL-NAMES map of a CONFIGURATION SECTION holding `paragraph`, as JSON text.
std::string special_names(std::string_view paragraph, TestOwner* owner = nullptr, std::string* left = nullptr) {
    // The section header after the paragraph gives the reader a boundary to stop at, even when
    // `paragraph` is empty.
    TokenStream stream = lex(std::string("CONFIGURATION SECTION.\nSPECIAL-NAMES.\n") + std::string(paragraph) +
                             "\nINPUT-OUTPUT SECTION.");
    Json map = ConfigurationSectionParser(owner).parse_configuration_section(stream);
    if (left != nullptr) *left = next_value(stream);
    // The key exists only if some clause was read; otherwise the default makes the text "null".
    return support::dumps(map.value("special_names", Json(nullptr)));
}

// The two computer paragraphs are read past and leave no key, so the map holds just its type and
// location.
TEST(ConfigurationSection, SectionMap) {
    TokenStream stream =
        lex("CONFIGURATION SECTION.\nSOURCE-COMPUTER. IBM-370.\nOBJECT-COMPUTER. IBM-370.\nINPUT-OUTPUT SECTION.");
    Json map = ConfigurationSectionParser().parse_configuration_section(stream);
    EXPECT_EQ(support::dumps(map), "{\"type\": \"configuration\", \"location\": {\"line\": 1, \"column\": 1}}");
    EXPECT_EQ(next_value(stream), "INPUT-OUTPUT");

    TokenStream empty = lex("");
    // Even empty text lexes to one token. Only after taking it is the stream truly exhausted,
    // which is the state that throws.
    empty.consume();  // the end-of-input token
    EXPECT_THROW(ConfigurationSectionParser().parse_configuration_section(empty), core::UnexpectedEndOfInput);
}

// Clauses need no separator: a new keyword or name ends the one before, as ALPHABET ends the CLASS
// list. Class ranges stay a flat list with THRU as an element of its own, so '0' THRU '9' gives
// three entries. The ON and OFF keys follow the source order, and the PICTURE SYMBOL of a currency
// sign is read but not kept. Another paragraph header right after SPECIAL-NAMES ends it with no
// map at all.
TEST(ConfigurationSection, SpecialNamesClauses) {
    struct Case {
        const char* paragraph;
        const char* expected;
    } cases[] = {
        {"C01 IS TOP-OF-PAGE.",
         R"({"mnemonic_definitions": [{"environment_name": "C01", "mnemonic_name": "TOP-OF-PAGE"}]})"},
        {"CONSOLE IS CRT SYSOUT IS PRINTER.",
         R"({"mnemonic_definitions": [{"environment_name": "CONSOLE", "mnemonic_name": "CRT"}, {"environment_name": "SYSOUT", "mnemonic_name": "PRINTER"}]})"},
        {"UPSI-0 IS SW0 ON STATUS IS SW0-ON OFF STATUS IS SW0-OFF.",
         R"({"mnemonic_definitions": [{"environment_name": "UPSI-0", "mnemonic_name": "SW0", "on_status": "SW0-ON", "off_status": "SW0-OFF"}]})"},
        {"UPSI-0 IS SW0 OFF SW0-OFF ON SW0-ON.",
         R"({"mnemonic_definitions": [{"environment_name": "UPSI-0", "mnemonic_name": "SW0", "off_status": "SW0-OFF", "on_status": "SW0-ON"}]})"},
        {"UPSI-0 ON STATUS IS SW-ON.",
         R"({"mnemonic_definitions": [{"environment_name": "STATUS", "mnemonic_name": "SW-ON"}]})"},
        {"CURRENCY SIGN IS '$'.", R"({"currency_sign": "$"})"},
        {"CURRENCY '$'.", R"({"currency_sign": "$"})"},
        {"CURRENCY SIGN IS 'EUR' WITH PICTURE SYMBOL 'E'.", R"({"currency_sign": "EUR"})"},
        {"CLASS HEX-DIGIT IS '0' THRU '9' 'A' THRU 'F'.",
         R"({"class_definitions": [{"name": "HEX-DIGIT", "ranges": ["0", "THRU", "9", "A", "THRU", "F"]}]})"},
        {"CLASS A-Z IS 'A' THRU 'Z' ALPHABET EBCDIC-CODE IS EBCDIC.",
         R"({"class_definitions": [{"name": "A-Z", "ranges": ["A", "THRU", "Z"]}], "alphabet_definitions": [{"name": "EBCDIC-CODE", "values": ["EBCDIC"]}]})"},
        {"OBJECT-COMPUTER. IBM-370.", "null"},
        {"", "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(special_names(c.paragraph), c.expected) << c.paragraph;
    }
}

// The clause sets its key whether or not anyone listens; only the warning depends on the owner.
TEST(ConfigurationSection, DecimalPointIsCommaWarnsThroughTheHost) {
    TestOwner owner;
    EXPECT_EQ(special_names("DECIMAL-POINT IS COMMA.", &owner), R"({"decimal_point_is_comma": true})");
    EXPECT_EQ(owner.recorder.warnings, std::vector<std::string>{ConfigurationSectionParser::DECIMAL_POINT_WARNING});
    EXPECT_EQ(special_names("DECIMAL-POINT IS COMMA.", nullptr), R"({"decimal_point_is_comma": true})");
}

TEST(ConfigurationSection, BoundariesEndTheParagraphAndTheSection) {
    // DATA and PROCEDURE end the section even without the word DIVISION after them.
    const char* stops[] = {"INPUT-OUTPUT SECTION.", "DATA DIVISION.", "PROCEDURE DIVISION.", "DATA", "PROCEDURE"};
    for (const char* stop : stops) {
        TokenStream stream = lex(std::string("CONFIGURATION SECTION. SPECIAL-NAMES. C01 IS TOP.\n") + stop);
        Json map = ConfigurationSectionParser().parse_configuration_section(stream);
        EXPECT_TRUE(map.contains("special_names")) << stop;
        // The expected token is the first word of the stop text: "DATA DIVISION." gives DATA. For
        // the bare "DATA" find returns npos, and substr then takes the whole word.
        EXPECT_EQ(next_value(stream), std::string_view(stop).substr(0, std::string_view(stop).find(' '))) << stop;
    }
}

// Entries keep their source order, and the I-O-CONTROL paragraph is passed over up to the next
// division header without adding any.
TEST(InputOutputSection, SelectMapsInSourceOrder) {
    TokenStream stream = lex(
        "INPUT-OUTPUT SECTION.\nFILE-CONTROL.\n    SELECT A ASSIGN TO X.\n    SELECT B ASSIGN TO Y.\n"
        "I-O-CONTROL.\n    SAME RECORD AREA FOR A B.\nDATA DIVISION.");
    SelectClauseParser select;
    Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
    ASSERT_EQ(map["select_statements"].size(), 2U);
    EXPECT_EQ(map["select_statements"][0]["file_name"], "A");
    EXPECT_EQ(map["select_statements"][1]["file_name"], "B");
    EXPECT_EQ(support::dumps(map["location"]), R"({"line": 1, "column": 1})");
    // The paragraph has a location of its own, one line below that of the section.
    EXPECT_EQ(support::dumps(map["file_control_location"]), R"({"line": 2, "column": 1})");
    EXPECT_EQ(next_value(stream), "DATA");
}

TEST(InputOutputSection, ParagraphForms) {
    struct Case {
        const char* body;
        std::vector<std::string> files;
        // Unset means that no FILE-CONTROL was written, and then the location key must be absent
        // altogether.
        std::optional<std::int64_t> file_control_line;
    } cases[] = {
        {"", {}, std::nullopt},
        {"I-O-CONTROL.\n APPLY WRITE-ONLY ON A.\n", {}, 2},
        {"FILE-CONTROL. SELECT A ASSIGN X.\nFILE-CONTROL. SELECT B ASSIGN Y.\n", {"A", "B"}, 3},
        {"STRAY WORDS FILE-CONTROL. ECT A ASSIGN X.\n", {"A"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SelectClauseParser select;
        TokenStream stream = lex(std::string("INPUT-OUTPUT SECTION.\n") + c.body + "CONFIGURATION SECTION.");
        Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
        std::vector<std::string> files;
        for (const Json& entry : map["select_statements"]) files.push_back(entry["file_name"].get<std::string>());
        EXPECT_EQ(files, c.files);
        if (c.file_control_line) {
            EXPECT_EQ(map["file_control_location"]["line"], *c.file_control_line);
        } else {
            EXPECT_FALSE(map.contains("file_control_location"));
        }
        EXPECT_EQ(next_value(stream), "CONFIGURATION");
    }
}

// The SELECT reader returns no map for ECTX and leaves it unread, so the section reader has to
// consume it, or the loop would not advance. The warning shows a question mark because no file
// name is known yet, and the entry that follows is read normally.
TEST(InputOutputSection, AWordTheSelectReaderRefusesIsDroppedWithTheWarning) {
    TestOwner owner;
    SelectClauseParser select(&owner);
    TokenStream stream = lex("INPUT-OUTPUT SECTION. FILE-CONTROL. ECTX SELECT A ASSIGN X. DATA DIVISION.");
    Json map = InputOutputSectionParser(select).parse_input_output_section(stream);
    EXPECT_EQ(map["select_statements"].size(), 1U);
    EXPECT_EQ(owner.recorder.warnings,
              std::vector<std::string>{"Unparsed token 'ECTX' at line 1 in SELECT ? skipped: clause not fully "
                                       "supported; content dropped from the AST"});
    EXPECT_EQ(next_value(stream), "DATA");
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
