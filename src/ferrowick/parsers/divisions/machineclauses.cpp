/*
 * Reads the CONFIGURATION and INPUT-OUTPUT sections of an ENVIRONMENT DIVISION into JSON maps.
 * Each section reader notes the location of its first word, consumes the header and walks on until
 * a stop word or division header, which it leaves in the stream for its caller. SPECIAL-NAMES and
 * FILE-CONTROL have paragraph readers of their own, and SELECT entries go on to the SELECT reader.
 * Unknown words are dropped so that the walks keep moving, and optional keys are written just when
 * something was found.
 */
#include "ferrowick/parsers/divisions/machineclauses.h"

#include <array>
#include <optional>
#include <string_view>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

using detail::peek_before_end;

// Division words: "<word> DIVISION" as one token's text ends a section.
constexpr std::array<std::string_view, 3> STOP_DIVISIONS{"DATA", "PROCEDURE", "IDENTIFICATION"};
// Words that end the INPUT-OUTPUT SECTION.
constexpr std::array<std::string_view, 4> IO_STOP{"CONFIGURATION", "DATA", "PROCEDURE", "IDENTIFICATION"};
// Words that end a FILE-CONTROL paragraph.
constexpr std::array<std::string_view, 5> IO_SECTION_KEYWORDS{"CONFIGURATION", "DATA", "PROCEDURE",
                                                              "IDENTIFICATION", "FILE-CONTROL"};
// Words that end the value list of a CLASS or ALPHABET clause (with the section stop words).
constexpr std::array<std::string_view, 4> SPECIAL_NAMES_CLAUSE_WORDS{"CURRENCY", "DECIMAL-POINT", "CLASS",
                                                                     "ALPHABET"};

// Converting each word to a string_view lets one template serve both the constant arrays and the
// vectors of strings. The match is exact, so callers pass upper-cased text.
template <class Words>
bool member(const Words& words, std::string_view word) {
    for (const auto& w : words) {
        if (std::string_view(w) == word) return true;
    }
    return false;
}

// A division header: a header token of the lexer, or a token whose text is "<word> DIVISION".
template <class Words>
bool is_division_header(const Words& division_words, const Token& token, std::string_view upper_text) {
    // The token type decides first, whatever division_words holds; the text is the fallback. For
    // "DATA DIVISION" the 9 characters of the suffix are cut and "DATA" is looked up, while a bare
    // "DATA" is no header here and has to be caught by the callers' stop words.
    if (detail::DIVISION_TOKEN_TYPES().contains(token.type)) return true;
    constexpr std::string_view suffix = " DIVISION";
    if (!upper_text.ends_with(suffix)) return false;
    return member(division_words, upper_text.substr(0, upper_text.size() - suffix.size()));
}

std::string upper_value(const Token& token) { return support::upper(token.value); }

// False at the end of the input, so the optional-word helpers built on it need no check of their
// own.
bool next_is(const core::ITokenStream& token_stream, std::string_view word) {
    const Token* token = peek_before_end(token_stream);
    return token != nullptr && support::upper_equals(token->value, word);
}

void consume_if(core::ITokenStream& token_stream, std::string_view word) {
    if (next_is(token_stream, word)) token_stream.consume();
}

Json location_or_null(const Token* token) { return token != nullptr ? detail::location_map(token->location) : Json(nullptr); }

// The section's first word, consumed unseen; the end of the input is the stream's error.
void consume_section_word(core::ITokenStream& token_stream) {
    // A stream that is truly empty passes this test, and the consume below is left to deal with
    // it.
    if (peek_before_end(token_stream) == nullptr && !token_stream.is_empty()) {
        // Only the end-of-input token is left: never consume it.
        throw core::UnexpectedEndOfInput();
    }
    token_stream.consume();
}

// Consumes an optional SECTION word, then an optional period.
void consume_section_header_rest(core::ITokenStream& token_stream) {
    // Both parts are optional, so the walk starts at the same place for "CONFIGURATION SECTION."
    // and for a bare "CONFIGURATION".
    consume_if(token_stream, "SECTION");
    const Token* token = peek_before_end(token_stream);
    if (token != nullptr && token->value == ".") token_stream.consume();
}

}  // namespace

// ---------------------------------------------------------------- CONFIGURATION SECTION

