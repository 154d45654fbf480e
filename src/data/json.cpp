/*
 * Implements the Json value, its writer and a strict parser. Reading runs in two stages:
 * json_node_parse builds a tree of malloc'd JsonNode records and reports the first error with line
 * and column, then json_from_tree copies it into Json values and json_parse frees the tree.
 * Writing goes the other way, from dump through append_json_value to the number and string
 * writers. Both trees number their kinds alike: 0 null, 1 boolean, 2 number, 3 string, 4 array, 5
 * object. Objects keep their members in order in a list, so lookups are linear.
 */
#include "data/json.h"

#include <charconv>
#include <cstdarg>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <unordered_map>

namespace ferrolin {

Json Json::array() {
    Json j;
    j.kind = 4;
    return j;
}

Json Json::object() {
    Json j;
    j.kind = 5;
    return j;
}

// Returns null for a missing key and for a value that isn't an object, so callers need no kind
// check first. The pointer goes stale when members are added or erased.
const Json* Json::find(const std::string& key) const {
    if (kind != 5) return nullptr;
    for (const Member& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

Json* Json::find(const std::string& key) {
    // Casting const away is sound here because this overload is called on an object that isn't
    // const.
    return const_cast<Json*>(static_cast<const Json*>(this)->find(key));
}

// A value of another kind is replaced by an empty object first and loses its content. An existing
// key keeps its place in the order, and a new one goes to the end.
void Json::set(const std::string& key, Json value) {
    if (kind != 5) *this = object();
    if (Json* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    members.push_back(Member{key, std::move(value)});
}

// Finds or creates. A missing key is added as null, and back() is that new member because set
// appends. The reference holds until the member list changes.
Json& Json::member(const std::string& key) {
    if (Json* existing = find(key)) return *existing;
    set(key, Json());
    return members.back().value;
}

// Like set, this turns a value of another kind into an empty array before it appends.
void Json::push(Json value) {
    if (kind != 4) *this = array();
    items.push_back(std::move(value));
}

bool Json::erase(const std::string& key) {
    if (kind != 5) return false;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->key == key) {
            members.erase(it);
            return true;
        }
    }
    return false;
}

// Objects are compared position by position, so the same members in another order count as
// different: {"a":1,"b":2} is not equal to {"b":2,"a":1}.
bool operator==(const Json& a, const Json& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case 1: return a.boolean == b.boolean;
    case 2: return a.number == b.number;
    case 3: return a.text == b.text;
    case 4: return a.items == b.items;
    case 5:
        if (a.members.size() != b.members.size()) return false;
        for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].key != b.members[i].key || !(a.members[i].value == b.members[i].value)) return false;
        return true;
    default: return true;
    }
}

// Takes a number only if it is whole and within lo to hi, and otherwise returns fallback instead
// of rounding or clamping. With a range of 0 to 10, both 3.5 and 11 give the fallback. The range
// is tested as double because casting a value outside int32_t is undefined.
int32_t json_int(const Json& value, int32_t fallback, int32_t lo, int32_t hi) {
    if (value.kind != 2) return fallback;
    double n = value.number;
    if (!std::isfinite(n) || n != std::floor(n)) return fallback;
    if (n < static_cast<double>(lo) || n > static_cast<double>(hi)) return fallback;
    return static_cast<int32_t>(n);
}

void append_json_number(std::string& out, double number) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // The fewest digits that read back exactly, from to_chars in exponent
    // form ("d.ddde+XX"); written plain unless that is longer. to_chars' own
    // choice is not used: for whole numbers from 2^53 up its plain form has
    // every digit of the exact value, so 2^60 would not end in 000.
    char sci[32];
    // to_chars writes no NUL, so the end pointer marks the length. The longest double in this form
    // takes 24 characters, which fits.
    const char* end = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
    const bool negative = sci[0] == '-';
    const char* p = sci + (negative ? 1 : 0);
    // Measured without the sign, which both forms would carry alike.
    const long exponent_form_length = end - p;
    // The shortest form of a double has at most 17 digits. The loop collects them without the
    // point and stops with p on the 'e'.
    char digits[24];
    size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    // to_chars writes a sign after the 'e' even for positive exponents, so the exponent's digits
    // start at p + 2.
    const bool exponent_negative = p[1] == '-';
    int exponent = 0;
    for (const char* d = p + 2; d < end; ++d) exponent = exponent * 10 + (*d - '0');
    if (exponent_negative) exponent = -exponent;

    const int k = static_cast<int>(count);
    // The three cases are a whole number, a point among the digits, and a leading "0." with zeros.
    // For 10000 both forms take five characters and plain wins the tie. For 100000 plain needs six
    // against the five of "1e+05", so the exponent form is written.
    const int plain_length = exponent >= k - 1 ? exponent + 1 : exponent >= 0 ? k + 1 : k + 1 - exponent;
    if (plain_length > exponent_form_length) {
        out.append(sci, static_cast<size_t>(end - sci));
        return;
    }
    if (negative) out += '-';
    // 1.5e+03 has the digits "15" and gets two zeros, giving 1500. 1.25e+01 is cut after two
    // digits, giving 12.5. 5e-02 gets one zero after the point, giving 0.05.
    if (exponent >= k - 1) {
        out.append(digits, count);
        out.append(static_cast<size_t>(exponent - (k - 1)), '0');
    } else if (exponent >= 0) {
        out.append(digits, static_cast<size_t>(exponent + 1));
        out += '.';
        out.append(digits + exponent + 1, static_cast<size_t>(k - exponent - 1));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, count);
    }
}

