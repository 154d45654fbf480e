/*
 * Turns the JSON texts held here as raw string literals into the answers, folders and files the
 * tests work on, and reads back single values from disk. The release answer is a template filled
 * in by text replacement, while the answer for a real file is put together member by member around
 * that file's size and a digest the caller supplies. The mod manifests are written into a game
 * folder, next to a few short ones that are broken or unusual. The readers parse the settings file
 * afresh on each call and return an empty string when the value is not there.
 */
#include "selftest/fixtures.h"

#include <SDL3/SDL.h>

#include <cstdint>

#include "data/json.h"
#include "data/mods.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/harness.h"
#include "update/release_check.h"
#include "update/verify.h"
#include "update/version.h"

namespace ferrolin {

namespace {

// The answer as the release service sends it, typed out so that the checks
// meet every quirk the real one has: a symbols zip named like the Windows
// package, an upper-case digest, a null label, a debug file without a digest,
// a checksum file and a body with CR LF and characters beyond ASCII. {api}
// and {web} are the build's hosts; {id} and 0.5.0 are replaced per call.
constexpr const char kReleaseTemplate[] = R"({
  "url": "https://{api}/repos/owner/game/releases/1000",
  "assets_url": "https://{api}/repos/owner/game/releases/1000/assets",
  "html_url": "https://{web}/owner/game/releases/tag/v0.5.0",
  "id": 1000,
  "author": { "login": "owner", "id": 1, "type": "User", "site_admin": false },
  "tag_name": "v0.5.0",
  "target_commitish": "main",
  "name": "game v0.5.0",
  "draft": false,
  "immutable": false,
  "prerelease": false,
  "created_at": "2026-10-20T12:00:00Z",
  "published_at": "2026-10-20T12:30:00Z",
  "assets": [
    {
      "name": "{id}-0.5.0-windows-x86_64-symbols.zip",
      "label": "",
      "content_type": "application/zip",
      "state": "uploaded",
      "size": 8473285,
      "digest": "sha256:a7ab8023f1a998c1b614cd8139682d1c9fd2780cc7b423d1c4d1c2720108f1d1",
      "download_count": 3,
      "browser_download_url": "https://{web}/owner/game/releases/download/v0.5.0/{id}-0.5.0-windows-x86_64-symbols.zip"
    },
    {
      "name": "{id}-0.5.0-windows-x86_64.zip",
      "label": "",
      "content_type": "application/zip",
      "state": "uploaded",
      "size": 4740723,
      "digest": "sha256:19C3513FAE8A2CC9B6CA605AD379539604BD8E6D63A27116BF9AFB36F6A78F57",
      "download_count": 12,
      "browser_download_url": "https://{web}/owner/game/releases/download/v0.5.0/{id}-0.5.0-windows-x86_64.zip"
    },
    {
      "name": "{id}-0.5.0-x86_64.AppImage",
      "label": null,
      "content_type": "application/octet-stream",
      "state": "uploaded",
      "size": 5814776,
      "digest": "sha256:d73d2474cb751190a162326d4666a60aa1f0078aa65ebf8e39c8b52cc0f886a5",
      "download_count": 9,
      "browser_download_url": "https://{web}/owner/game/releases/download/v0.5.0/{id}-0.5.0-x86_64.AppImage"
    },
    {
      "name": "{id}-0.5.0-x86_64.debug",
      "size": 11524568,
      "digest": null,
      "browser_download_url": "https://{web}/owner/game/releases/download/v0.5.0/{id}-0.5.0-x86_64.debug"
    },
    {
      "name": "SHA256SUMS",
      "size": 187,
      "digest": "sha256:574111971c6bc5ce1948ccd24d4aeb673faf399cd585d2af98de9bef04a7f358",
      "browser_download_url": "https://{web}/owner/game/releases/download/v0.5.0/SHA256SUMS"
    }
  ],
  "tarball_url": "https://{api}/repos/owner/game/tarball/v0.5.0",
  "zipball_url": "https://{api}/repos/owner/game/zipball/v0.5.0",
  "body": "## What changed\r\n\r\n- The launcher checks for updates — at start.\r\n- 🎮 A pad fix.\r\n",
  "mentions_count": 0
}
)";

