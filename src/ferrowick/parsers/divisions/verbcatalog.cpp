#include "ferrowick/parsers/divisions/verbcatalog.h"

#include "ferrowick/parsers/statements/assignverb.h"
#include "ferrowick/parsers/statements/branchverb.h"
#include "ferrowick/parsers/statements/choiceverb.h"
#include "ferrowick/parsers/statements/haltverb.h"
#include "ferrowick/parsers/statements/inletverb.h"
#include "ferrowick/parsers/statements/jumpverb.h"
#include "ferrowick/parsers/statements/loopverb.h"
#include "ferrowick/parsers/statements/methodcallverb.h"
#include "ferrowick/parsers/statements/tablescanverb.h"

namespace ferrowick::parsers::divisions {

std::unique_ptr<core::StatementParserRegistry> create_statement_registry() {
    using namespace statements;
    auto registry = std::make_unique<core::StatementParserRegistry>();
    // Each parser claims only its own verb, so the order matters only among parsers of one
    // word; the first words let the registry ask just the parsers that can claim a token.
    registry->add<MoveStatementParser>("MOVE");
    registry->add<PerformStatementParser>("PERFORM");
    registry->add<IfStatementParser>("IF");
    registry->add<EvaluateStatementParser>("EVALUATE");
    registry->add<GoStatementParser>("GO");
    registry->add<SearchStatementParser>("SEARCH");
    registry->add<InvokeStatementParser>("INVOKE");
    registry->add<EntryStatementParser>("ENTRY");
    registry->add<StopStatementParser>("STOP");
    registry->add<NextSentenceStatementParser>("NEXT");
    return registry;
}

}  // namespace ferrowick::parsers::divisions
