// The reading half of COPY expansion: encoding detection, decoding, and the process-wide
// cache of decoded copybook contents.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

constexpr std::size_t DETECT_PREFIX_BYTES = 65536;
constexpr std::string_view COBOL_KEYWORDS[] = {"DIVISION", "SECTION", "PIC", "COPY", "VALUE", "FILLER"};

constexpr bool is_cobol_text_byte(unsigned char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case ' ': case '.': case ',': case ';': case ':': case '\'': case '"': case '(': case ')': case '<':
        case '>': case '=': case '+': case '-': case '*': case '/': case '$': case '\t': case '\n': case '\r':
            return true;
        default:
            return false;
    }
}

// Whether the detection counts a byte as printable: printable ASCII, a tab or a line end.
constexpr auto PRINTABLE = [] {
    std::array<std::uint8_t, 256> printable{};
    for (unsigned b = 0x20; b <= 0x7E; ++b) printable[b] = 1;
    printable[0x09] = printable[0x0A] = printable[0x0D] = 1;
    return printable;
}();

// Whether every byte of `text` is printable, sixteen bytes at a time: a byte below 0x20 but a
// tab or a line end, a DEL, or a byte from 0x80 up (negative as a signed byte) rejects it.
bool all_printable(std::string_view text) noexcept {
    using Bytes = std::int8_t __attribute__((vector_size(16)));
    constexpr std::size_t LANES = sizeof(Bytes);
    const auto rejected_at = [&text](std::size_t at) {
        Bytes block;
        std::memcpy(&block, text.data() + at, LANES);
        return ((block < 0x20) & (block != '\t') & (block != '\n') & (block != '\r')) | (block == 0x7F);
    };
    const auto any = [](Bytes lanes) {
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    };
    std::size_t at = 0;
    // Four blocks are tested at once: a text that passes, the usual one, takes one test per
    // 64 bytes.
    for (; at + 4 * LANES <= text.size(); at += 4 * LANES) {
        if (any(rejected_at(at) | rejected_at(at + LANES) | rejected_at(at + 2 * LANES) | rejected_at(at + 3 * LANES))) {
            return false;
        }
    }
    for (; at + LANES <= text.size(); at += LANES) {
        if (any(rejected_at(at))) return false;
    }
    for (; at < text.size(); ++at) {
        if (!PRINTABLE[static_cast<unsigned char>(text[at])]) return false;
    }
    return true;
}

bool is_cobol_text_char(char32_t c) noexcept { return c == 0x85 || (c < 0x80 && is_cobol_text_byte(static_cast<unsigned char>(c))); }

std::size_t keyword_hits(std::string_view upper_text) {
    std::size_t hits = 0;
    for (std::string_view keyword : COBOL_KEYWORDS) {
        if (upper_text.find(keyword) != std::string_view::npos) ++hits;
    }
    return std::min<std::size_t>(hits, 3);
}

// Offset of the first byte that is not part of well-formed UTF-8 (the text's size when none).
std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        bool well_formed = true;
        support::next_code_point(text, pos, well_formed);
        if (!well_formed) return start;
    }
    return text.size();
}

// How much of `prefix` is well-formed UTF-8 when all of it is, a code point cut off at the end
// of a truncated prefix left out; absent when not.
std::optional<std::size_t> strict_utf8_size(std::string_view prefix, bool truncated) {
    const std::size_t fault = first_invalid_utf8(prefix);
    if (fault == prefix.size() || (truncated && fault + 4 >= prefix.size())) return fault;
    return std::nullopt;
}

// Reads at most `limit` bytes of a regular file. Throws std::system_error naming the path.
std::string read_bytes(const std::string& path, std::optional<std::size_t> limit, const detail::FileGuard& guard) {
    int flags = O_RDONLY | O_CLOEXEC;
    if (guard.no_follow) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), path);
    if (S_ISDIR(info.st_mode)) throw std::system_error(EISDIR, std::generic_category(), path);
    if (!S_ISREG(info.st_mode)) throw std::system_error(EINVAL, std::generic_category(), path + " (not a regular file)");
    std::size_t want = limit.value_or(static_cast<std::size_t>(-1));
    if (guard.max_size) want = std::min<std::size_t>(want, *guard.max_size + 1);
    std::string bytes;
    bytes.resize(std::min<std::size_t>(want, static_cast<std::size_t>(info.st_size) + 1));
    std::size_t have = 0;
    while (have < want) {
        if (have == bytes.size()) bytes.resize(std::min(want, bytes.size() * 2 + 4096));
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), path);
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    if (guard.max_size && bytes.size() > *guard.max_size) {
        throw CopybookSizeExceededError(path, bytes.size(), *guard.max_size);
    }
    return bytes;
}

