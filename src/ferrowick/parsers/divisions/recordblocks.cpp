/*
 * Reads the clauses of one FD or SD entry in two passes. The first walks the token stream and
 * files each word under the clause word that introduced it; the second interprets each word list
 * by the rules of its own clause and writes JSON values. FdClauseMap is the only link between the
 * passes, so the second never touches the stream. The stream position is what the caller shares
 * with the first pass: a closing period is consumed, while other tokens that end the entry stay in
 * place for the caller to read.
 */
#include "ferrowick/parsers/divisions/recordblocks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "ferrowick/lexer.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

// Compared with upper-cased words, so entries must be upper case. A word added here also needs a
// branch in _structure_fd_clauses, or its words are collected and then dropped. The plural RECORDS
// is left out, so in BLOCK CONTAINS 10 RECORDS it stays a word of BLOCK.
constexpr std::array<std::string_view, 10> FD_CLAUSE_STARTS{
    "BLOCK", "RECORD", "LABEL", "RECORDING", "CODE-SET", "DATA", "LINAGE", "VALUE", "GLOBAL", "EXTERNAL"};

// Kinds that begin the next entry or section of the DATA DIVISION: an entry whose period is
// missing ends before them, so that the section and entry structure survives.
bool begins_next_entry(TokenType type) {
    return type == TokenType::FD || type == TokenType::SD || type == TokenType::FILE_SECTION ||
           type == TokenType::WORKING_STORAGE_SECTION || type == TokenType::LOCAL_STORAGE_SECTION ||
           type == TokenType::LINKAGE_SECTION;
}

bool is_clause_start(std::string_view word) {
    return std::find(FD_CLAUSE_STARTS.begin(), FD_CLAUSE_STARTS.end(), word) != FD_CLAUSE_STARTS.end();
}

// The words of LABEL RECORDS and DATA RECORDS that are no names.
bool is_clause_noise(std::string_view word) {
    return word == "RECORD" || word == "RECORDS" || word == "IS" || word == "ARE";
}

// Index of the entry of `clause`, appended (with an empty list) when missing.
std::size_t clause_index(FdClauseMap& raw, const std::string& clause) {
    // A linear search over a vector keeps the order of first appearance. A clause met again gets
    // its old index, so its further words join the same list.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].first == clause) return i;
    }
    raw.emplace_back(clause, std::vector<std::string>{});
    return raw.size() - 1;
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

Json optional_int(const std::vector<std::int64_t>& ints, std::size_t index) {
    return index < ints.size() ? Json(ints[index]) : Json(nullptr);
}

}  // namespace

Json FileDescriptionClauseParser::parse_fd_clauses(core::ITokenStream& token_stream) const {
    FdClauseMap raw;
    // An index rather than a pointer, because clause_index may grow the vector and move its
    // entries.
    std::optional<std::size_t> current;  // index of the clause being read
    std::string current_word;
    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek();
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        if (detail::DIVISION_TOKEN_TYPES().contains(token->type) || begins_next_entry(token->type)) break;
        if (token->type == TokenType::LEVEL_NUMBER) {
            // A number inside a clause can carry this token type too, so the type alone does not
            // end the entry. Unless a name or FILLER follows, the number is kept as a word of the
            // current clause.
            if (_level_starts_record(token_stream)) break;
            if (current && !token->value.empty()) raw[*current].second.push_back(token->value);
            token_stream.consume();
            continue;
        }
        if (token->type == TokenType::NEWLINE || token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) {
            token_stream.consume();
            continue;
        }
        std::string word = support::upper(token->value);
        // RECORD right after LABEL or DATA is that clause's own word (LABEL RECORD IS ...);
        // anywhere else it begins the RECORD clause.
        const bool clause_keyword = word == "RECORD" && (current_word == "LABEL" || current_word == "DATA") &&
                                    raw[*current].second.empty();
        // In LABEL RECORD IS STANDARD RECORD CONTAINS 80, the first RECORD finds LABEL's list
        // empty and is stored there; the second finds it filled and opens the RECORD clause.
        // Indexing through current is valid in that test because current_word is non-empty only
        // once current is set.
        bool starts = is_clause_start(word) && !clause_keyword;
        if (starts) {
            current = clause_index(raw, word);
            current_word = word;
        } else if (current && !token->value.empty()) {
            // Stored as written, so names keep their case in the result. Words before the first
            // clause word have no list to go to and are consumed without being stored.
            raw[*current].second.push_back(token->value);
        }
        token_stream.consume();
    }
    return _structure_fd_clauses(raw);
}

bool FileDescriptionClauseParser::_level_starts_record(const core::ITokenStream& token_stream) {
    // Starts at 1 because offset 0 is the level number itself. Only NEWLINE tokens are stepped
    // over, and the end of the stream counts as no record.
    for (std::int64_t offset = 1;; ++offset) {
        const Token* token = token_stream.peek(offset);
        if (token == nullptr || token->type == TokenType::EOF_) return false;
        if (token->type == TokenType::NEWLINE) continue;
        if (token->type == TokenType::IDENTIFIER) return true;
        return support::upper_equals(token->value, "FILLER");
    }
}

