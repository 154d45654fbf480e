/*
 * Checks fixed sample texts, a generated game folder with mods, and small readers of stored
 * settings. The long JSON texts are pinned twice: by size and SHA-1 for their exact bytes, then by
 * parsing them and comparing members, so a digest mismatch comes with tests that show which part
 * moved. The game folder is written into a temporary directory and read back through read_mod
 * against tables of expected values. Self-test counters are shared across the process, so a test
 * that looks at them sets them to zero before the call it measures.
 */
#include "selftest/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "data/json.h"
#include "data/mods.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/harness.h"
#include "test_util.h"
#include "update/release_check.h"

namespace ferrolin {
namespace {

using test::TempDir;

// Figures printed by tests/selftest/make_fixture_digests.py, which builds the
// texts line by line on its own, for the default hosts.
constexpr size_t kSampleSettingsBytes = 808;
constexpr const char kSampleSettingsSha1[] = "1156b3f484189a72e74710b28b89569565f36bf4";
// One size serves both versions because "0.5.0" and "0.6.0" have the same length. A version text
// of another length would change the size, once for each of its 18 places.
constexpr size_t kReleaseBytes = 2523;
constexpr const char kRelease050Sha1[] = "20c8ae4cc44801f2abbb2cf4b328072a92108561";
constexpr const char kRelease060Sha1[] = "a56dc515f322bb5f5fd6c9ffb3d0982d335449ad";

// A parse error is reported together with the text but does not stop the test, and whatever value
// json_parse gave is returned. A call whose result is dropped is therefore still a check that the
// text is valid JSON.
Json parse(const std::string& text) {
    std::string error;
    Json value = json_parse(text, &error);
    EXPECT_EQ(error, "") << text;
    return value;
}

// Keeps the order of the members, so comparing the result with a vector checks the order of the
// keys as well as their presence.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const Json::Member& m : object.members) keys.push_back(m.key);
    return keys;
}

// Splits at line feeds and drops them. A final line feed does not add an empty last line: "a\nb\n"
// and "a\nb" both give "a" and "b", while "a\n\n" gives "a" and an empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Keeps a last line that has no line feed. When the text ends in one, start equals the size
    // here and nothing is added.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Counts matches that do not overlap, since the search resumes behind the whole match: "aaaa"
// holds "aa" twice, not three times. The part must not be empty, because the search moves on by
// its size.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The answer as it would read with the default hosts, so the figures hold
// for a build configured with other ones too. Done here by hand rather than
// with the replace_all under test.
std::string with_default_hosts(std::string text) {
    const std::pair<std::string, std::string> swaps[] = {
        {std::string("https://") + kReleaseApiHost + "/", "https://api.github.com/"},
        {std::string("https://") + kReleaseWebHost + "/", "https://github.com/"},
    };
    // The swaps run one after the other, the second on the output of the first.
    for (const auto& [from, to] : swaps) {
        std::string out;
        size_t start = 0;
        for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size())
            out += text.substr(start, at - start) + to;
        // Adds what follows the last match. Without a match start is still 0 and the whole text is
        // copied unchanged.
        text = out + text.substr(start);
    }
    return text;
}

// The rest must begin with a slash, as none is put between the host and it.
std::string web_url(const std::string& rest) { return std::string("https://") + kReleaseWebHost + rest; }

// ---- replace_all ----

TEST(FixturesReplaceAll, ReplacesEveryOccurrenceAndNeverItsOwnInsertions) {
    // The rows cover replacements longer than, shorter than and as long as the pattern, an empty
    // replacement, no match, an empty pattern and an empty text. In "aaaa" with "aa" to "a" the
    // two matches give "aa", and a second pass over that result would wrongly shorten it to "a".
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // the inserted a's are not looked at again
        {"aaaa", "aa", "a", "aa"},
        {"v0.5.0 and 0.5.0.zip", "0.5.0", "10.20.30", "v10.20.30 and 10.20.30.zip"},
        {"{id}-{id}", "{id}", "wqx", "wqx-wqx"},
        {"abab", "ab", "", ""},
        {"nothing here", "0.5.0", "0.6.0", "nothing here"},
        {"abc", "", "x", "abc"},  // an empty pattern leaves the text as it is
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        // replace_all changes its argument in place, so each row works on its own copy and the
        // message can still show the original.
        std::string text = c.text;
        replace_all(text, c.from, c.to);
        EXPECT_EQ(text, c.want) << "\"" << c.text << "\": " << c.from << " -> " << c.to;
    }
}

// ---- the sample settings.json ----

TEST(FixturesSampleSettings, BytesAreTheDescribedOnes) {
    // Bound by reference, not copied, because the address is compared at the end of the test.
    const std::string& text = sample_settings_json();
    EXPECT_EQ(text.size(), kSampleSettingsBytes);
    EXPECT_EQ(test::sha1_of(text), kSampleSettingsSha1);
    // Twenty line feeds, with the last character being one of them, mean exactly twenty lines and
    // no unfinished one.
    EXPECT_EQ(count_of(text, "\n"), 20u);
    // Stops here on an empty text, since back() must not be called on an empty string.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The escape stays an escape in the file: a backslash and an n.
    EXPECT_NE(text.find("\"x\\ny\""), std::string::npos);
    // The same object every time.
    EXPECT_EQ(&sample_settings_json(), &text);
}

