// The update checks' own tools: their counters and failure line, the choice of
// tar, fake releases, zips, read-only folders and tree snapshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/stderr_capture.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::CountersFromZero;
using test::SdlEnv;
using test::StderrCapture;
using test::TempDir;
using test::write_text;

// Gives the permission, set-id and sticky bits with the file type masked off. A path that cannot
// be read gives -1, which no real mode equals, so a missing folder fails a comparison with 0755.
int mode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(UpdateTools, ChecksCountIntoTheCountersGivenAndFailuresSayUpdate) {
    // The run's own counters start from zero here; the exact 0 and 1 expected of them below depend
    // on that.
    CountersFromZero run;
    int32_t checks = 0, failures = 0;
    use_update_counters(&checks, &failures);
    StderrCapture err;
    EXPECT_TRUE(update_check(true, "holds"));
    EXPECT_FALSE(update_check(false, "the text"));
    const std::string said = err.finish();
    // The counters given are locals of this test, so they must be let go before it ends, or a
    // later update_check would write through dangling pointers. Null also sends counting back to
    // the run's own counters, which the second half relies on.
    use_update_counters(nullptr, nullptr);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(said, "self-test: FAILED: update: the text\n");
    EXPECT_EQ(self_test_counters().checks, 0) << "the run's counters are not the ones given";

    StderrCapture quiet;
    update_check(false, "without counters of its own");
    EXPECT_EQ(quiet.finish(), "self-test: FAILED: update: without counters of its own\n");
    EXPECT_EQ(self_test_counters().checks, 1);
    EXPECT_EQ(self_test_counters().failures, 1);
}

TEST(UpdateTools, TheTarIsTheVariableEvenEmptyThenBsdtarOnPathThenThisExecutable) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "bin"));
    ASSERT_TRUE(make_dirs(dir / "none"));
    // Nothing here runs the tar, it only has to be found, so an empty file is enough.
    write_text(dir / "bin/bsdtar", "");
    struct Case {
        const char* name;
        // An empty optional means the variable is unset, which differs from set to "": the second
        // row has bsdtar on PATH and still expects this executable, while the third, with the
        // variable unset, expects bsdtar.
        std::optional<std::string> variable, path;
        std::string tar;
    };
    const Case cases[] = {
        {"the variable", "/opt/tar", dir / "bin", "/opt/tar"},
        {"the variable set but empty: bsdtar is not looked for", "", dir / "bin", launcher_exe_path()},
        {"bsdtar found, an empty entry before it", std::nullopt, ":" + (dir / "none") + ":" + (dir / "bin"),
         dir / "bin/bsdtar"},
        {"nothing found", std::nullopt, dir / "none", launcher_exe_path()},
        {"no PATH at all", std::nullopt, std::nullopt, launcher_exe_path()},
    };
    // Each row sets both variables, so no row depends on what the one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlEnv tar("WQX_SELFTEST_TAR", c.variable);
        SdlEnv path("PATH", c.path);
        EXPECT_EQ(selftest_tar(), c.tar);
    }
}

TEST(UpdateTools, DigestTextOfAFileAndOfNothing) {
    TempDir dir;
    write_text(dir / "abc", "abc");
    EXPECT_EQ(file_digest_text(dir / "abc"), "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file that cannot be read gives the bare prefix. An empty file would have 64 digits after
    // it, so the two cannot be confused.
    EXPECT_EQ(file_digest_text(dir / "missing"), "sha256:");
}

TEST(UpdateTools, ReadOnlyOnlyWhenAProbeCannotBeWritten) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "ro"));
    // Permission bits do not stop the superuser from writing, so the call has to report false. It
    // must also undo its attempt: the mode is back at 0755 and the probe file is gone.
    if (geteuid() == 0) {
        EXPECT_FALSE(set_read_only(dir / "ro", true)) << "the superuser writes anyway";
        EXPECT_EQ(mode_of(dir / "ro"), 0755);
        EXPECT_FALSE(test::exists(dir / "ro/probe"));
    }
    // Only a folder's owner or the superuser may change its mode, so the tree changes hands before
    // the unprivileged child tries.
    ASSERT_TRUE(test::give_to_nobody(dir.path()));
    // The child answers in text: the first step that went wrong, or nothing when all held. The
    // parent then judges that text.
    const std::string report = test::unprivileged_child_report([&dir]() -> std::string {
        if (!set_read_only(dir / "ro", true)) return "not read-only for a plain user";
        if (mode_of(dir / "ro") != 0555) return "mode " + std::to_string(mode_of(dir / "ro"));
        if (test::exists(dir / "ro/probe")) return "the probe stayed";
        if (!set_read_only(dir / "ro", false) || mode_of(dir / "ro") != 0755) return "not writable again";
        return "";
    });
    EXPECT_EQ(report, "");
}