// At most `limit` bytes of a file, read to detect its encoding (its first DETECT_PREFIX_BYTES
// + 1 bytes tell it).
std::string read_detect_prefix(const std::string& file_path, const detail::FileGuard& guard,
                               std::optional<std::size_t> limit = DETECT_PREFIX_BYTES + 1) {
    try {
        return read_bytes(file_path, limit, detail::FileGuard{guard.no_follow, std::nullopt});
    } catch (const std::bad_alloc&) {
        throw;  // out of memory is no fault of the file
    } catch (const std::exception& error) {
        throw EncodingError(file_path, std::string("Failed to detect encoding: ") + error.what(), std::current_exception());
    }
}

// The encoding of a file whose first bytes (DETECT_PREFIX_BYTES + 1 at most) are `raw`;
// `printable`, when given, is set when the prefix tested is printable ASCII throughout.
std::string detect_from_prefix(std::string_view raw, bool* printable = nullptr) {
    const bool truncated = raw.size() > DETECT_PREFIX_BYTES;
    const std::string_view prefix = std::string_view(raw).substr(0, DETECT_PREFIX_BYTES);
    if (prefix.empty()) return "utf-8";
    if (prefix.starts_with("\xEF\xBB\xBF")) return "utf-8-sig";
    if (prefix.starts_with("\xFF\xFE") || prefix.starts_with("\xFE\xFF")) {
        std::string decoded;
        try {
            decoded = support::decode_code_page(prefix.substr(0, prefix.size() & ~std::size_t{1}), "utf-16", true);
        } catch (const std::exception&) {
            decoded.clear();
        }
        if (!decoded.empty() && detail::score_cobol_plausibility(decoded, false) >= 0.6) return "utf-16";
    }
    const bool ascii_newline = prefix.find('\n') != std::string_view::npos || prefix.find('\r') != std::string_view::npos;
    // The usual text, printable ASCII with line ends, is well-formed UTF-8; the tests below
    // are for the others.
    if (ascii_newline && all_printable(prefix)) {
        if (printable != nullptr) *printable = true;
        return "utf-8";
    }
    std::size_t printable_count = 0;
    for (const char c : prefix) printable_count += PRINTABLE[static_cast<unsigned char>(c)];
    const double size = static_cast<double>(prefix.size());
    const std::optional<std::size_t> utf8_size = strict_utf8_size(prefix, truncated);
    if (ascii_newline && static_cast<double>(printable_count) / size >= 0.95) return utf8_size ? "utf-8" : "ascii";
    if (utf8_size && !support::is_ascii(prefix.substr(0, *utf8_size))) return "utf-8";
    std::size_t cobol_chars = 0;
    bool ebcdic_newline = false;
    for (const char c : prefix) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x15 || b == 0x25) ebcdic_newline = true;
        if (is_cobol_text_byte(b)) ++cobol_chars;
    }
    const double ascii_score = static_cast<double>(cobol_chars) / size +
                               0.1 * static_cast<double>(keyword_hits(support::ascii_upper(prefix))) +
                               (ascii_newline ? 0.05 : 0.0);
    const std::string ebcdic = support::decode_code_page(prefix, "cp037", false);
    const double ebcdic_score = detail::score_cobol_plausibility(ebcdic, ebcdic_newline);
    if (ebcdic_score > ascii_score) return "cp037";
    return utf8_size ? "utf-8" : "ascii";
}

// Says how many U+FFFD stand in the decoded `text`, when there are any.
void warn_replacements(std::string_view text, const std::string& encoding, const std::string& source_label,
                       std::vector<std::string>* warnings) {
    if (warnings == nullptr) return;
    std::size_t replaced = 0;
    for (std::size_t pos = text.find("\xEF\xBF\xBD"); pos != std::string::npos; pos = text.find("\xEF\xBF\xBD", pos + 3)) {
        ++replaced;
    }
    if (replaced > 0) {
        warnings->push_back("Lossy decode of '" + source_label + "' as " + encoding + ": " +
                            std::to_string(replaced) +
                            " byte(s) could not be mapped and were replaced with U+FFFD. Set "
                            "CopybookSearchPath.encoding explicitly to silence this warning.");
    }
}

