/*
 * Decides whether a downloaded file is the one its release describes. verify_download first
 * reduces the published digest to bare lower-case digits, then hashes the file and compares the
 * two texts. Both helpers report failure by an empty string, which no valid digest can equal.
 */
#include "update/verify.h"

#include <SDL3/SDL.h>

#include <vector>

#include "data/sha.h"

namespace ferrolin {

namespace {

constexpr size_t kReadSize = 65536;
constexpr char kPrefix[] = "sha256:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

}  // namespace

std::string sha256_digest_digits(const std::string& digest) {
    if (digest.size() != kPrefixLength + 64 || digest.compare(0, kPrefixLength, kPrefix) != 0) return "";
    std::string digits = digest.substr(kPrefixLength);
    for (char& c : digits) {
        // Folded because the digests are compared as text: "AB" has to become "ab" to match
        // sha256_file's digits.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
    }
    return digits;
}

std::string sha256_file(const std::string& path, std::string& error) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io) {
        error = "cannot read " + path + ": " + SDL_GetError();
        return "";
    }
    Sha256 sha;
    sha256_init(sha);
    std::vector<unsigned char> buffer(kReadSize);
    for (;;) {
        size_t got = SDL_ReadIO(io, buffer.data(), buffer.size());
        // Zero means the end of the file or a failed read, and the status taken after the loop
        // tells which; without it a half-read file would get a digest. An empty file ends here at
        // once and still gets 64 digits, so an empty result means failure only.
        if (got == 0) break;
        sha256_update(sha, buffer.data(), got);
    }
    SDL_IOStatus status = SDL_GetIOStatus(io);
    // A failed read's message, before closing can replace it.
    std::string read_error = SDL_GetError();
    SDL_CloseIO(io);
    if (status == SDL_IO_STATUS_ERROR) {
        error = "cannot read " + path + ": " + read_error;
        return "";
    }
    uint8_t digest[32];
    sha256_final(sha, digest);
    char hex[65];
    sha256_hex(digest, hex);
    return hex;
}

bool verify_download(const std::string& path, const std::string& digest, std::string& error) {
    const std::string expected = sha256_digest_digits(digest);
    if (expected.empty()) {
        error = "the release's digest \"" + digest + "\" is not \"sha256:\" and 64 hex digits";
        return false;
    }
    std::string actual = sha256_file(path, error);
    if (actual.empty()) return false;
    if (actual == expected) return true;
    error = "the download " + path + " is damaged or not the release: its SHA-256 is " + actual + ", the release's " +
            expected;
    return false;
}

}  // namespace ferrolin