TEST(UpdateTools, AFakeReleaseHoldsItsFilesAndTheGameOnlyWhenAsked) {
    TempDir dir;
    const FakeRelease with = make_fake_release(dir / "with", true);
    EXPECT_EQ(with.root, dir / "with");
    EXPECT_EQ(with.name, "wqx-9.9.9-windows-x86_64");
    const std::string f = dir / "with/wqx-9.9.9-windows-x86_64";
    // Keys are full paths, folders end in a slash and have no content, and files map to their
    // text. The folder the snapshot starts from is not listed itself, so "with" has no entry.
    const TreeSnapshot expected = {
        {f + "/", ""},
        {f + "/LICENSES/", ""},
        {f + "/LICENSES/SDL3.txt", "license"},
        {f + "/README.txt", "new readme"},
        {f + "/mods/", ""},
        {f + "/mods/a/", ""},
        {f + "/mods/a/mod.json", "new a"},
        {f + "/mods/b/", ""},
        {f + "/mods/b/mod.json", "new b"},
        {f + "/wqx", "new game"},
        {f + "/wqx-launcher", "new launcher"},
    };
    EXPECT_EQ(snapshot_tree(dir / "with"), expected);

    const FakeRelease without = make_fake_release(dir / "without", false);
    const TreeSnapshot snapshot = snapshot_tree(path_join(without.root, without.name));
    // The full release above has 11 entries. Starting inside the release folder drops that
    // folder's own entry, and leaving out the game drops one more: 9.
    EXPECT_EQ(snapshot.size(), 9u);
    EXPECT_FALSE(snapshot.count(path_join(without.root, without.name) + "/wqx"));
    EXPECT_EQ(snapshot.at(path_join(without.root, without.name) + "/wqx-launcher"), "new launcher");
}

TEST(UpdateTools, ASnapshotSeesEveryChangeAndIsNotLedAlongLinks) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "t/sub"));
    write_text(dir / "t/sub/a", "a");
    const TreeSnapshot first = snapshot_tree(dir / "t");
    EXPECT_EQ(snapshot_tree(dir / "t"), first);

    write_text(dir / "t/sub/a", "b");
    EXPECT_NE(snapshot_tree(dir / "t"), first) << "a changed file";
    // The old content goes back first, so that the next difference can come only from the new
    // folder.
    write_text(dir / "t/sub/a", "a");
    ASSERT_TRUE(make_dirs(dir / "t/empty"));
    EXPECT_NE(snapshot_tree(dir / "t"), first) << "a new empty folder";
    SDL_RemovePath((dir / "t/empty").c_str());

    // Seen from t/sub, ".." is t itself, so a walk that followed the link would go round through
    // t/sub/loop/sub/loop. Unfollowed, it adds one entry to the two of the first snapshot.
    ASSERT_EQ(symlink("..", (dir / "t/sub/loop").c_str()), 0);
    const TreeSnapshot linked = snapshot_tree(dir / "t");
    EXPECT_EQ(linked.size(), first.size() + 1);
    EXPECT_EQ(linked.count(dir / "t/sub/loop/"), 0u) << "the link is not entered";
}

