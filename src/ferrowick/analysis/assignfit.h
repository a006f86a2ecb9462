#pragma once
// MOVE compatibility: every data item with a PICTURE gets a data category from its PICTURE
// string alone; the source and each target of every MOVE are classified (a data name through
// that catalog, anything else as a literal or figurative constant) and each pair that stands
// in the table of illegal moves is reported as an error, each suspicious pair as a warning.
// Operands that cannot be classified, and figurative sources, are only counted.
//
//     MoveTypeReport report = Assignfit().check(program);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/analysis/namemap.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models::statements {
class MoveStatement;
}

namespace ferrowick::analysis {

enum class DataCategory : std::uint8_t {
    NUMERIC = 1,
    NUMERIC_EDITED,
    ALPHABETIC,
    ALPHANUMERIC,
    ALPHANUMERIC_EDITED,
    FIGURATIVE,
    UNKNOWN,
};
// "NUMERIC", "NUMERIC_EDITED", ...
std::string_view name(DataCategory category) noexcept;

enum class MoveViolationKind : std::uint8_t { ERROR = 1, WARNING };
// "ERROR" / "WARNING"
std::string_view name(MoveViolationKind kind) noexcept;

struct MoveTypeViolation {
    MoveViolationKind kind;
    std::string source_name;  // trimmed, as written
    std::string target_name;  // trimmed, as written
    DataCategory source_category;
    DataCategory target_category;
    std::optional<models::SourceLocation> location;
    std::string message;

    bool operator==(const MoveTypeViolation&) const = default;
    // {"kind", "source", "target", "source_category", "target_category", "location", "message"}
    Json to_dict() const;
};

struct MoveTypeReport {
    std::vector<MoveTypeViolation> violations;  // in tree order, then target order
    std::int64_t unresolved_count = 0;

    std::vector<MoveTypeViolation> errors() const;
    std::vector<MoveTypeViolation> warnings() const;
    bool has_errors() const;

    // {"error_count", "warning_count", "unresolved_count", "violations"}
    Json to_dict() const;
};

class Assignfit {
public:
    Assignfit() = default;

    // A new report for the tree below `ast`; the catalog and count start afresh.
    MoveTypeReport check(const models::ASTNode& ast);
    // Each catalog key with its category's name, in catalog order (empty before a check).
    NameMap<std::string> get_catalog() const;

    void _build_catalog(const models::ASTNode& node);
    void _check_moves(const models::ASTNode& node, std::vector<MoveTypeViolation>& violations);
    void _validate_move(const models::statements::MoveStatement& stmt, std::vector<MoveTypeViolation>& violations);
    DataCategory _resolve_category(const std::string& name) const;

private:
    NameMap<DataCategory> _catalog;
    std::int64_t _unresolved_count = 0;
};

namespace detail {

// The category of a PICTURE string; of a literal or figurative constant.
DataCategory _classify_picture(const models::PictureClause& pic);
DataCategory _classify_picture_text(std::string_view pattern);
DataCategory _classify_literal(std::string_view value);

}  // namespace detail

}  // namespace ferrowick::analysis
