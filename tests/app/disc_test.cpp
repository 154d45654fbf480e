#include "app/disc.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/app.h"
#include "app/window.h"
#include "data/paths.h"
#include "data/sha.h"
#include "gui_driver.h"
#include "known_disc.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

using test::sha1_of;

using test::KnownDiscForTest;

const char* const kNoDialogProgram =
    "The file dialog is not available: no file dialog program was found (install zenity). Drag the .cue or .bin onto "
    "this window, or type its path above.";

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
    // A FIFO would hold the window until someone writes into it.
    const std::string fifo = dir / "fifo.cue";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    bool found = true;
    ASSERT_TRUE(test::ends_without_fifo_writer(fifo, [&] { found = cue_bin_path(fifo, bin, error); })) << "still reading";
    EXPECT_FALSE(found);
    EXPECT_EQ(error, "cannot read " + fifo + ": not a regular file");
    // A sheet is a few lines: one at the limit is read, a sparse one a byte
    // over is refused unread.
    test::write_text(dir / "limit.cue", test::padded_to("FILE \"big.bin\" BINARY\n", kCueSheetMost));
    EXPECT_TRUE(cue_bin_path(dir / "limit.cue", bin, error)) << error;
    EXPECT_EQ(bin, dir / "big.bin");
    ASSERT_TRUE(test::write_sparse(dir / "over.cue", kCueSheetMost + 1));
    EXPECT_FALSE(cue_bin_path(dir / "over.cue", bin, error));
    EXPECT_EQ(error, "cannot read " + (dir / "over.cue") + ": larger than 1 MiB");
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
    const std::pair<DiscStatus, const char*> texts[] = {
        {0, "not chosen yet"}, {1, "not found"}, {2, "not checked"}, {3, "checking..."},
        {4, "the USA disc (TKRV-40917), checked"}, {5, "?"}, {-1, "?"},
    };
    for (const auto& [status, text] : texts) EXPECT_EQ(disc_status_text(status), text) << status;
    TempDir dir;
    test::write_text(dir / "f", "12345");
    EXPECT_EQ(file_size(dir / "f"), 5);
    EXPECT_EQ(file_size(dir.path()), -1);
    EXPECT_EQ(file_size(dir / "missing"), -1);
}

// A file of that many zero bytes that takes no room, so big that a check of
// it is still reading when the test acts, however long the test is kept
// from running.
bool make_big_file(const std::string& path, long long size = 64LL * 1024 * 1024 * 1024) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = ftruncate(fileno(f), size) == 0;
    return fclose(f) == 0 && ok;
}

// While it lives, a new thread asks for a stack no system gives, so making
// one fails as it does when the system is out of threads or memory.
class ThreadsCannotStart {
public:
    ThreadsCannotStart() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size_t{1} << 50);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    ~ThreadsCannotStart() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

// A check's thread or a dialog's answer, however slow a loaded machine makes
// it, comes long before this bound.
constexpr Uint64 kThreadLimitMs = 60000;

int32_t wait_for(DiscCheck& check) {
    test::wait_until([&] { return check.done.load(); }, kThreadLimitMs);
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

    // A directory is not opened as an image.
    ASSERT_TRUE(make_dirs(dir / "folder.bin"));
    check.start(dir / "folder.bin");
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.error_text().rfind("cannot open " + (dir / "folder.bin") + ": ", 0), 0u) << check.error_text();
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
    ASSERT_TRUE(test::wait_until([&] { return check.done.load(); }, kThreadLimitMs));
    check.cancel_check();
    EXPECT_EQ(check.poll(), 4);

    // A big file: cancelled during the read, nothing is kept.
    const std::string big = dir / "big.bin";
    ASSERT_TRUE(make_big_file(big));
    check.start(big);
    ASSERT_TRUE(test::wait_until([&] { return check.bytes_done > 0 || check.done; }, kThreadLimitMs));
    check.cancel_check();
    EXPECT_EQ(check.state, 1);
    EXPECT_EQ(wait_for(check), 4);
    EXPECT_EQ(check.sha1_text(), "");
    EXPECT_EQ(check.error_text(), "");
    EXPECT_LT(check.bytes_done.load(), 64ULL * 1024 * 1024 * 1024);

    // Starting again while one runs shows only the second's outcome, any number of times.
    for (int i = 0; i < 5; ++i) {
        check.start(big);
        check.start(dir / "d.bin");
        EXPECT_EQ(wait_for(check), 2);
        EXPECT_EQ(check.sha1_text(), sha1_of(data));
    }
    check.start(big);  // the destructor cancels and joins this one
}