TEST(UpdateTools, AReleaseZipOfTheFolderOrTheTarsComplaint) {
    TempDir dir;
    const FakeRelease release = make_fake_release(dir / "package", true);
    // Packing needs a real bsdtar, so this half runs only where one is installed; the failure half
    // below runs everywhere.
    if (test::exists("/usr/bin/bsdtar")) {
        ASSERT_TRUE(make_release_zip("/usr/bin/bsdtar", release.root, release.name, dir / "r.zip"));
        EXPECT_FALSE(test::exists(dir / "package/made.zip"));
        ASSERT_TRUE(make_dirs(dir / "out"));
        ASSERT_EQ(std::system(("bsdtar -xf '" + (dir / "r.zip") + "' -C '" + (dir / "out") + "'").c_str()), 0);
        // Reading a file deep in the tree shows that the zip keeps the release folder as its top
        // level and includes nested folders.
        EXPECT_EQ(test::read_text(dir / "out/wqx-9.9.9-windows-x86_64/mods/b/mod.json"), "new b");
    }

    StderrCapture err;
    // Two kinds of failure: /bin/false starts and exits with 1 without a word, so its complaint is
    // empty, while a tar that does not exist cannot be started and is reported as -1 with a
    // reason.
    EXPECT_FALSE(make_release_zip("/bin/false", release.root, release.name, dir / "f.zip"));
    EXPECT_FALSE(make_release_zip(dir / "no-tar", release.root, release.name, dir / "g.zip"));
    const std::string said = err.finish();
    EXPECT_NE(said.find("self-test: update: /bin/false -c --format zip failed (1): \n"), std::string::npos) << said;
    // The match stops before the system's own wording of the reason, which may differ between
    // machines.
    EXPECT_NE(said.find("self-test: update: " + (dir / "no-tar") + " -c --format zip failed (-1): cannot run " +
                        (dir / "no-tar") + ": "),
              std::string::npos)
        << said;
    EXPECT_FALSE(test::exists(dir / "f.zip"));
}

TEST(UpdateSections, TheDigestAndPlanSectionsMakeTheirChecksAndPass) {
    CountersFromZero run;
    TempDir dir;
    StderrCapture err;
    test_sha256(dir / "sha256");
    EXPECT_EQ(self_test_counters().checks, 10);
    test_update_plan(dir / "plan", "");
    const std::string said = err.finish();
    EXPECT_EQ(self_test_counters().failures, 0) << said;
    // The total depends on the user. The superuser gets 10 digest checks and 10 plan checks, with
    // the read-only ones skipped and said so; a plain user gets two plan checks more, so no total
    // is expected here for one.
    if (geteuid() == 0) {
        EXPECT_EQ(self_test_counters().checks, 20);
        EXPECT_EQ(said, "self-test: update: the read-only plan checks skipped (no read-only folder here)\n");
        EXPECT_EQ(mode_of(dir / "plan/install"), 0755);
    }
    EXPECT_EQ(SDL_getenv("APPIMAGE"), nullptr);
}

TEST(UpdateSections, ThePlanSectionsReadOnlyRowsRunForAPlainUser) {
    TempDir dir;
    ASSERT_TRUE(test::give_to_nobody(dir.path()));
    const std::string report = test::unprivileged_child_report([&dir]() -> std::string {
        // Counts from earlier tests may still be in the counters, and the 12 expected below is for
        // this section alone.
        self_test_counters() = {};
        test_update_plan(dir / "plan", "");
        const SelfTestCounters c = self_test_counters();
        if (c.checks != 12 || c.failures != 0)
            return std::to_string(c.checks) + " checks, " + std::to_string(c.failures) + " failed";
        // The section makes its install folder read-only for some checks and has to make it
        // writable again.
        return mode_of(dir / "plan/install") == 0755 ? "" : "install left read-only";
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace ferrolin
