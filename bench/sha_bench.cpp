// sha_bench FILE: SHA-1 and SHA-256 speed of both block paths on one file,
// read in 4 MiB pieces as the launcher reads disc images. The times include
// the reads, like `openssl dgst` and `sha1sum`; each figure is the best of a
// few passes, as the first pass also pays for a cold cache and clock ramp-up.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/sha.h"

namespace {

using namespace ferrolin;

constexpr size_t piece_size = 4 << 20;
constexpr int passes = 3;

enum class Algorithm { sha1, sha256 };

struct Pass {
    int error = 0;  // errno of a failed open or read
    double seconds = 0;
    unsigned long long bytes = 0;
    std::string hex;
};

Pass hash_file(const char* path, Algorithm algorithm, std::vector<uint8_t>& buffer) {
    Pass pass;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        pass.error = errno;
        return pass;
    }
    const auto start = std::chrono::steady_clock::now();
    Sha1 sha1;
    Sha256 sha256;
    sha1_init(sha1);
    sha256_init(sha256);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        if (algorithm == Algorithm::sha1)
            sha1_update(sha1, buffer.data(), got);
        else
            sha256_update(sha256, buffer.data(), got);
        pass.bytes += got;
    }
    if (std::ferror(file)) pass.error = errno ? errno : EIO;
    std::fclose(file);
    if (pass.error) return pass;

    uint8_t digest[32];
    char hex[65];
    if (algorithm == Algorithm::sha1) {
        sha1_final(sha1, digest);
        sha1_hex(digest, hex);
    } else {
        sha256_final(sha256, digest);
        sha256_hex(digest, hex);
    }
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.hex = hex;
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    std::vector<uint8_t> buffer(piece_size);

    const struct {
        ShaPath path;
        const char* name;
    } paths[] = {{ShaPath::accelerated, "accelerated"}, {ShaPath::portable, "portable"}};
    const struct {
        Algorithm algorithm;
        const char* name;
    } algorithms[] = {{Algorithm::sha1, "sha1"}, {Algorithm::sha256, "sha256"}};

    for (const auto& p : paths) {
        if (!sha_force_path(p.path)) {
            std::printf("%-11s unavailable on this CPU\n", p.name);
            continue;
        }
        for (const auto& a : algorithms) {
            Pass best;
            for (int i = 0; i < passes; ++i) {
                Pass pass = hash_file(path, a.algorithm, buffer);
                if (pass.error) {
                    std::fprintf(stderr, "%s: %s\n", path, std::strerror(pass.error));
                    return 1;
                }
                if (i > 0 && pass.hex != best.hex) {
                    std::fprintf(stderr, "%s: digest changed between passes; is the file being written?\n", path);
                    return 1;
                }
                if (i == 0 || pass.seconds < best.seconds) best = pass;
            }
            const double mb_per_s = best.seconds > 0 ? best.bytes / 1e6 / best.seconds : 0;
            std::printf("%-6s %-11s %8.1f MB/s  %s\n", a.name, p.name, mb_per_s, best.hex.c_str());
        }
    }
    sha_force_path(ShaPath::automatic);
    return 0;
}