TEST(DiscCheckTest, ReadErrorKeepsNoDigest) {
    // Opens as a regular file, but reading its first bytes fails.
    const std::string mem = "/proc/self/mem";
    ASSERT_GE(file_size(mem), 0);
    DiscCheck check;
    check.start(mem);
    EXPECT_EQ(wait_for(check), 3);
    EXPECT_EQ(check.error_text().rfind("reading " + mem + ": ", 0), 0u) << check.error_text();
    EXPECT_GT(check.error_text().size(), ("reading " + mem + ": ").size()) << "no reason given";
    EXPECT_EQ(check.sha1_text(), "");
}

TEST(DiscCheckTest, ThreadThatCannotStartFailsAtOnce) {
    TempDir dir;
    const std::string data = "abc";
    KnownDiscForTest known(data);
    test::write_text(dir / "d.bin", data);
    DiscCheck check;
    {
        ThreadsCannotStart no_threads;
        check.start(dir / "d.bin");
    }
    EXPECT_EQ(check.state, 3);
    EXPECT_EQ(check.thread, nullptr);
    EXPECT_FALSE(check.done);
    EXPECT_EQ(check.error_text().rfind("cannot start the check: ", 0), 0u) << check.error_text();
    EXPECT_GT(check.error_text().size(), std::string("cannot start the check: ").size()) << "no reason given";
    EXPECT_EQ(check.poll(), 3);
    // Nothing is retried, but the next start works.
    check.start(dir / "d.bin");
    EXPECT_EQ(wait_for(check), 2);
    EXPECT_EQ(check.error_text(), "");
}

// ---- the page, on the real window ----

class DiscPageTest : public test::GuiTest {
protected:
    // A launcher built with a disc's record; a test's own record replaces it.
    KnownDiscForTest record{"a disc no test writes"};
    App& start(const TempDir& folder) {
        App& a = start_in(folder);
        a.frame();
        return a;
    }
    void settle() {
        // Bounded by time, not by a count of frames, which a loaded machine
        // makes slow.
        const Uint64 deadline = SDL_GetTicks() + 60000;
        while (app->disc_check.state == 1 && SDL_GetTicks() < deadline) {
            app->frame();
            SDL_Delay(2);
        }
        app->frame();
    }
    // Presses a button of the page as the keyboard's or the gamepad's activation does.
    void activate(const char* label) {
        const ImGuiID id = test::gui_item("page", {label});
        ASSERT_NE(id, 0u);
        ImGui::ActivateItemByID(id);
        frames(2);
    }
};

TEST_F(DiscPageTest, TypedPathIsCleanedCheckedAndStored) {
    TempDir discs;
    const std::string data(3000, 'z');
    KnownDiscForTest known(data);
    test::write_text(discs / "Quill moor.bin", data);
    test::write_text(discs / "Quill moor.cue", "FILE \"Quill moor.bin\" BINARY\n");
    App& a = start(dir);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(a.disc_status(), 0);
    std::string text = frame_text();
    EXPECT_NE(text.find("| Disc | not chosen yet |"), std::string::npos) << text;
    EXPECT_NE(text.find("| Status | not chosen yet |"), std::string::npos) << text;
    EXPECT_EQ(text.find("[ Check"), std::string::npos) << text;

    // Relative to the current folder, quoted, with blanks around.
    char* old = SDL_GetCurrentDirectory();
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(chdir(discs.path().c_str()), 0);
    type_into("page", {"##path"}, "  \"Quill moor.cue\" ");
    ASSERT_EQ(chdir(old), 0);
    SDL_free(old);
    EXPECT_STREQ(a.path_field, (discs / "Quill moor.cue").c_str());
    EXPECT_EQ(a.disc_check.path, discs / "Quill moor.cue");
    settle();
    EXPECT_EQ(a.disc_message, "This is the USA disc (TKRV-40917).");
    EXPECT_TRUE(a.disc_message_ok);
    EXPECT_EQ(a.disc_status(), 4);
    const Settings& s = a.settings->settings;
    EXPECT_EQ(s.disc.path, discs / "Quill moor.cue");
    EXPECT_EQ(s.disc.sha1, sha1_of(data));
    EXPECT_EQ(s.launcher.last_dir, discs.path());
    EXPECT_NE(test::read_text(dir / "settings.json").find(sha1_of(data)), std::string::npos);
    text = frame_text();
    EXPECT_NE(text.find("| Status | the USA disc (TKRV-40917), checked |"), std::string::npos) << text;
    EXPECT_NE(text.find("This is the USA disc (TKRV-40917)."), std::string::npos) << text;
    EXPECT_NE(text.find("[ Check again ]"), std::string::npos) << text;

    // A failed check of the stored disc withdraws its checked state. Same
    // size, other bytes: the page still takes it for checked until then.
    test::write_text(discs / "Quill moor.bin", std::string(data.size(), 'y'));
    EXPECT_EQ(a.disc_status(), 4);
    activate("Check again");
    EXPECT_EQ(a.disc_check.path, discs / "Quill moor.cue");
    settle();
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_EQ(a.disc_message.rfind((discs / "Quill moor.bin") + " is not the USA disc", 0), 0u) << a.disc_message;
    EXPECT_EQ(a.settings->settings.disc.sha1, "");
    EXPECT_EQ(a.disc_status(), 2);
    text = frame_text();
    EXPECT_NE(text.find("| Status | not checked |"), std::string::npos) << text;
    EXPECT_NE(text.find("[ Check ]"), std::string::npos) << text;

    // Put right again, and checked by the button of the unchecked state.
    test::write_text(discs / "Quill moor.bin", data);
    activate("Check");
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    EXPECT_EQ(a.settings->settings.disc.sha1, sha1_of(data));
}