Json ConfigurationSectionParser::parse_configuration_section(core::ITokenStream& token_stream) const {
    const std::unordered_set<std::string> body_stop{"INPUT-OUTPUT", "DATA", "PROCEDURE", "IDENTIFICATION"};
    const std::vector<std::string> stop_divs(STOP_DIVISIONS.begin(), STOP_DIVISIONS.end());

    // The location has to be taken before the section word is consumed, as the peek would then
    // show the next token.
    const Token* first = peek_before_end(token_stream);
    Json location = location_or_null(first);
    consume_section_word(token_stream);
    consume_section_header_rest(token_stream);

    // INPUT-OUTPUT is in body_stop but not among the division words, because it begins a sibling
    // section and not a division.
    auto at_stop = [&]() {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) return true;
        std::string text = upper_value(*token);
        return body_stop.contains(text) || is_division_header(stop_divs, *token, text);
    };

    Json special_names = Json::object();
    // Other paragraphs of the section are passed over word by word; SPECIAL-NAMES alone leaves
    // something in the result.
    while (!token_stream.is_empty() && !at_stop()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        token_stream.consume();
        if (support::upper_equals(token->value, "SPECIAL-NAMES")) {
            const Token* next = peek_before_end(token_stream);
            if (next != nullptr && next->value == ".") token_stream.consume();
            // The paragraph reader runs to the same stops as this loop, so the loop ends right
            // after it returns.
            special_names = _parse_special_names_paragraph(token_stream, body_stop, stop_divs);
        }
    }

    Json result = Json::object();
    result["type"] = "configuration";
    if (!location.is_null()) result["location"] = std::move(location);
    if (!special_names.empty()) result["special_names"] = std::move(special_names);
    return result;
}

Json ConfigurationSectionParser::_parse_special_names_paragraph(core::ITokenStream& token_stream,
                                                                const std::unordered_set<std::string>& stop_sections,
                                                                const std::vector<std::string>& stop_divs) const {
    std::optional<std::string> currency_sign;
    bool decimal_point_is_comma = false;
    Json classes = Json::array();
    Json alphabets = Json::array();
    Json mnemonics = Json::array();

    // A period does not end the paragraph, since clauses may each carry one; it ends at a section
    // word, a division header or the end of the input.
    auto at_para_end = [&]() {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) return true;
        std::string text = upper_value(*token);
        return stop_sections.contains(text) || is_division_header(stop_divs, *token, text);
    };

    // "CLASS name [IS] values..." and "ALPHABET name [IS] values...": the name, then the value
    // texts up to a period, a clause word, a section word or a division header.
    auto read_named_list = [&](const char* list_key) {
        // Shared by CLASS and ALPHABET, which differ in the key their list is stored under. "CLASS
        // HEXA IS A B." gives the name HEXA and the list A, B. At the end of the input the name is
        // an empty text and the list is empty.
        token_stream.consume();
        Json entry = Json::object();
        const Token* token = peek_before_end(token_stream);
        entry["name"] = token != nullptr ? token->value : std::string();
        if (token != nullptr) token_stream.consume();
        consume_if(token_stream, "IS");
        Json values = Json::array();
        while (!token_stream.is_empty()) {
            token = peek_before_end(token_stream);
            // The period stays in the stream and is dropped by the main loop's last branch.
            if (token == nullptr || token->value == ".") break;
            std::string text = upper_value(*token);
            if (member(SPECIAL_NAMES_CLAUSE_WORDS, text) || stop_sections.contains(text) ||
                is_division_header(stop_divs, *token, text)) {
                break;
            }
            // Value texts are kept one by one as they stand, so a connecting word such as THRU
            // becomes an element of its own and ranges are not worked out here.
            values.push_back(token->value);
            token_stream.consume();
        }
        entry[list_key] = std::move(values);
        return entry;
    };

    while (!token_stream.is_empty() && !at_para_end()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        std::string keyword = upper_value(*token);

        if (keyword == "CURRENCY") {
            token_stream.consume();
            consume_if(token_stream, "SIGN");
            consume_if(token_stream, "IS");
            token = peek_before_end(token_stream);
            // The sign is kept without its surrounding quotes; an empty token is not taken, which
            // leaves an earlier sign as it was.
            if (token != nullptr && !token->value.empty()) {
                currency_sign = support::strip(token->value, "'\"");
                token_stream.consume();
            }
        } else if (keyword == "DECIMAL-POINT") {
            token_stream.consume();
            consume_if(token_stream, "IS");
            // Without COMMA neither the flag nor the warning is set off, and the next word goes
            // back to the main loop as the start of a clause.
            if (next_is(token_stream, "COMMA")) {
                token_stream.consume();
                decimal_point_is_comma = true;
                warn_through_owner(_parser, DECIMAL_POINT_WARNING);
            }
        } else if (keyword == "CLASS") {
            classes.push_back(read_named_list("ranges"));
        } else if (keyword == "ALPHABET") {
            alphabets.push_back(read_named_list("values"));
        } else if (const Token* after = peek_before_end(token_stream, 1);
                   token->value != "." && after != nullptr && support::upper_equals(after->value, "IS")) {
            // This is the form "name IS mnemonic", recognised by the IS one token ahead because
            // the first word can be anything. It is tried after the fixed clause words, so
            // "CURRENCY IS" is not taken for a mnemonic. "UPSI-0 IS SW-1 ON STATUS IS SW-ON" gives
            // environment_name UPSI-0, mnemonic_name SW-1 and on_status SW-ON.
            Json entry = Json::object();
            entry["environment_name"] = token->value;
            // Two tokens go: the environment name and the IS seen by the look-ahead.
            token_stream.consume();
            token_stream.consume();
            token = peek_before_end(token_stream);
            entry["mnemonic_name"] = token != nullptr ? token->value : std::string();
            if (token != nullptr) token_stream.consume();
            // ON and OFF phrases may come in either order, and a repeated one overwrites the
            // earlier text. The first other word ends the clause and stays in the stream.
            while (!token_stream.is_empty()) {
                token = peek_before_end(token_stream);
                if (token == nullptr) break;
                std::string word = upper_value(*token);
                if (word != "ON" && word != "OFF") break;
                token_stream.consume();
                consume_if(token_stream, "STATUS");
                consume_if(token_stream, "IS");
                token = peek_before_end(token_stream);
                if (token != nullptr) {
                    entry[word == "ON" ? "on_status" : "off_status"] = token->value;
                    token_stream.consume();
                }
            }
            mnemonics.push_back(std::move(entry));
        } else {
            // Periods and unknown words end up here. Consuming one token is what guarantees
            // progress when no clause matched.
            token_stream.consume();
        }
    }

    Json result = Json::object();
    // A paragraph without known clauses returns an empty object, which makes
    // parse_configuration_section leave out "special_names".
    if (currency_sign) result["currency_sign"] = *currency_sign;
    if (decimal_point_is_comma) result["decimal_point_is_comma"] = true;
    if (!classes.empty()) result["class_definitions"] = std::move(classes);
    if (!alphabets.empty()) result["alphabet_definitions"] = std::move(alphabets);
    if (!mnemonics.empty()) result["mnemonic_definitions"] = std::move(mnemonics);
    return result;
}

