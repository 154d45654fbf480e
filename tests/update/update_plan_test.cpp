// How the launcher is installed and what an update would touch: the plans,
// their refusals in order, the probe file, the tar search, and the AppImage
// variable another program's image hands down.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/paths.h"
#include "test_util.h"
#include "update/update_plan.h"

namespace ferrolin {
namespace {

using test::SdlEnv;
using test::TempDir;

// These texts are compared whole, so a change of wording in plan_update has to be made here as
// well. This one answers a kind 1 system whose appimage is empty.
const char kNotAnImage[] =
    "This launcher does not run from an AppImage (a development or unpacked build): get the new release from its "
    "page.";
// One answer for three states of the tar path: empty, naming nothing, and naming a folder.
const char kNoTar[] =
    "Windows' tar.exe (Windows 10 1803 or later) was not found, so the release's zip cannot be unpacked: get the "
    "new release from its page.";

// Joining the five paths lets a single comparison prove that each is empty, because one non-empty
// field makes the whole sum non-empty. The reason must match to the last character.
void expect_refused(const UpdatePlan& plan, const std::string& reason) {
    EXPECT_EQ(plan.kind, 0);
    EXPECT_EQ(plan.reason, reason);
    EXPECT_EQ(plan.target + plan.launcher + plan.staging + plan.download + plan.tar, "") << "a refusal names no path";
}

// base_dir is deliberately unrelated to the image's folder: a plan that took its target or staging
// path from base_dir would then differ from the paths expected beside the image.
UpdateSystem appimage_system(const std::string& image) {
    UpdateSystem system;
    system.kind = 1;
    system.appimage = image;
    system.base_dir = "/opt/elsewhere";
    return system;
}

// An empty tar means that none was found; appimage keeps its default, as kind 2 plans are built
// from base_dir.
UpdateSystem folder_system(const std::string& base, const std::string& tar) {
    UpdateSystem system;
    system.kind = 2;
    system.base_dir = base;
    system.tar = tar;
    return system;
}

TEST(UpdateSystemTest, DescribesAnAppImageInstallationFromTheEnvironment) {
    const char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    struct Case {
        std::optional<std::string> value;
        std::string appimage;
    };
    // Set to empty and not set at all must come out the same, as an empty appimage, which
    // plan_update refuses with kNotAnImage.
    const Case cases[] = {{"/apps/game.AppImage", "/apps/game.AppImage"}, {"", ""}, {std::nullopt, ""}};
    for (const Case& c : cases) {
        SdlEnv env("APPIMAGE", c.value);
        UpdateSystem system = update_system();
        EXPECT_EQ(system.kind, 1);
        EXPECT_EQ(system.appimage, c.appimage);
        EXPECT_EQ(system.base_dir, path_strip_slash(base));
        // The comparison above runs path_strip_slash on its expected side too, so it would still
        // hold if that function stripped nothing. This check would not.
        EXPECT_NE(system.base_dir.back(), '/');
        EXPECT_EQ(system.tar, "");
    }
}

// The staging name is the image's own name with a dot before it and ".update" after it, in the
// same folder. An image directly under the root must give "/.game.AppImage.update", with no
// doubled slash.
TEST(UpdatePlanTest, WorkingFileNames) {
    EXPECT_EQ(appimage_staging_path("/apps/game.AppImage"), "/apps/.game.AppImage.update");
    EXPECT_EQ(appimage_staging_path("/game.AppImage"), "/.game.AppImage.update");
    EXPECT_EQ(old_launcher_path("/opt/wqx"), "/opt/wqx/wqx-launcher.old");
}

// A probe file left behind must neither block the plan nor outlive it. The data folder given here
// is not created by the test: it is just the front part of the download path, while staging goes
// beside the image.
TEST(UpdatePlanTest, AppImageThatCanBeReplaced) {
    TempDir dir;
    const std::string image = dir / "game.AppImage";
    test::write_text(image, "image");
    test::write_text(dir / ".wqx-write-test.tmp", "left by an earlier probe");
    UpdatePlan plan = plan_update(appimage_system(image), "/home/u/.local/share/wqx");
    EXPECT_EQ(plan.kind, 1);
    EXPECT_EQ(plan.reason, "");
    EXPECT_EQ(plan.target, image);
    EXPECT_EQ(plan.launcher, image);
    EXPECT_EQ(plan.staging, dir / ".game.AppImage.update");
    EXPECT_EQ(plan.download, "/home/u/.local/share/wqx/wqx-update.AppImage");
    EXPECT_EQ(plan.tar, "");
    EXPECT_FALSE(test::exists(dir / ".wqx-write-test.tmp"));
    // Planning may probe the folder but must leave the image's bytes as they were.
    EXPECT_EQ(test::read_text(image), "image");
}

// The first failing check decides: a missing image is reported before its
// folder (here missing too) is probed.
TEST(UpdatePlanTest, AppImageRefusalsInOrder) {
    TempDir dir;
    struct Case {
        std::string image;
        std::string reason;
    };
    // The last case names a folder that does exist. It is still reported as gone, so the check has
    // to ask for a file and not merely for something at that path.
    const Case cases[] = {
        {"", kNotAnImage},
        {dir / "gone.AppImage", "The AppImage this launcher runs from (" + (dir / "gone.AppImage") +
                                    ") is not there any more."},
        {dir / "missing/game.AppImage", "The AppImage this launcher runs from (" + (dir / "missing/game.AppImage") +
                                            ") is not there any more."},
        {dir.path(), "The AppImage this launcher runs from (" + dir.path() + ") is not there any more."},
    };
    for (const Case& c : cases) expect_refused(plan_update(appimage_system(c.image), dir.path()), c.reason);
}

TEST(UpdatePlanTest, OtherKindsCannotUpdate) {
    // The image path is filled in but names no file made here, so a plan that looked at the image
    // before the kind would give the "not there any more" reason instead.
    for (int32_t kind : {0, 3, -1}) {
        UpdateSystem system = appimage_system("/apps/game.AppImage");
        system.kind = kind;
        expect_refused(plan_update(system, "/d"),
                       "This launcher cannot update itself here: get the new release from its page.");
    }
}

// A release folder qualifies with three things in place: wqx-launcher in it, a writable folder and
// a file at the tar path. The tar path comes back unchanged, and staging lies inside the release
// folder, unlike the download, which goes to the data folder.
TEST(UpdatePlanTest, ReleaseFolderThatCanBeUpdated) {
    TempDir dir;
    test::write_text(dir / "wqx-launcher", "launcher");
    const std::string tar = test::write_script(dir / "tar", "exit 0\n");
    UpdatePlan plan = plan_update(folder_system(dir.path(), tar), "/data");
    EXPECT_EQ(plan.kind, 2);
    EXPECT_EQ(plan.target, dir.path());
    EXPECT_EQ(plan.launcher, dir / "wqx-launcher");
    EXPECT_EQ(plan.staging, dir / "wqx-update.tmp");
    EXPECT_EQ(plan.download, "/data/wqx-update.zip");
    EXPECT_EQ(plan.tar, tar);
    EXPECT_FALSE(test::exists(dir / ".wqx-write-test.tmp"));
}

TEST(UpdatePlanTest, ReleaseFolderRefusalsInOrder) {
    TempDir dir;
    test::write_text(dir / "wqx-launcher", "launcher");
    const std::string tar = test::write_script(dir / "tar", "exit 0\n");
    const std::string bare = dir / "bare";
    ASSERT_TRUE(SDL_CreateDirectory(bare.c_str()));
    const std::string missing = dir / "missing";
    struct Case {
        UpdateSystem system;
        std::string reason;
    };
    // The second case lacks both the launcher and a tar, and must name the launcher, which fixes
    // the order of those two checks. The last three have the launcher, so they get as far as the
    // tar; the final one passes a folder as tar, which does not count.
    const Case cases[] = {
        {folder_system(bare, tar), "The launcher's folder (" + bare +
                                       ") has no wqx-launcher, so it is not a release's folder: get the new release "
                                       "from its page."},
        // Not there at all: still the launcher's absence first, before any probe.
        {folder_system(missing, ""), "The launcher's folder (" + missing +
                                         ") has no wqx-launcher, so it is not a release's folder: get the new "
                                         "release from its page."},
        {folder_system(dir.path(), ""), kNoTar},
        {folder_system(dir.path(), dir / "no-tar"), kNoTar},
        {folder_system(dir.path(), bare), kNoTar},
    };
    for (const Case& c : cases) expect_refused(plan_update(c.system, dir.path()), c.reason);
    EXPECT_FALSE(test::exists(bare + "/.wqx-write-test.tmp"));
}

// Root writes anywhere, so the folders are probed by an unprivileged user.
TEST(UpdatePlanTest, ReadOnlyFoldersAreRefusedWithTheSystemsReason) {
    TempDir dir;
    const std::string image_dir = dir / "apps";
    const std::string release_dir = dir / "release";
    ASSERT_TRUE(SDL_CreateDirectory(image_dir.c_str()));
    ASSERT_TRUE(SDL_CreateDirectory(release_dir.c_str()));
    test::write_text(image_dir + "/game.AppImage", "image");
    test::write_text(release_dir + "/wqx-launcher", "launcher");
    const std::string tar = test::write_script(dir / "tar", "exit 0\n");
    // The unprivileged user must be able to pass through the temporary folder to reach the two
    // inside. Without that the image could not be looked up, and the refusal would be about a
    // missing image instead of a read-only folder.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Mode 0555 still lets the folder be listed and entered, so the image and the launcher are
    // found and creating the probe is the step that fails.
    ASSERT_EQ(chmod(image_dir.c_str(), 0555), 0);
    ASSERT_EQ(chmod(release_dir.c_str(), 0555), 0);
    // Failures are gathered as text because a gtest expectation that fails in a child process is
    // not counted in the parent. An empty report means that each check held.
    const std::string report = test::unprivileged_child_report([&] {
        std::string report;
        UpdatePlan image = plan_update(appimage_system(image_dir + "/game.AppImage"), dir.path());
        const std::string image_reason =
            "The AppImage's folder (" + image_dir + ") is not writable, so the launcher cannot replace it: ";
        // rfind with position 0 tests for a prefix: it gives 0 when the reason starts with the
        // expected text and npos otherwise. What follows the prefix is the system's wording, so it
        // is searched for "Permission denied" and not compared whole.
        if (image.kind != 0 || image.reason.rfind(image_reason, 0) != 0 ||
            image.reason.find("Permission denied") == std::string::npos || !image.staging.empty())
            report += "AppImage: " + image.reason + "; ";
        UpdatePlan folder = plan_update(folder_system(release_dir, tar), dir.path());
        const std::string folder_reason = "The launcher's folder (" + release_dir +
                                          ") is not writable, so the launcher cannot update it (move the folder "
                                          "somewhere of yours, or get the new release from its page): ";
        if (folder.kind != 0 || folder.reason.rfind(folder_reason, 0) != 0 ||
            folder.reason.find("Permission denied") == std::string::npos)
            report += "folder: " + folder.reason + "; ";
        // Not writable comes before a missing tar.
        UpdatePlan no_tar = plan_update(folder_system(release_dir, ""), dir.path());
        // With the tar checked first this would be kNoTar, which does not start with the folder's
        // reason.
        if (no_tar.reason.rfind(folder_reason, 0) != 0) report += "order: " + no_tar.reason + "; ";
        return report;
    });
    EXPECT_EQ(report, "");
    EXPECT_FALSE(test::exists(image_dir + "/.wqx-write-test.tmp"));
    EXPECT_FALSE(test::exists(release_dir + "/.wqx-write-test.tmp"));
}

TEST(FolderIsWritableTest, ProbesAndCleansUp) {
    TempDir dir;
    // A marker value shows whether error was written: success has to leave it alone, and failure
    // has to replace it.
    std::string error = "untouched";
    EXPECT_TRUE(folder_is_writable(dir.path(), error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(test::exists(dir / ".wqx-write-test.tmp"));

    EXPECT_FALSE(folder_is_writable(dir / "missing", error));
    EXPECT_NE(error, "untouched");
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // Probing must not create the folder it asks about.
    EXPECT_FALSE(test::exists(dir / "missing"));
}

// A probe left by an earlier run may be a link or a hard link to the
// player's file: the probe never writes through it.
TEST(FolderIsWritableTest, AStaleProbeIsNeverWrittenThrough) {
    for (bool hard : {false, true}) {
        TempDir dir;
        const std::string notes = dir / "notes.txt";
        test::write_text(notes, "my notes");
        const std::string probe = dir / "launcher/.wqx-write-test.tmp";
        ASSERT_TRUE(make_dirs(path_dir(probe)));
        // Opening the old probe for writing would reach notes.txt either way: a symbolic link is
        // followed, and a hard link is the same file under a second name. Refusing to follow links
        // would therefore cover just one of the two; the old name has to go before a new file is
        // made.
        ASSERT_EQ(hard ? link(notes.c_str(), probe.c_str()) : symlink(notes.c_str(), probe.c_str()), 0);
        std::string error;
        EXPECT_TRUE(folder_is_writable(path_dir(probe), error)) << error;
        EXPECT_EQ(test::read_text(notes), "my notes") << hard;
        // The stale name is gone after the probe, while the notes it led to keep their text:
        // removing a link removes the name and not the file.
        EXPECT_FALSE(name_taken(probe)) << hard;
    }
}

TEST(PathSearchTest, FirstFolderWithTheFile) {
    TempDir dir;
    for (const char* folder : {"a", "b", "c", "q\"x"}) ASSERT_TRUE(SDL_CreateDirectory((dir / folder).c_str()));
    test::write_text(dir / "b/tar", "");
    test::write_text(dir / "c/tar", "");
    test::write_text(dir / "q\"x/tar", "");
    ASSERT_TRUE(SDL_CreateDirectory((dir / "a/tar").c_str()));  // a folder of that name is no file
    const std::string a = dir / "a", b = dir / "b", c = dir / "c";
    struct Case {
        std::string list;
        std::string found;
    };
    // Entries are split at colons and tried from the left. In the first case a/tar is a folder and
    // is passed over, the empty entry between the colons is skipped, and b/tar is found. Empty
    // entries do not stand for the current folder, so ":::" finds nothing. A pair of quotes around
    // an entry is taken off first, which turns "\"\"" into an empty entry, skipped like the
    // others.
    const Case cases[] = {
        {a + "::" + b, b + "/tar"},
        {":" + c + ":" + b, c + "/tar"},
        {a + ":" + b + ":" + c, b + "/tar"},
        {"\"" + b + "\"", b + "/tar"},
        {"\"\":" + c, c + "/tar"},
        {"\"" + dir.path() + "/q\"x\"", dir.path() + "/q\"x/tar"},  // inner quotes stay
        {"\"" + b, ""},  // one quote is part of the name
        {a, ""},
        {"", ""},
        {":::", ""},
        {a + ":" + dir / "none", ""},
        {a + ":", ""},
    };
    for (const Case& cs : cases) EXPECT_EQ(path_search("tar", cs.list), cs.found) << cs.list;
}

// The same folder named from the current folder, as "../../x".
std::string relative_to_cwd(const std::string& folder) {
    // This works on the text of the two absolute paths without resolving links: from /a/b, the
    // folder /a/c becomes "../c". The result is right just as long as the current folder stays the
    // same.
    return std::filesystem::path(folder).lexically_relative(std::filesystem::current_path()).string();
}

TEST(ForeignAppImageTest, InsideTheImageFolderOrNot) {
    TempDir dir;
    ASSERT_TRUE(SDL_CreateDirectory((dir / "usr").c_str()));
    // The link points back at the folder that holds it, so dir/link and dir are one place under
    // two names.
    ASSERT_EQ(symlink(dir.path().c_str(), (dir / "link").c_str()), 0);
    struct Case {
        std::string exe, appdir;
        bool inside;
    };
    // Inside means strictly below: a folder does not lie in itself, and the comparison goes by
    // whole path parts. The launcher paths under usr/bin are never created, so the answer cannot
    // depend on the program existing. "/usr/.." is refused because it comes down to "/". The last
    // case names the right folder, so being relative is the sole ground for its refusal.
    const Case cases[] = {
        {dir / "usr/bin/wqx-launcher", dir.path(), true},
        {dir / "usr/bin/wqx-launcher", dir.path() + "/", true},
        {dir / "usr/bin/wqx-launcher", dir / "link", true},  // by its real path
        {dir / "usr/bin/wqx-launcher", dir / "usr", true},
        {dir.path() + "-other/wqx-launcher", dir.path(), false},  // a prefix is not a parent
        {dir / "usr", dir / "usr", false},
        {"/usr/bin/wqx-launcher", dir.path(), false},
        {"/usr/bin/wqx-launcher", "", false},
        {"", dir.path(), false},
        // The runtime's folder is absolute and never "/", which holds every program.
        {"/usr/bin/wqx-launcher", "/", false},
        {"/usr/bin/wqx-launcher", "//", false},
        {"/usr/bin/wqx-launcher", "/usr/..", false},
        {dir / "usr/bin/wqx-launcher", relative_to_cwd(dir.path()), false},
    };
    for (const Case& c : cases) EXPECT_EQ(lies_in_appdir(c.exe, c.appdir), c.inside) << c.exe << " in " << c.appdir;
}

TEST(ForeignAppImageTest, AnotherImagesVariableIsForgotten) {
    const std::string own_dir = path_dir(own_executable_path());
    // An empty own_dir would turn the one case that keeps the variable into a copy of the empty
    // APPDIR case.
    ASSERT_NE(own_dir, "");
    TempDir dir;
    struct Case {
        std::optional<std::string> appdir;
        bool kept;
    };
    // The test program itself plays the launcher: APPIMAGE is kept when APPDIR holds the running
    // executable, which own_dir does by construction. An unset or empty APPDIR gives no proof, so
    // the variable goes.
    const Case cases[] = {
        {dir.path(), false},      {"", false},  {own_dir, true}, {std::nullopt, false}, {"/", false},
        {relative_to_cwd(own_dir), false},  // a relative name vouches for nothing
    };
    for (const Case& c : cases) {
        // Set afresh on each pass, since forget_foreign_appimage removes it in most of the cases.
        SdlEnv image("APPIMAGE", "/apps/other.AppImage");
        SdlEnv appdir("APPDIR", c.appdir);
        // Read before forgetting, to show that update_system does not judge the variable itself.
        // forget_foreign_appimage therefore has to run before update_system for another image's
        // path to stay out of the plan.
        EXPECT_EQ(update_system().appimage, "/apps/other.AppImage");
        forget_foreign_appimage();
        EXPECT_EQ(SDL_getenv("APPIMAGE") != nullptr, c.kept) << (c.appdir ? *c.appdir : "(unset)");
        EXPECT_EQ(update_system().appimage, c.kept ? "/apps/other.AppImage" : "");
    }
}

}  // namespace
}  // namespace ferrolin