void append_json_string(std::string& out, const std::string& text) {
    out += '"';
    for (char ch : text) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control character
        // below. Such bytes are copied unchanged, so UTF-8 text stays as it is.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

namespace {

bool is_scalar(const Json& v) { return v.kind <= 3; }

void indent(std::string& out, int depth) { out.append(static_cast<size_t>(2 * depth), ' '); }

}  // namespace

// The caller has already placed the cursor where the value begins. depth serves the lines that
// follow: elements are indented one step deeper and the closing bracket stands at depth itself.
void append_json_value(std::string& out, const Json& value, int depth) {
    switch (value.kind) {
    case 1: out += value.boolean ? "true" : "false"; return;
    case 2: append_json_number(out, value.number); return;
    case 3: append_json_string(out, value.text); return;
    case 4: {
        if (value.items.empty()) {
            out += "[]";
            return;
        }
        bool scalars = true;
        for (const Json& item : value.items) scalars = scalars && is_scalar(item);
        if (scalars) {
            // An array of scalars is first tried on one line. The limit of 72 covers the bracketed
            // text alone, not the indentation or key before it. If it is longer, the attempt is
            // dropped and the elements go one to a line.
            std::string line = "[";
            for (size_t i = 0; i < value.items.size(); ++i) {
                if (i) line += ", ";
                append_json_value(line, value.items[i], depth + 1);
            }
            line += "]";
            if (line.size() <= 72) {
                out += line;
                return;
            }
        }
        out += "[\n";
        for (size_t i = 0; i < value.items.size(); ++i) {
            indent(out, depth + 1);
            append_json_value(out, value.items[i], depth + 1);
            out += i + 1 < value.items.size() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += "]";
        return;
    }
    case 5: {
        if (value.members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < value.members.size(); ++i) {
            indent(out, depth + 1);
            append_json_string(out, value.members[i].key);
            out += ": ";
            append_json_value(out, value.members[i].value, depth + 1);
            out += i + 1 < value.members.size() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += "}";
        return;
    }
    default: out += "null"; return;
    }
}

std::string Json::dump() const {
    std::string out;
    append_json_value(out, *this, 0);
    out += '\n';
    return out;
}

// ---- the parser core ----

namespace {

// Bounds the recursion between parse_value and parse_container, so deeply nested text gives an
// error instead of exhausting the stack.
constexpr int kMaxDepth = 64;

struct JsonParser {
    // The text is bounded by length and need not end in NUL, so reads go through peek or test the
    // length first.
    const char* text;
    size_t length;
    size_t pos;
    char* message;
    size_t message_size;
    bool failed;
};

void fail(JsonParser& p, const char* format, ...) __attribute__((format(printf, 2, 3)));

void fail(JsonParser& p, const char* format, ...) {
    // The first failure is kept, because it lies nearest to the cause and outer levels might
    // report another while unwinding.
    if (p.failed) return;
    p.failed = true;
    if (p.message_size == 0) return;
    size_t line = 1, column = 1;
    // The position is worked out only on failure, by counting again from the start. Both numbers
    // begin at 1, and the column counts bytes, not characters.
    for (size_t i = 0; i < p.pos && i < p.length; ++i) {
        if (p.text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    int n = std::snprintf(p.message, p.message_size, "line %zu column %zu: ", line, column);
    // If the position alone filled the buffer, there is no room left for the reason.
    if (n < 0 || static_cast<size_t>(n) >= p.message_size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(p.message + n, p.message_size - static_cast<size_t>(n), format, args);
    va_end(args);
}

bool at_end(const JsonParser& p) { return p.pos >= p.length; }

// The end gives -1, which no byte can equal because bytes are read as unsigned.
int peek(const JsonParser& p) { return at_end(p) ? -1 : static_cast<unsigned char>(p.text[p.pos]); }

void skip_ws(JsonParser& p) {
    while (!at_end(p)) {
        char c = p.text[p.pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++p.pos;
    }
}

// Appends to a growing NUL-terminated buffer; false when out of memory.
struct Buffer {
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool put(char c) {
        // Asks for room for the new character and the NUL after it. If realloc fails, the old
        // block is still in data and remains the caller's to free.
        if (size + 2 > capacity) {
            size_t cap = capacity ? capacity : 32;
            while (size + 2 > cap) cap *= 2;
            char* grown = static_cast<char*>(std::realloc(data, cap));
            if (!grown) return false;
            data = grown;
            capacity = cap;
        }
        data[size++] = c;
        data[size] = 0;
        return true;
    }
};

// Splits a code point into one to four UTF-8 bytes, six bits to each continuation byte. U+20AC
// takes three: E2 82 AC. A false return may leave part of the sequence in the buffer, which
// parse_string then discards.
bool put_utf8(Buffer& b, unsigned long code) {
    if (code < 0x80) return b.put(static_cast<char>(code));
    if (code < 0x800)
        return b.put(static_cast<char>(0xC0 | (code >> 6))) && b.put(static_cast<char>(0x80 | (code & 0x3F)));
    if (code < 0x10000)
        return b.put(static_cast<char>(0xE0 | (code >> 12))) &&
               b.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F))) && b.put(static_cast<char>(0x80 | (code & 0x3F)));
    return b.put(static_cast<char>(0xF0 | (code >> 18))) && b.put(static_cast<char>(0x80 | ((code >> 12) & 0x3F))) &&
           b.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F))) && b.put(static_cast<char>(0x80 | (code & 0x3F)));
}

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the four digits after "\u"; the position stands on the first of them.
bool read_hex4(JsonParser& p, unsigned long& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
        int v = hex_value(peek(p));
        if (v < 0) {
            fail(p, "bad \\u escape (four hex digits expected)");
            return false;
        }
        code = code * 16 + static_cast<unsigned long>(v);
        ++p.pos;
    }
    return true;
}

// The position stands on the opening quote; the string is returned in out
// (NUL-terminated, owned) even when it is empty.
bool parse_string(JsonParser& p, char** out) {
    Buffer b;
    // Writing one NUL forces the first allocation, so the empty string also gets a block of its
    // own.
    if (!b.put('\0')) {
        fail(p, "out of memory");
        return false;
    }
    b.size = 0;  // an empty string is one NUL
    ++p.pos;
    for (;;) {
        if (at_end(p)) {
            fail(p, "unterminated string");
            break;
        }
        int c = peek(p);
        if (c == '"') {
            ++p.pos;
            *out = b.data;
            return true;
        }
        if (c < 0x20) {
            fail(p, "control character 0x%02X in a string", static_cast<unsigned>(c));
            break;
        }
        if (c != '\\') {
            if (!b.put(static_cast<char>(c))) {
                fail(p, "out of memory");
                break;
            }
            ++p.pos;
            continue;
        }
        ++p.pos;
        int e = peek(p);
        char simple = 0;
        // Leaving this switch doesn't leave the loop, so a bad escape is caught by the test of
        // p.failed after it. Text that ends after the backslash gives -1 here and is reported as a
        // bad escape. For 'u', simple stays 0 and the hex digits are read below.
        switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: fail(p, "bad escape in a string"); break;
        }
        if (p.failed) break;
        ++p.pos;
        if (simple) {
            if (!b.put(simple)) {
                fail(p, "out of memory");
                break;
            }
            continue;
        }
        unsigned long code;
        if (!read_hex4(p, code)) break;
        // A low surrogate can't come first.
        if (code >= 0xDC00 && code <= 0xDFFF) {
            fail(p, "unpaired surrogate \\u%04lX", code);
            break;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (peek(p) != '\\' || p.pos + 1 >= p.length || p.text[p.pos + 1] != 'u') {
                fail(p, "unpaired surrogate \\u%04lX", code);
                break;
            }
            p.pos += 2;
            unsigned long low;
            if (!read_hex4(p, low)) break;
            if (low < 0xDC00 || low > 0xDFFF) {
                fail(p, "unpaired surrogate \\u%04lX", code);
                break;
            }
            code = 0x10000 + (code - 0xD800) * 1024 + (low - 0xDC00);
        }
        if (!put_utf8(b, code)) {
            fail(p, "out of memory");
            break;
        }
    }
    // Every failure inside the loop breaks to here. out is not written, so the caller's pointer
    // stays null and nothing is freed twice.
    std::free(b.data);
    return false;
}

