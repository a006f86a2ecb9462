// The analyze command: per program, the sections of the mainframe and call-interface
// analyses as JSON-ready maps and as one line per finding.
#include "commands/analyze.h"

#include <fmt/core.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "commands/filesdocument.h"
#include "ferrowick/analysis/accessgrid.h"
#include "ferrowick/analysis/assignfit.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/callableservices.h"
#include "ferrowick/analysis/callargaudit.h"
#include "ferrowick/analysis/fileorder.h"
#include "ferrowick/analysis/filetrace.h"
#include "ferrowick/analysis/hierdbprobe.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/analysis/redundancy.h"
#include "ferrowick/analysis/reentryhazard.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/dialects/mainframedialect.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

using models::SourceLocation;

// An absent text becomes JSON null, so a reader of the report can tell it from a text that is
// present but empty.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// An empty list yields the wording in none, so a finding reads "segments none" rather than ending
// in a blank.
std::string joined_or(const std::vector<std::string>& parts, std::string_view none) {
    return parts.empty() ? std::string(none) : support::join(parts, ", ");
}

// Values such as LOW-VALUE and HIGH-VALUE stay readable in a terminal line.
std::string shown(std::string_view value) { return support::dumps(Json(std::string(value))); }

// Has one method per section of the report. Each method runs its analysis, sends the findings to
// the sink whatever with_report says, and builds the JSON map only when with_report is set. It is
// initialised as an aggregate, so the order of the three members is the order of the values given
// in analyze_program.
struct SectionBuilder {
    // Where the lines that analyses report as numbers stand (null: in the program's file).
    const preprocess::SourceMap* lines;
    // Borrowed, like the source map above it: both must outlive the builder.
    AnalysisSink& out;
    // Whether the sections' maps are built (the findings always are).
    bool with_report;

    // Without with_report the map is dropped here, so a method may call this unconditionally when
    // its map is cheap to make.
    void put(const char* section, Json map) {
        if (with_report) out.section(section, std::move(map));
    }

    // Used where an analysis hands over a full source location. Without one, file stays empty and
    // line stays 0, which the text report prints as the program's file alone.
    void finding(const std::optional<SourceLocation>& location, const char* section, std::string message) {
        AnalysisFinding found{{}, 0, section, std::move(message)};
        if (location) {
            // The location may lie in text expanded from a copybook; its origin names the file and
            // line where that text was written.
            const SourceLocation::Origin origin = location->origin();
            found.file = origin.file;
            found.line = origin.line;
        }
        out.finding(std::move(found));
    }

    // A finding at line `line` of the parsed text (none: no place).
    void finding_at_line(std::optional<std::int64_t> line, const char* section, std::string message) {
        AnalysisFinding found{{}, 0, section, std::move(message)};
        // Here only a line number of the parsed text is known, so the source map turns it into a
        // file and line. With no number both fields keep their empty values.
        if (line) std::tie(found.file, found.line) = CopybookOptions::origin_of(lines, *line);
        out.finding(std::move(found));
    }

    // Structure warnings are plain strings with no location, so each of their findings is printed
    // at the program's file without a line.
    void structure(const models::CobolProgram& program) {
        const auto warnings = dialects::MainframedialectCobol().validate_program_structure(program);
        for (const std::string& warning : warnings) finding(std::nullopt, "structure", warning);
        if (!with_report) return;
        Json section = Json::object();
        section["warnings"] = warnings;
        put("structure", std::move(section));
    }

