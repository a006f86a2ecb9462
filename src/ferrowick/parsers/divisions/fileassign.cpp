/*
 * Reads one SELECT entry of the FILE-CONTROL paragraph into a JSON map and later builds a
 * SelectStatement node from that map. parse_select_statement takes the file name, then loops over
 * the clauses in whatever order they come and hands each to its own reader, which writes its
 * findings under fixed keys. create_select_statement_node reads the same keys, so a key renamed on
 * one side must be renamed on the other. A missing key means that the clause gave nothing. Words
 * that no reader takes come back to the entry loop, which warns through the owner's host and drops
 * them.
 */
#include "ferrowick/parsers/divisions/fileassign.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

using detail::peek_before_end;

// Words that end the ASSIGN name list and that a second FILE STATUS name may not be.
constexpr std::array<std::string_view, 17> SELECT_CLAUSE_KEYWORDS{
    "ASSIGN", "ORGANIZATION", "ACCESS", "RECORD", "RELATIVE", "FILE", "ALTERNATE", "PADDING", "RESERVE",
    "SHARING", "LOCK", "PASSWORD", "SELECT", "CONFIGURATION", "DATA", "PROCEDURE", "I-O-CONTROL"};

// A first ASSIGN name equal to one of these is the device.
constexpr std::array<std::string_view, 10> ASSIGN_DEVICE_WORDS{
    "DISK", "TAPE", "PRINTER", "DISPLAY", "KEYBOARD", "CONSOLE", "SYSIN", "SYSOUT", "SYSPRINT", "SYSPUNCH"};