locale_t c_locale() {
    // Created on first use and kept for the life of the program. If it can't be made, parse_number
    // falls back to plain strtod.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Checks JSON's number grammar by hand first, since strtod alone would also take forms such as
// "0x10" or "inf". After a leading 0 the whole part ends, so in "01" the 1 is left over and the
// caller rejects it.
bool parse_number(JsonParser& p, JsonNode* node) {
    size_t start = p.pos;
    if (peek(p) == '-') ++p.pos;
    int c = peek(p);
    if (c < '0' || c > '9') {
        fail(p, "bad number");
        return false;
    }
    if (c == '0') {
        ++p.pos;
    } else {
        while (peek(p) >= '0' && peek(p) <= '9') ++p.pos;
    }
    if (peek(p) == '.') {
        ++p.pos;
        if (!(peek(p) >= '0' && peek(p) <= '9')) {
            fail(p, "bad number (a digit must follow the point)");
            return false;
        }
        while (peek(p) >= '0' && peek(p) <= '9') ++p.pos;
    }
    if (peek(p) == 'e' || peek(p) == 'E') {
        ++p.pos;
        if (peek(p) == '+' || peek(p) == '-') ++p.pos;
        if (!(peek(p) >= '0' && peek(p) <= '9')) {
            fail(p, "bad number (a digit must follow the exponent)");
            return false;
        }
        while (peek(p) >= '0' && peek(p) <= '9') ++p.pos;
    }
    size_t len = p.pos - start;
    // The buffer holds 63 characters and the closing NUL. The copy is made because strtod needs a
    // terminated string.
    if (len > 63) {
        fail(p, "number too long");
        return false;
    }
    char buf[64];
    std::memcpy(buf, p.text + start, len);
    buf[len] = 0;
    node->type = 2;
    // strtod in the C locale, so 1e999 becomes an infinity and a comma locale cannot interfere.
    locale_t loc = c_locale();
    node->number = loc ? strtod_l(buf, nullptr, loc) : std::strtod(buf, nullptr);
    return true;
}

bool parse_literal(JsonParser& p, const char* word) {
    size_t n = std::strlen(word);
    // Compares against what is left of the text, so memcmp doesn't run past its end. A longer word
    // such as "nullx" passes here, and its leftover character is rejected by the caller.
    if (p.length - p.pos < n || std::memcmp(p.text + p.pos, word, n) != 0) {
        fail(p, "unexpected character");
        return false;
    }
    p.pos += n;
    return true;
}

bool parse_value(JsonParser& p, JsonNode* node, int depth);

// Room for one more element (and key); false when out of memory.
bool grow(JsonNode* node, size_t& capacity, bool with_keys) {
    // Capacity starts at 8 and doubles. realloc may move the items, so pointers to them must be
    // taken after this call. If the keys can't grow, the larger items block is already stored and
    // capacity is unchanged, which leaves the node fit to be freed.
    if (node->count < capacity) return true;
    size_t cap = capacity ? capacity * 2 : 8;
    JsonNode* items = static_cast<JsonNode*>(std::realloc(node->items, cap * sizeof(JsonNode)));
    if (!items) return false;
    node->items = items;
    if (with_keys) {
        char** keys = static_cast<char**>(std::realloc(node->keys, cap * sizeof(char*)));
        if (!keys) return false;
        node->keys = keys;
    }
    capacity = cap;
    return true;
}

// The keys of one object being read, for the duplicate test. A few keys are
// compared one by one; past that an open-addressed table keeps the test
// linear, so an object of many thousands of keys cannot stall the parse.
struct KeySet {
    // The number of leading keys that are compared pairwise before a table is built.
    static constexpr size_t kLinear = 16;
    size_t* slots = nullptr;  // key index + 1; 0 is free
    size_t mask = 0;

    KeySet() = default;
    KeySet(const KeySet&) = delete;
    KeySet& operator=(const KeySet&) = delete;
    ~KeySet() { std::free(slots); }

    static size_t hash(const char* key) {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c; ++c)
            h = (h ^ *c) * 1099511628211ull;
        // The slot comes from the low bits, so the high bits are folded into them.
        return static_cast<size_t>(h ^ (h >> 29));
    }

    // Looks for keys[index] among keys[0..index) and records it; false when
    // out of memory. The duplicate's presence goes to found.
    bool insert(char** keys, size_t index, bool& found) {
        found = false;
        // Indexes must arrive in order from 0. The first 16 keys are not put in a table; they are
        // entered when key 16 creates it.
        if (index < kLinear) {
            for (size_t i = 0; i < index; ++i)
                if (std::strcmp(keys[i], keys[index]) == 0) {
                    found = true;
                    break;
                }
            return true;
        }
        // The table is kept at most half full, so a free slot remains and probing ends. Its size
        // stays a power of two, as the mask requires: it starts at 64 slots and grows to 128 when
        // index 32 arrives.
        if (!slots || (index + 1) * 2 > mask + 1) {
            size_t size = slots ? (mask + 1) * 2 : kLinear * 4;
            size_t* grown = static_cast<size_t*>(std::calloc(size, sizeof(size_t)));
            if (!grown) return false;
            std::free(slots);
            slots = grown;
            mask = size - 1;
            for (size_t i = 0; i < index; ++i) place(keys, i);
        }
        // Walks from the key's slot to the first free one. A slot holds an index plus one, hence
        // the subtraction.
        for (size_t at = hash(keys[index]) & mask; slots[at]; at = (at + 1) & mask) {
            if (std::strcmp(keys[slots[at] - 1], keys[index]) == 0) {
                found = true;
                return true;
            }
        }
        place(keys, index);
        return true;
    }

    // Stores without comparing, so the key must not be in the table yet and a slot must be free.
    void place(char** keys, size_t index) {
        size_t at = hash(keys[index]) & mask;
        while (slots[at]) at = (at + 1) & mask;
        slots[at] = index + 1;
    }
};

