// The curl runner against the fake curl: GETs on the caller's thread and on a
// thread of their own, downloads with progress and cancelling, and every failure.
#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"
#include "update/curl_request.h"
#include "update/curl_run.h"
#include "update/release_check.h"

namespace ferrolin {

namespace {

// Never resolves: the fake curl answers downloads from its reply alone.
constexpr const char kDownloadUrl[] = "https://downloads.example.invalid/package.bin";
constexpr const char kAcceptHeader[] = "Accept: application/vnd.github+json";
// 1024 blocks of 256 bytes.
constexpr int64_t kPackageSize = 262144;
// Together with the rounds this sets the longest waits: 4000 rounds are about 20 seconds, 12000
// about a minute.
constexpr uint32_t kPollDelayMs = 5;

void set_env(const char* name, const std::string& value) {
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value.c_str(), true);
}

// Whether the log, one argument a line, holds these arguments as consecutive
// whole lines.
bool has_lines(const std::string& log, std::initializer_list<std::string> lines) {
    // The newline put before both texts makes the first argument match from the start of a line,
    // and the one after each argument to its end: "10" is not found in a line "100". Since the
    // lines must follow each other, an option is tied to its value.
    std::string run = "\n";
    for (const std::string& line : lines) run += line + "\n";
    return ("\n" + log).find(run) != std::string::npos;
}

// Polls while the run goes, at most rounds times; gives the last state seen.
int32_t wait_while_running(int rounds, const std::function<int32_t()>& poll) {
    // The first poll comes before any pause, so finished work is seen at once. A result of 1 means
    // that the rounds ran out while it was still going.
    int32_t state = poll();
    for (int round = 1; round < rounds && state == 1; ++round) {
        SDL_Delay(kPollDelayMs);
        state = poll();
    }
    return state;
}

// Each 256-byte block is its neighbour shifted by one, so a block lost or
// written twice shows in the comparison.
std::string package_bytes() {
    std::string bytes(static_cast<size_t>(kPackageSize), '\0');
    for (int64_t i = 0; i < kPackageSize; ++i) {
        // Byte 0 is 0 and byte 256 is (1792 + 1) % 256 = 1, so the second block starts one higher
        // than the first.
        bytes[static_cast<size_t>(i)] = static_cast<char>((7 * i + (i >> 8)) % 256);
    }
    return bytes;
}

}  // namespace

