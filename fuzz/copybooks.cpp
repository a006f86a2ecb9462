// COPY expansion over a temporary library: the input's NUL-separated pieces are the main text
// and members M0, M1, ... (written as M0.cpy, ...). A file with a sentinel word lies beside the
// library, outside it: it must never be opened (the fuzz binary watches every open) nor reach
// the expanded text. Copybook errors are expected outcomes; nothing else may escape.
#include "harness.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"

extern "C" __attribute__((weak)) void ferrowick_fuzz_watch_opens(const char* root);

namespace ferrowick::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MAX_MEMBERS = 8;
constexpr std::string_view SENTINEL = "FERROWICKOUTSIDESENTINEL";

struct Library {
    fs::path root;  // holds lib/ and the sentinel files beside it
    fs::path lib;
};

void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

const Library& library() {
    static const Library made = [] {
        std::string pattern = (fs::temp_directory_path() / "ferrowick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) fail("cannot make a temporary directory");
        Library out{fs::canonical(pattern), {}};
        out.lib = out.root / "lib";
        fs::create_directory(out.lib);
        const std::string outside = "       01 " + std::string(SENTINEL) + " PIC X.\n";
        for (const char* name : {"OUTSIDE", "OUTSIDE.cpy", "M0.cpy"}) write(out.root / name, outside);
        return out;
    }();
    return made;
}

}  // namespace

void copybooks(std::string_view input) {
    const Library& where = library();
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        pieces.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos || pieces.size() > MAX_MEMBERS) break;
        start = end + 1;
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(where.lib, ignored)) fs::remove_all(entry.path(), ignored);
    for (std::size_t i = 1; i < pieces.size(); ++i) write(where.lib / ("M" + std::to_string(i - 1) + ".cpy"), pieces[i]);
    // The content cache does not look at modification times: each input starts afresh.
    preprocess::clear_file_cache();

    const std::string lib = where.lib.string();
    if (ferrowick_fuzz_watch_opens) ferrowick_fuzz_watch_opens(lib.c_str());
    try {
        const auto expansion = preprocess::expand_copybooks(pieces.front(), {lib});
        if (ferrowick_fuzz_watch_opens) ferrowick_fuzz_watch_opens(nullptr);
        if (expansion.expanded_source.find(SENTINEL) != std::string::npos &&
            input.find(SENTINEL) == std::string_view::npos)
            fail("text from outside the copybook library reached the expansion");
        (void)preprocess::parse_cobol_with_expansion(pieces.front(), "MAIN.cbl", {lib});
    } catch (const preprocess::CopybookError&) {
        // a missing, oversized, circular or undecodable member: an expected outcome
    } catch (const std::exception& error) {
        if (ferrowick_fuzz_watch_opens) ferrowick_fuzz_watch_opens(nullptr);
        fail(std::string("COPY expansion threw something else than a copybook error: ") + error.what());
    }
    if (ferrowick_fuzz_watch_opens) ferrowick_fuzz_watch_opens(nullptr);
}

}  // namespace ferrowick::fuzz
