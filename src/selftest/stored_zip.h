// The stand-in tar of the update checks: a folder written as a zip of stored
// entries, and such a zip unpacked again into a folder.
#pragma once

#include <SDL3/SDL.h>

#include <string>

namespace ferrolin {

// Directory-enumeration callback of the writer; userdata is a
// std::vector<std::string> that gets every path below dirname, a folder with a
// trailing "/" and before its contents. Links are listed, never entered.
SDL_EnumerationResult SDLCALL list_tree_entry(void* userdata, const char* dirname, const char* fname);

// dir and everything below it as a stored zip at out. 0 when written; 1 when
// it cannot be written or does not fit the format (then nothing is written).
int write_stored_zip(const std::string& out, const std::string& dir);

// Every local record of the zip, in order, into dir. 0 when all were
// written; else 1 with "stand-in tar: ..." on standard error, the entries
// before the failing one kept. An entry is never written through a symbolic
// link below dir.
int unpack_stored_zip(const std::string& zip, const std::string& dir);

}  // namespace ferrolin
