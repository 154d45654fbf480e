// Updating a release folder in place from a zip unpacked by the real bsdtar:
// what lands where, each refusal with the install unchanged to the byte, a
// failure half way rolled back, and links and names that must never lead the
// update outside the install.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/paths.h"
#include "test_util.h"
#include "update/apply.h"
#include "update/folder_update.h"
#include "update/update_plan.h"

namespace ferrolin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_files;

std::string bsdtar() { return path_search("bsdtar", SDL_getenv("PATH") ? SDL_getenv("PATH") : ""); }

using Files = std::map<std::string, std::string>;  // a path ending in "/" is a folder

const Files kRelease = {
    {"wqx-launcher", "new launcher"}, {"wqx", "new game"},          {"data/a.bin", "new a"},
    {"data/b.bin", "new b"},          {"mods/base/mod.json", "base"}, {"docs/readme.txt", "read me"},
};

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

    std::string zip_source = dir / "zip-source";

    // The files zipped by bsdtar into the download, under top when given.
    void zip(const Files& files, const std::string& top = "") {
        std::system(("rm -rf '" + zip_source + "' && mkdir '" + zip_source + "'").c_str());
        write_files(top.empty() ? zip_source : zip_source + "/" + top, files);
        rezip();
    }

    // The download made again from what zip_source holds now.
    void rezip() {
        const std::string command =
            "cd '" + zip_source + "' && '" + bsdtar() + "' --format zip -cf '" + download + "' *";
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
        std::map<std::string, std::string> expected = test::tree_snapshot(install.target, false);
        for (const auto& [path, bytes] : kRelease) expected[path] = "file " + bytes;
        for (const char* folder : {"docs", "mods/base"}) expected[folder] = "folder";
        expected["wqx-launcher.old"] = "file old launcher";

        const ApplyResult r = install.apply();
        EXPECT_TRUE(r.installed) << top;
        EXPECT_FALSE(r.relaunched);
        EXPECT_EQ(r.message, "the install folder " + install.target + " was updated");
        EXPECT_EQ(test::tree_snapshot(install.target, false), expected) << "in a folder: " << top;
        EXPECT_FALSE(test::exists(install.download));
    }
}

// The names the update itself uses are its own only at the install's top: a
// release may hold them deeper down, as files or folders.
TEST(FolderUpdateTest, ReservedNamesBelowTheTopAreTheReleasesOwn) {
    Files release = kRelease;
    release["data/wqx-update.tmp"] = "a data file";
    release["docs/wqx-launcher.old"] = "a page of history";
    release["mods/base/wqx-update.tmp/journal"] = "a mod's file";
    release["mods/base/wqx-launcher.old/"] = "";
    for (const std::string top : {"", "wqx-0.6.0"}) {
        Install install;
        install.zip(release, top);
        std::map<std::string, std::string> expected = test::tree_snapshot(install.target, false);
        for (const auto& [path, bytes] : release)
            expected[path.back() == '/' ? path.substr(0, path.size() - 1) : path] =
                path.back() == '/' ? "folder" : "file " + bytes;
        for (const char* folder : {"docs", "mods/base", "mods/base/wqx-update.tmp"}) expected[folder] = "folder";
        expected["wqx-launcher.old"] = "file old launcher";  // the replaced one, until the next start

        const ApplyResult r = install.apply();
        EXPECT_TRUE(r.installed) << top << ": " << r.message;
        EXPECT_EQ(test::tree_snapshot(install.target, false), expected) << "in a folder: " << top;
    }
}