// The comparison is exact and the word lists are in upper case, so callers must pass upper-cased
// text.
template <std::size_t N>
bool member(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Empty or white-space text, or a separator comma or semicolon (which COBOL reads as a space).
bool is_blank(const Token& token) {
    return token.value.empty() || token.value == "," || token.value == ";" || support::is_space_text(token.value);
}
bool is_period(const Token& token) { return token.value == "."; }
std::string upper_text(const Token& token) { return support::upper(token.value); }

// The next token when its upper-cased text is `word`.
bool next_is(const core::ITokenStream& token_stream, std::string_view word) {
    // Looks at the very next token and does not skip blanks, unlike _try_consume_word.
    const Token* token = peek_before_end(token_stream);
    return token != nullptr && support::upper_equals(token->value, word);
}

// For noise words such as TO, IS and MODE: when the word is absent the stream stays as it was.
void consume_if(core::ITokenStream& token_stream, std::string_view word) {
    if (next_is(token_stream, word)) token_stream.consume();
}

// Consumes at most one blank token.
void consume_one_blank(core::ITokenStream& token_stream) {
    const Token* token = peek_before_end(token_stream);
    if (token != nullptr && is_blank(*token)) token_stream.consume();
}

// The next token when it can be a name: present, not blank, not the period.
const Token* peek_name(const core::ITokenStream& token_stream) {
    const Token* token = peek_before_end(token_stream);
    return (token != nullptr && !is_blank(*token) && !is_period(*token)) ? token : nullptr;
}

// Consumes the qualifiers of a key name (OF / IN record-name ...): the key is kept unqualified.
void skip_qualifiers(core::ITokenStream& token_stream) {
    // Loops because a name can be qualified more than once, as in CUST-ID OF CUST-REC IN
    // CUST-FILE. Blanks in front of a qualifier are consumed even when none follows.
    for (;;) {
        SelectClauseParser::_skip_select_blanks(token_stream);
        const Token* word = peek_before_end(token_stream);
        if (word == nullptr || (!support::upper_equals(word->value, "OF") && !support::upper_equals(word->value, "IN"))) return;
        // Looks ahead before consuming, so that OF or IN is taken only together with the name
        // after it. With OF, one blank and CUST-REC, the name is found at offset 2.
        std::int64_t offset = 1;
        const Token* name = peek_before_end(token_stream, offset);
        while (name != nullptr && is_blank(*name)) name = peek_before_end(token_stream, ++offset);
        // OF or IN with no name after it stays in the stream, where the entry loop reports it as a
        // dropped word.
        if (name == nullptr || is_period(*name)) return;
        // Takes the qualifier word, the blanks and the name together: offset + 1 tokens, three in
        // the case of a single blank.
        for (std::int64_t i = 0; i <= offset; ++i) token_stream.consume();
    }
}

// Reads the `KEY [IS] name` tail that RECORD and RELATIVE share into `key`.
void read_key_tail(core::ITokenStream& token_stream, Json& select_data, const char* key) {
    // KEY and IS may each be absent, but are looked for in this order.
    consume_if(token_stream, "KEY");
    consume_if(token_stream, "IS");
    consume_one_blank(token_stream);
    const Token* token = peek_before_end(token_stream);
    // The period has to stay for the entry loop, which ends the entry on it. With no name the key
    // is left out of the map.
    if (token != nullptr && !is_period(*token)) {
        select_data[key] = token->value;
        token_stream.consume();
        skip_qualifiers(token_stream);
    }
}

// The text under `key`: nullopt when missing, null or not a text.
std::optional<std::string> text_value(const Json& map, const char* key) {
    auto it = map.find(key);
    // The readers store null for "no value" (an alternate key's password, for one), and it has to
    // come out as absent, not as an error from get.
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool bool_value(const Json& map, const char* key) {
    // Anything but a JSON true counts as false, a missing key included.
    auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

// The map's location; line 0, column 0 when missing or null.
models::SourceLocation location_value(const Json& map) {
    return detail::location_in_map(map).value_or(models::SourceLocation(0, 0));
}

}  // namespace

void warn_through_owner(const IEnvironmentOwner* owner, const std::string& message, const models::SourceLocation* at) {
    // Warnings are optional: with no owner, no host, or a host that takes none, the message is
    // dropped and parsing goes on unchanged.
    if (owner == nullptr) return;
    core::IHostParser* host = owner->host();
    if (host == nullptr || !host->has_add_warning()) return;
    if (at != nullptr) {
        host->add_warning_at(*at, core::DiagnosticKind::OTHER, {}, message);
    } else {
        host->add_warning(message);
    }
}

// ---------------------------------------------------------------- common steps

void SelectClauseParser::_skip_select_blanks(core::ITokenStream& token_stream) {
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        // The end-of-input token shows up here as nullptr, so the loop stops in front of it and
        // never consumes it.
        if (token == nullptr || !is_blank(*token)) return;
        token_stream.consume();
    }
}

bool SelectClauseParser::_try_consume_word(core::ITokenStream& token_stream,
                                           std::initializer_list<std::string_view> words) {
    // Blanks are consumed even when no word matches, so a false result can still have moved the
    // stream. Callers rely on that being harmless between the words of a clause.
    _skip_select_blanks(token_stream);
    const Token* token = peek_before_end(token_stream);
    if (token == nullptr || token->value.empty()) return false;
    // `words` must be given in upper case, since the token is upper-cased and then compared
    // exactly.
    std::string word = upper_text(*token);
    if (std::find(words.begin(), words.end(), word) == words.end()) return false;
    token_stream.consume();
    return true;
}

// ---------------------------------------------------------------- entry reader

std::optional<Json> SelectClauseParser::parse_select_statement(core::ITokenStream& token_stream) const {
    // Returns nullopt with nothing consumed when the stream does not stand at an entry, so the
    // caller can still read the token in another way.
    const Token* token = peek_before_end(token_stream);
    if (token == nullptr) return std::nullopt;
    std::string first = upper_text(*token);
    if (first != "SELECT" && !first.ends_with("ECT")) return std::nullopt;
    // Taken before the word is consumed, so that the node stands at the SELECT word and not at the
    // file name.
    models::SourceLocation location = token->location;
    token_stream.consume();
    _skip_select_blanks(token_stream);

    bool optional = false;
    if (next_is(token_stream, "OPTIONAL")) {
        token_stream.consume();
        _skip_select_blanks(token_stream);
        optional = true;
    }
    token = peek_before_end(token_stream);
    // Input that ends straight after SELECT or OPTIONAL gives no entry, although those words are
    // already consumed.
    if (token == nullptr) return std::nullopt;
    // A period is never a file name: it stays for the entry loop, which ends the entry there.
    std::string file_name;
    if (!is_period(*token)) {
        file_name = token->value;
        token_stream.consume();
    }

    Json select_data = Json::object();
    select_data["type"] = "SELECT";
    // Empty when a period stood in place of the name; the node then gets neither a name nor the
    // optional flag.
    select_data["file_name"] = file_name;
    select_data["is_optional"] = optional;
    select_data["location"] = detail::location_map(location);

    // Each turn either leaves the loop or consumes at least one token: the clause readers all
    // begin by consuming their own keyword. A new reader has to do the same, or the loop would not
    // end.
    while (!token_stream.is_empty()) {
        token = peek_before_end(token_stream);
        if (token == nullptr) break;
        if (is_blank(*token)) {
            token_stream.consume();
            continue;
        }
        // The period belongs to the entry, so it is consumed here. The clause readers leave it
        // alone for this reason.
        if (is_period(*token)) {
            token_stream.consume();
            break;
        }
        // A division header ends an entry whose period is missing, so that it never swallows
        // the rest of the program; the header stays in the stream.
        if (detail::DIVISION_TOKEN_TYPES().contains(token->type) || at_division_boundary(token_stream)) break;
        std::string word = upper_text(*token);
        if (word == "ASSIGN") {
            _parse_assign_clause(token_stream, select_data);
        } else if (word == "ORGANIZATION") {
            _parse_organization_clause(token_stream, select_data);
        } else if (word == "ACCESS") {
            _parse_access_mode_clause(token_stream, select_data);
        } else if (word == "RECORD") {
            _parse_record_key_clause(token_stream, select_data);
        } else if (word == "RELATIVE") {
            _parse_relative_key_clause(token_stream, select_data);
        } else if (word == "FILE" || word == "STATUS") {  // the word FILE is optional
            _parse_file_status_clause(token_stream, select_data);
        } else if (word == "ALTERNATE") {
            _parse_alternate_key_clause(token_stream, select_data);
        } else if (word == "PADDING") {
            _parse_padding_clause(token_stream, select_data);
        } else if (word == "RESERVE") {
            _parse_reserve_clause(token_stream, select_data);
        } else if (word == "SHARING") {
            _parse_sharing_clause(token_stream, select_data);
        } else if (word == "LOCK") {
            _parse_lock_mode_clause(token_stream, select_data);
        } else if (word == "PASSWORD") {
            _parse_password_clause(token_stream, select_data);
        } else {
            // The warning reads the token's text and location, so it comes before the token is
            // consumed. Words that a clause reader refused, such as an unknown access mode, end up
            // here as well.
            _warn_dropped_select_token(token, select_data);
            token_stream.consume();
        }
    }
    return select_data;
}

// ---------------------------------------------------------------- clause readers

void SelectClauseParser::_parse_assign_clause(core::ITokenStream& token_stream, Json& select_data) const {
    // Gathers names up to the period or the next clause keyword, since ASSIGN may give a device
    // and a file name together. ASSIGN TO DISK CUSTFILE gives assign_to "DISK CUSTFILE" and
    // assign_device "DISK".
    token_stream.consume();
    consume_if(token_stream, "TO");
    consume_one_blank(token_stream);

    std::vector<std::string> names;
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        if (is_blank(*token)) {
            token_stream.consume();
            continue;
        }
        std::string word = upper_text(*token);
        // The word that ends the list is not consumed, because the entry loop has to see it to
        // choose the next clause reader or to end the entry.
        if (word == "." || member(SELECT_CLAUSE_KEYWORDS, word)) break;
        // A literal gets quotes around it again, so that in the joined text "CUST.DAT" can still
        // be told from a data name or an external name.
        names.push_back(token->type == TokenType::STRING_LITERAL ? "\"" + token->value + "\"" : token->value);
        token_stream.consume();
    }
    if (names.empty()) return;

    select_data["assign_to"] = support::join(names, " ");
    // Only the first name can be the device; the same word later in the list is an ordinary name.
    // The upper-cased copy is used for the test and for assign_device, while assign_to keeps the
    // source spelling.
    std::string device = support::upper(names.front());
    if (member(ASSIGN_DEVICE_WORDS, device)) {
        select_data["assign_device"] = device;
        return;
    }
    auto parts = support::split(device, "-");
    // Names of the form class-device-name carry the device in their first two parts: UT-S-INFILE
    // splits into UT, S and INFILE and gives "UT-S". At least three parts are required, so
    // UT-INFILE has no device.
    if (parts.size() >= 3 && (parts[0] == "UT" || parts[0] == "UR" || parts[0] == "DA")) {
        select_data["assign_device"] = parts[0] + "-" + parts[1];
    }
}