    // Reports the targets that the dynamic call tracker has already written into the model. Run
    // before the tracker, it would find no values that the tracker adds and print "may call
    // nothing known".
    void dynamic_calls(const models::CobolProgram& program) {
        Json calls = Json::array();
        for (const auto& statement : analysis::detail::statements_of(program)) {
            const auto* call = models::node_cast<models::statements::CallStatement>(statement.get());
            // Calls with a fixed target and all other kinds of statement are passed over.
            if (call == nullptr || !call->is_dynamic) continue;
            // Only a stored true marks the list of values as partial; the finding then ends in
            // "(incomplete)".
            const bool incomplete = call->get_metadata("possible_values_incomplete") == true;
            if (with_report) {
                Json entry = Json::object();
                CopybookOptions::put_place(entry, call->location);
                entry["data_name"] = optional_text(call->called_program);
                entry["possible_values"] = call->possible_values;
                entry["incomplete"] = incomplete;
                calls.push_back(std::move(entry));
            }
            std::vector<std::string> values;
            for (const std::string& value : call->possible_values) values.push_back(shown(value));
            finding(call->location, "dynamic_calls",
                    "CALL " + call->called_program.value_or("?") + " may call " + joined_or(values, "nothing known") +
                        (incomplete ? " (incomplete)" : ""));
        }
        // This runs without with_report too, but calls is then still an empty array and put drops
        // the map.
        Json section = Json::object();
        section["calls"] = std::move(calls);
        put("dynamic_calls", std::move(section));
    }

    // One probe serves the calls, the entry points and the segment names; the segment names are
    // collected from the same calls that were listed, not from a second pass over the program.
    void ims(const models::CobolProgram& program) {
        analysis::Hierdbprobe probe;
        const auto calls = probe.analyze(program);
        Json call_maps = Json::array();
        for (const auto& call : calls) {
            std::vector<std::string> shown_segments;
            // A segment that could not be named shows as "?" in the line, while the map below
            // holds null in its place. Both keep the position, so the second segment stays second.
            for (const auto& segment : call.segment_names) shown_segments.push_back(segment ? *segment : "?");
            finding(call.location, "ims",
                    "CALL " + call.interface + " " + call.function_code.value_or("?") + " PCB " +
                        call.pcb_name.value_or("?") + " segments " + joined_or(shown_segments, "none"));
            // The finding has been sent by now; only the map is skipped. The entry point loop
            // below follows the same pattern.
            if (!with_report) continue;
            Json entry = Json::object();
            CopybookOptions::put_place(entry, call.location);
            entry["interface"] = call.interface;
            entry["function_code"] = optional_text(call.function_code);
            entry["function_code_var"] = optional_text(call.function_code_var);
            entry["pcb_name"] = optional_text(call.pcb_name);
            entry["io_area_name"] = optional_text(call.io_area_name);
            entry["ssa_names"] = call.ssa_names;
            Json segments = Json::array();
            for (const auto& segment : call.segment_names) segments.push_back(optional_text(segment));
            entry["segment_names"] = std::move(segments);
            entry["primary_segment"] = optional_text(call.primary_segment());
            call_maps.push_back(std::move(entry));
        }
        Json entry_maps = Json::array();
        for (const auto& point : probe.get_entry_points(program)) {
            finding(point.location, "ims",
                    "ENTRY " + point.entry_name + " USING " + joined_or(point.pcb_names, "nothing"));
            if (!with_report) continue;
            Json entry = Json::object();
            CopybookOptions::put_place(entry, point.location);
            entry["entry_name"] = point.entry_name;
            entry["pcb_names"] = point.pcb_names;
            entry_maps.push_back(std::move(entry));
        }
        if (!with_report) return;
        Json section = Json::object();
        section["calls"] = std::move(call_maps);
        section["entry_points"] = std::move(entry_maps);
        section["segment_names"] = probe.get_all_segment_names(calls);
        put("ims", std::move(section));
    }

    // The finding lines and the map come from one report, so the two forms of output cannot
    // disagree about the violations.
    void linkage(const models::CobolProgram& program) {
        const analysis::LinkageReport report = analysis::Callargaudit().check(program);
        for (const auto& violation : report.violations) finding(violation.location, "linkage", violation.message);
        if (with_report) put("linkage", report.to_dict());
    }

