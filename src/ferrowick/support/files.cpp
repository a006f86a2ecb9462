/*
 * Reads whole files into strings, cuts the directory from a path, and replaces files through a
 * temporary file and a rename, using plain POSIX calls. Reader and writer keep their descriptor in
 * a small owner that closes it on scope exit, and both report errno through one throwing helper.
 * The writer depends on its order: create, write, fsync, close, rename. When one of the calls
 * after creation fails, the temporary file is unlinked before the throw.
 */
#include "ferrowick/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

// The error number comes by value, so errno is read before the message is built, which could
// change it.
[[noreturn]] void fail(const char* action, const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(), std::string(action) + " " + repr(path));
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string read_file_bytes(const std::string& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) fail("Cannot read", path, errno);
    struct stat info{};
    if (::fstat(file.fd, &info) != 0) fail("Cannot read", path, errno);
    // open() with O_RDONLY succeeds on a directory, so it is refused here.
    if (S_ISDIR(info.st_mode)) fail("Cannot read", path, EISDIR);
    std::string bytes;
    // The size is only a hint: the loop reads until end of file, whatever fstat reported.
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("Cannot read", path, errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string directory_part(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // Keeping the slash lets "/x" give "/"; for "a//b" the loop cuts "a//" to "a".
    std::string_view head = path.substr(0, slash + 1);
    while (head.size() > 1 && head.back() == '/') head.remove_suffix(1);
    return std::string(head);
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target.parent_path();
    // Process id and counter keep concurrent writers apart; staying in the target's directory
    // avoids a rename across file systems.
    temporary /= "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter.fetch_add(1));
    const std::string temp_name = temporary.string();
    Descriptor file{::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) fail("Cannot write", path, errno);
    const auto fail_and_remove = [&](int error) {
        ::close(file.fd);
        // Cleared so that the destructor does not close the descriptor again when the throw
        // unwinds.
        file.fd = -1;
        ::unlink(temp_name.c_str());
        fail("Cannot write", path, error);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            fail_and_remove(errno);
        }
        // write() may take fewer bytes than asked; the next round resumes after them.
        written += static_cast<std::size_t>(put);
    }
    // The data must be on disk before the name points at it, or a crash could leave an empty file.
    if (::fsync(file.fd) != 0) fail_and_remove(errno);
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(temp_name.c_str());
        fail("Cannot write", path, error);
    }
    if (::rename(temp_name.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_name.c_str());
        fail("Cannot write", path, error);
    }
}

}  // namespace ferrowick::support
