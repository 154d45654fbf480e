/*
 * Checks the binary reader, which turns bytes into a tree of VdfNode, against the writer, which
 * turns a tree back into bytes, and then the lookups among a node's children. Damaged input must
 * give an exact message and offset, while accepted input must come back byte for byte. Fixed
 * tables cover chosen cases; expect_refused_or_exact then puts the same two demands to truncated,
 * random and very large input. Literals with zero bytes inside carry the s suffix, since a plain
 * one would end at the first of them.
 */
#include "steam/vdf.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "selftest/steam_fixtures.h"

namespace ferrolin {
namespace {

using namespace std::string_literals;

// Gives the outcome as one string to compare. "parsed" marks input that was accepted, and
// "untouched" would show a refusal that set no message, so neither can pass for an expected error.
std::string parse_error(const std::string& bytes) {
    VdfNode root;
    std::string error = "untouched";
    if (parse_binary_vdf(bytes, root, error)) return "parsed";
    return error;
}

// ("m" maps nested depth deep), then the root's end.
std::string nested_maps(int depth) {
    // Each level opens with three bytes (type 0, the key m, its 0x00) and takes one end byte, and
    // the root takes one more: 64 levels make 3 * 64 + 65 = 257 bytes.
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += "\x00m\x00"s;
    return bytes + std::string(size_t(depth) + 1, '\x08');
}

TEST(BinaryVdf, RefusesDamagedInputWithTheOffset) {
    const std::string empty_file = steam_empty_shortcuts();
    const std::string fixture = shortcuts_fixture();
    // A copy, as the table below also needs the fixture undamaged. Byte 11 is one the reader takes
    // as a type, so the error must name exactly that offset.
    std::string unknown_in_fixture = fixture;
    unknown_in_fixture[11] = '\x05';
    // The offset depends on the error: an unknown type names its own byte, a string or a value the
    // byte where it starts, and an unclosed map the end of the input. So a uint64 with seven of
    // its eight bytes is reported at byte 3, not at 10. The 65 levels are refused at 65 * 3 = 195,
    // after the last opening.
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"empty", "", "a map without its end at byte 0"},
        {"two ends", "\x08\x08", "bytes after the end at byte 1"},
        {"empty file cut short", empty_file.substr(0, 12), "a map without its end at byte 12"},
        {"unknown first type", "\x05" + empty_file.substr(1), "an unknown type byte 5 at byte 0"},
        {"unknown type in a map", "\x00m\x00\x09k\x00\x08\x08"s, "an unknown type byte 9 at byte 3"},
        {"type 11", "\x0Bk\x00\x08"s, "an unknown type byte 11 at byte 0"},
        {"type 255", "\xFFk\x00\x08"s, "an unknown type byte 255 at byte 0"},
        {"the key is read before the type is judged", "\x05k", "a string without its end at byte 1"},
        {"key without its end", "\x01key", "a string without its end at byte 1"},
        {"text without its end", "\x01k\x00text"s, "a string without its end at byte 3"},
        {"int32 cut short", "\x02k\x00\x01\x02\x03"s, "a value cut short at byte 3"},
        {"uint64 cut short", "\x07k\x00\x01\x02\x03\x04\x05\x06\x07"s, "a value cut short at byte 3"},
        {"int64 without a value", "\x0Ak\x00"s, "a value cut short at byte 3"},
        {"nested map without its end", "\x00m\x00\x01k\x00v\x00"s, "a map without its end at byte 8"},
        {"fixture cut short", fixture.substr(0, 719), "a map without its end at byte 719"},
        {"fixture and one byte", fixture + "x", "bytes after the end at byte 720"},
        {"fixture with an unknown entry type", unknown_in_fixture, "an unknown type byte 5 at byte 11"},
        {"65 levels", nested_maps(65), "maps nested too deep at byte 195"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.bytes), c.error) << c.what;
}

