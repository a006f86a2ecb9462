#pragma once
// The EXEC CICS file commands that the CRUD matrix and the I/O log count as access to a
// dataset: READ, READNEXT, READPREV and STARTBR read it, WRITE adds to it, REWRITE changes and
// DELETE removes records. The dataset is the FILE option's value, else the DATASET option's,
// without its quotes and upper-cased (a data name stands for the dataset it names).

#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/models/statements/hostcommands.h"

namespace ferrowick::analysis::detail {

enum class DatasetAccess { READ, CREATE, UPDATE, DELETE };

struct CicsFileAccess {
    std::string dataset;
    DatasetAccess access;
};

inline std::optional<CicsFileAccess> cics_file_access(const models::statements::ExecCicsStatement& cics) {
    struct Command {
        std::string_view name;
        DatasetAccess access;
    };
    static constexpr Command COMMANDS[] = {
        {"READ", DatasetAccess::READ},     {"READNEXT", DatasetAccess::READ},  {"READPREV", DatasetAccess::READ},
        {"STARTBR", DatasetAccess::READ},  {"WRITE", DatasetAccess::CREATE},   {"REWRITE", DatasetAccess::UPDATE},
        {"DELETE", DatasetAccess::DELETE},
    };
    for (const Command& command : COMMANDS) {
        if (command.name != cics.cics_command) continue;
        const std::string* dataset = cics.options.find("FILE");
        if (dataset == nullptr || dataset->empty()) dataset = cics.options.find("DATASET");
        if (dataset == nullptr || called_name(*dataset).empty()) return std::nullopt;
        return CicsFileAccess{called_name(*dataset), command.access};
    }
    return std::nullopt;
}

}  // namespace ferrowick::analysis::detail
