// Listing and removing trees: byte order, folders before their contents, and
// symbolic links taken as themselves, never entered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "update/tree.h"

namespace ferrolin {
namespace {

using test::TempDir;

// What list_tree gives for folder, or its error when it fails.
std::string listing(const std::string& folder) {
    std::vector<TreeEntry> entries;
    std::string error;
    if (!list_tree(folder, entries, error)) return error;
    std::string text;
    for (const TreeEntry& e : entries) text += e.path + (e.is_dir ? "/ " : " ");
    return text;
}

// A folder of someone else's that a link in a tree points at.
struct Precious {
    TempDir dir;
    Precious() {
        SDL_CreateDirectory((dir / "inner").c_str());
        test::write_text(dir / "save.dat", "save");
        test::write_text(dir / "inner/more.dat", "more");
    }
    bool whole() const {
        return test::read_text(dir / "save.dat") == "save" && test::read_text(dir / "inner/more.dat") == "more";
    }
};

TEST(TreeTest, ListsInByteOrderWithFoldersFirstAndLinksAsThemselves) {
    TempDir dir;
    Precious precious;
    ASSERT_TRUE(SDL_CreateDirectory((dir / "t/a/deep").c_str()));
    test::write_text(dir / "t/a/x", "");
    test::write_text(dir / "t/a/deep/y", "");
    test::write_text(dir / "t/a-b", "");
    test::write_text(dir / "t/B", "");
    ASSERT_EQ(symlink(precious.dir.path().c_str(), (dir / "t/link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "t/dangling").c_str()), 0);
    EXPECT_EQ(listing(dir / "t"), "B a/ a-b a/deep/ a/deep/y a/x dangling link ");
    // A link to a folder is not listed through either.
    EXPECT_EQ(listing(dir / "t/link"), "");
    EXPECT_EQ(listing(dir / "missing"), "");
    // A path under a file names nothing, as a missing one does.
    EXPECT_EQ(listing(dir / "t/B/under"), "");
}

// A folder its owner may not read or enter (as a zip can give one) is not
// skipped: the listing fails and names it, a staging folder's "old" counts as
// holding files, and a listing of a tree of our own opens it up, as removing
// one does.
TEST(TreeTest, FolderThatCannotBeReadFailsTheListing) {
    // 0311 is entered, not read; the others are read, not entered, so their
    // entries cannot be looked at.
    for (const mode_t mode : {0311, 0644, 0600, 0444}) {
        SCOPED_TRACE(std::to_string(mode));
        TempDir dir;
        const std::string staging = dir / "wqx-update.tmp";
        test::write_files(staging, {{"old/a/sealed/f", "x"}, {"old/a/sealed/inner/g", "y"}, {"old/a/z", "y"},
                                    {"new/g", "z"}});
        ASSERT_EQ(chmod((staging + "/old/a/sealed").c_str(), mode), 0);
        ASSERT_TRUE(test::give_to_nobody(dir.path()));
        const std::string report = test::unprivileged_child_report([&] {
            std::string report;
            const std::string got = listing(staging + "/old");
            const std::string want = "cannot list " + staging + "/old/a/sealed: Permission denied";
            if (got != want) report += "listed \"" + got + "\"; ";
            if (!has_rollback_leftovers(staging)) report += "no leftovers; ";
            std::vector<TreeEntry> entries;
            std::string error;
            if (!list_tree(staging + "/old", entries, error, true)) report += "not opened up: " + error + "; ";
            const std::string opened = listing(staging + "/old");
            if (opened != "a/ a/sealed/ a/sealed/f a/sealed/inner/ a/sealed/inner/g a/z ")
                report += "opened up, listed \"" + opened + "\"; ";
            return report;
        });
        EXPECT_EQ(report, "");
    }
}

// Removing a tree of our own opens up what its owner may not read, and says
// why when it is not asked to.
TEST(TreeTest, RemovingAFolderThatCannotBeReadOpensItUp) {
    TempDir dir;
    const std::string staging = dir / "wqx-update.tmp";
    test::write_files(staging, {{"old/a/sealed/f", "x"}, {"old/a/z", "y"}, {"new/g", "z"}});
    ASSERT_EQ(chmod((staging + "/old/a/sealed").c_str(), 0311), 0);
    ASSERT_TRUE(test::give_to_nobody(dir.path()));
    const std::string report = test::unprivileged_child_report([&] {
        std::string report;
        std::string error;
        if (remove_tree(staging, false, &error)) report += "removed without unlock; ";
        if (error != "Can't open directory: Permission denied") report += "error \"" + error + "\"; ";
        if (!remove_tree(staging, true)) report += "not removed with unlock; ";
        return report;
    });
    EXPECT_EQ(report, "");
    EXPECT_FALSE(test::exists(staging));
}

TEST(TreeTest, RemovesEverythingBelowButNothingALinkNames) {
    TempDir dir;
    Precious precious;
    ASSERT_TRUE(SDL_CreateDirectory((dir / "t/a/deep").c_str()));
    test::write_text(dir / "t/a/deep/y", "y");
    ASSERT_EQ(symlink(precious.dir.path().c_str(), (dir / "t/a/link").c_str()), 0);
    ASSERT_EQ(symlink(precious.dir.path().c_str(), (dir / "top-link").c_str()), 0);

    EXPECT_TRUE(remove_tree(dir / "t"));
    EXPECT_FALSE(test::exists(dir / "t"));
    // A path that is itself a link goes as the link.
    EXPECT_TRUE(remove_tree(dir / "top-link"));
    EXPECT_EQ(access((dir / "top-link").c_str(), F_OK), -1);
    EXPECT_TRUE(precious.whole());
    // Nothing there is nothing left.
    EXPECT_TRUE(remove_tree(dir / "t"));
}

TEST(TreeTest, RemovingAFolderThatCannotBeEmptiedSaysSo) {
    TempDir dir;
    ASSERT_TRUE(SDL_CreateDirectory((dir / "t/locked").c_str()));
    test::write_text(dir / "t/locked/f", "");
    test::write_text(dir / "t/free", "");
    ASSERT_EQ(chmod((dir / "t/locked").c_str(), 0555), 0);
    ASSERT_TRUE(test::give_to_nobody(dir.path()));
    const std::string report = test::unprivileged_child_report([&] {
        if (remove_tree(dir / "t")) return std::string("reported removed");
        if (access((dir / "t/free").c_str(), F_OK) == 0) return std::string("the free file was kept");
        return std::string();
    });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(test::exists(dir / "t/locked/f"));
}

TEST(TreeTest, LeftoversAreFilesInTheOldFolder) {
    TempDir dir;
    Precious precious;
    const std::string staging = dir / "wqx-update.tmp";
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool link_old;
        bool leftovers;
    };
    const Case cases[] = {
        {"no staging folder", {}, {}, false, false},
        {"only folders in old", {"old/data/sub"}, {"new/wqx", "package.zip"}, false, false},
        {"a file deep in old", {"old/data/sub"}, {"old/data/sub/a.bin"}, false, true},
        {"a link in old", {"old"}, {}, true, true},
        {"old is a link to a folder with files", {}, {}, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(remove_tree(staging));
        ASSERT_TRUE(SDL_CreateDirectory(staging.c_str()));
        for (const std::string& f : c.folders) ASSERT_TRUE(SDL_CreateDirectory((staging + "/" + f).c_str()));
        for (const std::string& f : c.files) test::write_text(staging + "/" + f, "x");
        if (c.link_old) {
            const std::string at = c.folders.empty() ? staging + "/old" : staging + "/old/link";
            ASSERT_EQ(symlink(precious.dir.path().c_str(), at.c_str()), 0);
        }
        EXPECT_EQ(has_rollback_leftovers(staging), c.leftovers) << c.what;
    }
    EXPECT_TRUE(precious.whole());
}

}  // namespace
}  // namespace ferrolin
