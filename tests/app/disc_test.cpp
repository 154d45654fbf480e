#include "app/disc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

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

// The real dump's digest is a build constant no test can produce, so the
// tests put a disc of their own in the table.
class KnownDiscForTest {
public:
    KnownDiscForTest(const std::string& data)
        : saved_(replace_known_discs({{"the USA disc (TKRV-40917)", "TKRV-40917", sha1_of(data), "wqx_us.cue",
                                       "NTSC-U", data.size()}})) {}
    ~KnownDiscForTest() { replace_known_discs(saved_); }

private:
    std::vector<KnownDisc> saved_;
};

TEST(CueSheet, FileLines) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;  // null: the file is not written
        bool ok;
        std::string result;  // the .bin, or the error
    } cases[] = {
        {"a.bin", nullptr, true, dir / "a.bin"},
        {"disc", nullptr, true, dir / "disc"},
        {"cue", nullptr, true, dir / "cue"},
        {"x.CUE", "FILE \"x.bin\" BINARY\n", true, dir / "x.bin"},
        {"rem.cue", "REM FILE comment\r\nFILE \"Quill moor.bin\" BINARY\r\n", true, dir / "Quill moor.bin"},
        {"tab.cue", "  FILE\tplain.bin BINARY\n", true, dir / "plain.bin"},
        {"two.cue", "FILE \"one.bin\" BINARY\nFILE \"two.bin\" BINARY\n", true, dir / "one.bin"},
        {"abs.cue", "FILE \"/elsewhere/d.bin\" BINARY\n", true, "/elsewhere/d.bin"},
        {"sub.cue", "FILE sub/disc.bin BINARY\n", true, dir / "sub/disc.bin"},
        {"cr.cue", "TRACK 01\rFILE cr.bin BINARY", true, dir / "cr.bin"},
        {"lower.cue", "file \"x.bin\" BINARY\nFile y.bin\n", false, (dir / "lower.cue") + ": no FILE line (is it a .cue sheet?)"},
        {"empty.cue", "", false, (dir / "empty.cue") + ": no FILE line (is it a .cue sheet?)"},
        {"bare.cue", "FILE\nFILE \n", false, (dir / "bare.cue") + ": cannot read its FILE line"},
        {"open.cue", "FILE \"never closed BINARY\n", false, (dir / "open.cue") + ": cannot read its FILE line"},
        {"quotes.cue", "FILE \"\" BINARY\n", false, (dir / "quotes.cue") + ": cannot read its FILE line"},
    };
    for (const Case& c : cases) {
        if (c.text) test::write_text(dir / c.name, c.text);
        std::string bin = "untouched", error = "untouched";
        EXPECT_EQ(cue_bin_path(dir / c.name, bin, error), c.ok) << c.name;
        EXPECT_EQ(c.ok ? bin : error, c.result) << c.name;
        EXPECT_EQ(c.ok ? error : bin, "untouched") << c.name;
    }
    std::string bin, error;
    EXPECT_FALSE(cue_bin_path(dir / "missing.cue", bin, error));
    EXPECT_EQ(error.rfind("cannot read " + (dir / "missing.cue") + ": ", 0), 0u) << error;
}

TEST(DiscRecord, MatchesDigestAndSize) {
    KnownDiscForTest known("disc bytes");
    const std::string sha = sha1_of("disc bytes");
    EXPECT_TRUE(disc_record_matches(sha, 10));
    EXPECT_FALSE(disc_record_matches(sha, 9));
    EXPECT_FALSE(disc_record_matches(sha, 11));
    std::string upper = sha;
    for (char& ch : upper) ch = static_cast<char>(toupper(ch));
    EXPECT_FALSE(disc_record_matches(upper, 10));
    EXPECT_STREQ(known_disc_label(sha), "the USA disc (TKRV-40917)");
    EXPECT_EQ(known_disc_label(upper), nullptr);
    EXPECT_EQ(disc_status_text(4), "the USA disc (TKRV-40917), checked");
    EXPECT_EQ(disc_status_text(0), "not chosen yet");
    EXPECT_EQ(disc_status_text(5), "?");
    TempDir dir;
    test::write_text(dir / "f", "12345");
    EXPECT_EQ(file_size(dir / "f"), 5);
    EXPECT_EQ(file_size(dir.path()), -1);
    EXPECT_EQ(file_size(dir / "missing"), -1);
}

int32_t wait_for(DiscCheck& check) {
    for (int i = 0; i < 2000 && !check.done; ++i) SDL_Delay(5);
    return check.poll();
}

