// Steam's KeyValues documents: the tree both readers build, and binary VDF
// (shortcuts.vdf), whose reader and writer are exact inverses so that the
// launcher can edit its own entry and leave every other byte as Steam wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrolin {

// Type bytes: 0 map, 1 string, 2 int32, 3 float32, 4 pointer, 6 colour,
// 7 uint64, 10 int64. Numbers keep their bits only (a 4-byte kind zero-extended),
// never converted, which is what makes the write-back exact.
struct VdfNode {
    uint8_t type = 0;
    std::string key;
    std::string text;
    uint64_t number = 0;
    std::vector<VdfNode> children;
};

VdfNode make_vdf_map(const std::string& key);
VdfNode make_vdf_string(const std::string& key, const std::string& text);
VdfNode make_vdf_int32(const std::string& key, uint32_t value);

// The first child whose key matches ignoring case (Unicode case folding).
const VdfNode* vdf_find_child(const VdfNode& node, const std::string& key);
VdfNode* vdf_find_child(VdfNode& node, const std::string& key);
// The first matching child's text when it is a string, else the fallback.
std::string vdf_child_text(const VdfNode& node, const std::string& key, const std::string& fallback);

// The node's children, then the end byte: its own type and key are not written.
std::string write_binary_vdf(const VdfNode& node);
void append_binary_vdf(const VdfNode& node, std::string& out);

struct VdfBinaryReader {
    const std::string* bytes = nullptr;
    size_t pos = 0;
    std::string error;

    bool read_map(VdfNode& node, int level);
    bool fail(const std::string& message);
};

// On failure the error reads like "a value cut short at byte 57"; out then
// holds only the top-level elements read before it and is of no use.
bool parse_binary_vdf(const std::string& bytes, VdfNode& out, std::string& error);

}  // namespace ferrolin
