// What a start removes after an update: the hidden image copy beside the
// AppImage (never one beside another program's image), the previous launcher
// a folder update moved aside, and the folder update's staging folder.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/stderr_capture.h"
#include "data/paths.h"
#include "launcher_run.h"
#include "sync_trace/traced_child.h"
#include "test_util.h"
#include "update/cleanup.h"

namespace ferrolin {
namespace {

using test::TempDir;

TEST(CleanupTest, StaleCopyBesideTheAppImageGoes) {
    TempDir dir;
    const std::string image = dir / "game.AppImage";
    test::write_text(image, "image");
    test::write_text(dir / ".game.AppImage.update", "half a copy");
    test::write_text(dir / ".other.AppImage.update", "not ours");
    UpdateSystem system;
    system.kind = 0;  // not consulted
    system.appimage = image;
    cleanup_previous_update(system);
    EXPECT_FALSE(test::exists(dir / ".game.AppImage.update"));
    EXPECT_EQ(test::read_text(image), "image");
    EXPECT_TRUE(test::exists(dir / ".other.AppImage.update"));

    // Without an image nothing is looked for.
    test::write_text(dir / ".game.AppImage.update", "half a copy");
    system.appimage = "";
    cleanup_previous_update(system);
    EXPECT_TRUE(test::exists(dir / ".game.AppImage.update"));
}

// Dates path's last change seconds back, a link's own date for a link.
void age(const std::string& path, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A download an update did not finish goes at the next start, once nothing
// has written to it for a minute; one still growing stays, and so does a
// name that is not a file of the launcher's own.
TEST(CleanupTest, LeftoverDownloadGoesAtTheNextStart) {
    TempDir dir;
    TempDir elsewhere;
    const std::string image = dir / "wqx-update.AppImage";
    const std::string zip = dir / "wqx-update.zip";
    const std::string no_video = "SDL_VIDEO_DRIVER=no-such-driver";
    test::write_text(image, "half an image");
    age(image, 120);
    test::write_text(zip, "still growing");
    age(zip, 5);
    EXPECT_EQ(test::run_launcher({"--config-dir", dir.path()}, {no_video}).status, 1);
    EXPECT_FALSE(test::exists(image));
    EXPECT_EQ(test::read_text(zip), "still growing");

    const std::string mine = elsewhere / "mine.zip";
    test::write_text(mine, "the player's");
    age(mine, 120);
    ASSERT_TRUE(SDL_RemovePath(zip.c_str()));
    ASSERT_EQ(symlink(mine.c_str(), zip.c_str()), 0);
    age(zip, 120);
    EXPECT_EQ(test::run_launcher({"--config-dir", dir.path()}, {no_video}).status, 1);
    EXPECT_EQ(test::read_text(zip), "the player's");
    EXPECT_EQ(test::read_text(mine), "the player's");
}

// Only a minute without writes makes a download a leftover: one written to
// less than that ago may still be growing.
TEST(CleanupTest, DownloadIsALeftoverAfterAMinuteWithoutWrites) {
    struct Case {
        int seconds;  // since the last write
        bool removed;
    };
    const Case cases[] = {{45, false}, {70, true}};
    for (const Case& c : cases) {
        for (const char* name : {"wqx-update.AppImage", "wqx-update.zip"}) {
            SCOPED_TRACE(std::string(name) + " written " + std::to_string(c.seconds) + " s ago");
            TempDir dir;
            const std::string download = dir / name;
            test::write_text(download, "part of a download");
            age(download, c.seconds);
            remove_stale_downloads(dir.path());
            EXPECT_EQ(!test::exists(download), c.removed);
        }
    }
}

// A download that a launcher holds, waiting to install it while a game
// runs, survives another launcher's start however old it is; let go, it is
// a leftover like any other.
TEST(CleanupTest, DownloadHeldByAnotherLauncherIsKept) {
    TempDir dir;
    const std::string zip = dir / "wqx-update.zip";
    test::write_text(zip, "a whole download");
    age(zip, 3 * 3600);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(zip.c_str(), O_RDONLY);
        char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    remove_stale_downloads(dir.path());
    EXPECT_EQ(test::read_text(zip), "a whole download");

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(ready[0]);
    remove_stale_downloads(dir.path());
    EXPECT_FALSE(test::exists(zip));
}

// Another launcher may start a fresh download at the name between the
// clean-up's look at the old one and its removal: only the file it locked
// goes, never the one that took its name since.
TEST(CleanupTest, FreshDownloadThatTakesTheNameMeanwhileStays) {
    for (const char* name : {"wqx-update.AppImage", "wqx-update.zip"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string download = dir / name;
        test::write_text(download, "a stale download");
        age(download, 120);
        test::write_text(dir / "fresh", "a fresh download");
        const test::ChildRun r =
            test::run_sync_child({"downloads", dir.path()}, {"WQX_SYNC_REPLACE_AT_FLOCK=" + dir / "fresh"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(test::exists(dir / "fresh"));  // it did take the name
        EXPECT_EQ(test::read_text(download), "a fresh download");
    }
}

TEST(CleanupTest, StartRemovesTheCopyOnlyForItsOwnImage) {
    TempDir dir;
    const std::string image = dir / "game.AppImage";
    const std::string copy = dir / ".game.AppImage.update";
    test::write_text(image, "image");
    // A video driver that does not exist ends the start right after the
    // clean-up and the settings line.
    const std::string no_video = "SDL_VIDEO_DRIVER=no-such-driver";
    const std::string own = "APPIMAGE=" + image;
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool removed;
    };
    const Case cases[] = {
        // As the image's runtime starts it: the launcher lies in "APPDIR".
        {"own image", {"APPDIR=" + path_dir(WQX_LAUNCHER_EXE), own, no_video}, true},
        // Started by another program's image: its variables say so.
        {"another image", {own, "APPDIR=" + dir.path(), no_video}, false},
        {"empty APPDIR", {own, "APPDIR=", no_video}, false},
        {"APPDIR is the root", {own, "APPDIR=/", no_video}, false},
        {"no APPDIR", {"-u", "APPDIR", own, no_video}, false},
        {"no image", {"-u", "APPDIR", "-u", "APPIMAGE", no_video}, false},
    };
    for (const Case& c : cases) {
        test::write_text(copy, "half a copy");
        EXPECT_EQ(test::run_launcher({"--config-dir", dir.path()}, c.env).status, 1) << c.what;
        EXPECT_EQ(!test::exists(copy), c.removed) << c.what;
        EXPECT_EQ(test::read_text(image), "image");
    }
}

// How often the calling thread has gone to sleep of itself, as the kernel
// counts: each wait between two tries is one. A busy machine only adds the
// switches the thread did not ask for, which are counted apart.
long sleeps_of_this_thread() {
    struct rusage usage;
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : -1;
}

// The clean-up's tries at removing the previous launcher, each followed by a
// 50 ms wait. One that made all those waits slept at least this often; the
// file system's own blocking adds a few sleeps at most.
constexpr long kTries = 20;

struct FolderCleanup {
    std::string log;
    Uint64 ms = 0;
    long sleeps = 0;
};

FolderCleanup cleanup_folder(const std::string& base) {
    UpdateSystem system;
    system.base_dir = base;
    test::StderrCapture capture;
    const Uint64 start = SDL_GetTicks();
    const long sleeps = sleeps_of_this_thread();
    cleanup_previous_update(system);
    FolderCleanup done;
    done.sleeps = sleeps_of_this_thread() - sleeps;
    done.ms = SDL_GetTicks() - start;
    done.log = capture.finish();
    return done;
}

TEST(CleanupTest, PreviousLauncherAndStagingFolderOfAFolderUpdate) {
    enum Old { none, file, busy };  // busy: a folder with a file, which no removal of one path takes
    struct Case {
        const char* what;
        bool launcher;  // the folder has a "wqx-launcher" of its own
        Old old;
        std::vector<std::string> staging;  // files and folders ("/" at the end) in "wqx-update.tmp"
        bool old_left;
        bool staging_left;
        std::string log;  // {L} stands for the previous launcher, {S} for the staging folder
        bool tries;       // the kTries waits were made
        std::string journal_name = "";  // a journal in the staging folder, and its bytes
        std::string journal = "";
    };
    using namespace std::string_literals;
    const std::string moved_aside = "wqx-launcher update journal 1\0move\0data/a.bin\0wqx-update.tmp/old/data/a.bin\0end\0"s;
    const Case cases[] = {
        {"nothing left", true, none, {}, false, false, "", false},
        {"previous launcher", true, file, {}, false, false, "", false},
        {"previous launcher still busy", true, busy, {}, true, false,
         "launcher: cannot remove {L}: Can't remove path: Directory not empty\n", true},
        {"previous launcher is the only one", false, file, {}, true, false, "", false},
        {"staging folder without leftovers", true, file, {"old/data/", "new/wqx", "package.zip"}, false, false, "",
         false},
        {"staging folder with leftovers", true, file, {"old/data/", "old/data/a.bin", "new/"}, true, true,
         "launcher: {S} holds files a failed update could not put back; kept\n", false},
        // Killed once every file was in: what was replaced goes too.
        {"an update whose journal is done", true, file, {"old/data/", "old/data/a.bin", "new/"}, false, false, "",
         false, "journal.done", moved_aside},
        // Nothing can be undone from such a journal, so nothing is touched.
        {"a journal that cannot be read", true, file, {"old/data/", "new/"}, true, true,
         "launcher: {S}: an interrupted update could not be undone; kept\n", false, "journal", "garbage"},
        {"a journal that names a path outside the install", true, file, {"old/data/", "new/"}, true, true,
         "launcher: {S}: an interrupted update could not be undone; kept\n", false, "journal",
         "wqx-launcher update journal 1\0move\0../a.bin\0wqx-update.tmp/old/a.bin\0end\0"s},
        {"a journal cut short", true, file, {"old/data/", "new/"}, true, true,
         "launcher: {S}: an interrupted update could not be undone; kept\n", false, "journal",
         moved_aside.substr(0, moved_aside.size() - 4)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string old = dir / "wqx-launcher.old";
        const std::string staging = dir / "wqx-update.tmp";
        if (c.launcher) test::write_text(dir / "wqx-launcher", "launcher");
        if (c.old == file) test::write_text(old, "old launcher");
        if (c.old == busy) {
            ASSERT_TRUE(SDL_CreateDirectory(old.c_str()));
            test::write_text(old + "/in use", "");
        }
        for (const std::string& entry : c.staging) {
            const std::string path = staging + "/" + entry;
            if (entry.back() == '/')
                ASSERT_TRUE(SDL_CreateDirectory(path.c_str()));
            else
                test::write_text(path, "x");
        }
        if (!c.journal_name.empty()) test::write_text(staging + "/" + c.journal_name, c.journal);
        const FolderCleanup done = cleanup_folder(dir.path());
        std::string log = c.log;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{L}", old}, {"{S}", staging}})
            if (size_t at = log.find(key); at != std::string::npos) log.replace(at, key.size(), value);
        EXPECT_EQ(done.log, log) << c.what;
        EXPECT_EQ(test::exists(old), c.old_left) << c.what;
        EXPECT_EQ(test::exists(staging), c.staging_left) << c.what;
        if (c.tries) {
            EXPECT_GE(done.sleeps, kTries) << c.what;
            EXPECT_GE(done.ms, 950u) << c.what;
        } else {
            EXPECT_LT(done.sleeps, kTries) << c.what << ": it waited";
        }
        if (c.launcher) {
            EXPECT_EQ(test::read_text(dir / "wqx-launcher"), "launcher") << c.what;
        }
    }
}

// A kill between making and removing the writability probe leaves it in
// the install folder, or beside the AppImage; the next start removes it, a
// link as itself, and leaves anything else of that name alone.
TEST(CleanupTest, StaleWritabilityProbeGoes) {
    TempDir precious;
    test::write_text(precious / "save.dat", "save");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool removed;
    };
    const Case cases[] = {
        {"a file", [](const std::string& probe) { test::write_text(probe, ""); }, true},
        {"a link to someone's file",
         [&](const std::string& probe) { ASSERT_EQ(symlink((precious / "save.dat").c_str(), probe.c_str()), 0); },
         true},
        {"a dangling link",
         [&](const std::string& probe) { ASSERT_EQ(symlink((precious / "gone").c_str(), probe.c_str()), 0); }, true},
        {"a link to a folder",
         [&](const std::string& probe) { ASSERT_EQ(symlink(precious.path().c_str(), probe.c_str()), 0); }, true},
        {"a folder", [](const std::string& probe) { test::write_files(probe, {{"f", "x"}}); }, false},
    };
    for (const Case& c : cases) {
        for (const bool appimage : {false, true}) {
            TempDir dir;
            const std::string probe = dir / ".wqx-write-test.tmp";
            test::write_text(dir / (appimage ? "Game.AppImage" : "wqx-launcher"), "launcher");
            c.make(probe);
            UpdateSystem system;
            if (appimage)
                system.appimage = dir / "Game.AppImage";
            else
                system.base_dir = dir.path();
            cleanup_previous_update(system);
            EXPECT_EQ(name_taken(probe), !c.removed) << c.what << (appimage ? " beside the AppImage" : "");
        }
    }
    EXPECT_EQ(test::read_text(precious / "save.dat"), "save");
    EXPECT_FALSE(name_taken(precious / "gone"));
}

// A staging folder that the start cannot remove is named on standard error
// with the reason, once; the start goes on. One that still holds its journal
// has not finished, so the previous launcher stays with it.
TEST(CleanupTest, StagingFolderThatCannotBeRemovedIsNamed) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string read_only;  // made 0555, under the install folder ("" for itself)
        std::map<std::string, std::string> staging;  // "/" at the end: a folder
        bool old_launcher;  // a "wqx-launcher.old" beside the launcher
    };
    const Case cases[] = {
        {"no journal, the install folder read-only", "", {{"new/data/a.bin", "a"}, {"package.zip", "zip"}}, false},
        {"a done journal, the staging folder read-only",
         "wqx-update.tmp",
         {{"old/data/", ""},
          {"new/", ""},
          {"journal.done",
           "wqx-launcher update journal 1\0move\0data/a.bin\0wqx-update.tmp/old/data/a.bin\0end\0"s}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string staging = dir / "wqx-update.tmp";
        test::write_text(dir / "wqx-launcher", "launcher");
        if (c.old_launcher) test::write_text(dir / "wqx-launcher.old", "old launcher");
        test::write_files(dir.path(), {{"data/a.bin", "a, updated"}});
        test::write_files(staging, c.staging);
        const std::string read_only = c.read_only.empty() ? dir.path() : dir / c.read_only;
        ASSERT_TRUE(test::give_to_nobody(dir.path()));
        ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
        const std::string log = test::unprivileged_child_report([&] { return cleanup_folder(dir.path()).log; });
        ASSERT_EQ(chmod(read_only.c_str(), 0755), 0);
        EXPECT_EQ(log, "launcher: " + staging + ": cannot remove: Can't remove path: Permission denied\n");
        EXPECT_TRUE(test::exists(staging));
        if (c.old_launcher) {
            EXPECT_EQ(test::read_text(dir / "wqx-launcher.old"), "old launcher");
        }
        EXPECT_EQ(test::read_text(dir / "wqx-launcher"), "launcher");
    }
}

// A staging folder whose "old" cannot be looked at may hold what a failed
// roll-back kept: the start keeps it, and the previous launcher with it, and
// says it could not tell, and why.
TEST(CleanupTest, OldFolderThatCannotBeLookedAtIsKept) {
    struct Case {
        const char* what;
        std::string sealed;  // under the install folder
        mode_t mode;
    };
    const Case cases[] = {
        {"the staging folder may not be entered", "wqx-update.tmp", 0600},
        {"old may not be read", "wqx-update.tmp/old", 0311},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string staging = dir / "wqx-update.tmp";
        test::write_text(dir / "wqx-launcher", "launcher");
        test::write_text(dir / "wqx-launcher.old", "old launcher");
        test::write_files(staging, {{"old/data/a.bin", "old a"}, {"new/", ""}});
        ASSERT_TRUE(test::give_to_nobody(dir.path()));
        ASSERT_EQ(chmod((dir / c.sealed).c_str(), c.mode), 0);
        const std::string log = test::unprivileged_child_report([&] { return cleanup_folder(dir.path()).log; });
        ASSERT_EQ(chmod((dir / c.sealed).c_str(), 0755), 0);
        EXPECT_EQ(log, "launcher: cannot tell whether " + staging +
                           " holds files a failed update could not put back (cannot list " + staging +
                           "/old: Permission denied); kept\n");
        EXPECT_EQ(test::read_text(staging + "/old/data/a.bin"), "old a");
        EXPECT_EQ(test::read_text(dir / "wqx-launcher.old"), "old launcher");
    }
}

// The previous launcher quits during one of the waits between the tries:
// the next try removes it, and no wait follows. Told by the tries counted, so
// a busy machine changes nothing.
TEST(CleanupTest, PreviousLauncherThatQuitsDuringTheTriesStopsTheWaiting) {
    struct Case {
        int quits_after;  // the failed tries before it quits; 0: it never does
        int waits;
        bool old_left;
    };
    const Case cases[] = {{1, 1, false}, {5, 5, false}, {19, 19, false}, {0, int(kTries), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("quits after " + std::to_string(c.quits_after) + " tries");
        TempDir dir;
        test::write_text(dir / "wqx-launcher", "launcher");
        const std::string old = dir / "wqx-launcher.old";
        ASSERT_TRUE(SDL_CreateDirectory(old.c_str()));
        test::write_text(old + "/in use", "");
        UpdateSystem system;
        system.base_dir = dir.path();
        int waits = 0;
        test::StderrCapture capture;
        cleanup_previous_update(system, [&](int failed_tries) {
            ++waits;
            EXPECT_EQ(failed_tries, waits);
            if (failed_tries == c.quits_after) SDL_RemovePath((old + "/in use").c_str());
        });
        const std::string log = capture.finish();
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(test::exists(old), c.old_left);
        const std::string busy = "launcher: cannot remove " + old + ": Can't remove path: Directory not empty\n";
        EXPECT_EQ(log, c.old_left ? busy : "");
        EXPECT_EQ(test::read_text(dir / "wqx-launcher"), "launcher");
    }
}

}  // namespace
}  // namespace ferrolin
