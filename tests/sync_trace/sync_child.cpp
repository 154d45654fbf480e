// The launcher's two ways of replacing a file, each run alone in a process of
// its own so that the sync trace sees nothing else:
//   sync_child save PATH TEXT                     (the atomic writer)
//   sync_child swap DOWNLOAD DIGEST IMAGE STAGING  (the AppImage swap)
// Prints what went wrong, if anything; the status is 0 when the new file is
// in place.
#include <cstdio>
#include <string>

#include "data/paths.h"
#include "update/apply.h"

int main(int argc, char** argv) {
    using namespace ferrolin;
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "save" && argc == 4) {
        std::string error;
        if (write_file_atomic(argv[2], argv[3], &error)) return 0;
        std::printf("%s\n", error.c_str());
        return 1;
    }
    if (role == "swap" && argc == 6) {
        UpdatePlan plan;
        plan.kind = 1;
        plan.target = argv[4];
        plan.launcher = argv[4];
        plan.staging = argv[5];
        plan.download = argv[2];
        const ApplyResult result = apply_update(plan, argv[2], argv[3], {}, false);
        std::printf("%s\n", result.message.c_str());
        return result.installed ? 0 : 1;
    }
    std::fputs("usage: sync_child save PATH TEXT | swap DOWNLOAD DIGEST IMAGE STAGING\n", stderr);
    return 64;
}
