#include "steam/steam_process.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

std::string real(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    std::string s = r ? r : "";
    free(r);
    return s;
}

TEST(SteamProcess, LauncherPathPrefersTheAppImage) {
    const std::string exe = real("/proc/self/exe");
    ASSERT_FALSE(exe.empty());
    {
        test::SdlEnv appimage("APPIMAGE", "/apps/Quillmoor.AppImage");
        EXPECT_EQ(launcher_path(), "/apps/Quillmoor.AppImage");
    }
    {
        // An empty value counts as none.
        test::SdlEnv appimage("APPIMAGE", "");
        EXPECT_EQ(launcher_path(), exe);
    }
    test::SdlEnv appimage("APPIMAGE", std::nullopt);
    EXPECT_EQ(launcher_path(), exe);
}

// sleep started through a link of another name, which the kernel then
// takes as the process's name; it runs until the object goes.
class NamedChild {
public:
    NamedChild(const test::TempDir& dir, const std::string& name) {
        const std::string exe = dir / name;
        if (symlink("/bin/sleep", exe.c_str()) != 0) return;
        const char* args[] = {exe.c_str(), "30", nullptr};
        process_ = SDL_CreateProcess(args, false);
    }
    ~NamedChild() {
        if (!process_) return;
        SDL_KillProcess(process_, true);
        SDL_WaitProcess(process_, true, nullptr);
        SDL_DestroyProcess(process_);
    }
    bool ok() const { return process_ != nullptr; }

private:
    SDL_Process* process_ = nullptr;
};

TEST(SteamProcess, SteamRunningSeesAProcessOfThatName) {
    if (steam_running()) GTEST_SKIP() << "a real Steam runs here";
    test::TempDir dir;
    {
        NamedChild steam(dir, "steam");
        ASSERT_TRUE(steam.ok()) << SDL_GetError();
        // The child shows in /proc a moment after it starts.
        EXPECT_TRUE(test::wait_until([] { return steam_running(); }));
    }
    EXPECT_FALSE(steam_running());
    // Only the whole name counts.
    NamedChild steamx(dir, "steamx");
    ASSERT_TRUE(steamx.ok()) << SDL_GetError();
    EXPECT_TRUE(test::wait_until([] { return process_running("steamx"); }));
    EXPECT_FALSE(steam_running());
}

// The kernel keeps only the first 15 bytes of a process's name.
TEST(SteamProcess, LongNamesMatchWhatTheKernelKeeps) {
    test::TempDir dir;
    const std::string name = "quillmoor-child-with-a-long-name";
    NamedChild child(dir, name);
    ASSERT_TRUE(child.ok()) << SDL_GetError();
    EXPECT_TRUE(test::wait_until([&] { return process_running(name); }));
    EXPECT_FALSE(process_running("ferrolin-no-such-process"));
}

TEST(SteamProcess, FindsItsOwnProcess) {
    std::string comm;
    comm = test::read_text("/proc/self/comm");
    comm = comm.substr(0, comm.find('\n'));
    ASSERT_FALSE(comm.empty());
    EXPECT_TRUE(process_running(comm));
}

// A forked child that renames itself, then exits at once (a zombie until
// reaped) or waits; as root it may first become the nobody user. Killed and
// reaped when the object goes, whatever the test asserted.
class ForkedChild {
public:
    enum class Then { Waits, Exits };
    ForkedChild(const std::string& name, Then then, bool as_nobody = false) {
        pid_ = fork();
        if (pid_ != 0) return;
        // Raw calls only: the test process has threads, the child just one.
        if (as_nobody && (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
                          syscall(SYS_setresuid, 65534, 65534, 65534) != 0))
            _exit(1);
        prctl(PR_SET_NAME, name.c_str());
        if (then == Then::Exits) _exit(0);
        for (;;) pause();
    }
    ~ForkedChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    pid_t pid() const { return pid_; }

