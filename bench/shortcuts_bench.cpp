// shortcuts_bench [FOLDER]: loading an account's shortcuts.vdf of 2,000
// entries, adding the launcher's entry and saving it (with its one-time
// backup on the first pass), best and first of a few passes.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "data/paths.h"
#include "steam/shortcuts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 2000;
constexpr int kPasses = 5;

}  // namespace

int main(int argc, char** argv) {
    using namespace ferrolin;
    const std::string folder = argc > 1 ? argv[1] : "/tmp/shortcuts-bench";
    const std::string path = shortcuts_vdf_path(folder, "100");
    // A backup left by an earlier run is removed, so the first pass has to make one again and its
    // separate figure includes that cost.
    SDL_RemovePath((path + ".bak").c_str());
    VdfNode root = make_vdf_map("");
    // This is a reference into root: the entries appended to it are what writing root puts in the
    // file.
    VdfNode& list = shortcuts_list(root);
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        VdfNode entry = make_shortcut({"Game " + n, "/home/player/Games/game-" + n + "/start.sh",
                                       "/home/player/Games/game-" + n + "/icon.png", "--fullscreen %command%",
                                       {"Favorites"}});
        list.children.push_back(std::move(entry));
    }
    // The entries were appended straight to the children, so they are numbered once here, before
    // the file is written.
    renumber_shortcuts(list);
    std::string error;
    if (!make_dirs(path_dir(path), &error) || !write_file_atomic(path, write_binary_vdf(root), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // In milliseconds, and far above a real pass, so the first pass replaces it.
    double best = 1e9;
    double first = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const auto start = Clock::now();
        // A fresh tree for each pass, so the entries timed come from the file and not from the
        // pass before.
        VdfNode loaded;
        if (!load_shortcuts(path, loaded, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // From the second pass on, the loaded file already went through this call and a save.
        put_shortcut(loaded, {"Quillmoor", "/home/player/wqx-launcher", "", "", {}});
        if (!save_shortcuts(path, loaded, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The first pass also competes for the best time, so best is never above first.
        if (pass == 0) first = ms;
        if (ms < best) best = ms;
    }
    std::string bytes;
    // Read back after the timing, only to report the file's size.
    read_file(path, bytes);
    std::printf("%d entries, %zu bytes: load, add and save %.2f ms (first pass, with the backup %.2f ms)\n",
                kEntries + 1, bytes.size(), best, first);
    return 0;
}
