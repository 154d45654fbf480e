/*
 * Checks the JSON value type, its writer and its parser. Values are built by hand or parsed,
 * dumped to text and compared with the exact layout, and then often parsed again to show that
 * nothing was lost. The parser is tested at two levels: json_parse returns a Json value, while
 * json_node_parse returns a raw tree that json_from_tree converts and json_node_free releases.
 * Failure tests pin the message, line and column, and some place the text against an unreadable
 * page or use a tiny message buffer to check the bounds.
 */
#include "data/json.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ferrolin {
namespace {

std::string dump(const Json& j) { return j.dump(); }

// Numbers take the shorter of plain and exponent form, and plain wins a tie: 10000 and 1e+04 are
// both five characters, so it stays plain, while 100000 becomes 1e+05. NaN and the infinities have
// no JSON form and are written as null. In strings, quotes, backslashes and control bytes are
// escaped, with short forms for newline, return and tab; slashes, 0x7F and UTF-8 bytes pass
// through unchanged.
TEST(JsonWrite, Scalars) {
    const std::string named = "named";
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        {Json(), "null\n"},
        {Json(true), "true\n"},
        {Json(false), "false\n"},
        {Json(3), "3\n"},
        {Json(0.1), "0.1\n"},
        {Json(-0.0), "-0\n"},
        {Json(10000), "10000\n"},
        {Json(100000), "1e+05\n"},
        {Json(1200000), "1200000\n"},
        {Json(12000000), "1.2e+07\n"},
        {Json(0.001), "0.001\n"},
        {Json(0.0001), "1e-04\n"},
        {Json(1e300), "1e+300\n"},
        {Json(-2.5), "-2.5\n"},
        {Json(1e21), "1e+21\n"},
        // Whole numbers past 2^53 keep only the digits needed to read back.
        {Json(1152921504606846976.0), "1152921504606847000\n"},
        {Json(-6600480678955687936.0), "-6600480678955688000\n"},
        {Json(1.5e17), "1.5e+17\n"},
        {Json(123.456), "123.456\n"},
        {Json(-1.5e-7), "-1.5e-07\n"},
        {Json(5e-324), "5e-324\n"},
        {Json(-2.2250738585072014e-308), "-2.2250738585072014e-308\n"},
        {Json(std::nan("")), "null\n"},
        {Json(std::numeric_limits<double>::infinity()), "null\n"},
        {Json(-std::numeric_limits<double>::infinity()), "null\n"},
        {Json("8x"), "\"8x\"\n"},
        {Json(std::as_const(named)), "\"named\"\n"},
        {Json(std::string("a\"\\\x01\xc3\xa9")), "\"a\\\"\\\\\\u0001\xc3\xa9\"\n"},
        {Json(std::string("\n\r\t\x1b/\x7f")), "\"\\n\\r\\t\\u001b/\x7f\"\n"},
        {Json(std::string("a\0b", 3)), "\"a\\u0000b\"\n"},
        // Every control byte from 0x01 to 0x1F.
        {Json(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                          "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f")),
         "\"\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\r\\u000e\\u000f"
         "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
         "\\u001e\\u001f\"\n"},
        {Json::array(), "[]\n"},
        {Json::object(), "{}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump(c.value), c.text);
}

// A raw control byte in a string makes the whole file unreadable, as a key
// or as a value: each is escaped and reads back as it was.
TEST(JsonWrite, ControlBytesAreEscapedAndReadBack) {
    std::string controls;
    // The run starts at 0x01 because the parser ends a string at an escaped NUL, so a zero byte
    // would not read back.
    for (int c = 0x01; c <= 0x1F; ++c) controls += static_cast<char>(c);
    Json doc = Json::object();
    doc.set(controls, Json(controls));
    doc.set("list", Json::array());
    doc.member("list").push(Json(controls));
    const std::string text = doc.dump();
    for (const std::string& escaped : {dump(Json(controls)), text}) {
        // The layout's own line breaks are the only bytes below 0x20.
        for (size_t i = 0; i < escaped.size(); ++i)
            EXPECT_TRUE(escaped[i] == '\n' || static_cast<unsigned char>(escaped[i]) >= 0x20)
                << "raw byte " << static_cast<int>(escaped[i]) << " at " << i << " in " << escaped;
    }
    std::string error;
    const Json back = json_parse(text, &error);
    ASSERT_EQ(error, "") << text;
    ASSERT_EQ(back.members.size(), 2u) << text;
    EXPECT_EQ(back.members[0].key, controls);
    EXPECT_EQ(back.members[0].value, Json(controls));
    ASSERT_EQ(back.members[1].value.items.size(), 1u) << text;
    EXPECT_EQ(back.members[1].value.items[0], Json(controls));
}

// Any finite double, whatever its bits: at most 24 characters, no digit
// beyond those needed, and read back exactly.
TEST(JsonWrite, NumbersReadBackExactly) {
    // A xorshift generator with a fixed seed, so that a failing number turns up again on the next
    // run. The state must not be zero, or it would stay zero.
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        double d;
        std::memcpy(&d, &seed, sizeof d);
        // Random bits spread over the whole exponent range, so ordinary sizes are rare. The odd
        // rounds take 53 random bits, which a double holds exactly, and scale them by a power of
        // two from -80 to 79.
        if (i % 2) d = std::ldexp(static_cast<double>(seed >> 11), static_cast<int>(seed % 160) - 80);
        // Bit patterns for NaN and infinity come up too; they are written as null and can't read
        // back as numbers.
        if (!std::isfinite(d)) continue;
        std::string text;
        append_json_number(text, d);
        // The longest case is a sign, 17 digits, a point and a four-character exponent after the
        // e: -2.2250738585072014e-308 is exactly 24.
        ASSERT_LE(text.size(), 24u) << text;
        std::string error;
        Json back = json_parse(text, &error);
        ASSERT_EQ(error, "") << text;
        // Comparing the bytes also tells -0 from 0, which == would accept as equal.
        ASSERT_EQ(std::memcmp(&back.number, &d, sizeof d), 0) << text;

        // A double never needs more than 17 significant digits.
        const std::string mantissa = text.substr(0, text.find('e'));
        // Counts from the first to the last nonzero digit and skips the point, since zeros outside
        // that span just set the magnitude: 1152921504606847000 has 16 significant digits.
        const size_t first = mantissa.find_first_of("123456789");
        const size_t last = mantissa.find_last_of("123456789");
        size_t significant = 0;
        if (first != std::string::npos)
            for (size_t k = first; k <= last; ++k) significant += mantissa[k] != '.';
        ASSERT_LE(significant, 17u) << text;
    }
}

