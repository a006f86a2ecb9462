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
#include "ferrowick/parsers/statements/eraseverb.h"       // DELETE
#include "ferrowick/parsers/statements/inputverb.h"       // ACCEPT
#include "ferrowick/parsers/statements/joinsplitverbs.h"  // STRING, UNSTRING
#include "ferrowick/parsers/statements/markupverbs.h"     // XML / JSON GENERATE and PARSE
#include "ferrowick/parsers/statements/positionverb.h"    // START
#include "ferrowick/parsers/statements/showverb.h"        // DISPLAY
#include "ferrowick/parsers/statements/shutverb.h"        // CLOSE
#include "ferrowick/parsers/statements/callverb.h"        // CALL
#include "ferrowick/parsers/statements/setverb.h"         // SET
#include "ferrowick/parsers/statements/fileverbs.h"       // OPEN, READ, WRITE, REWRITE, UNLOCK
#include "ferrowick/parsers/statements/hostcommands.h"    // EXEC SQL / CICS / DLI

namespace ferrowick::parsers::divisions {

std::unique_ptr<core::StatementParserRegistry> create_statement_registry() {
    using namespace statements;
    auto registry = std::make_unique<core::StatementParserRegistry>();
    // Each parser claims only its own verb, so the order matters only among parsers of one
    // word; the first words let the registry ask just the parsers that can claim a token.
    registry->add<XmlJsonStatementParser>("XML", "JSON");  // first: before any parser that claims any identifier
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
    registry->add<StringStatementParser>("STRING");      // STRING
    registry->add<UnstringStatementParser>("UNSTRING");  // UNSTRING
    registry->add<DisplayStatementParser>("DISPLAY");    // DISPLAY
    registry->add<AcceptStatementParser>("ACCEPT");      // ACCEPT
    registry->add<DeleteStatementParser>("DELETE");      // DELETE
    registry->add<CloseStatementParser>("CLOSE");        // CLOSE
    registry->add<StartStatementParser>("START");        // START
    registry->add<CallStatementParser>("CALL");          // CALL
    registry->add<SetStatementParser>("SET");            // SET
    registry->add<OpenStatementParser>("OPEN");          // OPEN
    registry->add<ReadStatementParser>("READ");          // READ
    registry->add<WriteStatementParser>("WRITE");        // WRITE
    registry->add<RewriteStatementParser>("REWRITE");    // REWRITE
    registry->add<UnlockStatementParser>("UNLOCK");      // UNLOCK
    registry->add<ExecStatementParser>("EXEC");          // EXEC SQL / CICS / DLI ... END-EXEC
    return registry;
}

}  // namespace ferrowick::parsers::divisions
