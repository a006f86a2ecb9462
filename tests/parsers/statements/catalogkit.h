#pragma once
// Helpers of the CALL, SET, file verb and EXEC parser tests: a stream whose registry is the
// library's whole statement catalog, a host that records messages and may offer the
// normalized source and a program (for the FD map), and one-statement parsing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parsers/divisions/verbcatalog.h"
#include "ferrowick/parsers/statements/hostcommands.h"
#include "ferrowick/support/text.h"
#include "tokenkit.h"

namespace ferrowick::testkit {

/// A recording host that can also hand out source lines and a program.
class CatalogHost : public RecordingHost, public parsers::statements::ISourceTextHost {
public:
    const std::vector<std::string>* source_lines() const override { return lines ? &*lines : nullptr; }
    models::CobolProgram* current_program() const override { return program.get(); }

    std::optional<std::vector<std::string>> lines;
    std::shared_ptr<models::CobolProgram> program;
};

/// The stream of free-format `source` with the catalog and a CatalogHost attached; with
/// `with_source` the host offers `source` as the normalized text.
struct CatalogHarness {
    explicit CatalogHarness(std::string_view source, bool with_source = true)
        : registry(parsers::divisions::create_statement_registry()), stream(lex(source)),
          context(&host, registry.get()) {
        if (with_source) host.lines = support::splitlines(source);
        stream.context(&context);
    }
    CatalogHarness(const CatalogHarness&) = delete;
    CatalogHarness& operator=(const CatalogHarness&) = delete;

    /// The statement at the stream's position through the parser the catalog finds (null
    /// when none claims it or the parser gives none).
    models::NodePtr parse() {
        core::IStatementParser* parser = registry->find_parser(stream);
        return parser == nullptr ? nullptr : parser->parse(stream);
    }
    template <class T>
    std::shared_ptr<T> parse_as() {
        return std::dynamic_pointer_cast<T>(parse());
    }
    std::string next() const { return next_value(stream); }

    CatalogHost host;
    std::unique_ptr<core::StatementParserRegistry> registry;
    TokenStream stream;
    core::ParseContext context;
};

/// The class names of a clause's statements ("" list when the clause is absent).
inline std::vector<std::string> clause_classes(const models::NodeList* clause) {
    std::vector<std::string> names;
    if (clause == nullptr) return names;
    for (const models::NodePtr& node : *clause) names.push_back(node ? node->class_name() : "null");
    return names;
}

/// True when every statement of the clause is a child of `owner`.
inline bool clause_is_children(const models::ASTNode& owner, const models::NodeList* clause) {
    if (clause == nullptr) return true;
    for (const models::NodePtr& node : *clause) {
        bool found = false;
        for (const models::NodePtr& child : owner.children) found = found || child == node;
        if (!found) return false;
    }
    return true;
}

}  // namespace ferrowick::testkit