TEST_F(DiscPageTest, UseThisPathTakesTheFieldAsItIs) {
    TempDir discs;
    const std::string data(64, 'u');
    KnownDiscForTest known(data);
    test::write_text(discs / "u.bin", data);
    App& a = start(dir);
    SDL_strlcpy(a.path_field, (discs / "u.bin").c_str(), sizeof a.path_field);
    activate("Use this path");
    EXPECT_EQ(a.disc_check.path, discs / "u.bin");
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    EXPECT_EQ(a.settings->settings.disc.path, discs / "u.bin");
}

TEST_F(DiscPageTest, RelativePathsBlanksAndMissingFiles) {
    TempDir discs;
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

    for (const char* blank : {"", "   \t", "\"\"", "''", " \r\n"}) {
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

// Every bad choice ends as a red message on the page; nothing is stored.
TEST_F(DiscPageTest, BadChoicesAreExplained) {
    TempDir discs;
    test::write_text(discs / "nofile.cue", "REM only a comment\n");
    test::write_text(discs / "gone.cue", "FILE \"gone.bin\" BINARY\n");
    test::write_text(discs / "names-a-folder.cue", "FILE folder BINARY\n");
    ASSERT_TRUE(make_dirs(discs / "folder"));
    ASSERT_TRUE(make_dirs(discs / "sheet.cue"));  // a .cue that cannot be read
    test::write_text(discs / "empty.bin", "");
    struct Case {
        std::string typed;
        std::string field;
        std::string message;  // its beginning
    } cases[] = {
        {discs / "nofile.cue", discs / "nofile.cue", (discs / "nofile.cue") + ": no FILE line (is it a .cue sheet?)"},
        {discs / "gone.cue", discs / "gone.cue", "Not found: " + (discs / "gone.bin")},
        {discs / "folder", discs / "folder", "Not a .cue or .bin file: " + (discs / "folder")},
        {discs / "names-a-folder.cue", discs / "names-a-folder.cue", "Not a .cue or .bin file: " + (discs / "folder")},
        {discs / "sheet.cue", discs / "sheet.cue", "cannot read " + (discs / "sheet.cue") + ": "},
        {discs / "empty.bin", discs / "empty.bin",
         (discs / "empty.bin") + " is not the USA disc (TKRV-40917): its SHA-1 is "
                                 "da39a3ee5e6b4b0d3255bfef95601890afd80709, expected "},
        {"/proc/self/mem", "/proc/self/mem", "reading /proc/self/mem: "},
        {" '/nowhere/x.bin'\t\n", "/nowhere/x.bin", "Not found: /nowhere/x.bin"},
    };
    App& a = start(dir);
    for (const Case& c : cases) {
        a.choose_disc(c.typed);
        settle();
        EXPECT_STREQ(a.path_field, c.field.c_str()) << c.typed;
        EXPECT_EQ(a.disc_message.rfind(c.message, 0), 0u) << c.typed << ": " << a.disc_message;
        EXPECT_FALSE(a.disc_message_ok) << c.typed;
        EXPECT_TRUE(shows_wrapped(a.disc_message.substr(0, 40))) << c.typed;
        EXPECT_EQ(a.settings->settings.disc.path, "") << c.typed;
        EXPECT_EQ(a.settings->settings.disc.sha1, "") << c.typed;
        EXPECT_EQ(a.disc_check.thread, nullptr) << c.typed;
    }
}

// A launcher built without the disc's record (as the run command builds it)
// says so before any check, and hashes nothing only to find no disc matches.
TEST_F(DiscPageTest, WithoutTheDiscsRecordNothingIsChecked) {
    const std::string sentence =
        "This launcher was built without the disc's record, so it cannot accept a disc (see Building for players in "
        "the README).";
    KnownDiscForTest none(KnownDiscForTest::no_record());
    TempDir discs;
    test::write_text(discs / "d.bin", "abc");
    test::write_text(discs / "d.cue", "FILE d.bin BINARY\n");
    App& a = start(dir);
    ASSERT_EQ(a.page, Disc);
    EXPECT_TRUE(shows_wrapped(sentence));
    for (const std::string& chosen : {discs / "d.bin", discs / "d.cue"}) {
        a.choose_disc(chosen);
        EXPECT_EQ(a.disc_check.state, 0) << chosen;
        EXPECT_EQ(a.disc_check.thread, nullptr) << chosen;
        EXPECT_EQ(a.disc_message, sentence);
        EXPECT_STREQ(a.path_field, chosen.c_str());
        const std::string text = frame_text();
        const size_t first = text.find("This launcher was built");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("This launcher was built", first + 1), std::string::npos) << "said twice:\n" << text;
    }
    // What is wrong with a choice is still said first.
    a.choose_disc(discs / "gone.bin");
    EXPECT_EQ(a.disc_message, "Not found: " + (discs / "gone.bin"));
}

// The pages ask for the disc's state every frame: its .cue sheet is read
// again only once it has changed.
TEST_F(DiscPageTest, TheSheetIsReadAgainOnlyWhenItChanges) {
    // Bytes this process has read from files and pipes so far.
    const auto bytes_read = [] {
        const std::string io = test::read_text("/proc/self/io");
        const size_t at = io.find("rchar: ");
        return at == std::string::npos ? -1LL : std::atoll(io.c_str() + at + 7);
    };
    if (bytes_read() < 0) GTEST_SKIP() << "no /proc/self/io here";
    const std::string disc = "the checked disc";
    KnownDiscForTest known(disc);
    test::write_text(dir / "d.bin", disc);
    const std::string sheet = test::padded_to("FILE d.bin BINARY\n", kCueSheetMost);
    test::write_text(dir / "d.cue", sheet);
    test::write_text(dir / "settings.json",
                     R"({"schema": 1, "disc": {"path": "d.cue", "sha1": ")" + sha1_of(disc) + R"("}})");
    App& a = start(dir);
    ASSERT_EQ(a.page, Play);
    const long long before = bytes_read();
    for (int32_t page : {Play, Disc}) {
        a.page = page;
        frames(20);
    }
    EXPECT_LT(bytes_read() - before, 4LL * int64_t(kCueSheetMost)) << "the sheet was read frame after frame";
    EXPECT_EQ(a.disc_status(), 4);
    // Another sheet of the same size, naming a .bin that is not there.
    std::string other = sheet;
    other.replace(0, 17, "FILE x.bin BINARY");
    test::write_text(dir / "d.cue", other);
    frames(1);
    EXPECT_EQ(a.disc_status(), 1);
    EXPECT_TRUE(shows("| Status | not found |"));
}

TEST_F(DiscPageTest, DroppedFileOpensTheDiscPage) {
    TempDir discs;
    test::write_text(discs / "d.bin", "abc");
    App& a = start(dir);
    a.page = Video;
    const std::string name = discs / "d.bin";
    drop(name);
    EXPECT_EQ(a.page, Disc);
    EXPECT_STREQ(a.path_field, name.c_str());
    settle();
    EXPECT_EQ(a.disc_check.state, 3);
    EXPECT_EQ(a.disc_message.rfind(name + " is not the USA disc (TKRV-40917): its SHA-1 is ", 0), 0u);
    EXPECT_EQ(a.settings->settings.disc.path, "");  // a failure stores nothing
}

TEST_F(DiscPageTest, DropWhileTheGameRunsIsIgnored) {
    TempDir discs;
    test::write_text(discs / "d.bin", "abc");
    App& a = start(dir);
    a.page = Video;
    const char* args[] = {"/bin/sleep", "30", nullptr};
    a.game.process = SDL_CreateProcess(args, false);
    ASSERT_NE(a.game.process, nullptr) << SDL_GetError();
    drop(discs / "d.bin");
    SDL_KillProcess(a.game.process, true);
    SDL_WaitProcess(a.game.process, true, nullptr);
    SDL_DestroyProcess(a.game.process);
    a.game.process = nullptr;
    EXPECT_EQ(a.page, Video);
    EXPECT_STREQ(a.path_field, "");
    EXPECT_EQ(a.disc_check.state, 0);
}

TEST_F(DiscPageTest, CheckingShowsProgressAndCancels) {
    TempDir discs;
    const std::string big = discs / "big.bin";
    ASSERT_TRUE(make_big_file(big));
    App& a = start(dir);
    a.choose_disc(big);
    EXPECT_EQ(a.disc_status(), 3);
    EXPECT_TRUE(a.busy());
    const std::string text = frame_text();
    EXPECT_NE(text.find("| Status | checking... |"), std::string::npos) << text;
    EXPECT_TRUE(test::holds_wrapped(text, "Checking " + big)) << text;
    EXPECT_NE(text.find("SHA-1 "), std::string::npos) << text;
    EXPECT_NE(text.find("[ Cancel ]"), std::string::npos) << text;
    for (const char* hidden : {"Choose a file...", "Use this path", "Or drag"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " drawn while checking";
    activate("Cancel");
    settle();
    EXPECT_EQ(a.disc_check.state, 4);
    EXPECT_EQ(a.disc_message, "Check cancelled.");
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_EQ(a.disc_check.thread, nullptr);
    EXPECT_TRUE(shows("Check cancelled."));
}

// Cancel, pressed by Enter or South, goes away with the check: the cursor
// moves on to the page's first item and stays shown there.
TEST_F(DiscPageTest, CancelByTheCursorLeavesItOnTheFirstItem) {
    TempDir discs;
    const std::string big = discs / "big.bin";
    ASSERT_TRUE(make_big_file(big));
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        App& a = start(dir);
        if (pad_alone) attach_pad();
        a.choose_disc(big);
        frames(2);
        ASSERT_TRUE(step_to(pad_alone, test::gui_item("page", {"Cancel"}), move_down));
        step(pad_alone, move_enter);
        settle();
        frames(2);
        EXPECT_EQ(a.disc_check.state, 4);
        EXPECT_TRUE(cursor_on_page());
        EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Choose a file..."}));
        pad.reset();
    }
}

// Cancelling and choosing again, or choosing while a check runs, never leaves
// a check thread behind, and only the last choice's outcome shows.
TEST_F(DiscPageTest, ChoosingAgainReplacesTheRunningCheck) {
    TempDir discs;
    const std::string data(777, 'r');
    KnownDiscForTest known(data);
    const std::string big = discs / "big.bin";
    ASSERT_TRUE(make_big_file(big));
    test::write_text(discs / "r.bin", data);
    App& a = start(dir);
    for (int i = 0; i < 4; ++i) {
        a.choose_disc(big);
        a.frame();
        activate("Cancel");
        settle();
        EXPECT_EQ(a.disc_message, "Check cancelled.");
        a.choose_disc(big);
        a.frame();
        a.choose_disc(discs / "r.bin");
        EXPECT_EQ(a.disc_check.path, discs / "r.bin");
        settle();
        EXPECT_EQ(a.disc_message, "This is the USA disc (TKRV-40917).");
        EXPECT_EQ(a.settings->settings.disc.path, discs / "r.bin");
        EXPECT_EQ(a.disc_check.thread, nullptr);
    }
    a.choose_disc(big);  // still running when the App goes: its destructor joins it
}

TEST_F(DiscPageTest, StoredUncheckedDiscIsCheckedAtStart) {
    const std::string data(100, 'k');
    KnownDiscForTest known(data);
    test::write_text(dir / "disc.bin", data);
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"\"}}");
    App& a = start(dir);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(a.disc_check.path, dir / "disc.bin");
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    EXPECT_EQ(a.settings->settings.disc.path, "disc.bin");  // the same file stays relative
    app.reset();
    App& again = start(dir);
    EXPECT_EQ(again.page, Play);
}

TEST_F(DiscPageTest, LongPathsFillTheFieldAsFarAsItGoes) {
    const std::string stored = "/" + std::string(1500, 's') + ".bin";
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"disc\": {\"path\": \"" + stored + "\"}}");
    App& a = start(dir);
    EXPECT_EQ(std::string(a.path_field), stored.substr(0, 1023));
    // The field shows what fits; the choice itself is the whole path.
    const std::string typed = "/" + std::string(1200, 't') + ".bin";
    a.choose_disc(typed);
    EXPECT_EQ(std::string(a.path_field), typed.substr(0, 1023));
    EXPECT_EQ(a.disc_message, "Not found: " + typed);
}

