/*
 * Checks the text reader, which turns quoted strings, bare words and braces into a tree of
 * VdfNode. The tests go from single key and value pairs to blocks, then to text without any
 * tokens, and last to refusals, where the message and its line must match exactly. The helper
 * nested_blocks builds input on both sides of the depth limit: 64 blocks are read, 65 are refused.
 */
#include "steam/vdf_text.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

using namespace std::string_literals;

// The UTF-8 byte order mark. The reader skips it at the start of a text, but only when all three
// bytes are there.
const std::string kBom = "\xEF\xBB\xBF";

std::string parse_error(const std::string& text) {
    VdfNode root;
    std::string error = "untouched";
    if (parse_text_vdf(text, root, error)) return "parsed";
    return error;
}

// depth blocks "k { ... }", one opening brace per line.
std::string nested_blocks(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "k {\n";
    return text + std::string(size_t(depth), '}');
}

TEST(TextVdf, ReadsTheProbeText) {
    // The reader gets a backslash and a t here and must make them a tab. The mark and both
    // comments must leave nothing in the tree.
    const std::string text = kBom + "// c\nkey { \"k\" \"v\\tw\" // trailing\n bare word }";
    VdfNode root;
    std::string error = "kept";
    ASSERT_TRUE(parse_text_vdf(text, root, error)) << error;
    // Success must leave the caller's string as it was, not clear it.
    EXPECT_EQ(error, "kept");
    ASSERT_EQ(root.children.size(), 1u);
    const VdfNode* key = vdf_find_child(root, "KEY");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->type, 0);
    ASSERT_EQ(key->children.size(), 2u);
    EXPECT_EQ(key->children[0].key, "k");
    EXPECT_EQ(key->children[0].type, 1);
    EXPECT_EQ(key->children[0].text, "v\tw");
    EXPECT_EQ(key->children[1].key, "bare");
    EXPECT_EQ(key->children[1].text, "word");
}

TEST(TextVdf, TokensStringsAndWords) {
    // A comment starts only where a new token could, so key//x stays one word, and a quote ends a
    // word without a blank. Inside quotes a doubled backslash gives one, \n gives a line feed, and
    // another escape such as \x gives just its letter.
    const struct {
        const char* what;
        std::string text;
        std::string key;
        std::string value;
    } cases[] = {
        {"escaped quotes", R"("name" "Second \"Quoted\" Player")", "name", "Second \"Quoted\" Player"},
        {"two backslashes, other escapes", R"("a" "b\\c\x\n")", "a", "b\\cx\n"},
        {"a raw line feed", "\"a\" \"one\ntwo\"", "a", "one\ntwo"},
        {"// inside a word", "key//x value", "key//x", "value"},
        {"// inside a string", "\"a//b\" \"c//d\" // comment", "a//b", "c//d"},
        {"a lone slash begins a word", "/a /b", "/a", "/b"},
        {"no space before a quote", "a\"b\"", "a", "b"},
        {"a form feed is a character", "\fkey\x0B value", "\fkey\x0B", "value"},
        {"UTF-8 bytes are characters", "\"nom\" Jérôme", "nom", "Jérôme"},
        {"an empty quoted key", "\"\" \"\"", "", ""},
        {"two bytes of a mark are a word", "\xEF\xBB v", "\xEF\xBB", "v"},
    };
    for (const auto& c : cases) {
        VdfNode root;
        std::string error;
        ASSERT_TRUE(parse_text_vdf(c.text, root, error)) << c.what << ": " << error;
        ASSERT_EQ(root.children.size(), 1u) << c.what;
        EXPECT_EQ(root.children[0].key, c.key) << c.what;
        EXPECT_EQ(root.children[0].type, 1) << c.what;
        EXPECT_EQ(root.children[0].text, c.value) << c.what;
    }
}

TEST(TextVdf, BlocksKeepOrderAndRepeatedKeys) {
    VdfNode root;
    std::string error;
    // Braces and quotes end a word by themselves, so this needs no blanks around them. The keys a
    // and A both stay, in order, although a lookup would find only the first.
    ASSERT_TRUE(parse_text_vdf("users{a 1 A 2 inner{}}other\"x\"", root, error)) << error;
    ASSERT_EQ(root.children.size(), 2u);
    const VdfNode& users = root.children[0];
    ASSERT_EQ(users.children.size(), 3u);
    EXPECT_EQ(users.children[0].text, "1");
    EXPECT_EQ(users.children[1].key, "A");
    EXPECT_EQ(users.children[1].text, "2");
    EXPECT_EQ(users.children[2].type, 0);
    EXPECT_TRUE(users.children[2].children.empty());
    EXPECT_EQ(vdf_child_text(root, "other", ""), "x");
}

TEST(TextVdf, NothingButBlanks) {
    for (const std::string& text : {""s, kBom, kBom + " \t\r\n// one\n//two\n  ", "//"s}) {
        VdfNode root;
        // A leftover child shows whether the root is emptied even when the text has nothing to put
        // there.
        root.children.push_back(make_vdf_map("stale"));
        std::string error;
        EXPECT_TRUE(parse_text_vdf(text, root, error)) << text;
        EXPECT_TRUE(root.children.empty()) << text;
    }
}

TEST(TextVdf, ErrorsNameTheLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"\xEF\xBB", "a key without its value on line 1"},
        {R"("users" { "a" "b")", "a map without its closing brace on line 1"},
        {R"("a" "b" })", "a closing brace too many on line 1"},
        {R"("a" "b)", "a string without its closing quote on line 1"},
        {"{", "a map without a key on line 1"},
        {"word", "a key without its value on line 1"},
        {"a { b }", "a key without its value on line 1"},
        {"a {\n\n{ }", "a map without a key on line 3"},
        {"a\n\n", "a key without its value on line 3"},
        {"\"a\" \"b\\", "a string without its closing quote on line 1"},  // a lone backslash at the end
        {"\"a\" \"b\\\n", "a string without its closing quote on line 2"},  // its line feed is still one
        {"\"a\n\nb", "a string without its closing quote on line 3"},
        {"a {\nb c\n", "a map without its closing brace on line 3"},
        {"\"a\" \"x\\ny\"\n\"b\" \"c\"\n\n}", "a closing brace too many on line 4"},
        {"a\r\n{\r\n}\r\n}\r\n", "a closing brace too many on line 4"},
        {"a\n{\n}\n}\n", "a closing brace too many on line 4"},
        {"// only\n}", "a closing brace too many on line 2"},
        {"a // a comment is not a value", "a key without its value on line 1"},
        {nested_blocks(65), "maps nested too deep on line 65"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(TextVdf, SixtyFourLevelsAreRead) {
    VdfNode root;
    std::string error;
    ASSERT_TRUE(parse_text_vdf(nested_blocks(64), root, error)) << error;
    int depth = 0;
    // Follows the first child down to the innermost block, which is empty. The 64 steps start at
    // the root, so the limit counts the blocks below it and not the root itself.
    for (const VdfNode* node = &root; !node->children.empty(); node = &node->children[0]) ++depth;
    EXPECT_EQ(depth, 64);
}

}  // namespace
}  // namespace ferrolin