TEST(FolderUpdateTest, RelaunchesTheNewLauncherWithTheSameArguments) {
    Install install;
    const std::string marker = install.dir / "marker";
    install.zip({{"wqx", "new game"},
                 {"wqx-launcher", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker + ".part'\nmv '" + marker +
                                      ".part' '" + marker + "'\n"}});
    ASSERT_EQ(chmod((install.zip_source + "/wqx-launcher").c_str(), 0755), 0);
    install.rezip();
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
    std::string says = "";  // when set, expected is the message's start and this comes in its middle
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
        {"previous launcher still there",
         [](Install& i) {
             write_files(i.old_launcher, {{"in use", ""}});
             i.zip(kRelease);
         },
         "cannot remove {T}/wqx-launcher.old (a previous update's launcher, still running?): Can't remove path: "
         "Directory not empty; nothing was changed"},
        // The previous launcher's link, and a journal beside the real one.
        {"the previous launcher's name in the release",
         [](Install& i) {
             test::write_text(i.old_launcher, "an earlier update's launcher");
             Files release = kRelease;
             release["wqx-launcher.old"] = "not a launcher";
             i.zip(release);
         },
         "the release's zip has an entry at a name the update uses: wqx-launcher.old; nothing was changed"},
        {"the staging folder's name in the release",
         [](Install& i) {
             Files release = kRelease;
             release["wqx-update.tmp/journal"] = "wqx-launcher update journal 1";
             i.zip(release);
         },
         "the release's zip has an entry at a name the update uses: wqx-update.tmp; nothing was changed"},
        {"the staging folder's name in the release's one folder",
         [](Install& i) {
             Files release = kRelease;
             release["wqx-update.tmp/new/x"] = "x";
             i.zip(release, "wqx-0.6.0");
         },
         "the release's zip has an entry at a name the update uses: wqx-update.tmp; nothing was changed"},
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
        const auto before = test::tree_snapshot(install.target);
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
        EXPECT_EQ(test::tree_snapshot(install.target), before) << c.what;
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
        {"echo 'bad zip' >&2\necho\nexit 2\n",
         "cannot unpack the release ({tar} -xf, status 2): bad zip; nothing was changed"},
        {"kill -9 $$\n", "cannot unpack the release ({tar} -xf, status -9): ; nothing was changed"},
    };
    for (const Case& c : cases) {
        install.tar = test::write_script(install.dir / "fake tar", head + c.body);
        const auto before = test::tree_snapshot(install.target);
        const ApplyResult r = install.apply();
        EXPECT_EQ(r.message, fill(c.expected, install));
        EXPECT_EQ(test::read_text(seen), install.staging + "|-xf package.zip -C new|/dev/null\nsame\n");
        EXPECT_EQ(test::tree_snapshot(install.target), before);
        EXPECT_FALSE(test::exists(install.staging));
    }
}

// A zip can give a folder a mode its owner may not read or enter. The
// unpacked release is the launcher's own: such a folder is opened up, every
// file in it installed, and nothing is left that would block the next update.
TEST(FolderUpdateTest, ReleaseFolderItsOwnerCannotEnterIsOpenedUpAndInstalled) {
    for (const char* mode : {"0644", "0600", "0444", "0311"}) {
        SCOPED_TRACE(mode);
        Install install;
        // Described rather than read from a tree, so that no tar needs to
        // read a folder of that mode.
        write_files(install.zip_source, kRelease);
        std::string mtree = "#mtree\n./data type=dir mode=" + std::string(mode) +
                           "\n./docs type=dir mode=0755\n./mods type=dir mode=0755\n./mods/base type=dir mode=0755\n";
        for (const auto& [path, bytes] : kRelease)
            mtree += "./" + path + " type=file mode=0644 contents=" + install.zip_source + "/" + path + "\n";
        test::write_text(install.dir / "release.mtree", mtree);
        ASSERT_EQ(std::system(("'" + bsdtar() + "' --format zip -cf '" + install.download + "' @'" +
                               install.dir / "release.mtree" + "'")
                                  .c_str()),
                  0);
        const std::string zip = test::read_text(install.download);
        std::map<std::string, std::string> expected = test::tree_snapshot(install.target, false);
        for (const auto& [path, bytes] : kRelease) expected[path] = "file " + bytes;
        for (const char* folder : {"docs", "mods/base"}) expected[folder] = "folder";
        expected["wqx-launcher.old"] = "file old launcher";
        ASSERT_TRUE(test::give_to_nobody(install.dir.path()));
        const std::string report = test::unprivileged_child_report([&] {
            const ApplyResult r = install.apply();
            if (!r.installed) return "first: " + r.message;
            if (test::exists(install.staging)) return std::string("the staging folder is left");
            if (test::tree_snapshot(install.target, false) != expected) return std::string("not installed whole");
            test::write_text(install.download, zip);
            const ApplyResult again = install.apply();
            if (!again.installed) return "next: " + again.message;
            return test::exists(install.staging) ? std::string("the staging folder is left again") : std::string();
        });
        EXPECT_EQ(report, "");
    }
}

