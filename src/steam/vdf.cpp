/*
 * Turns binary VDF bytes into a tree of VdfNode and back. The reader advances one position through
 * the bytes and calls itself for nested maps; the writer walks the tree in the same order.
 * Children keep their order and numbers their raw bits, so a parsed document is written back byte
 * for byte. The first failure is recorded with its position and travels up as false.
 */
#include "steam/vdf.h"

#include <SDL3/SDL_stdinc.h>

namespace ferrolin {

namespace {

constexpr uint8_t kMap = 0;
constexpr uint8_t kString = 1;
constexpr uint8_t kEnd = 8;
// Steam nests far less; the limit keeps a hostile file off the stack.
constexpr int kMaxLevel = 64;

// Bytes of the value of a number kind, 0 for a type the format does not have.
size_t number_width(uint8_t type) {
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 6:
        return 4;
    case 7:
    case 10:
        return 8;
    default:
        return 0;
    }
}

}  // namespace

VdfNode make_vdf_map(const std::string& key) {
    VdfNode node;
    node.type = kMap;
    node.key = key;
    return node;
}

VdfNode make_vdf_string(const std::string& key, const std::string& text) {
    VdfNode node;
    node.type = kString;
    node.key = key;
    node.text = text;
    return node;
}

VdfNode make_vdf_int32(const std::string& key, uint32_t value) {
    VdfNode node;
    node.type = 2;
    node.key = key;
    node.number = value;
    return node;
}

const VdfNode* vdf_find_child(const VdfNode& node, const std::string& key) {
    for (const VdfNode& child : node.children) {
        if (SDL_strcasecmp(child.key.c_str(), key.c_str()) == 0) return &child;
    }
    return nullptr;
}

VdfNode* vdf_find_child(VdfNode& node, const std::string& key) {
    // The cast takes back only the const added for the shared search: node itself came in
    // non-const.
    return const_cast<VdfNode*>(vdf_find_child(static_cast<const VdfNode&>(node), key));
}

std::string vdf_child_text(const VdfNode& node, const std::string& key, const std::string& fallback) {
    const VdfNode* child = vdf_find_child(node, key);
    // A missing key and a child of another type both give the fallback; an empty string is
    // returned as it is.
    return child && child->type == kString ? child->text : fallback;
}

std::string write_binary_vdf(const VdfNode& node) {
    std::string out;
    append_binary_vdf(node, out);
    return out;
}

// An element is its type byte, its key, a zero byte and its value. An int32 "a" of 258 becomes 02
// 61 00 02 01 00 00 00, the lowest byte of the number first.
void append_binary_vdf(const VdfNode& node, std::string& out) {
    for (const VdfNode& child : node.children) {
        out += char(child.type);
        out += child.key;
        out += '\0';
        if (child.type == kMap) {
            append_binary_vdf(child, out);
        } else if (child.type == kString) {
            out += child.text;
            out += '\0';
        } else {
            // Kinds the reader refuses are written as 4-byte values all the same.
            const size_t width = number_width(child.type) == 8 ? 8 : 4;
            for (size_t i = 0; i < width; ++i) out += char((child.number >> (8 * i)) & 0xFF);
        }
    }
    // Closes nested maps and the document alike, so an empty map is this one byte.
    out += char(kEnd);
}

bool VdfBinaryReader::fail(const std::string& message) {
    if (error.empty()) error = message + " at byte " + std::to_string(pos);
    return false;
}

namespace {

// The bytes up to the next 0x00, which is skipped.
bool read_string(VdfBinaryReader& reader, std::string& out) {
    const std::string& bytes = *reader.bytes;
    const size_t end = bytes.find('\0', reader.pos);
    if (end == std::string::npos) return reader.fail("a string without its end");
    out.assign(bytes, reader.pos, end - reader.pos);
    reader.pos = end + 1;
    return true;
}

}  // namespace

bool VdfBinaryReader::read_map(VdfNode& node, int level) {
    // The document is level 0, so 64 maps may nest inside it and the next one is refused.
    if (level > kMaxLevel) return fail("maps nested too deep");
    const std::string& input = *bytes;
    for (;;) {
        if (pos >= input.size()) return fail("a map without its end");
        const size_t start = pos;
        const uint8_t type = uint8_t(input[pos++]);
        // The end byte has no key, so it is tested before a key is read.
        if (type == kEnd) return true;
        VdfNode child;
        child.type = type;
        if (!read_string(*this, child.key)) return false;
        if (type == kMap) {
            if (!read_map(child, level + 1)) return false;
        } else if (type == kString) {
            if (!read_string(*this, child.text)) return false;
        } else if (const size_t width = number_width(type)) {
            // pos is never past the end here, so the subtraction cannot wrap.
            if (input.size() - pos < width) return fail("a value cut short");
            // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
            // higher bits.
            for (size_t i = 0; i < width; ++i) child.number |= uint64_t(uint8_t(input[pos + i])) << (8 * i);
            pos += width;
        } else {
            // Back to the type byte, so that the error names its position and not the one after
            // the key.
            pos = start;
            return fail("an unknown type byte " + std::to_string(type));
        }
        node.children.push_back(std::move(child));
    }
}

bool parse_binary_vdf(const std::string& bytes, VdfNode& out, std::string& error) {
    out = make_vdf_map("");
    VdfBinaryReader reader;
    reader.bytes = &bytes;
    bool ok = reader.read_map(out, 0);
    // The tree has no place for bytes after the document's end byte, and writing it back would
    // lose them, so they are refused.
    if (ok && reader.pos != bytes.size()) ok = reader.fail("bytes after the end");
    if (!ok) error = reader.error;
    return ok;
}

}  // namespace ferrolin