// A check whose thread cannot be made has failed before any frame polls it;
// the page still says why.
TEST_F(DiscPageTest, CheckThatCannotStartIsExplained) {
    TempDir discs;
    test::write_text(discs / "d.bin", "abc");
    App& a = start(dir);
    {
        ThreadsCannotStart no_threads;
        a.choose_disc(discs / "d.bin");
    }
    EXPECT_EQ(a.disc_check.state, 3);
    EXPECT_EQ(a.disc_message.rfind("cannot start the check: ", 0), 0u) << a.disc_message;
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_TRUE(shows("cannot start the check: "));
    EXPECT_EQ(a.settings->settings.disc.path, "");

    // The same at start, for a stored disc not checked yet.
    test::write_text(dir / "settings.json",
                     "{\"schema\": 1, \"disc\": {\"path\": \"" + (discs / "d.bin") + "\", \"sha1\": \"\"}}");
    app.reset();
    {
        ThreadsCannotStart no_threads;
        start_in(dir);
    }
    EXPECT_EQ(app->page, Disc);
    EXPECT_EQ(app->disc_check.state, 3);
    EXPECT_EQ(app->disc_message.rfind("cannot start the check: ", 0), 0u) << app->disc_message;
    EXPECT_TRUE(shows("cannot start the check: "));
}