TEST(JsonWrite, Layout) {
    // A null value turns into an object on its first member or set call, so neither doc nor the
    // entries made through member need Json::object first.
    Json doc;
    Json& video = doc.member("video");
    video.set("scale", Json(2));
    video.member("filter").set("name", Json("crt"));
    Json list = Json::array();
    list.push(Json(1));
    list.push(Json(2));
    doc.set("list", list);
    Json deep = Json::array();
    Json inner = Json::array();
    inner.push(Json(1));
    deep.push(inner);
    Json x = Json::object();
    x.set("x", Json(true));
    deep.push(x);
    doc.set("deep", deep);
    EXPECT_EQ(doc.dump(),
              "{\n"
              "  \"video\": {\n"
              "    \"scale\": 2,\n"
              "    \"filter\": {\n"
              "      \"name\": \"crt\"\n"
              "    }\n"
              "  },\n"
              "  \"list\": [1, 2],\n"
              "  \"deep\": [\n"
              "    [1],\n"
              "    {\n"
              "      \"x\": true\n"
              "    }\n"
              "  ]\n"
              "}\n");

    Json holder = Json::array();
    holder.push(Json::array());
    // An empty array inside an array counts as nested too, so the outer one is broken up although
    // all of it would fit.
    EXPECT_EQ(holder.dump(), "[\n  []\n]\n");
    Json holds_empty_object = Json::array();
    holds_empty_object.push(Json(1));
    holds_empty_object.push(Json::object());
    EXPECT_EQ(holds_empty_object.dump(), "[\n  1,\n  {}\n]\n");
}

