// Reading Steam's text VDF (loginusers.vdf); the launcher never writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "steam/vdf.h"

namespace ferrolin {

// Bytes, not decoded UTF-8; line counts the line feeds passed so far.
struct VdfTextReader {
    const std::string* text = nullptr;
    size_t pos = 0;
    int32_t line = 1;
    std::string error;

    // top: the document itself, which ends with the text; otherwise a block
    // in braces, which ends at its closing brace.
    bool read_map(VdfNode& node, bool top, int level);
    bool fail(const std::string& message);
};

// Maps and strings only. On failure the error names the line, as in
// "a map without its closing brace on line 1"; out is then of no use.
bool parse_text_vdf(const std::string& text, VdfNode& out, std::string& error);

}  // namespace ferrolin
