#pragma once
// Helpers of the control-flow, MOVE and EVALUATE parser tests: the statement harness over a
// registry of every parser of those verbs, and one-statement parsing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/parsers/statements/assignverb.h"
#include "ferrowick/parsers/statements/branchverb.h"
#include "ferrowick/parsers/statements/choiceverb.h"
#include "ferrowick/parsers/statements/haltverb.h"
#include "ferrowick/parsers/statements/inletverb.h"
#include "ferrowick/parsers/statements/jumpverb.h"
#include "ferrowick/parsers/statements/loopverb.h"
#include "ferrowick/parsers/statements/methodcallverb.h"
#include "ferrowick/parsers/statements/tablescanverb.h"
#include "tokenkit.h"

namespace ferrowick::testkit {

using VerbHarness =
    Harness<parsers::statements::MoveStatementParser, parsers::statements::PerformStatementParser,
            parsers::statements::IfStatementParser, parsers::statements::EvaluateStatementParser,
            parsers::statements::GoStatementParser, parsers::statements::SearchStatementParser,
            parsers::statements::InvokeStatementParser, parsers::statements::EntryStatementParser,
            parsers::statements::StopStatementParser, parsers::statements::NextSentenceStatementParser>;

/// Lexes `source` (free format) and parses its first statement with the parser the registry
/// finds; `node` is null when none claims it.
struct ParsedStatement {
    explicit ParsedStatement(std::string_view source) : harness(std::make_unique<VerbHarness>(lex(source))) {
        node = harness->parse();
    }
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(node);
    }
    std::string next() const { return next_value(harness->stream); }
    const std::vector<std::string>& errors() const { return harness->host.errors; }
    const std::vector<std::string>& warnings() const { return harness->host.warnings; }

    std::unique_ptr<VerbHarness> harness;
    models::NodePtr node;
};

}  // namespace ferrowick::testkit
