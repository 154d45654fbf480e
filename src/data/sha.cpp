/*
 * Computes SHA-1 and SHA-256 digests, with block functions in plain C++ and, on x86-64, a second
 * pair built on the processor's SHA instructions. A context goes through init, update and final in
 * that order; the shared templates update and finish buffer partial blocks and hand whole ones to
 * a block function. That function is picked anew on each call from a process-wide setting and a
 * CPU check. Both paths use the same state words, so a hash may change path between calls and
 * still give the same digest.
 */
#include "data/sha.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ferrolin {
namespace {

// Compresses n whole blocks; the state stays in registers across them.
using BlockFn = void (*)(uint32_t* state, const uint8_t* data, size_t n);

// Works byte by byte, so neither the alignment of p nor the machine's byte order matters: 01 02 03
// 04 gives 0x01020304.
inline uint32_t load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// ---- portable SHA-1 ----

// The rounds are spelled out with the variables renamed instead of shifted
// along, which saves the four copies per round; the schedule keeps only the
// last sixteen words.
#define SHA1_W(i) (w[(i) & 15] = std::rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define SHA1_LOAD(i) (w[i] = load_be32(data + 4 * (i)))
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
// The two parts have no bit in common, so + equals | and lets the adds split.
#define SHA1_MAJ(b, c, d) (((b) & (c)) + ((d) & ((b) ^ (c))))
// The new a is built in e's variable and b is rotated in place, so the caller renames the
// arguments for the next round. x must appear just once in the expansion, because SHA1_LOAD and
// SHA1_W write to w when evaluated.
#define SHA1_ROUND(a, b, c, d, e, f, k, x)                   \
    do {                                                     \
        e += std::rotl(a, 5) + f(b, c, d) + (k) + (x);       \
        b = std::rotl(b, 30);                                \
    } while (0)
// Each line moves the names one place along; after five rounds every variable is back under its
// own name, so these groups can follow one another directly.
#define SHA1_FIVE(f, k, x0, x1, x2, x3, x4)      \
    SHA1_ROUND(a, b, c, d, e, f, k, x0);         \
    SHA1_ROUND(e, a, b, c, d, f, k, x1);         \
    SHA1_ROUND(d, e, a, b, c, f, k, x2);         \
    SHA1_ROUND(c, d, e, a, b, f, k, x3);         \
    SHA1_ROUND(b, c, d, e, a, f, k, x4)
#define SHA1_FIVE_W(f, k, i) \
    SHA1_FIVE(f, k, SHA1_W(i), SHA1_W((i) + 1), SHA1_W((i) + 2), SHA1_W((i) + 3), SHA1_W((i) + 4))

void sha1_blocks_portable(uint32_t* state, const uint8_t* data, size_t n) {
    constexpr uint32_t k1 = 0x5a827999, k2 = 0x6ed9eba1, k3 = 0x8f1bbcdc, k4 = 0xca62c1d6;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; n > 0; --n, data += 64) {
        uint32_t w[16];
        const uint32_t sa = a, sb = b, sc = c, sd = d, se = e;

        // Loading each word in its round lets the loads overlap the rounds.
        SHA1_FIVE(SHA1_CH, k1, SHA1_LOAD(0), SHA1_LOAD(1), SHA1_LOAD(2), SHA1_LOAD(3), SHA1_LOAD(4));
        SHA1_FIVE(SHA1_CH, k1, SHA1_LOAD(5), SHA1_LOAD(6), SHA1_LOAD(7), SHA1_LOAD(8), SHA1_LOAD(9));
        SHA1_FIVE(SHA1_CH, k1, SHA1_LOAD(10), SHA1_LOAD(11), SHA1_LOAD(12), SHA1_LOAD(13), SHA1_LOAD(14));
        // The last loaded word and the first four computed ones. Word 16 is made from slots 13, 8,
        // 2 and 0 and replaces slot 0, whose old word no later round needs.
        SHA1_FIVE(SHA1_CH, k1, SHA1_LOAD(15), SHA1_W(16), SHA1_W(17), SHA1_W(18), SHA1_W(19));
        SHA1_FIVE_W(SHA1_PARITY, k2, 20);
        SHA1_FIVE_W(SHA1_PARITY, k2, 25);
        SHA1_FIVE_W(SHA1_PARITY, k2, 30);
        SHA1_FIVE_W(SHA1_PARITY, k2, 35);
        SHA1_FIVE_W(SHA1_MAJ, k3, 40);
        SHA1_FIVE_W(SHA1_MAJ, k3, 45);
        SHA1_FIVE_W(SHA1_MAJ, k3, 50);
        SHA1_FIVE_W(SHA1_MAJ, k3, 55);
        SHA1_FIVE_W(SHA1_PARITY, k4, 60);
        SHA1_FIVE_W(SHA1_PARITY, k4, 65);
        SHA1_FIVE_W(SHA1_PARITY, k4, 70);
        SHA1_FIVE_W(SHA1_PARITY, k4, 75);

        // Adding the state from before the block is part of the hash; the sums stay in a to e as
        // the start of the next block.
        a += sa;
        b += sb;
        c += sc;
        d += sd;
        e += se;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
}

#undef SHA1_W
#undef SHA1_LOAD
#undef SHA1_CH
#undef SHA1_PARITY
#undef SHA1_MAJ
#undef SHA1_ROUND
#undef SHA1_FIVE
#undef SHA1_FIVE_W

// ---- portable SHA-256 ----

constexpr uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Nested rotations need one copy of x instead of three.
#define SHA256_BSIG0(x) std::rotr(std::rotr(std::rotr(x, 9) ^ (x), 11) ^ (x), 2)
// The nested amounts add up from the inside out: 14 + 5 + 6 = 25, 5 + 6 = 11, and 6, which are the
// three rotations the standard asks for.
#define SHA256_BSIG1(x) std::rotr(std::rotr(std::rotr(x, 14) ^ (x), 5) ^ (x), 6)
#define SHA256_SSIG0(x) (std::rotr(std::rotr(x, 11) ^ (x), 7) ^ ((x) >> 3))
#define SHA256_SSIG1(x) (std::rotr(std::rotr(x, 2) ^ (x), 17) ^ ((x) >> 10))
#define SHA256_CH(e, f, g) ((g) ^ ((e) & ((f) ^ (g))))
// The words 2, 7 and 15 back sit at i + 14, i + 9 and i + 1 modulo 16, and the slot itself still
// holds the word 16 back, hence the +=. For i = 16, slot 0 gains terms from slots 14, 9 and 1.
#define SHA256_W(i)                                                                          \
    (w[(i) & 15] += SHA256_SSIG1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + SHA256_SSIG0(w[((i) + 1) & 15]))
// maj(a,b,c) = b ^ ((a ^ b) & (b ^ c)), and b ^ c is the a ^ b of the round
// before, so each round hands its a ^ b on in ab_next.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i, x, ab, ab_next)                    \
    do {                                                                         \
        uint32_t t = h + SHA256_BSIG1(e) + SHA256_CH(e, f, g) + sha256_k[i] + (x); \
        ab_next = (a) ^ (b);                                                     \
        d += t;                                                                  \
        h = t + SHA256_BSIG0(a) + ((b) ^ (ab_next & (ab)));                      \
    } while (0)
// ab and bc trade places each round: one receives the new a ^ b while the other supplies the
// previous one. Eight rounds is an even count and also brings the eight names home, so bc again
// holds b ^ c for the next group.
#define SHA256_EIGHT(i, W)                                                    \
    SHA256_ROUND(a, b, c, d, e, f, g, h, (i), W(i), bc, ab);                  \
    SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1, W((i) + 1), ab, bc);        \
    SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2, W((i) + 2), bc, ab);        \
    SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3, W((i) + 3), ab, bc);        \
    SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4, W((i) + 4), bc, ab);        \
    SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5, W((i) + 5), ab, bc);        \
    SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6, W((i) + 6), bc, ab);        \
    SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7, W((i) + 7), ab, bc)