std::string read_impl(const std::string& file_path, std::optional<std::string> encoding_override,
                      std::vector<std::string>* warnings, const std::string& encoding_errors,
                      const detail::FileGuard& guard) {
    if (encoding_override && encoding_override->empty()) encoding_override.reset();
    std::string raw;
    std::string encoding;
    bool printable_prefix = false;
    if (encoding_override) {
        encoding = *encoding_override;
    } else {
        // The file is read once, whole (or, under a size limit, up to one byte past it, which
        // tells that it is too large) and its encoding detected from its first bytes.
        std::optional<std::size_t> limit;
        if (guard.max_size) {
            limit = std::max<std::size_t>(DETECT_PREFIX_BYTES + 1, static_cast<std::size_t>(*guard.max_size) + 1);
        }
        raw = read_detect_prefix(file_path, guard, limit);
        encoding = detect_from_prefix(std::string_view(raw).substr(0, DETECT_PREFIX_BYTES + 1), &printable_prefix);
    }
    try {
        if (encoding_override) {
            raw = read_bytes(file_path, std::nullopt, guard);
        } else if (guard.max_size && raw.size() > *guard.max_size) {
            throw CopybookSizeExceededError(file_path, std::min<std::uint64_t>(raw.size(), *guard.max_size + 1),
                                            *guard.max_size);
        }
        // Well-formed UTF-8 is its own decoding: the bytes are handed on, not copied.
        // A file no longer than the prefix found printable ASCII is not tested again.
        const bool tested_whole = !encoding_override && raw.size() <= DETECT_PREFIX_BYTES && printable_prefix;
        if (encoding == "utf-8" && (encoding_errors == "strict" || encoding_errors == "replace") &&
            (tested_whole || support::is_valid_utf8(raw))) {
            if (encoding_errors == "replace") warn_replacements(raw, encoding, file_path, warnings);
            return raw;
        }
        return convert_to_utf8(raw, encoding, {.source_label = file_path, .warnings = warnings, .errors = encoding_errors});
    } catch (const EncodingError&) {
        throw;
    } catch (const CopybookSizeExceededError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;  // out of memory is no fault of the file: the caller says so and goes on
    } catch (const std::exception& error) {
        throw EncodingError(file_path, std::string("Failed to read file: ") + error.what(), std::current_exception());
    }
}

// ---------------------------------------------------------------- the cache

struct CacheEntry {
    std::string text;
    std::vector<std::string> warnings;
};

// Shared by every thread that expands copybooks: each use holds `lock`.
struct FileCache {
    std::mutex lock;
    using Item = std::pair<std::string, std::shared_ptr<const CacheEntry>>;
    std::list<Item> order;  // least recently used first
    std::unordered_map<std::string, std::list<Item>::iterator> index;
    std::size_t capacity = 2048;
    std::int64_t hits = 0, misses = 0, evictions = 0;

    void evict_one() {
        index.erase(order.front().first);
        order.pop_front();
        ++evictions;
    }
};

FileCache& file_cache() {
    static FileCache cache;
    return cache;
}

}  // namespace