void SelectClauseParser::_parse_organization_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    consume_if(token_stream, "IS");
    consume_one_blank(token_stream);
    const Token* token = peek_before_end(token_stream);
    // The period ends the entry; it is never taken as an organization word.
    if (token == nullptr || is_period(*token)) return;
    std::string value = upper_text(*token);
    // Consumed before it is tested, which matters for RELATIVE: left in the stream, it would be
    // read by the entry loop as the start of a RELATIVE KEY clause.
    token_stream.consume();
    if (value == "LINE") {
        // LINE alone is kept as "LINE"; with SEQUENTIAL directly behind it the two words form one
        // value.
        if (next_is(token_stream, "SEQUENTIAL")) {
            select_data["organization"] = "LINE SEQUENTIAL";
            token_stream.consume();
        } else {
            select_data["organization"] = "LINE";
        }
    } else if (value == "SEQUENTIAL" || value == "INDEXED" || value == "RELATIVE") {
        // Any other word stores nothing and, being consumed already, gives no warning.
        select_data["organization"] = value;
    }
}

void SelectClauseParser::_parse_access_mode_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    consume_if(token_stream, "MODE");
    consume_if(token_stream, "IS");
    consume_one_blank(token_stream);
    const Token* token = peek_before_end(token_stream);
    if (token == nullptr) return;
    std::string value = upper_text(*token);
    // The word is consumed only when it is a known mode. Anything else, the period included, is
    // left for the entry loop, which reports a stray word and ends the entry on a period.
    if (value == "SEQUENTIAL" || value == "RANDOM" || value == "DYNAMIC") {
        select_data["access_mode"] = value;
        token_stream.consume();
    }
}

