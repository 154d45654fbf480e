// What a start removes after an interrupted update: the hidden image copy
// beside the AppImage, and never one beside another program's image.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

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

// The real executable; a video driver that does not exist ends the start
// right after the clean-up and the settings line.
std::string start_launcher(const std::string& env, const std::string& config_dir) {
    const std::string cmd = "env -u WQX_SELFTEST_CURL_REPLY -u WQX_LAUNCHER_FAKE_GAME -u APPDIR " + env +
                            " SDL_VIDEO_DRIVER=no-such-driver '" WQX_LAUNCHER_EXE "' --config-dir '" + config_dir +
                            "' >/dev/null 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "killed";
}

TEST(CleanupTest, StartRemovesTheCopyOnlyForItsOwnImage) {
    TempDir dir;
    const std::string image = dir / "game.AppImage";
    const std::string copy = dir / ".game.AppImage.update";
    test::write_text(image, "image");
    struct Case {
        std::string env;
        bool removed;
    };
    const Case cases[] = {
        {"APPIMAGE='" + image + "'", true},
        // Started by another program's image: its variables say so.
        {"APPIMAGE='" + image + "' APPDIR='" + dir.path() + "'", false},
        {"APPIMAGE='" + image + "' APPDIR=", false},
        {"-u APPIMAGE", false},
    };
    for (const Case& c : cases) {
        test::write_text(copy, "half a copy");
        EXPECT_EQ(start_launcher(c.env, dir.path()), "1") << c.env;
        EXPECT_EQ(!test::exists(copy), c.removed) << c.env;
        EXPECT_EQ(test::read_text(image), "image");
    }
}

}  // namespace
}  // namespace ferrolin
