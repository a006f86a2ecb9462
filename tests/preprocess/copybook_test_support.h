// Helpers of the copybook tests: a temporary directory tree that removes itself, and
// fixed-format text from program lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ferrowick::testing {

/// A fresh directory under the system's temporary directory, removed with the object.
class TempTree {
public:
    TempTree() {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() / ("ferrowick-copy-" + std::to_string(device()) + "-" +
                                                          std::to_string(device()));
        std::filesystem::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    std::string dir(const std::string& relative) const {
        std::filesystem::create_directories(root_ / relative);
        return path(relative);
    }
    /// Writes `content` (bytes as given) to `relative`, creating its directories.
    std::string write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << content;
        return file.string();
    }
    std::string link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
        return file.string();
    }

private:
    std::filesystem::path root_;
};

/// Fixed-format text: each line behind a blank sequence area and indicator (column 8 on);
/// a line starting with "*" or "-" puts that character in column 7.
inline std::string fixed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (line.empty()) {
            text += "\n";
        } else if (line[0] == '*' || line[0] == '-' || line[0] == '/') {
            text += "      " + line + "\n";
        } else {
            text += "       " + line + "\n";
        }
    }
    return text;
}

}  // namespace ferrowick::testing
