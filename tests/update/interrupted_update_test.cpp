// A release-folder update killed at any moment, as a power cut, a log-out or
// the system would stop it, and the start after it. The update runs in a
// child that a preloaded library kills right after its K-th rename, link or
// sync; then the start's clean-up runs, as the next start would. Whatever K,
// the install is the whole old or the whole new release, its launcher starts,
// the player's own files are as they were, and the next update can run.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/gui_driver.h"
#include "app/stderr_capture.h"
#include "sync_trace/traced_child.h"
#include "test_util.h"
#include "update/cleanup.h"
#include "update/update_plan.h"

namespace ferrolin {
namespace {

namespace fs = std::filesystem;
using test::Call;
using test::ChildRun;
using test::TempDir;

using Files = std::map<std::string, std::string>;

// The install as a player has it: an older release with the player's own
// files beside and among its files.
const Files kOldInstall = {
    {"wqx-launcher", "#!/bin/sh\necho old launcher\n"},
    {"wqx", "#!/bin/sh\necho old game\n"},
    {"README.txt", "old readme"},
    {"data/a.bin", "old a"},
    {"data/b.bin", "old b"},
    {"data/sub/c.bin", "old c"},
    {"docs/manual.txt", "old manual"},
    {"mods/a/mod.json", "old a mod"},
    {"mods/a/tex/t1.png", "old t1"},
    {"notes.txt", "the player's notes"},
    {"data/keep.txt", "the player's file among the release's"},
    {"mods/user/mod.json", "the player's mod"},
    {"saves/slot1.sav", "the player's save"},
};

// The new release: files replaced, files and nested folders added.
const Files kRelease = {
    {"wqx-launcher", "#!/bin/sh\necho new launcher\n"},
    {"wqx", "#!/bin/sh\necho new game\n"},
    {"README.txt", "new readme"},
    {"data/a.bin", "new a"},
    {"data/b.bin", "new b"},
    {"data/sub/c.bin", "new c"},
    {"data/sub/d.bin", "new d"},
    {"docs/manual.txt", "new manual"},
    {"docs/changes.txt", "what changed"},
    {"mods/a/mod.json", "new a mod"},
    {"mods/a/tex/t1.png", "new t1"},
    {"mods/b/mod.json", "new b mod"},
    {"LICENSES/SDL3.txt", "license"},
    {"extra/deep/e.txt", "e"},
};

// The files, with the launcher and the game executable as a release has them.
void write_files(const std::string& folder, const Files& files) {
    test::write_files(folder, files);
    for (const auto& [path, bytes] : files)
        chmod((folder + "/" + path).c_str(), path == "wqx" || path == "wqx-launcher" ? 0755 : 0644);
}

bool copy_tree(const std::string& from, const std::string& to) {
    return std::system(("cp -a '" + from + "' '" + to + "'").c_str()) == 0;
}

using Snapshot = std::map<std::string, std::string>;

std::string differences(const Snapshot& got, const Snapshot& want) {
    std::string text;
    for (const auto& [path, what] : got)
        if (!want.count(path) || want.at(path) != what) text += "  has " + path + ": " + what.substr(0, 40) + "\n";
    for (const auto& [path, what] : want)
        if (!got.count(path)) text += "  lacks " + path + "\n";
    return text;
}

// The sync child under the preloaded library: killed after its kill_at-th
// step when that is not 0, its steps noted in log when that is given, its
// folders listed in order ("ascending", "descending", or "" for the disk's).
ChildRun run_steps(const std::vector<std::string>& args, long kill_at, const std::string& log,
                   const std::string& order, std::vector<std::string> env = {}) {
    if (kill_at > 0) env.push_back("WQX_SYNC_KILL_AT=" + std::to_string(kill_at));
    if (!log.empty()) env.push_back("WQX_SYNC_TRACE_LOG=" + log);
    if (!order.empty()) env.push_back("WQX_SYNC_LIST_ORDER=" + order);
    return test::run_sync_child(args, env);
}

bool is_removal(const Call& step) { return step.op == "unlink" || step.op == "rmdir" || step.op == "remove"; }

// Empty when, from step first on, the journal (or its done mark) is the first
// thing removed inside the staging folder and the folder is synced after it
// before anything else inside goes; else what went first.
std::string journal_goes_first(const std::vector<Call>& steps, size_t first, const std::string& staging) {
    bool journal_gone = false, synced = false;
    for (size_t i = first; i < steps.size(); ++i) {
        const Call& step = steps[i];
        if (journal_gone && step.op == "fsync" && step.path == staging) synced = true;
        if (!is_removal(step) || step.path.rfind(staging + "/", 0) != 0) continue;
        if (step.path == staging + "/journal" || step.path == staging + "/journal.done") {
            journal_gone = true;
            continue;
        }
        if (!journal_gone) return "step " + std::to_string(i + 1) + " removed " + step.path + " before the journal";
        if (!synced) return "step " + std::to_string(i + 1) + " removed " + step.path + " before the folder's sync";
    }
    return journal_gone ? "" : "the journal was not removed";
}

// Empty when, from step first on, every folder outside the staging folder
// that a rename, a link or a removal changed is synced after that change and
// before the journal goes (unless the folder itself is removed by then); else
// the first change that is not.
std::string changes_synced_before_journal_goes(const std::vector<Call>& steps, size_t first,
                                               const std::string& staging) {
    size_t gone = steps.size();
    for (size_t i = first; i < steps.size() && gone == steps.size(); ++i) {
        const std::string& path = steps[i].path;
        if (is_removal(steps[i]) && (path == staging + "/journal" || path == staging + "/journal.done")) gone = i;
    }
    if (gone == steps.size()) return "the journal was not removed";
    const auto outside = [&](const std::string& path) {
        return !path.empty() && path != staging && path.rfind(staging + "/", 0) != 0;
    };
    for (size_t i = first; i < gone; ++i) {
        const Call& step = steps[i];
        const bool moved = step.op == "rename" || step.op == "link";
        if (!moved && !is_removal(step)) continue;
        for (const std::string& path : {step.path, moved ? step.detail : std::string()}) {
            if (!outside(path)) continue;
            const std::string folder = path.substr(0, path.rfind('/'));
            bool synced = false;
            for (size_t j = i + 1; j < gone && !synced; ++j)
                synced = (steps[j].op == "fsync" && steps[j].path == folder) ||
                         (is_removal(steps[j]) && steps[j].path == folder);
            if (!synced) return "step " + std::to_string(i + 1) + " (" + step.op + " " + path + ") is not synced";
        }
    }
    return "";
}

std::string shown(const Call& step) { return step.op + " " + step.path + " " + step.detail; }

constexpr char kUndone[] = "launcher: an interrupted update was undone; the install is as it was\n";

// The old install, the release's zip, and what the whole old and the whole
// new install hold, each made without the update's code; on its own, or
// beside the App's window.
template <typename Base>
class Bench : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_FALSE(tar.empty()) << "bsdtar is needed (libarchive-tools)";
        write_files(work / "template", kOldInstall);
        write_files(work / "zip-source", kRelease);
        ASSERT_EQ(std::system(("cd '" + work / "zip-source" + "' && '" + tar + "' --format zip -cf '" + zip + "' *")
                                  .c_str()),
                  0);
        digest = "sha256:" + test::sha256_of(test::read_text(zip));
        // Folders the update makes get SDL's mode, not the zip's: contents
        // are compared, and the two programs checked for being executable.
        old_install = test::tree_snapshot(work / "template", false);
        ASSERT_TRUE(copy_tree(work / "template", work / "expected-new"));
        write_files(work / "expected-new", kRelease);
        new_install = test::tree_snapshot(work / "expected-new", false);
        ASSERT_NE(old_install, new_install);
    }