    // Two lists give findings under one section name: the intrinsic functions first, then the
    // service calls. A dynamic service call adds ", dynamic" after its category within the
    // brackets.
    void language_environment(const models::CobolProgram& program) {
        const analysis::LEAnalysisResult result = analysis::LanguageEnvironmentAnalyzer().analyze(program);
        for (const auto& usage : result.intrinsic_usages) {
            finding(usage.location, "language_environment",
                    "FUNCTION " + usage.function_name + (usage.is_ibm_function ? "" : " (not an IBM function)"));
        }
        for (const auto& call : result.le_service_calls) {
            finding(call.location, "language_environment",
                    "CALL " + call.service_name + " (" + call.category + (call.is_dynamic ? ", dynamic" : "") + ")");
        }
        if (with_report) put("language_environment", result.to_dict());
    }

    // --- control flow and code quality ---

    // The line of each procedure of a control-flow report, where loop findings are placed.
    class ProcedureLines {
    public:
        // Names and lines are copied out of the report, so the table does not depend on the
        // report's nodes afterwards. With two nodes of the same name emplace keeps the first, so
        // findings are placed at the earlier one in node order.
        explicit ProcedureLines(const analysis::RoutegraphReport& flow) {
            for (const auto& node : flow.nodes) lines_.emplace(node.name, node.line);
        }
        // The line of the parsed text; unknown names give none.
        std::optional<std::int64_t> place(const std::string& name) const {
            auto it = lines_.find(name);
            // The explicit optional gives both arms of the conditional a common type, which
            // nullopt and a bare integer lack.
            return it == lines_.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
        }

    private:
        std::unordered_map<std::string, std::int64_t> lines_;
    };

    // Sends three kinds of findings: the cycles, the transfers to procedures that do not exist,
    // and the groups of procedures whose loops are not all listed. It must run while branch_nodes
    // is still filled, since the map takes its branch count from there.
    void control_flow(const analysis::RoutegraphReport& flow, const ProcedureLines& lines) {
        for (const Json& cycle : flow.cycle_details) {
            const std::vector<std::string> names = cycle["nodes"].get<std::vector<std::string>>();
            // The code below takes the first name both for the place and to close the ring, so an
            // empty cycle has to be skipped first.
            if (names.empty()) continue;
            // The first name is repeated at the end to show the way back: the nodes A, B, C print
            // as "A -> B -> C -> A". The finding stands at the line of A.
            finding_at_line(lines.place(names.front()), "control_flow",
                    cycle["kind"].get<std::string>() + " cycle " + support::join(names, " -> ") + " -> " + names.front());
        }
        for (const Json& missing : flow.missing_procedures) {
            const Json& line = missing["line"];
            // The line may be something other than a number in the JSON, and then the finding has
            // no place.
            finding_at_line(line.is_number() ? std::optional<std::int64_t>(line.get<std::int64_t>()) : std::nullopt,
                            "control_flow",
                            missing["edge_type"].get<std::string>() + " of missing procedure " +
                                missing["name"].get<std::string>() + " in " + missing["source"].get<std::string>());
        }
        for (const Json& component : flow.cycle_components) {
            const std::size_t shown = component["cycles_shown"].get<std::size_t>();
            const std::size_t closing = component["closing_edges"].get<std::size_t>();
            // Only a component with more loop-closing transfers than listed cycles needs a note.
            // With 25 closing edges and 10 cycles shown the finding says "10 of 25"; with 10 and
            // 10 nothing is sent.
            if (closing <= shown) continue;
            // A component without nodes gives an empty name, which the lookup normally does not
            // know, so the finding goes out without a line instead of indexing an empty array.
            const std::string first = component["nodes"].empty() ? "" : component["nodes"][0].get<std::string>();
            finding_at_line(lines.place(first), "control_flow",
                            fmt::format("{} procedures from {} loop into each other: {} of {} loop-closing transfers shown",
                                        component["size"].get<std::size_t>(), first, shown, closing));
        }
        if (!with_report) return;
        Json section = Json::object();
        section["procedure_count"] = flow.nodes.size();
        section["edge_count"] = flow.edges.size();
        // The only use this section makes of the branches is their number.
        section["branch_count"] = flow.branch_nodes.size();
        section["cycle_details"] = flow.cycle_details;
        section["cycle_components"] = flow.cycle_components;
        section["missing_procedures"] = flow.missing_procedures;
        put("control_flow", std::move(section));
    }