// Mixed spacing, members outside the settings model, a null card, both forms
// of a binding and a chord: what the JSON and settings checks must keep.
constexpr const char kSampleSettings[] = R"({
  "schema": 1,
  "disc": { "path": "/games/game.cue", "sha1": "0123456789abcdef0123456789abcdef01234567" },
  "video": { "window": true, "scale": 4, "fullscreen": true, "refresh": 60, "renderer": "gpu", "internal_scale": 3 },
  "audio": { "mute": true },
  "memcard1": "cards/card1.mcd",
  "memcard2": null,
  "watchdog": 0,
  "input": {
    "keyboard": { "cross": "X", "start": ["Return", "Keypad Enter"] },
    "gamepad":  { "cross": "south", "up": ["dpup", "lefty-"] },
    "hotkeys":  { "pause": "P", "fullscreen": "F11" }
  },
  "mods": {
    "fast_forward":   { "enabled": true, "hold": [["pad:guide", "pad:south"], "Tab"] },
    "skip_dialogues": { "enabled": false, "toggle": "F2", "fast_forward_waits": false }
  },
  "launcher": { "last_dir": "/games" },
  "future": [1, 2.5, "x\ny", null, {}]
}
)";

// The game's own mods. Long members are split over source lines; each still
// makes one line of the manifest.
constexpr const char kFastForwardManifest[] = R"({
  "schema": 1,
  "id": "fast_forward",
  "name": "Fast-forward",
  "version": "0.1",
  "kind": "builtin",
  "requires_port": 1,
  "description": "Runs the game faster while a key is held, or until it is pressed again. )"
                                              R"(The game itself is unchanged: only the wall clock is faster.",
  "options": [
    { "id": "hold", "name": "Hold", "description": "Fast-forward while this is held.", "type": "binding", )"
                                              R"("default": "Tab", "group": "Controls", "applies": "live" },
    { "id": "toggle", "name": "Toggle", "description": "Fast-forward on or off.", "type": "binding", )"
                                              R"("default": "", "group": "Controls", "applies": "live" },
    { "id": "speed", "name": "Speed", )"
                                              R"("description": "How fast, as a multiple of the normal speed )"
                                              R"((50 frames a second, or 60).", "type": "enum", "default": "4x", )"
                                              R"("applies": "live", "values": [{ "id": "2x", "label": "2x" }, )"
                                              R"({ "id": "3x", "label": "3x" }, { "id": "4x", "label": "4x" }, )"
                                              R"({ "id": "6x", "label": "6x" }, { "id": "8x", "label": "8x" }, )"
                                              R"({ "id": "unlimited", "label": "Unlimited" }] },
    { "id": "mute", "name": "Mute", "description": "No sound while fast-forwarding.", "type": "bool", )"
                                              R"("default": true, "applies": "live" }
  ]
}
)";

// Sparser than the fast_forward manifest: it has no requires_port, its options have no group or
// description, and only the last one says when a change applies. A reader of manifests has to cope
// with these members being absent.
constexpr const char kSkipDialoguesManifest[] = R"({
  "schema": 1,
  "id": "skip_dialogues",
  "name": "Skip dialogues",
  "version": "1.0",
  "kind": "builtin",
  "description": "Text appears at once and advances by itself. Choices still wait for you.",
  "options": [
    { "id": "toggle", "name": "Toggle", "type": "binding", "default": "F2" },
    { "id": "hold", "name": "Hold", "type": "binding", "default": "" },
    { "id": "fast_forward_waits", "name": "Also fast-forward cutscene waits", "type": "bool", "default": false, )"
                                                R"("applies": "live" }
  ]
}
)";

