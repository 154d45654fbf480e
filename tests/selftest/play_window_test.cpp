// The Play, Controls, Graphics and Disc walkthrough on a real offscreen
// window: every check holds against this build, and it leaves the runs, the
// saved binding and the environment as a later area expects them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/disc.h"
#include "app/stderr_capture.h"
#include "app/window.h"
#include "data/json.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

const char* const kPictures[] = {"5-Play-error.png",      "5b-Play-crash.png",   "7-Controls-prompt.png",
                                 "8-Controls-keyboard.png", "8b-Controls-gamepad.png", "9-Graphics.png",
                                 "9b-Graphics-gpu.png",   "9c-Graphics-crt.png", "9d-Graphics-scenes.png",
                                 "6-Disc-wrong-file.png"};

class PlayWalkthrough : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(create_window(window, renderer, error)) << error; }
    void TearDown() override { destroy_window(window, renderer); }

    // The walkthrough with the run's counters from zero; what it said.
    std::string walk() {
        test::CountersFromZero run;
        // As in the self-test: the launcher's release check meets no network.
        test::SdlEnv curl("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
        test::SdlEnv reply("WQX_SELFTEST_CURL_REPLY", "offline");
        test::StderrCapture err;
        test_play(window, work.path());
        const std::string said = err.finish();
        checks = self_test_counters().checks;
        failures = self_test_counters().failures;
        return said;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    TempDir work;
    int32_t checks = 0, failures = 0;
};

TEST_F(PlayWalkthrough, EveryCheckHoldsAndTheRunsAreLeftBehind) {
    const std::vector<KnownDisc> before = known_discs();
    int pads_before = -1;
    SDL_free(SDL_GetJoysticks(&pads_before));
    const std::string said = walk();

    // Two fixture writes, 19 Play checks, four key pushes and six Controls
    // checks, the wrong file's write, five Disc checks and ten pictures.
    EXPECT_EQ(checks, 47);
    EXPECT_EQ(failures, 0) << said;
    EXPECT_FALSE(contains(said, "FAILED")) << said;
    for (const char* name : kPictures)
        EXPECT_EQ(read_text_file(path_join(work / "screens", name)).substr(0, 4), "\x89PNG") << name;

    // The image is of the walkthrough's own disc size, and holes, not zeros written.
    struct stat image;
    ASSERT_EQ(stat((work / "play/disc/game.bin").c_str(), &image), 0);
    EXPECT_EQ(image.st_size, 2352 * 2000);
    EXPECT_LT(image.st_blocks * 512, image.st_size / 2);

    const Json saved = json_parse(read_text_file(work / "play/settings.json"));
    const Json* input = saved.find("input");
    const Json* keyboard = input ? input->find("keyboard") : nullptr;
    ASSERT_NE(keyboard, nullptr) << read_text_file(work / "play/settings.json");
    ASSERT_NE(keyboard->find("cross"), nullptr);
    EXPECT_EQ(*keyboard->find("cross"), json_parse(R"(["X", "V"])"));
    // The failed new check reached the file too: a later start does not take
    // the image for the checked disc.
    const Json* disc = saved.find("disc");
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(*disc->find("path"), Json("disc/game.cue"));
    const Json* sha1 = disc->find("sha1");
    EXPECT_TRUE(!sha1 || *sha1 == Json("")) << read_text_file(work / "play/settings.json");
    EXPECT_TRUE(contains(read_text_file(work / "play/logs/last-run.log"), "port: crash report: "));
    EXPECT_TRUE(contains(read_text_file(work / "play/logs/last-run.1.log"), "line 249"));
    EXPECT_TRUE(is_file(work / "play/crashes/crash-selftest.txt"));
    EXPECT_EQ(read_text_file(work / "play/wrong.bin"), "abc");

    EXPECT_EQ(SDL_GetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_FAKE_GAME"), nullptr);
    ASSERT_EQ(known_discs().size(), before.size());
    EXPECT_EQ(known_discs().front().sha1, before.front().sha1);
    EXPECT_EQ(known_discs().front().size, before.front().size);
    int pads = -1;
    SDL_free(SDL_GetJoysticks(&pads));
    EXPECT_EQ(pads, pads_before) << "the virtual gamepads are detached";
}

// Nothing can be written where the image belongs: one failed check, and no
// launcher is started over a settings folder without its disc.
TEST_F(PlayWalkthrough, AnImageThatCannotBeMadeEndsTheWalkWithOneFailure) {
    ASSERT_TRUE(make_dirs(work / "play"));
    test::write_text(work / "play/disc", "a file where the folder belongs");
    const std::vector<KnownDisc> before = known_discs();
    const std::string said = walk();

    EXPECT_EQ(checks, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(contains(said, "self-test: FAILED: a file of the BIN's size: ")) << said;
    EXPECT_FALSE(is_file(work / "play/settings.json"));
    EXPECT_FALSE(is_file(work / "screens/5-Play-error.png"));
    EXPECT_EQ(known_discs().front().sha1, before.front().sha1);
}

}  // namespace
}  // namespace ferrolin
