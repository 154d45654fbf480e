#!/usr/bin/env python3
"""Writes steam_fixtures.cpp: shortcuts.vdf files byte for byte as Steam
writes them, built here from their description and not by the launcher's own
writer, so the tests compare that writer against an independent truth.

Run from this folder: python3 steam_fixtures.py > steam_fixtures.cpp
"""
import struct
import zlib

MAP, STRING, INT32, END = 0, 1, 2, 8


def element(kind, key, value):
    head = bytes([kind]) + key.encode() + b"\0"
    if kind == MAP:
        return head + b"".join(value) + bytes([END])
    if kind == STRING:
        return head + value.encode() + b"\0"
    return head + struct.pack("<I", value)


def q(text):
    return '"' + text + '"'


def entry(key, appid, name, exe, start, icon, options, overlay, desktop, played, tags):
    return element(MAP, key, [
        element(INT32, "appid", appid),
        element(STRING, "AppName", name),
        element(STRING, "Exe", q(exe)),
        element(STRING, "StartDir", q(start)),
        element(STRING, "icon", icon),
        element(STRING, "ShortcutPath", ""),
        element(STRING, "LaunchOptions", options),
        element(INT32, "IsHidden", 0),
        element(INT32, "AllowDesktopConfig", desktop),
        element(INT32, "AllowOverlay", overlay),
        element(INT32, "OpenVR", 0),
        element(INT32, "Devkit", 0),
        element(STRING, "DevkitGameID", ""),
        element(INT32, "DevkitOverrideAppID", 0),
        element(INT32, "LastPlayTime", played),
        element(STRING, "FlatpakAppID", ""),
        element(STRING, "sortas", ""),
        element(MAP, "tags", [element(STRING, str(i), t) for i, t in enumerate(tags)]),
    ])


def appid(exe, name):
    return zlib.crc32((q(exe) + name).encode()) | 0x80000000


emulator = entry("0", 0xF7626028, "An Emulator", "/opt/emulator/bin/emulator", "/opt/emulator/bin/",
                 "/opt/emulator/share/icon.png", "--fullscreen " + q("%command%"), 1, 1, 1760000000,
                 ["Emulation", "Favorites"])
jeu = entry("1", 0xE64EE536, "Jeu \u00e0 essayer", "/home/player/Games/jeu/start.sh", "/home/player/Games/jeu/",
            "", "", 0, 0, 0, [])
game = entry("2", 0xEEEDDD90, "A Game", "/home/player/Games/a-game.AppImage", "/home/player/Games/",
             "", "", 1, 1, 0, [])
assert appid("/opt/emulator/bin/emulator", "An Emulator") == 0xF7626028
assert appid("/home/player/Games/jeu/start.sh", "Jeu \u00e0 essayer") == 0xE64EE536
assert appid("/home/player/Games/a-game.AppImage", "A Game") == 0xEEEDDD90
assert (len(emulator), len(jeu), len(game)) == (386, 321, 312)

fixtures = [
    ("shortcuts_fixture", "an account's shortcuts.vdf with two non-Steam games",
     element(MAP, "shortcuts", [emulator, jeu]) + bytes([END]), 720),
    ("shortcuts_added_fixture", "the same with the launcher's entry (\"A Game\") added as \"2\"",
     element(MAP, "shortcuts", [emulator, jeu, game]) + bytes([END]), 1032),
    ("steam_empty_shortcuts", "what Steam writes for an account without shortcuts",
     element(MAP, "shortcuts", []) + bytes([END]), 13),
    ("vdf_number_kinds_fixture", "a float32 \"f\" 1.0, a uint64 \"u\" 0x0807060504030201 and an int64 \"i\" -1",
     bytes([3]) + b"f\0" + struct.pack("<f", 1.0) + bytes([7]) + b"u\0" + bytes(range(1, 9)) +
     bytes([10]) + b"i\0" + b"\xff" * 8 + bytes([END]), 30),
]

print("// Written by steam_fixtures.py; do not edit.")
print('#include "selftest/steam_fixtures.h"')
print()
print("namespace ferrolin {")
print()
print("namespace {")
for name, _, data, size in fixtures:
    assert len(data) == size, (name, len(data))
    print()
    print(f"const unsigned char k_{name}[{size}] = {{")
    for i in range(0, size, 16):
        print("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    print("};")
print()
print("}  // namespace")
for name, what, data, size in fixtures:
    print()
    print(f"// {what}")
    print(f"std::string {name}() {{")
    print(f"    return std::string(reinterpret_cast<const char*>(k_{name}), sizeof k_{name});")
    print("}")
print()
print("}  // namespace ferrolin")