#define SHA256_LOADED(i) w[i]

void sha256_blocks_portable(uint32_t* state, const uint8_t* data, size_t n) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; n > 0; --n, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
        const uint32_t sa = a, sb = b, sc = c, sd = d, se = e, sf = f, sg = g, sh = h;
        // Seeds the value the first round expects from a round before it. It is set again for each
        // block because the additions at the end change b and c; ab is written before it is read.
        uint32_t ab, bc = b ^ c;

        SHA256_EIGHT(0, SHA256_LOADED);
        SHA256_EIGHT(8, SHA256_LOADED);
        SHA256_EIGHT(16, SHA256_W);
        SHA256_EIGHT(24, SHA256_W);
        SHA256_EIGHT(32, SHA256_W);
        SHA256_EIGHT(40, SHA256_W);
        SHA256_EIGHT(48, SHA256_W);
        SHA256_EIGHT(56, SHA256_W);

        a += sa;
        b += sb;
        c += sc;
        d += sd;
        e += se;
        f += sf;
        g += sg;
        h += sh;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
    state[5] = f;
    state[6] = g;
    state[7] = h;
}

#undef SHA256_BSIG0
#undef SHA256_BSIG1
#undef SHA256_SSIG0
#undef SHA256_SSIG1
#undef SHA256_CH
#undef SHA256_W
#undef SHA256_ROUND
#undef SHA256_EIGHT
#undef SHA256_LOADED