    struct Trial {
        std::string install, download, staging;
    };
    // A fresh copy of the old install and of the download, for one try.
    Trial fresh(const std::string& name) {
        const std::string folder = work / name;
        fs::create_directories(folder);
        Trial t{folder + "/install", folder + "/wqx-update.zip", folder + "/install/wqx-update.tmp"};
        EXPECT_TRUE(copy_tree(work / "template", t.install));
        fs::copy_file(zip, t.download);
        return t;
    }
    ChildRun update(const Trial& t, long kill_at, const std::string& log = "", std::vector<std::string> env = {}) {
        env.insert(env.end(), disk.begin(), disk.end());
        return run_steps({"folder", t.download, digest, t.install, tar}, kill_at, log, order, env);
    }
    ChildRun start(const Trial& t, long kill_at = 0, const std::string& log = "") {
        return run_steps({"cleanup", t.install}, kill_at, log, order, disk);
    }
    // The steps of an undisturbed run.
    std::vector<Call> steps_of(const std::function<ChildRun(const std::string&)>& run) {
        const std::string log = work / ("trace-" + std::to_string(traces++));
        const ChildRun r = run(log);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        return test::read_trace(log);
    }
    // The steps of an undisturbed update.
    std::vector<Call> whole_update() {
        const std::vector<Call> steps =
            steps_of([&](const std::string& log) { return update(fresh("whole"), 0, log); });
        fs::remove_all(work / "whole");
        return steps;
    }
    // The step of steps after which the renamed path ends in from: for
    // "/new/wqx-launcher" the new launcher is in, and every other move is
    // then there to undo.
    static long step_after_rename(const std::vector<Call>& steps, const std::string& from) {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].op == "rename" && steps[i].path.size() >= from.size() &&
                steps[i].path.compare(steps[i].path.size() - from.size(), std::string::npos, from) == 0)
                return long(i + 1);
        ADD_FAILURE() << "no rename of " << from << " was traced";
        return 0;
    }
    long launcher_in() { return step_after_rename(whole_update(), "/new/wqx-launcher"); }
    // What must hold after any kill and the start after it; "old" or "new"
    // for a whole install, else what is wrong.
    std::string judge(const Trial& t) {
        const Snapshot now = test::tree_snapshot(t.install, false);
        std::string verdict = now == old_install ? "old" : now == new_install ? "new" : "";
        if (verdict.empty())
            verdict = "neither the old nor the new install; against the old:\n" + differences(now, old_install) +
                      "against the new:\n" + differences(now, new_install);
        for (const char* program : {"/wqx-launcher", "/wqx"})
            if (access((t.install + program).c_str(), X_OK) != 0) verdict += std::string("; cannot start ") + program;
        if (test::exists(t.staging)) verdict += "; the staging folder is left";
        return verdict;
    }

    TempDir work;
    std::string tar = path_search("bsdtar", SDL_getenv("PATH") ? SDL_getenv("PATH") : "");
    std::string zip = work / "release.zip";
    std::string digest;
    Snapshot old_install, new_install;
    int traces = 0;
    std::string order;  // how the children's folders list their entries
    std::vector<std::string> disk;  // what the children's file system refuses, as the library's settings
};

