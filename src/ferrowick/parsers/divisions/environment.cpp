/*
 * Reads an ENVIRONMENT DIVISION in two steps: parse_division walks the token stream and collects
 * one JSON map per section, and _create_ast_node turns those maps into nodes without going back to
 * the stream. Whatever a node needs, its source location included, must therefore already be in
 * its map. One SelectClauseParser serves both steps, since the INPUT-OUTPUT reader is built on it
 * and it later makes the SELECT nodes. The listener is told of a section before its reader runs,
 * and of the end of the division once the loop stops.
 */
#include "ferrowick/parsers/divisions/environment.h"

#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/parsers/divisions/machineclauses.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::divisions {

namespace {

using statements::token_value_upper;
using statements::word_is;

// The meaningful token `offset` places ahead of the layout tokens that stand next.
const Token* meaningful(const core::ITokenStream& stream, std::int64_t& offset) {
    // `offset` is moved on to the token found, so a caller can add one and search again from
    // there. The search gives up after 64 layout tokens and then answers as if the input had
    // ended.
    for (const std::int64_t limit = offset + 64; offset < limit; ++offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr || !is_layout(token->type)) return token;
    }
    return nullptr;
}

}  // namespace

bool at_end_program(const core::ITokenStream& token_stream) {
    std::int64_t offset = 0;
    const Token* token = meaningful(token_stream, offset);
    if (token == nullptr || !keyword_is(*token, "END")) return false;
    // Without this step the second search would find END again. For END, one layout token,
    // PROGRAM: END is at offset 0, the search resumes at 1 and finds PROGRAM at 2.
    ++offset;
    const Token* next = meaningful(token_stream, offset);
    return next != nullptr && keyword_is(*next, "PROGRAM");
}

EnvironmentDivisionParser::EnvironmentDivisionParser(core::IHostParser* host, SectionListener on_section)
    : host_(host), on_section_(std::move(on_section)), select_parser_(this) {}

void EnvironmentDivisionParser::enter_section(const std::optional<std::string>& name) const {
    // Calling an empty std::function throws, and the listener is optional.
    if (on_section_) on_section_(name);
}

EnvironmentDivisionContent EnvironmentDivisionParser::parse_division(core::ITokenStream& token_stream) {
    EnvironmentDivisionContent content;
    const ConfigurationSectionParser configuration(this);
    const InputOutputSectionParser input_output(select_parser_);
    bool stray_reported = false;
    while (true) {
        statements::skip_whitespace(token_stream);
        const Token* token = detail::peek_before_end(token_stream);
        if (token == nullptr || at_division_boundary(token_stream) || at_end_program(token_stream)) break;
        const std::string word = token_value_upper(*token);
        const Token* next = detail::peek_before_end(token_stream, 1);
        const bool section_header = next != nullptr && keyword_is(*next, "SECTION");
        // A section is read only when SECTION follows its name; otherwise the name falls to the
        // last branch as a stray word.
        const std::size_t before = content.sections.size();
        if (word == "CONFIGURATION" && section_header) {
            enter_section("CONFIGURATION");
            content.sections.push_back(configuration.parse_configuration_section(token_stream));
        } else if (word == "INPUT-OUTPUT" && section_header) {
            enter_section("INPUT-OUTPUT");
            content.sections.push_back(input_output.parse_input_output_section(token_stream));
        } else {
            // A stray sentence gives one warning, for its first word, however many words follow;
            // periods are dropped silently. The flag lasts for the whole division, not for one
            // sentence.
            if (token->type != TokenType::PERIOD && !stray_reported) {
                stray_reported = true;
                const models::SourceLocation at = token->location;
                warn_through_owner(this, "Unexpected '" + token->value + "' in the ENVIRONMENT DIVISION skipped", &at);
            }
            // The loop advances here when no section reader runs; without it the same token would
            // be met forever.
            token_stream.consume();
        }
        (void)before;
    }
    enter_section(std::nullopt);
    return content;
}

models::NodePtr EnvironmentDivisionParser::_create_ast_node(const Token* /*division_token*/,
                                                            const EnvironmentDivisionContent& division_content,
                                                            const models::SourceLocation& start_location) {
    auto division = make_division_node(models::Division::ENVIRONMENT, start_location);
    std::int64_t select_count = 0;
    for (const Json& map : division_content.sections) {
        const std::string type = map.value("type", std::string());
        // A map without a location places its section at the start of the division.
        const models::SourceLocation location = detail::location_in_map(map).value_or(start_location);
        if (type == "configuration") {
            auto section = support::make_pooled<models::CobolSection>("CONFIGURATION", location);
            if (auto it = map.find("special_names"); it != map.end()) section->set_metadata("special_names", *it);
            division->add_section(section);
        } else if (type == "input_output") {
            auto section = support::make_pooled<models::CobolSection>("INPUT-OUTPUT", location);
            division->add_section(section);
            if (auto it = map.find("select_statements"); it != map.end() && it->is_array()) {
                for (const Json& select : *it) {
                    section->add_child(select_parser_.create_select_statement_node(select));
                    ++select_count;
                }
            }
        }
    }
    // Set even when no SELECT was read, so the count is then 0 and not absent.
    division->set_metadata("select_count", select_count);
    return division;
}

}  // namespace ferrowick::parsers::divisions