void SelectClauseParser::_parse_record_key_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    // RECORD opens two clauses, so DELIMITER has to be tried first; otherwise read_key_tail would
    // store the word DELIMITER as the record key.
    if (_try_consume_word(token_stream, {"DELIMITER"})) {
        _try_consume_word(token_stream, {"IS"});
        _skip_select_blanks(token_stream);
        // peek_name refuses the period, so RECORD DELIMITER without a name leaves the end of the
        // entry intact.
        if (const Token* token = peek_name(token_stream)) {
            select_data["record_delimiter"] = token->value;
            token_stream.consume();
        }
        return;
    }
    read_key_tail(token_stream, select_data, "record_key");
}

void SelectClauseParser::_parse_relative_key_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    // Differs from the RECORD KEY form just in the map key, so name, period and qualifiers are
    // treated alike.
    read_key_tail(token_stream, select_data, "relative_key");
}

void SelectClauseParser::_parse_file_status_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    // The entry loop comes here for FILE and for a bare STATUS. After FILE the word STATUS is
    // still to be taken; after a bare STATUS nothing is left to take.
    consume_if(token_stream, "STATUS");
    consume_if(token_stream, "IS");
    consume_one_blank(token_stream);
    const Token* token = peek_before_end(token_stream);
    if (token != nullptr && !is_period(*token)) {
        select_data["file_status"] = token->value;
        token_stream.consume();
    }
    _skip_select_blanks(token_stream);
    token = peek_name(token_stream);
    // The second name is optional, so a word that opens another clause must not be taken for it.
    // FILE STATUS IS WS-ST WS-VS stores both names; in FILE STATUS IS WS-ST ACCESS MODE the word
    // ACCESS stays for the entry loop.
    if (token != nullptr && !member(SELECT_CLAUSE_KEYWORDS, upper_text(*token))) {
        select_data["file_status_vsam"] = token->value;
        token_stream.consume();
    }
}