// A move that fails half way puts back every file moved so far and removes
// the folders the update made.
TEST(FolderUpdateTest, ReadOnlyFolderMetHalfWayIsRolledBack) {
    Install install;
    // Met after the data files were replaced and "docs" was made.
    install.zip(kRelease);
    ASSERT_TRUE(test::give_to_nobody(install.dir.path()));
    ASSERT_EQ(chmod((install.target + "/mods").c_str(), 0555), 0);
    const auto before = test::tree_snapshot(install.target);
    const std::string report = test::unprivileged_child_report([&] {
        const ApplyResult r = install.apply();
        const std::string head = "cannot create " + install.target + "/mods/base: ";
        if (r.installed || r.message.substr(0, head.size()) != head ||
            r.message.find("Permission denied") == std::string::npos || ends(r.message, 21) != "; nothing was changed")
            return r.message;
        return std::string();
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::tree_snapshot(install.target), before);
    EXPECT_TRUE(test::exists(install.download));
}

// A staging folder that cannot be cleared, made or filled stops the update
// before anything of the install moved.
TEST(FolderUpdateTest, StagingFolderThatCannotBeUsed) {
    struct Case {
        const char* what;
        std::function<void(Install&)> prepare;
        std::string expected;  // the start of the message
    };
    const Case cases[] = {
        // The update opens up folders of its own, but not the install.
        {"a folder of an earlier update that will not go",
         [](Install& i) {
             write_files(i.staging, {{"new/locked/f", ""}});
             chmod(i.target.c_str(), 0555);
         },
         "cannot remove the previous update's staging folder {S}; nothing was changed"},
        {"an install folder that became read-only",
         [](Install& i) { chmod(i.target.c_str(), 0555); },
         "cannot create the staging folder: cannot create {S}/new: "},
        {"a download gone after its check",
         [](Install& i) { SDL_RemovePath(i.download.c_str()); },
         "cannot copy the download into {S}: "},
    };
    for (const Case& c : cases) {
        Install install;
        install.zip(kRelease);
        ASSERT_TRUE(test::give_to_nobody(install.dir.path()));
        c.prepare(install);
        const bool left = test::exists(install.staging);
        const auto before = test::tree_snapshot(install.target);
        const std::string report = test::unprivileged_child_report([&] {
            const ApplyResult r = apply_folder_update(install.plan(), install.download, {}, false);
            const std::string head = fill(c.expected, install);
            if (r.installed || r.message.substr(0, head.size()) != head ||
                ends(r.message, 21) != "; nothing was changed")
                return r.message;
            return std::string();
        });
        EXPECT_EQ(report, "") << c.what;
        EXPECT_EQ(test::tree_snapshot(install.target), before) << c.what;
        EXPECT_EQ(test::exists(install.staging), left) << c.what;
    }
}

// Runs work in a child with a mount table of its own and a fresh tmpfs at
// folder. The report starts with "skip: " where no such mount is allowed.
std::string on_own_disk(const std::string& folder, const std::function<std::string()>& work) {
    return test::child_report([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m") != 0)
            return std::string("skip: no tmpfs of our own here: ") + std::strerror(errno);
        return work();
    });
}

// Bytes no compressor can shrink, so the zip is as large as its content.
std::string noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// The disk fills up while the release is unpacked, or, out of inodes, while
// its folders are made in the install: the install stays as it was.
TEST(FolderUpdateTest, DiskThatFillsUpHalfWay) {
    struct Case {
        const char* what;
        Files release;
        std::function<std::string(const struct statvfs&, size_t)> limit;  // remount options from what is used
        std::string head;
    };
    Files many_folders = {{"wqx-launcher", "new launcher"}, {"wqx", "new game"}};
    for (int i = 0; i < 20; ++i) many_folders["n" + std::to_string(10 + i) + "/file"] = "x";
    const Case cases[] = {
        {"out of room",
         {{"wqx-launcher", "new launcher"}, {"wqx", "new game"}, {"big.pak", noise(1 << 20)}},
         [](const struct statvfs& vfs, size_t zip) {
             const size_t used = (vfs.f_blocks - vfs.f_bfree) * vfs.f_frsize;
             return "size=" + std::to_string(used + zip + (256 << 10));
         },
         "cannot unpack the release ({tar} -xf, status 1): "},
        {"out of inodes", many_folders,
         [](const struct statvfs& vfs, size_t) {
             // The staging folder, "new", "old", the zip and the 42 unpacked
             // entries fit; only half of the 20 new folders do.
             return "nr_inodes=" + std::to_string(vfs.f_files - vfs.f_ffree + 4 + 42 + 10);
         },
         "cannot create {T}/n"},
    };
    for (const Case& c : cases) {
        Install install;
        install.zip(c.release);
        const std::string disk = install.dir / "disk";
        ASSERT_TRUE(SDL_CreateDirectory(disk.c_str()));
        const std::string report = on_own_disk(disk, [&] {
            if (std::system(("cp -a '" + install.target + "' '" + disk + "/'").c_str()) != 0) return std::string("cp");
            install.target = disk + "/install";
            install.staging = install.target + "/wqx-update.tmp";
            struct statvfs vfs;
            if (statvfs(disk.c_str(), &vfs) != 0) return std::string("statvfs");
            const std::string options = c.limit(vfs, test::read_text(install.download).size());
            if (mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) != 0)
                return "remount " + options + ": " + std::strerror(errno);
            const auto before = test::tree_snapshot(install.target);
            const ApplyResult r = install.apply();
            const std::string head = fill(c.head, install);
            if (r.installed || r.message.substr(0, head.size()) != head ||
                r.message.find("No space left on device") == std::string::npos ||
                ends(r.message, 21) != "; nothing was changed")
                return r.message;
            if (test::tree_snapshot(install.target) != before) return std::string("the install changed");
            if (test::exists(install.staging)) return std::string("the staging folder was left");
            return std::string();
        });
        if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
        EXPECT_EQ(report, "") << c.what;
    }
}