using InterruptedUpdateTest = Bench<testing::Test>;

bool ends_with(const std::string& path, const std::string& end) {
    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

// How the previous launcher is kept before the new one takes its name: by a
// link to it, or by a copy whose bytes are on the disk before the rename.
std::string launcher_kept_by(const std::vector<Call>& steps, const std::string& launcher) {
    for (const Call& step : steps) {
        if (step.op == "rename" && ends_with(step.detail, "/wqx-launcher"))
            return "nothing before the new launcher came in";
        if (step.op == "link" && ends_with(step.detail, "/wqx-launcher.old")) return "a link";
        if (step.op == "fsync" && ends_with(step.path, "/wqx-launcher.old") &&
            step.detail == std::to_string(launcher.size()))
            return "a synced copy";
    }
    return "nothing";
}

// Whatever the disk, the release's launcher takes the name only once the
// previous one is kept.
TEST_F(InterruptedUpdateTest, KilledAtEveryStepLeavesAWholeInstall) {
    struct Disk {
        const char* what;
        std::vector<std::string> refuses;
        const char* launcher_kept_by;
    };
    const Disk disks[] = {
        {"a disk with hard links", {}, "a link"},
        {"a disk without hard links", {"WQX_SYNC_NO_LINKS=1"}, "a synced copy"},
    };
    for (const Disk& d : disks) {
        SCOPED_TRACE(d.what);
        disk = d.refuses;
        const std::vector<Call> steps = whole_update();
        EXPECT_EQ(launcher_kept_by(steps, kOldInstall.at("wqx-launcher")), d.launcher_kept_by);
        // Every rename of the moves, the launcher's link or copy, and the syncs.
        ASSERT_GE(steps.size(), kRelease.size() + 10) << "too few steps traced";
        int olds = 0, news = 0;
        for (size_t k = 1; k <= steps.size(); ++k) {
            SCOPED_TRACE("killed after step " + std::to_string(k) + ": " + shown(steps[k - 1]));
            const Trial t = fresh("k" + std::to_string(k));
            const ChildRun killed = update(t, long(k));
            ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
            const ChildRun next = start(t);
            EXPECT_EQ(next.exit_code, 0) << next.err;
            const std::string verdict = judge(t);
            EXPECT_TRUE(verdict == "old" || verdict == "new") << verdict;
            olds += verdict == "old";
            news += verdict == "new";
            // Only an undone update says so, and it leaves the old install.
            if (next.err == kUndone) {
                EXPECT_EQ(verdict, "old");
            } else {
                EXPECT_EQ(next.err, "");
            }
            fs::copy_file(zip, t.download, fs::copy_options::overwrite_existing);
            const ChildRun again = update(t, 0);
            EXPECT_EQ(again.exit_code, 0) << "the next update: " << again.out;
            fs::remove_all(work / ("k" + std::to_string(k)));
        }
        // Both ends are met: early kills leave the old install, late ones the new.
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
        std::printf("%s, %zu kill points: %d left the whole old install, %d the whole new one\n", d.what,
                    steps.size(), olds, news);
    }
}

// A start killed while it undoes an update, or while it clears one marked
// done, at every one of its steps, then another start, whatever order the
// disk lists a folder's entries in: the journal outlives nothing it names.
TEST_F(InterruptedUpdateTest, StartKilledWhileRepairingIsFinishedByTheNext) {
    const std::vector<Call> whole = whole_update();
    const long launcher_in = step_after_rename(whole, "/new/wqx-launcher");
    const long marked_done = step_after_rename(whole, "/wqx-update.tmp/journal");
    ASSERT_GT(launcher_in, 0);
    ASSERT_GT(marked_done, launcher_in);
    struct Case {
        const char* what;
        long update_killed_at;
        const char* install;  // what judge tells after the next start
        bool undone;          // whether a start says it undid the update
    };
    const Case cases[] = {
        {"undoing", launcher_in, "old", true},
        {"clearing a done update", marked_done, "new", false},
    };
    for (const Case& c : cases) {
        for (const char* listed : {"ascending", "descending"}) {
            order = listed;
            const std::vector<Call> repair = steps_of([&](const std::string& log) {
                const Trial t = fresh("repair");
                update(t, c.update_killed_at);
                return start(t, 0, log);
            });
            fs::remove_all(work / "repair");
            ASSERT_GE(repair.size(), kRelease.size()) << c.what << ": too few steps traced";
            for (size_t j = 1; j <= repair.size(); ++j) {
                SCOPED_TRACE(std::string(c.what) + ", " + order + " listing, the start killed after step " +
                             std::to_string(j) + ": " + shown(repair[j - 1]));
                const Trial t = fresh("j" + std::to_string(j));
                ASSERT_EQ(update(t, c.update_killed_at).signal, SIGKILL);
                const ChildRun killed = start(t, long(j));
                ASSERT_EQ(killed.signal, SIGKILL);
                const ChildRun next = start(t);
                if (c.undone) {
                    // Said once the undo is whole, again by a start that finds the journal.
                    EXPECT_TRUE(next.err == kUndone || next.err == "") << next.err;
                    EXPECT_NE((killed.err + next.err).find(kUndone), std::string::npos);
                } else {
                    EXPECT_EQ(killed.err + next.err, "");
                }
                EXPECT_EQ(judge(t), c.install);
                fs::copy_file(zip, t.download, fs::copy_options::overwrite_existing);
                const ChildRun again = update(t, 0);
                EXPECT_EQ(again.exit_code, 0) << "the next update: " << again.out;
                fs::remove_all(work / ("j" + std::to_string(j)));
            }
            std::printf("%s, %s listing: %zu kill points of the start\n", c.what, listed, repair.size());
        }
    }
}

// Wherever a staging folder that holds a journal is removed, the journal
// goes first and its removal is synced before anything it names goes: a kill
// cannot leave a journal whose moves look done because their files are gone.
// Told from the order of the calls, so it holds on any disk.
TEST_F(InterruptedUpdateTest, JournalIsRemovedFirstAndSyncedBeforeWhatItNames) {
    const std::vector<Call> whole = whole_update();
    const long launcher_in = step_after_rename(whole, "/new/wqx-launcher");
    const long marked_done = step_after_rename(whole, "/wqx-update.tmp/journal");
    ASSERT_GT(launcher_in, 0);
    ASSERT_GT(marked_done, launcher_in);
    const auto index_of_rename = [](const std::vector<Call>& steps, const std::string& to) {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].op == "rename" && steps[i].detail == to) return i + 1;
        return steps.size();
    };
    // The renames up to and with the journal's to its done mark. The one
    // before that mark is the last move's, whatever order the folders list
    // their entries in: failed, it leaves every other move to undo.
    long renames_to_done = 0;
    for (long i = 0; i < marked_done; ++i) renames_to_done += whole[size_t(i)].op == "rename";

    for (const char* listed : {"ascending", "descending"}) {
        order = listed;
        SCOPED_TRACE(order + " listing");
        struct Case {
            const char* what;
            std::function<std::vector<Call>(const Trial&, const std::string&)> run;
            std::string after;  // the rename after which the window starts; "" for the whole trace
            const char* install;  // "old" or "new", as judge tells
            bool undo = false;    // the moves are undone before the journal goes
        };
        const Case cases[] = {
            {"an undo at start",
             [&](const Trial& t, const std::string& log) {
                 update(t, launcher_in);
                 start(t, 0, log);
                 return test::read_trace(log);
             },
             "", "old", true},
            {"a done mark at start",
             [&](const Trial& t, const std::string& log) {
                 update(t, marked_done);
                 start(t, 0, log);
                 return test::read_trace(log);
             },
             "", "new"},
            {"a done mark after the moves",
             [&](const Trial& t, const std::string& log) {
                 EXPECT_EQ(update(t, 0, log).exit_code, 0);
                 start(t);  // the previous launcher goes
                 return test::read_trace(log);
             },
             "/journal.done", "new"},
            {"a roll-back",
             [&](const Trial& t, const std::string& log) {
                 const ChildRun r =
                     update(t, 0, log, {"WQX_SYNC_FAIL_RENAME_AT=" + std::to_string(renames_to_done - 1)});
                 EXPECT_EQ(r.exit_code, 1);
                 EXPECT_NE(r.out.find("; nothing was changed"), std::string::npos) << r.out;
                 return test::read_trace(log);
             },
             "/journal", "old", true},
            // Every file is in, but the journal cannot say so: a power cut
            // would have a start undo the update, so it is rolled back now.
            {"a done mark that cannot be made",
             [&](const Trial& t, const std::string& log) {
                 const ChildRun r =
                     update(t, 0, log, {"WQX_SYNC_FAIL_RENAME_AT=" + std::to_string(renames_to_done)});
                 EXPECT_EQ(r.exit_code, 1);
                 EXPECT_EQ(r.out.find("was updated"), std::string::npos) << r.out;
                 EXPECT_NE(r.out.find("cannot mark the update done in " + t.staging + ": "), std::string::npos)
                     << r.out;
                 EXPECT_NE(r.out.find("; nothing was changed"), std::string::npos) << r.out;
                 EXPECT_EQ(start(t).err, "");
                 return test::read_trace(log);
             },
             "/journal", "old", true},
        };
        for (const Case& c : cases) {
            const Trial t = fresh("order");
            const std::string staging = fs::canonical(t.install).string() + "/wqx-update.tmp";
            const std::vector<Call> steps = c.run(t, work / ("trace-" + std::to_string(traces++)));
            const size_t first = c.after.empty() ? 0 : index_of_rename(steps, staging + c.after);
            ASSERT_LT(first, steps.size()) << c.what << ": no rename to " << c.after;
            EXPECT_EQ(journal_goes_first(steps, first, staging), "") << c.what;
            // What the undo put back holds without the journal.
            if (c.undo) {
                EXPECT_EQ(changes_synced_before_journal_goes(steps, first, staging), "") << c.what;
            }
            EXPECT_FALSE(test::exists(t.staging)) << c.what;
            EXPECT_EQ(judge(t), c.install) << c.what;
            fs::remove_all(work / "order");
        }
    }
}