// ---- SHA instructions (x86-64) ----

#if defined(__x86_64__)

#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Checks the three features named in SHA_TARGET: SSSE3 and SSE4.1 in leaf 1, the SHA extensions in
// leaf 7, subleaf 0. If either leaf cannot be queried, the answer is false.
bool cpu_has_sha() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}

// Four rounds with the SHA-1 unit: e_prev is the abcd from before the last
// four rounds, from which the instruction takes the next e.
#define SHA1NI_ROUNDS(f, msg)                                   \
    do {                                                        \
        const __m128i e_w = _mm_sha1nexte_epu32(e_prev, msg);   \
        e_prev = abcd;                                          \
        abcd = _mm_sha1rnds4_epu32(abcd, e_w, f);               \
    } while (0)
// Next four schedule words into m0, which holds those of sixteen words back;
// m1..m3 hold the three groups after it.
#define SHA1NI_SCHEDULE(m0, m1, m2, m3) \
    m0 = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m0, m1), m2), m3)
#define SHA1NI_NEXT(f, m0, m1, m2, m3)    \
    SHA1NI_SCHEDULE(m0, m1, m2, m3);      \
    SHA1NI_ROUNDS(f, m0)

// Takes the same arguments as sha1_blocks_portable, but may run only where cpu_has_sha is true.
// The loads accept unaligned data.
SHA_TARGET void sha1_blocks_ni(uint32_t* state, const uint8_t* data, size_t n) {
    // Reversing all 16 bytes turns the words big-endian and puts the first
    // one in the top lane, where the unit wants a (and w0).
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    // e sits in the top lane with zeros below, so adding e0 to m0 changes only the lane of w0. The
    // sha1nexte at the end of a block keeps those zeros.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);

    for (; n > 0; --n, data += 64) {
        const __m128i abcd_saved = abcd;
        const __m128i e_saved = e0;
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), reverse);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), reverse);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), reverse);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), reverse);

        // The first e comes from the state, not from earlier rounds.
        __m128i e_prev = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, m0), 0);
        SHA1NI_ROUNDS(0, m1);
        SHA1NI_ROUNDS(0, m2);
        SHA1NI_ROUNDS(0, m3);
        // The message registers held words 0 to 15, so from word 16 on each group must be
        // scheduled before its rounds. The first argument selects the round function and its
        // constant together, and changes every twenty rounds, which is five groups of four.
        SHA1NI_NEXT(0, m0, m1, m2, m3);  // rounds 16..19
        SHA1NI_NEXT(1, m1, m2, m3, m0);
        SHA1NI_NEXT(1, m2, m3, m0, m1);
        SHA1NI_NEXT(1, m3, m0, m1, m2);
        SHA1NI_NEXT(1, m0, m1, m2, m3);
        SHA1NI_NEXT(1, m1, m2, m3, m0);  // rounds 36..39
        SHA1NI_NEXT(2, m2, m3, m0, m1);
        SHA1NI_NEXT(2, m3, m0, m1, m2);
        SHA1NI_NEXT(2, m0, m1, m2, m3);
        SHA1NI_NEXT(2, m1, m2, m3, m0);
        SHA1NI_NEXT(2, m2, m3, m0, m1);  // rounds 56..59
        SHA1NI_NEXT(3, m3, m0, m1, m2);
        SHA1NI_NEXT(3, m0, m1, m2, m3);
        SHA1NI_NEXT(3, m1, m2, m3, m0);
        SHA1NI_NEXT(3, m2, m3, m0, m1);
        SHA1NI_NEXT(3, m3, m0, m1, m2);  // rounds 76..79

        // nexte with the saved e is e + H4: the new chaining value.
        e0 = _mm_sha1nexte_epu32(e_prev, e_saved);
        abcd = _mm_add_epi32(abcd, abcd_saved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

#undef SHA1NI_ROUNDS
#undef SHA1NI_SCHEDULE
#undef SHA1NI_NEXT

// Four rounds: two with the low half of w + k, two with the high half.
#define SHA256NI_ROUNDS(i, msg)                                                                  \
    do {                                                                                         \
        __m128i wk = _mm_add_epi32(msg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha256_k + 4 * (i)))); \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);                                            \
        wk = _mm_shuffle_epi32(wk, 0x0e);                                                        \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);                                            \
    } while (0)