void SelectClauseParser::_parse_alternate_key_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    // RECORD, KEY and IS may each be left out. ALTERNATE RECORD KEY IS ALT-ID OF CUST-REC WITH
    // DUPLICATES gives key "ALT-ID" with duplicates_allowed true.
    _try_consume_word(token_stream, {"RECORD"});
    _try_consume_word(token_stream, {"KEY"});
    _try_consume_word(token_stream, {"IS"});
    _skip_select_blanks(token_stream);
    const Token* token = peek_name(token_stream);
    // Without a name no entry is added, so each entry in "alternate_keys" has its "key", which
    // create_select_statement_node insists on.
    if (token == nullptr) return;
    std::string key = token->value;
    token_stream.consume();
    // Has to run before WITH is tried: a qualifier still in the stream would hide WITH DUPLICATES,
    // and the flag would stay false.
    skip_qualifiers(token_stream);
    _try_consume_word(token_stream, {"WITH"});
    // DUPLICATES counts with or without WITH in front of it.
    bool duplicates = _try_consume_word(token_stream, {"DUPLICATES"});

    // The clause may occur several times in one entry, so keys are appended in source order; the
    // other clauses overwrite their value when repeated. The array exists only once a key has been
    // read.
    if (!select_data.contains("alternate_keys")) select_data["alternate_keys"] = Json::array();
    Json entry = Json::object();
    entry["key"] = key;
    entry["duplicates_allowed"] = duplicates;
    // Null stands for no password; text_value turns it into nullopt when the node is built.
    entry["password"] = nullptr;
    select_data["alternate_keys"].push_back(std::move(entry));
}

void SelectClauseParser::_parse_padding_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    _try_consume_word(token_stream, {"CHARACTER"});
    _try_consume_word(token_stream, {"IS"});
    _skip_select_blanks(token_stream);
    // The value is stored as the token spells it, whether it is a literal or a name, with no mark
    // of which it was.
    if (const Token* token = peek_name(token_stream)) {
        select_data["padding_character"] = token->value;
        token_stream.consume();
    }
}

void SelectClauseParser::_parse_reserve_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    _skip_select_blanks(token_stream);
    if (const Token* token = peek_name(token_stream)) {
        // A number too large for an integer does not read as one and is kept as text.
        if (auto areas = support::parse_int(token->value)) {
            // The map holds an integer or a text under the same key: RESERVE 2 AREAS gives the
            // number 2. create_select_statement_node tests the type and treats the two
            // differently.
            select_data["reserve_areas"] = *areas;
        } else {
            select_data["reserve_areas"] = token->value;
        }
        token_stream.consume();
    }
    // AREA or AREAS is a noise word that must still be consumed, or the entry loop would report it
    // as dropped.
    _try_consume_word(token_stream, {"AREA", "AREAS"});
}