// A read error part-way through a folder of the unpacked release (a failing
// disk, a network file system) fails the listing: nothing moves, the update
// says why, and the same release installs once the folder reads whole. A
// release in one folder is found by its top's listing, which must fail as any.
TEST_F(InterruptedUpdateTest, ReleaseThatCannotBeReadWholeChangesNothing) {
    struct Case {
        std::string top;     // the release's one folder in its zip, if any
        std::string folder;  // the one that cannot be listed, below the unpacked "new"
    };
    const Case cases[] = {{"", ""},          {"", "/data"},           {"", "/mods/a/tex"},
                          {"wqx-0.6.0", ""}, {"wqx-0.6.0", "/wqx-0.6.0"}, {"wqx-0.6.0", "/wqx-0.6.0/data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a release in \"" + c.top + "\", a read error in new" + c.folder);
        if (!c.top.empty()) {
            write_files(work / ("zip-top/" + c.top), kRelease);
            zip = work / "release-top.zip";
            ASSERT_EQ(std::system(("cd '" + work / "zip-top" + "' && '" + tar + "' --format zip -cf '" + zip + "' *")
                                      .c_str()),
                      0);
            digest = "sha256:" + test::sha256_of(test::read_text(zip));
        }
        const Trial t = fresh("eio");
        const auto before = test::tree_snapshot(t.install);
        const std::string unpacked = fs::canonical(t.install).string() + "/wqx-update.tmp/new" + c.folder;
        const ChildRun r = update(t, 0, "", {"WQX_SYNC_LIST_EIO=" + unpacked});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out,
                  "cannot list " + t.staging + "/new" + c.folder + ": Input/output error; nothing was changed\n");
        EXPECT_EQ(test::tree_snapshot(t.install), before);
        EXPECT_FALSE(test::exists(t.staging));
        const ChildRun again = update(t, 0);
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(start(t).err, "");  // the previous launcher goes
        EXPECT_EQ(judge(t), "new");
        fs::remove_all(work / "eio");
    }
}

