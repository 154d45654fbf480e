// Updating a release folder in place from a zip unpacked by the real bsdtar:
// what lands where, each refusal with the install unchanged to the byte, a
// failure half way rolled back, and links and names that must never lead the
// update outside the install.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"
#include "update/apply.h"
#include "update/folder_update.h"
#include "update/update_plan.h"

namespace ferrolin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The whole tree as text, read without the code under test: each entry's
// kind, bytes or link target, and its mode bits when asked.
std::map<std::string, std::string> snapshot(const std::string& root, bool modes = true) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        std::string what = modes ? std::to_string(info.st_mode & 07777) + " " : "";
        if (S_ISLNK(info.st_mode))
            what += "link " + fs::read_symlink(path).string();
        else if (S_ISDIR(info.st_mode))
            what += "folder";
        else
            what += "file " + test::read_text(path);
        tree[path.substr(root.size() + 1)] = what;
    }
    return tree;
}

std::string bsdtar() { return path_search("bsdtar", SDL_getenv("PATH") ? SDL_getenv("PATH") : ""); }

using Files = std::map<std::string, std::string>;  // a path ending in "/" is a folder

const Files kRelease = {
    {"wqx-launcher", "new launcher"}, {"wqx", "new game"},          {"data/a.bin", "new a"},
    {"data/b.bin", "new b"},          {"mods/base/mod.json", "base"}, {"docs/readme.txt", "read me"},
};

void write_files(const std::string& folder, const Files& files) {
    for (const auto& [path, bytes] : files) {
        const std::string full = folder + "/" + path;
        if (full.back() == '/') {
            ASSERT_TRUE(SDL_CreateDirectory(full.c_str())) << full;
            continue;
        }
        ASSERT_TRUE(SDL_CreateDirectory(fs::path(full).parent_path().c_str())) << full;
        test::write_text(full, bytes);
    }
}

// A release folder with the user's own files beside the release's, and a
// download waiting for it.
struct Install {
    TempDir dir;
    std::string target = dir / "install";
    std::string staging = target + "/wqx-update.tmp";
    std::string old_launcher = target + "/wqx-launcher.old";
    std::string download = dir / "data/wqx-update.zip";
    std::string tar = bsdtar();

    Install() {
        write_files(target, {{"wqx-launcher", "old launcher"},
                             {"wqx", "old game"},
                             {"data/a.bin", "old a"},
                             {"data/keep.txt", "mine"},
                             {"mods/user-mod/mod.json", "{}"},
                             {"notes.txt", "notes"}});
        SDL_CreateDirectory((dir / "data").c_str());
    }