    void recursion_hazards(models::CobolProgram& program, const analysis::RoutegraphReport& flow,
                           const ProcedureLines& lines) {
        // The tracker ran first (analyze_program): it is not run again.
        const analysis::ReentryhazardReport report = analysis::ReentryhazardAnalyzer().analyze(program, &flow, true);
        // A hazard that names procedures is placed at the line of the first one, looked up in the
        // control-flow table; one that names none falls back on its own location.
        for (const analysis::Reentryhazard& risk : report.risks) {
            std::string message = risk.severity + " " + risk.mechanism + ": " + risk.explanation;
            if (risk.procedures.empty()) {
                finding(risk.location, "recursion_hazards", std::move(message));
            } else {
                finding_at_line(lines.place(risk.procedures.front()), "recursion_hazards", std::move(message));
            }
        }
        if (with_report) put("recursion_hazards", report.to_dict());
    }

    // Reads the shared control-flow report instead of building a second one. Each dead item gives
    // one finding at its own location.
    void unreachable(const models::CobolProgram& program, const analysis::RoutegraphReport& flow) {
        const analysis::UnreachablesReport report = analysis::UnreachablesAnalyzer().analyze(program, &flow);
        for (const analysis::UnreachablesItem& item : report.dead_items) {
            finding(item.location, "unreachable", item.procedure_type + " " + item.name + " is never reached");
        }
        if (with_report) put("unreachable", report.to_dict());
    }

    void redundancy(const models::CobolProgram& program, const analysis::RoutegraphReport& flow) {
        const analysis::RedundancyReport report = analysis::RedundancyAnalyzer().analyze(program, {}, &flow);
        for (const analysis::CloneGroup& group : report.clone_groups) {
            std::vector<std::string> members;
            for (const analysis::CloneMember& member : group.members) {
                // The line shown is the one in the file the member was written in, not the line of
                // the expanded text.
                members.push_back(fmt::format("{} (line {})", member.name, member.location.origin().line));
            }
            // The finding is placed at the first member, so a group without members must be left
            // before front() is called.
            if (group.members.empty()) continue;
            finding(group.members.front().location, "redundancy",
                    fmt::format("{} clones of {} statements: {}", group.clone_type, group.statement_count,
                                support::join(members, ", ")));
        }
        for (const analysis::UnusedVariableItem& item : report.unused_items) {
            // The level is padded to two digits as COBOL programs commonly write it: level 5
            // prints as 05, level 77 as 77.
            finding(item.location, "redundancy",
                    fmt::format("data item {} (level {:02}, {}) is never used", item.name, item.level, item.section));
        }
        if (with_report) put("redundancy", report.to_dict());
    }

    void move_types(const models::CobolProgram& program) {
        const analysis::MoveTypeReport report = analysis::Assignfit().check(program);
        for (const analysis::MoveTypeViolation& violation : report.violations) {
            finding(violation.location, "move_types", violation.message);
        }
        if (with_report) put("move_types", report.to_dict());
    }

    // The control-flow report is built once and read by the hazard, unreachable-procedure and
    // redundancy analyses. Its branches, which hold the text of every condition and arm, are
    // only counted here: they are dropped before the analyses that follow.
    void control_flow_and_quality(models::CobolProgram& program) {
        {
            // The inner block ends the life of this report, and of the table made from it, before
            // move_types runs, which does not need either.
            analysis::RoutegraphReport flow = analysis::RoutegraphAnalyzer().analyze(program);
            const ProcedureLines lines(flow);
            control_flow(flow, lines);
            // The order matters: control_flow has counted the branches just above, and a count
            // taken after this line would be 0. The three analyses below receive the report
            // without branches.
            flow.branch_nodes = {};
            recursion_hazards(program, flow, lines);
            unreachable(program, flow);
            redundancy(program, flow);
        }
        move_types(program);
    }

