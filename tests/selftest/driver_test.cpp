/*
 * Checks what the self-test settles before a check area runs: the work folder it derives from its
 * argument, the video driver it asks SDL for, and its exit when that folder cannot be made. The
 * first two tests call the functions in this process, so they touch state the whole process
 * shares: working folder, environment and SDL hint. The last one starts the real executable and
 * reads its status and output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "in_folder.h"
#include "launcher_run.h"
#include "selftest/self_test.h"
#include "test_util.h"

using namespace ferrolin;
using test::InFolder;
using test::TempDir;

TEST(SelfTestDriverTest, TheWorkFolderIsAbsoluteAndOneForDirWithOrWithoutSlash) {
    TempDir dir;
    // The system reports the working folder with symbolic links resolved, so the expected prefix
    // is resolved too and still matches when the temporary folder is reached through a link.
    const std::string cwd = std::filesystem::canonical(dir.path()).string();
    InFolder in(cwd);
    ASSERT_TRUE(in.ok());
    struct Case {
        std::string value, expected;
    } const cases[] = {
        {"out", cwd + "/out/launcher-self-test"},
        {"out/", cwd + "/out/launcher-self-test"},
        {"out//", cwd + "/out/launcher-self-test"},
        {"a/b", cwd + "/a/b/launcher-self-test"},
        {"/abs/dir/", "/abs/dir/launcher-self-test"},
        {"/", "/launcher-self-test"},
    };
    for (const Case& c : cases) EXPECT_EQ(self_test_work_dir(c.value), c.expected) << c.value;
}

// SDL lets its environment variable beat a hint of normal priority, so the
// self-test's choice must override it; an empty choice leaves SDL's own.
TEST(SelfTestDriverTest, ItsVideoDriverWinsOverTheEnvironments) {
    struct Case {
        std::optional<std::string> chosen;
        const char* expected;
    } const cases[] = {{"offscreen", "offscreen"}, {"", "bogus"}, {std::nullopt, "bogus"}};
    for (const Case& c : cases) {
        test::SdlEnv env("SDL_VIDEO_DRIVER", "bogus");
        test::SdlEnv chosen("WQX_SELFTEST_VIDEO_DRIVER", c.chosen);
        choose_self_test_video_driver();
        const char* hint = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
        EXPECT_STREQ(hint ? hint : "", c.expected) << c.chosen.value_or("(unset)");
        // Hints belong to the whole process: left set, the "offscreen" of the first row would
        // still answer for the later two, which expect "bogus".
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }
}

// No area runs and no summary is printed when the work folder cannot be had.
TEST(SelfTestDriverTest, AWorkFolderThatCannotBeMadeEndsTheRunAtOnce) {
    TempDir dir;
    test::write_text(dir / "file", "a file where the folder should go");
    const test::LauncherRun run = test::run_launcher({"--self-test", dir / "file"});
    EXPECT_EQ(run.status, 1);
    const std::string expected = "self-test: cannot create " + (dir / "file") + "/launcher-self-test: ";
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find("checks passed"), std::string::npos);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::read_text(dir / "file"), "a file where the folder should go");
}
