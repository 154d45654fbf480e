/*
 * Checks the SHA-1 and SHA-256 functions against fixed digests, against each other's block paths
 * and against contexts whose fields are read directly. Helpers run the init, update, final and hex
 * sequence, or the one-shot sha256, and return the digest as text that a test can compare. The
 * chosen block path is state that outlives a call, so the parameterized suite forces it before
 * each test and puts it back to automatic afterwards. The plain tests that switch it themselves
 * rely on a guard object for the same reset.
 */
#include "data/sha.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ferrolin {
namespace {

// "abcd...zabc..." cut to the given length, for the messages around the
// padding boundaries.
std::string alphabet(size_t length) {
    // The letters repeat after 26, so index 26 is 'a' again and a length of 55 ends in 'c'.
    std::string text;
    for (size_t i = 0; i < length; ++i) text += char('a' + i % 26);
    return text;
}

// Feeds each part through its own update into one context, so the same message can be cut
// differently and must still give the same digest. An empty part becomes an update of zero bytes.
std::string sha1_of_parts(const std::vector<std::string>& parts) {
    Sha1 sha;
    sha1_init(sha);
    for (const std::string& part : parts) sha1_update(sha, part.data(), part.size());
    uint8_t digest[20];
    sha1_final(sha, digest);
    // 20 bytes give 40 digits, and the last place holds the terminator that the conversion to
    // std::string on return depends on.
    char hex[41];
    sha1_hex(digest, hex);
    return hex;
}

std::string sha256_of_parts(const std::vector<std::string>& parts) {
    Sha256 sha;
    sha256_init(sha);
    for (const std::string& part : parts) sha256_update(sha, part.data(), part.size());
    uint8_t digest[32];
    sha256_final(sha, digest);
    char hex[65];
    sha256_hex(digest, hex);
    return hex;
}

std::string sha1_text(const std::string& text) { return sha1_of_parts({text}); }
std::string sha256_text(const std::string& text) { return sha256_of_parts({text}); }

// Hashes straight from the caller's pointer. Going through a std::string would copy the bytes and
// lose the unaligned start that AcceleratedMatchesPortable wants to exercise.
std::string sha1_bytes(const uint8_t* data, size_t length) {
    Sha1 sha;
    sha1_init(sha);
    sha1_update(sha, data, length);
    uint8_t digest[20];
    sha1_final(sha, digest);
    char hex[41];
    sha1_hex(digest, hex);
    return hex;
}

// Goes through the one-shot sha256 instead of init, update and final, so the comparison of the two
// paths covers that entry point as well.
std::string sha256_bytes(const uint8_t* data, size_t length) {
    uint8_t digest[32];
    sha256(data, length, digest);
    char hex[65];
    sha256_hex(digest, hex);
    return hex;
}

std::string sha256_one_shot(const std::string& text) {
    uint8_t digest[32];
    sha256(text.data(), text.size(), digest);
    char hex[65];
    sha256_hex(digest, hex);
    return hex;
}

// An empty text passes, so a caller has to check the length separately.
bool is_lower_hex(const std::string& text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Deterministic bytes without structure, so schedule slips show up.
std::vector<uint8_t> noise(size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) {
        // The arithmetic wraps modulo 2^32, and seed is a copy, so equal arguments give equal
        // bytes. Seed 7 first becomes 1025555898.
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly; the lowest
        // one merely alternates. 1025555898 >> 24 gives 61 as the first byte for seed 7.
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// Leaves the automatic choice behind, also when an assertion ends a test early.
struct AutomaticPathAfter {
    // Runs on each way out of the scope, including the early return a failed ASSERT makes, so a
    // forced path can't leak into the next test.
    ~AutomaticPathAfter() { sha_force_path(ShaPath::automatic); }
};

// Every test of this suite runs once per block path.
class ShaPathTest : public ::testing::TestWithParam<ShaPath> {
protected:
    void SetUp() override {
        // Has to come before the path is forced: forcing a missing path returns false, and the
        // ASSERT below would then report a failure where a skip is meant. A skip or fatal failure
        // here keeps the test body from running.
        if (GetParam() == ShaPath::accelerated && !sha_accelerated_available())
            GTEST_SKIP() << "this CPU has no SHA instructions";
        ASSERT_TRUE(sha_force_path(GetParam()));
        // Without this check, a request that was accepted but had no effect would let both runs
        // test the same path unnoticed.
        ASSERT_EQ(sha_current_path(), GetParam());
    }
    // Also runs after a skipped SetUp, where the reset does no harm.
    void TearDown() override { sha_force_path(ShaPath::automatic); }
};

// Only the two concrete paths are listed, since automatic resolves to one of them. The lambda
// makes the path's name the suffix of the test name, so a failure shows which path it came from.
INSTANTIATE_TEST_SUITE_P(Paths, ShaPathTest, ::testing::Values(ShaPath::portable, ShaPath::accelerated),
                         [](const ::testing::TestParamInfo<ShaPath>& info) {
                             return info.param == ShaPath::portable ? "portable" : "accelerated";
                         });

// Padding adds at least 9 bytes: 0x80 and an 8-byte length. 55 bytes therefore just fill one block
// (55 + 9 = 64), 56 spill into a second, and 119 just fill two (119 + 9 = 128).
TEST_P(ShaPathTest, KnownDigests) {
    struct Case {
        std::string message;
        const char* sha1;
        const char* sha256;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {alphabet(55), "a617d006d1ca12671785098a19a87fe58443bde9",
         "595615dbe4f0f407ae397d08b4c2cb870cb9b0e11937416f950c5160acf9c005"},
        {alphabet(56), "4ad5bb7ae3c4024768d364b77c52128ea3cffebe",
         "784f623b787495078e93ff28a25b581df0584055a7e71d8cd90c454716b92f51"},
        {alphabet(63), "fc8a5ab77259625085ead3ec96515b3b8d933fad",
         "5ca3e1ef5207490eac01a795e5cc94d59582a5118bf9534665c8668d87aa647c"},
        {alphabet(64), "93249d4c2f8903ebf41ac358473148ae6ddd7042",
         "2fcd5a0d60e4c941381fcc4e00a4bf8be422c3ddfafb93c809e8d1e2bfffae8e"},
        {alphabet(65), "cf2a63cc308225cf07b498d2309a01dd0df52f67",
         "1b3cd1877ab2f2f19f7be001722554f336cb799df0329de0bb4c118dc6abc06d"},
        {alphabet(119), "edd0f1133d0e4ca5f3e98bb7e0295f31d20d2cdb",
         "faef67da856d6fd9c8d12f9ed0a4fefd3cf0ce085ab43e2907418d457e3c354b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.message.size()));
        // The left side is a std::string, so this compares the characters and not the addresses.
        EXPECT_EQ(sha1_text(c.message), c.sha1);
        EXPECT_EQ(sha256_text(c.message), c.sha256);
        EXPECT_EQ(sha256_one_shot(c.message), c.sha256);
    }
}

TEST_P(ShaPathTest, MillionA) {
    const std::string million(1000000, 'a');
    // One update runs the many-block loop; odd pieces mix it with the
    // partly filled block.
    for (size_t piece : {size_t(1000000), size_t(997), size_t(64)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        std::vector<std::string> parts;
        // substr stops at the end of the text, so the last piece may be short: 997 goes in 1003
        // times and leaves 9 bytes. Pieces of 64 give 15625 whole blocks and no tail.
        for (size_t at = 0; at < million.size(); at += piece) parts.push_back(million.substr(at, piece));
        EXPECT_EQ(sha1_of_parts(parts), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
        EXPECT_EQ(sha256_of_parts(parts), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
}

TEST_P(ShaPathTest, SplitUpdatesMatchOneUpdate) {
    // Long enough that splits fall before, on and after block boundaries.
    const std::string text =
        "Pack my box with five dozen liquor jugs; the five boxing wizards jump quickly. "
        "Sphinx of black quartz, judge my vow, and how vexingly quick daft zebras jump!";
    // Makes sure both 64 and 128 lie inside the text, or the loop below would miss a block
    // boundary.
    ASSERT_GT(text.size(), 128u);
    const std::string sha1_whole = sha1_text(text);
    const std::string sha256_whole = sha256_text(text);

    // Both ends are included, so an empty update is tried before the text and after it.
    for (size_t at = 0; at <= text.size(); ++at) {
        SCOPED_TRACE("split at " + std::to_string(at));
        const std::vector<std::string> parts = {text.substr(0, at), text.substr(at)};
        EXPECT_EQ(sha1_of_parts(parts), sha1_whole);
        EXPECT_EQ(sha256_of_parts(parts), sha256_whole);
    }

    std::vector<std::string> bytes;
    // Builds strings of one character each, so the block buffer fills a byte at a time.
    for (char c : text) bytes.emplace_back(1, c);
    EXPECT_EQ(sha1_of_parts(bytes), sha1_whole);
    EXPECT_EQ(sha256_of_parts(bytes), sha256_whole);
}

TEST_P(ShaPathTest, TransformCompressesOneBlock) {
    // "abc" padded by hand: one block, so the state after it is the digest.
    uint8_t block[64] = {'a', 'b', 'c', 0x80};
    // The message length in bits, 3 * 8 = 24, stored high byte first in the last 8 bytes. It fits
    // in the lowest byte, and the initializer has already zeroed the others.
    block[63] = 24;

    // The standard starting state, which the transform updates in place.
    uint32_t state1[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    sha1_transform(state1, block);
    // The "abc" digest from KnownDigests, cut into words of eight hex digits.
    const uint32_t want1[5] = {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(state1[i], want1[i]) << "word " << i;

    uint32_t state256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    sha256_transform(state256, block);
    const uint32_t want256[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                                 0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state256[i], want256[i]) << "word " << i;
}

TEST_P(ShaPathTest, UpdateKeepsCountAndTail) {
    const std::vector<uint8_t> data = noise(200, 7);

    Sha1 sha1;
    sha1_init(sha1);
    // 100 = 64 + 36: one block is compressed and bytes 64 to 99 wait in the buffer.
    sha1_update(sha1, data.data(), 100);
    EXPECT_EQ(sha1.count, 100u);
    ASSERT_EQ(sha1.used, 36u);
    EXPECT_EQ(std::memcmp(sha1.block, data.data() + 64, 36), 0);
    // 36 + 28 = 64 fills the block exactly. It has to be compressed at once, leaving used at 0 and
    // not at 64.
    sha1_update(sha1, data.data() + 100, 28);
    EXPECT_EQ(sha1.count, 128u);
    EXPECT_EQ(sha1.used, 0u);
    // 72 = 64 + 8, so the tail starts at offset 192.
    sha1_update(sha1, data.data() + 128, 72);
    EXPECT_EQ(sha1.count, 200u);
    ASSERT_EQ(sha1.used, 8u);
    EXPECT_EQ(std::memcmp(sha1.block, data.data() + 192, 8), 0);

    Sha256 sha256;
    sha256_init(sha256);
    sha256_update(sha256, data.data(), 130);
    EXPECT_EQ(sha256.count, 130u);
    ASSERT_EQ(sha256.used, 2u);
    EXPECT_EQ(std::memcmp(sha256.block, data.data() + 128, 2), 0);
}

TEST_P(ShaPathTest, FinalPadsToWholeBlocks) {
    // The padding goes through update, so count ends at the padded length.
    struct Case {
        size_t length, padded;
    } cases[] = {{0, 64}, {1, 64}, {55, 64}, {56, 128}, {63, 128}, {64, 128}, {119, 128}, {120, 192}};
    // The padded length is the smallest multiple of 64 that holds length + 9: 120 + 9 = 129 needs
    // 192.
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        // For length 0 the vector is empty and its data() may be null, so update has to accept
        // that pointer with a size of zero.
        const std::vector<uint8_t> data = noise(c.length, 3);
        uint8_t digest1[20], digest256[32];

        Sha1 sha1;
        sha1_init(sha1);
        sha1_update(sha1, data.data(), data.size());
        sha1_final(sha1, digest1);
        EXPECT_EQ(sha1.count, c.padded);
        EXPECT_EQ(sha1.used, 0u);

        Sha256 sha256;
        sha256_init(sha256);
        sha256_update(sha256, data.data(), data.size());
        sha256_final(sha256, digest256);
        EXPECT_EQ(sha256.count, c.padded);
        EXPECT_EQ(sha256.used, 0u);
    }
}

// A disc image is longer than 2^32 bits, so the high word of the length in
// the padding counts. The context stands as if that much had been taken in;
// its last block must then be 0x80, zeros and the 64-bit bit count.
TEST_P(ShaPathTest, FinalWritesTheFullBitLength) {
    // A multiple of 64, so it agrees with the empty buffer that init leaves and the padding fills
    // one block of its own.
    const uint64_t taken = 700ull << 20;  // 700 MiB: 0x15E000000 bits
    uint8_t block[64] = {0x80};
    // Writes the count high byte first. For 0x15E000000, i = 3 puts 0x5E in block[60] and i = 4
    // puts 0x01 in block[59], the part a 32-bit count would lose.
    for (int i = 0; i < 8; ++i) block[63 - i] = uint8_t((taken * 8) >> (8 * i));

    Sha1 sha1;
    sha1_init(sha1);
    // Only the count changes. The state stays at its starting value, which is why the expected
    // result below starts from the same words.
    sha1.count = taken;
    uint8_t digest1[20];
    sha1_final(sha1, digest1);
    uint32_t state1[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    sha1_transform(state1, block);
    for (int i = 0; i < 5; ++i) {
        // Digest bytes come high byte first. The casts matter: a uint8_t is promoted to int, and a
        // byte of 128 or more shifted by 24 wouldn't fit there.
        const uint32_t word = uint32_t(digest1[4 * i]) << 24 | uint32_t(digest1[4 * i + 1]) << 16 |
                              uint32_t(digest1[4 * i + 2]) << 8 | digest1[4 * i + 3];
        EXPECT_EQ(word, state1[i]) << "word " << i;
    }

    Sha256 sha256;
    sha256_init(sha256);
    sha256.count = taken;
    uint8_t digest256[32];
    sha256_final(sha256, digest256);
    uint32_t state256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    sha256_transform(state256, block);
    for (int i = 0; i < 8; ++i) {
        const uint32_t word = uint32_t(digest256[4 * i]) << 24 | uint32_t(digest256[4 * i + 1]) << 16 |
                              uint32_t(digest256[4 * i + 2]) << 8 | digest256[4 * i + 3];
        EXPECT_EQ(word, state256[i]) << "word " << i;
    }
}

TEST_P(ShaPathTest, DigestHexIsLowerCaseAndFullLength) {
    for (size_t length : {0, 3, 64, 1000}) {
        const std::vector<uint8_t> data = noise(length, 11);
        // Built from a range, so zero bytes in the noise stay part of the message.
        const std::string text(data.begin(), data.end());
        const std::string hex1 = sha1_text(text);
        const std::string hex256 = sha256_text(text);
        EXPECT_EQ(hex1.size(), 40u);
        EXPECT_EQ(hex256.size(), 64u);
        EXPECT_TRUE(is_lower_hex(hex1)) << hex1;
        EXPECT_TRUE(is_lower_hex(hex256)) << hex256;
    }
}

TEST(Sha, HexDigitsHighHalfFirst) {
    // The first 16 bytes cover each hex digit, but their halves are equal. The later ones differ,
    // so swapped halves would show: 0x19 would read "91". sha1_hex uses just the first 20 bytes.
    const uint8_t digest[32] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x08, 0x19, 0x2a, 0x3b, 0x4c, 0x5d,
                                0x6e, 0x7f, 0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf7};

    // 40 digits, the terminator at index 40 and one spare byte whose 'X' must survive, which shows
    // that nothing is written past the terminator.
    char out1[42];
    std::memset(out1, 'X', sizeof out1);
    sha1_hex(digest, out1);
    EXPECT_STREQ(out1, "00112233445566778899aabbccddeeff08192a3b");
    EXPECT_EQ(out1[41], 'X');

    char out256[66];
    std::memset(out256, 'X', sizeof out256);
    sha256_hex(digest, out256);
    EXPECT_STREQ(out256, "00112233445566778899aabbccddeeff08192a3b4c5d6e7f8091a2b3c4d5e6f7");
    EXPECT_EQ(out256[65], 'X');
}

TEST(Sha, AcceleratedMatchesPortable) {
    if (!sha_accelerated_available()) GTEST_SKIP() << "this CPU has no SHA instructions";
    AutomaticPathAfter restore;
    // Unaligned starts and every length over a few blocks, on data the fixed
    // vectors do not cover.
    const std::vector<uint8_t> data = noise(4 * 64 + 3, 12345);
    // Of three neighbouring addresses at least one is odd, so an unaligned start is covered
    // wherever the vector's memory lies.
    for (size_t offset = 0; offset < 3; ++offset) {
        for (size_t length = 0; offset + length <= data.size(); ++length) {
            const uint8_t* start = data.data() + offset;
            // The path is switched between whole digests, so no context is begun on one path and
            // finished on the other.
            ASSERT_TRUE(sha_force_path(ShaPath::portable));
            const std::string sha1_portable = sha1_bytes(start, length);
            const std::string sha256_portable = sha256_bytes(start, length);
            ASSERT_TRUE(sha_force_path(ShaPath::accelerated));
            ASSERT_EQ(sha1_bytes(start, length), sha1_portable) << "offset " << offset << " length " << length;
            ASSERT_EQ(sha256_bytes(start, length), sha256_portable) << "offset " << offset << " length " << length;
        }
    }
}

TEST(Sha, ForcePath) {
    AutomaticPathAfter restore;
    // Starts from a known path, so that a refused request below can be seen to leave it in place.
    ASSERT_TRUE(sha_force_path(ShaPath::portable));
    EXPECT_EQ(sha_current_path(), ShaPath::portable);

    // Asking for missing instructions fails and changes nothing.
    EXPECT_EQ(sha_force_path(ShaPath::accelerated), sha_accelerated_available());
    EXPECT_EQ(sha_current_path(), sha_accelerated_available() ? ShaPath::accelerated : ShaPath::portable);

    // Automatic is a request and not a result: the current path then reads as the concrete one
    // that was picked.
    ASSERT_TRUE(sha_force_path(ShaPath::automatic));
    EXPECT_EQ(sha_current_path(), sha_accelerated_available() ? ShaPath::accelerated : ShaPath::portable);
}

}  // namespace
}  // namespace ferrolin