    // --- file and data access ---

    void file_order(const models::CobolProgram& program) {
        const analysis::FileorderReport report = analysis::FileorderAnalyzer().analyze(program);
        for (const auto& violation : report.violations) finding(violation.location, "file_order", violation.message);
        if (with_report) put("file_order", report.to_dict());
    }

    void crud(const models::CobolProgram& program) {
        const analysis::Accessgrid grid = analysis::AccessgridGenerator().analyze(program);
        for (const auto& entry : grid.entries()) {
            // An entry of the grid stands for a resource over the whole program rather than one
            // statement, so its finding has no location.
            finding(std::nullopt, "crud",
                    fmt::format("{} {} {}", entry.resource_type(), entry.resource_name(), entry.crud().as_string()));
        }
        if (with_report) put("crud", grid.to_dict());
    }

    // One line per operation: its label, the target where the label does not name it, the
    // direction and the data names.
    void io_log(const models::CobolProgram& program) {
        const analysis::IOLogReport log = analysis::Filetrace().analyze(program);
        for (const auto& op : log.operations) {
            std::string message = op.operation;
            // For CALL and ENTRY the target is left out of the line; for the other categories it
            // follows the label when there is one.
            if (op.target && op.category != "CALL" && op.category != "ENTRY") message += " " + *op.target;
            message += " " + op.direction;
            if (!op.variables.empty()) message += " " + support::join(op.variables, ", ");
            finding_at_line(op.line, "io_log", std::move(message));
        }
        // This section goes straight to the sink instead of through put, so it has to check the
        // flag itself.
        if (!with_report) return;
        // A large program makes many operations: each is made into its map as it is written.
        out.section("io_log", log.to_dict(false), "operations", [&](const std::function<void(Json)>& each) {
            for (const auto& op : log.operations) {
                // Only one operation's map exists at a time here. Whether the maps pile up is up
                // to the sink: the JSON report writes each one out, the whole report keeps them.
                Json operation = op.to_dict();
                // An operation carries a line number of the parsed text, so the source map is
                // passed along to place it in the file the text came from.
                CopybookOptions::place_json(operation, lines);
                each(std::move(operation));
            }
        });
    }
};

// The position of a name here is its index in the counts of TextReport, and the order is that of
// the printed summary. The names must match those the builder passes: a finding under a name not
// listed would still be printed but would be missing from the counts.
constexpr std::string_view SECTIONS[] = {"structure",    "dynamic_calls",     "ims",         "linkage",
                                          "language_environment",
                                          "control_flow", "recursion_hazards", "unreachable", "redundancy",
                                          "move_types",
                                          "file_order",   "crud",              "io_log"};

// The report lines of a program: a head line, each finding at `file:line` where its text
// stands (a copybook's own line in one), or at `file` alone when it has no place, and the
// count of each section's findings. The lines are handed to the stream in pieces.
class TextReport final : public AnalysisSink {
public:
    explicit TextReport(std::ostream& out) : out_(out) {}

