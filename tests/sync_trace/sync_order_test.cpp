// A power cut right after a rename must find the whole new file under the old
// name: its bytes are synced before the rename, and the folder after it so the
// rename itself holds. A kill cannot show a missing sync, so a child does each
// replacement with the sync trace preloaded, and its calls are checked in
// order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sync_trace/traced_child.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::Call;
using test::ChildRun;
using test::read_text;
using test::read_trace;
using test::TempDir;
using test::write_text;

std::string shown(const std::vector<Call>& calls) {
    std::string text = "the trace:\n";
    for (const Call& c : calls) text += "  " + c.op + " " + c.path + " " + c.detail + "\n";
    return text;
}

ChildRun run_traced(const std::vector<std::string>& args, const std::string& log) {
    return test::run_sync_child(args, {"WQX_SYNC_TRACE_LOG=" + log});
}

struct Replacement {
    std::string name;
    std::vector<std::string> args;  // after the program name
    std::string fresh;              // the new file under its temporary name
    std::string target;             // the name it is renamed to
    std::string bytes;              // what the target holds afterwards
    std::string out;                // what the child prints
};

TEST(SyncOrder, TheNewFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    TempDir dir;
    // The trace names files as the kernel resolves them.
    const std::string top = std::filesystem::canonical(dir.path()).string();
    const std::string settings = "{\"version\": 2, \"controls\": \"pad\"}\n";
    const std::string image = "#!/bin/sh\necho new image\n" + std::string(70000, 'x');

    std::vector<Replacement> cases;
    cases.push_back({"a save over the old settings",
                     {"save", top + "/a/settings.json", settings},
                     top + "/a/settings.json.tmp", top + "/a/settings.json", settings, ""});
    cases.push_back({"the first save",
                     {"save", top + "/b/settings.json", settings},
                     top + "/b/settings.json.tmp", top + "/b/settings.json", settings, ""});
    // The file replaced, and the folder synced, are the link target's.
    cases.push_back({"a save through a link into another folder",
                     {"save", top + "/c/settings.json", settings},
                     top + "/c-real/settings.json.tmp", top + "/c-real/settings.json", settings, ""});
    cases.push_back({"the AppImage swap",
                     {"swap", top + "/d/data/wqx-update.AppImage", "sha256:" + test::sha256_of(image),
                      top + "/d/apps/game.AppImage", top + "/d/apps/.game.AppImage.update"},
                     top + "/d/apps/.game.AppImage.update", top + "/d/apps/game.AppImage", image,
                     "the AppImage " + top + "/d/apps/game.AppImage was replaced\n"});

    for (const char* folder : {"a", "b", "c", "c-real", "d", "d/apps", "d/data"})
        std::filesystem::create_directories(top + "/" + folder);
    write_text(top + "/a/settings.json", "{\"version\": 1}\n");
    write_text(top + "/c-real/settings.json", "{\"version\": 1}\n");
    std::filesystem::create_symlink("../c-real/settings.json", top + "/c/settings.json");
    write_text(top + "/d/apps/game.AppImage", "#!/bin/sh\necho old image\n");
    write_text(top + "/d/data/wqx-update.AppImage", image);

    for (size_t n = 0; n < cases.size(); ++n) {
        const Replacement& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string log = top + "/trace-" + std::to_string(n) + ".log";
        const ChildRun r = run_traced(c.args, log);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(read_text(c.target) == c.bytes);

        const std::vector<Call> calls = read_trace(log);
        size_t renamed = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == "rename" && calls[i].path == c.fresh && calls[i].detail == c.target) {
                EXPECT_EQ(renamed, calls.size()) << "renamed twice; " << shown(calls);
                renamed = i;
            }
        ASSERT_LT(renamed, calls.size()) << "no rename of " << c.fresh << " to " << c.target << "; " << shown(calls);

        // An fsync of the whole file: SDL's copy ends in an fdatasync only
        // where SDL was built with one, so that one does not count.
        bool file_synced = false;
        for (size_t i = 0; i < renamed; ++i)
            file_synced = file_synced || (calls[i].op == "fsync" && calls[i].path == c.fresh &&
                                          calls[i].detail == std::to_string(c.bytes.size()));
        EXPECT_TRUE(file_synced) << "no fsync of " << c.fresh << " with its " << c.bytes.size()
                                 << " bytes before its rename; " << shown(calls);

        const std::string folder = c.target.substr(0, c.target.rfind('/'));
        bool folder_synced = false;
        for (size_t i = renamed + 1; i < calls.size(); ++i)
            folder_synced = folder_synced || (calls[i].op == "fsync" && calls[i].path == folder &&
                                              calls[i].detail == "folder");
        EXPECT_TRUE(folder_synced) << "no fsync of the folder " << folder << " after the rename; " << shown(calls);
    }
}

}  // namespace
}  // namespace ferrolin
