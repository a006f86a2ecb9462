// IBM Enterprise COBOL for z/OS as a dialect: its vocabulary tables (reserved words, intrinsic
// functions, CICS and IMS commands, Language Environment callable services), lookups in them,
// a check of a program's division structure, small EXEC SQL / CICS / IMS command nodes with
// their parsers, and data items that carry IBM storage attributes.
//
// The tables are compile-time data shared by every instance; the lookups upper-case their
// argument (full Unicode mapping, no trimming) and match whole texts through a hash index
// built on first use. The EXEC nodes here are this dialect's own small nodes, unrelated to the
// full embedded SQL nodes of models/embedquery and to the statement parsers' CICS/IMS nodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
class CobolProgram;
}

namespace ferrowick::dialects {

// ---------------------------------------------------------------- IBM USAGE kinds

// The IBM USAGE kinds; `value()` is the text a data item stores and writes out.
class IBMDataType {
public:
#define FERROWICK_IBM_DATA_TYPES(X)            \
    X(COMP, "COMP")                            \
    X(COMP_1, "COMP-1")                        \
    X(COMP_2, "COMP-2")                        \
    X(COMP_3, "COMP-3")                        \
    X(COMP_4, "COMP-4")                        \
    X(COMP_5, "COMP-5")                        \
    X(DISPLAY, "DISPLAY")                      \
    X(POINTER, "POINTER")                      \
    X(PROCEDURE_POINTER, "PROCEDURE-POINTER")  \
    X(FUNCTION_POINTER, "FUNCTION-POINTER")    \
    X(OBJECT_REFERENCE, "OBJECT REFERENCE")

    enum class Member : std::uint8_t {
#define FERROWICK_X(member, text) member,
        FERROWICK_IBM_DATA_TYPES(FERROWICK_X)
#undef FERROWICK_X
    };

#define FERROWICK_X(member, text) static const IBMDataType member;
    FERROWICK_IBM_DATA_TYPES(FERROWICK_X)
#undef FERROWICK_X

    constexpr explicit IBMDataType(Member member) noexcept : member_(member) {}
    constexpr Member member() const noexcept { return member_; }
    // The text value ("COMP-3", "OBJECT REFERENCE").
    constexpr std::string_view value() const noexcept { return texts()[static_cast<std::size_t>(member_)].second; }
    // The member name ("COMP_3").
    constexpr std::string_view name() const noexcept { return texts()[static_cast<std::size_t>(member_)].first; }
    constexpr bool operator==(const IBMDataType&) const noexcept = default;

    static constexpr std::size_t COUNT = 11;
    // Every member in definition order.
    static std::span<const IBMDataType> members() noexcept;

private:
    Member member_;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, COUNT> texts() noexcept {
        return {{
#define FERROWICK_X(member, text) {#member, text},
            FERROWICK_IBM_DATA_TYPES(FERROWICK_X)
#undef FERROWICK_X
        }};
    }
};

#define FERROWICK_X(member, text) inline constexpr IBMDataType IBMDataType::member{IBMDataType::Member::member};
FERROWICK_IBM_DATA_TYPES(FERROWICK_X)
#undef FERROWICK_X

// ---------------------------------------------------------------- vocabulary records

// One Language Environment callable service with its category.
struct LEServiceCategory {
    std::string_view service;
    std::string_view category;
};

// The details of a callable service: category, description and call arguments in call order.
struct LEServiceInfo {
    std::string_view service;
    std::string_view category;
    std::string_view description;
    std::array<std::string_view, 4> parameter_slots{};
    std::size_t parameter_count = 0;