bool parse_container(JsonParser& p, JsonNode* node, int depth) {
    const bool object = peek(p) == '{';
    const char close = object ? '}' : ']';
    // The outermost container has depth 0, so 64 levels are accepted and the 65th is refused.
    if (depth >= kMaxDepth) {
        fail(p, "nested deeper than %d", kMaxDepth);
        return false;
    }
    node->type = object ? 5 : 4;
    ++p.pos;
    skip_ws(p);
    if (peek(p) == close) {
        ++p.pos;
        return true;
    }
    size_t capacity = 0;
    KeySet seen;
    for (;;) {
        if (!grow(node, capacity, object)) {
            fail(p, "out of memory");
            return false;
        }
        JsonNode* item = &node->items[node->count];
        // realloc leaves new memory unset. The item is zeroed before it is counted, so freeing the
        // container after a failure finds an empty node.
        std::memset(item, 0, sizeof *item);
        if (object) {
            node->keys[node->count] = nullptr;
            if (peek(p) != '"') {
                fail(p, "a key (a string) expected");
                return false;
            }
            char* key = nullptr;
            if (!parse_string(p, &key)) return false;
            node->keys[node->count] = key;
            ++node->count;  // counted now, so freeing the container frees it
            bool duplicate = false;
            if (!seen.insert(node->keys, node->count - 1, duplicate)) {
                fail(p, "out of memory");
                return false;
            }
            if (duplicate) {
                fail(p, "duplicate key \"%s\"", key);
                return false;
            }
            skip_ws(p);
            if (peek(p) != ':') {
                fail(p, "':' expected after a key");
                return false;
            }
            ++p.pos;
            skip_ws(p);
        } else {
            ++node->count;
        }
        if (!parse_value(p, item, depth + 1)) return false;
        skip_ws(p);
        // After a comma another element is required: "[1,]" fails because parse_value meets the
        // bracket, and an object fails for want of a key.
        if (peek(p) == ',') {
            ++p.pos;
            skip_ws(p);
            continue;
        }
        if (peek(p) == close) {
            ++p.pos;
            return true;
        }
        fail(p, object ? "',' or '}' expected" : "',' or ']' expected");
        return false;
    }
}

