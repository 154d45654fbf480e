// The stand-in tar's zips: one stored local record per entry, the central
// directory and the end record, all little-endian, with fixed dates.
#include "selftest/stored_zip.h"

#include <SDL3/SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/paths.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

constexpr char kLocalSignature[] = "PK\x03\x04";
constexpr char kCentralSignature[] = "PK\x01\x02";
constexpr char kEndSignature[] = "PK\x05\x06";
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kCentralSize = 46;
constexpr uint32_t kVersion = 20;           // needed to extract, and made by (MS-DOS attributes)
constexpr uint32_t kDosDate = 0x0021;       // 1980-01-01, the earliest the format has
constexpr uint32_t kFolderAttributes = 0x10;
constexpr uint32_t kDataDescriptorFlag = 0x08;
// The end record counts entries in 16 bits; sizes and offsets are 32-bit.
constexpr uint64_t kMaxEntries = 0xffff;
constexpr uint64_t kMax16 = 0xffff;
constexpr uint64_t kMax32 = 0xffffffff;

void put16(std::string& out, uint64_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, uint64_t value) {
    put16(out, value & 0xffff);
    put16(out, (value >> 16) & 0xffff);
}

uint64_t get16(const std::string& in, uint64_t pos) {
    return static_cast<uint64_t>(static_cast<unsigned char>(in[pos])) |
           static_cast<uint64_t>(static_cast<unsigned char>(in[pos + 1])) << 8;
}

uint64_t get32(const std::string& in, uint64_t pos) { return get16(in, pos) | get16(in, pos + 2) << 16; }

uint64_t crc_of(const std::string& data) {
    return crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
}

// Offsets 4 to 29 of a local record, which the central record repeats.
std::string shared_fields(uint64_t crc, uint64_t size, uint64_t name_length) {
    std::string fields;
    put16(fields, kVersion);
    put16(fields, 0);  // flags
    put16(fields, 0);  // stored
    put16(fields, 0);  // 00:00:00
    put16(fields, kDosDate);
    put32(fields, crc);
    put32(fields, size);
    put32(fields, size);
    put16(fields, name_length);
    put16(fields, 0);  // no extra field
    return fields;
}

int too_large(const std::string& dir) {
    std::fprintf(stderr, "stand-in tar: %s: too large for a zip\n", dir.c_str());
    return 1;
}

// Names that would put the entry outside the target folder once joined to
// it: path_join also takes "\" as a separator and a drive form as a root.
// A NUL byte would cut the name short, onto another entry's.
bool leaves_target(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return true;
    if (name.find("..") != std::string::npos || name.find('\\') != std::string::npos) return true;
    const char first = name[0];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    return letter && name.size() >= 2 && name[1] == ':';
}

int unpack_failure(const char* format, const std::string& what) {
    std::fprintf(stderr, format, what.c_str());
    return 1;
}

enum class EntryWrite { written, through_link, failed };

bool is_link_at(int folder, const std::string& name) {
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The entry written into dir one folder at a time, each opened from the one
// before and never through a symbolic link: a link the target folder
// already holds would take the entry wherever it points, and opening rather
// than checking first leaves no moment for one to appear.
EntryWrite write_entry(const std::string& dir, const std::string& name, const std::string& data) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    const bool folder = name.back() == '/';
    // "./" names the target folder itself; a file cannot be written there.
    if (parts.empty()) return folder ? EntryWrite::written : EntryWrite::failed;
    if (!make_dirs(dir)) return EntryWrite::failed;
    int at = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EntryWrite result = at >= 0 ? EntryWrite::written : EntryWrite::failed;
    for (size_t i = 0; result == EntryWrite::written && i < parts.size() - (folder ? 0 : 1); ++i) {
        // As make_dirs makes them; one already there is what the open finds.
        mkdirat(at, parts[i].c_str(), 0770);
        const int next = openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) result = is_link_at(at, parts[i]) ? EntryWrite::through_link : EntryWrite::failed;
        close(at);
        at = next;
    }
    if (result == EntryWrite::written && folder) {
        if (fchmod(at, 0755) != 0) result = EntryWrite::failed;
    } else if (result == EntryWrite::written) {
        // A file already at the name is removed and a new one made, as
        // create_fresh_file does: writing into it would also change every
        // other name a hard link gives it, wherever that lies.
        const char* leaf = parts.back().c_str();
        if (!is_link_at(at, parts.back())) unlinkat(at, leaf, 0);
        const int file = openat(at, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        if (file < 0) {
            result = is_link_at(at, parts.back()) ? EntryWrite::through_link : EntryWrite::failed;
        } else {
            if (write_all(file, data.data(), data.size()) != data.size() || fchmod(file, 0755) != 0) result = EntryWrite::failed;
            if (close(file) != 0) result = EntryWrite::failed;
        }
    }
    if (at >= 0) close(at);
    return result;
}

