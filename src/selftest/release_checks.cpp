// Release versions, package names, the service's URLs and the reading and
// judging of latest-release answers, all without running a program.
#include <string>

#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"
#include "update/curl_run.h"
#include "update/release_check.h"
#include "update/version.h"

namespace ferrolin {

namespace {

// The URL checks below spell this owner and name out in full, and so does the text expected for
// HTTP 404, so a change here has to be made there too.
constexpr const char kSlug[] = "owner/game";

// No slash is put between the host and rest, so each caller starts rest with its own.
std::string web_url(const std::string& rest) { return std::string("https://") + kReleaseWebHost + rest; }

// The three fields are compared one by one, not through compare(), so the parsing checks do not
// lean on the ordering that is checked after them.
bool is_version(const Version& version, int32_t major, int32_t minor, int32_t patch) {
    return version.major == major && version.minor == minor && version.patch == patch;
}

// A release whose tag is no version, as a nightly channel publishes it.
std::string nightly_answer() {
    // The rest of the answer is well formed, down to an empty asset list, so a refusal can be put
    // down to the tag.
    return "{\n"
           "  \"html_url\": \"" + web_url("/owner/game/releases/tag/nightly") + "\",\n"
           "  \"tag_name\": \"nightly\",\n"
           "  \"name\": \"Nightly build\",\n"
           "  \"assets\": []\n"
           "}\n";
}

// The judging cases use three kinds: 0 with status 200 when curl brought an answer, 1 when curl
// could not be run, 2 when the server answered with an error status.
CurlResult curl_result(int32_t kind, int32_t status, const std::string& body, const std::string& message) {
    CurlResult result;
    result.kind = kind;
    result.http_status = status;
    result.body = body;
    result.message = message;
    return result;
}

void check_versions() {
    Version version;
    check(parse_version("0.4.1", version) && is_version(version, 0, 4, 1), "version 0.4.1");
    // A fresh Version makes sure that nothing the first parse left can help the second one pass.
    version = Version();
    check(parse_version("v10.20.30", version) && is_version(version, 10, 20, 30), "version v10.20.30");

    // Each text strays from vX.Y.Z in its own way: too few numbers, a fourth one, a suffix, a
    // prefix, a leading space, a capital V. 1234567890 is below 2147483647, so the last-but-one
    // text is to be refused even though its number would fit 32 bits.
    static const char* const refused[] = {
        "", "v", "0.4", "0.4.", "0.4.1-3-gabc1234", "0.4.1-dirty", "dev-abc1234",
        "dev-v0.4.1", "v0.4.1.2", "0.4.x", " 0.4.1", "V0.4.1", "1234567890.0.0", "unknown",
    };
    for (const char* text : refused) {
        Version ignored;
        check(!parse_version(text, ignored), std::string("not a release version: \"") + text + "\"");
    }

    Version a;
    Version b;
    // Compared as text, "0.10.0" would sort before "0.9.9" because '1' is less than '9'; as
    // numbers, 10 beats 9. The result is kept since the next check compares against a as well.
    const bool parsed = parse_version("0.10.0", a) && parse_version("0.9.9", b);
    check(parsed && a.compare(b) > 0 && b.compare(a) < 0 && a.compare(a) == 0,
          "versions compare as three numbers (0.10.0 > 0.9.9)");

    Version one;
    // The major number decides before the minor one: 1 beats 0 although 0 is less than 10.
    check(parse_version("1.0.0", one) && parsed && a.compare(one) < 0 && version_text(one) == "1.0.0",
          "1.0.0 > 0.10.0");
}

void check_names_and_urls() {
    check(release_package_name("game", "0.5.0", false) == "game-0.5.0-x86_64.AppImage" &&
              release_package_name("game", "0.5.0", true) == "game-0.5.0-windows-x86_64.zip",
          "the packages' names");
    // Both URLs come from the same slug but have different hosts and paths: the API's path starts
    // with /repos, the page's does not.
    check(release_api_url(kSlug) == std::string("https://") + kReleaseApiHost + "/repos/owner/game/releases/latest" &&
              release_page_url_for(kSlug) == web_url("/owner/game/releases/latest"),
          "the API's and the browser's URLs");
}

void check_platforms() {
    struct Platform {
        const char* name;
        bool windows;
        int64_t size;
        const char* digest;
    };
    static const Platform platforms[] = {
        {"Linux", false, 5814776, "d73d2474cb751190a162326d4666a60aa1f0078aa65ebf8e39c8b52cc0f886a5"},
        // The answer writes this one in capitals.
        {"Windows", true, 4740723, "19c3513fae8a2cc9b6ca605ad379539604bd8e6d63a27116bf9afb36f6a78f57"},
    };
    // One answer serves both platforms, so the windows flag alone decides which of its packages is
    // picked.
    const std::string answer = release_json_fixture("0.5.0");
    for (const Platform& platform : platforms) {
        std::string error;
        Release release;
        const bool read = parse_latest_release(answer, "wqx", platform.windows, release, error);
        check(read && release.tag == "v0.5.0" && version_text(release.version) == "0.5.0" &&
                  release.name == "game v0.5.0" && release.html_url == web_url("/owner/game/releases/tag/v0.5.0"),
              "the release's tag, name and page: " + error);
        const std::string package = release_package_name("wqx", "0.5.0", platform.windows);
        // The digest is compared letter by letter with lower-case text, so parsing has to bring a
        // digest in capitals to lower case.
        check(read && release.asset_found && release.asset_name == package &&
                  release.download_url == web_url("/owner/game/releases/download/v0.5.0/" + package) &&
                  release.size == platform.size && release.digest == platform.digest,
              std::string("the package for ") + platform.name + ": its name, URL, size, SHA-256");
    }
}

void check_odd_answers() {
    const std::string answer = release_json_fixture("0.5.0");
    Release release;
    std::string error;
    // Reading the answer and finding a package are separate results: the call returns true while
    // asset_found stays false.
    check(parse_latest_release(answer, "othergame", false, release, error) && !release.asset_found,
          "a release without this game's package is still a release");

    // The message is emptied before each case, or text left by an earlier one could satisfy
    // contains().
    error.clear();
    const bool nightly = parse_latest_release(nightly_answer(), "wqx", false, release, error);
    check(!nightly && contains(error, "\"nightly\""), "a tag that is not vX.Y.Z is refused: " + error);

    error.clear();
    // Half of the text opens an object and never closes it, as a download that broke off would.
    const bool cut = parse_latest_release(answer.substr(0, answer.size() / 2), "wqx", false, release, error);
    check(!cut && contains(error, "not a JSON object"), "a cut answer is refused: " + error);

    error.clear();
    // This text is valid JSON, so it is the type of the outermost value that has to be refused.
    check(!parse_latest_release("[]", "wqx", false, release, error), "an answer that is not an object is refused");
}

void check_judgements() {
    struct Judged {
        const char* running;
        UpdateState state;
    };
    // The latest release is 0.5.0 in each case and only the running stamp changes. A stamp that is
    // no plain version counts as a development build, even "0.4.1-dirty", whose numbers are lower
    // than 0.5.0.
    static const Judged cases[] = {
        {"0.4.1", UpdateNewer},
        {"0.5.0", UpdateUpToDate},
        // An older release is not offered.
        {"0.6.0", UpdateUpToDate},
        {"dev-abc1234", UpdateDevelopment},
        {"0.4.1-3-gabc1234", UpdateDevelopment},
        {"0.4.1-dirty", UpdateDevelopment},
    };
    const CurlResult ok = curl_result(0, 200, release_json_fixture("0.5.0"), "");
    for (const Judged& judged : cases) {
        Release release;
        std::string error;
        const UpdateState state = judge_release_answer(ok, kSlug, judged.running, release, error);
        // The release is expected to be filled in whatever the outcome, also for a development
        // build or a newer one.
        check(state == judged.state && version_text(release.version) == "0.5.0",
              std::string("the latest release against the stamp ") + judged.running);
    }

    // The same message goes with the 403 case below, so the outcome there has to follow from the
    // status and not from the "404" in the text.
    const std::string failed_404 = "curl: (22) The requested URL returned error: 404";
    Release release;
    std::string error;
    UpdateState state = judge_release_answer(curl_result(1, 0, "", "curl could not be run"), kSlug, "0.4.1", release,
                                             error);
    check(state == UpdateCurlMissing, "no curl: its own outcome");

    state = judge_release_answer(curl_result(2, 404, "", failed_404), kSlug, "0.4.1", release, error);
    check(state == UpdateFailed && contains(error, "owner/game has no published release"),
          "HTTP 404: no release: " + error);

    state = judge_release_answer(curl_result(2, 403, "", failed_404), kSlug, "0.4.1", release, error);
    check(state == UpdateFailed && contains(error, "try again later"), "HTTP 403: the rate limit: " + error);

    // Kind 0 and status 200 say that the transfer worked, so the body alone makes this case fail.
    state = judge_release_answer(curl_result(0, 200, "<html>", ""), kSlug, "0.4.1", release, error);
    check(state == UpdateFailed, "an answer that is not JSON fails the check");
}

}  // namespace

void test_release() {
    check_versions();
    check_names_and_urls();
    check_platforms();
    check_odd_answers();
    check_judgements();

    // Without a repository nothing is asked, so no curl is ever started here.
    UpdateCheck no_repository;
    // The state is polled once, straight after start() and without waiting, as it must not have
    // moved from UpdateNotChecked.
    no_repository.reset("", "0.4.1");
    no_repository.start();
    check(no_repository.slug.empty() && no_repository.poll() == UpdateNotChecked, "no repository: no check");
}

}  // namespace ferrolin