// Covers int, float, enum, bool and binding. The two ints differ in their limits: "count" has min
// and max but no step, "free" has a step but no limits. The enum's default, "b", is the value that
// has no label, and the binding's default mixes a two-button pad chord with a single key.
constexpr const char kEveryTypeManifest[] = R"({
  "schema": 1,
  "id": "every_type",
  "name": "Every option type",
  "version": "2.3",
  "kind": "builtin",
  "requires_port": 1,
  "description": "A test manifest: one option of each type.",
  "options": [
    { "id": "count", "name": "Count", "type": "int", "min": 1, "max": 9, "default": 3, "group": "Numbers" },
    { "id": "free", "name": "Unbounded", "type": "int", "step": 5, "default": 10, "group": "Numbers" },
    { "id": "ratio", "name": "Ratio", "type": "float", "min": 0, "max": 1, "step": 0.05, "default": 0.5, )"
                                            R"("group": "Numbers", "applies": "restart" },
    { "id": "mode", "name": "Mode", "type": "enum", "values": [{ "id": "a", "label": "First" }, { "id": "b" }], )"
                                            R"("default": "b" },
    { "id": "flag", "name": "Flag", "type": "bool", "default": true, "description": "A checkbox." },
    { "id": "chord", "name": "Chord", "type": "binding", "default": [["pad:guide", "pad:south"], "F9"], )"
                                            R"("group": "Controls" }
  ]
}
)";

// The range has two upper ends: "rate" may go to 10, but slider_max is 5, so the "high" preset's 8
// is within the limits yet past the slider's end. input_toggle names the other option, "typed",
// which "high" switches on along with the rate. "low" sets the rate alone and says nothing of
// "typed". The manifest itself has no version or description.
constexpr const char kPresetsManifest[] = R"({
  "schema": 1,
  "id": "presets",
  "name": "Presets",
  "kind": "builtin",
  "presets": [
    { "id": "low", "name": "Low", "values": { "rate": 2 } },
    { "id": "high", "name": "High", "description": "Typed.", "values": { "rate": 8, "typed": true } }
  ],
  "options": [
    { "id": "rate", "name": "Rate", "type": "float", "min": 1, "max": 10, "step": 0.1, "slider_max": 5, )"
                                          R"("input_toggle": "typed", "default": 1 },
    { "id": "typed", "name": "Typed", "type": "bool", "default": false }
  ]
}
)";

}  // namespace

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern would match forever.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern
    // cannot be matched again and the loop ends. Replacing "a" with "aa" in "aba" gives "aaba",
    // goes on from index 2, finds the last "a" at 3 and stops with "aabaa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The version goes in as plain text without JSON escaping, so it must not contain quotes or
// backslashes. Sizes, digests and dates stay the same for every version; they describe no file on
// disk, so a test that needs them to match a real file has to use release_json_for_file.
std::string release_json_fixture(const std::string& version) {
    std::string text = kReleaseTemplate;
    replace_all(text, "{api}", kReleaseApiHost);
    replace_all(text, "{web}", kReleaseWebHost);
    replace_all(text, "{id}", "wqx");
    // This one pattern covers the tag, the release name, the asset names and the URLs, which keeps
    // them in step. With version 1.2.0 the AppImage asset, whose {id} is already filled in,
    // becomes "wqx-1.2.0-x86_64.AppImage".
    replace_all(text, "0.5.0", version);
    return text;
}

// The file at path is only asked for its size; its contents are not read and its own name does not
// appear in the answer. Apart from the digest, strings go through append_json_string so that the
// result stays valid JSON.
std::string release_json_for_file(const std::string& version, const std::string& path, const std::string& digest) {
    const std::string tag = "v" + version;
    // The asset's name comes from the same function the update code offers for package names, not
    // from path, so the file on disk may be called anything.
    const std::string name = appimage_package_name(version);
    const std::string pages = std::string("https://") + kReleaseWebHost + "/owner/game/releases/";
    SDL_PathInfo info;
    // A file that cannot be found still yields an answer, with a size of -1.
    const int64_t size = SDL_GetPathInfo(path.c_str(), &info) ? static_cast<int64_t>(info.size) : -1;

    std::string out = "{\"tag_name\":";
    append_json_string(out, tag);
    out += ",\"name\":";
    append_json_string(out, "game " + tag);
    out += ",\"html_url\":";
    append_json_string(out, pages + "tag/" + tag);
    out += ",\"assets\":[{\"name\":";
    append_json_string(out, name);
    // The digest is inserted unquoted, so the caller decides its JSON type: the text null makes it
    // a null member, and the result of sha256_digest_json makes it a string. An empty text would
    // leave the member without a value and the whole answer unparsable.
    out += ",\"size\":" + std::to_string(size) + ",\"digest\":" + digest + ",\"browser_download_url\":";
    append_json_string(out, pages + "download/" + tag + "/" + name);
    out += "}]}";
    return out;
}

