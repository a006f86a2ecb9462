// The dialect's EXEC SQL, CICS and IMS nodes and their shallow parsers: the first word
// classifies the command, the rest gives host variables or option words.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>

#include "ferrowick/dialects/mainframedialect.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::dialects {

namespace {

// Entries must stay in upper case, because the word looked up here has already been upper-cased
// and the comparison is exact.
constexpr std::string_view SQL_TYPES[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER"};

// Turns the option list into a JSON object keyed by option name. Lists filled through put_option
// hold each name once. If a name were pushed twice into the public list directly, the later value
// would win here.
Json options_json(const ExecOptions& options) {
    Json out = Json::object();
    for (const auto& [name, value] : options) out[name] = value;
    return out;
}

// Stores `value` under the upper-cased `option`, in place when the name is known.
void put_option(ExecOptions& options, std::string_view option, std::string value) {
    // Upper-casing before the search makes names match regardless of case: adding "map" with "B"
    // after "MAP" with "A" leaves one entry, "MAP" with "B", in its first position.
    std::string key = support::upper(option);
    auto it = std::find_if(options.begin(), options.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != options.end()) {
        it->second = std::move(value);
    } else {
        // The key may be moved only here, after the search that compares against it has finished.
        options.emplace_back(std::move(key), std::move(value));
    }
}

// Splits a CICS or IMS command text into its command and option words.
template <class Node>
std::shared_ptr<Node> parse_command(std::string_view text, models::SourceLocation location) {
    auto node = std::make_shared<Node>(location);
    const std::vector<std::string> words = support::split(text);
    // Text without words still gives a node, with an empty command and no options, so callers need
    // no null check for it.
    if (words.empty()) return node;
    node->set_command(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only the first parenthesis divides name from value. For "LENGTH(80)" it is at index 6,
        // so the name is "LENGTH" and the value starts as "80)", which the loop below cuts to
        // "80".
        const std::size_t paren = word.find('(');
        if (paren == std::string::npos) {
            // A bare word such as ERASE is kept with an empty value, which is also what "ERASE()"
            // would give.
            node->add_option(word);
            continue;
        }
        std::string_view value = std::string_view(word).substr(paren + 1);
        while (!value.empty() && value.back() == ')') value.remove_suffix(1);
        // The value is a view into the local word list, so it is copied into a string that the
        // node can own after the list is gone.
        node->add_option(std::string_view(word).substr(0, paren), std::string(value));
    }
    return node;
}

}  // namespace

// ---------------------------------------------------------------- ExecSQLStatement

ExecSQLStatement::ExecSQLStatement(models::SourceLocation location) : CobolStatement("EXEC-SQL", location) {}

void ExecSQLStatement::set_sql_text(std::string_view text) {
    // Trimming first puts the first word at index 0, which the scan below relies on. Blank text
    // leaves that word empty, and the type becomes UNKNOWN.
    sql_text = support::strip(text);
    std::string_view rest = sql_text;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t next = pos;
        // Reads a whole code point at a time, so multi-byte white space also ends the word. `pos`
        // moves on only after a character that is not a space: for "select a" it stops at 6, and
        // the first word becomes "SELECT".
        if (support::is_space(support::next_code_point(rest, next))) break;
        pos = next;
    }
    const std::string first = support::upper(rest.substr(0, pos));
    const bool known = std::find(std::begin(SQL_TYPES), std::end(SQL_TYPES), first) != std::end(SQL_TYPES);
    sql_type_ = known ? first : "UNKNOWN";
}

void ExecSQLStatement::add_host_variable(std::string variable) {
    // A linear search over the vector keeps the names in the order they were first added. "WS-ID"
    // and "ws-id" count as two names.
    if (std::find(host_variables.begin(), host_variables.end(), variable) == host_variables.end()) {
        host_variables.push_back(std::move(variable));
    }
}

// Looks up this node's own members by the same names that to_dict uses as keys, and leaves other
// names to the base class.
std::optional<models::FieldValue> ExecSQLStatement::field(std::string_view name) const {
    if (name == "sql_text") return models::FieldValue(sql_text);
    if (name == "sql_type") return models::FieldValue(sql_type_);
    if (name == "host_variables") return models::FieldValue(host_variables);
    return CobolStatement::field(name);
}

