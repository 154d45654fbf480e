// The launcher's executable in the update children's roles: the stand-in tar
// writing and unpacking stored zips, the relaunch record and the folder update.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "selftest/child_run.h"
#include "sync_trace/traced_child.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::ChildCommand;
using test::ChildRun;
using test::read_text;
using test::run_child;
using test::TempDir;
using test::tree_snapshot;
using test::write_text;

// Environment entry given to the children that run the launcher's executable. With it set, the
// argument list alone picks the role: "-c" writes a zip, "-xf" unpacks one, "relaunched" writes
// the record and "apply" updates the folder.
const std::string kUpdateRole = "WQX_LAUNCHER_FAKE_GAME=update";
// Printed, with exit status 64, for an argument list that fits none of the roles.
const std::string kUnknownChild = "self-test: update: unknown child arguments\n";

// Made by make_stored_zip_fixture.py beside this file, which builds the
// bytes with struct and zlib from the record layouts (and, for the deflated
// one, with Python's zipfile), not with the launcher's code.
// 195 bytes: d/ and d/a.txt = "abc".
const char kStoredZip[] =
    "504b03041400000000000000210000000000000000000000000002000000642f504b030414000000000000002100c241"
    "2435030000000300000007000000642f612e747874616263504b01021400140000000000000021000000000000000000"
    "00000000020000000000000000001000000000000000642f504b0102140014000000000000002100c241243503000000"
    "03000000070000000000000000000000000020000000642f612e747874504b0506000000000200020065000000480000"
    "000000";
// 291 bytes: d/, d/a.txt = "abc" stored, d/b.txt = 200 "b" deflated.
const char kDeflatedZip[] =
    "504b03041400000000000000210000000000000000000000000002000000642f504b030414000000000000002100c241"
    "2435030000000300000007000000642f612e747874616263504b030414000000080000002100eae2015d06000000c800"
    "000007000000642f622e7478744b4a1a1e0000504b010214031400000000000000210000000000000000000000000002"
    "0000000000000000000000800100000000642f504b0102140314000000000000002100c2412435030000000300000007"
    "0000000000000000000000800120000000642f612e747874504b0102140314000000080000002100eae2015d06000000"
    "c8000000070000000000000000000000800148000000642f622e747874504b050600000000030003009a000000730000"
    "000000";

// Turns two digits at a time into one byte, so "504b" becomes "PK". A single digit left at the end
// is dropped, and std::stoi throws on a pair that does not start with a hex digit.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Zip numbers are stored low byte first: 0x0021 becomes the bytes 21 00. Bits above the sixteenth
// are cut off without notice, so a caller has to pass a value that fits.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// The low half goes first, which keeps the whole number low byte first: 0x352441c2 becomes c2 41
// 24 35.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The casts matter where char is signed: a byte 0xff would otherwise widen to -1 and set all the
// upper bits. at() throws when pos lies past the end, so a truncated zip ends the test with an
// exception instead of reading beyond the string.
uint32_t get16(const std::string& in, size_t pos) {
    return static_cast<unsigned char>(in.at(pos)) | static_cast<unsigned char>(in.at(pos + 1)) << 8;
}

// get16 returns an unsigned value, so shifting the upper half by 16 cannot overflow a signed type.
uint32_t get32(const std::string& in, size_t pos) { return get16(in, pos) | get16(in, pos + 2) << 16; }

