// Every analysis of `analyze` on each program of a parsed input, then both flowcharts of each
// program, which must be well formed: balanced quotes and braces, and no edge to or from a node
// the document does not declare (renderers would invent a plain box for it).
#include "harness.h"

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "commands/analyze.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"

namespace ferrowick::fuzz {
namespace {

bool id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The document's lines, stripped of surrounding white space.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out = support::split_source_line_views(text);
    for (std::string_view& line : out) line = support::strip_view(line);
    return out;
}

std::string_view leading_id(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && id_char(line[n])) ++n;
    return line.substr(0, n);
}

// DOT: quotes pair up on every line (a backslash escapes the next character), braces balance,
// and both ends of every `A -> B` edge are declared by a `NAME [` line.
void check_dot(std::string_view document) {
    std::set<std::string, std::less<>> declared;
    std::vector<std::pair<std::string, std::string>> edges;
    long depth = 0;
    for (std::string_view line : lines_of(document)) {
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (quoted && line[i] == '\\') ++i;
            else if (line[i] == '"') quoted = !quoted;
            else if (!quoted && line[i] == '{') ++depth;
            else if (!quoted && line[i] == '}') --depth;
        }
        if (quoted) fail("DOT line with an open quotation: " + std::string(line));
        if (depth < 0) fail("DOT closes a brace it did not open");
        const std::string_view id = leading_id(line);
        if (id.empty() || id == "node" || id == "edge" || id == "graph" || id == "subgraph" || id == "digraph") continue;
        std::string_view rest = support::strip_view(line.substr(id.size()));
        if (rest.starts_with("[")) {
            declared.emplace(id);
        } else if (rest.starts_with("->")) {
            rest = support::strip_view(rest.substr(2));
            const std::string_view target = leading_id(rest);
            if (target.empty()) fail("DOT edge without a target: " + std::string(line));
            edges.emplace_back(id, target);
        }
    }
    if (depth != 0) fail("DOT braces do not balance");
    for (const auto& [from, to] : edges)
        if (!declared.contains(from) || !declared.contains(to))
            fail("DOT edge between undeclared nodes: " + from + " -> " + to);
}

// Mermaid: a node line is an id followed by its shape, whose label is one quoted text without
// a quotation mark inside; an edge line is an id, an arrow and an id, both declared.
void check_mermaid(std::string_view document) {
    std::set<std::string, std::less<>> declared;
    std::vector<std::pair<std::string, std::string>> edges;
    for (std::string_view line : lines_of(document)) {
        if (line.empty() || line.starts_with("%%")) continue;
        const std::string_view id = leading_id(line);
        if (id.empty() || id == "flowchart" || id == "classDef" || id == "class" || id == "subgraph" || id == "end" ||
            id == "style" || id == "linkStyle" || id == "direction" || id == "click")
            continue;
        const std::string_view rest = line.substr(id.size());
        if (!rest.empty() && (rest.front() == '[' || rest.front() == '(' || rest.front() == '{' || rest.front() == '>')) {
            const std::size_t open = rest.find('"');
            const std::size_t close = rest.rfind('"');
            if (open == std::string_view::npos) {
                // An unquoted label: plain words only between the shape's brackets.
                const std::string_view inner = rest.substr(1, rest.size() >= 2 ? rest.size() - 2 : 0);
                for (char c : inner)
                    if (!id_char(c) && c != ' ' && c != '-' && c != '.')
                        fail("Mermaid unquoted label with a special character: " + std::string(line));
            } else if (close == open || rest.substr(open + 1, close - open - 1).find('"') != std::string_view::npos) {
                fail("Mermaid label with a bare quotation mark: " + std::string(line));
            }
            declared.emplace(id);
            continue;
        }
        // id, arrow (with an optional |label|), id
        const std::size_t last_space = line.rfind(' ');
        if (last_space == std::string_view::npos) fail("Mermaid line of unknown form: " + std::string(line));
        const std::string_view target = line.substr(last_space + 1);
        if (leading_id(target).size() != target.size() || target.empty())
            fail("Mermaid edge without a plain target id: " + std::string(line));
        edges.emplace_back(id, target);
    }
    for (const auto& [from, to] : edges)
        if (!declared.contains(from) || !declared.contains(to))
            fail("Mermaid edge between undeclared nodes: " + from + " --> " + to);
}

}  // namespace

void analyses(std::string_view input) {
    const ParseResult result = parse_cobol(input, {.filename = "FUZZ.cbl"});
    for (const auto& program : result.programs) {
        try {
            (void)cli::analyze_program(*program);
            const auto report = analysis::RoutegraphAnalyzer().analyze(*program);
            check_mermaid(generators::MermaidFlowchartGenerator().generate(report));
            check_dot(generators::DotFlowchartGenerator().generate(report));
        } catch (const std::exception& error) {
            fail(std::string("an analysis threw: ") + error.what());
        }
    }
}

}  // namespace ferrowick::fuzz
