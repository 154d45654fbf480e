/*
 * Checks the built-in Steam pictures and the code that puts them into an account's grid folder and
 * takes them out again. The pictures from steam_art are decoded with libpng and measured; the file
 * tests use short texts instead, as only names and bytes matter there. write_art_files joins the
 * appid and each item's suffix into a file name and reports the names it wrote. remove_art_files
 * takes such names back and must not reach outside the folder.
 */
#include "steam/steam_art.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// The sizes and the transparent count are filled in only after a full decode. When decoded is
// false they stay 0, while the three header fields may already be set.
struct PngFacts {
    bool decoded = false;
    uint32_t width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0;
    size_t transparent = 0;  // pixels with alpha 0
};

// Decodes every pixel, so a damaged or cut file fails here.
PngFacts png_facts(const std::string& bytes) {
    PngFacts facts;
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk. With 33 bytes present, the
    // fixed offsets below are within the string.
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return facts;
    // PNG stores numbers with the high byte first: 00 00 02 58 is 600. Each char goes through
    // uint8_t because char may be signed, and a byte such as 0x84 would otherwise spread ones over
    // the higher bits.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    // These come from the raw header because libpng's simplified reader converts to the requested
    // format and would hide how the file was stored.
    facts.bit_depth = uint8_t(bytes[24]);
    facts.color_type = uint8_t(bytes[25]);
    facts.interlace = uint8_t(bytes[28]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return facts;
    // Must be set after the header is read and before the buffer is sized, since PNG_IMAGE_SIZE
    // depends on it. Asking for RGBA gives four bytes a pixel whatever the file holds.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // No background is given, so alpha is kept, and a stride of 0 means rows packed without gaps.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return facts;
    facts.decoded = true;
    facts.width = image.width;
    facts.height = image.height;
    EXPECT_EQ(facts.width, be32(16));
    EXPECT_EQ(facts.height, be32(20));
    // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on. Just a value of exactly 0
    // counts; partly clear pixels do not.
    for (size_t i = 3; i < pixels.size(); i += 4) facts.transparent += pixels[i] == 0;
    return facts;
}

TEST(SteamArt, FiveBuiltInPictures) {
    struct Want {
        const char* suffix;
        uint32_t width, height;
    };
    const Want want[] = {
        {"p.png", 600, 900}, {".png", 920, 430}, {"_hero.png", 3840, 1240}, {"_logo.png", 1280, 720},
        {"_icon.png", 256, 256}};
    const std::vector<ArtItem> art = steam_art();
    // The loop below indexes both lists in step, so a different count must end the test here.
    ASSERT_EQ(art.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].suffix);
        EXPECT_EQ(art[i].suffix, want[i].suffix);
        const PngFacts facts = png_facts(art[i].bytes);
        ASSERT_TRUE(facts.decoded);
        EXPECT_EQ(facts.width, want[i].width);
        EXPECT_EQ(facts.height, want[i].height);
        EXPECT_EQ(facts.bit_depth, 8);
        EXPECT_EQ(facts.color_type, PNG_COLOR_TYPE_RGBA);
        EXPECT_EQ(facts.interlace, PNG_INTERLACE_NONE);
        // The share of fully clear pixels. The largest product, 3840 * 1240 = 4761600, fits in 32
        // bits. For a filled picture the count is 0, so the exact comparison with 0.0 below is
        // sound.
        const double clear = double(facts.transparent) / (facts.width * facts.height);
        // The logo stands on a transparent background; the grid pictures and
        // the hero fill their frames (the icon may round its corners).
        const std::string suffix = want[i].suffix;
        if (suffix == "_logo.png") {
            EXPECT_GT(clear, 0.5);
        } else if (suffix != "_icon.png") {
            EXPECT_EQ(clear, 0.0);
        }
    }
}

// The suffixes stand in the order of the built-in set. The test of the first failure relies on the
// hero being third.
std::vector<ArtItem> small_items() {
    return {{"p.png", "portrait"}, {".png", "wide"}, {"_hero.png", "hero"}, {"_logo.png", "logo"},
            {"_icon.png", "icon"}};
}

TEST(SteamArt, GridFolder) {
    EXPECT_EQ(steam_grid_dir("/home/p/.local/share/Steam", "12345"),
              "/home/p/.local/share/Steam/userdata/12345/config/grid");
    // A final slash on the Steam folder is not doubled.
    EXPECT_EQ(steam_grid_dir("/s/", "7"), "/s/userdata/7/config/grid");
}

TEST(SteamArt, WritesEachPictureUnderTheAppid) {
    test::TempDir steam;
    const std::string grid = steam_grid_dir(steam.path(), "12345");
    // An older file of the same name is replaced, not appended to.
    ASSERT_TRUE(make_dirs(grid));
    // Longer than the new content "icon", so bytes left over from the old file would show.
    test::write_text(path_join(grid, "4008566160_icon.png"), "an older and longer icon");

    // A leftover value shows whether the call clears the list before filling it.
    std::vector<std::string> names{"stale"};
    std::string error;
    // The appid is written in decimal as an unsigned number; taken as a signed int it would become
    // -286401136.
    ASSERT_TRUE(write_art_files(grid, 4008566160u, small_items(), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"4008566160p.png", "4008566160.png", "4008566160_hero.png",
                                               "4008566160_logo.png", "4008566160_icon.png"}));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(test::read_text(path_join(grid, names[i])), small_items()[i].bytes) << names[i];
    EXPECT_FALSE(test::exists(path_join(grid, "4008566160_icon.png.tmp")));
}