void test_http(const std::string& dir) {
    make_dirs(dir);
    const std::string release_path = path_join(dir, "release.json");
    const std::string args_path = path_join(dir, "curl-args.txt");
    const std::string package_path = path_join(dir, "package.bin");
    const std::string target = path_join(path_join(dir, "download"), "package.bin");
    const std::string release = release_json_fixture("0.5.0");
    write_fixture_file(release_path, release);

    // These variables steer the child: which executable plays curl, where it logs its arguments,
    // and what it answers. A reply is a file's path, "offline", "http:" with a status, or "slow:"
    // with a path.
    set_env("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
    set_env("WQX_SELFTEST_CURL_ARGS", args_path);
    set_env("WQX_SELFTEST_CURL_REPLY", release_path);

    const std::string url = release_api_url("owner/game");
    const std::vector<std::string> headers = {kAcceptHeader};

    CurlResult got = curl_get(url, headers);
    check(got.kind == 0 && got.http_status == 200 && got.body == release,
          "a GET: the body as it came, the status read from -w: " + got.message);

    const std::string log = read_text_file(args_path);
    check(has_lines(log, {"-fsSL"}) && has_lines(log, {"-A", user_agent()}) && has_lines(log, {"-H", kAcceptHeader}) &&
              has_lines(log, {"--max-time", "10"}) && has_lines(log, {url}),
          "curl's arguments: -fsSL, the User-Agent, the header, the timeout, the URL:\n" + log);

    check(user_agent() == "wqx-launcher/0.2.0", "the User-Agent names the launcher");

    set_env("WQX_SELFTEST_CURL_REPLY", "offline");
    got = curl_get(url, headers);
    const std::string unresolved = std::string("Could not resolve host: ") + kReleaseApiHost;
    // Kind 2 stands for a curl that ran and failed, with its own error text in the message; the
    // missing curl further down has to give kind 1 instead.
    check(got.kind == 2 && got.message.find(unresolved) != std::string::npos,
          "no network: curl's own error: " + got.message);

    set_env("WQX_SELFTEST_CURL_REPLY", "http:404");
    got = curl_get(url, headers);
    check(got.kind == 2 && got.http_status == 404 && got.message.find("404") != std::string::npos,
          "an HTTP error: its status: " + got.message);

    set_env("WQX_LAUNCHER_FAKE_CURL", path_join(dir, "no-such-curl"));
    got = curl_get(url, headers);
    check(got.kind == 1, "curl missing: its own outcome: " + got.message);

    set_env("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
    set_env("WQX_SELFTEST_CURL_REPLY", release_path);
    CurlRequest request;
    request.start_get(url, headers);
    // The result is read only after poll has left 1, when the request is done; state 2 is the
    // finished one.
    int32_t state = wait_while_running(4000, [&request] { return request.poll(); });
    check(state == 2 && request.result.kind == 0 && request.result.body == release,
          "a GET on a thread: " + request.result.message);

    make_dirs(path_join(dir, "download"));
    const std::string package = package_bytes();
    write_fixture_file(package_path, package);
    set_env("WQX_SELFTEST_CURL_REPLY", "slow:" + package_path);
    // The stand-in holds after its first piece until this opens its gate.
    const std::string gate = path_join(dir, "download-gate");
    SDL_RemovePath(gate.c_str());
    set_env("WQX_SELFTEST_CURL_GATE", gate);
    CurlDownload download;
    download.start(kDownloadUrl, target, kPackageSize);
    bool partway_seen = false;
    state = wait_while_running(12000, [&download, &partway_seen] {
        const int32_t now = download.poll();
        const float progress = download.progress();
        if (progress > 0.0f && progress < 1.0f) partway_seen = true;
        // The 0 ends the wait as soon as progress strictly between 0 and 1 is seen; otherwise the
        // download's own state decides, so a download that ends early stops the wait too.
        return partway_seen ? 0 : now;
    });
    // Opened even when no partway progress was seen, so that the download can still finish and the
    // checks below can report.
    write_fixture_file(gate, "");
    state = wait_while_running(12000, [&download] { return download.poll(); });
    check(state == 2 && download.request.result.kind == 0 && read_text_file(target) == package,
          "a download: the whole file, byte for byte: " + download.request.result.message);
    check(partway_seen, "the download's progress is seen between 0 and 1");

    const std::string download_log = read_text_file(args_path);
    check(has_lines(download_log, {"-o", target}) && has_lines(download_log, {"--max-filesize"}),
          "the download's arguments: -o and --max-filesize");

    // Closed again, so the second download is held after its first piece and is still under way
    // when it is cancelled.
    SDL_RemovePath(gate.c_str());
    download.start(kDownloadUrl, target, kPackageSize);
    wait_while_running(12000, [&download] {
        const int32_t now = download.poll();
        // Waits while the download runs with nothing received. It ends at the first bytes, so that
        // the cancel meets a partly written file, or when the download stops by itself.
        return now == 1 && download.bytes_done() <= 0 ? 1 : 0;
    });
    download.request.cancel();
    wait_while_running(12000, [&download] { return download.poll(); });
    write_fixture_file(gate, "");
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_SELFTEST_CURL_GATE");
    check(download.request.result.kind == 3 && !is_file(target),
          "a cancelled download: its file removed: " + download.request.result.message);

    set_env("WQX_SELFTEST_CURL_REPLY", package_path);
    // One byte more is announced than the reply holds: 262145 against 262144. The transfer itself
    // succeeds, so it is the comparison of sizes that has to fail it.
    download.start(kDownloadUrl, target, kPackageSize + 1);
    wait_while_running(4000, [&download] { return download.poll(); });
    check(download.request.result.kind == 2 && download.request.result.message.find("bytes") != std::string::npos &&
              !is_file(target),
          "a download of the wrong size fails, its file removed: " + download.request.result.message);

    set_env("WQX_SELFTEST_CURL_REPLY", "http:404");
    download.start(kDownloadUrl, target, kPackageSize);
    wait_while_running(4000, [&download] { return download.poll(); });
    // The status must come through a download as it does through a GET, and no file may be left at
    // the target.
    check(download.request.result.kind == 2 && download.request.result.http_status == 404 && !is_file(target),
          "a download's HTTP error: " + download.request.result.message);

    // Later areas run curl with the driver's reply and no argument log.
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_SELFTEST_CURL_ARGS");
    set_env("WQX_SELFTEST_CURL_REPLY", "offline");
}

}  // namespace ferrolin
