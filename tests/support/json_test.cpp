/*
 * Checks JSON writing, piecewise writing and reading, largely by holding one path against another.
 * The text from dumps is first pinned to literals for layout, key order, escapes and numbers; it
 * then serves as the reference for dump_to and JsonTextWriter, which must give the same bytes. The
 * reading tests cover refused documents, the nesting limit and round trips. Very deep values
 * appear on both sides, since neither may recurse once per level.
 */
#include "ferrowick/support/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "ferrowick/support/text.h"

namespace ferrowick::support {
namespace {

// A small value with the shapes that layouts treat differently: an empty object in an array, an
// empty array in an object, and a double without a fraction, which must keep its .0.
Json sample() {
    Json v = Json::object();
    v["a"] = Json::array({1, 2, Json::object()});
    v["b"] = Json::object({{"c", Json::array()}});
    v["d"] = 1.0;
    return v;
}

TEST(JsonDumps, CompactAndIndentedLayouts) {
    EXPECT_EQ(dumps(sample()), R"({"a": [1, 2, {}], "b": {"c": []}, "d": 1.0})");
    EXPECT_EQ(dumps(sample(), {.indent = 2}),
              "{\n  \"a\": [\n    1,\n    2,\n    {}\n  ],\n  \"b\": {\n    \"c\": []\n  },\n  \"d\": 1.0\n}");
    // Zero and negative indents still break lines, only without leading spaces; empty containers
    // stay on one line.
    const std::string flat = "{\n\"a\": [\n1,\n2,\n{}\n],\n\"b\": {\n\"c\": []\n},\n\"d\": 1.0\n}";
    EXPECT_EQ(dumps(sample(), {.indent = 0}), flat);
    EXPECT_EQ(dumps(sample(), {.indent = -3}), flat);
    EXPECT_EQ(dumps(Json::array({1, nullptr}), {.item_separator = ",", .key_separator = ":"}), "[1,null]");
    // The item separator goes between items only, so a single member shows none of it; the array
    // below has it before the line break.
    EXPECT_EQ(dumps(Json::object({{"x", 1}}), {.indent = 1, .item_separator = " ,"}), "{\n \"x\": 1\n}");
    EXPECT_EQ(dumps(Json::array({1, 2}), {.indent = 1, .item_separator = " ,"}), "[\n 1 ,\n 2\n]");
}

TEST(JsonDumps, KeyOrderIsInsertionOrderUnlessSorted) {
    Json v = Json::object();
    v["b"] = 1;
    v["a"] = Json::object({{"d", 1}, {"c", 2}});
    v["b"] = 3;  // re-assignment keeps the place
    EXPECT_EQ(dumps(v), R"({"b": 3, "a": {"d": 1, "c": 2}})");
    // Sorting reaches nested objects too: c comes before d inside a.
    EXPECT_EQ(dumps(v, {.item_separator = ",", .key_separator = ":", .sort_keys = true}),
              R"({"a":{"c":2,"d":1},"b":3})");
}

// Control characters are escaped under either setting, while 7F and everything beyond ASCII are
// escaped only with ensure_ascii. A character cut short, such as E2 82, becomes one U+FFFD, not
// one per byte.
TEST(JsonDumps, StringEscaping) {
    // The length is given because the text starts with a zero byte. U+1F600 lies above FFFF and so
    // needs two escapes: less 10000 it is F600, whose upper ten bits give d83d and lower ten de00.
    // The slash stays as it is.
    const std::string text = std::string("\x00\x1F\x7F", 3) + "\xC3\xA9\xF0\x9F\x98\x80\"\\\b\f\n\r\t/";
    EXPECT_EQ(dumps(text), R"("\u0000\u001f\u007f\u00e9\ud83d\ude00\"\\\b\f\n\r\t/")");
    EXPECT_EQ(dumps(Json("\x7F\xC3\xA9\xF0\x9F\x98\x80\x01"), {.ensure_ascii = false}),
              "\"\x7F\xC3\xA9\xF0\x9F\x98\x80\\u0001\"");
    // Invalid UTF-8 becomes U+FFFD, escaped or raw; keys get the same treatment.
    EXPECT_EQ(dumps(Json("a\xFF" "b\xE2\x82")), R"("a\ufffdb\ufffd")");
    EXPECT_EQ(dumps(Json("a\xFF"), {.ensure_ascii = false}), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(dumps(Json::object({{"k\xC3", 1}})), R"({"k\ufffd": 1})");
    EXPECT_EQ(quote_json_string("\xE2\x80\xA8"), R"("\u2028")");
}

TEST(JsonDumps, EscapesASpecialByteAtAnyPlaceOfALongText) {
    // Plain runs are scanned eight bytes at a time: a byte to escape is found wherever it stands.
    const struct {
        std::string byte;
        std::string escaped;
    } cases[] = {{"\"", "\\\""}, {"\\", "\\\\"}, {std::string(1, '\0'), "\\u0000"}, {"\x1F", "\\u001f"},
                 {"\x7F", "\\u007f"}, {"\n", "\\n"},  {"\xC3\xA9", "\\u00e9"}};
    for (const auto& c : cases) {
        // Lengths up to 20 cover texts shorter than one eight-byte word, two full words and a
        // remainder of four. The inner loop includes the length itself, so the special byte also
        // stands last.
        for (std::size_t length = 0; length <= 20; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                const std::string text = std::string(at, 'a') + c.byte + std::string(length - at, 'b');
                const std::string expected =
                    "\"" + std::string(at, 'a') + c.escaped + std::string(length - at, 'b') + "\"";
                EXPECT_EQ(quote_json_string(text), expected) << c.escaped << " at " << at << " of " << length;
            }
        }
    }
    for (std::size_t length = 0; length <= 20; ++length) {
        // Space (20) and tilde (7E) are the lowest and highest plain ASCII bytes; their neighbours
        // 1F and 7F are escaped, so an off-by-one bound would show here or above.
        const std::string plain = std::string(length, ' ') + "~";
        EXPECT_EQ(quote_json_string(plain), "\"" + plain + "\"");
    }
}

// The plain run is copied a word at a time: it ends at the first byte to escape wherever it
// stands, short texts included, and the copy writes nothing past the text's length.
TEST(JsonCopyPlain, CopiesTheRunBeforeTheFirstByteToEscape) {
    const std::string specials[] = {"\"", "\\", std::string(1, '\0'), "\x1F", "\x7F", "\xC3\xA9"};
    // The run is the number of bytes before the first one to escape, or the whole length if there
    // is none. The output gets four guard characters behind the text's length.
    const auto check = [](const std::string& text, std::size_t run) {
        std::string out(text.size() + 4, '#');
        // A failed assertion leaves only this lambda, so the loops go on with the next text.
        ASSERT_EQ(json_copy_plain(text, out.data()), run) << text;
        EXPECT_EQ(out.substr(0, run), text.substr(0, run)) << text;
        // Bytes between the run and the text's length may be overwritten by a whole-word copy;
        // only those beyond it must stay untouched.
        EXPECT_EQ(out.substr(text.size()), "####") << text;
        EXPECT_EQ(json_plain_prefix(text), run) << text;
    };
    for (std::size_t length = 0; length <= 20; ++length) {
        check(std::string(length, '~'), length);
        for (const auto& special : specials) {
            for (std::size_t at = 0; at <= length; ++at) {
                // The filler behind the special byte is plain too, so nothing else can end the
                // run.
                check(std::string(at, 'a') + special + std::string(length - at, ' '), at);
            }
        }
    }
}

TEST(JsonDumps, NumberForms) {
    struct Case {
        Json value;
        const char* text;
    };
    // A double without a fraction keeps .0, so that it does not read back as an integer. Exponents
    // start below 0.0001 and at 1e16, hence 1e15 is written out in full. The smallest int64 is
    // built by a subtraction because its magnitude does not fit in a long long literal.
    const Case cases[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {-0.0, "-0.0"},
        {2.5e-300, "2.5e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::int64_t{-9223372036854775807LL - 1}, "-9223372036854775808"},
        {std::uint64_t{18446744073709551615ULL}, "18446744073709551615"},
        {true, "true"},
        {nullptr, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(dumps(c.value), c.text);
}

TEST(JsonDumps, DeepNestingDoesNotRecurse) {
    Json deep = Json::array();
    // Each round wraps the value in one more array: 100000 rounds around the first empty one make
    // 100001 levels with two brackets each.
    for (int i = 0; i < 100000; ++i) deep = Json::array({std::move(deep)});
    const std::string text = dumps(deep);
    EXPECT_EQ(text.size(), 2u * 100001u);
    EXPECT_EQ(text.substr(0, 3), "[[[");
}

TEST(JsonDumps, IndentationGrowsWithDepth) {
    // Deeper levels than any earlier line: the indentation text grows as it is needed.
    Json v = Json::array({Json::array({Json::array({1})}), 2});
    EXPECT_EQ(dumps(v, {.indent = 3}), "[\n   [\n      [\n         1\n      ]\n   ],\n   2\n]");
    Json deep = Json::array({7});
    for (int i = 0; i < 300; ++i) deep = Json::array({std::move(deep)});
    const std::string text = dumps(deep, {.indent = 4});
    // The 7 sits inside its own array and 300 more, so its line starts with 4 * 301 = 1204 spaces.
    EXPECT_NE(text.find("\n" + std::string(4 * 301, ' ') + "7\n"), std::string::npos);
}

TEST(JsonDumps, StreamWriterGivesTheSameText) {
    // Larger than one piece handed to the stream, so that the text crosses several.
    Json big = Json::array();
    for (int i = 0; i < 20000; ++i) big.push_back(Json::object({{"n", i}, {"t", "x\u00e9"}}));
    for (const DumpOptions& opts : {DumpOptions{}, DumpOptions{.indent = 2}}) {
        std::ostringstream stream;
        dump_to(stream, big, opts);
        EXPECT_EQ(stream.str(), dumps(big, opts));
    }
    std::ostringstream small;
    dump_to(small, Json(1.0));
    EXPECT_EQ(small.str(), "1.0");
}

// Writes `value` through the piecewise writer: its outer `levels` of containers opened and
// closed item by item, what lies below as whole values (strings and integers as their own
// pieces).
void write_in_pieces(JsonTextWriter& json, const Json& value, int levels) {
    // Empty containers fall through to value(), as does everything below the chosen depth.
    if (levels > 0 && value.is_structured() && !value.empty()) {
        json.open(value.is_object() ? '{' : '[');
        // For an array, items() yields the index as key, which is why only objects pass it on.
        // Each child must be announced by key() or item() before it is written.
        for (const auto& [key, child] : value.items()) {
            if (value.is_object()) {
                json.key(key);
            } else {
                json.item();
            }
            write_in_pieces(json, child, levels - 1);
        }
        json.close(value.is_object() ? '}' : ']');
    } else if (value.is_string()) {
        json.text(value.get_ref<const std::string&>());
    } else if (value.is_number_integer()) {
        // Read as a signed 64-bit number, which is enough for the small integers in these tests.
        json.number(value.get<std::int64_t>());
    } else {
        json.value(value);
    }
}

TEST(JsonTextWriter, PiecesGiveTheTextOfTheWholeValue) {
    Json nested = Json::object();
    nested["files"] = Json::array({sample(), Json::object({{"e", "\u00e9\n\"q\""}, {"f", Json::array()}}), 7});
    nested["empty"] = Json::object();
    nested["n"] = -3;
    const Json values[] = {Json::object(), Json::array(), sample(), nested, Json("x"), Json(2.5)};
    for (const Json& value : values) {
        // Level 0 writes the value in one call; each further level opens one more layer by hand.
        // The text must not depend on where the split falls.
        for (int levels = 0; levels <= 3; ++levels) {
            std::string text;
            JsonTextWriter json(text);
            write_in_pieces(json, value, levels);
            EXPECT_EQ(text, dumps(value, {.indent = 2})) << dumps(value) << " levels " << levels;
        }
    }
    // Started some levels in, as a bundle writes a scenario within its array.
    std::string text = "[\n  [\n    ";
    // The text already holds two opened arrays and the indentation of the next item. The 2 makes
    // the writer indent its lines from that depth; the two outer brackets stay the caller's to
    // close, as done below.
    JsonTextWriter json(text, 2);
    write_in_pieces(json, sample(), 1);
    text += "\n  ]\n]";
    EXPECT_EQ(text, dumps(Json::array({Json::array({sample()})}), {.indent = 2}));
}

TEST(JsonTextWriter, HandsTheTextOverAsItGoesAndClosesWhatIsOpen) {
    Json big = Json::array();
    for (int i = 0; i < 20000; ++i) big.push_back(Json::object({{"n", i}, {"t", "x"}}));
    std::string buffer;
    std::ostringstream stream;
    // The writer fills the buffer and passes it on to the stream as it grows, so the finished text
    // has to be read from the stream.
    JsonTextWriter json(buffer, 0, &stream);
    json.open('{');
    json.key("big");
    json.value(big);
    json.key("open");
    json.open('[');
    json.item();
    json.open('{');
    // Most of the text is in the stream already; the buffer holds less than two pieces.
    EXPECT_GT(stream.str().size(), 300'000U);
    // This bound keeps memory use independent of the document's size: the array alone comes to
    // roughly 900,000 bytes.
    EXPECT_LT(buffer.size(), 2U * 64 * 1024);
    // The outer object, the array under "open" and the object in it; the big array was written
    // whole and does not count.
    EXPECT_EQ(json.open_count(), 3U);
    // The argument is the number of containers to leave open, so this closes the inner object and
    // its array, innermost first.
    json.close_to(1);
    EXPECT_EQ(json.open_count(), 1U);
    json.close_to(0);
    // Closing may leave the last text in the buffer; the stream is complete only after this call.
    json.flush();
    EXPECT_TRUE(buffer.empty());
    Json whole = Json::object({{"big", big}, {"open", Json::array({Json::object()})}});
    EXPECT_EQ(stream.str(), dumps(whole, {.indent = 2}));
}

TEST(JsonLoads, ParsesAndRejects) {
    const Json v = loads(R"({"z": [1, 2.5, "\u00e9"], "a": null})");
    EXPECT_EQ(v.begin().key(), "z");  // order kept
    EXPECT_EQ(v["z"][2], "\xC3\xA9");
    EXPECT_EQ(dumps(loads(dumps(sample()))), dumps(sample()));
    EXPECT_THROW(loads("{\"a\": }"), JsonError);
    EXPECT_THROW(loads("[1] x"), JsonError);
    // The reader refuses invalid UTF-8, whereas the writer replaces it.
    EXPECT_THROW(loads("\"\xFF\""), JsonError);
    // EXPECT_THROW also accepts derived types, so this fixes only the base that callers may catch.
    EXPECT_THROW(loads(""), std::invalid_argument);
    // Numbers out of range are bad documents too, not the JSON library's own errors.
    for (const char* text : {"1e400", "-1e400", "[1, 2e999]", "{\"a\": 1E+400}"}) {
        EXPECT_THROW(loads(text), JsonError) << text;
    }
    try {
        loads("[1, 2,");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_GT(e.byte_offset(), 0u);
    }
}

TEST(JsonLoads, AnyByteStringRoundTripsAsItsSanitizedText) {
    // A fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937_64 engine(7);
    for (int round = 0; round < 1000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 9, the empty string included.
        const auto length = engine() % 10;
        for (std::uint64_t k = 0; k < length; ++k) bytes.push_back(static_cast<char>(engine() & 0xFF));
        for (bool ascii : {true, false}) {
            const std::string text = dumps(Json(bytes), {.ensure_ascii = ascii});
            // Bad bytes are replaced when writing, so the original bytes cannot come back; what is
            // read must equal their sanitized form, whether escaped or raw.
            ASSERT_EQ(loads(text).get<std::string>(), sanitize_utf8(bytes)) << repr(bytes);
        }
    }
}

TEST(JsonLoads, NestingLimit) {
    // The limit is inclusive: ten levels pass at 10, eleven do not.
    EXPECT_NO_THROW(loads(std::string(10, '[') + std::string(10, ']'), 10));
    EXPECT_THROW(loads(std::string(11, '[') + std::string(11, ']'), 10), JsonError);
    EXPECT_THROW(loads(std::string(100000, '[')), JsonError);
}

TEST(JsonLoads, DeepObjectsWithLaterMembersReadWithoutRecursion) {
    // Each level's object gains a member after its deep one: a growth that copied the members
    // read so far would recurse once per level.
    constexpr int LEVELS = 200000;
    std::string text;
    for (int i = 0; i < LEVELS; ++i) text += "{\"a\": ";
    text += "[0]";
    // The innermost object closes first and gets 0, the outermost gets LEVELS - 1, which the check
    // below looks for.
    for (int i = 0; i < LEVELS; ++i) text += ", \"b\": " + std::to_string(i) + "}";
    // One more than LEVELS, because the innermost array is a level as well.
    const Json value = loads(text, LEVELS + 1);
    EXPECT_EQ(value["b"], LEVELS - 1);
    const Json* inner = &value;
    // Walks down by pointer, so nothing is copied and the test itself does not recurse.
    for (int i = 0; i < LEVELS; ++i) inner = &(*inner)["a"];
    EXPECT_EQ(*inner, Json::array({0}));
    // A repeated key keeps its first place and takes the last value.
    const Json repeated = loads(R"({"k": {"x": 1}, "m": 2, "k": [3]})");
    EXPECT_EQ(repeated.begin().key(), "k");
    EXPECT_EQ(repeated.size(), 2u);
    EXPECT_EQ(repeated["k"], Json::array({3}));
}

}  // namespace
}  // namespace ferrowick::support