    // The name and the state letter the kernel shows, read without the code under test.
    std::string comm() const {
        const std::string text = test::read_text("/proc/" + std::to_string(pid_) + "/comm");
        return text.substr(0, text.find('\n'));
    }
    char state() const {
        const std::string status = test::read_text("/proc/" + std::to_string(pid_) + "/status");
        const size_t at = status.find("State:\t");
        return at == std::string::npos ? 0 : status[at + 7];
    }

private:
    pid_t pid_ = -1;
};

// Only a live process counts: a zombie of that name has ended.
TEST(SteamProcess, OnlyALiveProcessOfThatNameCounts) {
    const struct {
        const char* what;
        ForkedChild::Then then;
        char state;
        bool counts;
    } cases[] = {
        {"live-", ForkedChild::Then::Waits, 'S', true},
        {"zombie-", ForkedChild::Then::Exits, 'Z', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made up and unique, at most 15 bytes: a real Steam may run here.
        const std::string name = c.what + std::to_string(getpid());
        ForkedChild child(name, c.then);
        ASSERT_GT(child.pid(), 0);
        ASSERT_TRUE(test::wait_until([&] { return child.comm() == name && child.state() == c.state; }))
            << child.comm() << " " << child.state();
        EXPECT_EQ(process_running(name), c.counts);
    }
}

// A second seat or a shared desktop: another user's process of that name is
// not ours.
TEST(SteamProcess, AnotherUsersProcessDoesNotCount) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user";
    const std::string name = "other-" + std::to_string(getpid());
    ForkedChild child(name, ForkedChild::Then::Waits, true);
    ASSERT_GT(child.pid(), 0);
    // The child takes the name only once it is nobody.
    ASSERT_TRUE(test::wait_until([&] { return child.comm() == name || child.state() == 'Z'; }));
    ASSERT_EQ(child.comm(), name) << "the child could not become nobody";
    EXPECT_FALSE(process_running(name));
}

// A zombie or another user's process of that name met first in the walk over
// /proc does not hide a live one of ours met later. /proc lists processes by
// id, so the one started first is usually the one met first.
TEST(SteamProcess, ALiveProcessOfOursCountsWhateverCameBefore) {
    struct Start {
        ForkedChild::Then then;
        bool as_nobody;
        char state;  // once it has taken the name
    };
    const struct {
        const char* what;
        std::vector<Start> started;  // in this order
        bool counts;
    } cases[] = {
        {"zfirst-", {{ForkedChild::Then::Exits, false, 'Z'}, {ForkedChild::Then::Waits, false, 'S'}}, true},
        {"ofirst-", {{ForkedChild::Then::Waits, true, 'S'}, {ForkedChild::Then::Waits, false, 'S'}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool needs_root = false;
        for (const Start& s : c.started) needs_root = needs_root || s.as_nobody;
        // Only root can start a process of another user.
        if (needs_root && geteuid() != 0) continue;
        // Made up and unique, at most 15 bytes: a real Steam may run here.
        const std::string name = c.what + std::to_string(getpid());
        std::vector<std::unique_ptr<ForkedChild>> children;
        for (const Start& s : c.started) {
            children.push_back(std::make_unique<ForkedChild>(name, s.then, s.as_nobody));
            const ForkedChild& child = *children.back();
            ASSERT_GT(child.pid(), 0);
            // Each one is in place before the next starts. One that could not
            // become nobody has ended without taking the name.
            ASSERT_TRUE(test::wait_until([&] {
                return (child.comm() == name && child.state() == s.state) || (s.as_nobody && child.state() == 'Z');
            }));
            ASSERT_EQ(child.comm(), name) << "the child could not become nobody";
            ASSERT_EQ(child.state(), s.state);
        }
        EXPECT_EQ(process_running(name), c.counts);
    }
}

TEST(SteamProcess, NoRegistryHere) { EXPECT_EQ(read_registry_string("Software\\Valve\\Steam", "SteamPath"), ""); }

}  // namespace
}  // namespace ferrolin
