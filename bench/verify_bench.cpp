// verify_bench FILE: the launcher's download hashing (sha256_file) against
// `openssl sha256` on the same file, best of a few passes each, so both read
// from the page cache. Both digests must agree.
#include <chrono>
#include <cstdio>
#include <string>

#include "update/verify.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPasses = 5;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The digest openssl prints last on its line, or empty.
std::string openssl_sha256(const std::string& path) {
    const std::string command = "openssl sha256 -r '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) return "";
    return std::string(line).substr(0, 64);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    double launcher = 0, openssl = 0;
    std::string ours, theirs;
    for (int i = 0; i < kPasses; ++i) {
        Clock::time_point start = Clock::now();
        std::string error;
        ours = ferrolin::sha256_file(path, error);
        const double took = seconds_since(start);
        if (ours.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (i == 0 || took < launcher) launcher = took;

        start = Clock::now();
        theirs = openssl_sha256(path);
        const double took_openssl = seconds_since(start);
        if (theirs.empty()) {
            std::fprintf(stderr, "openssl sha256 failed on %s\n", path.c_str());
            return 1;
        }
        if (i == 0 || took_openssl < openssl) openssl = took_openssl;
    }
    if (ours != theirs) {
        std::fprintf(stderr, "the digests differ: %s and openssl's %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    std::printf("sha256_file     %.3f s\nopenssl sha256  %.3f s\nratio           %.2f\n%s\n", launcher, openssl,
                launcher / openssl, ours.c_str());
    return 0;
}
