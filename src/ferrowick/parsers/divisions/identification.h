#pragma once
// The IDENTIFICATION DIVISION parser: PROGRAM-ID and the six comment-entry paragraphs
// (AUTHOR, INSTALLATION, DATE-WRITTEN, DATE-COMPILED, REMARKS, SECURITY) into a division node
// whose metadata holds the seven entries.

#include <optional>
#include <string>
#include <vector>

#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::divisions {

/// Reads the division body into the identification map: "program_id", "author",
/// "installation", "date_written", "date_compiled", "remarks", "security" (in this order;
/// each a text, the comment entries null when absent). Throws ParseError for a missing
/// PROGRAM-ID or program name, and (without a host) for a period missing in a paragraph.
///
/// A comment entry ends only at the next line that starts in Area A (the column of the
/// division's own header); while one is being read, a division header indented deeper is
/// documentation and does not end the division.
class IdentificationDivisionParser : public BaseDivisionParser<Json> {
public:
    /// With a `host` (not owned), a period missing after PROGRAM-ID, after the program name or
    /// after a comment-entry word is an error recorded on it, and the paragraph is read on;
    /// without one it is thrown as ParseError.
    explicit IdentificationDivisionParser(core::IHostParser* host = nullptr) : host_(host) {}

    std::optional<std::string> division_name() const override {
        return std::string(models::name(models::Division::IDENTIFICATION));
    }
    std::vector<std::string> division_keywords() const override { return {"ID"}; }

    /// Whether the token starts in Area A: its column is at most the header's column. A
    /// missing token or header column counts as Area A.
    bool _token_in_area_a(const Token* token) const;
    /// Whether the stream stands at a real division boundary: any division header outside a
    /// comment entry, only one in Area A inside one. Consumes nothing.
    bool _at_comment_entry_aware_boundary(const core::ITokenStream& token_stream, bool in_comment_entry) const;

    Json parse_division(core::ITokenStream& token_stream) override;
    /// From the PROGRAM-ID word to after the paragraph's period; returns the program name.
    /// Accepts the name as a word or a literal, then any of IS, COMMON, INITIAL, RECURSIVE and
    /// PROGRAM (in any order) before the period.
    std::string _parse_program_id(core::ITokenStream& token_stream);
    /// From a comment-entry word to the end of its value; returns the value words joined by
    /// one space.
    std::string _parse_clause_value(core::ITokenStream& token_stream, bool in_comment_entry = false);

    models::NodePtr _create_ast_node(const Token* division_token, const Json& division_content,
                                     const models::SourceLocation& start_location) override;

private:
    // Consumes the period that must follow; reports `message` when it is missing.
    void expect_period(core::ITokenStream& token_stream, const std::string& message, std::int64_t line);
    core::IHostParser* host_;
};

}  // namespace ferrowick::parsers::divisions
