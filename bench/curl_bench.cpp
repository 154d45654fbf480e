// A release-sized download through the real curl from a server on this
// machine: CurlDownload polled once a frame against `curl -o` run by hand on
// the same address, and what the frame's poll and progress cost.
#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http_server.h"
#include "test_util.h"
#include "update/curl_request.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    // The shift makes this 200 × 1,048,576 = 209,715,200 bytes, and dividing by 1 << 20 further
    // down gives back 200 MiB.
    constexpr int64_t kSize = 200ll << 20;
    constexpr int kRuns = 3;
    ferrolin::test::HttpServer server;
    server.route("/package", {200, std::string(kSize, 'q')});
    ferrolin::test::TempDir dir;
    const std::string url = server.url("/package");
    const std::string path = dir / "package";

    std::vector<double> by_hand, launcher, poll_us;
    double worst_poll_us = 0;
    for (int run = 0; run < kRuns; ++run) {
        Clock::time_point start = Clock::now();
        // With -f an HTTP error makes curl exit non-zero, so a failed transfer ends the benchmark
        // instead of being timed.
        const std::string command = "curl -fsS -o '" + path + "' '" + url + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "curl by hand failed\n");
            return 1;
        }
        by_hand.push_back(seconds_since(start));
        // Both ways write to the same path, so the file is removed after each and neither finds
        // the other's result there.
        SDL_RemovePath(path.c_str());

        ferrolin::CurlDownload download;
        start = Clock::now();
        download.start(url, path, kSize);
        for (;;) {
            Clock::time_point before = Clock::now();
            const int32_t state = download.poll();
            // The volatile store keeps the compiler from dropping an unused result, so reading the
            // progress stays part of the measured time.
            volatile float shown = download.progress();
            (void)shown;
            const double us = seconds_since(before) * 1e6;
            // State 1 means still running. The poll that sees the end leaves before its time is
            // recorded, so the median and worst figures cover only polls during the transfer.
            if (state != 1) break;
            poll_us.push_back(us);
            worst_poll_us = std::max(worst_poll_us, us);
            SDL_Delay(16);  // one frame
        }
        launcher.push_back(seconds_since(start));
        if (download.request.result.kind != 0) {
            std::fprintf(stderr, "download failed: %s\n", download.request.result.message.c_str());
            return 1;
        }
        SDL_RemovePath(path.c_str());
    }
    std::sort(by_hand.begin(), by_hand.end());
    std::sort(launcher.begin(), launcher.end());
    std::sort(poll_us.begin(), poll_us.end());
    const double mb = static_cast<double>(kSize) / (1 << 20);
    // After sorting, index 3 / 2 = 1 is the middle run; an even kRuns would pick the upper of the
    // two middle ones.
    const double hand = by_hand[kRuns / 2], ours = launcher[kRuns / 2];
    std::printf("200 MiB from 127.0.0.1, median of %d runs\n", kRuns);
    std::printf("  curl -o by hand:     %.3f s  %.0f MiB/s\n", hand, mb / hand);
    // Above 100% means the polled download was faster: 0.200 s by hand against 0.216 s polled
    // prints 93%.
    std::printf("  CurlDownload polled: %.3f s  %.0f MiB/s  (%.0f%% of by hand; includes up to one 16 ms frame)\n",
                ours, mb / ours, 100.0 * hand / ours);
    // The list stays empty if each download is over by its first poll, and then there is no median
    // to index.
    if (!poll_us.empty())
        std::printf("  poll + progress per frame: median %.1f us, worst %.1f us over %zu frames\n",
                    poll_us[poll_us.size() / 2], worst_poll_us, poll_us.size());
    return 0;
}