// The checksum zlib computes from a start value of 0 is the one zip records hold. For "abc" it is
// 0x352441c2, seen as c2412435 in kStoredZip.
uint32_t crc_of(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// One local record as a zip tool would write it; the reader needs no more.
struct Local {
    // Both are written as they are, with no check, so a test can build names such as "../x" or one
    // with a NUL byte inside.
    std::string name, data;
    // Method 0 means stored. Flag 0x08 announces a data descriptor after the data, which the
    // unpacker refuses as not a stored entry.
    uint32_t flags = 0, method = 0;
    // The three overrides are 64 bits wide so that -1 stays apart from each value a field can
    // hold, 0xffffffff included.
    int64_t crc = -1;    // -1: the data's own
    int64_t size = -1;   // -1: the data's length
    // -1 takes the name's own length. Another value makes the header claim a length the name does
    // not have, such as 400 for the seven bytes of "d/b.txt".
    int64_t name_length = -1;
};

// Builds the 30-byte header, then the name and the data. Overrides change only what the header
// claims, never the bytes that follow, which is how the tests get records that contradict
// themselves. Records can be joined with "+" to make a zip without a central directory.
std::string local_record(const Local& r) {
    std::string out = "PK\x03\x04";
    put16(out, 20);
    put16(out, r.flags);
    put16(out, r.method);
    put16(out, 0);
    // The date 0x0021 is day 1 plus month 1 shifted left by five, with year 0 counted from 1980: 1
    // January 1980.
    put16(out, 0x0021);
    put32(out, r.crc >= 0 ? static_cast<uint32_t>(r.crc) : crc_of(r.data));
    const uint32_t size = r.size >= 0 ? static_cast<uint32_t>(r.size) : static_cast<uint32_t>(r.data.size());
    // Compressed and uncompressed size are the same number, as stored data is not packed.
    put32(out, size);
    put32(out, size);
    put16(out, r.name_length >= 0 ? static_cast<uint32_t>(r.name_length) : static_cast<uint32_t>(r.name.size()));
    // No extra field, so the data begins right after the name.
    put16(out, 0);
    return out + r.name + r.data;
}

// What a zip reader sees through the central directory: name, external
// attributes, and the data its local record holds.
struct Listed {
    std::string name, data;
    // 0x10 marks a folder; the tests expect 0 for a file.
    uint32_t attributes;
};

// Goes from the end record to the central directory and from each entry there to its local record.
// The end record is looked for only in the last 22 bytes, so a zip with a trailing comment counts
// as unreadable. Too short a text, a missing end record or a wrong central signature gives an
// empty list; an offset past the end throws.
std::vector<Listed> list_zip(const std::string& zip) {
    std::vector<Listed> listed;
    if (zip.size() < 22) return listed;
    const size_t end = zip.size() - 22;
    if (zip.compare(end, 4, "PK\x05\x06") != 0) return listed;
    // The end record holds the directory's offset at 16 and the entry count at 10. In kStoredZip
    // the two local records take 32 and 40 bytes, so the directory starts at 72.
    size_t pos = get32(zip, end + 16);
    for (uint32_t i = 0; i < get16(zip, end + 10); ++i) {
        // Drops what was read so far, so that a damaged directory is not taken for a shorter good
        // one.
        if (zip.compare(pos, 4, "PK\x01\x02") != 0) return {};
        const uint32_t name_length = get16(zip, pos + 28);
        const size_t local = get32(zip, pos + 42);
        const std::string name = zip.substr(pos + 46, name_length);
        // The name and extra lengths come from the local header, since its extra field may differ
        // from the central one. For d/a.txt in kStoredZip this is 32 + 30 + 7 + 0 = 69, where
        // "abc" starts.
        const size_t data = local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
        listed.push_back({name, zip.substr(data, get32(zip, local + 18)), get32(zip, pos + 38)});
        // The next entry follows the 46 fixed bytes, the name, the extra field and the comment.
        pos += 46 + name_length + get16(zip, pos + 30) + get16(zip, pos + 32);
    }
    return listed;
}

// Runs one child in the update role with cwd as its working folder, so that relative arguments
// such as "out.zip" land in the test's own folder. A test that needs another executable fills in a
// ChildCommand itself.
ChildRun run_update_child(const std::vector<std::string>& args, const std::string& cwd) {
    ChildCommand command{args, {kUpdateRole}};
    command.cwd = cwd;
    return run_child(command);
}

// The process's file mode mask, put back afterwards: a strict one shows
// that modes come from the code, not from the mask.
class Umask {
public:
    // umask() sets the new mask and returns the previous one, so a single call both applies and
    // remembers. The mask belongs to the whole process and is inherited by children started while
    // the object lives.
    explicit Umask(mode_t mask) : old_(umask(mask)) {}
    ~Umask() { umask(old_); }

private:
    mode_t old_;
};

// A copy of the launcher in folder, under its release name.
std::string copy_launcher(const std::string& folder, const std::string& tail = "") {
    // Missing parents are made as well, so the callers can name a folder that is not there yet.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/wqx-launcher";
    // Bytes after the ELF image do not change what runs, so a copy can be told apart.
    write_text(path, read_text(WQX_LAUNCHER_EXE) + tail);
    // The copy needs its execute bits before it can be started. chmod sets exactly 0755, whatever
    // the umask is.
    chmod(path.c_str(), 0755);
    return path;
}

// ---- The stand-in tar: writing ----

TEST(UpdateChildTarWrite, TheExampleFolderGivesTheStoredZipByteForByte) {
    // The same folder d with a.txt holding "abc" that the fixture script describes, so the
    // writer's output can be compared with bytes made independently of it.
    TempDir dir;
    std::filesystem::create_directory(dir / "d");
    write_text(dir / "d/a.txt", "abc");
    const ChildRun r = run_update_child({"-c", "-f", "out.zip", "--format", "zip", "d"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string expected = from_hex(kStoredZip);
    // Guards the fixture itself: a digit pair lost from the hex text shows here and not as a fault
    // of the writer.
    ASSERT_EQ(expected.size(), 195u);
    // The digests give a short failure text; the comparison after it decides on the bytes
    // themselves without printing them.
    EXPECT_EQ(test::sha256_of(read_text(dir / "out.zip")), test::sha256_of(expected));
    EXPECT_TRUE(read_text(dir / "out.zip") == expected);
}

TEST(UpdateChildTarWrite, FoldersAreEnteredBeforeTheirContents) {
    TempDir dir;
    std::filesystem::create_directories(dir / "d/sub");
    write_text(dir / "d/a.txt", "abc");
    write_text(dir / "d/sub/b.txt", "b");
    // On this system the backslash is an ordinary character, so this is one file named "x\y" in d.
    // The zip is expected to name it "d/x/y", with the separator that zip names use.
    write_text(dir / "d/x\\y", "backslash");
    const ChildRun r = run_update_child({"-c", "-f", "out.zip", "--format", "zip", "d"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<Listed> listed = list_zip(read_text(dir / "out.zip"));
    // The order in which a folder lists its files is not fixed, so the entries are compared as a
    // map and the positions are kept apart, for the few that must come in order.
    std::map<std::string, std::pair<std::string, uint32_t>> entries;
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < listed.size(); ++i) {
        entries[listed[i].name] = {listed[i].data, listed[i].attributes};
        index[listed[i].name] = i;
    }
    const std::map<std::string, std::pair<std::string, uint32_t>> expected = {
        {"d/", {"", 0x10}},        {"d/a.txt", {"abc", 0}},     {"d/sub/", {"", 0x10}},
        {"d/sub/b.txt", {"b", 0}}, {"d/x/y", {"backslash", 0}},
    };
    // The map would hide an entry written twice, as equal names fall together; the count does not.
    EXPECT_EQ(listed.size(), expected.size());
    EXPECT_EQ(entries, expected);
    // Indexing would also yield 0 for a name that is not there, so this relies on the comparison
    // above having found "d/" among the entries.
    EXPECT_EQ(index["d/"], 0u);
    EXPECT_LT(index["d/sub/"], index["d/sub/b.txt"]);
}

// The writer on the folder dir below cwd: its status, what it printed, and
// whether a zip was left. A writer that waits for ever is ended after a
// minute, which only a fault takes.
// failing_listing: a folder (resolved) whose first listing a failing disk
// cuts short, through the preloaded library, which must then reach the
// writer itself rather than timeout.
std::string write_outcome(const std::string& exe, const std::string& cwd, const std::string& dir,
                          const std::string& failing_listing = "") {
    ChildCommand command{{"-c", "-f", "out.zip", "--format", "zip", dir}, {kUpdateRole}};
    if (failing_listing.empty()) {
        // The limit and the program go in front of the writer's arguments, which gives "timeout 60
        // exe -c -f out.zip ...". On expiry timeout reports a status of its own, 124, so a hanging
        // writer fails the comparison instead of blocking the run.
        command.args.insert(command.args.begin(), {"60", exe});
        command.argv0 = "timeout";
        command.exe = "/usr/bin/timeout";
    } else {
        // Here the writer is started directly, and two more environment entries load the library
        // and name the folder whose listing is to fail.
        command.env.push_back(test::sync_trace_preload());
        command.env.push_back("WQX_SYNC_LIST_EIO=" + failing_listing);
        command.argv0 = "bsdtar";
        command.exe = exe;
    }
    command.cwd = cwd;
    const ChildRun r = run_child(command);
    return "status " + std::to_string(r.exit_code) + "\n" + r.out + r.err +
           (test::exists(cwd + "/out.zip") ? "a zip was written\n" : "");
}

// Below root/d, sixteen folders of 254-byte names, which bring the path from
// root to 4081 bytes, then a leaf whose path from root has length bytes: a
// folder holding a file, or a file. Made one folder at a time, as the whole
// path is longer than the system takes.
std::string make_deep(const std::string& root, size_t length, bool folder) {
    // Each round adds a slash and 254 bytes to the path, so it grows from 1 to 1 + 16 * 255 = 4081
    // bytes.
    const std::string name(254, 'x');
    std::string path = "d";
    // The descriptor stands for the current folder from here on, so each later call takes a single
    // short name and never meets the limit on path length.
    int at = open((root + "/d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 16 && at >= 0; ++i) {
        mkdirat(at, name.c_str(), 0755);
        // The next folder is opened before the current one is closed, because its name is looked
        // up relative to it. A failure leaves at negative, which ends the loop and lets the file's
        // creation fail too.
        const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = next;
        path += "/" + name;
    }
    // One byte is taken by the slash: 4096 - 4081 - 1 leaves a leaf of 14 bytes, and 4095 leaves
    // 13. length has to be above 4082, as a smaller one would leave no name or wrap around below
    // zero.
    const std::string leaf(length - path.size() - 1, 'y');
    if (folder) {
        mkdirat(at, leaf.c_str(), 0755);
        const int inside = openat(at, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = inside;
    }
    // For a folder the file goes inside it under a short name, while the path returned still ends
    // at the folder. O_EXCL makes a leftover of the same name an error.
    const int file = openat(at, folder ? "f" : leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = file >= 0 && write(file, "deep", 4) == 4;
    if (file >= 0) close(file);
    if (at >= 0) close(at);
    // The text for a failure cannot be mistaken for a path the writer names, so a tree that was
    // not built fails the test.
    return written ? path + "/" + leaf : "(not made)";
}

// Something in the tree that a zip of stored folders and files cannot hold
// as it is; the writer names it and writes nothing.
struct Unreadable {
    const char* name;
    // Called when root already holds d/a.txt. It adds the obstacle and returns the path expected
    // in the message, or "(not made)" if that did not work.
    std::function<std::string(const std::string& root)> make;  // the path named, from root
    // The end of the message, after "cannot read", the path and a colon.
    std::string reason;
    // Root may read a file of mode 0, so such a case would show nothing when the tests run as
    // root.
    bool plain_user = false;  // needs a user that permissions hold for
    // The folder argument given to the writer. It differs from "d" in the cases where the argument
    // itself is at fault, such as a link or a plain file.
    std::string dir = "d";
    bool failing_disk = false;  // the listing of the path named fails part-way
};

TEST(UpdateChildTarWrite, WhatCannotBeReadWholeIsNamedAndNoZipIsWritten) {
    // Keeps a failed system call from passing unnoticed: the expected message would then contain
    // "(not made)".
    const auto made = [](const std::string& path, bool ok) { return ok ? path : "(not made)"; };
    const std::vector<Unreadable> cases = {
        {"a file the user may not read",
         [&](const std::string& root) {
             write_text(root + "/d/secret", "x");
             return made("d/secret", chmod((root + "/d/secret").c_str(), 0) == 0);
         },
         "Permission denied", true},
        {"a folder the user may not list",
         [&](const std::string& root) {
             std::filesystem::create_directory(root + "/d/locked");
             write_text(root + "/d/locked/f", "x");
             // Mode 0300 leaves writing and passing through but not reading, so the folder can be
             // entered while listing it is denied.
             return made("d/locked", chmod((root + "/d/locked").c_str(), 0300) == 0);
         },
         "Permission denied", true},
        {"a path of 4096 bytes to a folder", [](const std::string& root) { return make_deep(root, 4096, true); },
         "File name too long"},
        {"a path of 4096 bytes to a file", [](const std::string& root) { return make_deep(root, 4096, false); },
         "File name too long"},
        {"a FIFO, which a plain open waits on for a writer",
         [&](const std::string& root) { return made("d/pipe", mkfifo((root + "/d/pipe").c_str(), 0644) == 0); },
         "a FIFO"},
        {"a socket",
         [&](const std::string& root) { return made("d/sock", test::make_socket(root + "/d/sock")); },
         "a socket"},
        {"a link to a file beside it",
         [&](const std::string& root) { return made("d/alias", symlink("a.txt", (root + "/d/alias").c_str()) == 0); },
         "a symbolic link"},
        {"a link to a file outside the tree",
         [&](const std::string& root) {
             // The target exists and is readable, so the refusal comes from the entry being a link
             // and not from a failed open.
             write_text(root + "/private", "not for the zip");
             return made("d/out", symlink("../private", (root + "/d/out").c_str()) == 0);
         },
         "a symbolic link"},
        {"a link to a folder above, a loop to follow",
         [&](const std::string& root) { return made("d/up", symlink("..", (root + "/d/up").c_str()) == 0); },
         "a symbolic link"},
        {"a link to nothing",
         [&](const std::string& root) { return made("d/gone", symlink("nowhere", (root + "/d/gone").c_str()) == 0); },
         "a symbolic link"},
        {"the folder itself is a link",
         [&](const std::string& root) { return made("dl", symlink("d", (root + "/dl").c_str()) == 0); },
         "a symbolic link", false, "dl"},
        {"the folder is a file",
         [&](const std::string& root) {
             write_text(root + "/f", "x");
             return std::string("f");
         },
         "Not a directory", false, "f"},
        {"no folder at all", [](const std::string&) { return std::string("missing"); }, "No such file or directory",
         false, "missing"},
        {"a folder whose listing a failing disk cuts short",
         [&](const std::string& root) {
             // Only the path of the sub-folder is named, though the writer is started on d: the
             // failure must be reported for the folder in which it happened.
             test::write_files(root + "/d/sub", {{"one", "1"}, {"two", "2"}});
             return std::string("d/sub");
         },
         "Input/output error", false, "d", true},
    };
    // A copy that the plain user may run, wherever the build lies.
    TempDir bin;
    const std::string exe = copy_launcher(bin / "bin");
    // The plain user needs to reach the copy as well, so its folder changes hands before the cases
    // run.
    ASSERT_TRUE(test::give_to_nobody(bin.path()));
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        std::filesystem::create_directory(root / "d");
        write_text(root / "d/a.txt", "abc");
        // The obstacle is made before the expected text is put together, since that text contains
        // the path make returned.
        const std::string path = c.make(root.path());
        const std::string expected = "status 1\nstand-in tar: cannot read " + path + ": " + c.reason + "\n";
        if (c.plain_user) {
            // Ownership changes only after make has built the tree, so that the obstacle belongs
            // to the plain user too and its mode bits decide.
            ASSERT_TRUE(test::give_to_nobody(root.path()));
            // The writer runs under the plain user's rights in a child, and the outcome comes back
            // as text for the comparison here.
            EXPECT_EQ(test::unprivileged_child_report([&] { return write_outcome(exe, root.path(), c.dir); }),
                      expected);
        } else {
            std::string failing;
            if (c.failing_disk) failing = std::filesystem::canonical(root / path).string();
            EXPECT_EQ(write_outcome(exe, root.path(), c.dir, failing), expected);
        }
    }

    // One byte short of the limit is stored as any other path.
    TempDir root;
    // No a.txt this time: the tree is a single chain of d, sixteen folders and the file.
    std::filesystem::create_directory(root / "d");
    const std::string path = make_deep(root.path(), 4095, false);
    ASSERT_EQ(path.size(), 4095u);
    EXPECT_EQ(write_outcome(exe, root.path(), "d"), "status 0\na zip was written\n");
    const std::vector<Listed> listed = list_zip(read_text(root / "out.zip"));
    ASSERT_FALSE(listed.empty());
    // As each folder is entered before its contents, the file at the end of the chain must be the
    // last entry. The full name also shows that no part of the long path was cut.
    EXPECT_EQ(listed.back().name, path);
    EXPECT_EQ(listed.back().data, "deep");
}

TEST(UpdateChildTarWrite, AnotherZipReaderListsTheEntriesDatedAtTheFormatsStart) {
    // The check needs a bsdtar on the PATH, a reader that shares no code with the launcher.
    // Without one the test is skipped, not failed.
    if (std::system("command -v bsdtar >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bsdtar here";
    TempDir dir;
    std::filesystem::create_directory(dir / "d");
    write_text(dir / "d/a.txt", "abc");
    ASSERT_EQ(run_update_child({"-c", "-f", "out.zip", "--format", "zip", "d"}, dir.path()).exit_code, 0);
    const std::string listing = dir / "listing";
    // The fixed time zone keeps the printed dates from depending on the machine. Errors go into
    // the same file, so that they show if the command fails.
    ASSERT_EQ(std::system(("TZ=UTC bsdtar -tvf '" + (dir / "out.zip") + "' > '" + listing + "' 2>&1").c_str()), 0)
        << read_text(listing);
    const std::string text = read_text(listing);
    EXPECT_NE(text.find("Jan  1  1980 d/\n"), std::string::npos) << text;
    // The 3 is the length of "abc", and the newline in the pattern makes sure that the name ends
    // there.
    EXPECT_NE(text.find(" 3 Jan  1  1980 d/a.txt\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 1), "d");  // the folder entry reads as a folder
}

TEST(UpdateChildTarWrite, ATreeTheFormatCannotHoldOrAnUnwritableOutputWritesNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir / "d");
    write_text(dir / "d/a.txt", "abc");
    // The output's folder does not exist. The writer ends with status 1 and no message, and must
    // not make the folder.
    const ChildRun no_folder = run_update_child({"-c", "-f", "none/out.zip", "--format", "zip", "d"}, dir.path());
    EXPECT_EQ(no_folder.exit_code, 1);
    EXPECT_EQ(no_folder.err, "");
    EXPECT_FALSE(test::exists(dir / "none"));

    // 4 GiB take no room in a sparse file. The writer must refuse them
    // unread: with 1 GiB of address space a read would fail, not refuse.
    std::filesystem::create_directory(dir / "big");
    write_text(dir / "big/huge", "");
    // 0x100000000 is 4294967296, one more than the largest value a 32-bit size field holds.
    std::filesystem::resize_file(dir / "big/huge", 0x100000000ull);
    // In sh -c the first word after the script becomes $0, here the launcher, and the rest become
    // "$@". ulimit -v counts in KiB, so 1048576 is the 1 GiB. Through exec the launcher replaces
    // the shell and keeps the limit, and the status and messages are its own.
    ChildCommand limited{{"-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", WQX_LAUNCHER_EXE, "-c", "-f", "out.zip",
                          "--format", "zip", "big"},
                         {kUpdateRole}};
    limited.argv0 = "sh";
    limited.exe = "/bin/sh";
    limited.cwd = dir.path();
    const ChildRun huge = run_child(limited);
    EXPECT_EQ(huge.exit_code, 1);
    EXPECT_EQ(huge.err, "stand-in tar: big: too large for a zip\n");
    // Covers both failures, as neither the missing folder nor the oversized file may leave a zip
    // in dir.
    EXPECT_FALSE(test::exists(dir / "out.zip"));
}

TEST(UpdateChildTarWrite, SixtyFiveThousandFiveHundredThirtyFiveEntriesFitAndOneMoreDoesNot) {
    TempDir dir;
    std::filesystem::create_directory(dir / "d");
    // With the folder's own entry, 65534 files make the largest count the end record holds.
    for (int i = 0; i < 65534; ++i) write_text(dir / ("d/" + std::to_string(i)), "");
    const ChildRun fits = run_update_child({"-c", "-f", "fits.zip", "--format", "zip", "d"}, dir.path());
    ASSERT_EQ(fits.exit_code, 0) << fits.err;
    const std::string zip = read_text(dir / "fits.zip");
    ASSERT_GE(zip.size(), 22u);
    // The entry count sits at offset 10 of the 22-byte end record. 65534 files and the folder make
    // 65535, the largest number 16 bits hold.
    EXPECT_EQ(get16(zip, zip.size() - 22 + 10), 65535u);

    // The 65536th entry would wrap the count to 0, so the writer has to refuse the folder and
    // leave no over.zip.
    write_text(dir / "d/one-more", "");
    const ChildRun over = run_update_child({"-c", "-f", "over.zip", "--format", "zip", "d"}, dir.path());
    EXPECT_EQ(over.exit_code, 1);
    EXPECT_EQ(over.err, "stand-in tar: d: too large for a zip\n");
    EXPECT_FALSE(test::exists(dir / "over.zip"));
}

// ---- The stand-in tar: unpacking ----

TEST(UpdateChildTarUnpack, TheExampleZipUnpacksWithMode0755) {
    TempDir dir;
    write_text(dir / "out.zip", from_hex(kStoredZip));
    // With this mask a folder or file made as 0755 would end up as 0700. The child inherits it, so
    // the expected modes appear only if the unpacker sets them explicitly.
    const Umask strict(077);
    const ChildRun r = run_update_child({"-xf", "out.zip", "-C", "x"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The snapshot shows modes in decimal: 493 is 0755. The file gets the execute bits too, as the
    // launcher inside a release needs them.
    const std::map<std::string, std::string> expected = {{"d", "493 folder"}, {"d/a.txt", "493 file abc"}};
    EXPECT_EQ(tree_snapshot(dir / "x"), expected);
}

struct UnpackCase {
    const char* name;
    // The bytes of in.zip, often joined from local records without a central directory, since
    // unpacking walks the local records from the start.
    std::string zip;  // "" with no_file: there is none
    int exit_code;
    std::string err;  // "ZIP" stands for the zip argument
    std::map<std::string, std::string> tree;  // x afterwards, without modes
    bool no_file = false;
};

TEST(UpdateChildTarUnpack, EachFailureHasItsMessageAndKeepsTheEntriesBeforeIt) {
    const std::string not_a_zip = "stand-in tar: Error opening archive: ZIP is not a zip\n";
    const std::string not_stored = "stand-in tar: ZIP: not a stored zip entry\n";
    const std::string bad = "stand-in tar: ZIP: a bad entry\n";
    // Put in front of a faulty record, this good one shows that entries unpacked before the fault
    // stay in place: a failure stops the walk but undoes nothing.
    const std::string abc = local_record({"d/a.txt", "abc"});
    const std::map<std::string, std::string> kept = {{"d", "folder"}, {"d/a.txt", "file abc"}};
    // The overrides follow the order of Local: name, data, flags, method, crc, size, name_length.
    // In "data past the end" the header claims 2 bytes where only "b" follows; in "a name past the
    // end" it claims 400 bytes of name. Whether the first bytes are a local record decides between
    // "not a zip" and a later message; once a good record was read, a rest too short for a header
    // ends the walk with status 0.
    const std::vector<UnpackCase> cases = {
        {"nine bytes", "not a zip", 1, not_a_zip, {}},
        {"no file at all reads as empty", "", 1, not_a_zip, {}, true},
        {"an empty file", "", 1, not_a_zip, {}},
        {"long enough but no local record first", std::string(64, 'x'), 1, not_a_zip, {}},
        {"a central directory first", "PK\x01\x02" + std::string(60, '\0'), 1, not_a_zip, {}},
        {"a real zip tool's deflated entry", from_hex(kDeflatedZip), 1, not_stored, kept},
        {"a data descriptor follows", abc + local_record({"d/b.txt", "b", 0x08}), 1, not_stored, kept},
        {"data past the end", abc + local_record({"d/b.txt", "b", 0, 0, -1, 2}), 1, not_stored, kept},
        {"a name past the end", abc + local_record({"d/b.txt", "b", 0, 0, -1, -1, 400}), 1, not_stored, kept},
        {"the largest sizes", abc + local_record({"d/b.txt", "b", 0, 0, -1, 0xffffffff, 0xffff}), 1, not_stored,
         kept},
        {"a crc that does not match", abc + local_record({"d/b.txt", "b", 0, 0, 0x12345678}), 1, bad, kept},
        {"local records alone end at the end", abc + local_record({"d/e/", ""}), 0, "",
         {{"d", "folder"}, {"d/a.txt", "file abc"}, {"d/e", "folder"}}},
        {"a record shorter than its header ends the walk", abc + "PK\x03\x04", 0, "", kept},
        {"a file in the way", local_record({"d", "file"}) + abc, 1, "stand-in tar: cannot write x/d/a.txt\n",
         {{"d", "file file"}}},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A missing zip must give the same message and status as an empty one.
        if (!c.no_file) write_text(dir / "in.zip", c.zip);
        const ChildRun r = run_update_child({"-xf", "in.zip", "-C", "x"}, dir.path());
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, "");
        std::string err = c.err;
        // The child names the zip as it was given on the command line, so the placeholder becomes
        // "in.zip". Messages without it stay as they are.
        if (const size_t at = err.find("ZIP"); at != std::string::npos) err.replace(at, 3, "in.zip");
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(tree_snapshot(dir / "x", false), c.tree);
    }
}

// Each name would put its entry outside the target folder, on this system or
// where "\" and drive letters separate paths, or cut short at a NUL byte
// under another entry's name.
TEST(UpdateChildTarUnpack, NamesThatLeaveTheTargetAreRefusedAndNothingIsWritten) {
    using namespace std::string_literals;
    TempDir dir;
    // The s suffix keeps the bytes after the NUL, which a plain literal would lose. The rule is
    // wider than path parts equal to "..": "d/a..b" is refused too, with the dots in the middle of
    // a part. An empty name is refused as well.
    const std::vector<std::string> names = {
        "../x", "a/../../x", dir / "absolute", "C:/x", "c:x", "Z:\\x", "a\\..\\x", "\\x", "t\\x",
        "x/..", "..",        "",                "d/a..b", "e/a.txt\0.evil"s, "a\0x"s,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE("name \"" + name + "\"");
        TempDir work;
        // The target is made beforehand, so the snapshots can be compared whole and a refused
        // entry may not even add a folder.
        std::filesystem::create_directory(work / "t");
        write_text(work / "bad.zip", local_record({name, "escaped"}));
        const std::map<std::string, std::string> before = tree_snapshot(work.path());
        // Two folders are watched: work would show a name that climbs out of t, and dir would show
        // the absolute name, which points into it.
        const std::map<std::string, std::string> outside = tree_snapshot(dir.path());
        const ChildRun r = run_update_child({"-xf", "bad.zip", "-C", "t"}, work.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "stand-in tar: bad.zip: a bad entry\n");
        EXPECT_EQ(tree_snapshot(work.path()), before);
        EXPECT_EQ(tree_snapshot(dir.path()), outside);
    }

    // Close to the refused ones but inside: a colon after the second byte,
    // a digit before it, dots that are not "..".
    for (const std::string name : {"ab:c", "1:x", "d/.x/a.b", "d/x:"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        TempDir work;
        // These names are taken as they stand, so the file must appear below t under exactly the
        // same name.
        write_text(work / "ok.zip", local_record({name, "inside"}));
        const ChildRun r = run_update_child({"-xf", "ok.zip", "-C", "t"}, work.path());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_text(work / ("t/" + name)), "inside");
    }
}

// A link the target folder already holds, on the way to an entry or at its
// own name, would have the entry written wherever it points.
struct LinkCase {
    const char* name;
    std::string link;    // below the target folder t
    std::string points;  // what it names, from where it lies
    std::string entry;   // with a trailing "/" a folder entry
};

TEST(UpdateChildTarUnpack, AnEntryThroughOrAtALinkInTheTargetIsRefusedAndNothingIsWritten) {
    const std::vector<LinkCase> cases = {
        {"a folder on the way is a link", "lnk", "../outside", "lnk/x"},
        {"a deeper folder is a link", "d/lnk", "../../outside", "d/lnk/x"},
        {"a folder entry is a link", "lnk", "../outside", "lnk/"},
        {"the file's own name is a link", "f", "../outside/f", "f"},
        {"the file's own name is a link to nothing", "g", "../outside/new", "g"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        std::filesystem::create_directories(work / "outside");
        write_text(work / "outside/f", "mine");
        // Not the mode an unpacked folder gets, so a change through the link shows.
        chmod((work / "outside").c_str(), 0700);
        // Makes t, and for "d/lnk" also t/d, so that the link has a folder to lie in.
        std::filesystem::create_directories(std::filesystem::path(work / ("t/" + c.link)).parent_path());
        // The target is read from the link's own folder, which is why the deeper case needs one
        // more ".." to reach outside.
        ASSERT_EQ(symlink(c.points.c_str(), (work / ("t/" + c.link)).c_str()), 0);
        // A name ending in "/" is a folder entry and carries no data.
        write_text(work / "bad.zip", local_record({c.entry, c.entry.ends_with("/") ? "" : "escaped"}));
        const std::map<std::string, std::string> before = tree_snapshot(work.path());
        const ChildRun r = run_update_child({"-xf", "bad.zip", "-C", "t"}, work.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "stand-in tar: bad.zip: a bad entry\n");
        // The snapshot covers t and outside together with their modes, so a file written through
        // the link, a changed mode and a replaced link would all show.
        EXPECT_EQ(tree_snapshot(work.path()), before);
    }

    // A link elsewhere in the target does not stand in the way of names
    // that merely start like it.
    TempDir work;
    std::filesystem::create_directories(work / "t");
    ASSERT_EQ(symlink("../outside", (work / "t/lnk").c_str()), 0);
    // Both names begin with "lnk", the link's name. A check that compared text and not whole path
    // parts would refuse them.
    write_text(work / "ok.zip", local_record({"lnk.d/x", "inside"}) + local_record({"lnkx", "too"}));
    const ChildRun r = run_update_child({"-xf", "ok.zip", "-C", "t"}, work.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_text(work / "t/lnk.d/x"), "inside");
    EXPECT_EQ(read_text(work / "t/lnkx"), "too");
}

// A file already at an entry's name may be another name of a file elsewhere
// (a hard link): the entry takes the name, the other file keeps its bytes.
TEST(UpdateChildTarUnpack, AFileAtAnEntrysNameIsReplacedNotWrittenThrough) {
    // Once directly in the target and once in a folder that already exists there.
    for (const std::string name : {"f", "d/f"}) {
        SCOPED_TRACE(name);
        TempDir work;
        std::filesystem::create_directories(work / "outside");
        std::filesystem::create_directories(work / "t/d");
        write_text(work / "outside/f", "mine");
        // After link() both names stand for the same file. Opening t's name for writing and
        // truncating it would change outside/f as well, so the unpacker has to put a new file in
        // its place.
        ASSERT_EQ(link((work / "outside/f").c_str(), (work / ("t/" + name)).c_str()), 0);
        write_text(work / "in.zip", local_record({name, "from the zip"}));
        const ChildRun r = run_update_child({"-xf", "in.zip", "-C", "t"}, work.path());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_text(work / "outside/f"), "mine");
        EXPECT_EQ(read_text(work / ("t/" + name)), "from the zip");
        struct stat info;
        ASSERT_EQ(lstat((work / ("t/" + name)).c_str(), &info), 0);
        // A count of 1 shows that the name now belongs to a file of its own. lstat looks at the
        // entry itself and would not follow a link.
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
    }
}

// ---- Choosing the role ----

TEST(UpdateChildDispatch, ArgumentListsOfNoRoleAreAUsageErrorAndTouchNothing) {
    // Near misses of the real argument lists: a word too many or too few, options swapped, another
    // letter case, a trailing space. The match must be exact, since a list taken for a role would
    // go on to write files.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-xf", "in.zip", "-C", "x", "more"},
        {"-x", "in.zip", "-C", "x"},
        {"-xf", "in.zip", "-c", "x"},
        {"-XF", "in.zip", "-C", "x"},
        {"-C", "x", "-xf", "in.zip"},
        {"-c", "out.zip", "-f", "--format", "zip", "d"},
        {"-c", "-f", "out.zip", "--format", "zip"},
        {"-c", "-f", "out.zip", "--format", "zip", "d", "e"},
        {"-cf", "out.zip", "--format", "zip", "d", "e"},
        {"relaunched"},
        {"relaunched", "record", "more", "words"},
        {"relaunched ", "record"},
        {"apply", "a.zip", "sha256:00", "tar"},
        {"apply", "a.zip", "sha256:00", "tar", "record", "more"},
        {"Apply", "a.zip", "sha256:00", "tar", "record"},
        {"tar", "-xf", "in.zip", "-C"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string shown;
        // The brackets make a trailing space or an empty list visible in the failure text.
        for (const std::string& a : args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        TempDir dir;
        std::filesystem::create_directory(dir / "d");
        // A valid zip and a folder d are in place, so a list wrongly accepted would find something
        // to work on and change the snapshot.
        write_text(dir / "in.zip", from_hex(kStoredZip));
        const std::map<std::string, std::string> before = tree_snapshot(dir.path());
        const ChildRun r = run_update_child(args, dir.path());
        EXPECT_EQ(r.exit_code, 64);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kUnknownChild);
        EXPECT_EQ(tree_snapshot(dir.path()), before);
    }
}

// ---- The relaunched launcher ----

struct RecordCase {
    const char* name;
    const char* old;  // what lies at wqx-launcher.old: "", "file" or "folder"
    std::string record;
    // Whether the old launcher is still there afterwards; if so, the child must also have said on
    // its error output why.
    bool old_stays;
};

TEST(UpdateChildRelaunched, TheRecordSaysWhatTheStartUpCleanUpLeftOfTheOldLauncher) {
    const std::vector<RecordCase> cases = {
        {"nothing there", "", "relaunched\nold gone\n", false},
        {"the old launcher is removed first", "file", "relaunched\nold gone\n", false},
        {"a folder with files cannot be removed", "folder", "relaunched\nold present\n", true},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChildCommand command{{"relaunched", dir / "record"}, {kUpdateRole}};
        // The clean-up looks beside the running executable, so a copy in the test's folder keeps
        // it away from the build's own folder.
        command.exe = copy_launcher(dir / "bin");
        command.cwd = dir.path();
        // The launcher names its folder as the kernel resolved it.
        const std::string old = std::filesystem::canonical(dir / "bin").string() + "/wqx-launcher.old";
        if (std::string(c.old) == "file") write_text(old, "the previous launcher");
        // A folder with a file in it stands for an old launcher that cannot be deleted. The
        // start-up must go on regardless: the status stays 0 and the record is still written.
        if (std::string(c.old) == "folder") {
            std::filesystem::create_directory(old);
            write_text(old + "/kept", "x");
        }
        const ChildRun r = run_child(command);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        // "old gone" in the case where the file was there shows the order: the clean-up has
        // finished before the record is written.
        EXPECT_EQ(read_text(dir / "record"), c.record);
        EXPECT_EQ(test::exists(old), c.old_stays);
        if (c.old_stays) {
            const std::string said = "launcher: cannot remove " + old + ": ";
            // Only the beginning is compared, because the reason after it is the system's own
            // text.
            EXPECT_EQ(r.err.substr(0, said.size()), said);
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(UpdateChildRelaunched, ARecordThatCannotBeWrittenEndsWithOne) {
    TempDir dir;
    // The record's folder does not exist. The child ends with 1 and prints nothing, and it does
    // not make the folder.
    ChildCommand command{{"relaunched", dir / "missing/record"}, {kUpdateRole}};
    command.exe = copy_launcher(dir / "bin");
    const ChildRun r = run_child(command);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(test::exists(dir / "missing"));
}

// ---- The installed launcher updating its own folder ----

struct ApplyCase {
    const char* name;
    // False passes 64 zeros as the digest, which stops the update before anything is unpacked.
    bool good_digest;
    bool bad_entry;      // the release's zip also holds an entry that climbs out
    // False puts a text file in the launcher's place, which lets the update itself succeed and
    // only the start of the new launcher fail.
    bool launcher_runs;  // the release's wqx-launcher is a program
};

TEST(UpdateChildApply, TheFolderIsUpdatedAndTheNewLauncherRecordsItsStartOrNothingChanges) {
    const std::string release_tail = "\nrelease 9.9.9\n";
    const std::vector<ApplyCase> cases = {
        {"a good release", true, false, true},
        {"a wrong digest", false, false, true},
        {"an entry the stand-in tar refuses", true, true, true},
        {"a release whose launcher cannot start", true, false, false},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The messages name the folder as the system resolves it, so the expected texts need the
        // resolved path too.
        const std::string install = std::filesystem::canonical(dir.path()).string() + "/install";
        const std::string exe = copy_launcher(install);
        write_text(install + "/wqx", "old game\n");
        // Not part of the release, so it must survive the update, while wqx is replaced by the
        // release's file of that name.
        write_text(install + "/saves.txt", "mine\n");

        const std::string root = (dir / "release") + "/wqx-9.9.9-windows-x86_64";
        copy_launcher(root, release_tail);
        // Unpacked files get mode 0755, so the start fails because of what the file holds, not for
        // want of execute bits.
        if (!c.launcher_runs) write_text(root + "/wqx-launcher", "no program\n");
        write_text(root + "/wqx", "new game\n");
        const std::string zip = dir / "wqx-update.zip";
        // Run from within the release folder, so that the entry names begin with
        // wqx-9.9.9-windows-x86_64/ and not with the test's path.
        const ChildRun made = run_update_child({"-c", "-f", zip, "--format", "zip", "wqx-9.9.9-windows-x86_64"},
                                               dir / "release");
        ASSERT_EQ(made.exit_code, 0) << made.err;
        // The bad record goes in front of the finished zip and the offsets in the central
        // directory are left alone; the unpacker walks the local records and meets this one first.
        if (c.bad_entry) write_text(zip, local_record({"../escaped", "x"}) + read_text(zip));
        // Taken after the bad record was added, so that this case passes the digest check and gets
        // as far as unpacking.
        const std::string sha = test::sha256_of(read_text(zip));
        const std::string digest = "sha256:" + (c.good_digest ? sha : std::string(64, '0'));

        const std::map<std::string, std::string> before = tree_snapshot(install);
        const std::string record = dir / "record";
        ChildCommand command{{"apply", zip, digest, WQX_LAUNCHER_EXE, record}, {kUpdateRole}};
        // The installed copy is the one that runs, and the folder it lies in is the one it
        // updates.
        command.exe = exe;
        command.cwd = dir.path();
        const ChildRun r = run_child(command);
        EXPECT_EQ(r.err, "");

        // The files are already exchanged when the start fails, and they stay so: wqx is the new
        // one and the zip is used up. Status 1 and the missing record tell this case from a full
        // success.
        if (!c.launcher_runs) {
            EXPECT_EQ(r.exit_code, 1);
            const std::string start = "the install folder " + install +
                                      " was updated, but the new launcher could not be started (cannot start " +
                                      install + "/wqx-launcher: ";
            EXPECT_EQ(r.out.substr(0, start.size()), start) << r.out;
            const std::string end = "): start it again\n";
            // Beginning and end are fixed, with the system's reason between them. The length test
            // makes sure that there is a reason and that the two parts do not overlap.
            EXPECT_TRUE(r.out.size() > start.size() + end.size() && r.out.ends_with(end)) << r.out;
            EXPECT_EQ(read_text(install + "/wqx"), "new game\n");
            EXPECT_FALSE(test::exists(zip));
            EXPECT_FALSE(test::exists(record));
            continue;
        }
        if (c.good_digest && !c.bad_entry) {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.out, "the install folder " + install + " was updated; the new launcher was started\n");
            // The new launcher is a process of its own and may still be starting when the updating
            // child has ended, so the record has to be waited for.
            EXPECT_TRUE(test::wait_until([&] { return !read_text(record).empty(); }));
            EXPECT_EQ(read_text(record), "relaunched\nold gone\n");
            const std::map<std::string, std::string> after = tree_snapshot(install, false);
            // Exactly the three files: neither the old launcher nor a working folder of the update
            // may remain.
            ASSERT_EQ(after.size(), 3u);
            // The tail tells the release's copy from the one installed before, which is otherwise
            // the same program. Wrapped in EXPECT_TRUE, a mismatch does not print the whole
            // executable.
            EXPECT_TRUE(after.at("wqx-launcher") == "file " + read_text(WQX_LAUNCHER_EXE) + release_tail);
            EXPECT_EQ(after.at("wqx"), "file new game\n");
            EXPECT_EQ(after.at("saves.txt"), "file mine\n");
            EXPECT_FALSE(test::exists(zip));
            continue;
        }
        // What remains are the wrong digest and the refused entry. Both must leave the install
        // folder, modes included, and the zip as they were, and start no launcher.
        EXPECT_EQ(r.exit_code, 1);
        if (!c.good_digest) {
            EXPECT_EQ(r.out, "the download " + zip + " is damaged or not the release: its SHA-256 is " + sha +
                                 ", the release's " + std::string(64, '0') + "; nothing was changed\n");
        } else {
            // The message carries the unpacker's own error line. It says package.zip and not
            // wqx-update.zip, as the update hands over the release under that name.
            EXPECT_EQ(r.out, std::string("cannot unpack the release (") + WQX_LAUNCHER_EXE +
                                 " -xf, status 1): stand-in tar: package.zip: a bad entry; nothing was changed\n");
        }
        EXPECT_TRUE(tree_snapshot(install) == before);
        EXPECT_TRUE(test::exists(zip));
        EXPECT_FALSE(test::exists(record));
        EXPECT_FALSE(test::exists(dir / "escaped"));
    }
}

}  // namespace
}  // namespace ferrolin
