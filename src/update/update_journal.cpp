#include "update/update_journal.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "data/paths.h"
#include "update/tree.h"

namespace ferrolin {

namespace {

constexpr char kJournalName[] = "journal";
constexpr char kDoneName[] = "journal.done";
constexpr char kHeader[] = "wqx-launcher update journal 1";
constexpr char kEnd[] = "end";

// Names can hold any byte but NUL, so NUL ends every field.
void add_field(std::string& text, const std::string& field) {
    text += field;
    text += '\0';
}

// Why path cannot be journaled relative to target, or "".
std::string relative_to(const std::string& target, const std::string& path, std::string& relative) {
    // NUL ends a field: a path holding one would read back as other moves.
    if (path.find('\0') != std::string::npos) return "it holds a NUL";
    const std::string prefix = target + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return "it is not inside " + target;
    relative = path.substr(prefix.size());
    return leaves_folder(relative) ? "it is not inside " + target : "";
}

int fields_of(JournalMove::Kind kind) { return kind == JournalMove::folder ? 1 : kind == JournalMove::move ? 2 : 3; }

const char* kind_name(JournalMove::Kind kind) {
    return kind == JournalMove::folder ? "folder" : kind == JournalMove::move ? "move" : "launcher";
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    return lstat(a.c_str(), &x) == 0 && lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// A copy with the original's mode, on the disk before it counts as kept.
bool copy_synced(const std::string& from, const std::string& to, std::string& reason) {
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(from.c_str(), link.data(), link.size());
        if (n < 0 || symlink(link.substr(0, size_t(n)).c_str(), to.c_str()) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int out = in < 0 ? -1 : open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && write_all(out, buffer, size_t(n)) == size_t(n);
    }
    ok = ok && fchmod(out, info.st_mode & 07777) == 0 && fsync(out) == 0;
    const int err = errno;
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    if (!ok) {
        reason = std::strerror(err ? err : EIO);
        if (out >= 0) unlink(to.c_str());
    }
    return ok;
}

enum class Presence { there, missing, unknown };

// Only a name the system says is not there is missing: one that cannot be
// looked at (a folder that may not be entered, a failing disk) may hold a
// file, and must not be taken for a move that happened or never did.
Presence presence(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return Presence::there;
    return errno == ENOENT || errno == ENOTDIR ? Presence::missing : Presence::unknown;
}

// Puts one move back, judged by what exists now; true when it is as before.
bool undo_move(const JournalMove& move) {
    switch (move.kind) {
    case JournalMove::folder:
        switch (presence(move.source)) {
        case Presence::missing: return true;
        case Presence::unknown: return false;
        case Presence::there: return is_dir_no_follow(move.source) && SDL_RemovePath(move.source.c_str());
        }
        return false;
    case JournalMove::move: {
        const Presence from = presence(move.source);
        const Presence to = presence(move.destination);
        if (from == Presence::there) return true;  // it never happened
        // A rename leaves the file at one of its names: not at the
        // destination, it is still where it was.
        if (from == Presence::unknown && to == Presence::missing) return true;
        return to != Presence::missing && SDL_RenamePath(move.destination.c_str(), move.source.c_str());
    }
    case JournalMove::launcher:
        // Never kept, or put back already: the undo's rename takes the name.
        switch (presence(move.destination)) {
        case Presence::missing: return true;
        case Presence::unknown: return false;
        case Presence::there: break;
        }
        // The new launcher never came in: the kept name goes.
        if (name_taken(move.fresh) || same_file(move.destination, move.source))
            return SDL_RemovePath(move.destination.c_str());
        // The previous launcher over the new one, in one step.
        return SDL_RenamePath(move.destination.c_str(), move.source.c_str());
    }
    return false;
}

}  // namespace

bool write_journal(const std::string& staging, const std::string& target, const MoveJournal& journal,
                   std::string& error) {
    std::string text;
    add_field(text, kHeader);
    for (const JournalMove& move : journal) {
        add_field(text, kind_name(move.kind));
        const std::string* paths[] = {&move.source, &move.destination, &move.fresh};
        for (int i = 0; i < fields_of(move.kind); ++i) {
            std::string relative;
            const std::string why = relative_to(target, *paths[i], relative);
            if (!why.empty()) {
                error = "cannot journal " + *paths[i] + ": " + why;
                return false;
            }
            add_field(text, relative);
        }
    }
    add_field(text, kEnd);
    if (!write_file_atomic(path_join(staging, kJournalName), text, &error)) return false;
    // The staging folder's own entry, so the journal is found after a power cut.
    sync_folder(target);
    return true;
}

JournalState read_journal(const std::string& staging, const std::string& target, MoveJournal& journal) {
    journal.clear();
    const bool done = name_taken(path_join(staging, kDoneName));
    const std::string path = path_join(staging, done ? kDoneName : kJournalName);
    if (!done && !name_taken(path)) return JournalState::none;
    std::string text;
    if (!is_file_no_follow(path) || !read_file(path, text) || text.empty() || text.back() != '\0')
        return JournalState::damaged;
    std::vector<std::string> fields;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 2 || fields.front() != kHeader || fields.back() != kEnd) return JournalState::damaged;
    for (size_t at = 1; at + 1 < fields.size();) {
        JournalMove move;
        const std::string& kind = fields[at++];
        if (kind == "folder") move.kind = JournalMove::folder;
        else if (kind == "move") move.kind = JournalMove::move;
        else if (kind == "launcher") move.kind = JournalMove::launcher;
        else return JournalState::damaged;
        std::string* paths[] = {&move.source, &move.destination, &move.fresh};
        for (int i = 0; i < fields_of(move.kind); ++i) {
            if (at + 1 >= fields.size() || leaves_folder(fields[at])) return JournalState::damaged;
            *paths[i] = path_join(target, fields[at++]);
        }
        journal.push_back(move);
    }
    return done ? JournalState::done : JournalState::pending;
}

JournalState journal_state(const std::string& staging, const std::string& target) {
    MoveJournal journal;
    return read_journal(staging, target, journal);
}

bool mark_journal_done(const std::string& staging) {
    if (!SDL_RenamePath(path_join(staging, kJournalName).c_str(), path_join(staging, kDoneName).c_str()))
        return false;
    sync_folder(staging);
    return true;
}

bool remove_staging_folder(const std::string& staging, std::string* error) {
    const std::string old = path_join(staging, "old");
    if (name_taken(old)) {
        // "replaced" is left only by a removal cut short; no journal names it.
        const std::string replaced = path_join(staging, "replaced");
        remove_tree(replaced, true);
        SDL_RenamePath(old.c_str(), replaced.c_str());
    }
    // A journal left while what it names goes would read as moves that
    // happened, and a start would move the restored files out of the install.
    bool removed = false;
    for (const char* name : {kJournalName, kDoneName}) {
        const std::string journal = path_join(staging, name);
        if (!name_taken(journal)) continue;
        if (!SDL_RemovePath(journal.c_str())) {
            if (error) *error = SDL_GetError();
            return false;
        }
        removed = true;
    }
    if (removed) sync_folder(staging);
    return remove_tree(staging, true, error);
}

void sync_moved_folders(const MoveJournal& journal, const std::string& staging) {
    std::set<std::string> folders;
    const auto add = [&](const std::string& path) {
        if (!path.empty() && path.compare(0, staging.size() + 1, staging + "/") != 0) folders.insert(path_dir(path));
    };
    for (const JournalMove& move : journal) {
        add(move.source);
        add(move.destination);
    }
    for (const std::string& folder : folders) sync_folder(folder);
}

bool journaled_move(std::string& error, const JournalMove& move) {
    switch (move.kind) {
    case JournalMove::folder:
        if (SDL_CreateDirectory(move.source.c_str())) return true;
        error = "cannot create " + move.source + ": " + SDL_GetError();
        return false;
    case JournalMove::move:
        if (SDL_RenamePath(move.source.c_str(), move.destination.c_str())) return true;
        error = "cannot move " + move.source + " to " + move.destination + ": " + SDL_GetError();
        return false;
    case JournalMove::launcher: {
        // A second name first (a link where the disk allows one), then the
        // new launcher over the first: the launcher's name is never empty.
        std::string reason;
        if (linkat(AT_FDCWD, move.source.c_str(), AT_FDCWD, move.destination.c_str(), 0) != 0 &&
            !copy_synced(move.source, move.destination, reason)) {
            error = "cannot move " + move.source + " to " + move.destination + ": " + reason;
            return false;
        }
        if (SDL_RenamePath(move.fresh.c_str(), move.source.c_str())) return true;
        error = "cannot move " + move.fresh + " to " + move.source + ": " + SDL_GetError();
        return false;
    }
    }
    return false;
}

bool undo_moves(const MoveJournal& journal, const std::string& staging, bool& launcher_kept) {
    bool complete = true;
    launcher_kept = false;
    for (auto move = journal.rbegin(); move != journal.rend(); ++move) {
        if (undo_move(*move)) continue;
        complete = false;
        if (move->kind == JournalMove::launcher) launcher_kept = true;
    }
    // Before the journal goes: the undo must hold without it.
    if (complete) sync_moved_folders(journal, staging);
    return complete;
}

}  // namespace ferrolin
