#pragma once
// The division-parser base: recognises and consumes a division header ("PROCEDURE DIVISION
// [USING ...]."), records the header's column, then hands the stream to the division's own
// `parse_division` and the content it returns to `_create_ast_node`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/division.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models {
class CobolDivision;
}

namespace ferrowick::parsers::divisions {

/// A new, empty division node of kind `kind` (its name the header word, "DATA") at `location`.
std::shared_ptr<models::CobolDivision> make_division_node(models::Division kind, const models::SourceLocation& location);

/// True when `token` is the keyword `word` (upper case): a word, never a literal of that text.
bool keyword_is(const Token& token, std::string_view word);

/// True when the stream stands (after layout tokens, which stay) at a division header: a
/// token of one of the four header kinds, or IDENTIFICATION, ID, ENVIRONMENT, DATA or
/// PROCEDURE followed by DIVISION. Consumes nothing.
bool at_division_boundary(const core::ITokenStream& token_stream);

/// Records `message` at `at` as the error of one entry or block that the reader skips and goes
/// on after: on `host` (made by its create_error when it has one), or in the log without a host
/// that records errors. Under FAIL_FAST it throws the error instead.
void record_entry_error(core::IHostParser* host, const std::string& message, const models::SourceLocation& at);

namespace detail::base {

/// The part of every division parser that does not depend on its content type.
class DivisionParserCore : public core::IDivisionParser {
public:
    /// The division's header word in upper case ("PROCEDURE").
    virtual std::optional<std::string> division_name() const = 0;
    /// Alternative header words ("ID" for IDENTIFICATION); none by default.
    virtual std::vector<std::string> division_keywords() const { return {}; }

    /// True when the stream stands at this division's header (layout skipped, nothing consumed).
    bool can_parse(core::ITokenStream& token_stream) override;
    /// Consumes the header with its period, then parses the division body. Throws ParseError
    /// when the stream does not stand at this division's header.
    models::NodePtr parse(core::ITokenStream& token_stream) override;

    /// Column of the header's first token; absent before a header was read or when the token
    /// had no column.
    std::optional<std::int64_t> _division_header_column;

protected:
    DivisionParserCore() = default;
    /// Parses the body (the stream stands after the header's period) and builds the node.
    virtual models::NodePtr parse_body(core::ITokenStream& token_stream, const Token* division_token,
                                       const models::SourceLocation& start_location) = 0;

private:
    bool header_word_matches(const Token& token) const;
};

}  // namespace detail::base

/// Base of the division parsers whose `parse_division` returns a `Content`.
template <class Content>
class BaseDivisionParser : public detail::base::DivisionParserCore {
public:
    /// Reads the division body from the token after the header; returns its content.
    virtual Content parse_division(core::ITokenStream& token_stream) = 0;
    /// Builds the division node from the header token, the content and the start location.
    virtual models::NodePtr _create_ast_node(const Token* division_token, const Content& division_content,
                                             const models::SourceLocation& start_location) = 0;

protected:
    BaseDivisionParser() = default;
    models::NodePtr parse_body(core::ITokenStream& token_stream, const Token* division_token,
                               const models::SourceLocation& start_location) final {
        Content content = parse_division(token_stream);
        return _create_ast_node(division_token, content, start_location);
    }
};

}  // namespace ferrowick::parsers::divisions
