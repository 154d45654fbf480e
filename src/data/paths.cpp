#include "data/paths.h"

#include <SDL3/SDL.h>

namespace ferrolin {

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_drive_root(const std::string& p) {
    return p.size() >= 3 && is_drive_letter(p[0]) && p[1] == ':' && is_sep(p[2]);
}

std::string::size_type last_sep(const std::string& p) { return p.find_last_of("/\\"); }

void set_error(std::string* error, const char* what, const std::string& path) {
    if (error) *error = std::string(what) + path + ": " + SDL_GetError();
}

}  // namespace

bool path_is_absolute(const std::string& path) {
    return (!path.empty() && is_sep(path[0])) || starts_with_drive_root(path);
}

std::string path_join(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    if (path_is_absolute(second)) return second;
    if (is_sep(first.back())) return first + second;
    // Windows-style paths keep their backslashes; everything else gets a slash.
    bool backslash = first.find('\\') != std::string::npos && first.find('/') == std::string::npos;
    return first + (backslash ? '\\' : '/') + second;
}

std::string path_dir(const std::string& path) {
    auto i = last_sep(path);
    if (i == std::string::npos) return "";
    if (i == 0) return path.substr(0, 1);
    if (i == 2 && is_drive_letter(path[0]) && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, i);
}

std::string path_base(const std::string& path) {
    auto i = last_sep(path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string path_strip_slash(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && is_sep(p.back())) {
        if (p.size() == 3 && starts_with_drive_root(p)) break;
        p.pop_back();
    }
    return p;
}

std::string path_resolve(const std::string& base, const std::string& path) {
    if (path.empty()) return path_join(base, path);
    if (path_is_absolute(path)) return path;
    return path_join(base, path);
}

std::string path_to_url(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    bool drive = path.size() >= 2 && path[1] == ':' && is_drive_letter(path[0]);
    std::string url = drive ? "file:///" : "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != 0 && std::string("/-._~:").find(static_cast<char>(c)) != std::string::npos);
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool is_file(const std::string& path) {
    if (path.empty()) return false;
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

bool is_dir(const std::string& path) {
    if (path.empty()) return false;
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_DIRECTORY;
}

bool make_dirs(const std::string& path, std::string* error) {
    if (SDL_CreateDirectory(path.c_str())) return true;
    set_error(error, "cannot create ", path);
    return false;
}

bool read_file(const std::string& path, std::string& text, std::string* error) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io) {
        set_error(error, "cannot read ", path);
        return false;
    }
    // SDL_LoadFile hands back what it got even when a read fails part way, so
    // the stream's status decides.
    size_t size = 0;
    void* data = SDL_LoadFile_IO(io, &size, false);
    const bool ok = data && SDL_GetIOStatus(io) != SDL_IO_STATUS_ERROR;
    const std::string reason = ok ? "" : SDL_GetError();
    SDL_CloseIO(io);
    if (!ok) {
        SDL_free(data);
        SDL_SetError("%s", reason.c_str());
        set_error(error, "cannot read ", path);
        return false;
    }
    text.assign(static_cast<const char*>(data), size);
    SDL_free(data);
    return true;
}

namespace {

// SDL_SaveFile ignores errors from closing the file, which could leave a short
// file to be renamed over a good one; every step is checked here instead, and
// the flush syncs the data to disk before the rename.
bool write_whole(const std::string& path, const std::string& data) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "wb");
    if (!io) return false;
    bool ok = SDL_WriteIO(io, data.data(), data.size()) == data.size() && SDL_FlushIO(io);
    std::string first_error = ok ? "" : SDL_GetError();
    bool closed = SDL_CloseIO(io);
    if (!ok) {
        SDL_SetError("%s", first_error.c_str());
        return false;
    }
    return closed;
}

}  // namespace

bool write_file_atomic(const std::string& path, const std::string& data, std::string* error) {
    const std::string tmp = path + ".tmp";
    if (!write_whole(tmp, data)) {
        set_error(error, "cannot write ", tmp);
        SDL_RemovePath(tmp.c_str());
        return false;
    }
    if (!SDL_RenamePath(tmp.c_str(), path.c_str())) {
        set_error(error, "cannot replace ", path);
        SDL_RemovePath(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace ferrolin
