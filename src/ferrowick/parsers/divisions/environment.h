#pragma once
// The ENVIRONMENT DIVISION driver: hands the CONFIGURATION and INPUT-OUTPUT sections to their
// section readers and builds the division node, with one section node per section read and
// the FILE-CONTROL entries as SelectStatement nodes under the INPUT-OUTPUT section.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/parsers/divisions/fileassign.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::divisions {

/// Called with the name of each section as the driver enters it ("CONFIGURATION",
/// "INPUT-OUTPUT"), and with none when it leaves the division.
using SectionListener = std::function<void(const std::optional<std::string>&)>;

/// What `EnvironmentDivisionParser::parse_division` returns: the section maps in source order,
/// as the section readers made them ("type" "configuration" or "input_output").
struct EnvironmentDivisionContent {
    std::vector<Json> sections;
};

/// The division node: a CobolDivision "ENVIRONMENT" holding a CobolSection "CONFIGURATION"
/// (metadata "special_names" when given) and a CobolSection "INPUT-OUTPUT" whose children are
/// the SelectStatement nodes in source order. The division's metadata "select_count" counts
/// them. Words that stand in no section are skipped with a warning.
class EnvironmentDivisionParser : public BaseDivisionParser<EnvironmentDivisionContent>, public IEnvironmentOwner {
public:
    /// `host` is not owned and may be null (warnings are then dropped).
    explicit EnvironmentDivisionParser(core::IHostParser* host = nullptr, SectionListener on_section = {});

    std::optional<std::string> division_name() const override {
        return std::string(models::name(models::Division::ENVIRONMENT));
    }
    core::IHostParser* host() const override { return host_; }

    /// Reads the sections up to the next division header, END PROGRAM or the end of input,
    /// which stay in the stream.
    EnvironmentDivisionContent parse_division(core::ITokenStream& token_stream) override;
    models::NodePtr _create_ast_node(const Token* division_token, const EnvironmentDivisionContent& division_content,
                                     const models::SourceLocation& start_location) override;

private:
    core::IHostParser* host_;
    SectionListener on_section_;
    SelectClauseParser select_parser_;

    void enter_section(const std::optional<std::string>& name) const;
};

/// True when the stream stands at END PROGRAM (layout skipped, nothing consumed).
bool at_end_program(const core::ITokenStream& token_stream);

}  // namespace ferrowick::parsers::divisions
