#pragma once
// Whole-file reading and writing with errors that name the path and the system's reason.

#include <string>
#include <string_view>

namespace ferrowick::support {

/// The bytes of the file at `path`. Throws std::system_error ("Cannot read 'PATH': REASON")
/// when it cannot be opened or read, a directory included.
std::string read_file_bytes(const std::string& path);

/// The directory part of a path: the text before its last "/", with trailing "/" removed unless
/// it is the root "/"; empty for a bare file name.
std::string directory_part(std::string_view path);

/// Replaces the file at `path` by `bytes`: they go to a new file in the same directory, which is
/// then renamed over `path`, so a failure leaves the old file (or no file) and never a partly
/// written one. A new file gets the mode 0666 less the umask. Throws std::system_error
/// ("Cannot write 'PATH': REASON"); the directory must exist.
void write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace ferrowick::support
