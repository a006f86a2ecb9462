#include "ferrowick/support/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_u_escape(std::string& out, std::uint32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(HEX[(unit >> shift) & 0xF]);
}

// The bytes a JSON string holds as they stand: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> PLAIN_BYTES = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

}  // namespace

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;

// Whether any byte of `word` is below 0x20 or from 0x7F up, a quote or a backslash.
constexpr bool holds_special(std::uint64_t word) noexcept {
    const auto has_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
    const std::uint64_t special = ((word - 0x20 * ONES) & ~word) | word | has_zero(word ^ (0x7F * ONES)) |
                                  has_zero(word ^ ('"' * ONES)) | has_zero(word ^ ('\\' * ONES));
    return (special & HIGH) != 0;
}

std::uint64_t load_word(const char* at) noexcept {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

}  // namespace

std::size_t json_plain_prefix(std::string_view text) noexcept {
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        if (holds_special(load_word(text.data() + pos))) break;
    }
    while (pos < text.size() && PLAIN_BYTES[static_cast<unsigned char>(text[pos])]) ++pos;
    return pos;
}

std::size_t json_copy_plain(std::string_view text, char* out) noexcept {
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        const std::uint64_t word = load_word(text.data() + pos);
        std::memcpy(out + pos, &word, 8);
        if (holds_special(word)) break;
    }
    // The short tail, or the word that holds the first other byte, a byte at a time.
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (!PLAIN_BYTES[static_cast<unsigned char>(c)]) break;
        out[pos] = c;
    }
    return pos;
}

namespace {

void append_quoted(std::string& out, std::string_view text, bool ensure_ascii) {
    // Most texts are plain bytes throughout, copied in one piece.
    std::size_t pos = json_plain_prefix(text);
    out.push_back('"');
    out.append(text.data(), pos);
    if (pos == text.size()) {
        out.push_back('"');
        return;
    }
    while (pos < text.size()) {
        // A run of plain bytes is copied whole; any other code point is written one at a time.
        std::size_t run = pos;
        while (run < text.size() && PLAIN_BYTES[static_cast<unsigned char>(text[run])]) ++run;
        if (run > pos) {
            out.append(text.data() + pos, run - pos);
            pos = run;
            if (pos == text.size()) break;
        }
        const std::size_t begin = pos;
        bool well_formed = true;
        const char32_t c = next_code_point(text, pos, well_formed);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        default: break;
        }
        if (c < 0x20) {
            append_u_escape(out, c);
        } else if (c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (ensure_ascii) {
            if (c >= 0x10000) {
                const std::uint32_t v = c - 0x10000;
                append_u_escape(out, 0xD800 + (v >> 10));
                append_u_escape(out, 0xDC00 + (v & 0x3FF));
            } else {
                append_u_escape(out, c);
            }
        } else if (!well_formed) {
            encode_utf8(REPLACEMENT_CHARACTER, out);  // an ill-formed subpart
        } else {
            out.append(text.substr(begin, pos - begin));
        }
    }
    out.push_back('"');
}

void append_scalar(std::string& out, const Json& value, bool ensure_ascii) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += json_number_text(value.get<double>());
        break;
    case Json::value_t::string:
        append_quoted(out, value.get_ref<const std::string&>(), ensure_ascii);
        break;
    default:
        break;  // containers and binary are handled by the caller
    }
}

struct Frame {
    bool object = false;
    std::vector<std::pair<const std::string*, const Json*>> items;  // key null for arrays
    std::size_t next = 0;
};

}  // namespace

std::string json_number_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return float_repr(value);
}

std::string quote_json_string(std::string_view text, bool ensure_ascii) {
    std::string out;
    out.reserve(text.size() + 2);
    append_quoted(out, text, ensure_ascii);
    return out;
}

void append_json_string(std::string& out, std::string_view text, bool ensure_ascii) {
    append_quoted(out, text, ensure_ascii);
}

