// The built-in pictures, made into arrays at build time.
#pragma once

#include <cstdint>

namespace ferrolin {

struct SteamArtRow {
    const char* suffix;  // null ends the table
    const unsigned char* data;
    uint32_t size;
};

extern const SteamArtRow kSteamArtRows[];

}  // namespace ferrolin
