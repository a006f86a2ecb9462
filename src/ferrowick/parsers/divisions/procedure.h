#pragma once
// The PROCEDURE DIVISION parser: splits the division into sections and paragraphs, hands
// every statement to the parser that the shared statement registry finds for it (with a
// fresh parse context attached to the stream), records failures through its recovery
// handler and builds the division node.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/parsers/divisions/salvagepass.h"

namespace ferrowick::core {
class StatementParserRegistry;
}

namespace ferrowick::parsers::divisions {

// ---------------------------------------------------------------- division content

/// One parsed statement of a paragraph.
struct StatementEntry {
    std::string type = "statement";
    std::string node_type;      // class name of the node ("PerformStatement")
    models::NodePtr statement;  // may be null in hand-built content
};

/// One paragraph; the implicit paragraph (statements before the first paragraph of the
/// division or of a section) has the empty name.
struct ParagraphEntry {
    std::string type = "paragraph";
    std::string name;                                // upper case
    std::optional<models::SourceLocation> location;  // absent: the enclosing unit's
    std::vector<StatementEntry> statements;
    bool _is_implicit_paragraph = false;
};

struct SectionEntry {
    std::string type = "section";
    std::string name;  // upper case
    std::optional<models::SourceLocation> location;
    std::vector<ParagraphEntry> paragraphs;
    /// The priority number of the header (S1 SECTION 51.), when written.
    std::optional<std::int64_t> priority;
};

/// What `parse_division` returns: paragraphs before the first section, the sections in the
/// order their names first occurred (a later section of the same name replaces the entry in
/// place), and that order as a list of names.
struct ProcedureDivisionContent {
    std::vector<ParagraphEntry> paragraphs;
    std::vector<std::pair<std::string, SectionEntry>> sections;
    std::vector<std::string> section_order;

    /// The section stored under `name`, or nullptr.
    SectionEntry* find_section(const std::string& name);
    const SectionEntry* find_section(const std::string& name) const;
};

// ---------------------------------------------------------------- the parser

class ProcedureDivisionParser : public BaseDivisionParser<ProcedureDivisionContent> {
public:
    /// `host` is not owned; it may stay null.
    explicit ProcedureDivisionParser(core::IHostParser* host = nullptr);
    ~ProcedureDivisionParser() override;
    ProcedureDivisionParser(const ProcedureDivisionParser&) = delete;
    ProcedureDivisionParser& operator=(const ProcedureDivisionParser&) = delete;

    std::optional<std::string> division_name() const override { return "PROCEDURE"; }
    std::vector<std::string> division_keywords() const override { return {}; }

    /// The one registry of the process: null until the first parser is constructed.
    static core::StatementParserRegistry* _SHARED_REGISTRY();
    /// Tests only: drops the shared registry so that the next construction builds a new one.
    /// Parsers constructed before keep a dangling registry and must not be used afterwards.
    static void reset_shared_registry();
    /// The same word sets as the recovery module's (not copies).
    static const KeywordSet& _STRAY_MARKERS() { return STRAY_MARKERS(); }
    static const KeywordSet& _UNSUPPORTED_VERBS() { return UNSUPPORTED_VERBS(); }

    void set_host(core::IHostParser* new_host) { host = new_host; }
    /// Upper-cased names of the data items of the host's current program's DATA DIVISION.
    core::NameSetPtr _collect_known_data_names() const;
    /// The registry as the registry builder makes it (not cached here).
    std::unique_ptr<core::StatementParserRegistry> _create_statement_registry() const;

    ProcedureDivisionContent parse_division(core::ITokenStream& token_stream) override;
    std::vector<StatementEntry> _parse_paragraph_statements(core::ITokenStream& token_stream);
    /// Attaches the registry (once per stream) and a fresh ParseContext to the stream.
    void _attach_context(core::ITokenStream& token_stream);
    void _warn_unsupported_statement(const Token* token) { _recovery.warn_unsupported_statement(token); }
    static bool _is_paragraph_or_section_start(const core::ITokenStream& token_stream);
    static bool _is_section_marker(const core::ITokenStream& token_stream);
    static bool _is_statement_keyword(std::string_view word);
    plugins::ParseError _wrap_unexpected(const std::exception& exc, const Token* token) const {
        return _recovery.wrap_unexpected(exc, token);
    }
    void _handle_statement_error(const plugins::ParseError& error, const Token* token,
                                 core::ITokenStream& token_stream) {
        _recovery.handle_statement_error(error, token, token_stream);
    }
    void _skip_to_next_statement(core::ITokenStream& token_stream) { _recovery.skip_to_next_statement(token_stream); }
    models::NodePtr _create_ast_node(const Token* division_token, const ProcedureDivisionContent& division_content,
                                     const models::SourceLocation& start_location) override;

    core::IHostParser* host = nullptr;
    core::StatementParserRegistry* _statement_registry = nullptr;
    StatementRecoveryHandler _recovery;
    /// Absent until the first parse_division.
    std::optional<core::NameSetPtr> _known_data_names;

private:
    enum class DispatchSite { DIVISION, PARAGRAPH };
    void dispatch_statement(core::ITokenStream& token_stream, const Token& token,
                            std::vector<StatementEntry>& target, DispatchSite site);
    // Keeps the context attached to a stream that cannot own it alive.
    std::shared_ptr<core::ParseContext> fallback_context_;
};

}  // namespace ferrowick::parsers::divisions
