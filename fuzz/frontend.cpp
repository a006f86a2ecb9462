// Source text through the front end: the parse never throws under COLLECT_ALL, and every
// program it yields serializes to JSON text that reads back as JSON.
#include "harness.h"

#include <exception>
#include <string>

#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"

namespace ferrowick::fuzz {

void frontend(std::string_view input) {
    ParseResult result;
    try {
        result = parse_cobol(input, {.filename = "FUZZ.cbl"});
    } catch (const std::exception& error) {
        fail(std::string("parse_cobol threw under COLLECT_ALL: ") + error.what());
    }
    for (const auto& program : result.programs) {
        const std::string text = program->to_json(2);
        try {
            (void)support::loads(text, std::size_t{1} << 20);
        } catch (const std::exception& error) {
            fail(std::string("a program's JSON text does not read back: ") + error.what());
        }
    }
}

}  // namespace ferrowick::fuzz
