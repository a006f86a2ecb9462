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

class ProcedureDivisionParser;

namespace detail::procedure {
/// Tests only: dispatches the parser's statements through `registry` instead of the shared one.
void set_statement_registry(ProcedureDivisionParser& parser, core::StatementParserRegistry* registry);
}  // namespace detail::procedure

// ---------------------------------------------------------------- division content

/// One parsed statement of a paragraph. A division holds one per statement until its node is
/// made, so the entry is the node alone: its class name is asked of the node.
struct StatementEntry {
    models::NodePtr statement;  // may be null in hand-built content

    /// The class name of the node ("PerformStatement"); empty without a node.
    std::string node_type() const { return statement ? statement->class_name() : std::string(); }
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

    std::optional<std::string> division_name() const override {
        return std::string(models::name(models::Division::PROCEDURE));
    }
    std::vector<std::string> division_keywords() const override { return {}; }

    /// The one registry of the process: null until the first parser is constructed.
    static core::StatementParserRegistry* _SHARED_REGISTRY();
    /// Tests only: drops the shared registry so that the next construction builds a new one.
    /// Parsers constructed before keep a dangling registry and must not be used afterwards.
    static void reset_shared_registry();
    /// The same word sets as the recovery module's (not copies).
    static const KeywordSet& _STRAY_MARKERS() { return STRAY_MARKERS(); }
    static const KeywordSet& _UNSUPPORTED_VERBS() { return UNSUPPORTED_VERBS(); }

    void set_host(core::IHostParser* new_host) { host_ = new_host; }
    /// The host given at construction or by `set_host` (may be null).
    core::IHostParser* host() const { return host_; }
    /// The registry that statements are dispatched through (the shared one unless a test put
    /// another in place).
    core::StatementParserRegistry* statement_registry() const { return statement_registry_; }
    /// Upper-cased names of the data items of the host's current program's DATA DIVISION.
    core::NameSetPtr _collect_known_data_names() const;
    /// The registry as the registry builder makes it (not cached here).
    std::unique_ptr<core::StatementParserRegistry> _create_statement_registry() const;

    ProcedureDivisionContent parse_division(core::ITokenStream& token_stream) override;
    std::vector<StatementEntry> _parse_paragraph_statements(core::ITokenStream& token_stream);
    /// Attaches the registry (once per stream) and a fresh ParseContext to the stream.
    void _attach_context(core::ITokenStream& token_stream);
    models::NodePtr _create_ast_node(const Token* division_token, const ProcedureDivisionContent& division_content,
                                     const models::SourceLocation& start_location) override;

private:
    friend void detail::procedure::set_statement_registry(ProcedureDivisionParser&, core::StatementParserRegistry*);

    enum class DispatchSite { DIVISION, PARAGRAPH };
    void dispatch_statement(core::ITokenStream& token_stream, const Token& token,
                            std::vector<StatementEntry>& target, DispatchSite site);

    core::IHostParser* host_ = nullptr;
    core::StatementParserRegistry* statement_registry_ = nullptr;
    StatementRecoveryHandler recovery_;
    // The empty set until the first parse_division.
    core::KnownDataNames known_data_names_;
    // Keeps the context attached to a stream that cannot own it alive.
    std::shared_ptr<core::ParseContext> fallback_context_;
};

}  // namespace ferrowick::parsers::divisions
