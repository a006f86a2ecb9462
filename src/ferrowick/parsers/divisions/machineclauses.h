#pragma once
// The two section readers of the ENVIRONMENT DIVISION: the CONFIGURATION SECTION (with its
// SPECIAL-NAMES clauses) and the INPUT-OUTPUT SECTION (with the SELECT entries of its
// FILE-CONTROL paragraphs). Both return JSON-ready maps and build no node.

#include <string>
#include <unordered_set>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/parsers/divisions/fileassign.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::divisions {

/// Reader of a CONFIGURATION SECTION. The map: "type" ("configuration"), "location" (of the
/// CONFIGURATION word, as {"line", "column"}), and "special_names" when the last SPECIAL-NAMES
/// paragraph gave anything: "currency_sign", "decimal_point_is_comma", "class_definitions"
/// ({"name", "ranges"}), "alphabet_definitions" ({"name", "values"}) and
/// "mnemonic_definitions" ({"environment_name", "mnemonic_name", ["on_status"],
/// ["off_status"]}). Never fails on any token sequence; its one report is the DECIMAL-POINT
/// IS COMMA warning through the owner's host.
class ConfigurationSectionParser {
public:
    static constexpr const char* DECIMAL_POINT_WARNING =
        "DECIMAL-POINT IS COMMA is recorded in metadata but not honored by the lexer: numeric literals "
        "using a comma decimal point (e.g. VALUE 3,14) will misparse";

    /// `parser` is the owner (not owned; may be null).
    explicit ConfigurationSectionParser(const IEnvironmentOwner* parser = nullptr) : _parser(parser) {}

    /// Reads from the CONFIGURATION word up to the next section or division boundary, which
    /// stays in the stream. The first word is consumed unseen: an empty stream throws the
    /// stream's end-of-input error.
    Json parse_configuration_section(core::ITokenStream& token_stream) const;

    /// Reads the SPECIAL-NAMES clauses (the stream after the paragraph word and its period) up
    /// to a boundary word of `stop_sections`, a division header text made from `stop_divs`
    /// ("DATA DIVISION", ...) or the end. Never stops at a period.
    Json _parse_special_names_paragraph(core::ITokenStream& token_stream,
                                        const std::unordered_set<std::string>& stop_sections,
                                        const std::vector<std::string>& stop_divs) const;

private:
    const IEnvironmentOwner* _parser;
};

/// Reader of an INPUT-OUTPUT SECTION. The map: "type" ("input_output"), "select_statements"
/// (the SELECT maps of every FILE-CONTROL paragraph, in source order), "location" (of the
/// INPUT-OUTPUT word) and "file_control_location" (of the last FILE-CONTROL paragraph read).
/// The walk always moves on: a word that begins an entry but that the SELECT reader refuses is
/// dropped with the SELECT reader's dropped-token warning.
class InputOutputSectionParser {
public:
    /// Keeps a reference: `select_parser` must outlive this parser.
    explicit InputOutputSectionParser(const SelectClauseParser& select_parser) : _select_parser(select_parser) {}
    explicit InputOutputSectionParser(SelectClauseParser&&) = delete;

    /// Reads from the INPUT-OUTPUT word up to the next section or division boundary, which
    /// stays in the stream. The first word is consumed unseen: an empty stream throws.
    Json parse_input_output_section(core::ITokenStream& token_stream) const;

    /// Reads one paragraph whose header ends in CONTROL: {"selects": [...], "location"}.
    Json _parse_file_control_paragraph(core::ITokenStream& token_stream) const;

private:
    const SelectClauseParser& _select_parser;
};

}  // namespace ferrowick::parsers::divisions