// The zip as its entries come: each local record at once, the central ones
// kept aside until the end.
class ZipBuilder {
public:
    // False when the entry does not fit the format; nothing is added then.
    bool add(const std::string& path, bool folder, const std::string& data) {
        if (count_ >= kMaxEntries) return false;
        std::string name = path;
        std::replace(name.begin(), name.end(), '\\', '/');
        const uint64_t offset = zip_.size();
        const uint64_t local_end = offset + kLocalSize + name.size() + data.size();
        const uint64_t central_end = central_.size() + kCentralSize + name.size();
        if (name.size() > kMax16 || data.size() > kMax32 || local_end > kMax32 || central_end > kMax32) return false;
        const std::string fields = shared_fields(folder ? 0 : crc_of(data), data.size(), name.size());

        zip_.append(kLocalSignature, 4);
        zip_ += fields;
        zip_ += name;
        zip_ += data;

        central_.append(kCentralSignature, 4);
        put16(central_, kVersion);
        central_ += fields;
        put16(central_, 0);  // no comment
        put16(central_, 0);  // disk 0
        put16(central_, 0);  // internal attributes
        put32(central_, folder ? kFolderAttributes : 0);
        put32(central_, offset);
        central_ += name;
        ++count_;
        return true;
    }

    std::string finish() const {
        std::string zip = zip_ + central_;
        zip.append(kEndSignature, 4);
        put16(zip, 0);  // this disk
        put16(zip, 0);  // the disk the central directory starts on
        put16(zip, count_);
        put16(zip, count_);
        put32(zip, central_.size());
        put32(zip, zip_.size());
        put16(zip, 0);  // no comment
        return zip;
    }

private:
    std::string zip_, central_;
    uint64_t count_ = 0;
};

// What the writer refuses to store: the format has only folders and files,
// and a link's target may lie outside the tree.
std::string kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file or a folder";
}

// The tree below a folder, depth first, each folder's entry before what it
// holds and in the order its listing gives. Every name is opened from the
// folder that lists it and never through a link, so the walk stays inside
// the tree. Whatever cannot be read whole is reported and makes the zip fail:
// an update built from a part of the tree would install that part only.
class TreeWalk {
public:
    ZipBuilder zip;
    bool unreadable = false;
    bool too_large = false;

    // folder_only: the named folder itself, which a file cannot stand for.
    void add_entry(int at, const std::string& name, const std::string& path, bool folder_only = false) {
        // Other tools, and the unpacking side, reach an entry by its path,
        // which the system caps.
        if (path.size() >= PATH_MAX) return refuse(path, std::strerror(ENAMETOOLONG));
        struct stat info;
        if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return refuse(path, std::strerror(errno));
        if (S_ISREG(info.st_mode) && folder_only) return refuse(path, std::strerror(ENOTDIR));
        if (S_ISREG(info.st_mode)) return add_file(at, name, path);
        if (!S_ISDIR(info.st_mode)) return refuse(path, kind_of(info.st_mode));
        const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return refuse(path, std::strerror(errno));
        add_folder(fd, path);
    }

private:
    void refuse(const std::string& path, const std::string& why) {
        std::fprintf(stderr, "stand-in tar: cannot read %s: %s\n", path.c_str(), why.c_str());
        unreadable = true;
    }

