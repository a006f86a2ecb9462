#pragma once
// The statement parser of GO [TO] procedure, and GO [TO] procedures ... DEPENDING ON identifier. A missing target is recorded through the parse context; GO TO. (the target an ALTER supplies) records nothing and leaves the period.

#include <optional>
#include <string>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"

namespace ferrowick::models::statements {
class GoStatement;
}

namespace ferrowick::parsers::statements {

class GoStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;

private:
    /// DEPENDING [ON] identifier, after the targets.
    void _parse_depending_on_clause(core::ITokenStream& token_stream, models::statements::GoStatement& stmt);
};

namespace detail::jumpverb {

/// A token that may name a paragraph or section: an identifier, or a number of digits alone
/// (COBOL allows procedure names such as 100 or 02).
bool is_procedure_name(const Token* token);
/// "OF section" / "IN section" after a procedure name: consumed when next (the name after
/// OF / IN must be a procedure name); the procedure name stays unqualified. Returns the
/// section name as written, or nullopt.
std::optional<std::string> skip_section_qualifier(core::ITokenStream& stream);
/// Records that the statement's procedure `name` was written "name OF section": metadata
/// "procedure_sections" maps the upper-cased name to the upper-cased section. Nothing
/// without a section.
void note_section_qualifier(models::ASTNode& node, const std::string& name, const std::optional<std::string>& section);

}  // namespace detail::jumpverb

}  // namespace ferrowick::parsers::statements