// Only the bracketed text counts toward the 72 bytes.
TEST(JsonWrite, ScalarArrayLineLimit) {
    // Builds an array whose text is exactly this many bytes; the brackets and quotes take four, so
    // 72 leaves 68 letters.
    auto array_of_text = [](size_t bracketed) {
        Json a = Json::array();
        a.push(Json(std::string(bracketed - 4, 'x')));  // [ " ... " ]
        return a;
    };
    Json doc;
    // Three levels of indentation and a long key push the full line well past 72, yet the array
    // still stays on it.
    doc.member("a").member("b").member("c").set("long_key_name_here", array_of_text(72));
    std::string text = doc.dump();
    EXPECT_NE(text.find("\"long_key_name_here\": [\"" + std::string(68, 'x') + "\"]\n"), std::string::npos) << text;

    Json a73 = array_of_text(73);
    EXPECT_EQ(a73.dump(), "[\n  \"" + std::string(69, 'x') + "\"\n]\n");

    Json numbers = Json::array();
    for (int i = 0; i < 24; ++i) numbers.push(Json(i % 10));  // 24 digits, 23 ", " = 70 + 2
    // The first line break comes right after the closing bracket, at index 72. One more item adds
    // three bytes, 75 in all, and the array is broken up.
    EXPECT_EQ(numbers.dump().find('\n'), 72u);
    numbers.push(Json(1));
    EXPECT_EQ(numbers.dump().substr(0, 2), "[\n");
}

TEST(JsonValue, SetMemberPushErase) {
    Json o = Json::object();
    o.set("b", Json(1));
    o.set("a", Json(2));
    // Setting a key that exists replaces its value where it stands, so b keeps its place before a.
    o.set("b", Json(3));
    ASSERT_EQ(o.members.size(), 2u);
    EXPECT_EQ(o.members[0].key, "b");
    EXPECT_EQ(o.members[0].value.number, 3);
    EXPECT_EQ(o.members[1].key, "a");

    Json s("text");
    // set on a value that is not an object turns it into one and drops the old content; push does
    // the same towards an array below.
    s.set("k", Json(true));
    EXPECT_EQ(s.kind, 5);
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(s.members.size(), 1u);

    // The copy shares nothing with o: turning it into an array leaves o's members in place for the
    // erase checks that follow.
    Json obj = o;
    obj.push(Json(1));
    EXPECT_EQ(obj.kind, 4);
    EXPECT_TRUE(obj.members.empty());
    EXPECT_EQ(obj.items.size(), 1u);

    EXPECT_TRUE(o.erase("b"));
    EXPECT_FALSE(o.erase("b"));
    EXPECT_EQ(o.members.size(), 1u);
    EXPECT_FALSE(Json(1).erase("a"));

    Json n;
    n.member("x") = Json(5);
    EXPECT_EQ(n.find("x")->number, 5);
    // member and find give the address of the same stored value, so a write through one is seen
    // through the other.
    EXPECT_EQ(&n.member("x"), n.find("x"));
    EXPECT_EQ(n.find("y"), nullptr);
    // find on a value that is not an object returns null instead of converting it as member does.
    EXPECT_EQ(Json(1).find("x"), nullptr);
}

TEST(JsonValue, Equality) {
    EXPECT_FALSE(Json(std::nan("")) == Json(std::nan("")));
    // Equal as values although they dump differently, as 0 and -0.
    EXPECT_TRUE(Json(0.0) == Json(-0.0));
    EXPECT_TRUE(Json() == Json());
    EXPECT_FALSE(Json() == Json(false));
    Json ab = Json::object(), ba = Json::object();
    ab.set("a", Json(1));
    ab.set("b", Json(2));
    ba.set("b", Json(2));
    ba.set("a", Json(1));
    // Member order is part of an object's value, so the same pairs in another order are not equal.
    EXPECT_FALSE(ab == ba);
    EXPECT_TRUE(ab == Json(ab));
}