TEST(BinaryVdf, FixturesAreWrittenBackByteForByte) {
    // The size column guards the input itself, as a literal cut at a zero byte could still come
    // back unchanged. The longest literal adds up to 7 + 7 + 7 + 7 + 4 + 1 = 33. Its \x06 is split
    // from the c, which would otherwise count as another hex digit.
    const struct {
        const char* what;
        std::string bytes;
        size_t size;
    } cases[] = {
        {"shortcuts", shortcuts_fixture(), 720},
        {"shortcuts with ours added", shortcuts_added_fixture(), 1032},
        {"Steam's empty file", steam_empty_shortcuts(), 13},
        {"number kinds", vdf_number_kinds_fixture(), 30},
        {"a lone end", "\x08", 1},
        {"pointer, colour and repeated keys", "\x04p\x00\x01\x02\x03\x04\x06" "c\x00\xFF\x00\x80\x7F\x01k\x00one\x00"
                                              "\x01K\x00two\x00\x00k\x00\x08\x08"s, 33},
        {"64 levels", nested_maps(64), 64 * 4 + 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes.size(), c.size) << c.what;
        VdfNode root;
        std::string error;
        ASSERT_TRUE(parse_binary_vdf(c.bytes, root, error)) << c.what << ": " << error;
        EXPECT_EQ(error, "") << c.what;
        // The bytes hold no type or key for the root, so the reader must supply them: a map, type
        // 0, with an empty key.
        EXPECT_EQ(root.type, 0) << c.what;
        EXPECT_EQ(root.key, "") << c.what;
        EXPECT_EQ(write_binary_vdf(root), c.bytes) << c.what;
    }
}

TEST(BinaryVdf, NumbersKeepTheirBits) {
    VdfNode root;
    std::string error;
    ASSERT_TRUE(parse_binary_vdf(vdf_number_kinds_fixture(), root, error)) << error;
    ASSERT_EQ(root.children.size(), 3u);
    // number holds the raw bits whatever the type: 0x3F800000 is the float 1.0, 0x0807060504030201
    // is the bytes 01 to 08 read lowest first, and ~0ull is the int64 -1.
    const struct {
        const char* key;
        uint8_t type;
        uint64_t number;
    } expected[] = {{"f", 3, 0x3F800000}, {"u", 7, 0x0807060504030201}, {"i", 10, ~0ull}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root.children[i].key, expected[i].key);
        EXPECT_EQ(root.children[i].type, expected[i].type) << expected[i].key;
        EXPECT_EQ(root.children[i].number, expected[i].number) << expected[i].key;
    }

    // root still holds the three children from above, so finding n at index 0 also shows that a
    // parse starts from an empty tree.
    ASSERT_TRUE(parse_binary_vdf("\x02n\x00\xFF\xFF\xFF\xFF\x08"s, root, error));
    EXPECT_EQ(root.children.at(0).number, 0xFFFFFFFFull);  // zero-extended, not sign-extended
}

TEST(BinaryVdf, WritesTheFormatsBytes) {
    VdfNode root = make_vdf_map("not written");
    VdfNode map = make_vdf_map("m");
    map.children.push_back(make_vdf_int32("n", 4294967295u));
    map.children.push_back(make_vdf_string("s", "t"));
    // Adds a copy, so map needs its own children before this.
    root.children.push_back(map);
    VdfNode wide;
    wide.type = 6;
    wide.key = "c";
    wide.number = 0x1122334455667788;  // a 4-byte kind writes its low half only
    root.children.push_back(wide);
    // The nested map gives 00 m 00, its two children and its own 08. The root gives only the final
    // 08, its key left out. Of the wide number 0x55667788 remains, written lowest byte first as 88
    // 77 66 55.
    EXPECT_EQ(write_binary_vdf(root),
              "\x00m\x00\x02n\x00\xFF\xFF\xFF\xFF\x01s\x00t\x00\x08\x06" "c\x00\x88\x77\x66\x55\x08"s);
    std::string appended = "head";
    // Appending must keep what the string already holds; a map without children, written as a
    // root, adds just its end byte.
    append_binary_vdf(make_vdf_map(""), appended);
    EXPECT_EQ(appended, "head\x08");
}

TEST(BinaryVdf, AFailureKeepsOnlyTheCompleteTopLevelElements) {
    VdfNode root;
    std::string error;
    // The string a is complete after five bytes. The map m holds a complete k but never ends, so
    // it is dropped together with that child.
    EXPECT_FALSE(parse_binary_vdf("\x01" "a\x00x\x00\x00m\x00\x01k\x00v\x00"s, root, error));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].key, "a");
}

// Whatever the input, the reader neither crashes nor reads past the end: it
// either refuses with an offset inside the input or gives the bytes back.
void expect_refused_or_exact(const std::string& bytes, const std::string& what) {
    // Static, so that the expression is compiled once and not again in each of the thousands of
    // calls.
    static const std::regex reported(
        "(a map without its end|a string without its end|a value cut short|an unknown type byte [0-9]+|"
        "maps nested too deep|bytes after the end) at byte ([0-9]+)");
    VdfNode root;
    std::string error;
    if (parse_binary_vdf(bytes, root, error)) {
        EXPECT_EQ(write_binary_vdf(root), bytes) << what;
        return;
    }
    std::smatch m;
    // A failed ASSERT leaves only this function, so a caller that wants to stop has to ask
    // HasFailure.
    ASSERT_TRUE(std::regex_match(error, m, reported)) << what << ": " << error;
    // The offset may equal the size, since a map that never ends is reported at the end of the
    // input: byte 0 for an empty one.
    EXPECT_LE(std::stoull(m[2]), bytes.size()) << what << ": " << error;
}

