// The update checks' children: the stand-in tar, the new launcher that
// records its start, and an installed launcher that updates its own folder.
#include "selftest/update_child.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "data/paths.h"
#include "selftest/stored_zip.h"
#include "update/apply.h"
#include "update/cleanup.h"
#include "update/update_plan.h"

namespace ferrolin {

namespace {

std::string base_path() {
    const char* base = SDL_GetBasePath();
    return base ? base : "";
}

// What the start-up clean-up left of the previous launcher, for the side
// that applied the update and waits for this record.
int write_relaunch_record(const std::string& file) {
    cleanup_update_at_start();
    const std::string old = path_join(base_path(), std::string(kLauncherName) + ".old");
    const std::string text =
        std::string("relaunched\n") + (SDL_GetPathInfo(old.c_str(), nullptr) ? "old present\n" : "old gone\n");
    return SDL_SaveFile(file.c_str(), text.data(), text.size()) ? 0 : 1;
}

int apply_to_own_folder(const std::string& download, const std::string& digest, const std::string& tar,
                        const std::string& file) {
    UpdateSystem system;
    system.kind = 2;
    system.base_dir = path_strip_slash(base_path());
    system.tar = tar;
    const UpdatePlan plan = plan_update(system, path_dir(download));
    const ApplyResult result = apply_update(plan, download, digest, {"relaunched", file}, true);
    std::printf("%s\n", result.message.c_str());
    return result.installed && result.relaunched ? 0 : 1;
}

}  // namespace

int update_test_child_main(int argc, char** argv) {
    auto arg = [&](int i) { return std::string(argv[i]); };
    if (argc == 7 && arg(1) == "-c" && arg(2) == "-f") return write_stored_zip(arg(3), arg(6));
    if (argc == 5 && arg(1) == "-xf" && arg(3) == "-C") return unpack_stored_zip(arg(2), arg(4));
    if (argc == 3 && arg(1) == "relaunched") return write_relaunch_record(arg(2));
    if (argc == 6 && arg(1) == "apply") return apply_to_own_folder(arg(2), arg(3), arg(4), arg(5));
    std::fputs("self-test: update: unknown child arguments\n", stderr);
    return 64;
}

}  // namespace ferrolin