// json_int returns the number only when it is whole and lies within both bounds, which are
// themselves allowed. Anything else gives the fallback, here -7: strings, booleans, null, 3.5, NaN
// and infinity. 2147483648 is one past the largest int32_t, so the range has to be checked on the
// double, because converting an out-of-range double to an integer is undefined.
TEST(JsonValue, Int) {
    struct Case {
        Json value;
        int32_t lo, hi, expected;
    } cases[] = {
        {Json(3.0), 0, 10, 3},
        {Json(3.5), 0, 10, -7},
        {Json("3"), 0, 10, -7},
        {Json(true), 0, 10, -7},
        {Json(), 0, 10, -7},
        {Json(11), 0, 10, -7},
        {Json(-0.0), 0, 1, 0},
        {Json(1073741824), 0, 1073741824, 1073741824},
        {Json(std::nan("")), 0, 10, -7},
        {Json(std::numeric_limits<double>::infinity()), INT32_MIN, INT32_MAX, -7},
        {Json(-2147483648.0), INT32_MIN, INT32_MAX, INT32_MIN},
        {Json(2147483648.0), INT32_MIN, INT32_MAX, -7},
    };
    for (const Case& c : cases) EXPECT_EQ(json_int(c.value, -7, c.lo, c.hi), c.expected) << c.value.dump();
}

// Columns count bytes from 1, and a missing part is reported at the position after the text: "1."
// has two bytes and fails at column 3. A duplicate key is reported just after its closing quote,
// so {"a":1,"a":2} gives column 11. A line feed starts a new line and a carriage return does not.
// Bytes outside ASCII are shown as a question mark.
TEST(JsonParse, Errors) {
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "line 1 column 1: unexpected end of the text"},
        {"  \n", "line 2 column 1: unexpected end of the text"},
        {"{\"a\":1,}", "line 1 column 8: a key (a string) expected"},
        {"[1,]", "line 1 column 4: unexpected character ']'"},
        {"{\"a\":1,\"a\":2}", "line 1 column 11: duplicate key \"a\""},
        {"01", "line 1 column 2: text after the value"},
        {"[01]", "line 1 column 3: ',' or ']' expected"},
        {"{\"a\":1 \"b\"}", "line 1 column 8: ',' or '}' expected"},
        {"{\"a\" 1}", "line 1 column 6: ':' expected after a key"},
        {"{\"a\"", "line 1 column 5: ':' expected after a key"},
        {"{1:2}", "line 1 column 2: a key (a string) expected"},
        {"-", "line 1 column 2: bad number"},
        {"-a", "line 1 column 2: bad number"},
        {"1.", "line 1 column 3: bad number (a digit must follow the point)"},
        {"1e+", "line 1 column 4: bad number (a digit must follow the exponent)"},
        {"+1", "line 1 column 1: unexpected character '+'"},
        {".5", "line 1 column 1: unexpected character '.'"},
        {"NaN", "line 1 column 1: unexpected character 'N'"},
        {"truex", "line 1 column 5: text after the value"},
        {"tru", "line 1 column 1: unexpected character"},
        {"nul", "line 1 column 1: unexpected character"},
        {"\xef\xbb\xbf{}", "line 1 column 1: unexpected character '?'"},
        {"\"abc", "line 1 column 5: unterminated string"},
        {"\"a\tb\"", "line 1 column 3: control character 0x09 in a string"},
        {"\"\\x\"", "line 1 column 3: bad escape in a string"},
        {"\"\\", "line 1 column 3: bad escape in a string"},
        {"\"\\u12G4\"", "line 1 column 6: bad \\u escape (four hex digits expected)"},
        {"\"\\ud83d\"", "line 1 column 8: unpaired surrogate \\uD83D"},
        {"\"\\ude00\"", "line 1 column 8: unpaired surrogate \\uDE00"},
        {"\"\\ud83d\\u0041\"", "line 1 column 14: unpaired surrogate \\uD83D"},
        {"\"\\ud83d\\u00\"", "line 1 column 12: bad \\u escape (four hex digits expected)"},
        {"[1]\r\n x", "line 2 column 2: text after the value"},
        {"{\"a\\u0000x\":1,\"a\\u0000y\":2}", "line 1 column 25: duplicate key \"a\""},
        {"\"a\\u0000\t\"", "line 1 column 9: control character 0x09 in a string"},
    };
    for (const Case& c : cases) {
        std::string error;
        Json v = json_parse(c.text, &error);
        EXPECT_EQ(error, c.error) << c.text;
        // A failure gives null, not the part that was read before it.
        EXPECT_TRUE(v.is_null()) << c.text;
    }
}