// What a failed roll-back could not put back is kept by a start that cannot
// read the staging folder's "old" whole, and removed by none; the start says
// it could not tell, and why.
TEST_F(InterruptedUpdateTest, LeftoversThatCannotBeReadWholeAreKept) {
    for (const std::string folder : {"/old", "/old/data"}) {
        SCOPED_TRACE("a read error in wqx-update.tmp" + folder);
        const Trial t = fresh("eio");
        test::write_files(t.staging, {{"old/data/a.bin", "old a"}, {"new/", ""}});
        const std::string old = fs::canonical(t.staging).string() + folder;
        const ChildRun r = run_steps({"cleanup", t.install}, 0, "", "", {"WQX_SYNC_LIST_EIO=" + old});
        EXPECT_EQ(r.err, "launcher: cannot tell whether " + t.staging +
                             " holds files a failed update could not put back (cannot list " + t.staging + folder +
                             ": Input/output error); kept\n");
        EXPECT_EQ(test::read_text(t.staging + "/old/data/a.bin"), "old a");
        fs::remove_all(work / "eio");
    }
}

// A power cut cannot be made by a kill, but the order of the syncs shows
// what one would find: the unpacked files and the journal on the disk before
// the first move, and every folder a move changed before the journal is done.
TEST_F(InterruptedUpdateTest, JournalIsOnTheDiskBeforeTheFirstMoveAndTheMovesBeforeItIsDone) {
    const Trial t = fresh("traced");
    const std::string install = fs::canonical(t.install).string();
    const std::string staging = install + "/wqx-update.tmp";
    // A rename's or a link's path and detail are its two names.
    const std::vector<Call> steps = steps_of([&](const std::string& log) { return update(t, 0, log); });
    const auto index_of = [&](const std::string& op, const std::string& from, const std::string& to) {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].op == op && steps[i].path == from && steps[i].detail == to) return i;
        return steps.size();
    };
    // Whether op was done on path at a step from first up to, not with, end.
    const auto synced_in = [&](const std::string& op, const std::string& path, size_t first, size_t end) {
        for (size_t i = first; i < end && i < steps.size(); ++i)
            if (steps[i].op == op && steps[i].path == path) return true;
        return false;
    };
    const auto in_staging = [&](const std::string& path) { return path.rfind(staging + "/", 0) == 0; };

    const size_t written = index_of("rename", staging + "/journal.tmp", staging + "/journal");
    const size_t done = index_of("rename", staging + "/journal", staging + "/journal.done");
    ASSERT_LT(written, steps.size()) << "the journal was not written";
    ASSERT_LT(done, steps.size()) << "the journal was not marked done";
    size_t first_move = steps.size();
    std::map<std::string, size_t> last_arrival;  // a folder that received a move, and when it last did
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].op != "rename" && steps[i].op != "link") continue;
        if (in_staging(steps[i].path) && in_staging(steps[i].detail)) continue;
        first_move = std::min(first_move, i);
        if (!in_staging(steps[i].detail)) last_arrival[steps[i].detail.substr(0, steps[i].detail.rfind('/'))] = i;
    }
    ASSERT_LT(first_move, done) << "no move into the install";
    EXPECT_LT(written, first_move) << "a move before the journal";
    EXPECT_TRUE(synced_in("syncfs", staging, 0, first_move))
        << "the unpacked files are not on the disk before the first move";
    EXPECT_TRUE(synced_in("fsync", staging + "/journal.tmp", 0, written))
        << "the journal's bytes are not synced";
    EXPECT_TRUE(synced_in("fsync", install, written + 1, first_move)) << "the staging folder's entry is not synced";
    EXPECT_GE(last_arrival.size(), 5u) << "the release's folders";
    for (const auto& [folder, at] : last_arrival)
        EXPECT_TRUE(synced_in("fsync", folder, at + 1, done)) << folder << " is not synced before the journal is done";
    // A folder the update makes is an entry of the folder that holds it,
    // which may receive nothing else (extra/ for extra/deep/, mods/ for
    // mods/b/); a made folder is no traced step, so it is told from the files.
    const auto folders_of = [](const Files& files) {
        std::set<std::string> folders;
        for (const auto& entry : files)
            for (size_t slash = entry.first.find('/'); slash != std::string::npos;
                 slash = entry.first.find('/', slash + 1))
                folders.insert(entry.first.substr(0, slash));
        return folders;
    };
    const std::set<std::string> had = folders_of(kOldInstall);
    std::set<std::string> holders;
    for (const std::string& made : folders_of(kRelease)) {
        if (had.count(made)) continue;
        const size_t slash = made.rfind('/');
        holders.insert(slash == std::string::npos ? install : install + "/" + made.substr(0, slash));
    }
    EXPECT_TRUE(holders.count(install + "/extra") && holders.count(install + "/mods")) << "the release's new folders";
    for (const std::string& holder : holders)
        EXPECT_TRUE(synced_in("fsync", holder, first_move, done))
            << holder << ", which holds a folder the update made, is not synced before the journal is done";
    EXPECT_TRUE(synced_in("fsync", staging, done + 1, steps.size())) << "the mark is not synced";
}