TEST(FixturesSampleSettings, ParsesWithItsMembersOutsideTheModel) {
    const Json doc = parse(sample_settings_json());
    const std::vector<std::string> want = {"schema", "disc",  "video", "audio",    "memcard1", "memcard2",
                                           "watchdog", "input", "mods", "launcher", "future"};
    // A comparison of vectors, so a member that is missing, added or moved fails it.
    EXPECT_EQ(keys_of(doc), want);
    // Present with the value null is not the same as absent: find gives a null pointer for a
    // missing key, and that has to be ruled out before the value is looked at.
    ASSERT_NE(doc.find("memcard2"), nullptr);
    EXPECT_TRUE(doc.find("memcard2")->is_null());
    const Json* future = doc.find("future");
    ASSERT_NE(future, nullptr);
    // In the raw string the \n is still a backslash and an n, so it reaches the parser as a JSON
    // escape. The plain C++ literal in the check of items[2] holds a real line feed, which shows
    // that the escape was decoded.
    EXPECT_TRUE(*future == parse(R"([1, 2.5, "x\ny", null, {}])")) << future->dump();
    ASSERT_EQ(future->items.size(), 5u);
    EXPECT_EQ(future->items[2].text, "x\ny");
    const Json* hold = doc.find("mods")->find("fast_forward")->find("hold");
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(*hold == parse(R"([["pad:guide", "pad:south"], "Tab"])")) << hold->dump();
}

// ---- the release answer ----

TEST(FixturesReleaseAnswer, BytesAreTheDescribedOnes) {
    struct Case {
        const char* version;
        const char* sha1;
    } cases[] = {{"0.5.0", kRelease050Sha1}, {"0.6.0", kRelease060Sha1}};
    for (const Case& c : cases) {
        // The hosts are brought back to the defaults before measuring, as another host name would
        // change both the size and the digest.
        const std::string text = with_default_hosts(release_json_fixture(c.version));
        EXPECT_EQ(text.size(), kReleaseBytes) << c.version;
        EXPECT_EQ(test::sha1_of(text), c.sha1) << c.version << "\n" << text;
    }
}