// m0 holds the words of sixteen back, m1..m3 the groups after it.
#define SHA256NI_SCHEDULE(m0, m1, m2, m3)                                                       \
    m0 = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(m0, m1), _mm_alignr_epi8(m3, m2, 4)), m3)
// i counts groups of four rounds, so group 4 reads its constants from sha256_k + 16. The new words
// overwrite the oldest group, which is why the call sites rotate the four registers.
#define SHA256NI_NEXT(i, m0, m1, m2, m3) \
    SHA256NI_SCHEDULE(m0, m1, m2, m3);   \
    SHA256NI_ROUNDS(i, m0)

SHA_TARGET void sha256_blocks_ni(uint32_t* state, const uint8_t* data, size_t n) {
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    // The unit keeps the state as {a,b,e,f} and {c,d,g,h}, top lane first.
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
    const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
    // Top lane first, dcba holds c, d, a, b and hgfe holds e, f, g, h. Joining the low half of the
    // first to the high half of the second gives a, b, e, f; the blend below takes the other two
    // halves, c, d and g, h.
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xf0);

    for (; n > 0; --n, data += 64) {
        const __m128i abef_saved = abef;
        const __m128i cdgh_saved = cdgh;
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), swap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), swap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), swap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), swap);

        // Two rounds leave the new a, b, e, f in cdgh, and the old abef then serves as c, d, g, h.
        // The second pair swaps them back, so the names are right again after each group.
        SHA256NI_ROUNDS(0, m0);
        SHA256NI_ROUNDS(1, m1);
        SHA256NI_ROUNDS(2, m2);
        SHA256NI_ROUNDS(3, m3);
        SHA256NI_NEXT(4, m0, m1, m2, m3);
        SHA256NI_NEXT(5, m1, m2, m3, m0);
        SHA256NI_NEXT(6, m2, m3, m0, m1);
        SHA256NI_NEXT(7, m3, m0, m1, m2);
        SHA256NI_NEXT(8, m0, m1, m2, m3);
        SHA256NI_NEXT(9, m1, m2, m3, m0);
        SHA256NI_NEXT(10, m2, m3, m0, m1);
        SHA256NI_NEXT(11, m3, m0, m1, m2);
        SHA256NI_NEXT(12, m0, m1, m2, m3);
        SHA256NI_NEXT(13, m1, m2, m3, m0);
        SHA256NI_NEXT(14, m2, m3, m0, m1);
        SHA256NI_NEXT(15, m3, m0, m1, m2);

        abef = _mm_add_epi32(abef, abef_saved);
        cdgh = _mm_add_epi32(cdgh, cdgh_saved);
    }

    // Undoes the packing: lowest lane first, feba is a, b, e, f and dchg is g, h, c, d. The blend
    // picks a, b, c, d for the first four state words and the alignr e, f, g, h for the rest.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#undef SHA256NI_ROUNDS
#undef SHA256NI_SCHEDULE
#undef SHA256NI_NEXT
#undef SHA_TARGET

#endif  // __x86_64__

// ---- path choice ----

bool accelerated_available() {
#if defined(__x86_64__)
    static const bool available = cpu_has_sha();
    return available;
#else
    return false;
#endif
}

// Shared by the whole process. Relaxed order is enough because the value stands alone and no other
// data is published through it.
std::atomic<ShaPath> forced_path{ShaPath::automatic};

bool use_accelerated() {
    switch (forced_path.load(std::memory_order_relaxed)) {
    case ShaPath::portable:
        return false;
    case ShaPath::accelerated:
        // No check here: sha_force_path stores this value only after finding the instructions
        // available.
        return true;
    case ShaPath::automatic:
        break;
    }
    return accelerated_available();
}

BlockFn sha1_blocks() {
#if defined(__x86_64__)
    if (use_accelerated()) return sha1_blocks_ni;
#endif
    return sha1_blocks_portable;
}

BlockFn sha256_blocks() {
#if defined(__x86_64__)
    if (use_accelerated()) return sha256_blocks_ni;
#endif
    return sha256_blocks_portable;
}

// ---- the streaming part both share ----