TEST(JsonParse, NumbersAndLimits) {
    // 63 characters is the longest number accepted. One more zero makes 64, reported at column 65,
    // just behind the number.
    std::string n63 = "1" + std::string(62, '0');
    std::string error = "stale";
    EXPECT_EQ(json_parse(n63, &error).number, 1e62);
    EXPECT_EQ(error, "");
    json_parse(n63 + "0", &error);
    EXPECT_EQ(error, "line 1 column 65: number too long");
    // A number too large for a double is no error; it becomes infinity, just as one too small
    // becomes zero.
    Json inf = json_parse("1e999", &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(inf.is_number() && std::isinf(inf.number) && inf.number > 0);
    EXPECT_EQ(json_parse("-1e-999").number, 0);
    EXPECT_EQ(json_parse("-12.5E2").number, -1250);

    // 64 open brackets are allowed, and the 65th fails at its own column.
    std::string deep64 = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(json_parse(deep64, &error).is_array());
    EXPECT_EQ(error, "");
    json_parse(std::string(65, '[') + std::string(65, ']'), &error);
    EXPECT_EQ(error, "line 1 column 65: nested deeper than 64");
    // Far deeper input stops at the limit instead of recursing on.
    json_parse(std::string(100000, '['), &error);
    EXPECT_EQ(error, "line 1 column 65: nested deeper than 64");
}

TEST(JsonParse, Strings) {
    // Escapes become UTF-8: two bytes for U+00E9, three for U+20AC. A surrogate pair is joined
    // first, so D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600 in four bytes.
    EXPECT_EQ(json_parse("\"\\u00e9\"").text, "\xc3\xa9");
    EXPECT_EQ(json_parse("\"\\u20AC\"").text, "\xe2\x82\xac");
    EXPECT_EQ(json_parse("\"\\ud83d\\ude00\"").text, "\xf0\x9f\x98\x80");
    EXPECT_EQ(json_parse("\"a\\u0000b\"").text, "a");
    EXPECT_EQ(json_parse("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"").text, "\"\\/\b\f\n\r\t");
    // Raw bytes are copied without a UTF-8 check; 0xFF can't occur in valid UTF-8 and still passes
    // through.
    EXPECT_EQ(json_parse("\"\xff\"").text, "\xff");
    // Long strings grow past the first buffer.
    std::string long_text(100000, 'q');
    EXPECT_EQ(json_parse("\"" + long_text + "\"").text, long_text);
    EXPECT_EQ(json_parse(" \t\r\n\"\" ").text, "");
}

// Text laid out right before an unreadable page, so that reading one byte
// past its end faults instead of passing unnoticed.
class GuardedText {
public:
    explicit GuardedText(size_t capacity) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the capacity up to whole pages and adds one for the guard. With 4096-byte pages,
        // a capacity of 150 gives 4096 + 4096 = 8192 bytes.
        size_ = (capacity + page_ - 1) / page_ * page_ + page_;
        void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, which is not null, so it is turned into the null
        // that ok and the destructor test for.
        base_ = base == MAP_FAILED ? nullptr : static_cast<char*>(base);
        // Without the guard page the tests would prove nothing, so a failed mprotect gives the
        // mapping back and leaves the object not ok. Clearing base_ keeps the destructor from
        // unmapping it a second time.
        if (base_ && mprotect(base_ + size_ - page_, page_, PROT_NONE) != 0) {
            munmap(base_, size_);
            base_ = nullptr;
        }
    }
    ~GuardedText() {
        if (base_) munmap(base_, size_);
    }
    // The object owns its mapping; a copy would unmap the same pages twice.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    bool ok() const { return base_ != nullptr; }
    // The first length bytes of text, ending at the guard page.
    const char* place(const std::string& text, size_t length) {
        // Places the text so that its last byte is the last readable one. There is no terminator
        // behind it, so a search for one would fault as well. The length must not exceed the
        // capacity, and each call may overwrite the text placed before.
        char* at = base_ + size_ - page_ - length;
        std::memcpy(at, text.data(), length);
        return at;
    }

private:
    char* base_ = nullptr;
    size_t page_ = 0, size_ = 0;
};

// Cutting a document anywhere gives a failure that points no further than
// the cut, and no read past it, whatever construct the cut falls in.
TEST(JsonParse, EveryCutOfADocument) {
    const std::string value =
        "{\"a\": [1, -2.5e+3, 0.125E-2, true, false, null], "
        "\"s\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\\/\", \"o\": {\"k\": {}, \"\": []}}";
    // Trailing whitespace makes the last few cuts fall after a complete value, and those have to
    // succeed.
    const std::string text = value + " \r\n";
    GuardedText guarded(text.size());
    ASSERT_TRUE(guarded.ok());
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(text.substr(0, length));
        char message[256];
        JsonNode* tree = json_node_parse(guarded.place(text, length), length, message, sizeof message);
        if (length >= value.size()) {
            ASSERT_NE(tree, nullptr) << message;
            EXPECT_STREQ(message, "");
            EXPECT_EQ(json_from_tree(*tree).dump(), json_parse(value).dump());
            // A successful parse hands the tree to the caller, who has to release it with
            // json_node_free.
            json_node_free(tree);
            continue;
        }
        ASSERT_EQ(tree, nullptr);
        size_t column = 0;
        ASSERT_EQ(std::sscanf(message, "line 1 column %zu: ", &column), 1) << message;
        // The column counts from 1, so length + 1 is the position right after the last byte given.
        EXPECT_LE(column, length + 1) << message;
        EXPECT_GE(column, 1u) << message;
    }
}