TEST(FixturesReleaseAnswer, MembersInTheServicesOrder) {
    const std::string text = release_json_fixture("0.5.0");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const Json doc = parse(text);
    const std::vector<std::string> want = {
        "url",         "assets_url",  "html_url", "id",        "author",     "tag_name",
        "target_commitish", "name",   "draft",    "immutable", "prerelease", "created_at",
        "published_at", "assets",     "tarball_url", "zipball_url", "body",  "mentions_count"};
    // Eighteen keys in a fixed order. The values are compared one by one further down, except for
    // "assets", which has a test of its own.
    EXPECT_EQ(keys_of(doc), want);

    // Built from the configured host, unlike in the digest test, so the addresses are checked as
    // this build really produces them.
    const std::string api = std::string("https://") + kReleaseApiHost + "/repos/owner/game/";
    const std::pair<const char*, Json> values[] = {
        {"url", Json(api + "releases/1000")},
        {"assets_url", Json(api + "releases/1000/assets")},
        {"html_url", Json(web_url("/owner/game/releases/tag/v0.5.0"))},
        {"id", Json(1000)},
        {"author", parse(R"({"login": "owner", "id": 1, "type": "User", "site_admin": false})")},
        {"tag_name", Json("v0.5.0")},
        {"target_commitish", Json("main")},
        {"name", Json("game v0.5.0")},
        {"draft", Json(false)},
        {"immutable", Json(false)},
        {"prerelease", Json(false)},
        {"created_at", Json("2026-10-20T12:00:00Z")},
        {"published_at", Json("2026-10-20T12:30:00Z")},
        {"tarball_url", Json(api + "tarball/v0.5.0")},
        {"zipball_url", Json(api + "zipball/v0.5.0")},
        // CR LF line ends, an em dash and a game controller in UTF-8.
        {"body", Json("## What changed\r\n\r\n- The launcher checks for updates \xE2\x80\x94 at start.\r\n"
                      "- \xF0\x9F\x8E\xAE A pad fix.\r\n")},
        {"mentions_count", Json(0)},
    };
    for (const auto& [key, value] : values) {
        const Json* got = doc.find(key);
        // Ends the test at the first missing key, because the next line reads through the pointer.
        ASSERT_NE(got, nullptr) << key;
        EXPECT_TRUE(*got == value) << key << ": " << got->dump();
    }
    // The author is the one member written on a single line.
    const std::string author = R"(  "author": { "login": "owner", "id": 1, "type": "User", "site_admin": false },)";
    // The line feeds on both sides tie the match to one whole line, with its indent of two spaces
    // and its closing comma. Parsing alone would accept any layout.
    EXPECT_NE(text.find("\n" + author + "\n"), std::string::npos);
    // The body's line ends are JSON escapes, not raw bytes.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(FixturesReleaseAnswer, FiveAssetsWithTheirQuirks) {
    const Json doc = parse(release_json_fixture("0.5.0"));
    const Json* assets = doc.find("assets");
    ASSERT_NE(assets, nullptr);
    ASSERT_TRUE(assets->is_array());
    // Every member but the download address, in the service's order; absent
    // members are left out.
    const char* const want[] = {
        R"({"name": "wqx-0.5.0-windows-x86_64-symbols.zip", "label": "", "content_type": "application/zip",
            "state": "uploaded", "size": 8473285,
            "digest": "sha256:a7ab8023f1a998c1b614cd8139682d1c9fd2780cc7b423d1c4d1c2720108f1d1",
            "download_count": 3})",
        R"({"name": "wqx-0.5.0-windows-x86_64.zip", "label": "", "content_type": "application/zip",
            "state": "uploaded", "size": 4740723,
            "digest": "sha256:19C3513FAE8A2CC9B6CA605AD379539604BD8E6D63A27116BF9AFB36F6A78F57",
            "download_count": 12})",
        R"({"name": "wqx-0.5.0-x86_64.AppImage", "label": null, "content_type": "application/octet-stream",
            "state": "uploaded", "size": 5814776,
            "digest": "sha256:d73d2474cb751190a162326d4666a60aa1f0078aa65ebf8e39c8b52cc0f886a5",
            "download_count": 9})",
        R"({"name": "wqx-0.5.0-x86_64.debug", "size": 11524568, "digest": null})",
        R"({"name": "SHA256SUMS", "size": 187,
            "digest": "sha256:574111971c6bc5ce1948ccd24d4aeb673faf399cd585d2af98de9bef04a7f358"})",
    };
    // The count has to match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(assets->items.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        Json expected = parse(want[i]);
        const std::string name = expected.find("name")->text;
        // The address depends on the configured web host, so it cannot stand in the table and is
        // added here from the asset's own name. For SHA256SUMS the path becomes
        // /owner/game/releases/download/v0.5.0/SHA256SUMS.
        expected.members.push_back({"browser_download_url", web_url("/owner/game/releases/download/v0.5.0/" + name)});
        EXPECT_TRUE(assets->items[i] == expected) << assets->items[i].dump();
    }
}

TEST(FixturesReleaseAnswer, AssetsLaidOutOneMemberPerLine) {
    // Works on the raw lines and tells them apart by indent: four spaces for the braces of an
    // asset, six spaces and a quote for one of its members. The release's own members are indented
    // by two and are not counted.
    const std::vector<std::string> lines = lines_of(release_json_fixture("0.5.0"));
    size_t opened = 0;
    size_t closed = 0;
    size_t members = 0;
    for (const std::string& line : lines) {
        if (line == "    {") ++opened;
        // The last asset closes without a comma, so both forms count as an end.
        if (line == "    }," || line == "    }") ++closed;
        // With a start position of 0, rfind can match only at the beginning of the line, which
        // makes this a test for a prefix.
        if (line.rfind("      \"", 0) == 0) ++members;
    }
    EXPECT_EQ(opened, 5u);
    EXPECT_EQ(closed, 5u);
    // 8 + 8 + 8 + 4 + 4 members of the five assets.
    EXPECT_EQ(members, 32u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  \"assets\": ["), 1);
    // Just one array may close at this indent, the one opened by "assets". The comma is there
    // because more members follow it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  ],"), 1);
}

TEST(FixturesReleaseAnswer, AnotherVersionReplacesEveryOne) {
    const std::string old_text = release_json_fixture("0.5.0");
    const std::string text = release_json_fixture("0.6.0");
    // Guards against an old version left behind, for example in a file name inside an address
    // where only the tag was changed.
    EXPECT_EQ(text.find("0.5.0"), std::string::npos);
    // A leftover {id} would mean that a placeholder was not filled in, whichever version is asked
    // for.
    EXPECT_EQ(text.find("{id}"), std::string::npos);
    EXPECT_EQ(old_text.find("{id}"), std::string::npos);
    // Equal counts show that each old version became a new one, with none lost or doubled, and
    // that "0.6.0" does not come from anywhere else in the text.
    EXPECT_EQ(count_of(text, "0.6.0"), count_of(old_text, "0.5.0"));
    // 5 in the release's own members, 4 asset names, 5 + 4 in the assets' addresses.
    EXPECT_EQ(count_of(old_text, "0.5.0"), 18u);

    const Json doc = parse(text);
    EXPECT_TRUE(*doc.find("tag_name") == Json("v0.6.0"));
    EXPECT_TRUE(*doc.find("name") == Json("game v0.6.0"));
    const char* const names[] = {"wqx-0.6.0-windows-x86_64-symbols.zip", "wqx-0.6.0-windows-x86_64.zip",
                                 "wqx-0.6.0-x86_64.AppImage", "wqx-0.6.0-x86_64.debug", "SHA256SUMS"};
    const Json* assets = doc.find("assets");
    ASSERT_NE(assets, nullptr);
    ASSERT_EQ(assets->items.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_TRUE(*assets->items[i].find("name") == Json(names[i])) << i;
        EXPECT_TRUE(*assets->items[i].find("browser_download_url") ==
                    Json(web_url(std::string("/owner/game/releases/download/v0.6.0/") + names[i])))
            << i;
    }
    // A longer version text is no problem either.
    EXPECT_TRUE(*parse(release_json_fixture("10.20.300")).find("html_url") ==
                Json(web_url("/owner/game/releases/tag/v10.20.300")));
}

