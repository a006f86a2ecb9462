#pragma once
// The DATA DIVISION driver: the FILE, WORKING-STORAGE, LOCAL-STORAGE and LINKAGE sections (and
// any other "name SECTION"), their data description entries built into the hierarchy of
// CobolDataItem nodes, the FD and SD entries through the FD/SD clause reader, and EXEC SQL
// blocks as embedded SQL nodes of the section they stand in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/parsers/divisions/environment.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {
class CobolDivision;
class CobolSection;
class CobolDataItem;
class CobolFileDescription;
}  // namespace ferrowick::models

namespace ferrowick::parsers::divisions {

/// The source text the tokens were read from, split into lines (fixed format: normalized, so
/// that token columns index it). The DATA DIVISION rebuilds PICTURE character-strings and
/// VALUE texts from it, since the lexer splits strings such as ZZ,ZZ9.99.
class SourceText {
public:
    SourceText() = default;
    /// The lines held by the caller, which must outlive every copy of this object.
    explicit SourceText(const support::SourceLines* lines) : lines_(lines) {}
    /// A copy of these lines, held by the object and its copies.
    explicit SourceText(const std::vector<std::string>* lines)
        : owned_(lines ? std::make_shared<const support::SourceLines>(*lines) : nullptr), lines_(owned_.get()) {}

    bool available() const noexcept { return lines_ != nullptr && !lines_->empty(); }
    /// The source lines, or nullptr when none were given.
    const support::SourceLines* lines() const noexcept { return lines_; }
    /// The text from `from` (inclusive) to `to` (exclusive); line breaks become "\n" (or one
    /// blank when `join_lines`). Locations past the text are clamped; an empty text when `to`
    /// is not after `from`.
    std::string slice(const models::SourceLocation& from, const models::SourceLocation& to,
                      bool join_lines = false) const;
    /// The run of non-blank characters that starts at `at`, without a trailing period, comma
    /// or semicolon (followed by a blank or the end of the line, each is a separator). Empty
    /// when unknown.
    std::string word_at(const models::SourceLocation& at) const;

private:
    std::shared_ptr<const support::SourceLines> owned_;
    const support::SourceLines* lines_ = nullptr;
};

/// The division's content: the division node, built while the entries are read so that each
/// item takes its context once, as it is attached.
struct DataDivisionContent {
    std::shared_ptr<models::CobolDivision> division;
    std::int64_t data_item_count = 0;
    std::int64_t file_description_count = 0;
    std::int64_t exec_sql_count = 0;
};

/// The division node is a CobolDivision "DATA" whose sections (added with `add_section`) hold
/// their level-01 and level-77 entries as `fielddefs`; subordinate entries, level-88 and
/// level-66 entries are children of their entry. In the FILE section every FD/SD entry is a
/// CobolFileDescription child of the section, and each of its records carries the metadata
/// "fd_file_name", "fd_record_type" and "fd_clauses" (the clause reader's map). EXEC SQL
/// blocks become children of their section. An entry that cannot be read is skipped to its
/// period with a warning naming the line.
class DataDivisionParser : public BaseDivisionParser<DataDivisionContent> {
public:
    /// `host` is not owned and may be null (warnings then go to the log).
    explicit DataDivisionParser(core::IHostParser* host = nullptr, SourceText source = {},
                                SectionListener on_section = {});

    std::optional<std::string> division_name() const override {
        return std::string(models::name(models::Division::DATA));
    }

    /// Reads the sections up to the next division header, END PROGRAM or the end of input,
    /// which stay in the stream.
    DataDivisionContent parse_division(core::ITokenStream& token_stream) override;
    models::NodePtr _create_ast_node(const Token* division_token, const DataDivisionContent& division_content,
                                     const models::SourceLocation& start_location) override;

    /// The USAGE text as stored: upper case, COMPUTATIONAL[-n] spelled COMP[-n].
    static std::string normalize_usage(std::string_view word);

private:
    struct Reader;
    core::IHostParser* host_;
    SourceText source_;
    SectionListener on_section_;
};

}  // namespace ferrowick::parsers::divisions
