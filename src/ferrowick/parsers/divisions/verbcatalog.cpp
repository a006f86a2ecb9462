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
#include "ferrowick/parsers/statements/sumverbs.h"        // ADD, SUBTRACT, MULTIPLY, DIVIDE, COMPUTE
#include "ferrowick/parsers/statements/plainverbs.h"      // CONTINUE ... ROLLBACK (twelve light verbs)
#include "ferrowick/parsers/statements/orderingverbs.h"   // SORT, MERGE
#include "ferrowick/parsers/statements/fillscanverbs.h"   // INITIALIZE, INSPECT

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
    registry->add<AddStatementParser>("ADD");                // ADD
    registry->add<SubtractStatementParser>("SUBTRACT");      // SUBTRACT
    registry->add<MultiplyStatementParser>("MULTIPLY");      // MULTIPLY
    registry->add<DivideStatementParser>("DIVIDE");          // DIVIDE
    registry->add<ComputeStatementParser>("COMPUTE");        // COMPUTE
    registry->add<ContinueStatementParser>("CONTINUE");      // CONTINUE
    registry->add<EjectStatementParser>("EJECT");            // EJECT
    registry->add<ExitStatementParser>("EXIT");              // EXIT
    registry->add<GobackStatementParser>("GOBACK");          // GOBACK
    registry->add<CancelStatementParser>("CANCEL");          // CANCEL
    registry->add<AlterStatementParser>("ALTER");            // ALTER
    registry->add<GenerateStatementParser>("GENERATE");      // GENERATE (report writer; XML GENERATE is above)
    registry->add<ReleaseStatementParser>("RELEASE");        // RELEASE
    registry->add<ReturnStatementParser>("RETURN");          // RETURN
    registry->add<UseStatementParser>("USE");                // USE
    registry->add<CommitStatementParser>("COMMIT");          // COMMIT
    registry->add<RollbackStatementParser>("ROLLBACK");      // ROLLBACK
    registry->add<SortStatementParser>("SORT");              // SORT
    registry->add<MergeStatementParser>("MERGE");            // MERGE
    registry->add<InitializeStatementParser>("INITIALIZE");  // INITIALIZE
    registry->add<InspectStatementParser>("INSPECT");        // INSPECT
    return registry;
}

}  // namespace ferrowick::parsers::divisions
