// The stand-in tar's zips: one stored local record per entry, the central
// directory and the end record, all little-endian, with fixed dates.
#include "selftest/stored_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// Refused before it is read: the whole file would be held in memory only to
// be turned away.
bool too_big_for_a_record(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMax32;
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
        const int file = openat(at, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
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

}  // namespace

SDL_EnumerationResult SDLCALL list_tree_entry(void* userdata, const char* dirname, const char* fname) {
    auto& tree = *static_cast<std::vector<std::string>*>(userdata);
    const std::string path = path_join(dirname, fname);
    // SDL's enumeration follows links: a link to a folder above would recurse
    // for ever, so only a real folder is entered and a link is a file entry.
    struct stat info;
    const bool folder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    tree.push_back(folder ? path + "/" : path);
    if (folder) SDL_EnumerateDirectory(path.c_str(), list_tree_entry, userdata);
    return SDL_ENUM_CONTINUE;
}

int write_stored_zip(const std::string& out, const std::string& dir) {
    std::vector<std::string> tree = {dir + "/"};
    SDL_EnumerateDirectory(dir.c_str(), list_tree_entry, &tree);
    if (tree.size() > kMaxEntries) return too_large(dir);

    std::string zip, central;
    for (const std::string& entry : tree) {
        std::string name = entry;
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool folder = name.back() == '/';
        if (!folder && too_big_for_a_record(entry)) return too_large(dir);
        const std::string data = folder ? std::string() : read_text_file(entry);
        const uint64_t offset = zip.size();
        const uint64_t local_end = offset + kLocalSize + name.size() + data.size();
        const uint64_t central_end = central.size() + kCentralSize + name.size();
        if (name.size() > kMax16 || data.size() > kMax32 || local_end > kMax32 || central_end > kMax32)
            return too_large(dir);
        const uint64_t crc = folder ? 0 : crc_of(data);
        const std::string fields = shared_fields(crc, data.size(), name.size());

        zip.append(kLocalSignature, 4);
        zip += fields;
        zip += name;
        zip += data;

        central.append(kCentralSignature, 4);
        put16(central, kVersion);
        central += fields;
        put16(central, 0);  // no comment
        put16(central, 0);  // disk 0
        put16(central, 0);  // internal attributes
        put32(central, folder ? kFolderAttributes : 0);
        put32(central, offset);
        central += name;
    }

    const uint64_t central_offset = zip.size();
    zip += central;
    zip.append(kEndSignature, 4);
    put16(zip, 0);  // this disk
    put16(zip, 0);  // the disk the central directory starts on
    put16(zip, tree.size());
    put16(zip, tree.size());
    put32(zip, central.size());
    put32(zip, central_offset);
    put16(zip, 0);  // no comment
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