std::vector<std::int64_t> FileDescriptionClauseParser::_ints(const std::vector<std::string>& tokens) {
    std::vector<std::int64_t> out;
    for (const auto& text : tokens) {
        // Words that are no numbers simply drop out: CONTAINS 20 TO 80 CHARACTERS gives 20 and 80.
        if (auto value = support::parse_int(text)) out.push_back(*value);
    }
    return out;
}

Json FileDescriptionClauseParser::_structure_fd_clauses(const FdClauseMap& raw) {
    Json result = Json::object();
    for (const auto& [clause, words] : raw) {
        // Runs parallel to words, index for index: keywords are tested here, while values are
        // taken from words in their original spelling.
        std::vector<std::string> upper_words;
        upper_words.reserve(words.size());
        for (const auto& word : words) upper_words.push_back(support::upper(word));

        if (clause == "GLOBAL" || clause == "EXTERNAL") {
            result[support::ascii_lower(clause)] = true;
        } else if (clause == "BLOCK") {
            auto ints = _ints(words);
            Json block = Json::object();
            // A single number is the maximum, with min null: CONTAINS 10 RECORDS gives null and
            // 10, while 5 TO 10 RECORDS gives 5 and 10.
            block["min"] = ints.size() >= 2 ? Json(ints.front()) : Json(nullptr);
            block["max"] = ints.empty() ? Json(nullptr) : Json(ints.back());
            if (contains(upper_words, "RECORDS")) {
                block["unit"] = "RECORDS";
            } else if (contains(upper_words, "CHARACTERS")) {
                block["unit"] = "CHARACTERS";
            } else {
                block["unit"] = nullptr;
            }
            result["block_contains"] = std::move(block);
        } else if (clause == "RECORD") {
            auto ints = _ints(words);
            Json record = Json::object();
            if (!contains(upper_words, "VARYING")) {
                record["varying"] = false;
                record["min"] = ints.size() >= 2 ? Json(ints.front()) : Json(nullptr);
                record["max"] = ints.empty() ? Json(nullptr) : Json(ints.back());
            } else {
                Json depending_on = nullptr;
                auto at = std::find(upper_words.begin(), upper_words.end(), "DEPENDING");
                if (at != upper_words.end()) {
                    // Takes the first word after DEPENDING other than ON, so DEPENDING ON REC-LEN
                    // gives REC-LEN. With nothing after it the value stays null.
                    for (auto i = static_cast<std::size_t>(at - upper_words.begin()) + 1; i < words.size(); ++i) {
                        if (upper_words[i] == "ON") continue;
                        depending_on = words[i];
                        break;
                    }
                }
                record["varying"] = true;
                record["min"] = optional_int(ints, 0);
                // Unlike the fixed form, a lone number fills both bounds: VARYING 80 gives 80 and
                // 80, VARYING FROM 10 TO 200 gives 10 and 200.
                record["max"] = ints.size() >= 2 ? Json(ints[1]) : optional_int(ints, 0);
                record["depending_on"] = std::move(depending_on);
            }
            result["record"] = std::move(record);
        } else if (clause == "LABEL") {
            if (contains(upper_words, "OMITTED")) {
                result["label_records"] = "OMITTED";
            } else if (contains(upper_words, "STANDARD")) {
                result["label_records"] = "STANDARD";
            } else {
                std::vector<std::string> names;
                for (std::size_t i = 0; i < words.size(); ++i) {
                    if (!is_clause_noise(upper_words[i])) names.push_back(words[i]);
                }
                // When only noise words followed LABEL, the key is left out instead of being set
                // to null or an empty string.
                if (!names.empty()) result["label_records"] = support::join(names, " ");
            }
        } else if (clause == "RECORDING") {
            for (std::size_t i = 0; i < words.size(); ++i) {
                // The first word past the optional MODE and IS is the value, so MODE IS F and a
                // bare F both give F.
                if (upper_words[i] != "MODE" && upper_words[i] != "IS") {
                    result["recording_mode"] = words[i];
                    break;
                }
            }
        } else if (clause == "CODE-SET") {
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (upper_words[i] != "IS") {
                    result["code_set"] = words[i];
                    break;
                }
            }
        } else if (clause == "DATA") {
            Json names = Json::array();
            for (std::size_t i = 0; i < words.size(); ++i) {
                const auto& w = upper_words[i];
                if (!is_clause_noise(w)) names.push_back(words[i]);
            }
            if (!names.empty()) result["data_records"] = std::move(names);
        } else if (clause == "LINAGE") {
            // LINAGE is kept as one line of text, not split into its parts. Newlines, commas and
            // semicolons were already dropped by the first pass.
            result["linage"] = support::join(words, " ");
        } else if (clause == "VALUE") {
            result["value_of"] = support::join(words, " ");
        }
    }
    return result;
}

}  // namespace ferrowick::parsers::divisions
