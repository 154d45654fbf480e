// The release-folder update's journal on disk. Every move is planned and the
// list synced into the staging folder before the first one, so that a start
// after a kill or a power cut can tell from what exists which moves happened,
// and undo them; a journal marked done says the install is the new one.
#pragma once

#include <string>
#include <vector>

namespace ferrolin {

struct JournalMove {
    enum Kind { folder, move, launcher };
    Kind kind = move;
    // folder: the folder the update makes. move: renamed to destination.
    // launcher: the launcher, kept as destination by a link (or a copy) and
    // then replaced by fresh in one rename, so the name is never missing.
    std::string source;
    std::string destination;
    std::string fresh;
};
using MoveJournal = std::vector<JournalMove>;

enum class JournalState { none, pending, done, damaged };

// Writes and syncs the planned moves into staging; their paths must lie in
// target, and are stored relative to it.
bool write_journal(const std::string& staging, const std::string& target, const MoveJournal& journal,
                   std::string& error);
// A journal that cannot be read, or that names a path outside target, is
// damaged: nothing can safely be undone from it.
JournalState read_journal(const std::string& staging, const std::string& target, MoveJournal& journal);
JournalState journal_state(const std::string& staging, const std::string& target);
// Only after every folder that received a move is synced.
bool mark_journal_done(const std::string& staging);

// Removes a staging folder whose "old" holds nothing that must go back (the
// moves done, or undone and synced). "old" is renamed first, so a removal cut
// short never leaves what looks like a failed roll-back's files; the journal
// (or its done mark) goes next, and is gone on the disk before anything it
// names is removed. True when nothing is left, else error (when given) says
// why not.
bool remove_staging_folder(const std::string& staging, std::string* error = nullptr);

// Syncs every folder outside staging that a move of the journal took a file
// from or brought one into: what they hold then survives a power cut.
void sync_moved_folders(const MoveJournal& journal, const std::string& staging);

// Makes one planned move; error says why it could not.
bool journaled_move(std::string& error, const JournalMove& move);
// Undoes the moves that happened, the last first, judging each by which of
// its paths exist now (the ones after it being undone already). Every move is
// tried. True when all is as before, and synced; launcher_kept says the
// previous launcher was not put back.
bool undo_moves(const MoveJournal& journal, const std::string& staging, bool& launcher_kept);

}  // namespace ferrolin
