// The layering of src/ferrowick: reads every include of the sources and fails when a layer
// reaches up (the parsers and the front end sit on top of everything but the consumers of the
// model; a consumer reaches the front end only through parser.h, analyses not even that).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace ferrowick {
namespace {

namespace fs = std::filesystem;

// Where a file of src/ferrowick belongs: its first folder, or for a file at the top the layer
// it opens ("lexer.h" belongs to the lexer, "parser.h" stands for itself).
std::string layer_of(const fs::path& relative) {
    const fs::path first = *relative.begin();
    if (std::next(relative.begin()) != relative.end()) return first.string();
    struct Top {
        const char* stem;
        const char* layer;
    };
    static const Top TOP_FILES[] = {
        {"lexer", "lexer"},       {"plugins", "plugins"}, {"preprocess", "preprocess"}, {"tokenstream", "core"},
        {"_errors", "core"},      {"version", "support"}, {"parser", "parser.h"},
    };
    const std::string stem = relative.stem().string();
    for (const Top& top : TOP_FILES) {
        if (stem == top.stem) return top.layer;
    }
    return "top:" + stem;
}

struct Rule {
    const char* layer;
    // Layers it must not include.
    std::vector<std::string> forbidden;
};

// The parsers' folders and the front end's internals ("parser" is parser/, "parser.h" the
// public entry). Lower layers never reach them; consumers of the model reach parser.h at most.
const std::vector<Rule>& rules() {
    static const std::vector<std::string> FRONT = {"parsers", "parser", "parser.h"};
    static const std::vector<std::string> CONSUMERS = {"analysis", "generators", "dialects"};
    auto with = [](std::vector<std::string> base, const std::vector<std::string>& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    static const std::vector<Rule> RULES = {
        {"support", with(with(FRONT, CONSUMERS), {"models", "plugins", "lexer", "core", "preprocess"})},
        {"models", with(with(FRONT, CONSUMERS), {"plugins", "lexer", "core", "preprocess"})},
        {"plugins", with(with(FRONT, CONSUMERS), {"lexer", "core", "preprocess"})},
        {"lexer", with(with(FRONT, CONSUMERS), {"core"})},
        {"core", with(FRONT, CONSUMERS)},
        // Analyses read the model (and the touchpoint inventory the layout index of
        // generators/data); they never drive the front end.
        {"analysis", FRONT},
        // The layout index reads a program file through the front end's public entry points.
        {"generators", {"parsers", "parser"}},
        // These may call the front end's public entry points.
        {"dialects", {"parsers", "parser"}},
        {"preprocess", {"parsers", "parser"}},
    };
    return RULES;
}

// The file an include names, relative to `root` (src/ferrowick), or empty when it names none
// of the library's files ("ferrowick/x.h" from the include path, or a path relative to the
// including file).
fs::path included_file(const fs::path& root, const fs::path& includer, const std::string& name) {
    const fs::path by_prefix = fs::path(name).lexically_normal();
    if (!by_prefix.empty() && *by_prefix.begin() == "ferrowick") return by_prefix.lexically_relative("ferrowick");
    const fs::path beside = (includer.parent_path() / name).lexically_normal();
    const fs::path relative = beside.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative;
}

// Every include that breaks a rule, as "FILE includes NAME (LAYER must not include TARGET)",
// in text order.
std::vector<std::string> layering_violations(const fs::path& root) {
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp" || extension == ".def")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> violations;
    for (const fs::path& file : files) {
        const fs::path relative = file.lexically_relative(root);
        const std::string layer = layer_of(relative);
        const auto rule = std::find_if(rules().begin(), rules().end(), [&](const Rule& r) { return layer == r.layer; });
        if (rule == rules().end()) continue;
        std::ifstream in(file);
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, INCLUDE)) continue;
            const fs::path target = included_file(root, file, match[1].str());
            if (target.empty()) continue;
            const std::string target_layer = layer_of(target);
            if (std::find(rule->forbidden.begin(), rule->forbidden.end(), target_layer) != rule->forbidden.end()) {
                violations.push_back(relative.generic_string() + " includes " + match[1].str() + " (" + layer +
                                     " must not include " + target_layer + ")");
            }
        }
    }
    std::sort(violations.begin(), violations.end());
    return violations;
}

TEST(Layers, NoSourceIncludesUpward) {
    const fs::path root = fs::path(FERROWICK_SOURCE_DIR) / "src" / "ferrowick";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::vector<std::string> violations = layering_violations(root);
    std::string report;
    for (const std::string& violation : violations) report += violation + "\n";
    EXPECT_TRUE(violations.empty()) << report;
}

// The check itself, on a small tree: each upward include is caught, each allowed one passes.
TEST(Layers, TheCheckCatchesEveryKindOfUpwardInclude) {
    // Named by the process: other checkouts may run this test at the same time.
    const fs::path root = fs::temp_directory_path() / ("ferrowick_layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct File {
        const char* path;
        const char* text;
    };
    const File files[] = {
        {"models/node.h", "#include \"ferrowick/parsers/divisions/base.h\"\n#include \"ferrowick/support/text.h\"\n"},
        {"models/x.cpp", "  #  include <ferrowick/core/exceptions.h>\n"},
        {"lexer/pipeline.cpp", "#include \"ferrowick/parser.h\"\n#include \"ferrowick/preprocess.h\"\n"},
        {"lexer.h", "#include \"ferrowick/parser/frontend.h\"\n"},
        {"core/registry.cpp", "#include \"../parsers/statements/_utils.h\"\n#include \"ferrowick/lexer.h\"\n"},
        {"support/text.cpp", "#include \"ferrowick/models/nodeframe.h\"\n"},
        {"analysis/reads.cpp", "#include \"ferrowick/parser.h\"\n#include \"ferrowick/models/program.h\"\n"},
        {"generators/report.cpp", "#include \"ferrowick/analysis/reads.h\"\n#include \"ferrowick/parsers/x.h\"\n"},
        {"dialects/d.cpp", "#include \"ferrowick/parser.h\"\n#include \"ferrowick/parser/frontend.h\"\n"},
        {"preprocess/copy.cpp", "#include \"ferrowick/parser.h\"\n// #include \"ferrowick/parsers/x.h\" is only text\n"},
        {"parsers/divisions/base.cpp", "#include \"ferrowick/parser.h\"\n"},
    };
    for (const File& file : files) {
        fs::create_directories((root / file.path).parent_path());
        std::ofstream(root / file.path) << file.text;
    }
    const std::vector<std::string> expected = {
        "analysis/reads.cpp includes ferrowick/parser.h (analysis must not include parser.h)",
        "core/registry.cpp includes ../parsers/statements/_utils.h (core must not include parsers)",
        "dialects/d.cpp includes ferrowick/parser/frontend.h (dialects must not include parser)",
        "generators/report.cpp includes ferrowick/parsers/x.h (generators must not include parsers)",
        "lexer.h includes ferrowick/parser/frontend.h (lexer must not include parser)",
        "lexer/pipeline.cpp includes ferrowick/parser.h (lexer must not include parser.h)",
        "models/node.h includes ferrowick/parsers/divisions/base.h (models must not include parsers)",
        "models/x.cpp includes ferrowick/core/exceptions.h (models must not include core)",
        "support/text.cpp includes ferrowick/models/nodeframe.h (support must not include models)",
    };
    EXPECT_EQ(layering_violations(root), expected);
    fs::remove_all(root);
}

}  // namespace
}  // namespace ferrowick
