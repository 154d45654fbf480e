/*
 * Saves an SDL surface as a PNG, through SDL itself from 3.4 on and through libpng before that.
 * The libpng path converts the surface to 8-bit RGBA, writes its rows and passes failures on as
 * SDL error text. Success is settled only after the file is closed, since buffered data can still
 * fail to reach the disk.
 */
#include "app/png.h"

#include "data/paths.h"

#if !SDL_VERSION_ATLEAST(3, 4, 0)
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#endif

namespace ferrolin {

#if SDL_VERSION_ATLEAST(3, 4, 0)

bool save_png(SDL_Surface* surface, const char* path) { return SDL_SavePNG(surface, path); }

#else

namespace {

// libpng requires that its error handler never returns; the jump lands at the setjmp in save_png,
// where ok is still false.
void on_png_error(png_structp png, png_const_charp message) {
    SDL_SetError("%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

// SDL 3.2 has no PNG writer of its own.
bool save_png(SDL_Surface* surface, const char* path) {
    if (!surface) return SDL_SetError("no surface");
    // RGBA32 means the bytes R, G, B, A in memory on either endianness, the order the PNG rows
    // need.
    SDL_Surface* rgba = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
    if (!rgba) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        SDL_SetError("%s", std::strerror(errno));
        SDL_DestroySurface(rgba);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info) {
        // Built before setjmp, so a jump out of libpng cannot skip this vector's construction or
        // destructor.
        std::vector<png_bytep> rows(static_cast<size_t>(rgba->h));
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->w), static_cast<png_uint_32>(rgba->h), 8,
                         PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // Rows are stepped by pitch, which can be more than the 4 * w bytes of pixels.
            for (int y = 0; y < rgba->h; ++y)
                rows[static_cast<size_t>(y)] = static_cast<png_bytep>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
            png_write_image(png, rows.data());
            png_write_end(png, info);
            ok = true;
        }
    } else {
        SDL_SetError("cannot start the PNG writer");
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // libpng ignores flush errors, so a full disk may only show here.
    if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
        SDL_SetError("%s", std::strerror(errno));
        ok = false;
    }
    // Closing comes first in the test so that it happens after a failure too, whose error text is
    // then kept.
    if (std::fclose(file) != 0 && ok) {
        SDL_SetError("%s", std::strerror(errno));
        ok = false;
    }
    // A half-written picture is removed; a device or other special file is left alone.
    if (!ok && is_file(path)) std::remove(path);
    SDL_DestroySurface(rgba);
    return ok;
}

#endif

}  // namespace ferrolin