// The quotes are part of the result, so it can be handed to release_json_for_file as it stands.
// The error text from hashing is dropped; only the returned digest text is passed on.
std::string sha256_digest_json(const std::string& path) {
    std::string error;
    return "\"sha256:" + sha256_file(path, error) + "\"";
}

// The string is built on the first call and lives until the program ends, so callers may keep the
// reference. A test that wants to change the text has to take a copy.
const std::string& sample_settings_json() {
    static const std::string text = kSampleSettings;
    return text;
}

// The result is the path of the game file, not of its folder; the mods lie in "mods" beside that
// file.
std::string make_game_dir_with_mods(const std::string& dir) {
    const std::string game_dir = path_join(dir, "gamedir");
    const std::string mods = path_join(game_dir, "mods");
    // Making the inner folder also creates gamedir above it, where the game file goes next.
    make_dirs(mods);
    const std::string game = path_join(game_dir, "wqx");
    write_fixture_file(game, "");
    write_mod_manifest(mods, "fast_forward", kFastForwardManifest);
    write_mod_manifest(mods, "skip_dialogues", kSkipDialoguesManifest);
    write_mod_manifest(mods, "every_type", kEveryTypeManifest);
    write_mod_manifest(mods, "presets", kPresetsManifest);
    // The text stops after the first member, so it is not valid JSON and parsing has to fail.
    write_mod_manifest(mods, "broken", R"({ "schema": 1, )");
    // Valid JSON, but its id is "other" while its folder is "elsewhere".
    write_mod_manifest(mods, "elsewhere", R"({"schema": 1, "id": "other", "name": "Wrong id", "kind": "builtin"})");
    // The one mod here whose kind is "data" rather than "builtin"; it has no options.
    write_mod_manifest(mods, "textures", R"({"schema": 1, "id": "textures", "name": "Texture pack", "kind": "data"})");
    return game;
}

// Reads the file on disk and not a settings object in memory, so a test sees only what was really
// saved.
std::string stored_skipped_release(const std::string& dir) {
    const Json doc = json_parse(read_text_file(path_join(dir, "settings.json")));
    // Each lookup gives a null pointer when the member is missing, and each later step passes that
    // null on, so a settings file without "launcher" or "updates" ends in an empty result instead
    // of a crash.
    const Json* launcher = doc.find("launcher");
    const Json* updates = launcher ? launcher->find("updates") : nullptr;
    const Json* skipped = updates ? updates->find("skipped") : nullptr;
    // A value that is not a string counts as missing. The text is returned as a copy, because the
    // pointers lead into doc, which is gone once the function returns.
    return skipped && skipped->is_string() ? skipped->text : std::string();
}

// The value comes back as JSON text whatever its type, so a test can compare it exactly and also
// notice a wrong type. The file is parsed again from file.path; changes held in the object but not
// yet saved do not show.
std::string stored_scene_2d(const SettingsFile& file) {
    const Json doc = json_parse(read_text_file(file.path));
    const Json* video = doc.find("video");
    const Json* scene = video ? video->find("scene_2d") : nullptr;
    return scene ? scene->dump() : std::string();
}

// The id argument names the folder, while the id inside the text is left to the caller, so a
// mismatch between the two can be tested as well.
std::string bad_manifest_error(const std::string& dir, const std::string& id, const std::string& text) {
    const std::string bad = path_join(dir, "bad");
    write_mod_manifest(bad, id, text);
    // read_mod is given the mod's folder, not the manifest file inside it.
    return read_mod(path_join(bad, id)).error;
}

}  // namespace ferrolin