TEST(JsonParse, ReadsNoBytePastTheLength) {
    const char text[] = "[1, 2]garbage";
    char message[256];
    // The length ends the document: six bytes cover "[1, 2]", and the garbage behind them is not
    // reported as text after the value. With five, the closing bracket is missing.
    JsonNode* tree = json_node_parse(text, 6, message, sizeof message);
    ASSERT_NE(tree, nullptr) << message;
    EXPECT_EQ(tree->count, 2u);
    json_node_free(tree);
    EXPECT_EQ(json_node_parse(text, 5, message, sizeof message), nullptr);
    EXPECT_STREQ(message, "line 1 column 6: ',' or ']' expected");
    // A zero-sized buffer still reports the failure.
    EXPECT_EQ(json_node_parse(text, 5, nullptr, 0), nullptr);
    char tiny[8];
    EXPECT_EQ(json_node_parse("x", 1, tiny, sizeof tiny), nullptr);
    // Eight bytes hold seven characters and the terminator, so the message is cut to fit and still
    // ends properly.
    EXPECT_STREQ(tiny, "line 1 ");
    // A success leaves the buffer empty, not holding an earlier message.
    char stale[16] = "stale";
    tree = json_node_parse("1", 1, stale, sizeof stale);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(stale, "");
    json_node_free(tree);
}