    std::span<const std::string_view> parameters() const noexcept { return {parameter_slots.data(), parameter_count}; }
    // {"category", "description", "parameters"}
    Json to_dict() const;
};

namespace detail::mainframedialect {

inline constexpr std::array<std::string_view, 20> IBM_RESERVED_WORDS = {
    "COMP-3", "COMP-4", "COMP-5", "PACKED-DECIMAL", "BINARY", "POINTER", "PROCEDURE-POINTER",
    "FUNCTION-POINTER", "OBJECT", "REFERENCE", "EXEC", "SQL", "CICS", "END-EXEC", "SQLCA", "SQLDA",
    "DFHCOMMAREA", "DFHEIBLK", "CBL", "PROCESS"};

inline constexpr std::array<std::string_view, 44> IBM_INTRINSIC_FUNCTIONS = {
    "ACOS", "ANNUITY", "ASIN", "ATAN", "CHAR", "COS", "CURRENT-DATE", "DATE-OF-INTEGER",
    "DATE-TO-YYYYMMDD", "DAY-OF-INTEGER", "DAY-TO-YYYYDDD", "FACTORIAL", "INTEGER",
    "INTEGER-OF-DATE", "INTEGER-OF-DAY", "LENGTH", "LOG", "LOG10", "LOWER-CASE", "MAX", "MEAN",
    "MEDIAN", "MIDRANGE", "MIN", "MOD", "NUMVAL", "NUMVAL-C", "ORD", "ORD-MAX", "ORD-MIN",
    "PRESENT-VALUE", "RANDOM", "RANGE", "REM", "REVERSE", "SIN", "SQRT", "STANDARD-DEVIATION",
    "SUM", "TAN", "UPPER-CASE", "VARIANCE", "WHEN-COMPILED", "YEAR-TO-YYYY"};

inline constexpr std::array<std::string_view, 37> CICS_COMMANDS = {
    "RECEIVE", "SEND", "RETURN", "XCTL", "LINK", "LOAD", "RELEASE", "GETMAIN", "FREEMAIN", "READ",
    "WRITE", "REWRITE", "DELETE", "UNLOCK", "STARTBR", "READNEXT", "READPREV", "RESETBR", "ENDBR",
    "PUSH", "POP", "PUT", "GET", "PURGE", "RETRIEVE", "START", "CANCEL", "SUSPEND", "RESUME",
    "DELAY", "ASKTIME", "FORMATTIME", "CONVERTTIME", "ENTER", "HANDLE", "IGNORE", "NOHANDLE"};

inline constexpr std::array<std::string_view, 15> IMS_COMMANDS = {
    "GU", "GN", "GNP", "ISRT", "REPL", "DLET", "CHKP", "ROLLB", "TERM", "ENQUEUE", "DEQUEUE",
    "PURG", "XRST", "XDLT", "XRPL"};

// Grouped by category; the set of callable services is derived from it, so the two tables
// cannot drift apart.
inline constexpr std::array<LEServiceCategory, 44> IBM_LE_SERVICE_CATEGORIES = {{
    {"CEEDATM", "datetime"}, {"CEEDATE", "datetime"}, {"CEETIME", "datetime"},
    {"CEEGMT", "datetime"}, {"CEELOCT", "datetime"}, {"CEESECS", "datetime"},
    {"CEEFMTDT", "datetime"}, {"CEEDTTM", "datetime"}, {"CEEDYWK", "datetime"},
    {"CEEGMTO", "datetime"}, {"CEEGMTCO", "datetime"}, {"CEEFMTVF", "datetime"},
    {"CEEGTST", "storage"}, {"CEEFRMST", "storage"}, {"CEECREH", "storage"},
    {"CEEDSHP", "storage"}, {"CEECRHP", "storage"}, {"CEEGSS", "storage"}, {"CEESST", "storage"},
    {"CEEZLNG", "string"}, {"CEEGLS", "string"}, {"CEESG", "string"}, {"CEESQ", "string"},
    {"CEECZST", "string"},
    {"CEEHDLR", "condition"}, {"CEETREC", "condition"}, {"CEEHOOK", "condition"},
    {"CEEMRCR", "condition"}, {"CEENDUC", "condition"}, {"CEERADR", "condition"},
    {"CEESGL", "condition"}, {"CEEDUMP", "condition"}, {"CEEABND", "condition"},
    {"CEENVST", "environment"}, {"CEEENV", "environment"}, {"CEEGPID", "environment"},
    {"CEEGPIL", "environment"}, {"CEEGMEM", "environment"},
    {"CEETERM", "runtime"}, {"CEEBINIT", "runtime"}, {"CEEPCMD", "runtime"}, {"CEEMSG", "runtime"},
    {"CEEGLOB", "runtime"},
    {"CEETDLI", "ims"},
}};

constexpr std::array<std::string_view, IBM_LE_SERVICE_CATEGORIES.size()> service_names() {
    std::array<std::string_view, IBM_LE_SERVICE_CATEGORIES.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = IBM_LE_SERVICE_CATEGORIES[i].service;
    return out;
}

// The category of a listed service; a service that is not listed fails to compile.
constexpr std::string_view category_of(std::string_view service) {
    for (const auto& entry : IBM_LE_SERVICE_CATEGORIES) {
        if (entry.service == service) return entry.category;
    }
    throw "not a listed Language Environment service";
}

constexpr LEServiceInfo service_info(std::string_view service, std::string_view description,
                                     std::array<std::string_view, 4> parameters, std::size_t count) {
    return {service, category_of(service), description, parameters, count};
}

inline constexpr std::array<std::string_view, 44> IBM_LE_CALLABLE_SERVICES = service_names();

inline constexpr std::array<LEServiceInfo, 12> IBM_LE_SERVICE_INFO = {{
    service_info("CEEDATM", "Convert Lilian date to character date and time",
                 {"seconds", "picture-string", "output-string", "fc"}, 4),
    service_info("CEEGMT", "Get current Greenwich Mean Time", {"seconds", "fc"}, 2),
    service_info("CEELOCT", "Get current local time", {"seconds", "gregorian-date", "fc"}, 3),
    service_info("CEESECS", "Convert date/time to Lilian seconds",
                 {"input-string", "picture-string", "seconds", "fc"}, 4),
    service_info("CEEFMTDT", "Format date/time", {"seconds", "picture-string", "output-string", "fc"}, 4),
    service_info("CEEDYWK", "Calculate day of week from Lilian date", {"lilian-date", "day-of-week", "fc"}, 3),
    service_info("CEEGTST", "Get heap storage", {"heap-id", "size", "pointer", "fc"}, 4),
    service_info("CEEFRMST", "Free heap storage", {"pointer", "fc"}, 2),
    service_info("CEEHDLR", "Register a condition handler", {"handler-routine", "token", "fc"}, 3),
    service_info("CEETREC", "Remove a condition handler", {"token", "fc"}, 2),
    service_info("CEETERM", "Terminate the run unit", {"termination-code"}, 1),
    service_info("CEETDLI", "IMS DL/I call through Language Environment", {"func-code", "pcb", "io-area", "ssa..."}, 4),
}};

}  // namespace detail::mainframedialect

// ---------------------------------------------------------------- EXEC nodes of the dialect

// EXEC SQL text classified by its first word, with its host variables. Statement type
// "EXEC-SQL".
class ExecSQLStatement : public models::statements::CobolStatement {
public:
    explicit ExecSQLStatement(models::SourceLocation location);
    std::string class_name() const override { return "ExecSQLStatement"; }