TEST(DiscCheckTest, MatchAndMismatch) {
    TempDir dir;
    const std::string good = std::string(5 * 1024 * 1024 + 17, 'q');  // more than one 4 MiB block
    KnownDiscForTest known(good);
    test::write_text(dir / "good.bin", good);
    test::write_text(dir / "good.cue", "FILE \"good.bin\" BINARY\n");
    DiscCheck check;
    EXPECT_EQ(check.progress(), 0.0f);
    check.start(dir / "good.cue");
    EXPECT_EQ(check.state, 1);
    EXPECT_EQ(wait_for(check), 2);
    EXPECT_EQ(check.sha1_text(), sha1_of(good));
    EXPECT_EQ(check.error_text(), "");
    EXPECT_FLOAT_EQ(check.progress(), 1.0f);

    test::write_text(dir / "bad.bin", "not it");
    check.start(dir / "bad.bin");
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.sha1_text(), sha1_of("not it"));
    EXPECT_EQ(check.error_text(), (dir / "bad.bin") + " is not the USA disc (TKRV-40917): its SHA-1 is " +
                                      sha1_of("not it") + ", expected " + sha1_of(good) +
                                      " (a Redump dump, as one .bin with its .cue)");

    test::write_text(dir / "empty.bin", "");
    check.start(dir / "empty.bin");
    EXPECT_EQ(check.bytes_total, 1u);
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.sha1_text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(check.progress(), 0.0f);
}

TEST(DiscCheckTest, Failures) {
    TempDir dir;
    DiscCheck check;
    check.start(dir / "missing.bin");
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.error_text().rfind("cannot open " + (dir / "missing.bin") + ": ", 0), 0u) << check.error_text();
    EXPECT_EQ(check.sha1_text(), "");

    test::write_text(dir / "nofile.cue", "REM nothing\n");
    check.start(dir / "nofile.cue");
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.error_text(), (dir / "nofile.cue") + ": no FILE line (is it a .cue sheet?)");

    // A directory opens but cannot be read.
    ASSERT_TRUE(make_dirs(dir / "folder.bin"));
    check.start(dir / "folder.bin");
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_FALSE(check.error_text().empty());
    EXPECT_EQ(check.sha1_text(), "");
}

TEST(DiscCheckTest, CancelWinsAndRestartJoins) {
    TempDir dir;
    const std::string data(1024, 'd');
    KnownDiscForTest known(data);
    test::write_text(dir / "d.bin", data);
    DiscCheck check;
    // The result is in, but the cancel came before the poll.
    check.start(dir / "d.bin");
    for (int i = 0; i < 2000 && !check.done; ++i) SDL_Delay(5);
    check.cancel_check();
    EXPECT_EQ(check.poll(), 4);

    // A big file: cancelled during the read, nothing is kept.
    const std::string big = dir / "big.bin";
    {
        FILE* f = fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), 512LL * 1024 * 1024), 0);
        fclose(f);
    }
    check.start(big);
    while (check.bytes_done == 0 && !check.done) SDL_Delay(1);
    check.cancel_check();
    EXPECT_EQ(check.state, 1);
    EXPECT_EQ(wait_for(check), 4);
    EXPECT_EQ(check.sha1_text(), "");
    EXPECT_EQ(check.error_text(), "");
    EXPECT_LT(check.bytes_done.load(), 512ULL * 1024 * 1024);

    // Starting again while one runs shows only the second's outcome, any number of times.
    for (int i = 0; i < 5; ++i) {
        check.start(big);
        check.start(dir / "d.bin");
        EXPECT_EQ(wait_for(check), 2);
        EXPECT_EQ(check.sha1_text(), sha1_of(data));
    }
    check.start(big);  // the destructor cancels and joins this one
}

// ---- the page, on the real window ----

class DiscPageTest : public test::WindowTest {
protected:
    App& start(const TempDir& dir) { return start_in(dir); }
    void settle() {
        for (int i = 0; i < 2000 && app->disc_check.state == 1; ++i) {
            app->frame();
            SDL_Delay(2);
        }
        app->frame();
    }
};

TEST_F(DiscPageTest, TypedPathIsCleanedCheckedAndStored) {
    TempDir dir, discs;
    const std::string data(3000, 'z');
    KnownDiscForTest known(data);
    test::write_text(discs / "Quill moor.bin", data);
    test::write_text(discs / "Quill moor.cue", "FILE \"Quill moor.bin\" BINARY\n");
    App& a = start(dir);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(a.disc_status(), 0);

    a.choose_disc("  \"" + (discs / "Quill moor.cue") + "\" \n");
    EXPECT_STREQ(a.path_field, (discs / "Quill moor.cue").c_str());
    settle();
    EXPECT_EQ(a.disc_message, "This is the USA disc (TKRV-40917).");
    EXPECT_TRUE(a.disc_message_ok);
    EXPECT_EQ(a.disc_status(), 4);
    const Settings& s = a.settings->settings;
    EXPECT_EQ(s.disc.path, discs / "Quill moor.cue");
    EXPECT_EQ(s.disc.sha1, sha1_of(data));
    EXPECT_EQ(s.launcher.last_dir, discs.path());
    EXPECT_NE(test::read_text(dir / "settings.json").find(sha1_of(data)), std::string::npos);

    // A failed check of the stored disc withdraws its checked state.
    test::write_text(discs / "Quill moor.bin", data + "!");
    a.choose_disc(discs / "Quill moor.cue");
    settle();
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_EQ(a.settings->settings.disc.sha1, "");
    EXPECT_EQ(a.disc_status(), 2);
}

