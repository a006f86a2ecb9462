// Token kinds, tokens, lexical errors and the vocabulary tables, plus the shared text helpers
// of the lexer's units.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/lexer/internal.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

namespace {

constexpr std::string_view TOKEN_TYPE_NAMES[] = {
#define TOKEN_KIND(member, category) #member,
#define TOKEN_KIND_NAMED(member, name, category) name,
#include "ferrowick/lexer/tokenkinds.def"
};

}  // namespace

std::string_view name(TokenType type) {
    const int value = to_int(type);
    if (value < 1 || value > static_cast<int>(TOKEN_TYPE_COUNT)) {
        throw std::out_of_range("TokenType value " + std::to_string(value) + " is no member");
    }
    return TOKEN_TYPE_NAMES[static_cast<std::size_t>(value - 1)];
}

std::optional<TokenType> token_type_from_int(long long value) noexcept {
    if (value < 1 || value > static_cast<long long>(TOKEN_TYPE_COUNT)) return std::nullopt;
    return static_cast<TokenType>(value);
}

std::optional<TokenType> token_type_from_name(std::string_view member_name) noexcept {
    static const std::unordered_map<std::string_view, TokenType> by_name = [] {
        std::unordered_map<std::string_view, TokenType> map;
        for (std::size_t i = 0; i < TOKEN_TYPE_COUNT; ++i) {
            map.emplace(TOKEN_TYPE_NAMES[i], static_cast<TokenType>(i + 1));
        }
        return map;
    }();
    const auto it = by_name.find(member_name);
    if (it == by_name.end()) return std::nullopt;
    return it->second;
}

const std::vector<TokenType>& all_token_types() {
    static const std::vector<TokenType> all = [] {
        std::vector<TokenType> members;
        members.reserve(TOKEN_TYPE_COUNT);
        for (std::size_t i = 1; i <= TOKEN_TYPE_COUNT; ++i)
            members.push_back(static_cast<TokenType>(i));
        return members;
    }();
    return all;
}

std::ostream& operator<<(std::ostream& out, TokenType type) { return out << name(type); }

// ---------------------------------------------------------------- Token

std::ostream& operator<<(std::ostream& out, const TokenLocation& location) {
    return out << location.to_string();
}

std::string Token::str() const {
    std::string text(name(type));
    text += '(';
    text += value;
    text += ')';
    return text;
}

std::string Token::repr() const {
    std::string text = "Token(";
    text += name(type);
    text += ", '";
    text += value;
    text += "', ";
    text += location.to_string();
    text += ')';
    return text;
}

std::ostream& operator<<(std::ostream& out, const Token& token) { return out << token.str(); }

std::string keyword_of(const Token& token) {
    if (is_literal(token.type) || token.value.empty()) return std::string();
    return support::upper(token.value);
}

// ---------------------------------------------------------------- LexerError

LexerError::LexerError(const std::string& message, const models::SourceLocation& location_,
                       std::string token_value_)
    : plugins::ParseError(message, location_.line, location_.column) {
    location = location_;
    token_value = std::move(token_value_);
}

std::unique_ptr<plugins::ParseError> LexerError::clone() const {
    return std::make_unique<LexerError>(*this);
}

void LexerError::rethrow() const { throw *this; }

// ---------------------------------------------------------------- tables

namespace {

std::vector<std::string_view> keys_of(const std::vector<TokenTypeTable::Entry>& entries) {
    std::vector<std::string_view> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.first);
    return keys;
}

}  // namespace

namespace detail {

TextIndex::TextIndex(const std::vector<std::string_view>& keys) : keys_(keys) {
    std::size_t capacity = 16;
    while (capacity < keys_.size() * 4) capacity *= 2;  // at most a quarter full
    slots_.assign(capacity, -1);
    mask_ = capacity - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (find(keys_[i]) >= 0) throw std::logic_error("duplicate key in a vocabulary table");
        std::size_t slot = hash(keys_[i]) & mask_;
        while (slots_[slot] >= 0) slot = (slot + 1) & mask_;
        slots_[slot] = static_cast<std::int32_t>(i);
        if (!keys_[i].empty()) {
            lengths_by_first_byte_[static_cast<unsigned char>(keys_[i][0])] |= std::uint64_t{1}
                                                                              << std::min<std::size_t>(keys_[i].size(), 63);
        }
    }
}

