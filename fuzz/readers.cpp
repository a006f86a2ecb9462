// The JSON and CSV readers on any text: the JSON reader (at its default and at a deep nesting
// limit), a program document, and the CSV record and table readers. Each either reads the text
// or refuses it with its own error (an invalid argument or a logic error); nothing else may
// escape, and what is read writes out again.
#include "harness.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "ferrowick/models/program.h"
#include "ferrowick/support/csv.h"
#include "ferrowick/support/json.h"

namespace ferrowick::fuzz {
namespace {

template <typename Read>
void refused_cleanly(const char* reader, Read read) {
    try {
        read();
    } catch (const std::invalid_argument&) {
        // JsonError, ValueError: the reader's refusal
    } catch (const std::logic_error&) {
        // TypeError
    } catch (const std::exception& error) {
        fail(std::string(reader) + " threw an error of another kind: " + error.what());
    }
}

}  // namespace

void readers(std::string_view input) {
    refused_cleanly("the JSON reader", [&] { (void)support::dumps(support::loads(input)); });
    refused_cleanly("the deep JSON reader", [&] { (void)support::loads(input, std::size_t{1} << 20); });
    refused_cleanly("the program reader", [&] {
        if (auto program = models::CobolProgram::from_json(input)) (void)program->to_json();
    });
    refused_cleanly("the CSV record reader", [&] {
        std::string out;
        for (const auto& record : support::read_csv_records(input)) support::append_csv_row(out, record);
    });
    refused_cleanly("the CSV table reader", [&] { (void)support::read_csv_table(input); });
}

}  // namespace ferrowick::fuzz
