// Release versions ("vX.Y.Z" tags, "X.Y.Z" texts) and the names of the
// packages a release carries.
#pragma once

#include <cstdint>
#include <string>

namespace ferrolin {

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    // -1, 0 or 1: the sign of this version minus other.
    int32_t compare(const Version& other) const;
};

// Strict: an optional lower-case "v", then three runs of 1 to 9 digits joined
// by "."; nothing else. On false, version is left as it was.
bool parse_version(const std::string& text, Version& version);
// "1.2.3", without leading zeros.
std::string version_text(const Version& version);

// prefix-version-x86_64.AppImage, or prefix-version-windows-x86_64.zip.
std::string release_package_name(const std::string& prefix, const std::string& version, bool windows);
// The package this launcher updates from.
std::string appimage_package_name(const std::string& version);

}  // namespace ferrolin