namespace {

// Text written to a stream is handed over in pieces of about this size.
constexpr std::size_t STREAM_CHUNK = 64 * 1024;

// The writer behind `dump_to`: appends to `out`, the value standing `base_depth` levels in
// (the lines after its first are indented by that much more); with `sink`, hands `out` over
// (and clears it) whenever it grows past STREAM_CHUNK, leaving the rest to the caller.
void write_json(std::string& out, const Json& value, const DumpOptions& opts, std::ostream* sink,
                std::size_t base_depth = 0) {
    const bool indented = opts.indent.has_value();
    const std::string indent_unit(indented && *opts.indent > 0 ? static_cast<std::size_t>(*opts.indent) : 0, ' ');
    const std::string item_sep = opts.item_separator.value_or(indented ? "," : ", ");
    const std::string key_sep = opts.key_separator.value_or(": ");

    // The indentation of every level is a prefix of one string of blanks, grown by doubling,
    // so that a line costs its own length and not one append per level.
    std::string blanks;
    auto newline = [&](std::size_t depth) {
        out.push_back('\n');
        const std::size_t width = (base_depth + depth) * indent_unit.size();
        if (blanks.size() < width) blanks.assign(std::max(width, 2 * blanks.size()), ' ');
        out.append(blanks, 0, width);
    };
    auto hand_over = [&] {
        if (sink != nullptr && out.size() >= STREAM_CHUNK) {
            sink->write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
    };

    // An explicit stack: values built from deep input must not overflow the call stack.
    std::vector<Frame> stack;
    auto open = [&](const Json& v) {
        if (v.is_object()) {
            if (v.empty()) {
                out += "{}";
                return;
            }
            Frame f;
            f.object = true;
            f.items.reserve(v.size());
            for (const auto& [key, child] : v.items()) f.items.emplace_back(&key, &child);
            if (opts.sort_keys) {
                std::stable_sort(f.items.begin(), f.items.end(),
                                 [](const auto& a, const auto& b) { return *a.first < *b.first; });
            }
            out.push_back('{');
            stack.push_back(std::move(f));
        } else if (v.is_array()) {
            if (v.empty()) {
                out += "[]";
                return;
            }
            Frame f;
            f.items.reserve(v.size());
            for (const auto& child : v) f.items.emplace_back(nullptr, &child);
            out.push_back('[');
            stack.push_back(std::move(f));
        } else if (v.is_binary()) {
            out.push_back('[');
            bool first = true;
            for (std::uint8_t byte : v.get_binary()) {
                if (!first) out += item_sep;
                first = false;
                out += std::to_string(byte);
            }
            out.push_back(']');
        } else {
            append_scalar(out, v, opts.ensure_ascii);
        }
    };

    open(value);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.items.size()) {
            const bool object = top.object;
            stack.pop_back();
            if (indented) newline(stack.size());
            out.push_back(object ? '}' : ']');
            continue;
        }
        if (top.next > 0) out += item_sep;
        if (indented) newline(stack.size());
        const auto [key, child] = top.items[top.next++];
        if (key != nullptr) {
            append_quoted(out, *key, opts.ensure_ascii);
            out += key_sep;
        }
        open(*child);  // may push: `top` is not used after this
        hand_over();
    }
}

constexpr std::size_t WRITER_INDENT = 2;

}  // namespace

JsonTextWriter::JsonTextWriter(std::string& out, std::size_t depth, std::ostream* sink)
    : out_(out), depth_(depth), sink_(sink) {}

void JsonTextWriter::open(char bracket) {
    out_.push_back(bracket);
    open_.push_back({bracket == '{' ? '}' : ']', true});
    ++depth_;
}

void JsonTextWriter::close(char bracket) {
    --depth_;
    const bool empty = open_.back().empty;
    open_.pop_back();
    if (!empty) newline();
    out_.push_back(bracket);
    hand_over();
}

void JsonTextWriter::close_to(std::size_t count) {
    while (open_.size() > count) close(open_.back().closer);
}

void JsonTextWriter::item() {
    if (!open_.back().empty) out_.push_back(',');
    open_.back().empty = false;
    newline();
}

void JsonTextWriter::key(std::string_view name) {
    item();
    text(name);
    out_ += ": ";
}

void JsonTextWriter::text(std::string_view value) { append_quoted(out_, value, true); }

