// Hashing a download and checking it against the release's digest. The
// digests below are the published SHA-256 test vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_util.h"
#include "update/verify.h"

namespace ferrolin {
namespace {

using test::TempDir;

// Digests are kept in lower case because sha256_file's result is compared with them character for
// character. Tests that need the other case derive it with upper().
constexpr char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr char kMillionA[] = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

// Takes its argument by value, so the shared constants stay as they are. Only a to z change:
// "ba78" becomes "BA78", the digits passing through.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

TEST(Sha256FileTest, HashesFilesOfEverySize) {
    TempDir dir;
    struct Case {
        std::string content;
        const char* digest;
    };
    // A million bytes is 15 full reads and a short one.
    const Case cases[] = {{"", kEmpty}, {"abc", kAbc}, {std::string(1000000, 'a'), kMillionA}};
    // Every round writes to the same path, so bytes left over from the previous case would change
    // the digest and fail the next one.
    for (const Case& c : cases) {
        const std::string path = dir / "file";
        test::write_text(path, c.content);
        // A non-empty marker shows that success never writes to error; starting from an empty
        // string would hide a call that clears it.
        std::string error = "untouched";
        EXPECT_EQ(sha256_file(path, error), c.digest) << c.content.size() << " bytes";
        EXPECT_EQ(error, "untouched");
    }
}

TEST(Sha256FileTest, MissingFileGivesTheSystemsMessage) {
    TempDir dir;
    const std::string path = dir / "missing";
    std::string error;
    // An empty result means failure. It cannot be confused with an empty file, whose digest is
    // still 64 digits.
    EXPECT_EQ(sha256_file(path, error), "");
    const std::string head = "cannot read " + path + ": ";
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the message.
    ASSERT_EQ(error.rfind(head, 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A folder is refused when opened; reading this process's memory from
// address 0 opens and then fails at the first read.
TEST(Sha256FileTest, FilesThatCannotBeRead) {
    TempDir dir;
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {{dir.path(), "not a regular file"}, {"/proc/self/mem", "Input/output error"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(sha256_file(c.path, error), "") << c.path;
        EXPECT_EQ(error.rfind("cannot read " + c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        error.clear();
        // The digest is well formed, so the call gets as far as the file. It is also the digest of
        // no bytes: if a failed read were taken for the end of the file, this check would wrongly
        // succeed.
        EXPECT_FALSE(verify_download(c.path, std::string("sha256:") + kEmpty, error)) << c.path;
        EXPECT_EQ(error.rfind("cannot read " + c.path + ": ", 0), 0u) << error;
    }
}

TEST(VerifyDownloadTest, MatchingDigestInEitherCase) {
    TempDir dir;
    const std::string path = dir / "package";
    test::write_text(path, "abc");
    // Only the hex digits change case; the "sha256:" prefix stays lower case in both, since
    // "SHA256:" is refused.
    for (const std::string& digest : {std::string("sha256:") + kAbc, "sha256:" + upper(kAbc)}) {
        std::string error = "untouched";
        EXPECT_TRUE(verify_download(path, digest, error)) << digest << ": " << error;
        EXPECT_EQ(error, "untouched");
    }
}

// The file does not exist, so any sentence but the malformed-digest one
// would show that it was opened.
TEST(VerifyDownloadTest, MalformedDigestIsRefusedWithoutOpeningTheFile) {
    TempDir dir;
    const std::string path = dir / "missing";
    const std::string hex(kAbc);
    // A good digest is 7 + 64 = 71 characters. Several cases keep that length so that a length
    // check alone cannot catch them: the one with a space has 8 + 63, and the one without a colon
    // has 6 + 64 + 1. "g" and "G" are the first letters past the hex range in each case.
    const std::string cases[] = {
        "",
        "sha256:",
        "sha512:" + hex,
        "SHA256:" + hex,
        "sha256:" + hex.substr(1),
        "sha256:" + hex + "0",
        "sha256:" + hex.substr(0, 63) + "g",
        "sha256: " + hex.substr(1),
        hex,
        "sha256" + hex + "0",
        "sha256:" + upper(hex).substr(0, 63) + "G",
    };
    for (const std::string& digest : cases) {
        std::string error;
        EXPECT_FALSE(verify_download(path, digest, error)) << digest;
        EXPECT_EQ(error, "the release's digest \"" + digest + "\" is not \"sha256:\" and 64 hex digits");
    }
}

TEST(VerifyDownloadTest, OtherContentIsDamagedWithBothValuesInLowerCase) {
    TempDir dir;
    const std::string path = dir / "package";
    test::write_text(path, "");
    std::string error;
    // The digest goes in as upper case and the expected message holds it in lower case, so the two
    // values can be compared by eye.
    EXPECT_FALSE(verify_download(path, "sha256:" + upper(kAbc), error));
    EXPECT_EQ(error, "the download " + path + " is damaged or not the release: its SHA-256 is " + kEmpty +
                         ", the release's " + kAbc);
}

TEST(VerifyDownloadTest, EmptyFileMatchesTheDigestOfNoBytes) {
    TempDir dir;
    const std::string path = dir / "package";
    test::write_text(path, "");
    std::string error;
    // An empty download is judged by its digest like any other, not refused for its size.
    EXPECT_TRUE(verify_download(path, std::string("sha256:") + kEmpty, error)) << error;
}

TEST(VerifyDownloadTest, MissingDownloadWithAGoodDigest) {
    TempDir dir;
    const std::string path = dir / "missing";
    std::string error;
    EXPECT_FALSE(verify_download(path, std::string("sha256:") + kAbc, error));
    const std::string head = "cannot read " + path + ": ";
    EXPECT_EQ(error.rfind(head, 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Root reads past any permission, so the check runs as an unprivileged user.
TEST(VerifyDownloadTest, UnreadableDownload) {
    TempDir dir;
    const std::string path = dir / "package";
    test::write_text(path, "abc");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The other user must be able to pass through the folder. Otherwise "Permission denied" could
    // come from the folder, and the file's own mode would go untested.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // The result comes back as text, empty meaning success. Each return is a std::string because a
    // lambda without a declared return type needs them all to agree.
    const std::string report = test::unprivileged_child_report([&] {
        std::string error;
        if (verify_download(path, std::string("sha256:") + kAbc, error)) return std::string("verified");
        const std::string expected = "cannot read " + path + ": ";
        // Returning the message itself puts the unexpected text into the failure output of the
        // comparison below.
        if (error.rfind(expected, 0) != 0 || error.find("Permission denied") == std::string::npos) return error;
        return std::string();
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace ferrolin
