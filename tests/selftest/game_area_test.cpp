// The real-game part of the game area, run in this process against the
// stand-in game of the tests' folder and stand-ins written here.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/disc.h"
#include "app/stderr_capture.h"
#include "data/json.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::CountersFromZero;
using test::SdlEnv;
using test::sdl_variable;
using test::StderrCapture;
using test::TempDir;

const std::string kStandinGame = std::string(WQX_TESTS_DIR) + "/selftest/standin-game/wqx";
const std::string kStandinDisc = std::string(WQX_TESTS_DIR) + "/selftest/standin-disc.bin";

// The stand-in image as the supported disc while the test runs.
class StandinDisc {
public:
    StandinDisc() {
        const std::string image = test::read_text(kStandinDisc);
        saved_ = replace_known_discs({{"the stand-in disc", "TEST-1", test::sha1_of(image), "", "", image.size()}});
    }
    ~StandinDisc() { replace_known_discs(saved_); }

private:
    std::vector<KnownDisc> saved_;
};

// The game's drivers are for the game alone: the self-test's own window is
// made later from the same environment.
TEST(RealGamePart, RunsTheGameFromTheLaunchersFileAndPutsTheDriversBack) {
    CountersFromZero counters;
    StandinDisc disc;
    TempDir dir;
    SdlEnv chosen_disc("WQX_SELFTEST_DISC", kStandinDisc);
    SdlEnv video("SDL_VIDEO_DRIVER", "x11");
    SdlEnv audio("SDL_AUDIO_DRIVER", std::nullopt);

    test_real_game(dir.path(), kStandinGame);

    // The built-in manifest, the data mod's write, save, probe, start, run,
    // memory card, data mod.
    EXPECT_EQ(self_test_counters().checks, 8);
    EXPECT_EQ(self_test_counters().failures, 0);
    EXPECT_EQ(sdl_variable("SDL_VIDEO_DRIVER"), "x11");
    EXPECT_EQ(sdl_variable("SDL_AUDIO_DRIVER"), std::nullopt);
    EXPECT_TRUE(test::exists(dir / "real/card1.mcd"));

    // Each option of the game's own mod changed the way its type allows.
    const Json saved = json_parse(test::read_text(dir / "real/settings.json"));
    const Json* mods = saved.find("mods");
    ASSERT_NE(mods, nullptr);
    const Json* standin = mods->find("standin");
    ASSERT_NE(standin, nullptr);
    EXPECT_EQ(*standin, json_parse(R"({"enabled": true, "flag": false, "count": 9, "scale": 0.5, "steps": 11,
                                       "mode": "a", "chord": [["pad:guide", "pad:north"], "F9"]})"))
        << standin->dump();
    const Json* pack = mods->find("selftest_pack");
    EXPECT_TRUE(pack && *pack == json_parse(R"({"enabled": true})"));
    const Json* sha1 = saved.find("disc") ? saved.find("disc")->find("sha1") : nullptr;
    EXPECT_TRUE(sha1 && sha1->text == known_discs().front().sha1);
}

TEST(RealGamePart, AGameThatShowsNeitherDiscNorModFailsAndStillPutsTheDriversBack) {
    CountersFromZero counters;
    StandinDisc disc;
    TempDir dir;
    const std::string game = test::write_script(dir / "wqx", "exit 0\n");
    SdlEnv chosen_disc("WQX_SELFTEST_DISC", kStandinDisc);
    SdlEnv video("SDL_VIDEO_DRIVER", std::nullopt);
    SdlEnv audio("SDL_AUDIO_DRIVER", "alsa");

    test_real_game(dir / "area", game);

    // Write, save, probe and start pass; the run, the card and the mod fail.
    EXPECT_EQ(self_test_counters().checks, 7);
    EXPECT_EQ(self_test_counters().failures, 3);
    EXPECT_EQ(sdl_variable("SDL_VIDEO_DRIVER"), std::nullopt);
    EXPECT_EQ(sdl_variable("SDL_AUDIO_DRIVER"), "alsa");
}

// The game accepts the file and is gone when it should start: the failed
// start says why, in the text made after it.
TEST(RealGamePart, AStartThatFailsSaysWhy) {
    CountersFromZero counters;
    StandinDisc disc;
    TempDir dir;
    const std::string game = test::write_script(dir / "wqx", "rm -f \"$0\"\nexit 0\n");
    SdlEnv chosen_disc("WQX_SELFTEST_DISC", kStandinDisc);
    StderrCapture said;
    test_real_game(dir / "area", game);
    const std::string text = said.finish();
    EXPECT_NE(text.find("self-test: FAILED: the real game starts: cannot start " + game + ": "), std::string::npos)
        << text;
}

TEST(RealGamePart, WithoutADiscItEndsAfterTheProbe) {
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        CountersFromZero counters;
        TempDir dir;
        SdlEnv chosen_disc("WQX_SELFTEST_DISC", value);
        test_real_game(dir.path(), kStandinGame);
        EXPECT_EQ(self_test_counters().checks, 4);
        EXPECT_EQ(self_test_counters().failures, 0);
        EXPECT_FALSE(test::exists(dir / "real/card1.mcd"));
    }
}

// The tests' executable has no game beside it: the part stops at once, and a
// game named in WQX_GAME is neither taken nor lost.
TEST(RealGamePart, NoGameBesideTheLauncherStopsThePart) {
    CountersFromZero counters;
    TempDir dir;
    SdlEnv named("WQX_GAME", kStandinGame);
    test_real_game(dir.path(), "beside");
    EXPECT_EQ(self_test_counters().checks, 1);
    EXPECT_EQ(self_test_counters().failures, 1);
    EXPECT_FALSE(test::exists(dir / "real"));
    EXPECT_EQ(sdl_variable("WQX_GAME"), kStandinGame);
}

}  // namespace
}  // namespace ferrolin