std::uint64_t TextIndex::hash(std::string_view key) noexcept {
    // Eight bytes at a time, each block mixed in with a multiply: the words looked up are short,
    // and a hash that takes a byte per step costs more than the lookup itself. A key of eight
    // bytes or more ends with the block of its last eight (overlapping the one before); a
    // shorter one is one block gathered byte by byte. Loads of a fixed size need no call.
    const auto block_at = [bytes = key.data()](std::size_t at) {
        std::uint64_t block;
        std::memcpy(&block, bytes + at, sizeof block);
        return block;
    };
    const auto mix = [](std::uint64_t h, std::uint64_t block) {
        h = (h ^ block) * 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 31);
    };
    const std::size_t size = key.size();
    std::uint64_t h = (size + 1) * 0x9E3779B97F4A7C15ull;
    if (size < 8) {
        std::uint64_t block = 0;
        for (std::size_t i = 0; i < size; ++i) block |= std::uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
        return mix(h, block);
    }
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) h = mix(h, block_at(i));
    if (i < size) h = mix(h, block_at(size - 8));
    return h;
}

std::int32_t TextIndex::find(std::string_view key) const noexcept {
    if (!key.empty()) {
        const std::uint64_t lengths = lengths_by_first_byte_[static_cast<unsigned char>(key[0])];
        if (((lengths >> std::min<std::size_t>(key.size(), 63)) & 1) == 0) return -1;
    }
    for (std::size_t slot = hash(key) & mask_;; slot = (slot + 1) & mask_) {
        const std::int32_t i = slots_[slot];
        if (i < 0) return -1;
        if (keys_[static_cast<std::size_t>(i)] == key) return i;
    }
}

}  // namespace detail

TokenTypeTable::TokenTypeTable(std::vector<Entry> entries)
    : entries_(std::move(entries)), index_(keys_of(entries_)) {}

WordSet::WordSet(std::vector<std::string_view> words) : words_(std::move(words)), index_(words_) {}

namespace detail {

const TokenTypeTable& CobolLexerPure::SINGLE_CHAR_TOKENS() {
    using T = TokenType;
    static const TokenTypeTable table({
        {".", T::PERIOD},
        {",", T::COMMA},
        {";", T::SEMICOLON},
        {":", T::COLON},
        {"(", T::LEFT_PAREN},
        {")", T::RIGHT_PAREN},
        {"+", T::PLUS},
        {"-", T::MINUS},
        {"*", T::MULTIPLY_OP},
        {"/", T::DIVIDE_OP},
        {"=", T::ASSIGN},
        {"$", T::CURRENCY},
        {">", T::GREATER},
        {"<", T::LESS},
    });
    return table;
}

const TokenTypeTable& CobolLexerPure::KEYWORDS() {
    static const TokenTypeTable table({
#define TOKEN_KEYWORD(member, word, category) {word, TokenType::member},
#define TOKEN_SPELLING(member, word) {word, TokenType::member},
#include "ferrowick/lexer/tokenkinds.def"
    });
    return table;
}

const WordSet& CobolLexerPure::FIGURATIVE_CONSTANTS() {
    static const WordSet set({"ZERO", "ZEROS", "ZEROES", "SPACE", "SPACES", "HIGH-VALUE",
                              "HIGH-VALUES", "LOW-VALUE", "LOW-VALUES", "QUOTE", "QUOTES", "ALL",
                              "NULL", "NULLS"});
    return set;
}

const WordSet& CobolLexerPure::LITERAL_PREFIXES() {
    static const WordSet set({"X", "N", "G", "Z", "U", "B"});
    return set;
}

const support::Regex& LEVEL_NUM_RE() {
    static const support::Regex re(R"(^\d{2}$)");
    return re;
}

const support::Regex& LEVEL_NUMBER_1_2DIGIT_RE() {
    static const support::Regex re(R"(^\d{1,2}$)");
    return re;
}

}  // namespace detail

// ---------------------------------------------------------------- shared helpers

namespace detail::lexer {

LineText::LineText(std::string_view text) : bytes_(text), ascii_(support::is_ascii(text)) {
    if (ascii_) return;
    cps_.reserve(text.size());
    offsets_.reserve(text.size() + 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        offsets_.push_back(pos);
        cps_.push_back(support::next_code_point(text, pos));
    }
    offsets_.push_back(text.size());
}

bool upper_is(char32_t c, char upper_letter) {
    if (c < 0x80) {
        const char32_t up = (c >= U'a' && c <= U'z') ? c - 0x20 : c;
        return up == static_cast<char32_t>(upper_letter);
    }
    const std::u32string up = support::upper(c);
    return up.size() == 1 && up[0] == static_cast<char32_t>(upper_letter);
}

std::optional<char32_t> code_point_at(std::string_view text, std::size_t index) noexcept {
    if (index < text.size() && support::is_ascii(text.substr(0, index + 1))) {
        return static_cast<unsigned char>(text[index]);
    }
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < text.size(); ++i) {
        const char32_t c = support::next_code_point(text, pos);
        if (i == index) return c;
    }
    return std::nullopt;
}