namespace detail {

double score_cobol_plausibility(std::string_view text, bool newline_bonus) {
    if (text.empty()) return 0.0;
    std::size_t total = 0, cobol = 0;
    for (const char32_t c : support::CodePoints(text)) {
        ++total;
        if (is_cobol_text_char(c)) ++cobol;
    }
    double score = static_cast<double>(cobol) / static_cast<double>(total);
    score += 0.1 * static_cast<double>(keyword_hits(support::upper(text)));
    if (newline_bonus) score += 0.05;
    return score;
}

std::optional<std::string> try_strict_utf8(std::string_view prefix, bool truncated) {
    const std::optional<std::size_t> size = strict_utf8_size(prefix, truncated);
    if (!size) return std::nullopt;
    return std::string(prefix.substr(0, *size));
}

std::string cached_read_file(const std::string& file_path, const std::optional<std::string>& encoding_override,
                             std::vector<std::string>* warnings, const std::string& encoding_errors, const FileGuard& guard) {
    FileCache& cache = file_cache();
    const bool detect = !encoding_override || encoding_override->empty();
    const std::string key = file_path + "::" + (detect ? std::string("auto") : *encoding_override) + "::" + encoding_errors;
    std::shared_ptr<const CacheEntry> cached;
    {
        const std::lock_guard hold(cache.lock);
        if (const auto found = cache.index.find(key); found != cache.index.end()) {
            cache.order.splice(cache.order.end(), cache.order, found->second);
            ++cache.hits;
            cached = found->second->second;
        } else {
            ++cache.misses;
        }
    }
    if (cached) {
        if (warnings) warnings->insert(warnings->end(), cached->warnings.begin(), cached->warnings.end());
        return cached->text;
    }
    // Read without the lock; a thread that read the same file meanwhile has put it in already.
    std::vector<std::string> fresh;
    std::string text = read_impl(file_path, detect ? std::nullopt : encoding_override, &fresh, encoding_errors, guard);
    if (warnings) warnings->insert(warnings->end(), fresh.begin(), fresh.end());
    const std::lock_guard hold(cache.lock);
    if (cache.index.contains(key)) return text;
    if (cache.index.size() >= cache.capacity && !cache.order.empty()) cache.evict_one();
    cache.order.emplace_back(key, std::make_shared<const CacheEntry>(CacheEntry{text, std::move(fresh)}));
    cache.index.emplace(key, std::prev(cache.order.end()));
    return text;
}

}  // namespace detail

std::string detect_encoding(const std::string& file_path) { return detect_from_prefix(read_detect_prefix(file_path, {})); }

std::string convert_to_utf8(std::string_view content, const std::string& detected_encoding, const ConvertOptions& options) {
    if (options.errors != "replace" && options.errors != "strict") {
        throw ValueError("encoding errors policy must be 'replace' or 'strict', got '" + options.errors + "'");
    }
    std::string encoding = detected_encoding;
    std::string text;
    if (options.errors == "strict") {
        try {
            return support::decode_code_page(content, encoding, true);
        } catch (const support::UndecodableBytesError& error) {
            static constexpr char HEX[] = "0123456789abcdef";
            const std::string byte{HEX[error.byte >> 4], HEX[error.byte & 0xF]};
            throw EncodingError(options.source_label,
                                "Cannot decode byte 0x" + byte + " at offset " + std::to_string(error.offset) + " as " +
                                    encoding + ": " + error.reason +
                                    " (encoding_errors='strict'). Set CopybookSearchPath.encoding to the correct codec, "
                                    "or use encoding_errors='replace' to substitute U+FFFD.",
                                std::current_exception());
        } catch (const support::UnknownCodePageError& error) {
            throw EncodingError(options.source_label,
                                "Unknown encoding '" + encoding + "' (encoding_errors='strict'): " + error.what(),
                                std::current_exception());
        }
    }
    try {
        text = support::decode_code_page(content, encoding, false);
    } catch (const support::UnknownCodePageError&) {
        encoding = "ascii";
        text = support::decode_code_page(content, encoding, false);
    }
    warn_replacements(text, encoding, options.source_label, options.warnings);
    return text;
}

std::string read_file_with_encoding(const std::string& file_path, const std::optional<std::string>& encoding_override,
                                    const ReadOptions& options) {
    return read_impl(file_path, encoding_override, options.warnings, options.encoding_errors, {});
}

void clear_file_cache() {
    FileCache& cache = file_cache();
    const std::lock_guard hold(cache.lock);
    cache.order.clear();
    cache.index.clear();
    cache.hits = cache.misses = cache.evictions = 0;
}

void set_file_cache_size(std::int64_t max_entries) {
    if (max_entries < 1) throw ValueError("File cache size must be at least 1, got " + std::to_string(max_entries));
    FileCache& cache = file_cache();
    const std::lock_guard hold(cache.lock);
    cache.capacity = static_cast<std::size_t>(max_entries);
    while (cache.index.size() > cache.capacity) cache.evict_one();
}

FileCacheStats get_file_cache_stats() {
    FileCache& cache = file_cache();
    const std::lock_guard hold(cache.lock);
    return {static_cast<std::int64_t>(cache.index.size()), static_cast<std::int64_t>(cache.capacity), cache.hits,
            cache.misses, cache.evictions};
}

Json FileCacheStats::to_dict() const {
    Json out = Json::object();
    out["size"] = size;
    out["max_size"] = max_size;
    out["hits"] = hits;
    out["misses"] = misses;
    out["evictions"] = evictions;
    return out;
}

}  // namespace ferrowick::preprocess