    // Starts the counts afresh for each program. Only a pointer to the file name is kept, so the
    // string must live until the last finding of the program has been handed over.
    void begin_program(const std::string& file, const models::CobolProgram& program) {
        file_ = &file;
        counts_.fill(0);
        text_ += fmt::format("{}: program {}\n", file, program.program_name.empty() ? "<unnamed>" : program.program_name);
    }
    bool wants_sections() const override { return false; }
    void section(const char*, Json) override {}
    void section(const char*, Json, const char*, const ListItems&) override {}
    void finding(AnalysisFinding finding) override {
        // A line of 0 means no place and prints the program's file alone. Otherwise the finding's
        // own file goes along, which is empty when the text stands in the program's file.
        const std::string place = finding.line > 0 ? CopybookOptions::place(*file_, finding.file, finding.line) : *file_;
        // Appended piece by piece: a format string parsed for each of many findings costs more.
        text_.append(place).append(": ").append(finding.section).append(": ").append(finding.message) += '\n';
        // A search through a dozen or so names per finding; the distance from the start is the
        // index of the count.
        const auto* section = std::find(std::begin(SECTIONS), std::end(SECTIONS), finding.section);
        if (section != std::end(SECTIONS)) ++counts_[static_cast<std::size_t>(section - std::begin(SECTIONS))];
        // Keeps the buffer near 64 KiB however many findings a program has, while still sparing
        // the stream a write for each line.
        if (text_.size() >= FLUSH_AT) flush();
    }
    // Each section is listed, also with a count of 0, so the summary line has the same shape for
    // every program. It stays in the buffer until the next flush.
    void end_program() {
        std::vector<std::string> counts;
        for (std::size_t i = 0; i < std::size(SECTIONS); ++i) counts.push_back(fmt::format("{} {}", SECTIONS[i], counts_[i]));
        text_ += "  " + support::join(counts, ", ") + "\n";
    }
    void no_program(const std::string& file) { text_ += fmt::format("{}: no program\n", file); }
    // Whatever is still buffered after the last program is written only by calling this; there is
    // no destructor that does it.
    void flush() {
        out_ << text_;
        text_.clear();
    }

private:
    static constexpr std::size_t FLUSH_AT = 64 * 1024;

    std::ostream& out_;
    const std::string* file_ = nullptr;
    std::array<std::size_t, std::size(SECTIONS)> counts_{};
    std::string text_;
};

// The sections of a program as members of its object in the document, written as they come.
class JsonReport final : public AnalysisSink {
public:
    explicit JsonReport(support::JsonTextWriter& json) : json_(json) {}

    bool wants_sections() const override { return true; }
    // The writer must stand inside the program's open object: a key and its value are added as the
    // next member.
    void section(const char* name, Json map) override {
        json_.key(name);
        json_.value(map);
    }
    // Walks the members of the map in their order. The member named by list is written as an array
    // fed item by item, the others as whole values. If the map lacks that member, the items are
    // never asked for, which is why the caller has to include it empty.
    void section(const char* name, Json map, const char* list, const ListItems& items) override {
        json_.key(name);
        json_.open('{');
        for (const auto& [key, value] : map.items()) {
            json_.key(key);
            if (key != list) {
                json_.value(value);
                continue;
            }
            json_.open('[');
            items([this](Json item) {
                json_.item();
                json_.value(item);
            });
            json_.close(']');
        }
        json_.close('}');
    }
    // The JSON document carries the section maps only; the finding lines belong to the terminal
    // report.
    void finding(AnalysisFinding) override {}

private:
    support::JsonTextWriter& json_;
};

// The sections and findings of a program, kept.
class WholeReport final : public AnalysisSink {
public:
    // Holds a reference to the caller's result, which must outlive this sink.
    WholeReport(ProgramAnalysis& out, bool with_report) : out_(out), with_report_(with_report) {}

    bool wants_sections() const override { return with_report_; }
    void section(const char* name, Json map) override { out_.report[name] = std::move(map); }
    // Gathers the streamed items into the map's list and then stores the map like any other
    // section. The reference into the map is not used again once the map has been moved.
    void section(const char* name, Json map, const char* list, const ListItems& items) override {
        Json& all = map[list];
        items([&all](Json item) { all.push_back(std::move(item)); });
        section(name, std::move(map));
    }
    void finding(AnalysisFinding finding) override { out_.findings.push_back(std::move(finding)); }

private:
    ProgramAnalysis& out_;
    bool with_report_;
};

}  // namespace

