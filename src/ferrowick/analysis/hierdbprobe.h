#pragma once
// IMS DL/I segment analysis: every CALL of CBLTDLI, AIBTDLI or CEETDLI with its function code,
// PCB, I/O area and segment search arguments (SSAs), and the segment name each SSA selects as
// far as VALUE clauses and MOVEs of literals show it; the ENTRY 'DLITCBL' entry points.
//
//     Hierdbprobe probe;
//     std::vector<IMSDLICall> calls = probe.analyze(program);
//     std::vector<std::string> segments = probe.get_all_segment_names(calls);
//
// Entirely static; the model is only read. The records have no map form of their own.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models {
class CobolProgram;
namespace statements {
class CobolStatement;
}
}

namespace ferrowick::analysis {

// One DL/I CALL statement.
struct IMSDLICall {
    models::SourceLocation location;
    // The called interface, quotes removed, upper-cased ("CBLTDLI").
    std::string interface;
    // The resolved function code; several joined with "/" in ascending order; absent when
    // it cannot be known statically.
    std::optional<std::string> function_code;
    // The names of the first three USING parameters, absent when the CALL has fewer.
    std::optional<std::string> function_code_var;
    std::optional<std::string> pcb_name;
    std::optional<std::string> io_area_name;
    // The fourth and later USING parameters.
    std::vector<std::string> ssa_names;
    // Per SSA, in order: the segment name (several joined with "/"), or absent.
    std::vector<std::optional<std::string>> segment_names;

    bool operator==(const IMSDLICall&) const = default;
    // The first segment name that is present and not empty.
    std::optional<std::string> primary_segment() const;
};

// One ENTRY 'DLITCBL' statement: the entry point of an IMS batch program.
struct IMSEntryPoint {
    std::string entry_name;
    // The USING names in order: the I/O PCB, then database and alternate PCBs.
    std::vector<std::string> pcb_names;
    std::optional<models::SourceLocation> location;

    bool operator==(const IMSEntryPoint&) const = default;
};

namespace detail::hierdbprobe {

inline constexpr std::array<std::string_view, 16> IMS_FUNCTION_CODES = {"GU",   "GN",   "GNP",   "GHU",  "GHN",  "GHNP",
                                                                        "ISRT", "DLET", "REPL",  "CHKP", "XRST", "XDLT",
                                                                        "XRPL", "TERM", "ROLLB", "PURG"};

// USING positions (from 0) of the call's parameters; every parameter from the SSA start on
// is a segment search argument.
inline constexpr std::size_t PARAM_FUNC_CODE = 0;
inline constexpr std::size_t PARAM_PCB = 1;
inline constexpr std::size_t PARAM_IO_AREA = 2;
inline constexpr std::size_t PARAM_SSA_START = 3;
// A segment name is the first 8 characters of a segment search argument.
inline constexpr std::size_t SSA_SEGMENT_NAME_LEN = 8;

// The figurative constants a MOVE source may name, each standing for one character.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> FIGURATIVE_CONSTANTS = {{
    {"ZERO", "0"},
    {"ZEROS", "0"},
    {"ZEROES", "0"},
    {"SPACE", " "},
    {"SPACES", " "},
    {"LOW-VALUE", std::string_view("\0", 1)},
    {"LOW-VALUES", std::string_view("\0", 1)},
    {"HIGH-VALUE", "\u00FF"},
    {"HIGH-VALUES", "\u00FF"},
}};

// The text trimmed, without one pair of enclosing apostrophes or quotation marks.
std::string _strip_quotes(std::string_view value);
// The value of a quoted literal, a figurative constant or a number; absent for anything else
// (a data name above all).
std::optional<std::string> _extract_literal(const std::optional<std::string>& source);

}  // namespace detail::hierdbprobe

class Hierdbprobe {
public:
    Hierdbprobe() = default;

    // One record per DL/I CALL, in source order. Refills the per-run maps.
    std::vector<IMSDLICall> analyze(const models::CobolProgram& ast);
    // The distinct segment names of the records that are present and not empty, sorted.
    std::vector<std::string> get_all_segment_names(const std::vector<IMSDLICall>& results) const;
    // Every ENTRY 'DLITCBL' (in any case), in source order.
    std::vector<IMSEntryPoint> get_entry_points(const models::CobolProgram& ast) const;

private:
    using ValueSets = std::unordered_map<std::string, std::set<std::string>>;
    // Keyed by data name, upper-cased.
    std::unordered_map<std::string, std::shared_ptr<const models::CobolDataItem>> _fielddefs;
    ValueSets _variable_values;
    ValueSets _moved_values;

    void _collect_fielddefs(const models::ASTNode& node);
    void _track_move_statements(const models::ASTNode& node);
    std::vector<IMSDLICall> _build_dli_calls(
        const std::vector<std::shared_ptr<models::statements::CobolStatement>>& interface_calls) const;
    std::optional<std::string> _resolve_func_code(const std::optional<std::string>& var_name) const;
    std::optional<std::string> _resolve_ssa_segment(const std::string& ssa_var) const;
};

}  // namespace ferrowick::analysis
