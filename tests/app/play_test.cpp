// One whole Play run on the real window, against small stand-in games.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app.h"
#include "app/window.h"
#include "data/paths.h"
#include "data/sha.h"
#include "test_util.h"
#include "window_fixture.h"

namespace ferrolin {
namespace {

using test::TempDir;

using test::sha1_of;

void write_script(const std::string& path, const std::string& body) {
    test::write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

class PlayTest : public test::WindowTest {
protected:
    void SetUp() override {
        saved = replace_known_discs({{"the USA disc (TKRV-40917)", "TKRV-40917", sha1_of(disc), "wqx_us.cue",
                                      "NTSC-U", disc.size()}});
        test::write_text(dir / "disc.bin", disc);
        test::write_text(dir / "settings.json", "{\"schema\": 1, \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" +
                                                    sha1_of(disc) + "\"}}");
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        replace_known_discs(saved);
    }
    App& start(const std::string& game) {
        AppOptions options;
        options.game = game;
        options.echo_game_output = false;
        return start_in(dir, options);
    }
    void run_until_ended() {
        for (int i = 0; i < 1000 && app->game.process; ++i) {
            app->frame();
            SDL_Delay(5);
        }
        app->frame();
    }

    const std::string disc = std::string(2048, 'p');
    std::vector<KnownDisc> saved;
    TempDir dir, bin;
};

TEST_F(PlayTest, FailedRunShowsItsSentenceLinesAndReport) {
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "pwd > started-in.txt\n"
                 "i=1; while [ $i -le 60 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                 "echo 'port: version 1.2.3'\n"
                 "printf 'boom\\n' > \"$PWD/crash.txt\"\n"
                 "echo \"port: crash report: $PWD/crash.txt\"\n"
                 "exit 1\n");
    App& a = start(bin / "wqx");
    EXPECT_EQ(a.page, Play);
    EXPECT_EQ(a.disc_status(), 4);
    a.frame();
    a.play();
    ASSERT_EQ(a.run_message, "");
    ASSERT_NE(a.game.process, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(a.busy());
    run_until_ended();
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(a.run_message, "The game stopped on a fatal error (status 1).");
    ASSERT_EQ(a.run_lines.size(), 40u);
    EXPECT_EQ(a.run_lines.front(), "line 23");
    EXPECT_EQ(a.run_lines.back(), "port: crash report: " + (dir / "crash.txt"));
    EXPECT_EQ(a.crash_path, dir / "crash.txt");
    EXPECT_EQ(a.crash_text, "boom\n");
    EXPECT_EQ(a.game_version, "1.2.3");
    // The game ran in the settings directory, with a settings.json to read.
    EXPECT_EQ(test::read_text(dir / "started-in.txt"), dir.path() + "\n");
    EXPECT_TRUE(is_file(dir / "logs/last-run.log"));

    // What the page shows of it.
    const std::string page = frame_text();
    for (const std::string& shown :
         {std::string("The game stopped on a fatal error (status 1)."), "Crash report: " + (dir / "crash.txt"),
          std::string("Its last lines (Copy takes the report too):"), std::string("line 23"),
          std::string("Open folder")})
        EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
    EXPECT_EQ(page.find("line 20\n"), std::string::npos);
    EXPECT_EQ(page.find("boom"), std::string::npos);  // the report travels only in Copy

    const std::string report = a.report_text();
    EXPECT_NE(report.find("game: " + (bin / "wqx") + " (version 1.2.3)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("result: The game stopped on a fatal error (status 1).\n"), std::string::npos);
    EXPECT_NE(report.find("\n--- crash report: " + (dir / "crash.txt") + " ---\nboom\n"), std::string::npos);
    EXPECT_NE(report.find("\n--- the last lines of the game's output ---\nline 23\n"), std::string::npos);
    EXPECT_NE(report.find("(the whole output: " + (dir / "logs/last-run.log") + ")\n"), std::string::npos);
    EXPECT_EQ(report.rfind("wqx-launcher 0.2.0 (", 0), 0u);

    // A second run rotates the log; a clean end shows no last-run block.
    write_script(bin / "wqx", "echo fine\nexit 0\n");
    a.page = Video;
    a.play();
    run_until_ended();
    EXPECT_EQ(a.run_message, "");
    EXPECT_EQ(a.page, Video);
    EXPECT_TRUE(is_file(dir / "logs/last-run.1.log"));
    EXPECT_EQ(test::read_text(dir / "logs/last-run.log"), "fine\n");
}

TEST_F(PlayTest, RefusalsBeforeTheStart) {
    struct Case {
        const char* probe;  // the stand-in's answer to --print-settings
        std::string message;
    } cases[] = {
        {"echo 'video.scale: bad' ; exit 64", "The game does not accept the settings file:\nvideo.scale: bad"},
        {"echo 'usage: wqx [--fullscreen]'; exit 64",
         "This game build is too old for the launcher: it has no --config. Rebuild it from the current source "
         "(cmake --build build/port-sdl)."},
        {"exit 3",
         "The game could not be run: the settings check (--print-settings) stopped at an unimplemented part of the "
         "port (status 3)"},
    };
    for (const Case& c : cases) {
        write_script(bin / "wqx", std::string("for a in \"$@\"; do [ \"$a\" = --print-settings ] && { ") + c.probe +
                                      "; }; done\nexit 0\n");
        App& a = start(bin / "wqx");
        a.play();
        EXPECT_EQ(a.run_message, c.message);
        EXPECT_EQ(a.game.process, nullptr);
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        a.frame();
        app.reset();
    }
    App& none = start(bin / "no-such-game");
    EXPECT_EQ(none.game_path, "");
    none.play();
    EXPECT_EQ(none.run_message, "The game was not found.");
    const std::string page = frame_text();
    EXPECT_NE(page.find("The game's executable (wqx) was not found. Put it beside the launcher, or start the launcher "
                        "with --game PATH (or $WQX_GAME). Looked at:"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(bin / "no-such-game"), std::string::npos);
}

}  // namespace
}  // namespace ferrolin
