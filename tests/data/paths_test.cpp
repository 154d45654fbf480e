/*
 * Runs the path text helpers over tables of inputs and expected results, and the file helpers on
 * real files, mostly inside a temporary directory made for each test. The failing saves share one
 * contract: the call returns false, what stood at the target stays, no ".tmp" name is left, and
 * the error names the file and the reason. Cases that need a small disk, a file size limit or an
 * unprivileged user change state of the whole process, so they run in a child process. The child
 * hands back a string and the parent asserts on it.
 */
#include "data/paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

// A drive letter makes a path absolute when a separator follows the colon: "c:/a" is, "C:a" and
// "C:" are not. It has to be an ASCII letter, so "1:/a" and a two-byte UTF-8 letter before the
// colon stay relative.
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

// The added separator follows the style of the first part: "C:\a" gets a backslash, while the
// mixed "C:\a/x" gets a slash. A separator already at the end is not doubled, and an empty part
// adds none. An absolute second part replaces the first; "C:b" is not absolute, so it is appended
// as "a/C:b".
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

// The separator of a root belongs to the root and survives: the folder of "/b" is "/" and not "",
// and "C:\" is not stripped to "C:". Repeated separators at a root shrink to one, as "//" to "/".
// A trailing separator means an empty base name, so "/a/b/" splits into "/a/b" and "".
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

// The base comes first and applies to relative paths; an absolute path wins over it, even on
// another drive. An empty path gives the base itself, and an empty base leaves the path relative.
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
    // The length 6 is needed because the text holds a NUL: built from the pointer alone, the
    // string would end after "b".
    EXPECT_EQ(path_to_url(std::string("/a\nb\0c", 6)), "file:///a%0Ab%00c");
}

