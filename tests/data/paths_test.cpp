#include "data/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The write runs in a child that, when the tests run as root, drops to an
// unprivileged user, since root writes into read-only folders anyway.
TEST(Files, WriteAtomicInUnwritableFolderKeepsOldFile) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string error;
        bool wrote = write_file_atomic(p, "new", &error);
        _exit(wrote ? 1 : error.rfind("cannot write " + p + ".tmp: ", 0) == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: wrong message, 3: cannot drop root";
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

// A full disk: the write fails part way, and the good file stays as it was.
TEST(Files, WriteAtomicOnFullDeviceKeepsOldFile) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    ASSERT_EQ(symlink("/dev/full", (p + ".tmp").c_str()), 0);
    std::string error;
    EXPECT_FALSE(write_file_atomic(p, std::string(1 << 16, 'x'), &error));
    EXPECT_EQ(error.rfind("cannot write " + p + ".tmp: ", 0), 0u) << error;
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

}  // namespace
}  // namespace ferrolin
