#include "data/paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

TEST(Paths, IsAbsolute) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"/a", true}, {"C:\\a", true}, {"c:/a", true}, {"\\a", true}, {"a/b", false},
        {"C:a", false}, {"C:", false}, {"", false}, {"1:/a", false}, {"\xc3\xa9:/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(path_is_absolute(c.path), c.absolute) << c.path;
}

TEST(Paths, Join) {
    struct Case {
        const char *a, *b, *joined;
    } cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"C:\\a\\", "b", "C:\\a\\b"},
        {"C:\\a", "b", "C:\\a\\b"},
        {"C:\\a/x", "b", "C:\\a/x/b"},
        {"/a", "/b", "/b"},
        {"", "b", "b"},
        {"", "", ""},
        {"a", "", "a"},
        {"a", "C:\\b", "C:\\b"},
        {"a", "C:b", "a/C:b"},
        {"a", "b", "a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_join(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(Paths, DirBaseStrip) {
    struct Case {
        const char *path, *dir, *base, *stripped;
    } cases[] = {
        {"/a/b", "/a", "b", "/a/b"},
        {"/b", "/", "b", "/b"},
        {"\\b", "\\", "b", "\\b"},
        {"C:\\b", "C:\\", "b", "C:\\b"},
        {"C:/b", "C:/", "b", "C:/b"},
        {"b", "", "b", "b"},
        {"ab/c", "ab", "c", "ab/c"},
        {"/a/b/", "/a/b", "", "/a/b"},
        {"/a/b.cue", "/a", "b.cue", "/a/b.cue"},
        {"C:\\x\\y.bin", "C:\\x", "y.bin", "C:\\x\\y.bin"},
        {"/a/", "/a", "", "/a"},
        {"/", "/", "", "/"},
        {"//", "/", "", "/"},
        {"C:\\", "C:\\", "", "C:\\"},
        {"C:\\\\", "C:\\", "", "C:\\"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_dir(c.path), c.dir) << c.path;
        EXPECT_EQ(path_base(c.path), c.base) << c.path;
        EXPECT_EQ(path_strip_slash(c.path), c.stripped) << c.path;
    }
}

TEST(Paths, Resolve) {
    EXPECT_EQ(path_resolve("/w", "cfg"), "/w/cfg");
    EXPECT_EQ(path_resolve("/w", "/etc"), "/etc");
    EXPECT_EQ(path_resolve("/w", ""), "/w");
    EXPECT_EQ(path_resolve("", "rel"), "rel");
    EXPECT_EQ(path_resolve("C:\\w", "D:\\x"), "D:\\x");
}