// Links met in a staging folder left behind, or shipped in the release, are
// moved or removed as links: what they point at is never emptied or moved.
TEST(FolderUpdateTest, LinksAreNeverFollowed) {
    Install install;
    TempDir precious;
    write_files(precious.path(), {{"save.dat", "save"}, {"inner/more.dat", "more"}});
    const auto precious_before = test::tree_snapshot(precious.path());
    ASSERT_TRUE(SDL_CreateDirectory(install.staging.c_str()));
    for (const char* name : {"old", "new", "junk"})
        ASSERT_EQ(symlink(precious.path().c_str(), (install.staging + "/" + name).c_str()), 0) << name;
    install.zip(kRelease);
    // The release's own link, zipped as a link.
    ASSERT_EQ(symlink(precious.path().c_str(), (install.zip_source + "/pics").c_str()), 0);
    install.rezip();

    const ApplyResult r = install.apply();
    EXPECT_TRUE(r.installed) << r.message;
    EXPECT_EQ(test::tree_snapshot(precious.path()), precious_before);
    EXPECT_EQ(fs::read_symlink(install.target + "/pics").string(), precious.path());
    EXPECT_FALSE(test::exists(install.staging));
}

TEST(FolderUpdateTest, NameThatWouldLeaveTheInstallIsRefused) {
    for (const std::string name : {"..\\evil", "C:evil", "dir\\file"}) {
        Install install;
        test::write_text(install.download, "zip");
        // bsdtar cleans such names itself; a tar of another system may not.
        install.tar = test::write_script(install.dir / "tar", "mkdir -p new && echo l > new/wqx-launcher && "
                                                              "echo g > new/wqx && echo x > \"new/" + name + "\"\n");
        const auto before = test::tree_snapshot(install.target);
        const ApplyResult r = install.apply();
        EXPECT_EQ(r.message, "the release's zip has an entry outside its folder: " + name + "; nothing was changed");
        EXPECT_FALSE(r.installed);
        EXPECT_EQ(test::tree_snapshot(install.target), before) << name;
        EXPECT_FALSE(test::exists(install.staging));
    }
}