// Big objects keep their order, and a repeated key is found wherever it
// stands: among the first keys or far behind them.
TEST(JsonParse, ManyKeys) {
    // Builds an object {"k0":0,"k1":1,...} with the given number of keys and puts the extra text
    // before the closing brace, which is where a repeated key goes in.
    auto object = [](size_t keys, const std::string& extra) {
        std::string text = "{";
        for (size_t i = 0; i < keys; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        return text + extra + "}";
    };
    std::string error;
    Json big = json_parse(object(100000, ""), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(big.members.size(), 100000u);
    for (size_t i : {size_t(0), size_t(15), size_t(16), size_t(54321), size_t(99999)}) {
        EXPECT_EQ(big.members[i].key, "k" + std::to_string(i));
        EXPECT_EQ(big.members[i].value.number, static_cast<double>(i));
    }

    struct Case {
        size_t keys;
        std::string repeat, shown;
    } cases[] = {
        {2, "k0", "k0"},        {16, "k3", "k3"},     {17, "k15", "k15"},
        {5000, "k40", "k40"},   {100000, "k99998", "k99998"},
        {40, "k3\\u0000zz", "k3"},  // keys end at an escaped NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keys) + " keys, then " + c.repeat);
        const std::string text = object(c.keys, ",\"" + c.repeat + "\":1");
        json_parse(text, &error);
        // With 2 keys and k0 repeated the text is 22 bytes long. The repeated key's closing quote
        // is byte 19, so the error stands at column 20, which is 22 - 2.
        const size_t column = text.size() - 2;  // just after the key's closing quote: ":1}" follows
        EXPECT_EQ(error, "line 1 column " + std::to_string(column) + ": duplicate key \"" + c.shown + "\"");
    }
}

// Trees that did not come from the parser: a repeated key keeps its first
// place and takes the last value, as set does, for small and large objects.
TEST(JsonTree, ConvertsHandBuiltTrees) {
    for (size_t n : {size_t(4), size_t(40)}) {
        SCOPED_TRACE(std::to_string(n) + " keys");
        std::vector<std::string> names;
        for (size_t i = 0; i < n; ++i) names.push_back("k" + std::to_string(i));
        // The explicit length keeps the bytes behind the NUL in the string; read through a char
        // pointer, the key ends at k1 and so repeats the second one.
        names.push_back(std::string("k1\0tail", 7));  // reads as k1
        std::vector<JsonNode> items(names.size());
        std::vector<char*> keys;
        for (size_t i = 0; i < names.size(); ++i) {
            items[i] = JsonNode{};
            items[i].type = 2;
            items[i].number = i < n ? static_cast<double>(i) : 1000;
            // The node stores plain pointers into these strings, so names must be complete before
            // this loop and must outlive the conversion.
            keys.push_back(names[i].data());
        }
        JsonNode node{};
        // Type 5 is an object: items and keys run in parallel, and count holds for both.
        node.type = 5;
        node.count = items.size();
        node.items = items.data();
        node.keys = keys.data();
        // The arrays belong to the vectors above, so this node is not passed to json_node_free.
        Json o = json_from_tree(node);
        ASSERT_EQ(o.members.size(), n);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(o.members[i].key, names[i]);
        // The extra entry has replaced the value of k1 in its old place, and the neighbouring k2
        // keeps its own value.
        EXPECT_EQ(o.members[1].value.number, 1000);
        EXPECT_EQ(o.members[2].value.number, 2);
    }

    JsonNode node{};
    node.type = 1;
    // A boolean other than 0 or 1 still has to convert to a plain true, equal to Json(true).
    node.boolean = 7;
    EXPECT_TRUE(json_from_tree(node) == Json(true));
    // A type the converter does not know gives null.
    node.type = 9;
    EXPECT_TRUE(json_from_tree(node).is_null());
    char text[] = "ab\0cd";
    node = JsonNode{};
    node.type = 3;
    node.string = text;
    EXPECT_TRUE(json_from_tree(node) == Json("ab"));
}

TEST(JsonParse, LongMessageIsCut) {
    std::string key(300, 'k');
    // The first key with its quotes ends at byte 303 and :1, brings that to 306. The second key
    // takes 302 more, so the error stands at column 609.
    std::string text = "{\"" + key + "\":1,\"" + key + "\":2}";
    std::string error;
    json_parse(text, &error);
    // The full message would be longer than 300 characters; 255 of them are kept, and the cut
    // falls inside the key, before its closing quote.
    EXPECT_EQ(error.size(), 255u);
    EXPECT_EQ(error.rfind("line 1 column 609: duplicate key \"kkk", 0), 0u) << error.substr(0, 40);
    EXPECT_EQ(error.back(), 'k');
}

TEST(JsonParse, ErrorTextOptionalAndClearedOnSuccess) {
    EXPECT_TRUE(json_parse("[").is_null());
    std::string error;
    json_parse("[", &error);
    EXPECT_FALSE(error.empty());
    // The same string is used again, so a success has to clear the message the failure left in it.
    json_parse("7", &error);
    EXPECT_EQ(error, "");
}

TEST(JsonParse, RoundTrip) {
    const char* texts[] = {
        "{\"schema\": 1, \"a\": [1, 2.5, -3e-07, \"x\\\"y\", true, false, null], \"o\": {\"k\": {}, \"l\": []}}",
        "[[[]], {\"\\u0001\": \"\\u00e9\"}, 1e+300, -0]",
        "\"plain\"",
    };
    for (const char* t : texts) {
        std::string error;
        Json v = json_parse(t, &error);
        ASSERT_EQ(error, "") << t;
        std::string once = v.dump();
        Json again = json_parse(once, &error);
        ASSERT_EQ(error, "") << once;
        EXPECT_TRUE(again == v) << once;
        EXPECT_EQ(again.dump(), once);
    }
    // Member order survives the parse.
    Json o = json_parse("{\"z\":1,\"a\":2}");
    EXPECT_EQ(o.members[0].key, "z");
    EXPECT_EQ(o.dump(), "{\n  \"z\": 1,\n  \"a\": 2\n}\n");
}

}  // namespace
}  // namespace ferrolin
