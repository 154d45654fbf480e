// The release check: reading the latest-release answer, judging a finished
// run, the state's text, the addresses, and the check run end to end through
// a stand-in curl.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/json.h"
#include "test_util.h"
#include "update/release_check.h"

namespace ferrolin {
namespace {

using test::SdlEnv;
using test::TempDir;
using test::wait_until;

const std::string kHex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A latest-release answer for tag with one asset object (its members as JSON
// text), padded by other releases' packages around it.
std::string answer(const std::string& tag, const std::string& asset_members) {
    return "{\"url\": \"https://api.example/repos/o/n/releases/1\", \"tag_name\": \"" + tag +
           "\", \"name\": \"Quillmoor " + tag + "\", \"html_url\": \"https://example.org/o/n/releases/tag/" + tag +
           "\", \"draft\": false, \"assets\": [{\"name\": \"wqx-0.5.0-windows-x86_64.zip\", \"size\": 1}, {" +
           asset_members + "}]}";
}

// The usual asset of v0.5.0.
const std::string kAsset = "\"name\": \"wqx-0.5.0-x86_64.AppImage\", \"size\": 73400320, \"digest\": \"sha256:" +
                           kHex + "\", \"browser_download_url\": \"https://example.org/d/wqx-0.5.0-x86_64.AppImage\"";

Release parsed(const std::string& text) {
    Release release;
    std::string error;
    EXPECT_TRUE(parse_latest_release(text, "wqx", false, release, error)) << error;
    return release;
}

TEST(ParseLatestReleaseTest, ReadsTheReleaseAndItsPackage) {
    Release old;
    old.tag = "v9.9.9";
    old.asset_found = true;
    Release release = old;
    std::string error = "untouched";
    ASSERT_TRUE(parse_latest_release(answer("v0.5.0", kAsset), "wqx", false, release, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(release.tag, "v0.5.0");
    EXPECT_EQ(version_text(release.version), "0.5.0");
    EXPECT_EQ(release.name, "Quillmoor v0.5.0");
    EXPECT_EQ(release.html_url, "https://example.org/o/n/releases/tag/v0.5.0");
    EXPECT_TRUE(release.asset_found);
    EXPECT_EQ(release.asset_name, "wqx-0.5.0-x86_64.AppImage");
    EXPECT_EQ(release.download_url, "https://example.org/d/wqx-0.5.0-x86_64.AppImage");
    EXPECT_EQ(release.size, 73400320);
    EXPECT_EQ(release.digest, kHex);
}

TEST(ParseLatestReleaseTest, WindowsPackageWhenAsked) {
    Release release;
    std::string error;
    ASSERT_TRUE(parse_latest_release(answer("v0.5.0", kAsset), "wqx", true, release, error));
    EXPECT_TRUE(release.asset_found);
    EXPECT_EQ(release.asset_name, "wqx-0.5.0-windows-x86_64.zip");
    EXPECT_EQ(release.size, 1);
}

// The package's name is built from the parsed version, and must match whole.
TEST(ParseLatestReleaseTest, PackageMatchesByItsWholeName) {
    const std::string text =
        "{\"tag_name\": \"v00.5.0\", \"assets\": [1, \"wqx-0.5.0-x86_64.AppImage\", null, [], {\"size\": 5},"
        " {\"name\": 7}, {\"name\": \"wqx-0.5.0-x86_64.AppImage.zsync\", \"size\": 1},"
        " {\"name\": \"wqx-0.5.0-x86_64.appimage\", \"size\": 2}, {\"name\": \"xwqx-0.5.0-x86_64.AppImage\"},"
        " {\"name\": \"wqx-00.5.0-x86_64.AppImage\", \"size\": 3},"
        " {\"name\": \"wqx-0.5.0-x86_64.AppImage\", \"size\": 4, \"browser_download_url\": \"first\"},"
        " {\"name\": \"wqx-0.5.0-x86_64.AppImage\", \"size\": 5, \"browser_download_url\": \"second\"}]}";
    Release release = parsed(text);
    EXPECT_TRUE(release.asset_found);
    EXPECT_EQ(release.size, 4);
    EXPECT_EQ(release.download_url, "first");
}

TEST(ParseLatestReleaseTest, ReleaseWithoutThePackageIsStillARelease) {
    const std::string cases[] = {
        "{\"tag_name\": \"v0.5.0\"}",
        "{\"tag_name\": \"v0.5.0\", \"assets\": []}",
        "{\"tag_name\": \"v0.5.0\", \"assets\": {\"name\": \"wqx-0.5.0-x86_64.AppImage\"}}",
        "{\"tag_name\": \"v0.5.0\", \"assets\": [{\"name\": \"wqx-0.4.0-x86_64.AppImage\", \"size\": 3}]}",
        "{\"tag_name\": \"v0.5.0\", \"assets\": [{\"name\": \"other-0.5.0-x86_64.AppImage\", \"size\": 3}]}",
    };
    for (const std::string& text : cases) {
        Release release = parsed(text);
        EXPECT_EQ(release.tag, "v0.5.0") << text;
        EXPECT_FALSE(release.asset_found) << text;
        EXPECT_EQ(release.asset_name, "") << text;
        EXPECT_EQ(release.download_url, "") << text;
        EXPECT_EQ(release.size, -1) << text;
        EXPECT_EQ(release.digest, "") << text;
        EXPECT_EQ(release.name, "") << text;
    }
}

TEST(ParseLatestReleaseTest, SizeIsAWholeNumberOfBytesOrUnknown) {
    struct Case {
        const char* size;  // JSON text; null leaves the member out
        int64_t expected;
    };
    const Case cases[] = {
        {"12", 12},
        {"0", 0},
        {"12345.0", 12345},
        {"12.9", 12},
        {"1e3", 1000},
        {"-0", 0},
        {"-5", -1},
        {"-0.5", -1},
        {"\"12\"", -1},
        {"null", -1},
        {"true", -1},
        {"[12]", -1},
        {nullptr, -1},
        // 2^63 - 1024, the largest double below 2^63.
        {"9223372036854774784", 9223372036854774784},
        // 2^63 - 1 is 2^63 as a double: too big for 64 bits.
        {"9223372036854775807", -1},
        {"9223372036854775808", -1},
        {"1e19", -1},
        {"1e999", -1},  // an infinity
    };
    for (const Case& c : cases) {
        std::string members = "\"name\": \"wqx-0.5.0-x86_64.AppImage\"";
        if (c.size) members += std::string(", \"size\": ") + c.size;
        Release release = parsed(answer("v0.5.0", members));
        EXPECT_TRUE(release.asset_found) << (c.size ? c.size : "none");
        EXPECT_EQ(release.size, c.expected) << (c.size ? c.size : "none");
    }
}

TEST(ParseLatestReleaseTest, DigestIsSha256InLowerCaseOrNothing) {
    std::string upper = kHex;
    for (char& c : upper)
        if (c >= 'a') c = static_cast<char>(c - 'a' + 'A');
    struct Case {
        std::string digest;  // JSON text
        std::string expected;
    };
    const Case cases[] = {
        {"\"sha256:" + kHex + "\"", kHex},
        {"\"sha256:" + upper + "\"", kHex},
        {"\"sha512:" + kHex + "\"", ""},
        {"\"SHA256:" + kHex + "\"", ""},
        {"\"sha256:" + kHex.substr(1) + "\"", ""},
        {"\"sha256:" + kHex + "0\"", ""},
        {"\"sha256:" + kHex.substr(1) + "g\"", ""},
        {"\"sha256:" + kHex.substr(2) + "\\u00e9\"", ""},  // two bytes, so 71 of them
        {"\"" + kHex + "\"", ""},
        {"\"sha256:\"", ""},
        {"\"\"", ""},
        {"null", ""},
        {"7", ""},
    };
    for (const Case& c : cases) {
        Release release = parsed(answer("v0.5.0", "\"name\": \"wqx-0.5.0-x86_64.AppImage\", \"digest\": " + c.digest));
        EXPECT_TRUE(release.asset_found) << c.digest;
        EXPECT_EQ(release.digest, c.expected) << c.digest;
    }
}

TEST(ParseLatestReleaseTest, OddMembersAreLeftEmpty) {
    Release release = parsed(
        "{\"tag_name\": \"v1.0.0\", \"name\": 5, \"html_url\": null, \"assets\": [{\"name\": "
        "\"wqx-1.0.0-x86_64.AppImage\", \"browser_download_url\": {}}]}");
    EXPECT_EQ(release.name, "");
    EXPECT_EQ(release.html_url, "");
    EXPECT_TRUE(release.asset_found);
    EXPECT_EQ(release.download_url, "");
}

// A failed reading leaves the release as it was.
TEST(ParseLatestReleaseTest, RefusedAnswers) {
    std::string deep_object;
    for (int i = 0; i < 200; ++i) deep_object += "{\"a\": ";
    struct Case {
        std::string text;
        std::string error;  // the parser's message follows in parentheses when it has one
    };
    const Case cases[] = {
        {"<html>", "the answer is not a JSON object"},
        {"", "the answer is not a JSON object"},
        {"[]", "the answer is not a JSON object"},
        {"\"v1.2.3\"", "the answer is not a JSON object"},
        {"null", "the answer is not a JSON object"},
        {"{\"tag_name\": \"v1.2.3\"", "the answer is not a JSON object"},
        {std::string(200, '['), "the answer is not a JSON object"},
        {deep_object, "the answer is not a JSON object"},
        {"{}", "the answer has no tag_name"},
        {"{\"tag_name\": 5}", "the answer has no tag_name"},
        {"{\"tag_name\": null}", "the answer has no tag_name"},
        {"{\"Tag_Name\": \"v1.2.3\"}", "the answer has no tag_name"},
        {"{\"tag_name\": \"nightly\"}", "the latest release's tag, \"nightly\", is not vX.Y.Z"},
        {"{\"tag_name\": \"v1.2\"}", "the latest release's tag, \"v1.2\", is not vX.Y.Z"},
        {"{\"tag_name\": \"V1.2.3\"}", "the latest release's tag, \"V1.2.3\", is not vX.Y.Z"},
        {"{\"tag_name\": \" 1.2.3\"}", "the latest release's tag, \" 1.2.3\", is not vX.Y.Z"},
        {"{\"tag_name\": \"1234567890.0.0\"}", "the latest release's tag, \"1234567890.0.0\", is not vX.Y.Z"},
        {"{\"tag_name\": \"\"}", "the latest release's tag, \"\", is not vX.Y.Z"},
    };
    for (const Case& c : cases) {
        std::string parser_error;
        json_parse(c.text, &parser_error);
        const std::string expected = parser_error.empty() ? c.error : c.error + " (" + parser_error + ")";
        Release release;
        release.tag = "kept";
        std::string error;
        EXPECT_FALSE(parse_latest_release(c.text, "wqx", false, release, error)) << c.text;
        EXPECT_EQ(error, expected) << c.text.substr(0, 40);
        EXPECT_EQ(release.tag, "kept");
    }
}

// The parser's message is there for text that does not parse, and only then.
TEST(ParseLatestReleaseTest, ParserMessageOnlyForTextThatDoesNotParse) {
    Release release;
    std::string error;
    EXPECT_FALSE(parse_latest_release("<html>", "wqx", false, release, error));
    EXPECT_EQ(error.rfind("the answer is not a JSON object (line 1 column 1: ", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_FALSE(parse_latest_release("[1, 2]", "wqx", false, release, error));
    EXPECT_EQ(error, "the answer is not a JSON object");
}

TEST(ParseLatestReleaseTest, LargeAnswers) {
    const std::string body(10 << 20, 'x');
    Release release = parsed("{\"body\": \"" + body + "\", \"tag_name\": \"v2.0.0\"}");
    EXPECT_EQ(release.tag, "v2.0.0");
    std::string big_array = "[";
    for (int i = 0; i < (5 << 20) / 2; ++i) big_array += "0,";
    big_array += "0]";
    std::string error;
    EXPECT_FALSE(parse_latest_release(big_array, "wqx", false, release, error));
    EXPECT_EQ(error, "the answer is not a JSON object");
}

CurlResult ok(const std::string& body) {
    CurlResult r;
    r.kind = 0;
    r.http_status = 200;
    r.body = body;
    return r;
}

CurlResult failed(int32_t kind, int32_t status, const std::string& message) {
    CurlResult r;
    r.kind = kind;
    r.http_status = status;
    r.message = message;
    return r;
}

TEST(JudgeReleaseAnswerTest, EveryOutcome) {
    struct Case {
        const char* what;
        CurlResult result;
        std::string current;
        UpdateState state;
        std::string error;
        const char* tag;  // of the release kept
    };
    const std::string tag_answer = "{\"tag_name\": \"v0.5.0\"}";
    std::string html_error;
    json_parse("<html>", &html_error);
    const Case cases[] = {
        {"curl missing", failed(1, 0, "curl could not be run (status 127)"), "0.2.0", UpdateCurlMissing,
         "curl could not be run (status 127)", ""},
        {"403", failed(2, 403, "curl: (22) The requested URL returned error: 403"), "0.2.0", UpdateFailed,
         "GitHub refused the request (HTTP 403; it allows 60 an hour from one address without an account): try "
         "again later",
         ""},
        {"429", failed(2, 429, "curl: (22) The requested URL returned error: 429"), "0.2.0", UpdateFailed,
         "GitHub refused the request (HTTP 429; it allows 60 an hour from one address without an account): try "
         "again later",
         ""},
        {"404", failed(2, 404, "curl: (22) The requested URL returned error: 404"), "0.2.0", UpdateFailed,
         "owner/game has no published release (HTTP 404)", ""},
        {"no host", failed(2, 0, "curl: (6) Could not resolve host: api.example"), "0.2.0", UpdateFailed,
         "curl: (6) Could not resolve host: api.example", ""},
        {"500", failed(2, 500, "curl: (22) The requested URL returned error: 500"), "0.2.0", UpdateFailed,
         "curl: (22) The requested URL returned error: 500", ""},
        {"cancelled", failed(3, 0, "cancelled"), "0.2.0", UpdateFailed, "cancelled", ""},
        {"cancelled after a 404", failed(3, 404, "cancelled"), "0.2.0", UpdateFailed,
         "owner/game has no published release (HTTP 404)", ""},
        {"newer", ok("{\"tag_name\": \"v0.6.0\"}"), "0.2.0", UpdateNewer, "", "v0.6.0"},
        {"same", ok("{\"tag_name\": \"v0.2.0\"}"), "0.2.0", UpdateUpToDate, "", "v0.2.0"},
        {"older", ok("{\"tag_name\": \"v0.1.0\"}"), "0.2.0", UpdateUpToDate, "", "v0.1.0"},
        {"by number", ok("{\"tag_name\": \"v0.10.0\"}"), "0.9.9", UpdateNewer, "", "v0.10.0"},
        {"own version with a v", ok(tag_answer), "v0.5.0", UpdateUpToDate, "", "v0.5.0"},
        {"development", ok(tag_answer), "dev-abc1234", UpdateDevelopment, "", "v0.5.0"},
        {"described", ok(tag_answer), "0.4.1-3-gabc1234", UpdateDevelopment, "", "v0.5.0"},
        {"dirty", ok(tag_answer), "0.4.1-dirty", UpdateDevelopment, "", "v0.5.0"},
        {"empty version", ok(tag_answer), "", UpdateDevelopment, "", "v0.5.0"},
        {"html", ok("<html>"), "0.2.0", UpdateFailed, "the answer is not a JSON object (" + html_error + ")", ""},
        {"bad tag", ok("{\"tag_name\": \"nightly\"}"), "0.2.0", UpdateFailed,
         "the latest release's tag, \"nightly\", is not vX.Y.Z", ""},
    };
    for (const Case& c : cases) {
        Release release;
        release.tag = "v7.7.7";
        release.asset_found = true;
        std::string error = "earlier";
        EXPECT_EQ(judge_release_answer(c.result, "owner/game", c.current, release, error), c.state) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(release.tag, c.tag) << c.what;
        if (c.state != UpdateNewer && c.state != UpdateUpToDate && c.state != UpdateDevelopment) {
            EXPECT_FALSE(release.asset_found) << c.what;
        }
    }
}

TEST(UpdateCheckStatusTextTest, EveryState) {
    UpdateCheck check;
    check.slug = "owner/game";
    check.current_version = "0.2.0";
    check.release.version = Version{0, 6, 0};
    check.error = "curl: (6) Could not resolve host: api.example";
    struct Case {
        int32_t state;
        std::string current;
        std::string text;
    };
    const Case cases[] = {
        {0, "0.2.0", "not checked yet"},
        {1, "0.2.0", "checking..."},
        {2, "0.2.0", "up to date (the latest release is 0.6.0)"},
        {3, "0.2.0", "0.6.0 is available (you have 0.2.0)"},
        {4, "dev-abc1234", "this is a development build (dev-abc1234); the latest release is 0.6.0"},
        {5, "0.2.0", "curl was not found, and the check needs it: the release page has the latest"},
        {6, "0.2.0", "the check failed: curl: (6) Could not resolve host: api.example"},
        {7, "0.2.0", "?"},
        {-1, "0.2.0", "?"},
    };
    for (const Case& c : cases) {
        check.state = static_cast<UpdateState>(c.state);
        check.current_version = c.current;
        EXPECT_EQ(update_check_status_text(check), c.text) << c.state;
    }
}

TEST(ReleaseAddressTest, BuiltFromTheSlugAndTheHosts) {
    EXPECT_EQ(release_api_url("owner/game"),
              std::string("https://") + kReleaseApiHost + "/repos/owner/game/releases/latest");
    EXPECT_EQ(release_page_url_for("owner/game"),
              std::string("https://") + kReleaseWebHost + "/owner/game/releases/latest");
    EXPECT_NE(std::string(kReleaseApiHost), "");
    EXPECT_NE(std::string(kReleaseWebHost), "");
}

// Only an https address from the answer reaches the desktop's opener.
TEST(ReleaseAddressTest, ReleasePageIsTheAnswersOnlyWhenItIsHttps) {
    UpdateCheck check;
    check.slug = "owner/game";
    const std::string fallback = release_page_url_for("owner/game");
    struct Case {
        std::string html_url;
        std::string page;
    };
    const Case cases[] = {
        {"https://example.org/owner/game/releases/tag/v0.5.0", "https://example.org/owner/game/releases/tag/v0.5.0"},
        {"https://x", "https://x"},
        {"https://", "https://"},
        {"", fallback},
        {"https:/", fallback},
        {"http://example.org/release", fallback},
        {"HTTPS://example.org/release", fallback},
        {"file:///etc/passwd", fallback},
        {"javascript:alert(1)", fallback},
        {" https://example.org", fallback},
    };
    for (const Case& c : cases) {
        check.release.html_url = c.html_url;
        EXPECT_EQ(release_page_url(check), c.page) << c.html_url;
    }
}

// The repository in place is the build's, which every test starts without.
TEST(UpdateCheckTest, NewCheckHoldsTheRepositoryInPlaceAndTheBuildsVersion) {
    EXPECT_EQ(UpdateCheck().slug, "");
    const std::string before = replace_release_repository("owner/this-build");
    EXPECT_EQ(before, "");
    UpdateCheck check;
    replace_release_repository(before);
    EXPECT_EQ(check.slug, "owner/this-build");
    EXPECT_EQ(check.current_version, "0.2.0");
    EXPECT_EQ(check.state, UpdateNotChecked);
    EXPECT_EQ(check.release.size, -1);
    EXPECT_EQ(check.checked_at, 0);
}

class UpdateCheckRunTest : public ::testing::Test {
protected:
    TempDir dir_;

    // A stand-in curl that notes its arguments and prints the answer file
    // with the given status line, exiting with the given status.
    std::string fake_curl(int http_status, int exit_status, const std::string& before = "") {
        return test::write_script(dir_ / "curl", before + "printf '%s\\n' \"$@\" > '" + dir_ / "args" +
                                                     "'\ncat '" + dir_ / "answer" +
                                                     "'\nprintf '\\n@ferrolin-http-code " +
                                                     std::to_string(http_status) + "\\n'\nexit " +
                                                     std::to_string(exit_status) + "\n");
    }
};

TEST_F(UpdateCheckRunTest, ChecksThroughCurlAndJudgesTheAnswer) {
    test::write_text(dir_ / "answer", answer("v0.5.0", kAsset));
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake_curl(200, 0));
    UpdateCheck check;
    check.reset("owner/game", "0.4.1");
    SDL_Time before = 0;
    ASSERT_TRUE(SDL_GetCurrentTime(&before));
    check.start();
    EXPECT_EQ(check.state, UpdateChecking);
    EXPECT_EQ(update_check_status_text(check), "checking...");
    ASSERT_TRUE(wait_until([&] { return check.poll() != UpdateChecking; }));
    EXPECT_EQ(check.state, UpdateNewer) << check.error;
    EXPECT_EQ(update_check_status_text(check), "0.5.0 is available (you have 0.4.1)");
    EXPECT_EQ(check.release.digest, kHex);
    EXPECT_EQ(check.release.size, 73400320);
    EXPECT_GE(check.checked_at, before);
    EXPECT_LT(check.checked_at, before + 60 * SDL_NS_PER_SECOND);

    std::vector<std::string> expected =
        curl_get_arguments("https://" + std::string(kReleaseApiHost) + "/repos/owner/game/releases/latest",
                           {"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"});
    expected.push_back("-w");
    expected.push_back(kCurlWriteOut);
    std::string lines;
    for (const std::string& arg : expected) lines += arg + "\n";
    EXPECT_EQ(test::read_text(dir_ / "args"), lines);
    // The judged state stays until the next start.
    EXPECT_EQ(check.poll(), UpdateNewer);
}

TEST_F(UpdateCheckRunTest, RefusalAndMissingCurl) {
    test::write_text(dir_ / "answer", "{\"message\": \"Not Found\"}");
    {
        SdlEnv env("WQX_LAUNCHER_FAKE_CURL",
                   fake_curl(404, 22, "echo 'curl: (22) The requested URL returned error: 404' >&2\n"));
        UpdateCheck check;
        check.reset("owner/game", "0.2.0");
        check.start();
        ASSERT_TRUE(wait_until([&] { return check.poll() != UpdateChecking; }));
        EXPECT_EQ(check.state, UpdateFailed);
        EXPECT_EQ(update_check_status_text(check), "the check failed: owner/game has no published release (HTTP 404)");
        EXPECT_NE(check.checked_at, 0);
    }
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", dir_ / "no-such-curl");
    UpdateCheck check;
    check.reset("owner/game", "0.2.0");
    check.start();
    ASSERT_TRUE(wait_until([&] { return check.poll() != UpdateChecking; }));
    EXPECT_EQ(check.state, UpdateCurlMissing);
    EXPECT_NE(check.error, "");
    EXPECT_EQ(check.error, check.request.result.message);
}

TEST_F(UpdateCheckRunTest, WithoutASlugNothingStarts) {
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake_curl(200, 0));
    UpdateCheck check;
    check.reset("", "0.2.0");
    check.start();
    EXPECT_EQ(check.state, UpdateNotChecked);
    EXPECT_EQ(check.request.state, 0);
    EXPECT_EQ(check.poll(), UpdateNotChecked);
    EXPECT_EQ(update_check_status_text(check), "not checked yet");
    EXPECT_FALSE(test::exists(dir_ / "args"));
}

// A reset while curl runs: not checked at once, and the old run's answer is
// never judged, even once it has finished.
TEST_F(UpdateCheckRunTest, ResetDuringACheck) {
    test::write_text(dir_ / "answer", answer("v0.5.0", kAsset));
    const std::string pid = dir_ / "pid";
    const std::string witness = dir_ / "witness";
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL",
               fake_curl(200, 0, test::stop_witness(witness) + "echo $$ > '" + pid + "'\nexec sleep 300\n"));
    UpdateCheck check;
    check.reset("owner/game", "0.2.0");
    check.start();
    ASSERT_EQ(check.state, UpdateChecking);
    ASSERT_TRUE(wait_until([&] { return !test::read_text(pid).empty(); })) << "curl did not start";
    check.reset("owner/other", "0.3.0");
    EXPECT_EQ(check.state, UpdateNotChecked);
    EXPECT_EQ(update_check_status_text(check), "not checked yet");
    EXPECT_EQ(check.slug, "owner/other");
    EXPECT_EQ(check.current_version, "0.3.0");
    ASSERT_TRUE(wait_until([&] { return check.request.done.load(); })) << "the run was not cancelled";
    EXPECT_TRUE(test::witness_still_ran(witness)) << "the run waited for curl";
    EXPECT_TRUE(test::stand_in_ended(pid)) << "curl still runs";
    EXPECT_EQ(check.poll(), UpdateNotChecked);
    EXPECT_EQ(check.release.tag, "");
    EXPECT_EQ(check.checked_at, 0);

    // The next start waits for the cancelled run and checks anew.
    SdlEnv quick("WQX_LAUNCHER_FAKE_CURL", fake_curl(200, 0));
    check.start();
    ASSERT_TRUE(wait_until([&] { return check.poll() != UpdateChecking; }));
    EXPECT_EQ(check.state, UpdateNewer);
    EXPECT_EQ(update_check_status_text(check), "0.5.0 is available (you have 0.3.0)");
    EXPECT_NE(test::read_text(dir_ / "args").find("/repos/owner/other/releases/latest"), std::string::npos);
}

// A new start keeps what the last judged check found until the new one is judged.
TEST_F(UpdateCheckRunTest, EarlierOutcomeStaysWhileCheckingAgain) {
    test::write_text(dir_ / "answer", answer("v0.5.0", kAsset));
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake_curl(200, 0));
    auto owner = std::make_unique<UpdateCheck>();
    UpdateCheck& check = *owner;
    check.reset("owner/game", "0.2.0");
    check.start();
    ASSERT_TRUE(wait_until([&] { return check.poll() != UpdateChecking; }));
    const int64_t first = check.checked_at;
    const std::string pid = dir_ / "pid";
    const std::string witness = dir_ / "witness";
    SdlEnv slow("WQX_LAUNCHER_FAKE_CURL",
                fake_curl(200, 0, test::stop_witness(witness) + "echo $$ > '" + pid + "'\nexec sleep 300\n"));
    check.start();
    EXPECT_EQ(check.poll(), UpdateChecking);
    EXPECT_EQ(check.release.tag, "v0.5.0");
    EXPECT_EQ(check.checked_at, first);

    // Destroying the check kills the slow curl and waits for its thread.
    ASSERT_TRUE(wait_until([&] { return !test::read_text(pid).empty(); })) << "curl did not start";
    owner.reset();
    EXPECT_TRUE(test::witness_still_ran(witness)) << "the destructor waited for curl";
    EXPECT_TRUE(test::stand_in_ended(pid)) << "curl still runs";
}

}  // namespace
}  // namespace ferrolin