// No dialog program at all: SDL answers at once, on the calling thread, which
// must not find the dialog's lock held. (Once SDL has found a dialog program
// in this process it keeps trying it, and answers the same way a moment later.)
TEST_F(DiscPageTest, UnavailableDialogSaysWhatElseToDo) {
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none");
    App& a = start(dir);
    activate("Choose a file...");
    SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    test::wait_until(
        [&] {
            a.frame();
            return !a.disc_message.empty();
        },
        kThreadLimitMs);
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        EXPECT_FALSE(a.dialog->dialog_open) << "the answer was not taken";
        EXPECT_FALSE(a.dialog->dialog_error.empty());
    }
    EXPECT_EQ(a.disc_message, kNoDialogProgram);
    EXPECT_FALSE(a.disc_message_ok);
    EXPECT_TRUE(shows_wrapped(a.disc_message));
}

// SDL's words for "no dialog program at all" name its hint and its drivers;
// the page says instead what a player can do. Other errors keep SDL's words.
TEST_F(DiscPageTest, DialogErrorsInThePlayersWords) {
    const std::string none = "no file dialog program was found (install zenity)";
    struct Case {
        const char* sdl;
        std::string shown;
    } cases[] = {
        {"File dialog driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER are 'zenity' and 'portal')",
         none},
        {"file dialog driver unsupported", none},
        {"SDL not built with dialog support", none},
        {"Could not run zenity: exit code 255", "Could not run zenity: exit code 255"},
        {"Failed to connect to DBus", "Failed to connect to DBus"},
        {"Failed to connect to DBus. ", "Failed to connect to DBus"},
    };
    App& a = start(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        {
            std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
            a.dialog->dialog_open = true;
        }
        // A dialog that could not be shown answers with no list; SDL's error says why.
        SDL_SetError("%s", c.sdl);
        on_file_dialog_result(new std::shared_ptr<FileDialogState>(a.dialog), nullptr, -1);
        a.frame();
        EXPECT_EQ(a.disc_message, "The file dialog is not available: " + c.shown +
                                      ". Drag the .cue or .bin onto this window, or type its path above.");
        EXPECT_FALSE(a.disc_message_ok);
        EXPECT_TRUE(shows_wrapped(a.disc_message));
    }
}