    // The text as last set, trimmed.
    std::string sql_text;
    // Distinct names in order of first addition (compared exactly).
    std::vector<std::string> host_variables;

    // "UNKNOWN" or one of SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER.
    const std::string& sql_type() const noexcept { return sql_type_; }
    // Stores the trimmed text and derives the type afresh from its first word.
    void set_sql_text(std::string_view text);
    void add_host_variable(std::string variable);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "sql_text", "sql_type", "host_variables".
    Json to_dict() const override;

private:
    std::string sql_type_ = "UNKNOWN";
};

// Option names upper-cased, mapped to their values; a repeated name keeps its place.
using ExecOptions = std::vector<std::pair<std::string, std::string>>;

// EXEC CICS command with its options. Statement type "EXEC-CICS".
class ExecCICSStatement : public models::statements::CobolStatement {
public:
    explicit ExecCICSStatement(models::SourceLocation location);
    std::string class_name() const override { return "ExecCICSStatement"; }

    ExecOptions cics_options;

    const std::string& cics_command() const noexcept { return cics_command_; }
    // The command upper-cased, nothing trimmed.
    void set_command(std::string_view command);
    void add_option(std::string_view option, std::string value = {});

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "cics_command", "cics_options".
    Json to_dict() const override;

private:
    std::string cics_command_;
};

// EXEC IMS command with its options and DL/I call type. Statement type "EXEC-IMS".
class ExecIMSStatement : public models::statements::CobolStatement {
public:
    explicit ExecIMSStatement(models::SourceLocation location);
    std::string class_name() const override { return "ExecIMSStatement"; }

    ExecOptions ims_options;
    // "UNKNOWN" or an IMS command; changed only by a command that is one.
    std::string ims_call_type = "UNKNOWN";

