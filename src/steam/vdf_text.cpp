/*
 * Parses text VDF into the same VdfNode tree that the binary reader builds. A map is read as a
 * loop over key and value pairs, with a call to itself for a value in braces; the document is a
 * map without braces. The helpers share the reader's position and line count and leave the
 * position just after what they took.
 */
#include "steam/vdf_text.h"

namespace ferrolin {

namespace {

// Bounds the recursion of read_map, and with it the stack a file can use.
constexpr int kMaxLevel = 64;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whitespace and "//" comments, in any number and order.
void skip_blanks(VdfTextReader& reader) {
    const std::string& text = *reader.text;
    while (reader.pos < text.size()) {
        const char c = text[reader.pos];
        if (is_space(c)) {
            if (c == '\n') ++reader.line;
            ++reader.pos;
        } else if (c == '/' && reader.pos + 1 < text.size() && text[reader.pos + 1] == '/') {
            const size_t end = text.find('\n', reader.pos);
            // Stops at the line feed and not past it, so that the next round counts the line.
            reader.pos = end == std::string::npos ? text.size() : end;
        } else {
            return;
        }
    }
}

// After the opening quote, up to and past the closing one; "\n" and "\t" are
// the two escapes, a backslash before any other byte gives that byte.
bool read_quoted(VdfTextReader& reader, std::string& out) {
    const std::string& text = *reader.text;
    out.clear();
    while (reader.pos < text.size()) {
        char c = text[reader.pos++];
        if (c == '"') return true;
        // An escaped quote does not end the string: a\"b gives a"b. A backslash that is the text's
        // last byte is kept, and the string then fails for want of its closing quote.
        if (c == '\\' && reader.pos < text.size()) {
            c = text[reader.pos++];
            if (c == 'n') {
                out += '\n';
                continue;
            }
            if (c == 't') {
                out += '\t';
                continue;
            }
        }
        // A line feed inside quotes belongs to the string and still counts as a line; the escape
        // "\n" has left the round before this.
        if (c == '\n') ++reader.line;
        out += c;
    }
    return reader.fail("a string without its closing quote");
}

// From the current byte up to whitespace, a quote, a brace or the end.
std::string read_word(VdfTextReader& reader) {
    // Words know no escapes, and "//" inside one does not start a comment. The callers have ruled
    // out blanks, quotes and braces at the first byte, so a word has at least one byte and the
    // loop in read_map moves on.
    const std::string& text = *reader.text;
    const size_t start = reader.pos;
    while (reader.pos < text.size()) {
        const char c = text[reader.pos];
        if (is_space(c) || c == '"' || c == '{' || c == '}') break;
        ++reader.pos;
    }
    return text.substr(start, reader.pos - start);
}

}  // namespace

bool VdfTextReader::fail(const std::string& message) {
    if (error.empty()) error = message + " on line " + std::to_string(line);
    return false;
}

bool VdfTextReader::read_map(VdfNode& node, bool top, int level) {
    if (level > kMaxLevel) return fail("maps nested too deep");
    const std::string& input = *text;
    for (;;) {
        skip_blanks(*this);
        // The end of the text is the proper end of the document alone; an empty text gives an
        // empty map.
        if (pos >= input.size()) return top ? true : fail("a map without its closing brace");
        const char first = input[pos];
        if (first == '}') {
            if (top) return fail("a closing brace too many");
            ++pos;
            return true;
        }
        if (first == '{') return fail("a map without a key");
        VdfNode child;
        if (first == '"') {
            ++pos;
            if (!read_quoted(*this, child.key)) return false;
        } else {
            child.key = read_word(*this);
        }
        // Line feeds and comments may stand between a key and its value, as before a brace on the
        // next line.
        skip_blanks(*this);
        if (pos >= input.size()) return fail("a key without its value");
        const char value = input[pos];
        // Without this test read_word would stop at once and give the key an empty text.
        if (value == '}') return fail("a key without its value");
        if (value == '{') {
            ++pos;
            child.type = 0;
            if (!read_map(child, false, level + 1)) return false;
        } else {
            child.type = 1;
            if (value == '"') {
                ++pos;
                if (!read_quoted(*this, child.text)) return false;
            } else {
                child.text = read_word(*this);
            }
        }
        node.children.push_back(std::move(child));
    }
}

bool parse_text_vdf(const std::string& text, VdfNode& out, std::string& error) {
    out = make_vdf_map("");
    VdfTextReader reader;
    reader.text = &text;
    // Skips the UTF-8 byte order mark. Left in, it would be read as a word of its own before a
    // quoted first key, and that key would become its value.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) reader.pos = 3;
    if (reader.read_map(out, true, 0)) return true;
    error = reader.error;
    return false;
}

}  // namespace ferrolin