// ---------------------------------------------------------------- INPUT-OUTPUT SECTION

Json InputOutputSectionParser::parse_input_output_section(core::ITokenStream& token_stream) const {
    const Token* first = peek_before_end(token_stream);
    Json location = location_or_null(first);
    consume_section_word(token_stream);
    consume_section_header_rest(token_stream);

    Json selects = Json::array();
    Json file_control_location = nullptr;
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        std::string word = upper_value(*token);
        // Tested before the CONTROL suffix, so the word that opens the next section or division is
        // still in the stream when the walk ends.
        if (member(IO_STOP, word) || is_division_header(STOP_DIVISIONS, *token, word)) break;
        // The suffix test takes any word ending in CONTROL, so I-O-CONTROL is handled like
        // FILE-CONTROL. The paragraph reader consumes that word itself, which is why the continue
        // cannot stall.
        if (word.ends_with("CONTROL")) {
            Json paragraph = _parse_file_control_paragraph(token_stream);
            // SELECT maps of several paragraphs gather in one list in source order, while the
            // location kept is that of the last paragraph.
            for (auto& select : paragraph["selects"]) selects.push_back(std::move(select));
            file_control_location = paragraph.value("location", Json(nullptr));
            continue;
        }
        token_stream.consume();
    }

    Json result = Json::object();
    result["type"] = "input_output";
    // Written even when empty, unlike the two locations, so readers of the map can rely on the
    // list being there.
    result["select_statements"] = std::move(selects);
    if (!location.is_null()) result["location"] = std::move(location);
    if (!file_control_location.is_null()) result["file_control_location"] = std::move(file_control_location);
    return result;
}

Json InputOutputSectionParser::_parse_file_control_paragraph(core::ITokenStream& token_stream) const {
    const Token* first = peek_before_end(token_stream);
    Json location = location_or_null(first);
    // The paragraph word must be consumed before the walk: FILE-CONTROL is also one of the words
    // that end it, so the loop below would stop at once with no entry read. A stream that already
    // stands past the word loses nothing here.
    if (first != nullptr && upper_value(*first).ends_with("CONTROL")) {
        token_stream.consume();
        const Token* next = peek_before_end(token_stream);
        if (next != nullptr && next->value == ".") token_stream.consume();
    }

    Json selects = Json::array();
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        std::string word = upper_value(*token);
        // A second FILE-CONTROL ends this paragraph and is left for parse_input_output_section,
        // which starts a new one from it.
        if (member(IO_SECTION_KEYWORDS, word) || is_division_header(STOP_DIVISIONS, *token, word)) break;
        if (word == "SELECT" || word.starts_with("ECT")) {
            // The SELECT reader consumes through the entry's period, so the next pass starts at
            // the following entry.
            std::optional<Json> select = _select_parser.parse_select_statement(token_stream);
            if (select && !select->empty()) selects.push_back(std::move(*select));
            // No map can mean two things. After a SELECT with nothing behind it the word is
            // already consumed and the peek differs, so nothing more is done. ECTX passes the
            // prefix test above but does not end in ECT, so the reader leaves it in place, the
            // same token is still next, and without the consume below the loop would never end.
            if (!select && peek_before_end(token_stream) == token) {
                // A word the SELECT reader refuses (ECTX): dropped with its warning, so that
                // the walk always moves on.
                _select_parser._warn_dropped_select_token(token, Json::object());
                token_stream.consume();
            }
            continue;
        }
        // Words between entries are dropped without a warning.
        token_stream.consume();
    }

    Json result = Json::object();
    result["selects"] = std::move(selects);
    if (!location.is_null()) result["location"] = std::move(location);
    return result;
}

}  // namespace ferrowick::parsers::divisions
