// Putting a verified AppImage in place: the swap by one rename, what every
// failure leaves, the relaunch, and a kill at any moment of the swap. There is
// no AppImage runtime here: the images are plain executable files.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"
#include "update/apply.h"

namespace ferrolin {
namespace {

using test::SdlEnv;
using test::TempDir;
using test::wait_until;

// Whether a process runs the program now: an argument of its command line
// names it, as a script's interpreter is given the script.
bool program_runs(const std::string& program) {
    struct Search {
        std::string program;
        bool found = false;
    } search{program};
    SDL_EnumerateDirectory(
        "/proc",
        [](void* data, const char* dir, const char* name) {
            Search* s = static_cast<Search*>(data);
            const std::string cmdline = test::read_text(std::string(dir) + name + "/cmdline");
            for (size_t start = 0; start < cmdline.size() && !s->found;) {
                const size_t end = cmdline.find('\0', start);
                s->found = cmdline.compare(start, end - start, s->program) == 0;
                start = end == std::string::npos ? cmdline.size() : end + 1;
            }
            return s->found ? SDL_ENUM_SUCCESS : SDL_ENUM_CONTINUE;
        },
        &search);
    return search.found;
}

int mode_of(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class ApplyTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::string image_ = dir_ / "apps/game.AppImage";
    std::string staging_ = dir_ / "apps/.game.AppImage.update";
    std::string download_ = dir_ / "data/wqx-update.AppImage";
    std::string marker_ = dir_ / "marker";
    const std::string old_image_ = "#!/bin/sh\necho old\n";

    void SetUp() override {
        ASSERT_TRUE(SDL_CreateDirectory((dir_ / "apps").c_str()));
        ASSERT_TRUE(SDL_CreateDirectory((dir_ / "data").c_str()));
        test::write_text(image_, old_image_);
        ASSERT_EQ(chmod(image_.c_str(), 0700), 0);
    }

    UpdatePlan plan() const {
        UpdatePlan p;
        p.kind = 1;
        p.target = image_;
        p.launcher = image_;
        p.staging = staging_;
        p.download = download_;
        return p;
    }

    // A new image that notes how it was started.
    std::string new_image() const {
        return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + marker_ +
               ".part'\necho \"now=${WQX_LAUNCHER_UPDATE_NOW-unset}\" >> '" + marker_ + ".part'\nmv '" + marker_ +
               ".part' '" + marker_ + "'\n";
    }

    void expect_old_image_kept() const {
        EXPECT_EQ(test::read_text(image_), old_image_);
        EXPECT_EQ(mode_of(image_), 0700);
        EXPECT_FALSE(test::exists(staging_)) << "the staging copy survived";
    }
};

TEST_F(ApplyTest, RefusingPlanChangesNothing) {
    test::write_text(download_, "package");
    UpdatePlan refusing;
    refusing.reason = "The AppImage this launcher runs from (/x) is not there any more.";
    ApplyResult r = apply_update(refusing, download_, "sha256:" + test::sha256_of("package"), {}, true);
    EXPECT_EQ(r.message, refusing.reason);
    EXPECT_FALSE(r.installed);
    EXPECT_FALSE(r.relaunched);
    EXPECT_EQ(test::read_text(download_), "package");
    expect_old_image_kept();
}

TEST_F(ApplyTest, SwapsTheImageByOneRename) {
    const std::string bytes = new_image();
    test::write_text(download_, bytes);
    test::write_text(staging_, "left by an interrupted attempt");
    ApplyResult r = apply_update(plan(), download_, "sha256:" + test::sha256_of(bytes), {"--no-update-check"}, false);
    EXPECT_TRUE(r.installed);
    EXPECT_FALSE(r.relaunched);
    EXPECT_EQ(r.message, "the AppImage " + image_ + " was replaced");
    EXPECT_EQ(test::read_text(image_), bytes);
    EXPECT_EQ(mode_of(image_), 0755);
    EXPECT_FALSE(test::exists(staging_));
    EXPECT_FALSE(test::exists(download_));
    // A start is made before the update returns; the new image then runs, or
    // has ended after leaving its marker. Looked at in that order, no timing
    // can hide one.
    EXPECT_FALSE(program_runs(image_)) << "started without a relaunch request";
    EXPECT_FALSE(test::exists(marker_)) << "started without a relaunch request";
}

TEST_F(ApplyTest, RelaunchesWithTheLaunchersArguments) {
    const std::string bytes = new_image();
    test::write_text(download_, bytes);
    SdlEnv now("WQX_LAUNCHER_UPDATE_NOW", "1");
    const std::vector<std::string> args = {"--config-dir", dir_ / "my settings", "--no-update-check", ""};
    ApplyResult r = apply_update(plan(), download_, "sha256:" + test::sha256_of(bytes), args, true);
    EXPECT_TRUE(r.installed);
    EXPECT_TRUE(r.relaunched);
    EXPECT_EQ(r.message, "the AppImage " + image_ + " was replaced; the new launcher was started");
    ASSERT_TRUE(wait_until([&] { return test::exists(marker_); })) << "the new launcher did not run";
    // Every argument in order, and no Update now answer handed down.
    EXPECT_EQ(test::read_text(marker_), "--config-dir\n" + (dir_ / "my settings") + "\n--no-update-check\n\nnow=unset\n");
    EXPECT_EQ(SDL_getenv("WQX_LAUNCHER_UPDATE_NOW"), nullptr);
    EXPECT_FALSE(test::exists(download_));
}

TEST_F(ApplyTest, NewLauncherThatCannotStart) {
    const std::string bytes = "#!/nonexistent/interpreter\n";
    test::write_text(download_, bytes);
    ApplyResult r = apply_update(plan(), download_, "sha256:" + test::sha256_of(bytes), {}, true);
    EXPECT_TRUE(r.installed);
    EXPECT_FALSE(r.relaunched);
    const std::string head = "the AppImage " + image_ + " was replaced, but the new launcher could not be started (" +
                             "cannot start " + image_ + ": ";
    EXPECT_EQ(r.message.rfind(head, 0), 0u) << r.message;
    const std::string tail = "): start it again";
    ASSERT_GT(r.message.size(), head.size() + tail.size()) << r.message;
    EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail);
    EXPECT_EQ(test::read_text(image_), bytes);
    EXPECT_FALSE(test::exists(download_));
}

// The start in the background runs through a forked helper; its reason must
// still be the system's own, not the helper's wait status.
TEST_F(ApplyTest, NewLauncherThatCannotStartSaysWhy) {
    const std::string unexecutable = test::write_script(dir_ / "apps/plain.AppImage", "exit 0\n", 0644);
    const struct {
        std::string launcher;
        std::string reason;
    } cases[] = {
        {dir_ / "apps/missing.AppImage", "No such file or directory"},
        {unexecutable, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        UpdatePlan p = plan();
        p.launcher = c.launcher;
        ApplyResult r;
        finish_update(r, p, download_, {"--no-update-check"}, true, "done");
        EXPECT_TRUE(r.installed);
        EXPECT_FALSE(r.relaunched);
        EXPECT_EQ(r.message, "done, but the new launcher could not be started (cannot start " + c.launcher +
                                 ": posix_spawn() failed: " + c.reason + "): start it again");
    }
}

TEST_F(ApplyTest, DigestThatDoesNotMatchChangesNothing) {
    test::write_text(download_, new_image());
    test::write_text(staging_, "left by an interrupted attempt");
    const std::string zeros = "sha256:" + std::string(64, '0');
    ApplyResult r = apply_update(plan(), download_, zeros, {}, true);
    EXPECT_EQ(r.message, "the download " + download_ + " is damaged or not the release: its SHA-256 is " +
                             test::sha256_of(new_image()) + ", the release's " + std::string(64, '0') +
                             "; nothing was changed");
    EXPECT_FALSE(r.installed);
    EXPECT_EQ(test::read_text(download_), new_image());
    EXPECT_EQ(test::read_text(staging_), "left by an interrupted attempt") << "nothing is touched before the check";

    r = apply_update(plan(), download_, "sha256:abc", {}, true);
    EXPECT_EQ(r.message, "the release's digest \"sha256:abc\" is not \"sha256:\" and 64 hex digits; nothing was changed");
    SDL_RemovePath(staging_.c_str());
    expect_old_image_kept();
}

// The last guard before the image or the install folder is replaced: a digest
// with no digits proves nothing, so the download is never installed by it.
TEST_F(ApplyTest, EmptyDigestChangesNothing) {
    const std::string bytes = new_image();
    test::write_text(download_, bytes);

    // A release folder whose tar would unpack a whole release if it ran.
    const std::string folder = dir_ / "install";
    const std::string zip = dir_ / "data/wqx-update.zip";
    const std::string tar_ran = dir_ / "tar ran";
    ASSERT_TRUE(SDL_CreateDirectory(folder.c_str()));
    test::write_text(folder + "/wqx-launcher", "old launcher");
    test::write_text(folder + "/wqx", "old game");
    test::write_text(zip, "a release");
    UpdatePlan folder_plan;
    folder_plan.kind = 2;
    folder_plan.target = folder;
    folder_plan.launcher = folder + "/wqx-launcher";
    folder_plan.staging = folder + "/wqx-update.tmp";
    folder_plan.download = zip;
    folder_plan.tar = test::write_script(dir_ / "tar", "touch '" + tar_ran +
                                                           "'\nprintf 'new launcher' > new/wqx-launcher\n"
                                                           "printf 'new game' > new/wqx\n");

    for (const UpdatePlan& p : {plan(), folder_plan}) {
        for (const std::string digest : {"", "sha256:"}) {
            SCOPED_TRACE("kind " + std::to_string(p.kind) + ", digest \"" + digest + "\"");
            const std::map<std::string, std::string> before = test::tree_snapshot(dir_.path());
            const ApplyResult r = apply_update(p, p.download, digest, {}, false);
            EXPECT_EQ(r.message, "the release's digest \"" + digest +
                                     "\" is not \"sha256:\" and 64 hex digits; nothing was changed");
            EXPECT_FALSE(r.installed);
            EXPECT_EQ(test::tree_snapshot(dir_.path()), before);
        }
    }
    EXPECT_FALSE(test::exists(tar_ran));
    EXPECT_FALSE(test::exists(folder_plan.staging));
    EXPECT_EQ(test::read_text(folder + "/wqx-launcher"), "old launcher");
    EXPECT_EQ(test::read_text(zip), "a release");
    EXPECT_EQ(test::read_text(download_), bytes) << "the download is the caller's to keep or remove";
    expect_old_image_kept();
}

TEST_F(ApplyTest, MissingDownload) {
    ApplyResult r = apply_update(plan(), download_, "sha256:" + std::string(64, 'a'), {}, true);
    EXPECT_EQ(r.message.rfind("cannot read " + download_ + ": ", 0), 0u) << r.message;
    EXPECT_EQ(r.message.substr(r.message.size() - 21), "; nothing was changed");
    expect_old_image_kept();
}

// The rename fails when a folder has taken the image's name; the copy made
// for it goes again, and so does one an earlier attempt left.
TEST_F(ApplyTest, FailedRenameRemovesTheCopy) {
    const std::string bytes = new_image();
    test::write_text(download_, bytes);
    UpdatePlan p = plan();
    p.target = dir_ / "apps/folder";
    ASSERT_TRUE(SDL_CreateDirectory((p.target + "/inside").c_str()));
    test::write_text(staging_, "left by an interrupted attempt");
    ApplyResult r = apply_update(p, download_, "sha256:" + test::sha256_of(bytes), {}, true);
    EXPECT_FALSE(r.installed);
    const std::string head = "cannot replace " + p.target + ": ";
    EXPECT_EQ(r.message.rfind(head, 0), 0u) << r.message;
    EXPECT_GT(r.message.size(), head.size() + 21) << r.message;
    EXPECT_EQ(r.message.substr(r.message.size() - 21), "; nothing was changed");
    EXPECT_TRUE(test::exists(p.target + "/inside"));
    EXPECT_EQ(test::read_text(download_), bytes) << "the download is the caller's to keep or remove";
    expect_old_image_kept();
}

// A folder that became read-only after the plan: root writes anywhere, so
// the update runs as an unprivileged user.
TEST_F(ApplyTest, FolderThatBecameReadOnly) {
    const std::string bytes = new_image();
    test::write_text(download_, bytes);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "data").c_str(), 0755), 0);
    ASSERT_EQ(chmod(download_.c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir_ / "apps").c_str(), 0555), 0);
    const std::string report = test::unprivileged_child_report([&] {
        ApplyResult r = apply_update(plan(), download_, "sha256:" + test::sha256_of(bytes), {}, true);
        const std::string head = "cannot write the new AppImage beside the old one (" + staging_ + "): ";
        if (r.installed || r.message.rfind(head, 0) != 0 || r.message.find("Permission denied") == std::string::npos ||
            r.message.substr(r.message.size() - 21) != "; nothing was changed")
            return r.message;
        return std::string();
    });
    EXPECT_EQ(report, "");
    chmod((dir_ / "apps").c_str(), 0755);
    expect_old_image_kept();
    EXPECT_EQ(test::read_text(download_), bytes);
}