std::string_view first_word(std::string_view text) noexcept {
    text = support::strip_view(text);
    for (auto it = support::CodePoints(text).begin(); it != support::CodePoints(text).end(); ++it) {
        if (support::is_space(*it)) return text.substr(0, it.offset());
    }
    return text;
}

std::string upper_text(std::string_view text) {
    return support::is_ascii(text) ? support::ascii_upper(text) : support::upper(text);
}

namespace {

// Longest key of KEYWORDS and FIGURATIVE_CONSTANTS ("WORKING-STORAGE"): a longer ASCII word
// is neither, so its upper-casing and lookups are skipped.
constexpr std::size_t LONGEST_VOCABULARY_WORD = 15;

}  // namespace

namespace {

/// An ASCII word of at most LONGEST_VOCABULARY_WORD bytes, upper-cased and packed into two
/// 64-bit blocks (byte i of the word is byte i % 8 of block i / 8), with its length in the last
/// byte: two words are equal when their blocks are, so a lookup compares two integers.
struct PackedWord {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    static PackedWord of(std::string_view word) noexcept {
        PackedWord packed;
        const std::size_t size = word.size();
        const std::size_t in_low = std::min<std::size_t>(size, 8);
        for (std::size_t i = 0; i < in_low; ++i) {
            packed.low |= std::uint64_t{static_cast<unsigned char>(support::ascii_upper(word[i]))} << (8 * i);
        }
        for (std::size_t i = in_low; i < size; ++i) {
            packed.high |= std::uint64_t{static_cast<unsigned char>(support::ascii_upper(word[i]))} << (8 * (i - 8));
        }
        packed.high |= std::uint64_t{size} << 56;
        return packed;
    }
    std::uint64_t hash() const noexcept {
        std::uint64_t h = (low ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ high) * 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }
    bool operator==(const PackedWord&) const = default;
};
static_assert(LONGEST_VOCABULARY_WORD < 16, "a packed word keeps its length in its last byte");

/// Keywords and figurative constants in one table, so that a word takes one lookup: each
/// keyword gives its kind, each figurative constant that is no keyword FIGURATIVE_CONSTANT.
/// Beside it, the shapes its ASCII words have: which first and which last characters occur at
/// each length. Most words of a program are data names, and a name whose shape no entry has
/// is settled without upper-casing or hashing it. The ASCII entries are held packed as well, in
/// a hash table of their own that an ASCII word is looked up in.
class Vocabulary {
public:
    Vocabulary() : table_(entries()) {
        std::size_t ascii_entries = 0;
        for (const auto& [word, kind] : table_) {
            if (word.size() > LONGEST_VOCABULARY_WORD || !support::is_ascii(word)) continue;
            first_[word.size()][static_cast<unsigned char>(word.front())] = true;
            last_[word.size()][static_cast<unsigned char>(word.back())] = true;
            ++ascii_entries;
        }
        std::size_t capacity = 16;
        while (capacity < ascii_entries * 4) capacity *= 2;  // at most a quarter full
        packed_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (const auto& [word, kind] : table_) {
            if (word.size() > LONGEST_VOCABULARY_WORD || !support::is_ascii(word)) continue;
            const PackedWord packed = PackedWord::of(word);
            std::size_t slot = packed.hash() & mask_;
            while (packed_[slot].kind) slot = (slot + 1) & mask_;
            packed_[slot] = {packed, kind};
        }
    }

