// The release-folder update on a fake installation: five ways of failing and
// one halfway that each leave it as it was, the update that brings the
// release in and keeps the user's files, and the clean-up at the next start.
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "update/apply.h"
#include "update/cleanup.h"
#include "update/update_plan.h"

namespace ferrolin {

// Equal snapshots are not enough on their own: the staging folder must also be gone, neither flag
// may be set, and the message must hold the expected words, so a refusal for some other reason
// fails here too. The message is added to the check's text to show what was really said.
void check_apply_changes_nothing(const std::string& install, const TreeSnapshot& before, const UpdatePlan& plan,
                                 const ApplyResult& result, const std::string& what, const std::string& expected) {
    update_check(!result.installed && !result.relaunched && contains(result.message, expected) &&
                     snapshot_tree(install) == before && !name_taken(plan.staging),
                 "apply: " + what + " changes nothing: " + result.message);
}

// One installation serves the whole walk, so the order matters. The failures come first, because
// they compare against a snapshot of the untouched tree; the update that succeeds comes next, and
// the clean-up then works on the .old launcher that update left behind.
void test_update_folder(const std::string& dir, const std::string& tar) {
    const std::string install = path_join(dir, "install");
    const std::string downloads = path_join(dir, "downloads");
    const auto in_install = [&install](const char* name) { return path_join(install, name); };
    make_dirs(downloads);
    for (const char* sub : {"", "mods", "mods/a", "mods/user"}) make_dirs(in_install(sub));
    // The fake release has no notes.txt and no mods/user, so those two must survive the update.
    // The other four have a counterpart with new text and must be replaced.
    const std::pair<const char*, std::string> files[] = {
        {"wqx-launcher", "old launcher"}, {"wqx", "old game"},
        {"README.txt", "old readme"},     {"mods/a/mod.json", "old a"},
        {"mods/user/mod.json", "the user's"}, {"notes.txt", "the user's notes"},
    };
    for (const auto& [name, text] : files) SDL_SaveFile(in_install(name).c_str(), text.data(), text.size());
    const UpdateSystem system{2, "", install, tar};
    const UpdatePlan plan = plan_update(system, downloads);

    update_check(plan.kind != 0, "plan: the folder: " + plan.reason);
    // A refused plan leaves nothing to apply, so one failed check stands for all that would
    // follow.
    if (plan.kind == 0) return;

    const FakeRelease release = make_fake_release(path_join(dir, "package"), true);
    const FakeRelease no_game = make_fake_release(path_join(dir, "package-nogame"), false);
    // The good zip is built exactly where the plan puts its download, so that its removal after a
    // successful update can be checked.
    const std::string zip = plan.download;
    const std::string no_game_zip = path_join(downloads, "nogame.zip");
    const bool zipped = make_release_zip(tar, release.root, release.name, zip) &&
                        make_release_zip(tar, no_game.root, no_game.name, no_game_zip);
    update_check(zipped, "the release's zips, made with " + tar);
    const std::string digest = file_digest_text(zip);
    // The downloads folder lies beside install, not inside it, so the zips do not show up in this
    // snapshot.
    const TreeSnapshot before = snapshot_tree(install);
    const auto unchanged = [&](const ApplyResult& result, const std::string& what, const std::string& expected) {
        check_apply_changes_nothing(install, before, plan, result, what, expected);
    };

    // Sixty-four zeros have the length of a real digest, so the refusal is about the contents not
    // matching, not about the digest's form.
    unchanged(apply_update(plan, zip, "sha256:" + std::string(64, '0'), {}, false), "a wrong digest", "damaged");
    const std::string junk = path_join(downloads, "junk.zip");
    SDL_SaveFile(junk.c_str(), "not a zip", 9);
    // The digest is taken from the junk file itself. It therefore matches, and the failure has to
    // come from unpacking.
    unchanged(apply_update(plan, junk, file_digest_text(junk), {}, false), "a file tar cannot unpack",
              "cannot unpack");
    unchanged(apply_update(plan, no_game_zip, file_digest_text(no_game_zip), {}, false), "a zip without the game",
              "has no wqx-launcher");
    // Only the tar differs in this copy. The staging path is the same, so the helper can still
    // check it through plan.
    UpdatePlan no_tar = plan;
    no_tar.tar = path_join(dir, "no-such-tar");
    unchanged(apply_update(no_tar, zip, digest, {}, false), "a tar that is not there", "cannot unpack");

    // The release has a folder named LICENSES. This extra file makes the tree differ from the
    // first snapshot, so the case compares against one of its own.
    SDL_SaveFile(in_install("LICENSES").c_str(), "a file in the way", 17);
    const TreeSnapshot in_the_way = snapshot_tree(install);
    ApplyResult result = apply_update(plan, zip, digest, {}, false);
    update_check(!result.installed && contains(result.message, "as a file where the release has a folder") &&
                     snapshot_tree(install) == in_the_way,
                 "apply: a file where the release has a folder changes nothing: " + result.message);
    // Takes the tree back to the first snapshot, which the next case compares against.
    SDL_RemovePath(in_install("LICENSES").c_str());

    // Files directly in mods/a can then not be moved or added, while the rest of the installation
    // stays writable, so the update fails partway and has to undo its work. Where permissions do
    // not bind, the case is skipped.
    if (set_read_only(in_install("mods/a"), true)) {
        result = apply_update(plan, zip, digest, {}, false);
        // Writable again before anything else, since the successful update below replaces a file
        // in this folder. Snapshots hold names and contents, not modes, so the change does not
        // show in them.
        set_read_only(in_install("mods/a"), false);
        unchanged(result, "a failure halfway (put back)", "nothing was changed");
    }
    update_check(is_file(zip), "the download is kept after a failure");

    // The same plan, zip and digest as in the failed attempts, so this also shows that none of
    // them left anything that blocks a retry.
    result = apply_update(plan, zip, digest, {}, false);
    update_check(result.installed && !result.relaunched, "apply: the folder: " + result.message);
    // mods/b/mod.json and LICENSES/SDL3.txt had no old version, so files the release adds are
    // covered as well as files it replaces.
    const std::pair<const char*, const char*> released[] = {
        {"wqx-launcher", "new launcher"}, {"wqx", "new game"},          {"README.txt", "new readme"},
        {"mods/a/mod.json", "new a"},     {"mods/b/mod.json", "new b"}, {"LICENSES/SDL3.txt", "license"},
    };
    bool in_place = true;
    for (const auto& [name, text] : released) in_place = in_place && read_text_file(in_install(name)) == text;
    update_check(in_place, "apply: the release's files are in place");
    update_check(read_text_file(in_install("notes.txt")) == "the user's notes" &&
                     read_text_file(in_install("mods/user/mod.json")) == "the user's",
                 "apply: files not in the release are kept");
    update_check(read_text_file(in_install("wqx-launcher.old")) == "old launcher" && !name_taken(plan.staging) &&
                     !name_taken(zip),
                 "apply: the old launcher is .old, the staging folder and the download are gone");

    // A staging folder with nothing but new in it holds no file of the user's, so the clean-up may
    // delete it.
    make_dirs(path_join(plan.staging, "new"));
    cleanup_previous_update(system);
    update_check(!name_taken(in_install("wqx-launcher.old")) && !name_taken(plan.staging) &&
                     is_file(in_install("wqx-launcher")),
                 "cleanup: the .old and a stale staging folder are removed");
    // Files under old are the installation's own, moved aside and not returned, perhaps the last
    // copies. The clean-up must leave them.
    make_dirs(path_join(plan.staging, "old"));
    SDL_SaveFile(path_join(plan.staging, "old/README.txt").c_str(), "not put back", 12);
    cleanup_previous_update(system);
    update_check(read_text_file(path_join(plan.staging, "old/README.txt")) == "not put back",
                 "cleanup: a staging folder holding files a failed rollback left is kept");
    // The clean-up has just kept this folder on purpose, so the test removes it itself.
    delete_tree(plan.staging);
}

}  // namespace ferrolin