using InterruptedUpdateWindowTest = Bench<test::GuiTest>;

// An undo that cannot finish (the install folder made read-only) keeps
// everything, the previous launcher too, and the window says the install may
// be damaged; a later start that can undo it does.
TEST_F(InterruptedUpdateWindowTest, UndoThatCannotFinishIsKeptAndShown) {
    const long launcher_in = this->launcher_in();
    ASSERT_GT(launcher_in, 0);
    const Trial t = fresh("locked");
    ASSERT_EQ(update(t, launcher_in).signal, SIGKILL);
    ASSERT_TRUE(test::give_to_nobody(work.path()));
    ASSERT_EQ(chmod(t.install.c_str(), 0555), 0);
    UpdateSystem system;
    system.base_dir = t.install;
    const std::string log = test::unprivileged_child_report([&] {
        test::StderrCapture capture;
        cleanup_previous_update(system);
        return capture.finish();
    });
    EXPECT_EQ(log, "launcher: " + t.staging + ": an interrupted update could not be undone; kept\n");
    EXPECT_TRUE(test::exists(t.staging));
    EXPECT_EQ(test::read_text(t.install + "/wqx-launcher.old"), kOldInstall.at("wqx-launcher"));

    const std::string message =
        "The last update was interrupted and could not be undone: the install may be damaged. Get the release from "
        "its page.";
    AppOptions options;
    options.release_repo = "owner/game";
    options.check_updates = false;
    options.update_system = [&] {
        UpdateSystem folder;
        folder.kind = 2;
        folder.base_dir = t.install;
        folder.tar = tar;
        return folder;
    };
    open(System, options);
    EXPECT_TRUE(shows(message)) << frame_text();
    // In the accent colour, in the rows above the section's buttons.
    const auto accent_above_buttons = [&] {
        ImRect buttons;
        if (!locate_in_sight("page", {"Check now"}, buttons)) return false;
        const float line = ImGui::GetFontSize();
        return picture().has(ImRect(0, buttons.Min.y - 3 * line, 1280, buttons.Min.y), 0xE8873A);
    };
    EXPECT_TRUE(accent_above_buttons());

    ASSERT_EQ(chmod(t.install.c_str(), 0755), 0);
    EXPECT_EQ(start(t).err, kUndone);
    EXPECT_EQ(judge(t), "old");
    app.reset();
    open(System, options);
    EXPECT_FALSE(shows(message));
    EXPECT_FALSE(accent_above_buttons());
}

}  // namespace
}  // namespace ferrolin
