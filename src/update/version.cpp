/*
 * Reads, orders and prints three-part release versions, and builds package names. parse_version
 * moves one position through the text and lets read_number take each number, so every character
 * has to be accounted for.
 */
#include "update/version.h"

namespace ferrolin {

namespace {

// One run of 1 to 9 digits from pos; nine digits cannot leave 32 bits.
bool read_number(const std::string& text, size_t& pos, int32_t& number) {
    size_t start = pos;
    int32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // A tenth digit is refused before it is added, so value is at most 999999999.
        if (pos - start == 9) return false;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    number = value;
    return true;
}

int32_t sign(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int32_t Version::compare(const Version& other) const {
    // The first part that differs decides, as a number and not as text: 1.10.0 is newer than
    // 1.9.5.
    if (major != other.major) return sign(major, other.major);
    if (minor != other.minor) return sign(minor, other.minor);
    return sign(patch, other.patch);
}

bool parse_version(const std::string& text, Version& version) {
    size_t pos = 0;
    if (pos < text.size() && text[pos] == 'v') ++pos;
    Version parsed;
    if (!read_number(text, pos, parsed.major)) return false;
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!read_number(text, pos, parsed.minor)) return false;
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!read_number(text, pos, parsed.patch)) return false;
    // Refuses anything left over, such as the "-rc1" of "1.2.3-rc1".
    if (pos != text.size()) return false;
    version = parsed;
    return true;
}

std::string version_text(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

std::string release_package_name(const std::string& prefix, const std::string& version, bool windows) {
    // version goes in as given: a leading "v" would stay in the name.
    return prefix + "-" + version + (windows ? "-windows-x86_64.zip" : "-x86_64.AppImage");
}

std::string appimage_package_name(const std::string& version) { return release_package_name("wqx", version, false); }

}  // namespace ferrolin