void JsonTextWriter::number(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

void JsonTextWriter::value(const Json& value) {
    write_json(out_, value, {.indent = static_cast<int>(WRITER_INDENT)}, sink_, depth_);
}

void JsonTextWriter::raw(std::string_view text) { out_ += text; }

void JsonTextWriter::flush() {
    if (sink_ == nullptr) return;
    sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
}

void JsonTextWriter::newline() {
    // A line break and the indentation of the current depth, in one append where it fits.
    static constexpr std::string_view BREAKS = "\n                                                ";
    const std::size_t width = 1 + WRITER_INDENT * depth_;
    if (width <= BREAKS.size()) {
        out_.append(BREAKS.data(), width);
        return;
    }
    out_.push_back('\n');
    out_.append(WRITER_INDENT * depth_, ' ');
}

void JsonTextWriter::hand_over() {
    if (out_.size() >= STREAM_CHUNK) flush();
}

void dump_to(std::string& out, const Json& value, const DumpOptions& opts) { write_json(out, value, opts, nullptr); }

void dump_to(std::ostream& out, const Json& value, const DumpOptions& opts) {
    std::string buffer;
    write_json(buffer, value, opts, &out);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

std::string dumps(const Json& value, const DumpOptions& opts) {
    std::string out;
    dump_to(out, value, opts);
    return out;
}

namespace {

// A DOM builder with a nesting limit that never recurses on the document. (nlohmann's callback
// parser would do for the limit, but it scans the enclosing array or object for discarded
// values after every nested value it closes, which makes a long array of objects quadratic.
// Its plain DOM builder grows each object in place, and an ordered object's members cannot be
// moved when it grows (their keys are const), so every growth copied the members already read,
// recursing once per level of a value that nests deep.) An open object keeps its members in a
// list of its own, whose growth moves them, and is filled once when it closes.
class DepthLimitedBuilder {
public:
    DepthLimitedBuilder(Json& result, std::size_t max_depth) : result_(result), max_depth_(max_depth) {}

    bool null() { return put(Json()); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(Json(value)); }
    bool string(Json::string_t& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) {
        enter();
        open_.push_back({Json::object(), {}, {}, true});
        return true;
    }
    bool key(Json::string_t& value) {
        open_.back().key = std::move(value);
        return true;
    }
    bool end_object() {
        Open& top = open_.back();
        auto& members = top.value.get_ref<Json::object_t&>();
        members.reserve(top.members.size());
        for (auto& [name, member] : top.members) {
            // A repeated key keeps its first place and takes the last value, as nlohmann reads it.
            if (auto [at, added] = members.emplace(name, std::move(member)); !added) at->second = std::move(member);
        }
        return close();
    }
    bool start_array(std::size_t) {
        enter();
        open_.push_back({Json::array(), {}, {}, false});
        return true;
    }
    bool end_array() { return close(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    struct Open {
        Json value;
        std::vector<std::pair<std::string, Json>> members;  // an object's, in the order read
        std::string key;                                     // an object's key waiting for its value
        bool object = false;
    };

    void enter() {
        if (open_.size() >= max_depth_) {
            throw JsonError("JSON nesting deeper than " + std::to_string(max_depth_) + " levels", 0);
        }
    }

    bool put(Json&& value) {
        if (open_.empty()) {
            result_ = std::move(value);
        } else if (Open& top = open_.back(); top.object) {
            top.members.emplace_back(std::move(top.key), std::move(value));
        } else {
            top.value.get_ref<Json::array_t&>().push_back(std::move(value));
        }
        return true;
    }

    bool close() {
        Json done = std::move(open_.back().value);
        open_.pop_back();
        return put(std::move(done));
    }

    Json& result_;
    std::size_t max_depth_;
    std::vector<Open> open_;
};

}  // namespace

Json loads(std::string_view text, std::size_t max_depth) {
    Json result;
    DepthLimitedBuilder builder(result, max_depth);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::parse_error& e) {
        throw JsonError(e.what(), e.byte > 0 ? e.byte - 1 : 0);
    } catch (const Json::exception& e) {
        // A number out of range and the like: the reader gives no position for these.
        throw JsonError(e.what(), 0);
    }
    return result;
}

}  // namespace ferrowick::support