void SelectClauseParser::_parse_sharing_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    _try_consume_word(token_stream, {"WITH"});
    _skip_select_blanks(token_stream);
    const Token* token = peek_before_end(token_stream);
    // After the blanks are skipped this mainly catches the end of input. A period passes the test
    // but matches none of the words below, so it stays for the entry loop.
    if (token == nullptr || is_blank(*token)) return;
    std::string word = upper_text(*token);
    if (word == "ALL") {
        token_stream.consume();
        _try_consume_word(token_stream, {"OTHER"});
        // Each form is stored under one spelling, whatever optional words the source used: NO and
        // NO OTHER both give "NO OTHER", READ and READ ONLY both give "READ ONLY".
        select_data["sharing_mode"] = "ALL";
    } else if (word == "NO") {
        token_stream.consume();
        _try_consume_word(token_stream, {"OTHER"});
        select_data["sharing_mode"] = "NO OTHER";
    } else if (word == "READ") {
        token_stream.consume();
        _try_consume_word(token_stream, {"ONLY"});
        select_data["sharing_mode"] = "READ ONLY";
    }
}

void SelectClauseParser::_parse_lock_mode_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    _try_consume_word(token_stream, {"MODE"});
    _try_consume_word(token_stream, {"IS"});
    _skip_select_blanks(token_stream);
    const Token* token = peek_before_end(token_stream);
    if (token == nullptr || token->value.empty()) return;
    std::string mode = upper_text(*token);
    // An unknown mode stays in the stream for the entry loop to report, and no lock key is
    // written.
    if (mode != "MANUAL" && mode != "AUTOMATIC" && mode != "EXCLUSIVE") return;
    token_stream.consume();
    select_data["lock_mode"] = mode;

    // The WITH phrases may follow in either order and number, so the loop goes on until no WITH
    // stands next. WITH LOCK ON MULTIPLE RECORDS gives lock_on "MULTIPLE RECORDS", and a WITH
    // ROLLBACK after it adds lock_with_rollback.
    while (_try_consume_word(token_stream, {"WITH"})) {
        if (_try_consume_word(token_stream, {"LOCK"})) {
            _try_consume_word(token_stream, {"ON"});
            std::vector<std::string> words;
            if (_try_consume_word(token_stream, {"MULTIPLE"})) words.emplace_back("MULTIPLE");
            _skip_select_blanks(token_stream);
            token = peek_before_end(token_stream);
            if (token != nullptr && !token->value.empty()) {
                std::string word = upper_text(*token);
                if (word == "RECORD" || word == "RECORDS") {
                    words.push_back(word);
                    token_stream.consume();
                }
            }
            // WITH LOCK with neither MULTIPLE nor RECORD(S) leaves lock_on absent. A later WITH
            // LOCK phrase that has such words replaces the earlier value.
            if (!words.empty()) select_data["lock_on"] = support::join(words, " ");
        } else if (_try_consume_word(token_stream, {"ROLLBACK"})) {
            select_data["lock_with_rollback"] = true;
        } else {
            // WITH is already consumed at this point, but the word after it is not, so the entry
            // loop handles that word.
            return;
        }
    }
}

void SelectClauseParser::_parse_password_clause(core::ITokenStream& token_stream, Json& select_data) const {
    token_stream.consume();
    _try_consume_word(token_stream, {"IS"});
    _skip_select_blanks(token_stream);
    // With no name after PASSWORD the key stays absent, and the period is left to end the entry.
    if (const Token* token = peek_name(token_stream)) {
        select_data["password"] = token->value;
        token_stream.consume();
    }
}

// ---------------------------------------------------------------- SELECT node