// Chooses the reader by the first character and zeroes the node first. On failure the node may be
// partly filled. Nothing is freed at this level, because json_node_parse releases the whole tree
// from its root.
bool parse_value(JsonParser& p, JsonNode* node, int depth) {
    std::memset(node, 0, sizeof *node);
    int c = peek(p);
    switch (c) {
    case -1: fail(p, "unexpected end of the text"); return false;
    case '{':
    case '[': return parse_container(p, node, depth);
    case '"':
        node->type = 3;
        return parse_string(p, &node->string);
    case 't':
    case 'f':
        if (!parse_literal(p, c == 't' ? "true" : "false")) return false;
        node->type = 1;
        node->boolean = c == 't';
        return true;
    case 'n':
        if (!parse_literal(p, "null")) return false;
        node->type = 0;
        return true;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(p, node);
        // Bytes that aren't printable ASCII are shown as '?' to keep the message readable.
        fail(p, "unexpected character '%c'", (c >= 0x20 && c <= 0x7E) ? c : '?');
        return false;
    }
}

}  // namespace

// Frees what a node owns but not the node, because children lie inside their parent's items block
// and have no allocation of their own. Zeroing it at the end makes a second call harmless.
void json_node_free_value(JsonNode* node) {
    if (!node) return;
    std::free(node->string);
    for (size_t i = 0; i < node->count; ++i) {
        json_node_free_value(&node->items[i]);
        if (node->keys) std::free(node->keys[i]);
    }
    std::free(node->items);
    std::free(node->keys);
    std::memset(node, 0, sizeof *node);
}

