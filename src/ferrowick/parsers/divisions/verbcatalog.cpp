/*
 * Builds the registry of statement parsers by expanding the entries of verbs.def into add calls on
 * a new object, which the caller then owns. The includes supply the parser classes those entries
 * name.
 */
#include "ferrowick/parsers/divisions/verbcatalog.h"

#include "ferrowick/parsers/statements/assignverb.h"
#include "ferrowick/parsers/statements/branchverb.h"
#include "ferrowick/parsers/statements/callverb.h"
#include "ferrowick/parsers/statements/choiceverb.h"
#include "ferrowick/parsers/statements/eraseverb.h"
#include "ferrowick/parsers/statements/fileverbs.h"
#include "ferrowick/parsers/statements/fillscanverbs.h"
#include "ferrowick/parsers/statements/haltverb.h"
#include "ferrowick/parsers/statements/hostcommands.h"
#include "ferrowick/parsers/statements/inletverb.h"
#include "ferrowick/parsers/statements/inputverb.h"
#include "ferrowick/parsers/statements/joinsplitverbs.h"
#include "ferrowick/parsers/statements/jumpverb.h"
#include "ferrowick/parsers/statements/loopverb.h"
#include "ferrowick/parsers/statements/markupverbs.h"
#include "ferrowick/parsers/statements/methodcallverb.h"
#include "ferrowick/parsers/statements/orderingverbs.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/parsers/statements/positionverb.h"
#include "ferrowick/parsers/statements/setverb.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "ferrowick/parsers/statements/shutverb.h"
#include "ferrowick/parsers/statements/sumverbs.h"
#include "ferrowick/parsers/statements/tablescanverb.h"

namespace ferrowick::parsers::divisions {

std::unique_ptr<core::StatementParserRegistry> create_statement_registry() {
    using namespace statements;
    // The calls run in the order of the entries in verbs.def, so moving an entry there changes
    // which parser wins when two match the same token.
    auto registry = std::make_unique<core::StatementParserRegistry>();
    // The first words let the registry ask just the parsers that can claim a token.
#define STATEMENT_PARSER(Parser, ...) registry->add<Parser>(__VA_ARGS__);
// Expands to nothing, so these verbs get no parser here. UNSUPPORTED_VERBS collects the same
// entries to word its warning.
#define UNSUPPORTED_VERB(word)
#include "ferrowick/parsers/statements/verbs.def"
    return registry;
}

}  // namespace ferrowick::parsers::divisions