    // The files zipped by bsdtar into the download, under top when given.
    void zip(const Files& files, const std::string& top = "") {
        const std::string source = dir / "zip-source";
        std::system(("rm -rf '" + source + "' && mkdir '" + source + "'").c_str());
        write_files(top.empty() ? source : source + "/" + top, files);
        const std::string command = "cd '" + source + "' && '" + bsdtar() + "' --format zip -cf '" + download + "' *";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    UpdatePlan plan() const {
        UpdatePlan p;
        p.kind = 2;
        p.target = target;
        p.launcher = target + "/wqx-launcher";
        p.staging = staging;
        p.download = download;
        p.tar = tar;
        return p;
    }

    ApplyResult apply(const std::vector<std::string>& args = {}, bool relaunch = false) const {
        return apply_update(plan(), download, "sha256:" + test::sha256_of(test::read_text(download)), args, relaunch);
    }
};

std::string ends(const std::string& text, size_t n) { return text.size() < n ? text : text.substr(text.size() - n); }

TEST(FolderUpdateTest, ReleaseLandsBesideTheUsersFiles) {
    ASSERT_FALSE(bsdtar().empty()) << "bsdtar is needed (libarchive-tools)";
    for (const std::string top : {"", "wqx-0.6.0"}) {
        Install install;
        install.zip(kRelease, top);
        test::write_text(install.old_launcher, "an earlier update's launcher");
        std::map<std::string, std::string> expected = snapshot(install.target, false);
        for (const auto& [path, bytes] : kRelease) expected[path] = "file " + bytes;
        for (const char* folder : {"docs", "mods/base"}) expected[folder] = "folder";
        expected["wqx-launcher.old"] = "file old launcher";

        const ApplyResult r = install.apply();
        EXPECT_TRUE(r.installed) << top;
        EXPECT_FALSE(r.relaunched);
        EXPECT_EQ(r.message, "the install folder " + install.target + " was updated");
        EXPECT_EQ(snapshot(install.target, false), expected) << "in a folder: " << top;
        EXPECT_FALSE(test::exists(install.download));
    }
}

TEST(FolderUpdateTest, RelaunchesTheNewLauncherWithTheSameArguments) {
    Install install;
    const std::string marker = install.dir / "marker";
    install.zip({{"wqx", "new game"},
                 {"wqx-launcher", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker + ".part'\nmv '" + marker +
                                      ".part' '" + marker + "'\n"}});
    ASSERT_EQ(std::system(("cd '" + install.dir.path() + "/zip-source' && chmod 755 wqx-launcher && '" +
                           install.tar + "' --format zip -cf '" + install.download + "' *")
                              .c_str()),
              0);
    const ApplyResult r = install.apply({"--no-update-check", "--config-dir", "a b"}, true);
    EXPECT_TRUE(r.installed);
    EXPECT_TRUE(r.relaunched);
    EXPECT_EQ(r.message, "the install folder " + install.target + " was updated; the new launcher was started");
    ASSERT_TRUE(test::wait_until([&] { return test::exists(marker); }));
    EXPECT_EQ(test::read_text(marker), "--no-update-check\n--config-dir\na b\n");
}

struct Refusal {
    const char* what;
    std::function<void(Install&)> prepare;
    std::string expected;  // the whole message; {T} stands for the install, {S} for staging, {tar} for tar
    std::string says;  // when set, expected is the message's start and this comes in its middle
};

std::string fill(std::string text, const Install& install) {
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"{tar}", install.tar}, {"{T}", install.target}, {"{S}", install.staging}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

TEST(FolderUpdateTest, RefusalsLeaveTheInstallAsItWas) {
    const std::string no_root =
        "the release's zip has no wqx-launcher and wqx (at its top or in its one folder); nothing was changed";
    const Refusal cases[] = {
        {"no game", [](Install& i) { i.zip({{"wqx-launcher", "new"}, {"data/a.bin", "a"}}); }, no_root},
        {"two top folders",
         [](Install& i) { i.zip({{"one/wqx-launcher", "l"}, {"one/wqx", "g"}, {"two/x", "x"}}); }, no_root},
        {"game is a folder", [](Install& i) { i.zip({{"wqx-launcher", "l"}, {"wqx/", ""}}); }, no_root},
        {"not a zip", [](Install& i) { test::write_text(i.download, "these bytes are no archive"); },
         "cannot unpack the release ({tar} -xf, status 1): ", "Unrecognized archive format"},
        {"a file where the release has a folder",
         [](Install& i) {
             test::write_text(i.target + "/docs", "the user's docs");
             i.zip(kRelease);
         },
         "the install has {T}/docs as a file where the release has a folder; nothing was changed"},
        {"a folder where the release has a file",
         [](Install& i) {
             SDL_CreateDirectory((i.target + "/data/b.bin").c_str());
             i.zip(kRelease);
         },
         "the install has {T}/data/b.bin as a folder where the release has a file; nothing was changed"},
        {"a link where the release has a folder",
         [](Install& i) {
             ASSERT_EQ(symlink(i.dir.path().c_str(), (i.target + "/docs").c_str()), 0);
             i.zip(kRelease);
         },
         "the install has {T}/docs as a file where the release has a folder; nothing was changed"},
        {"leftovers of a failed update",
         [](Install& i) {
             write_files(i.staging, {{"old/data/a.bin", "old a"}, {"new/", ""}});
             i.zip(kRelease);
         },
         "a previous update left files it could not put back in {S}; nothing was changed"},
        {"a tar that cannot start",
         [](Install& i) {
             i.zip(kRelease);
             i.tar = test::write_script(i.dir / "tar", "exit 0\n", 0644);
         },
         "cannot unpack the release: cannot run {tar}: ", "Permission denied"},
    };
    for (const Refusal& c : cases) {
        Install install;
        c.prepare(install);
        const std::string zip = test::read_text(install.download);
        const bool leftovers = test::exists(install.staging);
        const auto before = snapshot(install.target);
        const ApplyResult r = install.apply();
        const std::string expected = fill(c.expected, install);
        if (!c.says.empty()) {
            EXPECT_EQ(r.message.substr(0, expected.size()), expected) << c.what;
            EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
            EXPECT_EQ(ends(r.message, 21), "; nothing was changed") << c.what;
        } else {
            EXPECT_EQ(r.message, expected) << c.what;
        }
        EXPECT_FALSE(r.installed) << c.what;
        EXPECT_EQ(snapshot(install.target), before) << c.what;
        EXPECT_EQ(test::exists(install.staging), leftovers) << c.what;
        EXPECT_EQ(test::read_text(install.download), zip) << c.what;
    }
}

TEST(FolderUpdateTest, TarRunsInTheStagingFolderAndItsWordsAreCut) {
    Install install;
    install.zip(kRelease);
    const std::string seen = install.dir / "seen";
    // What the tar saw, then words of its own and a status.
    const std::string head = "echo \"$PWD|$*|$(readlink /proc/self/fd/0)\" > '" + seen +
                             "'\ncmp -s package.zip '" + install.download + "' && echo same >> '" + seen + "'\n";
    const std::string long_words = "HEAD" + std::string(100, 'y') + std::string(596, 'x') + "TAIL";
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"printf '" + long_words + "\\r\\n'\nexit 3\n",
         "cannot unpack the release ({tar} -xf, status 3): ..." + std::string(594, 'x') + "TAIL; nothing was changed"},
        {"echo 'bad zip' >&2\necho\nexit 2\n", "cannot unpack the release ({tar} -xf, status 2): bad zip; nothing was changed"},
        {"kill -9 $$\n", "cannot unpack the release ({tar} -xf, status -9): ; nothing was changed"},
    };
    for (const Case& c : cases) {
        install.tar = test::write_script(install.dir / "fake tar", head + c.body);
        const auto before = snapshot(install.target);
        const ApplyResult r = install.apply();
        EXPECT_EQ(r.message, fill(c.expected, install));
        EXPECT_EQ(test::read_text(seen), install.staging + "|-xf package.zip -C new|/dev/null\nsame\n");
        EXPECT_EQ(snapshot(install.target), before);
        EXPECT_FALSE(test::exists(install.staging));
    }
}

}  // namespace
}  // namespace ferrolin
