// Statement nodes that move and reshape data: MOVE, SET, DISPLAY, INITIALIZE, INSPECT,
// STRING and UNSTRING.
//
// Every node is a CobolStatement built from its location alone and filled through setters.
// Texts are stored as the parser hands them (names as written, literals with their quotes
// where the parser keeps them). Each setter also records its data names and literals in the
// base's `operands`, in source order, so that readers of `operands` alone (fingerprints,
// summaries, the written-field fallback of constant folding) see every item the statement
// touches.
//
// The clause setters (set_..._clause) store the nested statements under the base's clause
// names and make them children of the node too, so walks over `children` reach them; the
// statements of a replaced list stop being children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/optionalbox.h"

namespace ferrowick::models::statements {

// MOVE [CORRESPONDING] source TO target ... . Statement type "MOVE".
class MoveStatement : public CobolStatement {
public:
    explicit MoveStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "MoveStatement"; }

    // The sending operand as written: a literal keeps its quotes, a figurative constant its
    // spelling; absent until set.
    std::optional<std::string> source;
    // The receiving operands in source order.
    std::vector<std::string> targets;
    bool is_corresponding = false;

    // The source becomes the first operand.
    void set_source(std::string value);
    void add_target(std::string target);
    void set_corresponding(bool value = true) { is_corresponding = value; }

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "source", "targets", "is_corresponding".
    Json to_dict() const override;
};

// SET targets {TO value | UP BY n | DOWN BY n | TO TRUE | TO FALSE | TO ON | TO OFF}.
// Statement type "SET".
class SetStatement : public CobolStatement {
public:
    explicit SetStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "SetStatement"; }

    std::vector<std::string> targets;
    // The form: "TO" (the default), "UP BY", "DOWN BY", "TRUE", "FALSE", "ON" or "OFF".
    std::string set_type = "TO";
    // The sending value of TO, UP BY and DOWN BY (ADDRESS OF x kept as written); absent for
    // the condition and switch forms.
    std::optional<std::string> value;

    void add_target(std::string target);
    void set_set_type(std::string type) { set_type = std::move(type); }
    void set_value(std::string text);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "targets", "set_type", "value".
    Json to_dict() const override;
};

// DISPLAY item ... [UPON device] [AT position] [WITH NO ADVANCING]. Statement type
// "DISPLAY". The display items are mirrored into `operands`, one operand per item.
class DisplayStatement : public CobolStatement {
public:
    explicit DisplayStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "DisplayStatement"; }

    // Item texts in source order (identifiers with their subscripts, literals as the parser
    // renders them).
    std::vector<std::string> display_items;
    support::OptionalText output_device;  // rare: held behind one pointer
    // The AT position; either part may be absent (AT LINE n alone).
    std::optional<std::int64_t> position_line;
    std::optional<std::int64_t> position_column;
    bool no_advancing = false;

    // Appends the item to `display_items` and to `operands`.
    void add_display_item(std::string item);
    // A second call replaces the device.
    void set_output_device(std::string device);
    void set_no_advancing(bool value = true) { no_advancing = value; }
    // A second call replaces both parts.
    void set_position(std::optional<std::int64_t> line, std::optional<std::int64_t> column);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "display_items", "output_device", "no_advancing", "position" ({"line",
    // "column"} or null when no position was set).
    Json to_dict() const override;
};

// One REPLACING phrase of INITIALIZE: the category in capitals ("NUMERIC", ...) and the
// value as written.
struct InitializeReplacing {
    std::string category;
    std::string value;

    bool operator==(const InitializeReplacing&) const = default;
    Json to_dict() const;  // {"category", "value"}
};

// INITIALIZE target ... [WITH FILLER] [REPLACING category [DATA] BY value ...].
// Statement type "INITIALIZE".
class InitializeStatement : public CobolStatement {
public:
    explicit InitializeStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "InitializeStatement"; }

    std::vector<std::string> targets;
    bool with_filler = false;
    std::vector<InitializeReplacing> replacing_clauses;

    void add_target(std::string target);
    // The value is also appended to the operands.
    void add_replacing_clause(std::string category, std::string value);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "targets", "with_filler", "replacing_clauses".
    Json to_dict() const override;
};

// One TALLYING phrase: counter FOR {CHARACTERS | ALL value | LEADING value}
// [BEFORE|AFTER [INITIAL] x].
struct InspectTallying {
    std::string counter;
    std::string for_type;  // "CHARACTERS", "ALL" or "LEADING"
    std::optional<std::string> value;
    std::optional<std::string> before;
    std::optional<std::string> after;

    bool operator==(const InspectTallying&) const = default;
    Json to_dict() const;  // {"counter", "for_type", "value", "before", "after"}
};

// One REPLACING phrase: {CHARACTERS | ALL | LEADING | FIRST} from BY to [BEFORE|AFTER ...].
struct InspectReplacing {
    std::string replace_type;  // "CHARACTERS", "ALL", "LEADING" or "FIRST"
    std::string from_value;    // "CHARACTERS" for the CHARACTERS phrase
    std::string to_value;
    std::optional<std::string> before;
    std::optional<std::string> after;