// ---- the answer for one file and its digest ----

TEST(FixturesReleaseForFile, RealFileGivesItsSizeAndTheDigestAsPassed) {
    TempDir dir;
    const std::string path = dir / "package";
    // An odd length makes the expected size of 1234 recognizable as that of this very file.
    test::write_text(path, std::string(1234, 'p'));
    // The digest is passed as JSON text, with its quotes, and put into the answer as it is.
    // Sixty-four a's are not the hash of the file, so finding them again shows that the function
    // does not work out a digest itself.
    const std::string digest = "\"sha256:" + std::string(64, 'a') + "\"";
    const std::string text = release_json_for_file("0.7.1", path, digest);
    // Written without layout, unlike the long release answer. The asset's name comes from the
    // version and not from the path: the file is called "package", yet the asset is
    // wqx-0.7.1-x86_64.AppImage.
    const std::string want = "{\"tag_name\":\"v0.7.1\",\"name\":\"game v0.7.1\",\"html_url\":\"" +
                             web_url("/owner/game/releases/tag/v0.7.1") +
                             "\",\"assets\":[{\"name\":\"wqx-0.7.1-x86_64.AppImage\",\"size\":1234,\"digest\":" +
                             digest + ",\"browser_download_url\":\"" +
                             web_url("/owner/game/releases/download/v0.7.1/wqx-0.7.1-x86_64.AppImage") + "\"}]}";
    EXPECT_EQ(text, want);
    // Parsed only for the error check inside parse, so that the text is known to be valid JSON and
    // not just equal to a literal.
    parse(text);
}