// What the dialog answers, as SDL hands it over; the App gives the callback a
// shared reference to the dialog's state.
void answer_dialog(const std::shared_ptr<FileDialogState>& state, const char* file) {
    const char* const files[] = {file, nullptr};
    on_file_dialog_result(new std::shared_ptr<FileDialogState>(state), files, 0);
}

TEST_F(DiscPageTest, PickedFileIsChosenAndTheButtonWaitsForTheAnswer) {
    TempDir discs;
    const std::string data(900, 'p');
    KnownDiscForTest known(data);
    test::write_text(discs / "p.bin", data);
    App& a = start(dir);
    // The button opens the dialog, which has no program to show it here.
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none");
    ASSERT_TRUE(click("page", {"Choose a file..."}));
    SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    test::wait_until(
        [&] {
            a.frame();
            return !a.disc_message.empty();
        },
        kThreadLimitMs);
    EXPECT_EQ(a.disc_message, kNoDialogProgram) << "the button did not open it";
    a.disc_message.clear();
    // While a dialog shows, its button is disabled.
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        a.dialog->dialog_open = true;
        a.dialog->dialog_done = false;
        a.dialog->dialog_error.clear();
    }
    ASSERT_TRUE(click("page", {"Choose a file..."}));
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        EXPECT_TRUE(a.dialog->dialog_open);
        EXPECT_FALSE(a.dialog->dialog_done) << "a second dialog was opened";
        EXPECT_EQ(a.dialog->dialog_error, "") << "a second dialog was opened";
    }
    // The answer is taken by the next frame, still under the dialog's lock,
    // and starts the check of the picked file.
    answer_dialog(a.dialog, (discs / "p.bin").c_str());
    a.frame();
    EXPECT_STREQ(a.path_field, (discs / "p.bin").c_str());
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        EXPECT_FALSE(a.dialog->dialog_open);
        EXPECT_FALSE(a.dialog->dialog_done);
    }
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    EXPECT_EQ(a.settings->settings.disc.path, discs / "p.bin");
    // Taken once: later frames do not choose it again.
    a.disc_message.clear();
    frames(2);
    EXPECT_EQ(a.disc_check.state, 2);
    EXPECT_EQ(a.disc_message, "");

    // A cancelled dialog (an empty list) closes and chooses nothing.
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        a.dialog->dialog_open = true;
    }
    answer_dialog(a.dialog, nullptr);
    frames(1);
    EXPECT_EQ(a.disc_message, "");
    std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
    EXPECT_FALSE(a.dialog->dialog_open);
}