// Both questions answer false for a missing or empty path, so a false from one does not imply a
// true from the other.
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
    // A marker value shows that success does not touch the error text, neither when folders are
    // made nor when they are already there.
    std::string error = "untouched";
    EXPECT_TRUE(make_dirs(dir / "a/b/c", &error));
    EXPECT_TRUE(is_dir(dir / "a/b/c"));
    EXPECT_TRUE(make_dirs(dir / "a/b/c", &error));
    EXPECT_EQ(error, "untouched");
    test::write_text(dir / "file", "x");
    // A regular file stands where a parent folder is needed. The message names the whole path
    // asked for, not the part that blocked it.
    EXPECT_FALSE(make_dirs(dir / "file/sub", &error));
    // Searching backwards from position 0 can match at the very start alone, so this is a
    // starts-with test. The system's reason differs between platforms; the next check asks merely
    // that one follows.
    EXPECT_EQ(error.rfind("cannot create " + (dir / "file/sub") + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot create " + (dir / "file/sub") + ": ").size());
}

TEST(Files, ReadKeepsEveryByte) {
    TempDir dir;
    // NUL, CR LF and 0xff are the bytes lost by C string handling, line end conversion or a signed
    // char mistaken for end of file.
    const std::string data("a\0b\r\n\xff", 6);
    test::write_text(dir / "f", data);
    std::string text = "old";
    ASSERT_TRUE(read_file(dir / "f", text));
    EXPECT_EQ(text, data);
    test::write_text(dir / "empty", "");
    // The text still holds the six bytes read before, so an empty file has to clear it and still
    // count as a success.
    ASSERT_TRUE(read_file(dir / "empty", text));
    EXPECT_EQ(text, "");
}

TEST(Files, ReadMissingLeavesTextAndSaysWhy) {
    TempDir dir;
    // A failed read must leave the caller's text alone, so that a value already held there stays
    // usable.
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
    // The attribute depends on the kernel and on what is mounted, so a system without it skips the
    // test.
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
    // Longer than the replacement on purpose: overwriting in place without truncating would leave
    // a tail of the old text behind "new".
    test::write_text(p, "a much longer old content");
    std::string error = "untouched";
    ASSERT_TRUE(write_file_atomic(p, "new", &error));
    EXPECT_EQ(test::read_text(p), "new");
    EXPECT_FALSE(test::exists(p + ".tmp"));
    EXPECT_EQ(error, "untouched");
    // Empty data is a valid save that leaves an empty file, and the error pointer may be left out.
    ASSERT_TRUE(write_file_atomic(p, ""));
    EXPECT_EQ(test::read_text(p), "");
    // A stale temporary file from an earlier crash is simply overwritten.
    test::write_text(p + ".tmp", "stale stale stale");
    // The stale text has 17 bytes and the new data 3, so leftovers in the temporary file would
    // show up in the result.
    ASSERT_TRUE(write_file_atomic(p, std::string("x\0y", 3)));
    EXPECT_EQ(test::read_text(p), std::string("x\0y", 3));
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

TEST(Files, WriteAtomicIntoMissingFolder) {
    TempDir dir;
    const std::string p = dir / "no/such/settings.json";
    std::string error;
    // The message names the temporary file, since that is the one that could not be created. The
    // missing parents are not made either: a save does not call for make_dirs.
    EXPECT_FALSE(write_file_atomic(p, "x", &error));
    const std::string prefix = "cannot write " + p + ".tmp: ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_FALSE(test::exists(dir / "no"));
}

TEST(Files, WriteAtomicOverDirectoryKeepsItAndLeavesNoTmp) {
    TempDir dir;
    const std::string p = dir / "target";
    // The folder at the target is not empty, and the data must not take its place. The failure is
    // reported as "cannot replace" with the target's own name, not as a failed write of the
    // temporary file.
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
    // Mode 0555 takes away the right to add or rename names in the folder. The mode of
    // settings.json itself does not matter for that.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // An empty report means the expected failure took place; other outcomes come back as text,
    // which the comparison in the parent then prints.
    const std::string report = test::unprivileged_child_report([&] {
        std::string error;
        if (write_file_atomic(p, "new", &error)) return std::string("the write succeeded");
        return error.rfind("cannot write " + p + ".tmp: ", 0) == 0 ? std::string() : "error: " + error;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::read_text(p), "old");
    EXPECT_FALSE(test::exists(p + ".tmp"));
}

// Mounts a tmpfs of the given size at folder for the rest of the calling
// process, in a mount namespace of its own (and a user namespace when not
// root), so nothing outside the process sees it. For forked test children.
std::string mount_small_disk(const std::string& folder, const std::string& size) {
    // Returns an empty string on success and otherwise the reason. An unprivileged process may
    // make a mount namespace only along with a user namespace, where it holds the needed
    // capabilities.
    if (geteuid() != 0) {
        // Read before unshare(): in a new user namespace without mappings both calls give the
        // overflow id, and the maps would name the wrong outer user.
        const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no user namespace: ") + std::strerror(errno);
        // The order matters: the kernel refuses gid_map from an unprivileged process until
        // setgroups says "deny". For user 1000 the map reads "0 1000 1": id 0 inside is id 1000
        // outside, for a range of one.
        for (const auto& [file, text] : {std::pair<const char*, std::string>{"/proc/self/setgroups", "deny"},
                                         {"/proc/self/uid_map", "0 " + uid + " 1"},
                                         {"/proc/self/gid_map", "0 " + gid + " 1"}}) {
            const int fd = open(file, O_WRONLY | O_CLOEXEC);
            // A map file takes a single write, so a short one counts as a failure and is not
            // continued.
            const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) close(fd);
            if (!ok) return std::string("cannot write ") + file;
        }
    } else if (unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // Private propagation has to come first: where "/" is a shared mount, the tmpfs would
    // otherwise spread to the namespace it was copied from. The || keeps that order and leaves
    // errno from the call that failed.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return "";
}

// A full disk (a small tmpfs): the write fails part way, the good file stays
// as it was, and the message says why.
TEST(Files, WriteAtomicOnFullDiskKeepsOldFile) {
    TempDir dir;
    const std::string disk = dir / "disk";
    ASSERT_TRUE(make_dirs(disk));
    const std::string p = disk + "/settings.json";
    const std::string report = test::child_report([&]() -> std::string {
        // 16 KiB has room for "old" but not for the 1 << 16 = 65536 bytes written below, so the
        // save runs out of space after it has begun.
        const std::string no_disk = mount_small_disk(disk, "16k");
        // A system that forbids namespaces or the mount is no failure of the save. The prefix lets
        // the parent tell this from a real error, as a skip made in the child would not reach it.
        if (!no_disk.empty()) return "skip: " + no_disk;
        test::write_text(p, "old");
        if (chmod(p.c_str(), 0600) != 0) return "no chmod";
        std::string error;
        if (write_file_atomic(p, std::string(1 << 16, 'x'), &error)) return "the write succeeded";
        // The comparison is exact: ENOSPC has to survive the closing and removing of the temporary
        // file, either of which could change errno.
        if (error != "cannot write " + p + ".tmp: " + std::strerror(ENOSPC)) return "error: " + error;
        if (test::read_text(p) != "old") return "the old file changed";
        if (test::exists(p + ".tmp")) return "the temporary file stayed";
        // Once there is room again the same write goes through.
        if (!write_file_atomic(p, "new", &error)) return "then: " + error;
        return test::read_text(p) == "new" ? "" : "then not written";
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

// A temporary name left by an earlier run may be a link or share its bytes
// with another file: the write never reaches what it names.
TEST(Files, WriteAtomicNeverWritesThroughAStaleTemporaryName) {
    struct Case {
        const char* what;
        // Puts a stale entry at tmp that leads to other, and returns 0 on success as the system
        // calls do.
        std::function<int(const std::string& other, const std::string& tmp)> leave;
        bool other_exists;  // before the write
    };
    const Case cases[] = {
        {"a link to the player's notes", [](auto& other, auto& tmp) { return symlink(other.c_str(), tmp.c_str()); },
         true},
        {"a hard link to them", [](auto& other, auto& tmp) { return link(other.c_str(), tmp.c_str()); }, true},
        {"a link to a file not there", [](auto& other, auto& tmp) { return symlink(other.c_str(), tmp.c_str()); },
         false},
    };
    using Writer = bool (*)(const std::string&, const std::string&, std::string*);
    // Both writers must treat the temporary name alike, though they differ on a link at the
    // target. A call through a function pointer has no default arguments, so the error is passed
    // each time.
    for (Writer writer : {Writer(write_file_atomic), Writer(replace_file_atomic)}) {
        for (const Case& c : cases) {
            // Each case gets its own folder, so no file or link from the round before can decide
            // the result.
            TempDir dir;
            ASSERT_TRUE(make_dirs(dir / "Documents") && make_dirs(dir / "steam"));
            const std::string other = dir / "Documents/notes.txt";
            if (c.other_exists) test::write_text(other, "my notes");
            const std::string p = dir / "steam/shortcuts.vdf";
            test::write_text(p, "old");
            // This relies on the writers using the path plus ".tmp" as their temporary name; with
            // another name the stale entry would not be in their way.
            ASSERT_EQ(c.leave(other, p + ".tmp"), 0) << c.what;
            std::string error;
            ASSERT_TRUE(writer(p, "new", &error)) << c.what << ": " << error;
            // Renaming a stale link onto the target would also make "new" readable through it, so
            // the target must be a regular file itself.
            EXPECT_TRUE(is_file_no_follow(p)) << c.what;
            EXPECT_EQ(test::read_text(p), "new") << c.what;
            EXPECT_FALSE(name_taken(p + ".tmp")) << c.what;
            if (c.other_exists) {
                EXPECT_EQ(test::read_text(other), "my notes") << c.what;
            } else {
                // Opening a dangling link with O_CREAT makes the file it names, so that name has
                // to stay free.
                EXPECT_FALSE(name_taken(other)) << c.what;
            }
        }
    }
}

// A name that cannot be removed (its folder is read-only) is refused, not
// opened: what stands there, or what it shares its bytes with, may be
// another file, and a write probe must not find a read-only folder writable.
TEST(Files, CreateFreshFileRefusesANameItCannotRemove) {
    const struct {
        const char* what;
        std::function<int(const std::string& other, const std::string& name)> leave;
    } cases[] = {
        {"a file", [](auto&, auto& name) {
             test::write_text(name, "left over");
             return chmod(name.c_str(), 0666);
         }},
        {"a link to the player's notes", [](auto& other, auto& name) { return symlink(other.c_str(), name.c_str()); }},
        {"a hard link to them", [](auto& other, auto& name) { return link(other.c_str(), name.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The child runs as another user and needs search permission on the way down. Without it
        // the open would fail for that reason and prove nothing about the leftover.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_TRUE(make_dirs(dir / "Documents") && make_dirs(dir / "locked"));
        const std::string other = dir / "Documents/notes.txt";
        test::write_text(other, "my notes");
        // Writable for everyone, so the notes' own mode cannot be what stops the child: a file
        // opened through the link would really be changed.
        ASSERT_EQ(chmod(other.c_str(), 0666), 0);
        const std::string name = dir / "locked/leftover";
        ASSERT_EQ(c.leave(other, name), 0);
        // Locked only after the leftover is in place, since no name can be added afterwards
        // without root.
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
        // Comparing the whole tree also catches changes outside the two known files, such as an
        // extra name.
        const auto before = test::tree_snapshot(dir.path());
        const std::string report = test::unprivileged_child_report([&]() -> std::string {
            // Cleared so that a value found after the call comes from the call: a refusal has to
            // give its reason.
            errno = 0;
            const int fd = create_fresh_file(name, 0600);
            if (fd < 0) return errno != 0 ? "" : "no reason given";
            // As a caller would: the write shows where the file led.
            write_all(fd, "new", 3);
            close(fd);
            return "opened what stood there";
        });
        EXPECT_EQ(report, "");
        EXPECT_EQ(test::tree_snapshot(dir.path()), before);
        EXPECT_EQ(test::read_text(other), "my notes");
    }
}

// A FIFO or a device where the file should be is not the launcher's to
// replace, whether it stands at the name or a link names it.
TEST(Files, WriteAtomicLeavesSpecialFilesAlone) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", (dir / "link").c_str()), 0);
    // When links are followed, the message names the FIFO that the link leads to and not the link.
    // The link is not tried with replace_file_atomic, which replaces a link itself.
    struct Case {
        std::string path;
        bool follow;
        std::string error;
    } cases[] = {
        {fifo, true, "cannot replace " + fifo + ": not a regular file"},
        {fifo, false, "cannot replace " + fifo + ": not a regular file"},
        {dir / "link", true, "cannot replace " + (dir / "fifo") + ": not a regular file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE((c.follow ? write_file_atomic : replace_file_atomic)(c.path, "new", &error)) << c.path;
        EXPECT_EQ(error, c.error);
        struct stat info;
        // lstat() looks at the name without following it, so a regular file or link put in place
        // of the FIFO would be noticed.
        ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.path;
        EXPECT_FALSE(name_taken(fifo + ".tmp")) << c.path;
    }
    EXPECT_TRUE(test::exists(dir / "link"));
}

// A name in another program's folder that is a link is replaced by the file;
// the file the link named is never written.
TEST(Files, ReplaceAtomicReplacesALinkItself) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "Pictures") && make_dirs(dir / "grid"));
    const std::string cover = dir / "Pictures/my-cover.png";
    test::write_text(cover, "the player's cover");
    ASSERT_EQ(chmod(cover.c_str(), 0604), 0);  // what no usual umask gives
    const std::string p = dir / "grid/4008566160p.png";
    ASSERT_EQ(symlink(cover.c_str(), p.c_str()), 0);
    std::string error;
    ASSERT_TRUE(replace_file_atomic(p, "the launcher's cover", &error)) << error;
    EXPECT_TRUE(is_file_no_follow(p));
    EXPECT_EQ(test::read_text(p), "the launcher's cover");
    EXPECT_EQ(test::read_text(cover), "the player's cover");
    // A new file of its own: the link target's permissions are not taken.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // new file is expected to have 0666 & ~022 = 0644, where the cover has 0604.
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(p.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

// A shell that waits on its input, started with arguments that fill its
// /proc/<pid>/cmdline past a MiB: a regular file whose size reads 0, whatever
// it gives. Ended when the object goes.
class LongCommandLine {
public:
    LongCommandLine() {
        // The word after the script becomes $0 and the later ones positional parameters the script
        // ignores. Ten letters, 'a' to 'j', of 120000 bytes each make over 1200000 bytes, past the
        // 1048576 of a MiB.
        std::vector<std::string> args = {"/bin/sh", "-c", "read line", "sh"};
        // One argument may hold at most 128 KiB.
        for (char c = 'a'; c < 'k'; ++c) args.push_back(std::string(120000, c));
        // Filled once args is complete, because growing that vector could move the strings and
        // leave these pointers dangling.
        std::vector<const char*> argv;
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
            // The kernel shows each argument followed by a NUL, the last one included, so the
            // expected text is built the same way.
            expected_ += a;
            expected_ += '\0';
        }
        argv.push_back(nullptr);
        // With true the shell's input is a pipe that stays open and silent, which keeps "read
        // line" waiting and the process alive.
        process_ = SDL_CreateProcess(argv.data(), true);
        // On failure path_ stays empty, so ok() has to be checked before path() is used.
        if (!process_) return;
        const auto pid = SDL_GetNumberProperty(SDL_GetProcessProperties(process_), SDL_PROP_PROCESS_PID_NUMBER, 0);
        path_ = "/proc/" + std::to_string(pid) + "/cmdline";
    }
    ~LongCommandLine() {
        if (!process_) return;
        // Destroying the SDL object does not stop the process, so it is killed first and then
        // waited for, which leaves no zombie.
        SDL_KillProcess(process_, true);
        SDL_WaitProcess(process_, true, nullptr);
        SDL_DestroyProcess(process_);
    }
    // A copy would kill and destroy the same process a second time.
    LongCommandLine(const LongCommandLine&) = delete;
    LongCommandLine& operator=(const LongCommandLine&) = delete;
    bool ok() const { return process_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& expected() const { return expected_; }

private:
    SDL_Process* process_ = nullptr;
    std::string path_;
    std::string expected_;
};

TEST(Files, ReadRegularFile) {
    TempDir dir;
    constexpr uint64_t kMiB = 1 << 20;
    test::write_text(dir / "small", std::string("a\0b", 3));
    // This file and the next stand on both sides of the limit: exactly 1048576 bytes are accepted,
    // one more is refused.
    test::write_text(dir / "limit", std::string(kMiB, 'x'));
    test::write_text(dir / "over", std::string(kMiB + 1, 'x'));
    ASSERT_EQ(symlink("small", (dir / "link").c_str()), 0);
    ASSERT_TRUE(make_dirs(dir / "folder"));
    // 55 MB, without the disk space: refused by its size, never read.
    const int big = open((dir / "big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(big, 0);
    ASSERT_EQ(ftruncate(big, 55000000), 0);
    close(big);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Gives more than its size says: the limit holds while it is read.
    LongCommandLine shell;
    ASSERT_TRUE(shell.ok()) << SDL_GetError();
    // The new process may not show its arguments yet when creation returns, so the test waits
    // until the whole text can be read.
    ASSERT_TRUE(test::wait_until([&] { return test::read_text(shell.path()) == shell.expected(); }));
    // These checks secure the premise: the content exceeds 1 MiB while the reported size is below
    // it, so looking at the size alone would let the file through.
    ASSERT_GT(shell.expected().size(), kMiB);
    struct stat proc_info;
    ASSERT_EQ(stat(shell.path().c_str(), &proc_info), 0);
    ASSERT_TRUE(S_ISREG(proc_info.st_mode));
    ASSERT_LT(uint64_t(proc_info.st_size), kMiB);
    // An empty why marks a case that must succeed. The limit appears in the message in MiB, so 16
    // * kMiB reads "larger than 16 MiB". The same over-long files are tried with both limits to
    // show that the limit, not the file, decides.
    struct Case {
        std::string path;
        uint64_t most;
        std::string text;  // on success
        std::string why;   // on failure
    } cases[] = {
        {dir / "small", kMiB, std::string("a\0b", 3), ""},
        {dir / "link", kMiB, std::string("a\0b", 3), ""},
        {dir / "limit", kMiB, std::string(kMiB, 'x'), ""},
        {dir / "over", kMiB, "", "larger than 1 MiB"},
        {dir / "over", 16 * kMiB, std::string(kMiB + 1, 'x'), ""},
        {dir / "big", 16 * kMiB, "", "larger than 16 MiB"},
        {dir / "folder", kMiB, "", "not a regular file"},
        {"/dev/zero", kMiB, "", "not a regular file"},
        {fifo, kMiB, "", "not a regular file"},
        {dir / "missing", kMiB, "", std::strerror(ENOENT)},
        {shell.path(), kMiB, "", "larger than 1 MiB"},
        {shell.path(), 16 * kMiB, shell.expected(), ""},
    };
    for (const Case& c : cases) {
        std::string text = "before", error = "untouched";
        bool ok = false;
        // Opening a FIFO for reading blocks until someone opens it for writing. The call therefore
        // runs under a watch that turns a hang into a failed assertion.
        ASSERT_TRUE(test::ends_without_fifo_writer(fifo, [&] { ok = read_regular_file(c.path, text, &error, c.most); }))
            << c.path << " is still being read";
        if (c.why.empty()) {
            EXPECT_TRUE(ok) << c.path << ": " << error;
            // Compared inside EXPECT_TRUE, so a mismatch does not print texts of more than a MiB.
            EXPECT_TRUE(text == c.text) << c.path;
            EXPECT_EQ(error, "untouched");
        } else {
            EXPECT_FALSE(ok) << c.path;
            EXPECT_EQ(text, "before") << c.path;
            EXPECT_EQ(error, "cannot read " + c.path + ": " + c.why);
        }
    }
}

// A disk that takes only part of the data (here a file size limit): the
// message carries the system's reason, not an empty one.
TEST(Files, WriteAtomicSaysWhyAShortWriteFailed) {
    TempDir dir;
    const std::string p = dir / "settings.json";
    test::write_text(p, "old");
    const std::string report = test::child_report([&] {
        // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // write() fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        // Of the 10000 bytes the first write can take 4096, a short count that sets no errno. Only
        // a further write gives EFBIG, so the saving code has to go on to learn the reason.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        std::string error;
        if (write_file_atomic(p, std::string(10000, 'x'), &error)) return std::string("the write succeeded");
        // The message itself is the report here, and the parent compares it whole.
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
    // A fixed mask makes the mode of a new file known: 0666 & ~022 = 0644. The mask belongs to the
    // whole process and is restored below.
    const mode_t old_mask = umask(022);
    ASSERT_TRUE(write_file_atomic(p, "first"));
    struct stat info;
    ASSERT_EQ(stat(p.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    umask(old_mask);
    // 0755 has bits a newly created file would lack, so it must be copied from the old one. 0444
    // shows that a read-only file can be replaced: a rename needs write permission on the folder,
    // not on the file.
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
        // The number is written in decimal, 0600 as "mode 384", and gives each round its own
        // content.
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
    // A relative link text counts from the folder of the link, so "../dotfiles/wqx.json" is looked
    // up from config and not from the current directory.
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
                // symlink() fails on a name that exists, and the second case reuses settings.json.
                // In the first round there is nothing to remove, so the result is ignored.
                SDL_RemovePath((dir / "config/" + name).c_str());
                ASSERT_EQ(symlink(text.c_str(), (dir / "config/" + name).c_str()), 0);
            }
            const std::string p = dir / "config/settings.json";
            const std::string data = std::string("new through ") + c.what;
            std::string error;
            ASSERT_TRUE(write_file_atomic(p, data, &error)) << c.what << ": " << error;
            // Read by the file's own name, because reading through settings.json would also
            // succeed if the link had been replaced.
            EXPECT_EQ(test::read_text(file), data) << c.what;
            for (const auto& [name, text] : c.links) {
                // readlink() adds no terminator; the zeroed buffer and the byte held back supply
                // it. For a name that is no longer a link it returns -1, which differs from the
                // expected length.
                char target[4096] = {};
                EXPECT_EQ(readlink((dir / "config/" + name).c_str(), target, sizeof target - 1), ssize_t(text.size()))
                    << c.what << ": " << name << " is no longer a link";
                EXPECT_EQ(std::string(target), text) << c.what;
            }
            struct stat info;
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u) << c.what;
            EXPECT_FALSE(test::exists(p + ".tmp")) << c.what;
            // The temporary file belongs beside the file the links lead to, but both folders are
            // checked for leftovers.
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
        // Empty stands for the given path plus ".tmp". That is the link naming itself: it has no
        // end to resolve to, so the message falls back to the path passed in. For a relative link
        // the text is joined to the link's folder with its ".." kept.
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
        // Even where the folder exists, as dotfiles does, a save does not create the file a
        // dangling link names.
        EXPECT_FALSE(test::exists(dir / "dotfiles/missing.json")) << c.link_text;
        EXPECT_FALSE(test::exists(tmp)) << c.link_text;
    }
    EXPECT_FALSE(test::exists(dir / "gone"));
}

TEST(Paths, RealPath) {
    test::TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "a/b"));
    ASSERT_EQ(symlink("a/b", (dir / "link").c_str()), 0);
    // The temporary directory may itself lie below a link, so the expected paths start from its
    // resolved form.
    const std::string real_dir = real_path(dir.path());
    EXPECT_EQ(real_path(dir / "link"), real_dir + "/a/b");
    EXPECT_EQ(real_path(dir / "a/./b/../b/"), real_dir + "/a/b");
    // What cannot be resolved is only stripped of its trailing separators.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    // The result starts with the unresolved dir and not real_dir: when a link goes round, no part
    // of the path is resolved.
    EXPECT_EQ(real_path(dir / "loop//"), dir / "loop");
    EXPECT_EQ(real_path("/no/such/folder/"), "/no/such/folder");
}

}  // namespace
}  // namespace ferrolin