TEST(FixturesReleaseForFile, MissingFileAndOtherDigestTexts) {
    TempDir dir;
    const std::string empty = dir / "empty";
    test::write_text(empty, "");
    // digest is the JSON text handed in, and digest_value is what it must parse to: the text null
    // gives a null value and the text 42 a number. The size tells a missing file, -1, from an
    // empty one, 0.
    struct Case {
        std::string path;
        std::string digest;
        double size;
        Json digest_value;
    } cases[] = {
        {dir / "missing", "\"sha256:00\"", -1, Json("sha256:00")},
        {empty, "null", 0, Json()},
        {empty, "42", 0, Json(42)},
    };
    for (const Case& c : cases) {
        const std::string text = release_json_for_file("1.0.0", c.path, c.digest);
        // No layout spaces: the only one is inside the release's name.
        EXPECT_EQ(count_of(text, " "), 1u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        const Json doc = parse(text);
        const Json* assets = doc.find("assets");
        // Both conditions are needed before items[0] may be read.
        ASSERT_TRUE(assets && assets->items.size() == 1) << text;
        const Json& asset = assets->items[0];
        const std::vector<std::string> order = {"name", "size", "digest", "browser_download_url"};
        EXPECT_EQ(keys_of(asset), order);
        EXPECT_TRUE(*asset.find("size") == Json(c.size)) << text;
        EXPECT_TRUE(*asset.find("digest") == c.digest_value) << text;
    }
}

TEST(FixturesDigestJson, QuotedLowerCaseDigestOrNoDigits) {
    TempDir dir;
    const std::string path = dir / "abc";
    test::write_text(path, "abc");
    // The SHA-256 of "abc" as the standard's own example gives it.
    EXPECT_EQ(sha256_digest_json(path), "\"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"");
    // A file that cannot be read still gives a quoted string, the prefix without digits, so the
    // result stays valid JSON wherever it is inserted.
    EXPECT_EQ(sha256_digest_json(dir / "missing"), "\"sha256:\"");
}

// ---- the game folder with mods ----

struct ModRow {
    // One row says what read_mod should give for one folder. The folder name is also the expected
    // id, even in the row whose manifest states a different one.
    const char* folder;
    const char* name;
    const char* version;
    const char* kind;
    int32_t requires_port;
    // options and presets are counts. Their contents are checked by the later tests.
    size_t options;
    size_t presets;
    const char* error_part;  // nullptr: the mod is usable
};

// A mod with an error is still filled in as far as possible. The cut-off manifest of "broken"
// yields the folder's name as its name and an empty kind, while "elsewhere" keeps its own name and
// kind beside the message about its id.
constexpr ModRow kMods[] = {
    {"fast_forward", "Fast-forward", "0.1", "builtin", 1, 4, 0, nullptr},
    {"skip_dialogues", "Skip dialogues", "1.0", "builtin", 0, 3, 0, nullptr},
    {"every_type", "Every option type", "2.3", "builtin", 1, 6, 0, nullptr},
    {"presets", "Presets", "", "builtin", 0, 2, 2, nullptr},
    {"broken", "broken", "", "", 0, 0, 0, "mod.json: "},
    {"elsewhere", "Wrong id", "", "builtin", 0, 0, 0, "\"other\" is not its directory's name"},
    {"textures", "Texture pack", "", "data", 0, 0, 0, "textures"},
};

TEST(FixturesGameDir, SevenManifestsAndAnEmptyGameFileEachACountedWrite) {
    TempDir dir;
    // Other tests change these counters too, so they are cleared for the totals to belong to this
    // one call.
    self_test_counters() = {};
    const std::string game = make_game_dir_with_mods(dir.path());
    // Seven manifests and the game file make eight writes, each counted as one check.
    EXPECT_EQ(self_test_counters().checks, 8);
    EXPECT_EQ(self_test_counters().failures, 0);
    EXPECT_EQ(game, dir / "gamedir/wqx");

    const auto tree = test::tree_snapshot(dir.path(), false);
    std::set<std::string> names;
    for (const auto& entry : tree) names.insert(entry.first);
    // Three fixed entries plus a folder and a mod.json for each of the seven mods, 17 names
    // together. Comparing whole sets also catches a file that should not be there.
    std::set<std::string> want = {"gamedir", "gamedir/wqx", "gamedir/mods"};
    for (const ModRow& row : kMods) {
        want.insert(std::string("gamedir/mods/") + row.folder);
        want.insert(std::string("gamedir/mods/") + row.folder + "/mod.json");
    }
    EXPECT_EQ(names, want);
    // A snapshot entry is the word "file", a space and the content, so nothing after the space
    // means an empty file.
    EXPECT_EQ(tree.at("gamedir/wqx"), "file ");
    // The three short manifests are given byte for byte.
    EXPECT_EQ(tree.at("gamedir/mods/broken/mod.json"), "file { \"schema\": 1, ");
    EXPECT_EQ(tree.at("gamedir/mods/elsewhere/mod.json"),
              "file {\"schema\": 1, \"id\": \"other\", \"name\": \"Wrong id\", \"kind\": \"builtin\"}");
    EXPECT_EQ(tree.at("gamedir/mods/textures/mod.json"),
              "file {\"schema\": 1, \"id\": \"textures\", \"name\": \"Texture pack\", \"kind\": \"data\"}");
}

TEST(FixturesGameDir, WritesThatFailAreCountedFailures) {
    TempDir dir;
    const std::string file = dir / "a-file";
    test::write_text(file, "x");
    self_test_counters() = {};
    // The root given here is an ordinary file, so no directory can be made below it. Eight
    // failures rather than one show that the function goes on after a failed write and counts the
    // rest as well.
    make_game_dir_with_mods(file);
    EXPECT_EQ(self_test_counters().checks, 8);
    EXPECT_EQ(self_test_counters().failures, 8);
    // Clears the eight intended failures, so they do not stay behind in the shared counters.
    self_test_counters() = {};
}

TEST(FixturesGameDir, EveryManifestReadsAsDescribed) {
    TempDir dir;
    // Finds the mods folder from the returned path of the game file: its directory is gamedir, and
    // mods lies next to the file.
    const std::string mods = path_join(path_dir(make_game_dir_with_mods(dir.path())), "mods");
    for (const ModRow& row : kMods) {
        SCOPED_TRACE(row.folder);
        const ModInfo mod = read_mod(path_join(mods, row.folder));
        EXPECT_EQ(mod.id, row.folder);
        EXPECT_EQ(mod.name, row.name);
        EXPECT_EQ(mod.version, row.version);
        EXPECT_EQ(mod.kind, row.kind);
        EXPECT_EQ(mod.requires_port, row.requires_port);
        EXPECT_EQ(mod.options.size(), row.options);
        EXPECT_EQ(mod.presets.size(), row.presets);
        if (row.error_part) {
            // Looks for a part of the message only, so the wording around it may change.
            EXPECT_NE(mod.error.find(row.error_part), std::string::npos) << mod.error;
        } else {
            EXPECT_EQ(mod.error, "");
        }
    }
    // Scanned as the game's own folder, all seven are listed, the unusable too.
    EXPECT_EQ(scan_mods(mods, false).size(), std::size(kMods));
}

// Covers the four mods that are read without an error. The descriptions are checked here because
// ModRow has no field for them.
TEST(FixturesGameDir, ModDescriptions) {
    TempDir dir;
    const std::string mods = path_join(dir / "gamedir", "mods");
    make_game_dir_with_mods(dir.path());
    EXPECT_EQ(read_mod(path_join(mods, "fast_forward")).description,
              "Runs the game faster while a key is held, or until it is pressed again. The game itself is unchanged: "
              "only the wall clock is faster.");
    EXPECT_EQ(read_mod(path_join(mods, "skip_dialogues")).description,
              "Text appears at once and advances by itself. Choices still wait for you.");
    EXPECT_EQ(read_mod(path_join(mods, "every_type")).description, "A test manifest: one option of each type.");
    EXPECT_EQ(read_mod(path_join(mods, "presets")).description, "");
}

struct OptionRow {
    const char* mod;
    const char* id;
    const char* name;
    int32_t type;
    // JSON text, because a default may be a string, a number, a boolean or a nested array. Strings
    // keep their quotes inside the raw literal, so "Tab" with quotes is a string default and true
    // without them a boolean.
    const char* default_json;
    const char* group;
    const char* description;
    bool restart;
};

// The rows of one mod must stand together and in the order of its manifest, as the test pairs them
// with the options by position. An option added at the end of a manifest is not noticed here but
// by the count in kMods.
constexpr OptionRow kOptions[] = {
    {"fast_forward", "hold", "Hold", ModOption::kBinding, R"("Tab")", "Controls", "Fast-forward while this is held.",
     false},
    {"fast_forward", "toggle", "Toggle", ModOption::kBinding, R"("")", "Controls", "Fast-forward on or off.", false},
    {"fast_forward", "speed", "Speed", ModOption::kEnum, R"("4x")", "",
     "How fast, as a multiple of the normal speed (50 frames a second, or 60).", false},
    {"fast_forward", "mute", "Mute", ModOption::kBool, "true", "", "No sound while fast-forwarding.", false},
    {"skip_dialogues", "toggle", "Toggle", ModOption::kBinding, R"("F2")", "", "", false},
    {"skip_dialogues", "hold", "Hold", ModOption::kBinding, R"("")", "", "", false},
    {"skip_dialogues", "fast_forward_waits", "Also fast-forward cutscene waits", ModOption::kBool, "false", "", "",
     false},
    {"every_type", "count", "Count", ModOption::kInt, "3", "Numbers", "", false},
    {"every_type", "free", "Unbounded", ModOption::kInt, "10", "Numbers", "", false},
    {"every_type", "ratio", "Ratio", ModOption::kFloat, "0.5", "Numbers", "", true},
    {"every_type", "mode", "Mode", ModOption::kEnum, R"("b")", "", "", false},
    {"every_type", "flag", "Flag", ModOption::kBool, "true", "", "A checkbox.", false},
    {"every_type", "chord", "Chord", ModOption::kBinding, R"([["pad:guide", "pad:south"], "F9"])", "Controls", "",
     false},
    {"presets", "rate", "Rate", ModOption::kFloat, "1", "", "", false},
    {"presets", "typed", "Typed", ModOption::kBool, "false", "", "", false},
};

TEST(FixturesGameDir, OptionsInManifestOrderWithTheirTypesAndDefaults) {
    TempDir dir;
    const std::string mods = path_join(dir / "gamedir", "mods");
    make_game_dir_with_mods(dir.path());
    std::string last_mod;
    ModInfo mod;
    size_t index = 0;
    for (const OptionRow& row : kOptions) {
        SCOPED_TRACE(std::string(row.mod) + "." + row.id);
        // last_mod is a std::string, so this compares the text and not the pointers. It starts
        // empty, so the first row loads its mod. At the change from fast_forward to skip_dialogues
        // the next manifest is read and the position goes back to 0.
        if (row.mod != last_mod) {
            last_mod = row.mod;
            mod = read_mod(path_join(mods, row.mod));
            index = 0;
        }
        // Must come before the access below, since a manifest with too few options would otherwise
        // be read past its end.
        ASSERT_LT(index, mod.options.size());
        const ModOption& option = mod.options[index++];
        EXPECT_EQ(option.id, row.id);
        EXPECT_EQ(option.name, row.name);
        EXPECT_EQ(option.type, row.type);
        EXPECT_TRUE(option.default_value == parse(row.default_json)) << option.default_value.dump();
        EXPECT_EQ(option.group, row.group);
        EXPECT_EQ(option.description, row.description);
        EXPECT_EQ(option.applies_restart, row.restart);
    }
}

TEST(FixturesGameDir, RangesValuesAndPresets) {
    TempDir dir;
    const std::string mods = path_join(dir / "gamedir", "mods");
    make_game_dir_with_mods(dir.path());

    struct Range {
        const char* mod;
        const char* id;
        // No value means that the option must report having no such bound, through has_min or
        // has_max. The number stored behind a missing bound is not looked at.
        std::optional<double> min, max;
        double step;
        // A limit apart from max: "rate" accepts values up to 10 while its slider_max is 5. Its
        // input_toggle names "typed", the boolean option of the same mod.
        std::optional<double> slider_max;
        const char* input_toggle;
    } ranges[] = {
        {"every_type", "count", 1, 9, 0, std::nullopt, ""},
        {"every_type", "free", std::nullopt, std::nullopt, 5, std::nullopt, ""},
        {"every_type", "ratio", 0, 1, 0.05, std::nullopt, ""},
        {"presets", "rate", 1, 10, 0.1, 5, "typed"},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::string(r.mod) + "." + r.id);
        const ModInfo mod = read_mod(path_join(mods, r.mod));
        const ModOption* option = find_option(mod, r.id);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->has_min, r.min.has_value());
        EXPECT_EQ(option->has_max, r.max.has_value());
        if (r.min) {
            EXPECT_EQ(option->min, *r.min);
        }
        if (r.max) {
            EXPECT_EQ(option->max, *r.max);
        }
        // Doubles are compared exactly, so the parsed 0.05 must be the same double as the literal
        // in the table.
        EXPECT_EQ(option->step, r.step);
        EXPECT_EQ(option->has_slider_max, r.slider_max.has_value());
        if (r.slider_max) {
            EXPECT_EQ(option->slider_max, *r.slider_max);
        }
        EXPECT_EQ(option->input_toggle, r.input_toggle);
    }

    const ModInfo fast = read_mod(path_join(mods, "fast_forward"));
    const ModOption* speed = find_option(fast, "speed");
    ASSERT_NE(speed, nullptr);
    // Pairs of id and label in the order they are expected. Here just "unlimited" has a label that
    // differs from its id.
    const std::pair<const char*, const char*> speeds[] = {{"2x", "2x"}, {"3x", "3x"}, {"4x", "4x"},
                                                          {"6x", "6x"}, {"8x", "8x"}, {"unlimited", "Unlimited"}};
    ASSERT_EQ(speed->values.size(), std::size(speeds));
    for (size_t i = 0; i < std::size(speeds); ++i) {
        EXPECT_EQ(speed->values[i].id, speeds[i].first);
        EXPECT_EQ(speed->values[i].label, speeds[i].second);
    }

    const ModInfo every = read_mod(path_join(mods, "every_type"));
    const ModOption* mode = find_option(every, "mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->values.size(), 2u);
    EXPECT_EQ(mode->values[0].id, "a");
    EXPECT_EQ(mode->values[0].label, "First");
    EXPECT_EQ(mode->values[1].id, "b");
    // This value carries its id as its label, whereas the one before has a label of its own.
    EXPECT_EQ(mode->values[1].label, "b");

    const ModInfo presets = read_mod(path_join(mods, "presets"));
    ASSERT_EQ(presets.presets.size(), 2u);
    const ModPreset& low = presets.presets[0];
    const ModPreset& high = presets.presets[1];
    EXPECT_EQ(low.id, "low");
    EXPECT_EQ(low.name, "Low");
    EXPECT_EQ(low.description, "");
    // A preset need not set every option: this one gives a rate and says nothing about "typed".
    ASSERT_EQ(low.values.size(), 1u);
    EXPECT_EQ(low.values[0].key, "rate");
    EXPECT_TRUE(low.values[0].value == Json(2));
    EXPECT_EQ(high.id, "high");
    EXPECT_EQ(high.name, "High");
    EXPECT_EQ(high.description, "Typed.");
    ASSERT_EQ(high.values.size(), 2u);
    EXPECT_EQ(high.values[0].key, "rate");
    // 8 lies beyond the slider_max of 5 but within the max of 10, and the same preset turns on
    // "typed", the option that "rate" names as its input_toggle.
    EXPECT_TRUE(high.values[0].value == Json(8));
    EXPECT_EQ(high.values[1].key, "typed");
    EXPECT_TRUE(high.values[1].value == Json(true));
}

TEST(FixturesGameDir, LongManifestsHaveOneOptionOrPresetPerLine) {
    TempDir dir;
    const std::string mods = path_join(dir / "gamedir", "mods");
    make_game_dir_with_mods(dir.path());
    // Options and presets are counted together, so "presets" comes to 4 from two of each.
    const std::pair<const char*, size_t> entries[] = {
        {"fast_forward", 4}, {"skip_dialogues", 3}, {"every_type", 6}, {"presets", 4}};
    for (const auto& [folder, count] : entries) {
        SCOPED_TRACE(folder);
        size_t found = 0;
        // Taken by value, because a closing comma may be cut from the line below.
        for (std::string line : lines_of(test::read_text(path_join(path_join(mods, folder), "mod.json")))) {
            if (line.rfind("    {", 0) != 0) continue;
            // The comma separates entries of the array and is not part of the object, which would
            // not parse with it. The line cannot be empty here, as it passed the check for its
            // first five characters.
            if (line.back() == ',') line.pop_back();
            // An entry spread over several lines would leave an incomplete object on its first
            // line and fail to parse.
            EXPECT_TRUE(parse(line).is_object()) << line;
            ++found;
        }
        EXPECT_EQ(found, count);
    }
}

// ---- readers of what the launcher wrote ----

TEST(FixturesStoredSkippedRelease, OnlyAStringAtTheEndOfThePath) {
    // No file, a value of another type and a missing step on the path all give an empty string. In
    // the last row the wanted text is present, but the JSON is cut off, so nothing may be taken
    // from it.
    struct Case {
        std::optional<std::string> file;
        const char* want;
    } cases[] = {
        {std::nullopt, ""},
        {R"({"launcher": {"updates": {"skipped": "v0.6.0"}}})", "v0.6.0"},
        {R"({"launcher": {"last_dir": "/x", "updates": {"auto": true, "skipped": "0.7.0"}}})", "0.7.0"},
        {R"({"launcher": {"updates": {"skipped": 6}}})", ""},
        {R"({"launcher": {"updates": {}}})", ""},
        {R"({"launcher": {"updates": "v0.6.0"}})", ""},
        {R"({"launcher": {}})", ""},
        {R"({"skipped": "v0.6.0"})", ""},
        {R"({"launcher": {"updates": {"skipped": "v0.6.0"})", ""},  // cut off
    };
    for (const Case& c : cases) {
        // A new directory for each row, so that the row without a file does not find the
        // settings.json of an earlier one.
        TempDir dir;
        if (c.file) test::write_text(dir / "settings.json", *c.file);
        EXPECT_EQ(stored_skipped_release(dir.path()), c.want) << c.file.value_or("(no file)");
    }
}

TEST(FixturesStoredScene2d, DumpOfThePresentValue) {
    // The result is formatted JSON with a final line feed, so even a plain string comes back in
    // quotes. An empty result stands for a missing value, and the key counts only inside "video",
    // not at the top level.
    struct Case {
        std::optional<std::string> file;
        const char* want;
    } cases[] = {
        {std::nullopt, ""},
        {R"({"schema": 1})", ""},
        {R"({"video": {"scale": 4}})", ""},
        {R"({"scene_2d": "sharp"})", ""},
        {R"({"video": {"scale": 4, "scene_2d": "sharp"}})", "\"sharp\"\n"},
        {R"({"video": {"scene_2d": {"filter": "nearest", "scale": 2}}})",
         "{\n  \"filter\": \"nearest\",\n  \"scale\": 2\n}\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.file) test::write_text(dir / "settings.json", *c.file);
        SettingsFile file;
        // Only the path is set and load is not called, so the value has to come from the file on
        // disk and not from settings held in memory.
        file.path = dir / "settings.json";
        EXPECT_EQ(stored_scene_2d(file), c.want) << c.file.value_or("(no file)");
    }
}

TEST(FixturesStoredScene2d, ReadsThePathTheSettingsFileHas) {
    TempDir dir;
    // The folder must exist before the file is written into it, and without that file the test
    // would say nothing.
    ASSERT_TRUE(make_dirs(dir / "conf"));
    test::write_text(dir / "conf/settings.json", R"({"schema": 1, "video": {"scene_2d": 3}})");
    // A decoy with a different value one level up: an answer of 9 would show that the wrong
    // directory was read.
    test::write_text(dir / "settings.json", R"({"schema": 1, "video": {"scene_2d": 9}})");
    SettingsFile file;
    file.load(dir / "conf");
    EXPECT_EQ(stored_scene_2d(file), "3\n");
}

// ---- bad_manifest_error ----

TEST(FixturesBadManifest, WritesUnderBadAndGivesReadModsError) {
    // The id also names the folder, so the row "z", whose manifest says "other", must fail on the
    // mismatch. In row "y" the default of 11 lies just above the max of 10.
    struct Case {
        const char* id;
        const char* text;
        const char* error_part;  // nullptr: no error at all
    } cases[] = {
        {"x", R"({"schema": 1, "id": "x", "name": "X", "kind": "builtin"})", nullptr},
        {"y", R"({"schema": 1, "id": "y", "name": "Y", "kind": "builtin", "options": [)"
              R"({"id": "r", "name": "R", "type": "int", "min": 1, "max": 10, "default": 11}]})",
         "out of range"},
        {"z", R"({"schema": 1, "id": "other", "name": "Z", "kind": "builtin"})", "directory"},
        {"w", "not json", "mod.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TempDir dir;
        self_test_counters() = {};
        const std::string error = bad_manifest_error(dir.path(), c.id, c.text);
        // The counters follow the writing of the file and not the state of the manifest: one write
        // gives one check, and a bad manifest is no failure.
        EXPECT_EQ(self_test_counters().checks, 1);
        EXPECT_EQ(self_test_counters().failures, 0);
        // The text has to reach the disk unchanged, even when it is not JSON, or the error would
        // belong to some other manifest.
        EXPECT_EQ(test::read_text(dir / (std::string("bad/") + c.id + "/mod.json")), c.text);
        if (c.error_part) {
            EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

}  // namespace
}  // namespace ferrolin