// A "wqx-launcher.old" is the only launcher there is while the folder has no
// "wqx-launcher" of its own: the update leaves it.
TEST(FolderUpdateTest, OldLauncherThatIsTheOnlyCopyIsKept) {
    for (const bool dangling : {false, true}) {
        Install install;
        const std::string launcher = install.target + "/wqx-launcher";
        ASSERT_TRUE(SDL_RemovePath(launcher.c_str()));
        if (dangling) {
            ASSERT_EQ(symlink("gone", launcher.c_str()), 0);
        }
        test::write_text(install.old_launcher, "the only launcher");
        install.zip(kRelease);
        const ApplyResult r = install.apply();
        EXPECT_TRUE(r.installed) << r.message;
        EXPECT_EQ(test::read_text(launcher), "new launcher");
        EXPECT_EQ(test::read_text(install.old_launcher), "the only launcher") << "dangling: " << dangling;
    }
}

TEST(FolderUpdateTest, RollBackTriesEveryMoveAndSaysWhatIsMissing) {
    TempDir dir;
    const std::string staging = dir / "wqx-update.tmp";
    const std::string launcher = dir / "wqx-launcher";
    const std::string old_launcher = dir / "wqx-launcher.old";
    const std::string damaged = "; putting the old files back failed too (what is missing is in " + staging;
    const std::string tail = "): the install may be damaged, get the release from its page";
    struct Case {
        const char* what;
        bool launcher_back;  // the old launcher can go back
        bool file_back;      // the moved file can go back
        std::string expected;
    };
    const Case cases[] = {
        {"all back", true, true, ""},
        {"a file stays out", true, false, "E" + damaged + tail},
        {"the launcher stays out", false, true, "E" + damaged + " and " + old_launcher + tail},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf '" + dir.path() + "'/*").c_str());
        // After: the launcher replaced, a file moved aside, a folder made.
        // No file can be renamed over a folder: the launcher's undo fails.
        if (c.launcher_back)
            test::write_text(launcher, "new launcher");
        else
            write_files(launcher, {{"in the way", ""}});
        test::write_text(old_launcher, "old launcher");
        if (c.file_back) test::write_text(dir / "aside.bin", "old a");
        ASSERT_TRUE(SDL_CreateDirectory((dir / "made").c_str()));
        const MoveJournal journal = {{JournalMove::launcher, launcher, old_launcher, dir / "new/wqx-launcher"},
                                     {JournalMove::move, dir / "a.bin", dir / "aside.bin", ""},
                                     {JournalMove::folder, dir / "made", "", ""}};
        EXPECT_EQ(roll_back(journal, "E", staging, old_launcher), c.expected) << c.what;
        EXPECT_FALSE(test::exists(dir / "made")) << c.what;
        if (c.launcher_back) {
            EXPECT_EQ(test::read_text(launcher), "old launcher") << c.what;
        }
        EXPECT_EQ(test::exists(old_launcher), !c.launcher_back) << c.what;
        EXPECT_EQ(test::exists(dir / "a.bin"), c.file_back) << c.what;
    }
}

// A name that cannot be looked at (its folder may not be entered) is not
// taken for a missing one: a move whose destination is missing never
// happened, wherever its source is; one whose file is at its destination is
// put back, or the roll-back says it could not, and the file stays.
TEST(FolderUpdateTest, RollBackNeverTakesANameItCannotLookAtForAMissingOne) {
    struct Case {
        const char* what;
        Files before;        // the files as the failure left them
        const char* sealed;  // a folder that may not be entered
        MoveJournal (*journal)(const std::string& t, const std::string& s);
        bool complete;
        Files after;  // where the files must be
    };
    const Case cases[] = {
        {"the move in failed, out of a folder the zip sealed",
         {{"install/wqx-update.tmp/old/a.bin", "old a"}, {"install/wqx-update.tmp/new/sealed/a.bin", "new a"}},
         "install/wqx-update.tmp/new/sealed",
         [](const std::string& t, const std::string& s) {
             return MoveJournal{{JournalMove::move, t + "/a.bin", s + "/old/a.bin", ""},
                                {JournalMove::move, s + "/new/sealed/a.bin", t + "/a.bin", ""}};
         },
         true, {{"install/a.bin", "old a"}}},
        {"moved aside out of a folder sealed since",
         {{"install/wqx-update.tmp/old/locked/x", "old x"}, {"install/locked/", ""}},
         "install/locked",
         [](const std::string& t, const std::string& s) {
             return MoveJournal{{JournalMove::move, t + "/locked/x", s + "/old/locked/x", ""}};
         },
         false, {{"install/wqx-update.tmp/old/locked/x", "old x"}}},
        // Its journal must stay: the folder may still be there.
        {"a folder it made, in a folder sealed since",
         {{"install/mods/made/", ""}, {"install/wqx-update.tmp/old/", ""}},
         "install/mods",
         [](const std::string& t, const std::string&) {
             return MoveJournal{{JournalMove::folder, t + "/mods/made", "", ""}};
         },
         false, {{"install/mods/made/", ""}}},
        // A path under a file is not there, as a missing one is not.
        {"a folder it made, under what is a file now",
         {{"install/mods", "a file"}, {"install/wqx-update.tmp/old/", ""}},
         nullptr,
         [](const std::string& t, const std::string&) {
             return MoveJournal{{JournalMove::folder, t + "/mods/made", "", ""}};
         },
         true, {{"install/mods", "a file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_files(dir.path(), c.before);
        const std::string target = dir / "install";
        const std::string staging = target + "/wqx-update.tmp";
        if (c.sealed) {
            ASSERT_EQ(chmod((dir / c.sealed).c_str(), 0644), 0);
        }
        ASSERT_TRUE(test::give_to_nobody(dir.path()));
        const std::string report = test::unprivileged_child_report([&] {
            const std::string message =
                roll_back(c.journal(target, staging), "E", staging, target + "/wqx-launcher.old");
            return c.complete == message.empty() ? std::string() : "roll-back said \"" + message + "\"";
        });
        EXPECT_EQ(report, "");
        if (c.sealed) {
            ASSERT_EQ(chmod((dir / c.sealed).c_str(), 0755), 0);
        }
        for (const auto& [path, bytes] : c.after) {
            if (path.back() == '/')
                EXPECT_TRUE(is_dir_no_follow(dir / path)) << path;
            else
                EXPECT_EQ(test::read_text(dir / path), bytes) << path;
        }
    }
}

// The journal holds only moves that read back as they were written: a path
// holding a NUL (which ends each of its fields) or lying outside the install
// is refused, and no journal is written.
TEST(FolderUpdateTest, JournalRefusesWhatWouldNotReadBackTheSame) {
    using namespace std::string_literals;
    TempDir dir;
    const std::string target = dir / "install";
    const std::string staging = target + "/wqx-update.tmp";
    ASSERT_TRUE(SDL_CreateDirectory(staging.c_str()));
    struct Case {
        const char* what;
        std::string source;
        std::string why;  // "" when it is journaled
    };
    const Case cases[] = {
        {"a plain name", target + "/a", ""},
        {"a NUL inside", target + "/b\0move\0c\0d"s, "it holds a NUL"},
        {"a NUL at the end", target + "/b\0"s, "it holds a NUL"},
        {"outside the install", dir / "elsewhere", "it is not inside " + target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_RemovePath((staging + "/journal").c_str());
        const MoveJournal journal = {{JournalMove::move, c.source, target + "/wqx-update.tmp/old/a", ""}};
        std::string error;
        const bool written = write_journal(staging, target, journal, error);
        EXPECT_EQ(written, c.why.empty()) << error;
        MoveJournal read;
        if (c.why.empty()) {
            ASSERT_EQ(read_journal(staging, target, read), JournalState::pending);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].source, c.source);
            EXPECT_EQ(read[0].destination, journal[0].destination);
            continue;
        }
        EXPECT_EQ(error, "cannot journal " + c.source + ": " + c.why);
        EXPECT_FALSE(test::exists(staging + "/journal"));
        EXPECT_EQ(read_journal(staging, target, read), JournalState::none);
    }
}

// An earlier update's journal decides whether the next one runs: one not
// marked done may have left the install half moved, which only a start
// undoes; one marked done left nothing but the replaced files.
TEST(FolderUpdateTest, AnEarlierUpdatesJournalDecidesWhetherTheNextRuns) {
    using namespace std::string_literals;
    const std::string journal =
        "wqx-launcher update journal 1\0move\0data/a.bin\0wqx-update.tmp/old/data/a.bin\0end\0"s;
    struct Case {
        const char* what;
        Files staging;
        const char* name;
        std::string bytes;
        bool installs;
    };
    const Case cases[] = {
        {"not done", {{"new/", ""}}, "journal", journal, false},
        {"unreadable", {{"new/", ""}}, "journal", "garbage", false},
        {"done", {{"new/", ""}, {"old/data/a.bin", "old a"}}, "journal.done", journal, true},
    };
    for (const Case& c : cases) {
        Install install;
        install.zip(kRelease);
        write_files(install.staging, c.staging);
        test::write_text(install.staging + "/" + c.name, c.bytes);
        const auto before = test::tree_snapshot(install.target);
        const ApplyResult r = install.apply();
        EXPECT_EQ(r.installed, c.installs) << c.what << ": " << r.message;
        if (c.installs) {
            EXPECT_FALSE(test::exists(install.staging)) << c.what;
            continue;
        }
        EXPECT_EQ(r.message, "a previous update was interrupted in " + install.staging + "; nothing was changed");
        EXPECT_EQ(test::tree_snapshot(install.target), before) << c.what;
    }
}

// The staging folder that a successful update could not remove must not
// pass for a failed roll-back's leftovers.
TEST(FolderUpdateTest, StagingLeftAfterSuccessDoesNotStopTheNextUpdate) {
    Install install;
    install.zip(kRelease);
    const std::string zip_copy = install.dir / "zip-copy";
    ASSERT_EQ(std::system(("cp '" + install.download + "' '" + zip_copy + "'").c_str()), 0);
    // A tar that also leaves a folder in "old" that the update cannot empty,
    // even opening up folders of its own: one of root's, moved in.
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder the update cannot open up";
    const std::string held = install.dir / "held";
    install.tar = test::write_script(install.dir / "tar", "'" + bsdtar() + "' \"$@\" || exit $?\nmv '" + held +
                                                              "' old/locked\n");
    ASSERT_TRUE(test::give_to_nobody(install.dir.path()));
    write_files(held, {{"inner/f", "x"}});
    ASSERT_EQ(chmod(held.c_str(), 0777), 0);
    std::string report = test::unprivileged_child_report([&] {
        ApplyResult r = install.apply();
        if (!r.installed) return "first: " + r.message;
        if (!test::exists(install.staging)) return std::string("the locked folder was removed");
        if (test::exists(install.staging + "/old")) return std::string("\"old\" was kept");
        return std::string();
    });
    ASSERT_EQ(report, "");
    // Whatever held the file lets go; the same release again.
    ASSERT_TRUE(test::give_to_nobody(install.staging));
    ASSERT_EQ(std::system(("cp '" + zip_copy + "' '" + install.download + "'").c_str()), 0);
    ASSERT_TRUE(test::give_to_nobody(install.download));
    install.tar = bsdtar();
    report = test::unprivileged_child_report([&] {
        const ApplyResult r = install.apply();
        if (!r.installed) return "second: " + r.message;
        return test::exists(install.staging) ? std::string("staging left") : std::string();
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace ferrolin
