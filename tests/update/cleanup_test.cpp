// What a start removes after an interrupted update: the hidden image copy
// beside the AppImage, and never one beside another program's image.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher_run.h"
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
        {"own image", {"-u", "APPDIR", own, no_video}, true},
        // Started by another program's image: its variables say so.
        {"another image", {own, "APPDIR=" + dir.path(), no_video}, false},
        {"empty APPDIR", {own, "APPDIR=", no_video}, false},
        {"no image", {"-u", "APPDIR", "-u", "APPIMAGE", no_video}, false},
    };
    for (const Case& c : cases) {
        test::write_text(copy, "half a copy");
        EXPECT_EQ(test::run_launcher({"--config-dir", dir.path()}, c.env).status, 1) << c.what;
        EXPECT_EQ(!test::exists(copy), c.removed) << c.what;
        EXPECT_EQ(test::read_text(image), "image");
    }
}

}  // namespace
}  // namespace ferrolin
