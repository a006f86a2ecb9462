#pragma once
// One FILE-CONTROL SELECT entry read into a JSON-ready map (the SELECT map), and the SELECT map
// turned into a SelectStatement node. Also the owner contract that the ENVIRONMENT DIVISION
// collaborators report their warnings through.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {
class SelectStatement;
}

namespace ferrowick::parsers::divisions {

/// What the ENVIRONMENT DIVISION collaborators (the CONFIGURATION and SELECT readers) need of
/// the division parser that owns them: the host parser to which their warnings go. Either
/// may be missing: a null owner, a null host or a host without `add_warning` drops the warning.
class IEnvironmentOwner {
public:
    virtual ~IEnvironmentOwner() = default;
    /// The host parser, or nullptr when there is none.
    virtual core::IHostParser* host() const = 0;

protected:
    IEnvironmentOwner() = default;
    IEnvironmentOwner(const IEnvironmentOwner&) = default;
    IEnvironmentOwner& operator=(const IEnvironmentOwner&) = default;
};

/// Hands `message` to the owner's host when there is an owner, it has a host and the host
/// offers `add_warning`, standing at `at` when given; otherwise the message is dropped (nothing
/// is logged).
void warn_through_owner(const IEnvironmentOwner* owner, const std::string& message,
                        const models::SourceLocation* at = nullptr);

/// Reader of SELECT entries. Lenient: noise words are optional, a value a clause does not know
/// is left for the entry loop or dropped, a word that begins no clause is reported through the
/// owner's host and dropped; it never throws of its own. A period is never taken as a name.
///
/// The SELECT map: "type" ("SELECT"), "file_name", "is_optional", "location" (the SELECT
/// word's location as {"line", "column"}), then one key per clause read, in the order first
/// set: "assign_to", "assign_device", "organization", "access_mode", "record_key",
/// "record_delimiter", "relative_key", "file_status", "file_status_vsam", "alternate_keys"
/// (list of {"key", "duplicates_allowed", "password"}), "padding_character", "reserve_areas"
/// (integer, or the text when it is no integer), "sharing_mode", "lock_mode", "lock_on",
/// "lock_with_rollback", "password".
class SelectClauseParser {
public:
    /// `parser` is the owner (not owned; may be null).
    explicit SelectClauseParser(const IEnvironmentOwner* parser = nullptr) : _parser(parser) {}

    /// The SELECT map of the entry at the stream's position. nullopt with nothing consumed when
    /// there is no token or it is no SELECT word (SELECT in any case, or any word ending in
    /// ECT); nullopt after the SELECT word (and OPTIONAL) when nothing follows. Otherwise the
    /// stream stands after the entry's period, or at its end.
    std::optional<Json> parse_select_statement(core::ITokenStream& token_stream) const;

    /// The SelectStatement for a SELECT map; every key is optional (missing: the node keeps
    /// its default). Throws std::out_of_range for an "alternate_keys" entry without "key".
    std::shared_ptr<models::statements::SelectStatement> create_select_statement_node(const Json& select_data) const;

    /// Reports one dropped token ("Unparsed token 'T' at line L in SELECT N skipped: ...")
    /// through the owner's host; nothing for a null token or a blank text. N is the map's
    /// "file_name", or "?".
    void _warn_dropped_select_token(const Token* token, const Json& select_data) const;

    // Clause readers: the stream stands at the clause word, which each consumes first.
    void _parse_assign_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_organization_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_access_mode_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_record_key_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_relative_key_clause(core::ITokenStream& token_stream, Json& select_data) const;
    /// [FILE] STATUS [IS] name [name]: the stream at FILE, or at STATUS when FILE is left out.
    void _parse_file_status_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_alternate_key_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_padding_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_reserve_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_sharing_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_lock_mode_clause(core::ITokenStream& token_stream, Json& select_data) const;
    void _parse_password_clause(core::ITokenStream& token_stream, Json& select_data) const;

    /// Consumes the blank tokens (empty or white-space text, separator commas and semicolons)
    /// standing next.
    static void _skip_select_blanks(core::ITokenStream& token_stream);
    /// After the blanks: consumes the next token and answers true when its upper-cased text is
    /// one of `words`; false otherwise (the blanks stay consumed).
    static bool _try_consume_word(core::ITokenStream& token_stream, std::initializer_list<std::string_view> words);

private:
    const IEnvironmentOwner* _parser;
};

}  // namespace ferrowick::parsers::divisions
