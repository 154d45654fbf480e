#include "steam/steam_process.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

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

TEST(SteamProcess, NoRegistryHere) { EXPECT_EQ(read_registry_string("Software\\Valve\\Steam", "SteamPath"), ""); }

}  // namespace
}  // namespace ferrolin