// A stand-in for zenity, the dialog program SDL runs where no desktop portal
// answers: it notes its arguments and prints the file the test picks. SDL
// runs it on a thread of its own, so the answer comes as a real dialog's does.
class FakeZenity {
public:
    FakeZenity() {
        test::write_text(bin_ / "zenity",
                         "#!/bin/sh\n"
                         "[ \"$1\" = --version ] && exit 0\n"
                         "printf '%s\\n' \"$@\" > '" + (bin_ / "args.txt") + "'\n"
                         "[ -f '" + (bin_ / "slow") + "' ] && sleep 1\n"
                         "cat '" + (bin_ / "pick.txt") + "' 2>/dev/null\n"
                         "exit 0\n");
        chmod((bin_ / "zenity").c_str(), 0755);
        const char* path = getenv("PATH");
        saved_path_ = path ? path : "";
        // The program is looked up in the process's own PATH.
        setenv("PATH", (bin_.path() + ":" + saved_path_).c_str(), 1);
        SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "zenity");
    }
    ~FakeZenity() {
        setenv("PATH", saved_path_.c_str(), 1);
        SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    }
    void pick(const std::string& file) { test::write_text(bin_ / "pick.txt", file + "\n"); }
    void slow() { test::write_text(bin_ / "slow", ""); }
    std::string args() { return test::read_text(bin_ / "args.txt"); }

private:
    TempDir bin_;
    std::string saved_path_;
};

// The answer comes on the dialog's own thread whenever the program it runs
// is done, which on a loaded machine can take long: wait for the answer
// itself, with a bound far beyond any machine's delay, not for some frames.
// The frames of a click may already have taken it, and closed the dialog.
bool wait_for_answer(FileDialogState& state) {
    const Uint64 deadline = SDL_GetTicks() + 60000;
    while (SDL_GetTicks() < deadline) {
        {
            std::lock_guard<std::mutex> lock(state.dialog_mutex);
            if (state.dialog_done || !state.dialog_open) return true;
        }
        SDL_Delay(2);
    }
    return false;
}