TEST(SteamArt, CreatesTheGridFolderOnlyForPictures) {
    test::TempDir steam;
    const std::string grid = steam_grid_dir(steam.path(), "1");
    std::vector<std::string> names{"stale"};
    std::string error;
    // An empty set succeeds without touching the disk: not even userdata is made, and the old
    // names are cleared.
    EXPECT_TRUE(write_art_files(grid, 1, {}, names, error));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(test::exists(steam / "userdata"));

    // 2147483648 is one more than a signed 32-bit int can hold, so this also pins the unsigned
    // form of the name.
    ASSERT_TRUE(write_art_files(grid, 2147483648u, {{"_icon.png", "x"}}, names, error)) << error;
    EXPECT_EQ(names, std::vector<std::string>{"2147483648_icon.png"});
    EXPECT_EQ(test::read_text(path_join(grid, "2147483648_icon.png")), "x");
}

TEST(SteamArt, GridFolderThatIsAFile) {
    test::TempDir steam;
    const std::string grid = steam_grid_dir(steam.path(), "1");
    // Only the parent is made, which leaves the name of the grid folder free for a plain file.
    ASSERT_TRUE(make_dirs(path_dir(grid)));
    test::write_text(grid, "not a folder");
    std::vector<std::string> names{"stale"};
    std::string error;
    EXPECT_FALSE(write_art_files(grid, 5, small_items(), names, error));
    // The list is cleared on failure too, so a caller finds no names that were not written.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(error.rfind("cannot create " + grid + ": ", 0), 0u) << error;
    EXPECT_EQ(test::read_text(grid), "not a folder");
}

// Items are written in order, and names must list exactly those finished before the failure: the
// two ahead of the hero. The folder in the hero's place is not empty, so a rename or a plain
// removal cannot clear it away.
TEST(SteamArt, StopsAtTheFirstFailure) {
    test::TempDir grid;
    // A folder where the hero goes: the third picture cannot be written.
    ASSERT_TRUE(make_dirs(grid / "77_hero.png/inside"));
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(write_art_files(grid.path(), 77, small_items(), names, error));
    EXPECT_EQ(names, (std::vector<std::string>{"77p.png", "77.png"}));
    EXPECT_EQ(error.rfind("cannot ", 0), 0u) << error;
    // The message must name the file at fault. Which step failed is left open, hence the short
    // prefix above.
    EXPECT_NE(error.find("77_hero.png"), std::string::npos) << error;
    // What was written stays; nothing after the failure is made.
    EXPECT_EQ(test::read_text(grid / "77p.png"), "portrait");
    EXPECT_EQ(test::read_text(grid / "77.png"), "wide");
    EXPECT_FALSE(test::exists(grid / "77_logo.png"));
    EXPECT_TRUE(test::exists(grid / "77_hero.png/inside"));
}

TEST(SteamArt, RemovesOnlyPlainNamesInsideTheGridFolder) {
    test::TempDir steam;
    const std::string grid = steam / "grid";
    ASSERT_TRUE(make_dirs(grid + "/sub"));
    ASSERT_TRUE(make_dirs(grid + "/folder.png"));
    test::write_text(steam / "outside.png", "keep");
    test::write_text(steam / "linked.png", "keep");
    test::write_text(grid + "/sub/x.png", "keep");
    test::write_text(grid + "/a..b.png", "keep");
    test::write_text(grid + "/a\\b.png", "keep");
    test::write_text(grid + "/1_icon.png", "go");
    // A link in the grid folder goes; what it names stays.
    ASSERT_EQ(symlink("../linked.png", (grid + "/1_logo.png").c_str()), 0);

    // Names that are empty, hold a slash or backslash or contain ".." are passed over, even
    // "a..b.png", which is an ordinary file in the folder. The two that should go come last, so a
    // refused or missing name must not end the loop early.
    remove_art_files(grid, {"", "../outside.png", "sub/x.png", "a\\b.png", "a..b.png", "..", "folder.png",
                            "missing.png", "1_icon.png", "1_logo.png"});
    EXPECT_FALSE(test::exists(grid + "/1_icon.png"));
    EXPECT_FALSE(name_taken(grid + "/1_logo.png"));
    for (const std::string& kept : {steam / "outside.png", steam / "linked.png", grid + "/sub/x.png",
                                    grid + "/a..b.png", grid + "/a\\b.png"})
        EXPECT_EQ(test::read_text(kept), "keep") << kept;
    // A plain name is not enough: a folder of that name stays.
    EXPECT_TRUE(is_dir(grid + "/folder.png"));
}

}  // namespace
}  // namespace ferrolin
