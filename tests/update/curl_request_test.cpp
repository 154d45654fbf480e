// Background curl runs and downloads: polling, cancelling, stopping, and the
// file a download leaves behind.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_server.h"
#include "sync_trace/traced_child.h"
#include "test_util.h"
#include "update/curl_request.h"

namespace ferrolin {
namespace {

using test::HttpReply;
using test::HttpServer;
using test::SdlEnv;
using test::TempDir;
using test::wait_until;

// Polls every few milliseconds until the run is no longer running.
template <typename Run>
int32_t poll_until_finished(Run& run) {
    wait_until([&] { return run.poll() != 1; });
    return run.poll();
}

// The shell lines that find the "-o" file in the arguments.
const std::string kFindOutput = "out=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n";

// How many threads of this process carry the name.
int threads_named(const std::string& name) {
    struct Search {
        std::string comm;
        int count = 0;
    } search{name + "\n"};
    SDL_EnumerateDirectory(
        "/proc/self/task",
        [](void* data, const char* dir, const char* task) {
            Search* s = static_cast<Search*>(data);
            if (test::read_text(std::string(dir) + task + "/comm") == s->comm) ++s->count;
            return SDL_ENUM_CONTINUE;
        },
        &search);
    return search.count;
}

// Running, and not a zombie: the state letter /proc gives after the name.
// The request's curl while one runs, else 0.
pid_t curl_pid(CurlRequest& request) {
    std::lock_guard<std::mutex> lock(request.mutex);
    if (!request.process) return 0;
    return static_cast<pid_t>(
        SDL_GetNumberProperty(SDL_GetProcessProperties(request.process), SDL_PROP_PROCESS_PID_NUMBER, 0));
}

TEST(CurlRequest, NeverStarted) {
    CurlRequest request;
    EXPECT_EQ(request.poll(), 0);
    request.cancel();
    EXPECT_EQ(request.poll(), 0);
    request.stop();
    EXPECT_EQ(request.poll(), 0) << "an idle request stays idle";
    CurlDownload download;
    EXPECT_EQ(download.poll(), 0);
    EXPECT_EQ(download.bytes_done(), 0);
    EXPECT_EQ(download.progress(), 0.0f);
}

class CurlBackground : public ::testing::Test {
protected:
    SdlEnv env_{"WQX_LAUNCHER_FAKE_CURL", std::nullopt};
    HttpServer server_;
    TempDir dir_;
};

TEST_F(CurlBackground, GetRunsOnItsOwnThread) {
    server_.route("/latest", {200, "{\"tag_name\":\"v1.0.0\"}"});
    CurlRequest request;
    request.start_get(server_.url("/latest"), {"Accept: application/vnd.github+json"});
    EXPECT_EQ(request.state, 1);
    EXPECT_NE(request.thread, nullptr);
    ASSERT_EQ(poll_until_finished(request), 2);
    EXPECT_EQ(request.thread, nullptr);
    EXPECT_EQ(request.result.kind, 0) << request.result.message;
    EXPECT_EQ(request.result.body, "{\"tag_name\":\"v1.0.0\"}");
    EXPECT_EQ(request.poll(), 2);

    // The same request runs again with a fresh result.
    request.start_get(server_.url("/gone"), {});
    ASSERT_EQ(poll_until_finished(request), 2);
    EXPECT_EQ(request.result.kind, 2);
    EXPECT_EQ(request.result.http_status, 404);
    EXPECT_EQ(request.result.body, "");
}

TEST_F(CurlBackground, DownloadsAndTheirSizeCheck) {
    const std::string package(300000, 'p');
    server_.route("/package", {200, package});
    server_.route("/short", {200, std::string(999, 's')});
    server_.route("/cut", {200, std::string(500, 'c'), 1000});
    server_.route("/huge", {200, std::string(1000 + 1048576 + 1, 'h')});
    struct Case {
        const char* name;
        const char* route;
        int64_t expected;
        int kind;
        std::string message;  // a prefix
        bool kept;
    };
    const std::vector<Case> cases = {
        {"right size", "/package", 300000, 0, "", true},
        {"no size given", "/package", 0, 0, "", true},
        {"negative size is none", "/package", -7, 0, "", true},
        {"one byte short", "/short", 1000, 2, "the download has 999 bytes, not 1000", false},
        {"longer than announced", "/package", 299999, 2, "the download has 300000 bytes, not 299999", false},
        {"connection lost midway", "/cut", 1000, 2, "curl: (18) ", false},
        {"far past the limit", "/huge", 1000, 2, "curl: (63) ", false},
        {"not found", "/nothing", 1000, 2, "curl: (22) The requested URL returned error: 404", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ / "wqx-update.AppImage";
        CurlDownload download;
        download.start(server_.url(c.route), path, c.expected);
        EXPECT_EQ(download.expected_size, c.expected < 0 ? 0 : c.expected);
        ASSERT_EQ(poll_until_finished(download), 2);
        const CurlResult& r = download.request.result;
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_EQ(test::exists(path), c.kept);
        if (c.kept) {
            EXPECT_EQ(test::read_text(path), package);
        }
        // A second poll does not judge the file again.
        EXPECT_EQ(download.poll(), 2);
        EXPECT_EQ(download.request.result.kind, c.kind);
    }
}

TEST_F(CurlBackground, ALeftoverCannotPassForTheDownload) {
    const std::string path = dir_ / "package";
    for (const int64_t size : {0, 17}) {
        SCOPED_TRACE(size);
        test::write_text(path, "an older download");
        // Reports success without writing anything.
        SdlEnv fake("WQX_LAUNCHER_FAKE_CURL",
                    test::write_script(dir_ / "fake", "printf '\\n@ferrolin-http-code 200\\n'\n"));
        CurlDownload download;
        download.start("https://h/p", path, size);
        ASSERT_EQ(poll_until_finished(download), 2);
        EXPECT_EQ(download.request.result.kind, 2);
        EXPECT_EQ(download.request.result.message,
                  size == 0 ? std::string("the download is empty") : "the download has 0 bytes, not 17");
        EXPECT_FALSE(test::exists(path));
    }
}

// Whatever lies at the download's name before it starts: a leftover of no
// launcher's is replaced (a link as itself, its target untouched), a file
// that another launcher holds is neither written nor removed, and a name that
// cannot be had fails before curl runs.
TEST_F(CurlBackground, WhatLiesAtTheNameBeforeTheStart) {
    const std::string package(5000, 'p');
    server_.route("/package", {200, package});
    const std::string players = dir_ / "players.sav";
    test::write_text(players, "the player's");
    struct Case {
        const char* what;
        std::string path;
        std::function<void(const std::string&)> arrange;
        bool held;             // another launcher holds the file
        std::string message;   // "" for a download that succeeds
    };
    const std::string path = dir_ / "wqx-update.zip";
    const Case cases[] = {
        {"nothing", path, [](const std::string&) {}, false, ""},
        {"a leftover", path, [](const std::string& p) { test::write_text(p, "an older download"); }, false, ""},
        {"a link to the player's file", path,
         [&](const std::string& p) { ASSERT_EQ(symlink(players.c_str(), p.c_str()), 0); }, false, ""},
        {"a dangling link", path, [](const std::string& p) { ASSERT_EQ(symlink("nowhere", p.c_str()), 0); }, false,
         ""},
        {"a FIFO", path, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false, ""},
        {"an empty folder", path, [](const std::string& p) { ASSERT_TRUE(SDL_CreateDirectory(p.c_str())); }, false,
         ""},
        {"a socket", path, [](const std::string& p) { ASSERT_TRUE(test::make_socket(p)); }, false, ""},
        // A backup's hard link: its other name keeps its bytes.
        {"a hard link to the player's file", path,
         [&](const std::string& p) { ASSERT_EQ(link(players.c_str(), p.c_str()), 0); }, false, ""},
        {"another launcher's download", path, [](const std::string& p) { test::write_text(p, "its part"); }, true,
         "another launcher is downloading an update to " + path},
        {"another launcher's download, with a backup's hard link", path,
         [&](const std::string& p) {
             test::write_text(dir_ / "backup", "its part");
             ASSERT_EQ(link((dir_ / "backup").c_str(), p.c_str()), 0);
         },
         true, "another launcher is downloading an update to " + path},
        {"a folder that is not there", dir_ / "missing/wqx-update.zip", [](const std::string&) {}, false,
         "cannot create " + dir_ / "missing/wqx-update.zip" + ": No such file or directory"},
    };
    // One download for the table, as one session's "Update now"s are: each
    // start gets its full tries again.
    CurlDownload download;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(c.path);
        DownloadLock other;
        if (c.held) {
            ASSERT_TRUE(other.take(c.path));
        }
        // Read only where the download must fail: a FIFO is not read.
        const std::string before = c.message.empty() ? "" : test::read_text(c.path);
        const size_t requests = server_.requests().size();
        int waits = 0;
        download.lock_refused = [&](int) { ++waits; };
        download.start(server_.url("/package"), c.path, static_cast<int64_t>(package.size()));
        ASSERT_EQ(poll_until_finished(download), 2);
        const CurlResult& r = download.request.result;
        EXPECT_EQ(test::read_text(players), "the player's");
        if (c.message.empty()) {
            EXPECT_EQ(r.kind, 0) << r.message;
            // Only a file is read: a FIFO left at the name would hold the
            // read up until a writer came.
            struct stat named;
            const bool file = lstat(c.path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
            EXPECT_TRUE(file) << "no file at the name";
            if (file) {
                EXPECT_EQ(test::read_text(c.path), package);
            }
            EXPECT_TRUE(download.lock.held());
        } else {
            EXPECT_EQ(r.kind, 2);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(server_.requests().size(), requests) << "curl ran";
            EXPECT_EQ(test::read_text(c.path), before);
            EXPECT_EQ(test::exists(c.path), c.held);
        }
        // Clearing the name of what is no download costs no try.
        EXPECT_EQ(waits, c.held ? DownloadLock::kTries - 1 : 0);
        download.discard();
        SDL_RemovePath(c.path.c_str());
    }
}

// Root opens any file and writes in any folder, so what a player without it
// meets at the name is tried by an unprivileged child: a file it may not open
// is kept and the download fails with why, a folder it may not write fails
// with that and not with the missing file, and a link it may not remove fails
// with the removal's reason, not the open's. Nothing in the folder changes,
// and curl does not run.
TEST_F(CurlBackground, WhatThePlayerMayNotChangeAtTheName) {
    const std::string package = "a release package";
    server_.route("/package", {200, package});
    // Another user's file when the tests run as root, else the player's own
    // that it may only read.
    const mode_t unopenable = geteuid() == 0 ? 0600 : 0400;
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const std::string& players)> arrange;
        mode_t folder_mode;
        std::string reason;
    };
    const Case cases[] = {
        {"a file the player may not open",
         [&](const std::string& p, const std::string&) {
             test::write_text(p, "another user's");
             ASSERT_EQ(chmod(p.c_str(), unopenable), 0);
         },
         0755, "Permission denied"},
        {"a folder the player may not write", [](const std::string&, const std::string&) {}, 0555,
         "Permission denied"},
        {"a link the player may not remove",
         [](const std::string& p, const std::string& players) { ASSERT_EQ(symlink(players.c_str(), p.c_str()), 0); },
         0555, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const std::string folder = home / "downloads", path = folder + "/wqx-update.zip";
        const std::string players = home / "players.sav";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        test::write_text(players, "the player's");
        ASSERT_TRUE(test::give_to_nobody(home.path()));
        c.arrange(path, players);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const auto before = test::tree_snapshot(home.path());
        const size_t requests = server_.requests().size();
        const std::string url = server_.url("/package");
        const std::string message = test::unprivileged_child_report([&] {
            CurlDownload download;
            download.start(url, path, static_cast<int64_t>(package.size()));
            poll_until_finished(download);
            return download.request.result.message;
        });
        EXPECT_EQ(test::tree_snapshot(home.path()), before);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(message, "cannot create " + path + ": " + c.reason);
        EXPECT_EQ(server_.requests().size(), requests) << "curl ran";
    }
}

// The lock is held on the file curl writes. One that another put at the name
// between the open and the lock (as a start's clean-up that removes a stale
// download, and another launcher that starts one, would) is opened again and
// locked, not removed; one moved away meanwhile keeps its bytes. What the
// disk refuses fails at once with its reason, and a name that never holds
// still is given up; either way curl does not run and nothing is written.
TEST_F(CurlBackground, WhatTheDiskDoesAroundTheLock) {
    const std::string package(5000, 'p');
    server_.route("/package", {200, package});
    const std::string path = dir_ / "wqx-update.zip";
    const std::string fresh = dir_ / "fresh", moved = dir_ / "moved", backup = dir_ / "backup";
    const auto stale = [&] { test::write_text(path, "a stale download"); };
    const auto backup_at_the_name = [&] {
        test::write_text(backup, "the backup's");
        ASSERT_EQ(link(backup.c_str(), path.c_str()), 0);
    };
    // The file put at the name, watched from here.
    struct stat put;
    const auto still_at_the_name = [&] {
        struct stat named;
        ASSERT_EQ(lstat(path.c_str(), &named), 0);
        EXPECT_EQ(put.st_ino, named.st_ino) << "the file put at the name was removed";
    };
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::function<void()> arrange, check;
        std::string message;  // "" for a download that succeeds
    };
    const Case cases[] = {
        {"replaced", {"WQX_SYNC_REPLACE_AT_FLOCK=" + fresh}, stale, still_at_the_name, ""},
        {"moved away", {"WQX_SYNC_MOVE_AT_FLOCK=" + moved}, stale,
         [&] { EXPECT_EQ(test::read_text(moved), "a stale download"); }, ""},
        {"moved away at every lock", {"WQX_SYNC_MOVE_AT_FLOCK=" + moved, "WQX_SYNC_AT_EVERY_FLOCK=1"}, stale, [] {},
         path + " kept changing while the launcher tried to take it"},
        {"a lock the file system cannot give", {"WQX_SYNC_FLOCK_ENOLCK=1"}, stale,
         [&] { EXPECT_EQ(test::read_text(path), "a stale download"); },
         "cannot create " + path + ": No locks available"},
        // A backup's hard link at the name, in a folder the user may not change.
        {"a hard link that cannot be removed", {"WQX_SYNC_NO_UNLINK=1"}, backup_at_the_name,
         [&] {
             EXPECT_EQ(test::read_text(path), "the backup's");
             EXPECT_EQ(test::read_text(backup), "the backup's");
         },
         "cannot create " + path + ": Permission denied"},
        // Another program removes the backup's second name as the lock looks
        // at it: the file has one name left, the backup's, and is not
        // emptied; the name, clear, takes a file of the download's own.
        {"a hard link removed as the lock looks at the name", {"WQX_SYNC_REMOVE_AT_LSTAT_AFTER_FLOCK=1"},
         backup_at_the_name, [&] { EXPECT_EQ(test::read_text(backup), "the backup's"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_text(fresh, "");
        c.arrange();
        const int watched = open(fresh.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(watched, 0);
        const size_t requests = server_.requests().size();
        const test::ChildRun r =
            test::run_sync_child({"download", server_.url("/package"), path, std::to_string(package.size())}, c.env);
        ASSERT_EQ(fstat(watched, &put), 0);
        close(watched);
        if (c.message.empty()) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(test::read_text(path), package);
        } else {
            EXPECT_EQ(r.out, c.message + "\n");
            EXPECT_EQ(r.exit_code, 1) << r.err;
            EXPECT_EQ(server_.requests().size(), requests) << "curl ran";
        }
        c.check();
        for (const std::string& p : {path, fresh, moved, backup}) SDL_RemovePath(p.c_str());
    }
}

TEST_F(CurlBackground, CancelMidDownloadRemovesThePartialFile) {
    // 4 MB in 4 KB pieces every 40 ms: some 40 seconds, so a cancel that
    // let curl go on would not see the run end within the wait.
    server_.route("/slow", {200, std::string(4 << 20, 'z'), -1, 4096, 40});
    const std::string path = dir_ / "package";
    CurlDownload download;
    download.start(server_.url("/slow"), path, 4 << 20);
    ASSERT_TRUE(wait_until([&] { return download.bytes_done() >= 8192; })) << "nothing arrived";
    const float share = download.progress();
    EXPECT_GT(share, 0.0f);
    EXPECT_LT(share, 1.0f);
    EXPECT_EQ(download.poll(), 1);
    const pid_t curl = curl_pid(download.request);
    ASSERT_GT(curl, 0);

    download.request.cancel();
    ASSERT_EQ(poll_until_finished(download), 2) << "the cancel let curl go on";
    EXPECT_NE(kill(curl, 0), 0) << "curl was not reaped";
    EXPECT_EQ(download.request.result.kind, 3);
    EXPECT_EQ(download.request.result.message, "cancelled");
    EXPECT_FALSE(test::exists(path));
    EXPECT_EQ(download.progress(), 0.0f);
}

TEST_F(CurlBackground, ACancelAfterTheVerdictKeepsIt) {
    server_.route("/small", {200, "abc"});
    const std::string path = dir_ / "small";
    CurlDownload download;
    download.start(server_.url("/small"), path, 3);
    ASSERT_TRUE(wait_until([&] { return download.request.done.load(); }));
    download.request.cancel();
    EXPECT_EQ(download.poll(), 2);
    EXPECT_EQ(download.request.result.kind, 0) << download.request.result.message;
    EXPECT_EQ(test::read_text(path), "abc");
}

TEST_F(CurlBackground, StartingAgainEndsTheRunningOne) {
    const std::string pid = dir_ / "pid";
    const std::string witness = dir_ / "witness";
    // The first run writes a little, then its id, and waits; any later one
    // finishes at once.
    const std::string fake = test::write_script(
        dir_ / "fake", kFindOutput + "if [ \"$out\" = '" + (dir_ / "first") + "' ]; then\n  printf partial > \"$out\"\n" +
                           test::stop_witness(witness) + "  echo $$ > '" + pid +
                           "'\n  exec sleep 300\nfi\nprintf done > \"$out\"\nprintf '\\n@ferrolin-http-code 200\\n'\n");
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake);
    CurlDownload download;
    download.start("https://h/1", dir_ / "first", 0);
    ASSERT_TRUE(wait_until([&] { return !test::read_text(pid).empty(); }));
    EXPECT_EQ(threads_named("curl"), 1);
    download.start("https://h/2", dir_ / "second", 4);
    EXPECT_TRUE(test::witness_still_ran(witness)) << "the start waited for the first curl";
    EXPECT_TRUE(test::stand_in_ended(pid)) << "the first curl still runs";
    ASSERT_EQ(poll_until_finished(download), 2);
    EXPECT_EQ(download.request.result.kind, 0) << download.request.result.message;
    EXPECT_EQ(test::read_text(dir_ / "second"), "done");
    EXPECT_EQ(threads_named("curl"), 0);
    // A plain stop does not judge the first file; only its own start removes it.
    EXPECT_TRUE(test::exists(dir_ / "first"));
}

TEST_F(CurlBackground, DestroyingARunningDownloadKillsAndCleansUp) {
    const std::string pid = dir_ / "pid";
    const std::string witness = dir_ / "witness";
    const std::string path = dir_ / "package";
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL",
               test::write_script(dir_ / "fake", kFindOutput + test::stop_witness(witness) + "echo $$ > '" + pid +
                                                     "'\nprintf partial > \"$out\"\nexec sleep 300\n"));
    auto download = std::make_unique<CurlDownload>();
    download->start("https://h/p", path, 100);
    ASSERT_TRUE(wait_until([&] { return download->bytes_done() == 7; }));
    EXPECT_EQ(download->progress(), 0.07f);
    download.reset();
    EXPECT_TRUE(test::witness_still_ran(witness)) << "the destructor waited for curl";
    EXPECT_TRUE(test::stand_in_ended(pid));
    EXPECT_FALSE(test::exists(path));
}

// A file past its size stops the run by itself, a failure and not a cancel;
// until its poll removes the file, the progress stays at 1.
TEST_F(CurlBackground, ProgressNeverPassesOne) {
    const std::string path = dir_ / "package";
    const std::string pid = dir_ / "pid";
    const std::string witness = dir_ / "witness";
    SdlEnv env(
        "WQX_LAUNCHER_FAKE_CURL",
        test::write_script(dir_ / "fake", kFindOutput + test::stop_witness(witness) + "echo $$ > '" + pid +
                                              "'\nprintf 0123456789abcdefghijklmno > \"$out\"\nexec sleep 300\n"));
    CurlDownload download;
    download.start("https://h/p", path, 10);
    ASSERT_TRUE(wait_until([&] { return download.request.done.load(); })) << "the run went on past the size";
    EXPECT_TRUE(test::witness_still_ran(witness)) << "the run waited for curl to end by itself";
    EXPECT_TRUE(test::stand_in_ended(pid));
    EXPECT_EQ(download.bytes_done(), 25);
    EXPECT_EQ(download.progress(), 1.0f);
    ASSERT_EQ(download.poll(), 2);
    EXPECT_EQ(download.request.result.kind, 2);
    EXPECT_EQ(download.request.result.message, "the download has 25 bytes, not 10");
    EXPECT_FALSE(test::exists(path));
}

// Curl's --max-filesize holds only a server that announces the size; the run
// watches the file and stops curl soon after it passes the size it may have,
// or the cap when the release gives none.
TEST_F(CurlBackground, ChunkedDownloadsStopAtTheirBound) {
    const std::string pattern = "quillmoor-package\n";
    const int64_t mib = 1048576;
    const std::string past_cap = "the download passed 1048576 bytes, the most a release package may have";
    struct Case {
        const char* name;
        int64_t served;
        int64_t expected;
        int64_t cap;
        int kind;
        std::string message;  // a prefix
        bool stopped;         // curl stopped long before the server was done
    };
    const std::vector<Case> cases = {
        {"its size", 1000, 1000, kDownloadCap, 0, "", false},
        {"one byte past its size", 1001, 1000, kDownloadCap, 2, "the download has 1001 bytes, not 1000", false},
        {"far past its size", 256 * mib, 1000, kDownloadCap, 2, "the download has ", true},
        {"no size, at the cap", mib, 0, mib, 0, "", false},
        {"no size, one byte past the cap", mib + 1, 0, mib, 2, past_cap, false},
        {"no size, far past the cap", 256 * mib, 0, mib, 2, past_cap, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        HttpReply reply = test::chunked_reply(pattern, c.served);
        if (c.stopped) {
            // Paced, so the file cannot run far ahead of the run's looks.
            reply.chunk = 65536;
            reply.pause_ms = 1;
        }
        const std::string route = "/package" + std::to_string(i);
        server_.route(route, reply);
        const std::string path = dir_ / "wqx-update.AppImage";
        CurlDownload download;
        download.start(server_.url(route), path, c.expected, c.cap);
        ASSERT_EQ(poll_until_finished(download), 2);
        const CurlResult& r = download.request.result;
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        if (c.kind == 0) {
            EXPECT_TRUE(test::read_text(path) == test::repeated_body(pattern, c.served)) << "the file differs";
            // Without a size there is no share to show.
            EXPECT_EQ(download.progress(), c.expected > 0 ? 1.0f : 0.0f);
        } else {
            EXPECT_FALSE(test::exists(path));
        }
        if (c.stopped && c.expected > 0) {
            const std::string tail = " bytes, not " + std::to_string(c.expected);
            ASSERT_GT(r.message.size(), c.message.size() + tail.size()) << r.message;
            EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail) << r.message;
            const int64_t had = std::atoll(r.message.c_str() + c.message.size());
            EXPECT_GT(had, c.expected) << r.message;
            EXPECT_LT(had, c.served / 2) << r.message;
        }
        ASSERT_TRUE(wait_until([&] { return server_.bodies_sent().size() == i + 1; }));
        const int64_t sent = server_.bodies_sent()[i];
        if (c.stopped)
            EXPECT_LT(sent, c.served / 2) << "curl went on";
        else
            EXPECT_EQ(sent, c.served);
    }
}

// A release that gives no size may have 1 GiB, and not a byte more. The run
// judges the file's size alone, so a sparse file stands in for one that large.
TEST_F(CurlBackground, DownloadWithoutASizeMayHaveOneGibibyte) {
    const int64_t mib = 1048576;
    struct Case {
        const char* name;
        int64_t size;
        int kind;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"200 MiB", 200 * mib, 0, ""},
        {"1 GiB", 1024 * mib, 0, ""},
        {"one byte past 1 GiB", 1024 * mib + 1, 2,
         "the download passed 1073741824 bytes, the most a release package may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlEnv fake("WQX_LAUNCHER_FAKE_CURL",
                    test::write_script(dir_ / "fake", kFindOutput + "truncate -s " + std::to_string(c.size) +
                                                          " \"$out\"\nprintf '\\n@ferrolin-http-code 200\\n'\n"));
        const std::string path = dir_ / "wqx-update.zip";
        CurlDownload download;
        download.start("https://h/p", path, 0);
        ASSERT_EQ(poll_until_finished(download), 2);
        const CurlResult& r = download.request.result;
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(download.bytes_done(), c.kind == 0 ? c.size : 0);
        SDL_RemovePath(path.c_str());
    }
}

// A GET on its thread is held to the same 8 MiB.
TEST_F(CurlBackground, ChunkedGetPastTheLimitFails) {
    server_.route("/releases", test::chunked_reply("[]", 16 * 1048576));
    CurlRequest request;
    request.start_get(server_.url("/releases"), {});
    ASSERT_EQ(poll_until_finished(request), 2);
    EXPECT_EQ(request.result.kind, 2);
    EXPECT_EQ(request.result.message, "the answer is larger than 8388608 bytes");
    EXPECT_TRUE(request.result.body.empty()) << request.result.body.size() << " bytes kept";
}

// A child of the stand-in keeps its pipes open after the stand-in is killed;
// the cancelled run must not wait for it, so it still runs when the stop
// returns. It ends long before the stand-in would, so a stop that waited for
// either end finds it gone.
TEST_F(CurlBackground, CancelDoesNotWaitForAGrandchild) {
    const std::string pid = dir_ / "pid";
    const std::string grandchild = dir_ / "grandchild";
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL",
               test::write_script(dir_ / "fake", "sleep 30 &\necho $! > '" + grandchild + "'\necho $$ > '" + pid +
                                                     "'\nexec sleep 300\n"));
    CurlRequest request;
    request.start_get("https://h/p", {});
    ASSERT_TRUE(wait_until([&] { return !test::read_text(pid).empty(); }));
    const pid_t held = static_cast<pid_t>(std::atoll(test::read_text(grandchild).c_str()));
    ASSERT_GT(held, 0);
    request.stop();
    EXPECT_EQ(request.result.kind, 3);
    EXPECT_TRUE(test::stand_in_ended(pid)) << "the stand-in still runs";
    EXPECT_TRUE(test::still_runs(held)) << "the stop waited for the grandchild";
    kill(held, SIGKILL);
}

}  // namespace
}  // namespace ferrolin
