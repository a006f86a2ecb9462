// The fuzz harnesses: each takes one input and checks what must hold for any input. They are
// linked into a libFuzzer binary each (fuzz/entry.cpp) and into the test suite, which replays
// the reproducers kept under tests/fuzz/ through them. A broken property aborts with a message
// on standard error, so that libFuzzer keeps the input and the test fails.
#pragma once

#include <string_view>

namespace ferrowick::fuzz {

/// Source text through the front end, and the model's JSON form.
void frontend(std::string_view input);
/// A main source and copybook members (input pieces split at NUL bytes: the main text, then
/// members named M0, M1, ...) expanded from a temporary library directory.
void copybooks(std::string_view input);
/// Every analysis of `analyze`, and both flowcharts, checked for well-formed documents whose
/// edges join declared nodes.
void analyses(std::string_view input);
/// The test-data chain in mode "all" with a fixed seed: every generated cell fits its PICTURE.
void testdata(std::string_view input);
/// The JSON and CSV readers: the JSON text reader, a program document, the CSV records and
/// table readers.
void readers(std::string_view input);

/// Stops the run with `what` on standard error: the property that an input broke.
[[noreturn]] void fail(std::string_view what);

}  // namespace ferrowick::fuzz
