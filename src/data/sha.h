// SHA-1 (disc image checks) and SHA-256 (download checks). On x86-64 CPUs
// with the SHA instructions the blocks go through them, elsewhere through
// plain C++; the choice is made once at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ferrolin {

struct Sha1 {
    uint32_t state[5];  // chaining values H0..H4
    uint64_t count;     // bytes taken so far
    uint8_t block[64];  // bytes not yet compressed
    size_t used;        // how many of block are filled, 0..63 between calls
};

struct Sha256 {
    uint32_t state[8];
    uint64_t count;
    uint8_t block[64];
    size_t used;
};

void sha1_init(Sha1& sha);
void sha1_update(Sha1& sha, const void* data, size_t length);
void sha1_final(Sha1& sha, uint8_t digest[20]);
// 40 lower-case hex digits and a NUL.
void sha1_hex(const uint8_t digest[20], char out[41]);
// Compresses one block into state.
void sha1_transform(uint32_t state[5], const uint8_t block[64]);

void sha256_init(Sha256& sha);
void sha256_update(Sha256& sha, const void* data, size_t length);
void sha256_final(Sha256& sha, uint8_t digest[32]);
// 64 lower-case hex digits and a NUL.
void sha256_hex(const uint8_t digest[32], char out[65]);
void sha256_transform(uint32_t state[8], const uint8_t block[64]);
void sha256(const void* data, size_t length, uint8_t digest[32]);

// Which block code runs; tests and the benchmark force one to compare them.
enum class ShaPath { automatic, portable, accelerated };

bool sha_accelerated_available();
// Returns false, and keeps the previous choice, when the accelerated code is
// asked for on a CPU without it.
bool sha_force_path(ShaPath path);
// The path now in use: portable or accelerated, never automatic.
ShaPath sha_current_path();

}  // namespace ferrolin
