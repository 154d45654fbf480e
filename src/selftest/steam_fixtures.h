// Binary VDF files exactly as Steam writes them, kept as constant data so the
// self-test and the unit tests compare the launcher's reader and writer with
// the same bytes. steam_fixtures.py writes steam_fixtures.cpp.
#pragma once

#include <string>

namespace ferrolin {

// 720 bytes: "shortcuts" with "0" (An Emulator) and "1" (Jeu à essayer).
std::string shortcuts_fixture();
// 1032 bytes: the same with a third entry "2", the launcher's entry for
// "A Game" at "/home/player/Games/a-game.AppImage", appid 0xEEEDDD90.
std::string shortcuts_added_fixture();
// 13 bytes.
std::string steam_empty_shortcuts();
// 30 bytes: one float32, one uint64 and one int64.
std::string vdf_number_kinds_fixture();

}  // namespace ferrolin