    /// The kind of an ASCII word of at most LONGEST_VOCABULARY_WORD bytes, in any case.
    std::optional<TokenType> find_ascii(std::string_view word) const noexcept {
        const auto upper = [](char ch) { return static_cast<unsigned char>(support::ascii_upper(ch)); };
        if (word.empty() || !first_[word.size()][upper(word.front())] || !last_[word.size()][upper(word.back())]) {
            return std::nullopt;
        }
        const PackedWord packed = PackedWord::of(word);
        for (std::size_t slot = packed.hash() & mask_;; slot = (slot + 1) & mask_) {
            const Slot& entry = packed_[slot];
            if (!entry.kind || entry.word == packed) return entry.kind;
        }
    }
    std::optional<TokenType> find(std::string_view upper_word) const noexcept { return table_.find(upper_word); }

private:
    static std::vector<TokenTypeTable::Entry> entries() {
        const TokenTypeTable& keywords = CobolLexerPure::KEYWORDS();
        std::vector<TokenTypeTable::Entry> all(keywords.begin(), keywords.end());
        for (const std::string_view word : CobolLexerPure::FIGURATIVE_CONSTANTS()) {
            if (!keywords.contains(word)) all.emplace_back(word, TokenType::FIGURATIVE_CONSTANT);
        }
        return all;
    }

    struct Slot {
        PackedWord word;
        std::optional<TokenType> kind;  // empty slot: none
    };

    TokenTypeTable table_;
    using Shapes = std::array<std::array<bool, 128>, LONGEST_VOCABULARY_WORD + 1>;
    Shapes first_{};
    Shapes last_{};
    std::vector<Slot> packed_;
    std::size_t mask_ = 0;
};

}  // namespace

TokenType classify_word(std::string_view word, bool ascii) {
    static const Vocabulary vocabulary;
    std::optional<TokenType> kind;
    if (ascii || support::is_ascii(word)) {
        if (word.size() <= LONGEST_VOCABULARY_WORD) kind = vocabulary.find_ascii(word);
        if (kind) return *kind;
        // Only two characters can be a level number: a longer ASCII word needs no digit scan.
        return word.size() == 2 && is_two_decimal_digits(word) ? TokenType::LEVEL_NUMBER : TokenType::IDENTIFIER;
    }
    kind = vocabulary.find(support::upper(word));
    if (kind) return *kind;
    if (is_two_decimal_digits(word)) return TokenType::LEVEL_NUMBER;
    return TokenType::IDENTIFIER;
}

bool is_two_decimal_digits(std::string_view text) noexcept {
    if (text.size() == 2)
        return is_ascii_digit(static_cast<unsigned char>(text[0])) &&
               is_ascii_digit(static_cast<unsigned char>(text[1]));
    if (text.size() < 2 || support::is_ascii(text)) return false;
    std::size_t count = 0;
    for (const char32_t c : support::CodePoints(text)) {
        if (++count > 2 || !support::is_decimal_digit(c)) return false;
    }
    return count == 2;
}

bool is_level_number_1_to_99(std::string_view text) noexcept {
    // ASCII text, nearly always: one or two ASCII digits, or three characters and more.
    const auto digit = [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); };
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (text.size() == 1 && ascii(text[0])) return digit(text[0]) && text[0] != '0';
    if (text.size() == 2 && ascii(text[0]) && ascii(text[1])) {
        return digit(text[0]) && digit(text[1]) && (text[0] != '0' || text[1] != '0');
    }
    if (text.size() >= 3 && ascii(text[0]) && ascii(text[1]) && ascii(text[2])) return false;
    int value = 0;
    std::size_t count = 0;
    for (const char32_t c : support::CodePoints(text)) {
        if (++count > 2) return false;
        if (!(c < 0x80 ? is_ascii_digit(c) : support::is_decimal_digit(c))) return false;
        value = value * 10 + support::digit_value(c);
    }
    return count >= 1 && value >= 1 && value <= 99;
}

namespace {

// Lines and columns are computed as index + 1 and start_col + position: arguments are kept
// far from the limits of int64_t.
constexpr std::int64_t ARGUMENT_LIMIT = std::int64_t{1} << 48;

}  // namespace

void require_line_index(std::int64_t line_num) {
    if (line_num < 0 || line_num > ARGUMENT_LIMIT) {
        throw std::out_of_range("line index " + std::to_string(line_num) + " is out of range");
    }
}

void require_position(std::int64_t position, std::size_t size, const char* what) {
    if (position < 0 || static_cast<std::uint64_t>(position) >= size) {
        throw std::out_of_range(std::string(what) + " " + std::to_string(position) +
                                " is outside the text of " + std::to_string(size) + " characters");
    }
}

void require_column(std::int64_t start_col) {
    if (start_col > ARGUMENT_LIMIT || start_col < -ARGUMENT_LIMIT) {
        throw std::out_of_range("start column " + std::to_string(start_col) + " is out of range");
    }
}

}  // namespace detail::lexer

}  // namespace ferrowick