    const std::string& ims_command() const noexcept { return ims_command_; }
    void set_command(std::string_view command);
    void add_option(std::string_view option, std::string value = {});

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "ims_command", "ims_call_type", "ims_options".
    Json to_dict() const override;

private:
    std::string ims_command_;
};

// ---------------------------------------------------------------- IBM data items

// A data item with an IBM USAGE and its storage size by IBM's rules.
class IBMDataItem : public models::CobolDataItem {
public:
    IBMDataItem(std::string name, std::int64_t level, models::SourceLocation location);
    std::string class_name() const override { return "IBMDataItem"; }

    std::optional<IBMDataType> ibm_usage;

    // Stores the member and its text as the base `usage`.
    void set_ibm_usage(IBMDataType usage);
    // Bytes of one occurrence: 0 without a PICTURE; POINTER 4; packed decimal digits/2 + 1;
    // binary 2, 4 or 8; COMP-1 4, COMP-2 8; otherwise the PICTURE size.
    std::int64_t calculate_storage_size() const;

    // The item's map updated with "ibm_usage", "sign_clause", "synchronized", "justified",
    // "blank_when_zero", "storage_size" (keys the base holds keep their place).
    Json to_dict() const override;
};

// ---------------------------------------------------------------- the dialect

class MainframedialectCobol {
public:
    static constexpr const auto& IBM_RESERVED_WORDS = detail::mainframedialect::IBM_RESERVED_WORDS;
    static constexpr const auto& IBM_INTRINSIC_FUNCTIONS = detail::mainframedialect::IBM_INTRINSIC_FUNCTIONS;
    static constexpr const auto& CICS_COMMANDS = detail::mainframedialect::CICS_COMMANDS;
    static constexpr const auto& IBM_LE_CALLABLE_SERVICES = detail::mainframedialect::IBM_LE_CALLABLE_SERVICES;
    static constexpr const auto& IBM_LE_SERVICE_INFO = detail::mainframedialect::IBM_LE_SERVICE_INFO;
    static constexpr const auto& IBM_LE_SERVICE_CATEGORIES = detail::mainframedialect::IBM_LE_SERVICE_CATEGORIES;
    static constexpr const auto& IMS_COMMANDS = detail::mainframedialect::IMS_COMMANDS;

    MainframedialectCobol();

    plugins::DialectType dialect_type;
    std::set<std::string> supported_features;

    // IBM rule violations of any data item, in check order; empty when it passes.
    std::vector<std::string> validate_data_item(const models::CobolDataItem& data_item) const;
    // A level-1 packed-decimal item with the given PICTURE, attached to no parent.
    std::shared_ptr<IBMDataItem> create_comp3_data_item(std::string name, std::string picture,
                                                         models::SourceLocation location) const;

    // The command text without EXEC ... and END-EXEC.
    std::shared_ptr<ExecSQLStatement> parse_exec_sql(std::string_view sql_text, models::SourceLocation location) const;
    std::shared_ptr<ExecCICSStatement> parse_exec_cics(std::string_view cics_text, models::SourceLocation location) const;
    std::shared_ptr<ExecIMSStatement> parse_exec_ims(std::string_view ims_text, models::SourceLocation location) const;

    // "Missing required ... DIVISION" for IDENTIFICATION, DATA, PROCEDURE, then the
    // WORKING-STORAGE advice; the program is only read.
    std::vector<std::string> validate_program_structure(const models::CobolProgram& program) const;

    // {"return_type", ["length"], "parameters", "description"} of five functions, built anew;
    // nullopt for the others.
    std::optional<Json> get_intrinsic_function_signature(std::string_view function_name) const;

    bool is_reserved_word(std::string_view word) const;
    bool is_intrinsic_function(std::string_view function_name) const;
    bool is_cics_command(std::string_view command) const;
    bool is_ims_command(std::string_view command) const;
    bool is_le_callable_service(std::string_view name) const;

    // The stored record of one of the twelve detailed services, or nullptr.
    const LEServiceInfo* get_le_service_info(std::string_view name) const;
    // {"name", "version", "platform", "features", "reserved_words", "intrinsic_functions",
    // "cics_commands", "ims_commands", "le_callable_services"}
    Json get_dialect_info() const;
};

}  // namespace ferrowick::dialects