template <typename Sha>
void update(Sha& sha, const void* data, size_t length, BlockFn blocks) {
    // Returns before data is looked at, so a null pointer with length 0 is accepted.
    if (length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    sha.count += length;
    if (sha.used > 0) {
        // Tops up the partial block first. With 60 bytes held and 200 arriving, 4 complete the
        // block, 192 go through as three whole blocks and the last 4 are kept.
        const size_t take = length < 64 - sha.used ? length : 64 - sha.used;
        std::memcpy(sha.block + sha.used, p, take);
        sha.used += take;
        p += take;
        length -= take;
        if (sha.used < 64) return;
        blocks(sha.state, sha.block, 1);
        sha.used = 0;
    }
    // Whole blocks go straight from the caller's buffer.
    if (const size_t n = length / 64; n > 0) {
        blocks(sha.state, p, n);
        p += n * 64;
        length -= n * 64;
    }
    if (length > 0) {
        // At most 63 bytes remain and used is 0 here, so the copy starts at the front and used
        // stays below 64 between calls.
        std::memcpy(sha.block, p, length);
        sha.used = length;
    }
}

// Pads through update and writes the state words as the digest, big-endian. The context is left
// holding the padded state, so it needs a new init before another message.
template <typename Sha>
void finish(Sha& sha, BlockFn blocks, uint8_t* digest) {
    // 0x80, zeros, then the bit length, ending on a block boundary.
    uint8_t pad[128] = {0x80};
    // The marker and the length need 9 bytes of room. With 55 used the padding is 9 and ends this
    // block; with 56 used it is 72, the longest case, and runs through one more.
    const size_t pad_length = sha.used < 56 ? 64 - sha.used : 128 - sha.used;
    // Taken before the update below, which adds the padding to count.
    const uint64_t bits = sha.count * 8;
    for (int i = 0; i < 8; ++i) pad[pad_length - 1 - i] = uint8_t(bits >> (8 * i));
    update(sha, pad, pad_length, blocks);
    for (size_t i = 0; i < sizeof sha.state / sizeof sha.state[0]; ++i) store_be32(digest + 4 * i, sha.state[i]);
}

// Writes two lowercase digits per byte, high half first, so 0xa7 becomes a7. out needs 2 * size +
// 1 chars for the closing zero.
void to_hex(const uint8_t* digest, size_t size, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[2 * size] = '\0';
}

}  // namespace

void sha1_init(Sha1& sha) {
    sha.state[0] = 0x67452301;
    sha.state[1] = 0xefcdab89;
    sha.state[2] = 0x98badcfe;
    sha.state[3] = 0x10325476;
    sha.state[4] = 0xc3d2e1f0;
    sha.count = 0;
    std::memset(sha.block, 0, sizeof sha.block);
    sha.used = 0;
}

void sha1_update(Sha1& sha, const void* data, size_t length) { update(sha, data, length, sha1_blocks()); }

void sha1_final(Sha1& sha, uint8_t digest[20]) { finish(sha, sha1_blocks(), digest); }

void sha1_hex(const uint8_t digest[20], char out[41]) { to_hex(digest, 20, out); }

// Applies the bare compression to one block, with no padding and no byte count.
void sha1_transform(uint32_t state[5], const uint8_t block[64]) { sha1_blocks()(state, block, 1); }

void sha256_init(Sha256& sha) {
    sha.state[0] = 0x6a09e667;
    sha.state[1] = 0xbb67ae85;
    sha.state[2] = 0x3c6ef372;
    sha.state[3] = 0xa54ff53a;
    sha.state[4] = 0x510e527f;
    sha.state[5] = 0x9b05688c;
    sha.state[6] = 0x1f83d9ab;
    sha.state[7] = 0x5be0cd19;
    sha.count = 0;
    std::memset(sha.block, 0, sizeof sha.block);
    sha.used = 0;
}

void sha256_update(Sha256& sha, const void* data, size_t length) { update(sha, data, length, sha256_blocks()); }

void sha256_final(Sha256& sha, uint8_t digest[32]) { finish(sha, sha256_blocks(), digest); }

void sha256_hex(const uint8_t digest[32], char out[65]) { to_hex(digest, 32, out); }

void sha256_transform(uint32_t state[8], const uint8_t block[64]) { sha256_blocks()(state, block, 1); }

// With length 0 the update does nothing and the digest comes from the padding block alone.
void sha256(const void* data, size_t length, uint8_t digest[32]) {
    Sha256 sha;
    sha256_init(sha);
    sha256_update(sha, data, length);
    sha256_final(sha, digest);
}

bool sha_accelerated_available() { return accelerated_available(); }

// Refuses the accelerated path where the processor lacks it and then leaves the earlier choice in
// force.
bool sha_force_path(ShaPath path) {
    if (path == ShaPath::accelerated && !accelerated_available()) return false;
    forced_path.store(path, std::memory_order_relaxed);
    return true;
}

// Resolves automatic to the path that would run now, so automatic itself is never returned.
ShaPath sha_current_path() { return use_accelerated() ? ShaPath::accelerated : ShaPath::portable; }

}  // namespace ferrolin
