// Path text helpers (both "/" and "\" separate, drive roots known) and the
// few file operations every part of the launcher uses.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ferrolin {

bool path_is_absolute(const std::string& path);
// "/" or "\".
bool is_path_separator(char c);
std::string path_join(const std::string& first, const std::string& second);
std::string path_dir(const std::string& path);
std::string path_base(const std::string& path);
std::string path_strip_slash(const std::string& path);
std::string path_resolve(const std::string& base, const std::string& path);
std::string path_to_url(const std::string& path);

// The running executable's path as the kernel knows it (/proc/self/exe, at
// most 4095 bytes); empty when it cannot be read.
std::string own_executable_path();
// Links, "." and ".." resolved; the path without trailing separators when
// that fails (a missing path, a link loop).
std::string real_path(const std::string& path);

bool is_file(const std::string& path);
// The size of the regular file at path; -1 for anything else.
int64_t file_size(const std::string& path);
bool is_dir(const std::string& path);
// Names (links followed) a FIFO, a socket or a device: neither a regular file
// nor a folder.
bool is_special_file(const std::string& path);
// The name itself, never what a symbolic link names: code that moves or
// removes trees must not reach through a link into another folder.
bool name_taken(const std::string& path);  // a link that names nothing counts
bool is_file_no_follow(const std::string& path);
bool is_dir_no_follow(const std::string& path);
// The error texts are optional: on failure, when given, they get the message;
// on success they are left as they were.
bool make_dirs(const std::string& path, std::string* error = nullptr);
bool read_file(const std::string& path, std::string& text, std::string* error = nullptr);
// For files of the player's or of another program, which may be anything:
// read only when the name (links followed) is a regular file, and refused
// when it holds more than most_bytes, a whole number of MiB.
bool read_regular_file(const std::string& path, std::string& text, std::string* error = nullptr,
                       uint64_t most_bytes = UINT64_MAX);
// Links at path are written through to the file they name, which is replaced.
bool write_file_atomic(const std::string& path, const std::string& data, std::string* error = nullptr);
// The same, except that a link at path is itself replaced, its target never
// written: for names in another program's folder.
bool replace_file_atomic(const std::string& path, const std::string& data, std::string* error = nullptr);
// Removes what stands at path (a link itself, never what it names) and makes
// a new empty file there, open for writing: a leftover can then never lead a
// write into another file. -1 with errno when it cannot.
int create_fresh_file(const std::string& path, mode_t mode);
// Writes size bytes to fd, going on after interrupted and partial writes.
// Returns how many went out; when fewer, errno says why, or is 0 when the
// system took no more.
size_t write_all(int fd, const char* data, size_t size);
// A rename into folder is only durable once the folder's entry list is on
// disk. Some file systems cannot sync a folder; the renamed file is in place
// either way, so there is nothing to report.
void sync_folder(const std::string& folder);

}  // namespace ferrolin