    bool operator==(const InspectReplacing&) const = default;
    Json to_dict() const;  // {"replace_type", "from_value", "to_value", "before", "after"}
};

// INSPECT target {TALLYING ... [REPLACING ...] | REPLACING ... | CONVERTING from TO to}.
// Statement type "INSPECT".
class InspectStatement : public CobolStatement {
public:
    explicit InspectStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "InspectStatement"; }

    // The inspected item, absent until set.
    std::optional<std::string> target;
    // "TALLYING", "REPLACING", "CONVERTING" or "TALLYING_REPLACING"; absent until set.
    std::optional<std::string> inspect_type;
    std::vector<InspectTallying> tallying_clauses;
    std::vector<InspectReplacing> replacing_clauses;
    std::optional<std::string> converting_from;
    std::optional<std::string> converting_to;

    void set_target(std::string value);
    void set_inspect_type(std::string type) { inspect_type = std::move(type); }
    // The short form (counter only) records `for_type` "CHARACTERS" with no operands.
    void add_tallying_clause(std::string counter, std::string for_type,
                             std::optional<std::string> value = std::nullopt,
                             std::optional<std::string> before = std::nullopt,
                             std::optional<std::string> after = std::nullopt);
    void add_replacing_clause(std::string replace_type, std::string from_value, std::string to_value,
                              std::optional<std::string> before = std::nullopt,
                              std::optional<std::string> after = std::nullopt);
    void set_converting(std::string from_value, std::string to_value);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "target", "inspect_type", "tallying_clauses", "replacing_clauses",
    // "converting" ({"from", "to"} or null).
    Json to_dict() const override;
};

// One sending operand of STRING with the delimiter that governs it (absent when no
// DELIMITED BY phrase follows it).
struct StringSource {
    std::string value;
    std::optional<std::string> delimiter;

    bool operator==(const StringSource&) const = default;
    Json to_dict() const;  // {"value", "delimiter"}
};

// STRING operand ... DELIMITED BY d ... INTO target [WITH POINTER p] [ON OVERFLOW ...]
// [NOT ON OVERFLOW ...]. Statement type "STRING".
class StringStatement : public CobolStatement {
public:
    explicit StringStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "StringStatement"; }

    // The sending operands in source order, each paired with its delimiter.
    std::vector<StringSource> sources;
    // Every DELIMITED BY text in source order (SIZE included).
    std::vector<std::string> delimiters;
    std::optional<std::string> into_target;
    std::optional<std::string> pointer_variable;

    // A sending operand: appended to `sources` and to the operands. (Hides the base's
    // add_operand so that the parser's calls on a StringStatement keep the pairing.)
    void add_operand(std::string value);
    // Records the delimiter and gives it to every source since the previous delimiter.
    void add_delimiter(std::string delimiter);
    // A later call replaces the target.
    void set_into_target(std::string target);
    void set_pointer_variable(std::string pointer);
    void set_on_overflow_clause(NodeList statements);
    void set_not_on_overflow_clause(NodeList statements);

    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "sources", "delimiters", "into_target", "pointer_variable", then the
    // non-empty clauses.
    Json to_dict() const override;
};

// One receiving field of UNSTRING: INTO name [DELIMITER IN d] [COUNT IN c].
struct UnstringTarget {
    std::string name;
    std::optional<std::string> delimiter_in;
    std::optional<std::string> count_in;

    bool operator==(const UnstringTarget&) const = default;
    Json to_dict() const;  // {"name", "delimiter_in", "count_in"}
};

// UNSTRING source [DELIMITED BY [ALL] d [OR ...]] INTO target ... [WITH POINTER p]
// [TALLYING IN t] [ON OVERFLOW ...] [NOT ON OVERFLOW ...]. Statement type "UNSTRING".
class UnstringStatement : public CobolStatement {
public:
    explicit UnstringStatement(std::optional<SourceLocation> location);
    std::string class_name() const override { return "UnstringStatement"; }

    std::optional<std::string> source;
    std::vector<std::string> delimiters;
    std::vector<UnstringTarget> into_targets;
    std::optional<std::string> pointer_variable;
    std::optional<std::string> tallying_variable;

    // The source becomes the first operand.
    void set_source(std::string value);
    void add_delimiter(std::string delimiter);
    // The target and its DELIMITER IN and COUNT IN fields are appended to the operands.
    void add_into_target(std::string name, std::optional<std::string> delimiter_in = std::nullopt,
                         std::optional<std::string> count_in = std::nullopt);
    void set_pointer_variable(std::string pointer);
    void set_tallying_variable(std::string tally);
    void set_on_overflow_clause(NodeList statements);
    void set_not_on_overflow_clause(NodeList statements);

    // "into_targets" is a JSON list of {"name", "delimiter_in", "count_in"}.
    std::optional<models::FieldValue> field(std::string_view name) const override;
    // Base map, then "source", "delimiters", "into_targets", "pointer_variable",
    // "tallying_variable", then the non-empty clauses.
    Json to_dict() const override;
};

}  // namespace ferrowick::models::statements
