/*
 * Builds, finds, replaces and removes entries in a tree of VdfNode values, and moves that tree
 * between memory and disk. A change runs load_shortcuts, then put_shortcut or remove_shortcut,
 * then save_shortcuts, and the file stays untouched until that last step. Entries are matched by
 * the appid stored in them, which comes from the exe and the name: a new exe path or name means a
 * new appid, and the old entry must then be removed by its old one.
 */
#include "steam/shortcuts.h"

#include <zlib.h>

#include <algorithm>

#include "data/paths.h"

namespace ferrolin {

std::string shortcuts_vdf_path(const std::string& steam_dir, const std::string& account) {
    return path_join(path_join(path_join(steam_dir, "userdata"), account), "config/shortcuts.vdf");
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

uint32_t steam_shortcut_appid(const std::string& exe, const std::string& name) {
    // Only the exe gets quotes: exe /opt/a with name B hashes the bytes "/opt/a"B. A change to
    // either part changes the id.
    const std::string bytes = quoted(exe) + name;
    const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    // With the top bit set the id is never 0, which shortcut_appid uses for "no appid".
    return uint32_t(crc) | 0x80000000u;
}

namespace {

// The exe's folder with its separator, the one the exe itself uses.
std::string start_dir(const std::string& exe) {
    std::string dir = path_dir(exe);
    // An empty folder stays empty: adding a separator would turn it into the root folder.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') {
        // Backslash only when the exe has backslashes and no slash; a path that mixes both gets
        // '/'.
        const bool backslashes = exe.find('\\') != std::string::npos && exe.find('/') == std::string::npos;
        dir += backslashes ? '\\' : '/';
    }
    return dir;
}

}  // namespace

VdfNode make_shortcut(const ShortcutSpec& shortcut) {
    VdfNode entry = make_vdf_map("");
    auto& fields = entry.children;
    // As a signed int32 this id is negative; the cast in shortcut_appid gives the same 32 bits
    // back as unsigned.
    fields.push_back(make_vdf_int32("appid", steam_shortcut_appid(shortcut.exe, shortcut.name)));
    fields.push_back(make_vdf_string("AppName", shortcut.name));
    fields.push_back(make_vdf_string("Exe", quoted(shortcut.exe)));
    fields.push_back(make_vdf_string("StartDir", quoted(start_dir(shortcut.exe))));
    fields.push_back(make_vdf_string("icon", shortcut.icon));
    fields.push_back(make_vdf_string("ShortcutPath", ""));
    fields.push_back(make_vdf_string("LaunchOptions", shortcut.launch_options));
    fields.push_back(make_vdf_int32("IsHidden", 0));
    fields.push_back(make_vdf_int32("AllowDesktopConfig", 1));
    fields.push_back(make_vdf_int32("AllowOverlay", 1));
    fields.push_back(make_vdf_int32("OpenVR", 0));
    fields.push_back(make_vdf_int32("Devkit", 0));
    fields.push_back(make_vdf_string("DevkitGameID", ""));
    fields.push_back(make_vdf_int32("DevkitOverrideAppID", 0));
    fields.push_back(make_vdf_int32("LastPlayTime", 0));
    fields.push_back(make_vdf_string("FlatpakAppID", ""));
    fields.push_back(make_vdf_string("sortas", ""));
    VdfNode tags = make_vdf_map("tags");
    // Tags are keyed by position, "0", "1" and so on. Without tags the empty map is still written.
    for (size_t i = 0; i < shortcut.tags.size(); ++i) {
        tags.children.push_back(make_vdf_string(std::to_string(i), shortcut.tags[i]));
    }
    fields.push_back(std::move(tags));
    return entry;
}

uint32_t shortcut_appid(const VdfNode& entry) {
    const VdfNode* appid = vdf_find_child(entry, "appid");
    // An "appid" of another type counts as 0 too, so 0 must not be passed to remove_shortcut: it
    // would match every such entry.
    return appid && appid->type == 2 ? uint32_t(appid->number) : 0;
}

VdfNode& shortcuts_list(VdfNode& root) {
    VdfNode* list = vdf_find_child(root, "shortcuts");
    // The reference returned points into root.children, so it holds only until that vector is
    // changed again.
    if (list && list->type == 0) return *list;
    root.children.push_back(make_vdf_map("shortcuts"));
    return root.children.back();
}

void renumber_shortcuts(VdfNode& list) {
    // Closes the gap a removal leaves: keys "0", "2" become "0", "1".
    for (size_t i = 0; i < list.children.size(); ++i) list.children[i].key = std::to_string(i);
}

const VdfNode* find_shortcut(const VdfNode& root, uint32_t appid) {
    const VdfNode* list = vdf_find_child(root, "shortcuts");
    if (!list) return nullptr;
    for (const VdfNode& entry : list->children) {
        if (shortcut_appid(entry) == appid) return &entry;
    }
    return nullptr;
}

uint32_t put_shortcut(VdfNode& root, const ShortcutSpec& shortcut) {
    VdfNode& list = shortcuts_list(root);
    VdfNode entry = make_shortcut(shortcut);
    // Read back from the finished entry, so the search compares exactly what will be stored.
    const uint32_t appid = shortcut_appid(entry);
    auto same = std::find_if(list.children.begin(), list.children.end(),
                             [&](const VdfNode& old) { return shortcut_appid(old) == appid; });
    // A match keeps its place in the list but is replaced whole: fields such as LastPlayTime go
    // back to make_shortcut's defaults.
    if (same != list.children.end()) {
        *same = std::move(entry);
    } else {
        list.children.push_back(std::move(entry));
    }
    renumber_shortcuts(list);
    return appid;
}

int remove_shortcut(VdfNode& root, uint32_t appid) {
    // This may append an empty list to root even when nothing is removed, so the count, not the
    // tree, tells whether a save is needed.
    VdfNode& list = shortcuts_list(root);
    const size_t removed = std::erase_if(list.children, [&](const VdfNode& e) { return shortcut_appid(e) == appid; });
    renumber_shortcuts(list);
    return int(removed);
}

namespace {

// Far above any real file: Steam writes a few hundred bytes per shortcut.
constexpr uint64_t kShortcutsFileMost = uint64_t(16) << 20;

}  // namespace

bool load_shortcuts(const std::string& path, VdfNode& root, std::string& error) {
    // A FIFO or a device is refused below and so left as it is.
    if (!is_file(path) && !is_special_file(path)) {
        root = make_vdf_map("");
        root.children.push_back(make_vdf_map("shortcuts"));
        return true;
    }
    std::string bytes;
    if (!read_regular_file(path, bytes, &error, kShortcutsFileMost)) return false;
    std::string reason;
    if (!parse_binary_vdf(bytes, root, reason)) {
        error = path + ": not a shortcuts file Steam wrote (" + reason + "); left as it is";
        return false;
    }
    return true;
}

bool save_shortcuts(const std::string& path, const VdfNode& root, std::string& error) {
    const std::string backup = path + ".bak";
    // The copy is made before the file is replaced, and a failed copy ends the save with the file
    // still unchanged.
    if (is_file(path) && !is_file(backup)) {
        std::string old;
        if (!read_regular_file(path, old, &error, kShortcutsFileMost) || !write_file_atomic(backup, old, &error))
            return false;
    }
    const std::string folder = path_dir(path);
    // write_file_atomic needs the folder to be there, and an account without shortcuts may not
    // have it yet.
    if (!folder.empty() && !is_dir(folder) && !make_dirs(folder, &error)) return false;
    return write_file_atomic(path, write_binary_vdf(root), &error);
}

}  // namespace ferrolin