// Killed at any moment, the launcher leaves the old image or the new one at
// the image's path, whole, never a part of one.
TEST_F(ApplyTest, KillDuringTheSwapLeavesAWholeImage) {
    std::string bytes = new_image();
    bytes.resize(64 << 20, 'x');
    test::write_text(download_, bytes);
    const std::string digest = "sha256:" + test::sha256_of(bytes);
    // Runs the update in a child, kills it once wait has returned, and says
    // whether the copy beside the image was half written then.
    const auto kill_update = [&](const std::string& when, const std::function<void(pid_t)>& wait) {
        test::write_text(image_, old_image_);
        chmod(image_.c_str(), 0700);
        const pid_t child = fork();
        if (child < 0) {
            ADD_FAILURE() << "cannot fork";
            return false;
        }
        if (child == 0) {
            apply_update(plan(), download_, digest, {}, false);
            _exit(0);
        }
        wait(child);
        // Stopped first, so the copy's size is the one the kill meets.
        kill(child, SIGSTOP);
        int status = 0;
        const bool stopped = waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
        struct stat copy;
        const bool partial = stopped && stat(staging_.c_str(), &copy) == 0 && copy.st_size > 0 &&
                             copy.st_size < (64 << 20);
        if (stopped) {
            kill(child, SIGKILL);
            EXPECT_EQ(waitpid(child, &status, 0), child);
        }
        const std::string now = test::read_text(image_);
        EXPECT_TRUE(now == old_image_ || now == bytes) << "killed " << when << ": " << now.size() << " bytes";
        if (now == bytes) {
            EXPECT_EQ(mode_of(image_), 0755);
            test::write_text(download_, bytes);  // the finished update removed it
        }
        SDL_RemovePath(staging_.c_str());
        return partial;
    };
    for (const int delay : {0, 20, 60, 120, 250})
        kill_update("after " + std::to_string(delay) + " ms", [&](pid_t) { SDL_Delay(Uint32(delay)); });
    // Once the copy has begun; tried again when the copy was done before the
    // kill, however busy the machine.
    const bool killed_during_copy = test::wait_until([&] {
        return kill_update("once the copy had begun", [&](pid_t child) {
            test::wait_until([&] {
                struct stat info;
                siginfo_t ended{};
                return (stat(staging_.c_str(), &info) == 0 && info.st_size > 0) ||
                       (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child);
            });
        });
    });
    EXPECT_TRUE(killed_during_copy) << "no kill landed during the copy";
}

}  // namespace
}  // namespace ferrolin