TEST_F(DiscPageTest, RelativePathsBlanksAndMissingFiles) {
    TempDir dir, discs;
    App& a = start(dir);
    char* old = SDL_GetCurrentDirectory();
    ASSERT_EQ(chdir(discs.path().c_str()), 0);
    test::write_text(discs / "x.cue", "FILE \"gone.bin\" BINARY\n");
    a.choose_disc("x.cue\n");
    EXPECT_STREQ(a.path_field, (discs / "x.cue").c_str());
    EXPECT_EQ(a.disc_message, "Not found: " + (discs / "gone.bin"));
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_EQ(a.disc_check.state, 0);
    ASSERT_EQ(chdir(old), 0);
    SDL_free(old);

    for (const char* blank : {"", "   \t", "\"\"", "''"}) {
        a.choose_disc(blank);
        EXPECT_STREQ(a.path_field, (discs / "x.cue").c_str()) << blank;
        EXPECT_EQ(a.disc_message, "Not found: " + (discs / "gone.bin")) << blank;
    }
    // Mixed quotes are not unquoted.
    a.choose_disc("\"/a.bin'");
    const std::string field = a.path_field;
    EXPECT_EQ(field.substr(field.size() - 9), "/\"/a.bin'") << field;  // kept, and taken as relative
    EXPECT_EQ(a.settings->settings.disc.path, "");
}

TEST_F(DiscPageTest, DroppedFileOpensTheDiscPage) {
    TempDir dir, discs;
    test::write_text(discs / "d.bin", "abc");
    App& a = start(dir);
    a.page = Video;
    SDL_Event drop{};
    drop.type = SDL_EVENT_DROP_FILE;
    std::string name = discs / "d.bin";
    drop.drop.data = name.c_str();
    a.handle_event(drop);
    EXPECT_EQ(a.page, Disc);
    EXPECT_STREQ(a.path_field, name.c_str());
    settle();
    EXPECT_EQ(a.disc_check.state, 3);
    EXPECT_EQ(a.disc_message.rfind(name + " is not the USA disc (TKRV-40917): its SHA-1 is ", 0), 0u);
    EXPECT_EQ(a.settings->settings.disc.path, "");  // a failure stores nothing
}

TEST_F(DiscPageTest, CancelShowsItsMessage) {
    TempDir dir, discs;
    const std::string big = discs / "big.bin";
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), 512LL * 1024 * 1024), 0);
    fclose(f);
    App& a = start(dir);
    a.choose_disc(big);
    EXPECT_EQ(a.disc_status(), 3);
    EXPECT_TRUE(a.busy());
    a.frame();
    a.disc_check.cancel_check();
    settle();
    EXPECT_EQ(a.disc_message, "Check cancelled.");
    EXPECT_FALSE(a.disc_message_ok);
}

TEST_F(DiscPageTest, StoredUncheckedDiscIsCheckedAtStart) {
    TempDir dir;
    const std::string data(100, 'k');
    KnownDiscForTest known(data);
    test::write_text(dir / "disc.bin", data);
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"\"}}");
    App& a = start(dir);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(a.disc_check.state, 1);
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    EXPECT_EQ(a.settings->settings.disc.path, "disc.bin");  // the same file stays relative
    app.reset();
    App& again = start(dir);
    EXPECT_EQ(again.page, Play);
}

TEST_F(DiscPageTest, UnavailableDialogSaysWhatElseToDo) {
    TempDir dir;
    App& a = start(dir);
    a.open_file_dialog();
    for (int i = 0; i < 200; ++i) {
        a.frame();
        std::lock_guard<std::mutex> lock(a.dialog->mutex);
        if (!a.dialog->open) break;
    }
    ASSERT_FALSE(a.dialog->open) << "the dialog neither answered nor failed";
    if (a.disc_message.empty()) GTEST_SKIP() << "a real file dialog answered on this machine";
    EXPECT_EQ(a.disc_message.rfind("The file dialog is not available (", 0), 0u) << a.disc_message;
    EXPECT_NE(a.disc_message.find("). Drag the .cue or .bin onto this window, or type its path."), std::string::npos);
}

}  // namespace
}  // namespace ferrolin