void analyze_program(models::CobolProgram& program, AnalysisSink& sink) {
    // Runs first: the later sections read the targets it writes.
    analysis::DynamicCallAnalyzer().analyze(program);
    // The sink is asked once, here, whether it wants maps, and the answer holds for the whole
    // program. The source map is borrowed from the program.
    SectionBuilder build{program.source_map.get(), sink, sink.wants_sections()};
    build.structure(program);
    build.dynamic_calls(program);
    build.ims(program);
    build.linkage(program);
    build.language_environment(program);
    build.control_flow_and_quality(program);
    build.file_order(program);
    build.crud(program);
    build.io_log(program);
}

// Writes members only: the caller opens the program's object beforehand and closes it afterwards,
// as analyze does with begin_program and end_program.
void write_program_report(models::CobolProgram& program, support::JsonTextWriter& json) {
    json.key("program_name");
    json.text(program.program_name);
    JsonReport sink(json);
    analyze_program(program, sink);
}

ProgramAnalysis analyze_program(models::CobolProgram& program, bool with_report) {
    ProgramAnalysis out;
    out.report = Json::object();
    // Set here because the sink adds nothing but sections. It is therefore present without
    // with_report as well.
    out.report["program_name"] = program.program_name;
    WholeReport sink(out, with_report);
    analyze_program(program, sink);
    return out;
}

void AnalyzeCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Run the mainframe and call-interface analyses on COBOL programs");
    subcommand->add_option("files", files, "COBOL source files")->required();
    subcommand->add_flag("--json", json, "Print one JSON document instead of the report lines");
    copybooks.attach(*subcommand);
}

// Takes the files one by one, so the report of a file is written before the next is loaded. The
// returned status is the worst of them all.
int AnalyzeCommand::analyze(std::ostream& out, std::ostream& diagnostics) const {
    std::optional<FilesDocument> document;
    if (json) document.emplace(out);
    // Exists in JSON mode as well, but receives nothing there, so the flush after each file writes
    // an empty text.
    TextReport text(out);
    int status = EXIT_OK;
    for (const std::string& file : files) {
        std::string err;
        const int file_status = for_file(file, err, [&] {
            const LoadedFile loaded = load_reporting(file, copybooks, err, max_diagnostics);
            // No result means the file could not be read. The JSON document still gets an entry
            // for it, while in text mode the message collected in err is the only trace.
            if (!loaded.result) {
                if (document) document->unreadable_file(file, loaded.read_error);
                return EXIT_CANNOT_READ;
            }
            const ParseResult& result = *loaded.result;
            if (document) document->begin_file(file);
            // Stays false when the list of programs is empty or holds only null pointers; either
            // way the status becomes that of a parse error.
            bool analysed = false;
            for (const auto& program : result.programs) {
                if (!program) continue;
                analysed = true;
                if (document) {
                    write_program_report(*program, document->begin_program());
                    document->end_program();
                } else {
                    text.begin_program(file, *program);
                    analyze_program(*program, text);
                    text.end_program();
                }
            }
            if (document) document->end_file(result.diagnostics);
            if (!analysed && !document) text.no_program(file);
            // A file without a program to analyse is an error even when the parse recorded none.
            return result.errors.empty() && analysed ? EXIT_OK : EXIT_PARSE_ERRORS;
        });
        // Memory running out in the middle of an entry leaves it closed where it stopped (a
        // closed entry stays as it is).
        if (document) document->end_file();
        text.flush();
        // Comes after the flush, so the diagnostics of a file follow its report lines when both
        // streams reach the same terminal.
        diagnostics << err;
        // The larger status wins and a later clean file cannot lower it: files ending in 0, 2 and
        // 1 give 2.
        status = std::max(status, file_status);
    }
    return status;
}

int AnalyzeCommand::run() const { return analyze(std::cout, std::cerr); }

}  // namespace ferrowick::cli
