/*
 * Builds what the update checks work on and records how they come out. A release folder is laid
 * out, packed by whichever tar was chosen, and its digest taken in the form a download is verified
 * against; snapshots before and after then show whether a tree changed. The checks count through
 * one shared pair of pointers, so an area that wants its own counts must set them before its first
 * check. Most helpers report failure only by what they return.
 */
#include "selftest/update_tools.h"

#include <sys/stat.h>

#include <cstdio>

#include "data/child_process.h"
#include "data/paths.h"
#include "selftest/harness.h"
#include "update/update_plan.h"
#include "update/verify.h"

namespace ferrolin {

namespace {

// Points at integers owned by whoever set them, which must outlive every check made through it.
// The latest call to use_update_counters wins.
CounterPointers g_counters;

}  // namespace

void use_update_counters(int32_t* checks, int32_t* failures) {
    g_counters = {checks, failures};
}

void update_check_failed(const std::string& text) { g_counters.failed("update", text); }

bool update_check(bool holds, const std::string& text) { return g_counters.check(holds, "update", text); }

std::string file_digest_text(const std::string& path) {
    std::string error;
    return "sha256:" + sha256_file(path, error);
}

// Setting the mode proves nothing by itself, so a real write decides the answer.
bool set_read_only(const std::string& dir, bool on) {
    if (!on) {
        chmod(dir.c_str(), 0755);
        return true;
    }
    // 0555 stops entries from being added, removed or renamed in the folder. A file already in it
    // can still be rewritten in place, as that depends on the file's own mode.
    chmod(dir.c_str(), 0555);
    const std::string probe = path_join(dir, "probe");
    if (!SDL_SaveFile(probe.c_str(), "x", 1)) return true;
    // The write went through, so the probe has to go, or it would turn up in later snapshots.
    SDL_RemovePath(probe.c_str());
    chmod(dir.c_str(), 0755);
    return false;
}

// The release folder sits one level below dir, so that packing it from root gives a zip with a
// single top folder.
FakeRelease make_fake_release(const std::string& dir, bool with_game) {
    const FakeRelease release{dir, "wqx-9.9.9-windows-x86_64"};
    const std::string folder = path_join(dir, release.name);
    for (const char* sub : {"", "mods", "mods/a", "mods/b", "LICENSES"}) make_dirs(path_join(folder, sub));
    const auto save = [&folder](const char* name, const std::string& text) {
        SDL_SaveFile(path_join(folder, name).c_str(), text.data(), text.size());
    };
    save("wqx-launcher", "new launcher");
    if (with_game) save("wqx", "new game");
    save("README.txt", "new readme");
    save("mods/a/mod.json", "new a");
    save("mods/b/mod.json", "new b");
    save("LICENSES/SDL3.txt", "license");
    return release;
}

bool install_launcher_copy(const std::string& path, const std::string& marker) {
    if (!SDL_CopyFile(launcher_exe_path().c_str(), path.c_str())) return false;
    chmod(path.c_str(), 0755);
    if (marker.empty()) return true;
    // Appends, as the copy must still run: bytes after the end of an ELF executable are not
    // loaded, but they do make the file's contents differ.
    SDL_IOStream* file = SDL_IOFromFile(path.c_str(), "ab");
    if (!file) return false;
    const bool written = SDL_WriteIO(file, marker.data(), marker.size()) == marker.size();
    // Closed even after a short write. The close flushes what is still buffered and can fail by
    // itself, so both results count.
    const bool closed = SDL_CloseIO(file);
    return written && closed;
}

std::string selftest_tar() {
    std::string tar;
    if (const char* chosen = SDL_getenv("WQX_SELFTEST_TAR")) {
        tar = chosen;
    } else {
        const char* path = SDL_getenv("PATH");
        tar = path_search("bsdtar", path ? path : "");
    }
    return tar.empty() ? launcher_exe_path() : tar;
}

bool make_release_zip(const std::string& tar, const std::string& root, const std::string& name,
                      const std::string& out) {
    std::string output;
    int status = -1;
    // Runs in root and names the folder relative to it, so entries start with the release's name,
    // as in wqx-9.9.9-windows-x86_64/README.txt, and not with the path of the work folder.
    const bool ran = run_capture({tar, "-c", "-f", "made.zip", "--format", "zip", name}, root, output, status);
    if (!ran || status != 0) {
        std::fprintf(stderr, "self-test: update: %s -c --format zip failed (%d): %s\n", tar.c_str(), status,
                     output.c_str());
        return false;
    }
    // A rename cannot cross file systems, so root and out must lie on the same one.
    return SDL_RenamePath(path_join(root, "made.zip").c_str(), out.c_str());
}

std::string wait_for_record(const std::string& path, int reads) {
    std::string text;
    for (int i = 0; i < reads; ++i) {
        text = read_text_file(path);
        if (!text.empty()) break;
        // Sleeps after each empty read, the last included: 20 reads of a record that never comes
        // take about a second.
        SDL_Delay(50);
    }
    return text;
}

SDL_EnumerationResult SDLCALL snapshot_tree_entry(void* userdata, const char* dirname, const char* fname) {
    TreeSnapshot& snapshot = *static_cast<TreeSnapshot*>(userdata);
    const std::string path = path_join(dirname, fname);
    // A link to a folder fails this test and is handled as a file, so its target's tree is not
    // listed.
    if (is_dir_no_follow(path)) {
        snapshot.emplace(path + "/", "");
        SDL_EnumerateDirectory(path.c_str(), snapshot_tree_entry, userdata);
    } else {
        snapshot[path] = read_text_file(path);
    }
    return SDL_ENUM_CONTINUE;
}

// Keys begin with dir as it was passed, so two snapshots can only be compared when both were taken
// with the same path. The folder dir itself has no entry.
TreeSnapshot snapshot_tree(const std::string& dir) {
    TreeSnapshot snapshot;
    SDL_EnumerateDirectory(dir.c_str(), snapshot_tree_entry, &snapshot);
    return snapshot;
}

}  // namespace ferrolin