    void add(const std::string& path, bool folder, const std::string& data) {
        // After a refusal nothing is written: the rest is only walked to be reported.
        if (!unreadable && !zip.add(path, folder, data)) too_large = true;
    }

    // Takes fd.
    void add_folder(int fd, const std::string& path) {
        add(path + "/", true, "");
        DIR* listing = fdopendir(fd);
        if (!listing) {
            refuse(path, std::strerror(errno));
            close(fd);
            return;
        }
        const std::string prefix = path.back() == '/' ? path : path + "/";
        while (!too_large) {
            errno = 0;
            const dirent* item = readdir(listing);
            if (!item) {
                if (errno != 0) refuse(path, std::strerror(errno));
                break;
            }
            const std::string name = item->d_name;
            if (name != "." && name != "..") add_entry(dirfd(listing), name, prefix + name);
        }
        closedir(listing);
    }

    void add_file(int at, const std::string& name, const std::string& path) {
        // Without waiting: a FIFO may have taken the file's place since it was looked at.
        const int fd = openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return refuse(path, std::strerror(errno));
        struct stat info;
        std::string data, why;
        if (fstat(fd, &info) != 0) {
            why = std::strerror(errno);
        } else if (!S_ISREG(info.st_mode)) {
            why = kind_of(info.st_mode);
        } else if (static_cast<uint64_t>(info.st_size) > kMax32) {
            // Refused unread: it would be held in memory only to be turned away.
            too_large = true;
        } else {
            // One byte past what fits is enough to know that a growing file does not.
            char buffer[65536];
            while (data.size() <= kMax32) {
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) why = std::strerror(errno);
                if (n <= 0) break;
                data.append(buffer, static_cast<size_t>(n));
            }
        }
        close(fd);
        if (!why.empty()) return refuse(path, why);
        if (!too_large) add(path, false, data);
    }
};

}  // namespace

int write_stored_zip(const std::string& out, const std::string& dir) {
    TreeWalk walk;
    walk.add_entry(AT_FDCWD, dir, dir, true);
    if (walk.too_large) return too_large(dir);
    if (walk.unreadable) return 1;
    const std::string zip = walk.zip.finish();
    return SDL_SaveFile(out.c_str(), zip.data(), zip.size()) ? 0 : 1;
}

int unpack_stored_zip(const std::string& zip, const std::string& dir) {
    static const char kNotAZip[] = "stand-in tar: Error opening archive: %s is not a zip\n";
    static const char kNotStored[] = "stand-in tar: %s: not a stored zip entry\n";
    static const char kBadEntry[] = "stand-in tar: %s: a bad entry\n";
    const std::string archive = read_text_file(zip);
    const uint64_t length = archive.size();
    if (length < kLocalSize) return unpack_failure(kNotAZip, zip);

    uint64_t pos = 0;
    uint64_t count = 0;
    while (pos + kLocalSize <= length) {
        if (archive.compare(pos, 4, kLocalSignature, 4) != 0) {
            if (count == 0) return unpack_failure(kNotAZip, zip);
            break;  // the central directory
        }
        if ((get16(archive, pos + 6) & kDataDescriptorFlag) != 0 || get16(archive, pos + 8) != 0)
            return unpack_failure(kNotStored, zip);
        const uint64_t name_length = get16(archive, pos + 26);
        const uint64_t data_start = pos + kLocalSize + name_length + get16(archive, pos + 28);
        const uint64_t size = get32(archive, pos + 18);
        // The name lies before the data, so this also keeps it inside.
        const uint64_t next = data_start + size;
        if (next > length) return unpack_failure(kNotStored, zip);

        const std::string name = archive.substr(pos + kLocalSize, name_length);
        const std::string data = archive.substr(data_start, size);
        if (leaves_target(name) || crc_of(data) != get32(archive, pos + 14)) return unpack_failure(kBadEntry, zip);

        const EntryWrite written = write_entry(dir, name, data);
        if (written == EntryWrite::through_link) return unpack_failure(kBadEntry, zip);
        if (written == EntryWrite::failed)
            return unpack_failure("stand-in tar: cannot write %s\n", path_join(dir, name));
        ++count;
        pos = next;
    }
    return 0;
}

}  // namespace ferrolin