TEST_F(DiscPageTest, DialogAnswersFromItsOwnThread) {
    TempDir discs;
    FakeZenity zenity;
    const std::string data(1234, 'f');
    KnownDiscForTest known(data);
    test::write_text(discs / "f.bin", data);
    zenity.pick(discs / "f.bin");
    App& a = start(dir);
    ASSERT_TRUE(click("page", {"Choose a file..."}));
    ASSERT_TRUE(wait_for_answer(*a.dialog)) << "the dialog never answered";
    a.frame();
    EXPECT_STREQ(a.path_field, (discs / "f.bin").c_str()) << a.disc_message;
    settle();
    EXPECT_EQ(a.disc_status(), 4);
    const std::string args = zenity.args();
    EXPECT_NE(args.find("--file-filter=Disc image (.cue, .bin) | *.cue *.bin\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--file-filter=All files | "), std::string::npos) << args;
    EXPECT_EQ(args.find("--multiple"), std::string::npos) << args;
    // The next dialog opens in the disc's folder.
    a.open_file_dialog();
    ASSERT_TRUE(wait_for_answer(*a.dialog)) << "the second dialog never answered";
    EXPECT_NE(zenity.args().find("--filename\n" + discs.path() + "\n"), std::string::npos) << zenity.args();
}

TEST_F(DiscPageTest, DialogStartsInTheLastFolderElseTheStoredDiscs) {
    FakeZenity zenity;
    ASSERT_TRUE(make_dirs(dir / "discs"));
    struct Case {
        const char* settings;
        std::string folder;  // empty: none given
    } cases[] = {
        {R"({"schema": 1, "disc": {"path": "discs/x.cue"}, "launcher": {"last_dir": "/some/where"}})", "/some/where"},
        {R"({"schema": 1, "disc": {"path": "discs/x.cue"}})", dir / "discs"},
        {R"({"schema": 1})", ""},
    };
    for (const Case& c : cases) {
        test::write_text(dir / "settings.json", c.settings);
        App& a = start(dir);
        a.open_file_dialog();
        ASSERT_TRUE(wait_for_answer(*a.dialog)) << c.settings;
        const std::string args = zenity.args();
        if (c.folder.empty())
            EXPECT_EQ(args.find("--filename"), std::string::npos) << c.settings << "\n" << args;
        else
            EXPECT_NE(args.find("--filename\n" + c.folder + "\n"), std::string::npos) << c.settings << "\n" << args;
    }
}

// The real dialog call where neither zenity nor a desktop portal can be had:
// no zenity on the PATH and the session bus nowhere.
class NoDialogProgramTest : public DiscPageTest {
protected:
    void SetUp() override {
        // SDL reaches the session bus from the address it finds at its start.
        if (const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS")) saved_bus_ = bus;
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere / "bus").c_str(), 1);
        DiscPageTest::SetUp();
    }
    void TearDown() override {
        DiscPageTest::TearDown();
        if (saved_bus_)
            setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus_->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    TempDir nowhere;

private:
    std::optional<std::string> saved_bus_;
};

TEST_F(NoDialogProgramTest, TheRealDialogSaysWhatToInstall) {
    App& a = start(dir);
    const char* path = getenv("PATH");
    const std::string saved_path = path ? path : "";
    setenv("PATH", nowhere.path().c_str(), 1);
    a.open_file_dialog();
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_TRUE(wait_for_answer(*a.dialog)) << "the dialog never answered";
    std::string sdl_error;
    {
        std::lock_guard<std::mutex> lock(a.dialog->dialog_mutex);
        sdl_error = a.dialog->dialog_error;
    }
    a.frame();
    // Once SDL has found a dialog program in this process it keeps trying
    // that one, whose failure is another error.
    if (sdl_error.rfind("File dialog driver unsupported", 0) != 0)
        GTEST_SKIP() << "SDL answered otherwise here: " << sdl_error;
    EXPECT_EQ(a.disc_message, kNoDialogProgram);
}

// The App does not wait for a dialog; one that answers after the App is gone
// finds the state it shares with it, and then lets go of it.
TEST_F(DiscPageTest, DialogAnsweringAfterTheAppIsGone) {
    FakeZenity zenity;
    zenity.slow();
    zenity.pick("/late/pick.cue");
    start(dir);
    std::weak_ptr<FileDialogState> state = app->dialog;
    app->open_file_dialog();
    app.reset();
    ASSERT_FALSE(state.expired()) << "the pending answer lost its state with the App";
    test::wait_until([&] { return state.expired(); }, kThreadLimitMs);
    EXPECT_TRUE(state.expired()) << "the late answer never came, or kept the state";
}

}  // namespace
}  // namespace ferrolin