TEST(Paths, ToUrl) {
    struct Case {
        const char *path, *url;
    } cases[] = {
        {"/home/a b/x", "file:///home/a%20b/x"},
        {"C:\\D W\\", "file:///C:/D%20W/"},
        {"/x/\xc3\xa9", "file:///x/%C3%A9"},
        {"/a%b", "file:///a%25b"},
        {"a/b", "file://a/b"},
        {"c:x", "file:///c:x"},
        {"/a+b#c", "file:///a%2Bb%23c"},
        {"/-._~:", "file:///-._~:"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_to_url(c.path), c.url) << c.path;
    EXPECT_EQ(path_to_url(std::string("/a\nb\0c", 6)), "file:///a%0Ab%00c");
}

TEST(Files, KindsOfPath) {
    TempDir dir;
    test::write_text(dir / "f", "x");
    EXPECT_TRUE(is_file(dir / "f"));
    EXPECT_FALSE(is_dir(dir / "f"));
    EXPECT_TRUE(is_dir(dir.path()));
    EXPECT_FALSE(is_file(dir.path()));
    EXPECT_FALSE(is_file(dir / "missing"));
    EXPECT_FALSE(is_dir(dir / "missing"));
    EXPECT_FALSE(is_file(""));
    EXPECT_FALSE(is_dir(""));
}

TEST(Files, MakeDirsCreatesParentsAndAcceptsExisting) {
    TempDir dir;
    std::string error = "untouched";
    EXPECT_TRUE(make_dirs(dir / "a/b/c", &error));
    EXPECT_TRUE(is_dir(dir / "a/b/c"));
    EXPECT_TRUE(make_dirs(dir / "a/b/c", &error));
    EXPECT_EQ(error, "untouched");
    test::write_text(dir / "file", "x");
    EXPECT_FALSE(make_dirs(dir / "file/sub", &error));
    EXPECT_EQ(error.rfind("cannot create " + (dir / "file/sub") + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot create " + (dir / "file/sub") + ": ").size());
}

TEST(Files, ReadKeepsEveryByte) {
    TempDir dir;
    const std::string data("a\0b\r\n\xff", 6);
    test::write_text(dir / "f", data);
    std::string text = "old";
    ASSERT_TRUE(read_file(dir / "f", text));
    EXPECT_EQ(text, data);
    test::write_text(dir / "empty", "");
    ASSERT_TRUE(read_file(dir / "empty", text));
    EXPECT_EQ(text, "");
}

TEST(Files, ReadMissingLeavesTextAndSaysWhy) {
    TempDir dir;
    std::string text = "old", error;
    EXPECT_FALSE(read_file(dir / "missing", text, &error));
    EXPECT_EQ(text, "old");
    const std::string prefix = "cannot read " + (dir / "missing") + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_FALSE(read_file(dir / "missing", text));  // no error text wanted
}

// A file that opens but cannot be read (the loopback device has no speed):
// the read fails instead of giving an empty text.
TEST(Files, ReadErrorIsAFailure) {
    const std::string p = "/sys/class/net/lo/speed";
    if (!is_file(p)) GTEST_SKIP() << "no " << p;
    std::string text = "old", error;
    EXPECT_FALSE(read_file(p, text, &error));
    EXPECT_EQ(text, "old");
    const std::string prefix = "cannot read " + p + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
}

TEST(Files, WriteAtomicReplacesWhole) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "a much longer old content");
    std::string error = "untouched";
    ASSERT_TRUE(write_file_atomic(p, "new", &error));
    EXPECT_EQ(test::read_text(p), "new");
    EXPECT_FALSE(test::exists(p + ".tmp"));
    EXPECT_EQ(error, "untouched");
    ASSERT_TRUE(write_file_atomic(p, ""));
    EXPECT_EQ(test::read_text(p), "");
    // A stale temporary file from an earlier crash is simply overwritten.
    test::write_text(p + ".tmp", "stale stale stale");
    ASSERT_TRUE(write_file_atomic(p, std::string("x\0y", 3)));
    EXPECT_EQ(test::read_text(p), std::string("x\0y", 3));
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

TEST(Files, WriteAtomicIntoMissingFolder) {
    TempDir dir;
    const std::string p = dir / "no/such/settings.json";
    std::string error;
    EXPECT_FALSE(write_file_atomic(p, "x", &error));
    const std::string prefix = "cannot write " + p + ".tmp: ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_FALSE(test::exists(dir / "no"));
}

TEST(Files, WriteAtomicOverDirectoryKeepsItAndLeavesNoTmp) {
    TempDir dir;
    const std::string p = dir / "target";
    ASSERT_TRUE(make_dirs(p + "/inside"));
    std::string error;
    EXPECT_FALSE(write_file_atomic(p, "x", &error));
    const std::string prefix = "cannot replace " + p + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_TRUE(is_dir(p + "/inside"));
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

// Root writes into read-only folders anyway, so the write runs in a child
// dropped to an unprivileged user.
TEST(Files, WriteAtomicInUnwritableFolderKeepsOldFile) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const std::string report = test::unprivileged_child_report([&] {
        std::string error;
        if (write_file_atomic(p, "new", &error)) return std::string("the write succeeded");
        return error.rfind("cannot write " + p + ".tmp: ", 0) == 0 ? std::string() : "error: " + error;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

// A full disk: the write fails part way, the good file stays as it was, and
// the message says why.
TEST(Files, WriteAtomicOnFullDeviceKeepsOldFile) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    struct stat device;
    ASSERT_EQ(stat("/dev/full", &device), 0);
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    ASSERT_EQ(chmod(p.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/full", (p + ".tmp").c_str()), 0);
    std::string error;
    EXPECT_FALSE(write_file_atomic(p, std::string(1 << 16, 'x'), &error));
    EXPECT_EQ(error, "cannot write " + p + ".tmp: " + std::strerror(ENOSPC));
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
    // Keeping the old file's permissions never reaches a device.
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_EQ(after.st_mode, device.st_mode);
}

// A disk that takes only part of the data (here a file size limit): the
// message carries the system's reason, not an empty one.
TEST(Files, WriteAtomicSaysWhyAShortWriteFailed) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    const std::string report = test::child_report([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        std::string error;
        if (write_file_atomic(p, std::string(10000, 'x'), &error)) return std::string("the write succeeded");
        return error;
    });
    EXPECT_EQ(report, "cannot write " + p + ".tmp: " + std::strerror(EFBIG));
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

// The replacement keeps the permissions of the file it replaces; a new file
// gets the usual ones.
TEST(Files, WriteAtomicKeepsPermissions) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    const mode_t old_mask = umask(022);
    ASSERT_TRUE(write_file_atomic(p, "first"));
    struct stat info;
    ASSERT_EQ(stat(p.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    umask(old_mask);
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
        ASSERT_TRUE(write_file_atomic(p, "mode " + std::to_string(mode)));
        ASSERT_EQ(stat(p.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(test::read_text(p), "mode " + std::to_string(mode));
    }
}

// A settings file kept among dotfiles is a link, or a chain of them: the save
// replaces the file they name, beside it, and every link stays as it was.
TEST(Files, WriteAtomicWritesThroughLinks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, link text
    };
    for (bool absolute : {false, true}) {
        TempDir dir;
        ASSERT_TRUE(make_dirs(dir / "config") && make_dirs(dir / "dotfiles"));
        const std::string file = dir / "dotfiles/wqx.json";
        test::write_text(file, "old");
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        const Case cases[] = {
            {"one link", {{"settings.json", absolute ? file : "../dotfiles/wqx.json"}}},
            {"a chain", {{"chain.json", absolute ? file : "../dotfiles/wqx.json"}, {"settings.json", "chain.json"}}},
        };
        for (const Case& c : cases) {
            for (const auto& [name, text] : c.links) {
                SDL_RemovePath((dir / "config/" + name).c_str());
                ASSERT_EQ(symlink(text.c_str(), (dir / "config/" + name).c_str()), 0);
            }
            const std::string p = dir / "config/settings.json";
            const std::string data = std::string("new through ") + c.what;
            std::string error;
            ASSERT_TRUE(write_file_atomic(p, data, &error)) << c.what << ": " << error;
            EXPECT_EQ(test::read_text(file), data) << c.what;
            for (const auto& [name, text] : c.links) {
                char target[4096] = {};
                EXPECT_EQ(readlink((dir / "config/" + name).c_str(), target, sizeof target - 1), ssize_t(text.size()))
                    << c.what << ": " << name << " is no longer a link";
                EXPECT_EQ(std::string(target), text) << c.what;
            }
            struct stat info;
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u) << c.what;
            EXPECT_FALSE(test::exists(p + ".tmp")) << c.what;
            EXPECT_FALSE(test::exists(file + ".tmp")) << c.what;
        }
    }
}

// A link that names nothing, or goes round, is left as it is: the save fails
// and says which temporary file it could not write.
TEST(Files, WriteAtomicKeepsLinksThatNameNothing) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "dotfiles"));
    const struct {
        std::string link_text;
        std::string tmp;  // the temporary file the message names
        int reason;
    } cases[] = {
        {dir / "dotfiles/missing.json", dir / "dotfiles/missing.json.tmp", ENOENT},
        {"../gone/wqx.json", dir / "config/../gone/wqx.json.tmp", ENOENT},
        {"settings.json", "", ELOOP},
    };
    ASSERT_TRUE(make_dirs(dir / "config"));
    const std::string p = dir / "config/settings.json";
    for (const auto& c : cases) {
        SDL_RemovePath(p.c_str());
        ASSERT_EQ(symlink(c.link_text.c_str(), p.c_str()), 0);
        std::string error;
        EXPECT_FALSE(write_file_atomic(p, "new", &error)) << c.link_text;
        const std::string tmp = c.tmp.empty() ? p + ".tmp" : c.tmp;
        EXPECT_EQ(error, "cannot write " + tmp + ": " + std::strerror(c.reason)) << c.link_text;
        char target[4096] = {};
        EXPECT_EQ(readlink(p.c_str(), target, sizeof target - 1), ssize_t(c.link_text.size())) << c.link_text;
        EXPECT_FALSE(test::exists(dir / "dotfiles/missing.json")) << c.link_text;
        EXPECT_FALSE(test::exists(tmp)) << c.link_text;
    }
    EXPECT_FALSE(test::exists(dir / "gone"));
}

TEST(Paths, RealPath) {
    test::TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "a/b"));
    ASSERT_EQ(symlink("a/b", (dir / "link").c_str()), 0);
    const std::string real_dir = real_path(dir.path());
    EXPECT_EQ(real_path(dir / "link"), real_dir + "/a/b");
    EXPECT_EQ(real_path(dir / "a/./b/../b/"), real_dir + "/a/b");
    // What cannot be resolved is only stripped of its trailing separators.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    EXPECT_EQ(real_path(dir / "loop//"), dir / "loop");
    EXPECT_EQ(real_path("/no/such/folder/"), "/no/such/folder");
}

}  // namespace
}  // namespace ferrolin