TEST(BinaryVdf, TruncatedAtEveryLength) {
    for (const std::string& file : {shortcuts_added_fixture(), vdf_number_kinds_fixture()}) {
        for (size_t n = 0; n < file.size(); ++n) {
            const std::string cut = file.substr(0, n);
            VdfNode root;
            std::string error;
            // Needed besides the call below, which would also accept a cut that parsed and was
            // written back the same.
            EXPECT_FALSE(parse_binary_vdf(cut, root, error)) << n;
            expect_refused_or_exact(cut, "cut at " + std::to_string(n));
        }
    }
}

TEST(BinaryVdf, RandomBytes) {
    // A fixed seed gives the same bytes in every run, so a failing round can be found again by its
    // number.
    std::mt19937 random(20261212);
    // Mostly bytes of the format, so that the reader gets deep before it stops.
    const char alphabet[] = {0, 0, 0, 1, 1, 2, 7, 8, 8, 8, 'k', 5, '\xFF'};
    const std::string fixture = shortcuts_fixture();
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        if (round % 2) {
            bytes = fixture;
            // Overwrites one to four bytes, perhaps one of them twice or with the value it had.
            // The result may therefore still parse, and then has to be written back exactly.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) bytes[random() % bytes.size()] = char(random());
        } else {
            // 0 to 47 bytes, so empty input is drawn too.
            bytes.resize(random() % 48);
            for (char& b : bytes) b = alphabet[random() % sizeof alphabet];
        }
        expect_refused_or_exact(bytes, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(BinaryVdf, LargeFiles) {
    const std::string big_text(10 * 1024 * 1024, 'a');
    const std::string file = "\x01s\x00"s + big_text + "\x00\x08"s;
    VdfNode root;
    std::string error;
    ASSERT_TRUE(parse_binary_vdf(file, root, error)) << error;
    EXPECT_EQ(root.children.at(0).text.size(), big_text.size());
    EXPECT_EQ(write_binary_vdf(root), file);
    // Drops the text's 0x00 and the root's end. The search for the missing 0x00 runs through all
    // 10 MB, yet the error names byte 3, where the text starts.
    EXPECT_EQ(parse_error(file.substr(0, file.size() - 2)), "a string without its end at byte 3");

    std::mt19937 random(7);
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& b : noise) b = char(random());
    expect_refused_or_exact(noise, "10 MB of noise");
}

TEST(VdfNodes, LookupIgnoresCaseAndTakesTheFirst) {
    VdfNode node = make_vdf_map("");
    node.children.push_back(make_vdf_string("AppName", "first"));
    node.children.push_back(make_vdf_string("a", "lower"));
    node.children.push_back(make_vdf_string("A", "upper"));
    node.children.push_back(make_vdf_string("Été", "summer"));
    node.children.push_back(make_vdf_map("tags"));
    node.children.push_back(make_vdf_string("TAGS", "a later string"));
    const VdfNode& view = node;

    // Keys match whole, so "app" does not find "AppName", and letters outside ASCII are folded as
    // well. Asking for "A" gives "lower", because order decides and an exact match has no
    // precedence.
    const struct {
        std::string key;
        const char* text;  // nullptr: no child
    } cases[] = {{"appname", "first"}, {"APPNAME", "first"}, {"A", "lower"}, {"éTÉ", "summer"}, {"app", nullptr},
                 {"AppName\0x"s, "first"}};  // a key ends at its first 0x00
    for (const auto& c : cases) {
        const VdfNode* found = vdf_find_child(view, c.key);
        if (!c.text) {
            EXPECT_EQ(found, nullptr) << c.key;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(found->text, c.text) << c.key;
    }

    EXPECT_EQ(vdf_child_text(node, "Appname", "fallback"), "first");
    EXPECT_EQ(vdf_child_text(node, "tags", "fallback"), "fallback");  // the first "tags" is a map
    EXPECT_EQ(vdf_child_text(node, "none", "fallback"), "fallback");

    // Points into node and not at a copy, so the edit shows in children[1], the "a" that stands
    // before "A".
    VdfNode* editable = vdf_find_child(node, "a");
    ASSERT_NE(editable, nullptr);
    editable->text = "edited";
    EXPECT_EQ(node.children[1].text, "edited");
}

}  // namespace
}  // namespace ferrolin