// For a root from json_node_parse, which has its own allocation. Null is accepted.
void json_node_free(JsonNode* node) {
    json_node_free_value(node);
    std::free(node);
}

// Returns a tree the caller must release with json_node_free, or null with the reason in message.
// Text holding no value is an error, and so is anything but white space after the value. message
// may be null only if message_size is 0.
JsonNode* json_node_parse(const char* text, size_t length, char* message, size_t message_size) {
    if (message_size) message[0] = 0;
    JsonParser p{text, length, 0, message, message_size, false};
    JsonNode* root = static_cast<JsonNode*>(std::calloc(1, sizeof(JsonNode)));
    if (!root) {
        fail(p, "out of memory");
        return nullptr;
    }
    skip_ws(p);
    if (parse_value(p, root, 0)) {
        skip_ws(p);
        if (!at_end(p)) fail(p, "text after the value");
    }
    if (p.failed) {
        json_node_free(root);
        return nullptr;
    }
    return root;
}

// Copies everything, so the tree can be freed as soon as this returns.
Json json_from_tree(const JsonNode& node) {
    switch (node.type) {
    case 1: return Json(node.boolean != 0);
    case 2: return Json(node.number);
    case 3: return Json(std::string(node.string ? node.string : ""));
    case 4: {
        Json a = Json::array();
        for (size_t i = 0; i < node.count; ++i) a.push(json_from_tree(node.items[i]));
        return a;
    }
    case 5: {
        Json o = Json::object();
        // For a few keys the search that set makes per key is cheap enough.
        if (node.count <= 16) {
            for (size_t i = 0; i < node.count; ++i) o.set(node.keys[i], json_from_tree(node.items[i]));
            return o;
        }
        // What set does, without its linear search per key: a repeated key
        // replaces the value where the first one stands.
        o.members.reserve(node.count);
        // The views point at the tree's keys, which outlive this map.
        std::unordered_map<std::string_view, size_t> index;
        for (size_t i = 0; i < node.count; ++i) {
            const std::string_view key = node.keys[i];
            // The size before the push is the index the new member will get. For a repeated key,
            // try_emplace leaves the entry alone and returns the first position.
            auto [at, added] = index.try_emplace(key, o.members.size());
            if (added)
                o.members.push_back(Json::Member{std::string(key), json_from_tree(node.items[i])});
            else
                o.members[at->second].value = json_from_tree(node.items[i]);
        }
        return o;
    }
    default: return Json();
    }
}

// A failure returns null, as the valid text "null" does, so a caller that must tell them apart
// needs error: it is empty after success and holds the message otherwise.
Json json_parse(const std::string& text, std::string* error) {
    char message[256] = {};
    JsonNode* tree = json_node_parse(text.data(), text.size(), message, sizeof message);
    if (!tree) {
        if (error) *error = message;
        return Json();
    }
    Json value = json_from_tree(*tree);
    json_node_free(tree);
    if (error) error->clear();
    return value;
}

}  // namespace ferrolin