std::shared_ptr<models::statements::SelectStatement> SelectClauseParser::create_select_statement_node(
    const Json& select_data) const {
    const Json empty = Json::object();
    const Json& map = select_data.is_object() ? select_data : empty;
    auto node = support::make_pooled<models::statements::SelectStatement>(location_value(map));
    // For the names and modes tested with this, an empty text counts as absent; the empty file
    // name of a nameless SELECT is filtered out this way.
    auto is_set = [](const std::optional<std::string>& value) { return value && !value->empty(); };

    if (auto file_name = text_value(map, "file_name"); is_set(file_name)) {
        node->set_file_name(*file_name, bool_value(map, "is_optional"));
    }
    if (auto assign = text_value(map, "assign_to"); is_set(assign)) {
        // The device goes along with the name and is nullopt when the first name was not
        // recognised as one; an assign_device without assign_to is ignored.
        node->set_assign_to(*assign, text_value(map, "assign_device"));
    }
    if (auto value = text_value(map, "organization"); is_set(value)) node->set_organization(*value);
    if (auto value = text_value(map, "access_mode"); is_set(value)) node->set_access_mode(*value);
    if (auto value = text_value(map, "record_key"); is_set(value)) node->set_record_key(*value);
    if (auto value = text_value(map, "relative_key"); is_set(value)) node->relative_key = *value;
    if (auto value = text_value(map, "file_status"); is_set(value)) {
        node->set_file_status(*value, text_value(map, "file_status_vsam"));
    }
    if (auto keys = map.find("alternate_keys"); keys != map.end() && keys->is_array()) {
        for (const Json& entry : *keys) {
            if (!entry.is_object() || !entry.contains("key")) {
                // parse_select_statement never produces such an entry, so this catches maps that
                // were put together elsewhere.
                throw std::out_of_range("alternate key entry without \"key\"");
            }
            // A key that is not a text is kept as its JSON text, so the number 5 becomes "5".
            std::string key = entry["key"].is_string() ? entry["key"].get<std::string>() : entry["key"].dump();
            node->add_alternate_key(key, bool_value(entry, "duplicates_allowed"), text_value(entry, "password"));
        }
    }
    if (auto reserve = map.find("reserve_areas"); reserve != map.end() && !reserve->is_null()) {
        // Mirrors the two types that the RESERVE reader stores: a number goes through the setter,
        // a text straight into the field. Other types are ignored.
        if (reserve->is_number_integer()) {
            node->set_reserve_areas(reserve->get<std::int64_t>());
        } else if (reserve->is_string()) {
            node->reserve_areas = reserve->get<std::string>();
        }
    }
    // From here on presence alone decides: unlike the values tested with is_set, an empty text
    // would be passed to the node.
    if (auto value = text_value(map, "padding_character")) node->set_padding_character(*value);
    if (auto value = text_value(map, "record_delimiter")) node->set_record_delimiter(*value);
    if (auto value = text_value(map, "sharing_mode")) node->set_sharing_mode(*value);
    if (auto value = text_value(map, "lock_mode")) {
        // lock_on and lock_with_rollback are passed on only together with a mode; the reader
        // likewise writes them only after it has stored one.
        node->set_lock_mode(*value, text_value(map, "lock_on"), bool_value(map, "lock_with_rollback"));
    }
    if (auto value = text_value(map, "password")) node->set_password(*value);
    return node;
}

// ---------------------------------------------------------------- reporting

void SelectClauseParser::_warn_dropped_select_token(const Token* token, const Json& select_data) const {
    if (token == nullptr) return;
    std::string text = support::strip(token->value);
    // A token of nothing but white space is no lost content, so it gives no warning.
    if (text.empty()) return;
    std::string line_part;
    // The line where the token's text stands (in its copybook when it comes from one).
    if (token->location.line != 0) line_part = " at line " + std::to_string(token->location.source().origin().line);
    std::string file_name = "?";
    if (auto it = select_data.find("file_name"); it != select_data.end() && it->is_string()) {
        file_name = it->get<std::string>();
    }
    // The token's line stays in the text as the reader's message has it; the warning stands there too.
    const models::SourceLocation at = token->location;
    warn_through_owner(_parser,
                       "Unparsed token '" + text + "'" + line_part + " in SELECT " + file_name +
                           " skipped: clause not fully supported; content dropped from the AST",
                       &at);
}

}  // namespace ferrowick::parsers::divisions