Json ExecSQLStatement::to_dict() const {
    // The base map has to come first, since the members below are added to it.
    Json out = CobolStatement::to_dict();
    out["sql_text"] = sql_text;
    out["sql_type"] = sql_type_;
    out["host_variables"] = host_variables;
    return out;
}

// ---------------------------------------------------------------- ExecCICSStatement

ExecCICSStatement::ExecCICSStatement(models::SourceLocation location) : CobolStatement("EXEC-CICS", location) {}

void ExecCICSStatement::set_command(std::string_view command) { cics_command_ = support::upper(command); }

void ExecCICSStatement::add_option(std::string_view option, std::string value) {
    put_option(cics_options, option, std::move(value));
}

std::optional<models::FieldValue> ExecCICSStatement::field(std::string_view name) const {
    if (name == "cics_command") return models::FieldValue(cics_command_);
    // The object is built on each call, so options added later do not show in a value handed out
    // earlier.
    if (name == "cics_options") return models::FieldValue(options_json(cics_options));
    return CobolStatement::field(name);
}

Json ExecCICSStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["cics_command"] = cics_command_;
    out["cics_options"] = options_json(cics_options);
    return out;
}

// ---------------------------------------------------------------- ExecIMSStatement

ExecIMSStatement::ExecIMSStatement(models::SourceLocation location) : CobolStatement("EXEC-IMS", location) {}

// Calling this again replaces the command but may leave the call type as it was: after "GU" and
// then an unlisted "FOO", the command is "FOO" and the call type is still "GU".
void ExecIMSStatement::set_command(std::string_view command) {
    ims_command_ = support::upper(command);
    const auto& commands = MainframedialectCobol::IMS_COMMANDS;
    if (std::find(commands.begin(), commands.end(), ims_command_) != commands.end()) ims_call_type = ims_command_;
}

void ExecIMSStatement::add_option(std::string_view option, std::string value) {
    put_option(ims_options, option, std::move(value));
}

std::optional<models::FieldValue> ExecIMSStatement::field(std::string_view name) const {
    if (name == "ims_command") return models::FieldValue(ims_command_);
    if (name == "ims_call_type") return models::FieldValue(ims_call_type);
    if (name == "ims_options") return models::FieldValue(options_json(ims_options));
    return CobolStatement::field(name);
}

Json ExecIMSStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["ims_command"] = ims_command_;
    out["ims_call_type"] = ims_call_type;
    out["ims_options"] = options_json(ims_options);
    return out;
}

// ---------------------------------------------------------------- parsers

std::shared_ptr<ExecSQLStatement> MainframedialectCobol::parse_exec_sql(std::string_view sql_text,
                                                                        models::SourceLocation location) const {
    // Built once, on the first call, and shared by later ones. Group 1 leaves out the colon, and
    // the hyphen in the character class keeps COBOL names whole: "INTO :WS-NAME" gives "WS-NAME".
    static const support::Regex HOST_VARIABLE(R"(:([A-Za-z][A-Za-z0-9-]*))");
    auto node = std::make_shared<ExecSQLStatement>(location);
    node->set_sql_text(sql_text);
    const std::string text(sql_text);
    // A variable used several times in the statement is listed once, because add_host_variable
    // drops repeats.
    for (const auto& match : HOST_VARIABLE.finditer(text)) node->add_host_variable(std::string(match.group_or(1, "")));
    return node;
}

std::shared_ptr<ExecCICSStatement> MainframedialectCobol::parse_exec_cics(std::string_view cics_text,
                                                                          models::SourceLocation location) const {
    // "SEND MAP('M1') ERASE" gives the command SEND, the option MAP with the value 'M1', its
    // quotes kept, and ERASE with an empty value.
    return parse_command<ExecCICSStatement>(cics_text, location);
}

std::shared_ptr<ExecIMSStatement> MainframedialectCobol::parse_exec_ims(std::string_view ims_text,
                                                                        models::SourceLocation location) const {
    // "GU SEGMENT(PART)" sets both command and call type to GU and stores SEGMENT with the value
    // PART.
    return parse_command<ExecIMSStatement>(ims_text, location);
}

}  // namespace ferrowick::dialects
