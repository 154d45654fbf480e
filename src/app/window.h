// The window, its renderer and the GUI context with the launcher's look.
#pragma once

#include <SDL3/SDL.h>

#include <imgui.h>
#include <cstdint>
#include <string>

namespace ferrolin {

constexpr uint32_t kColorError = 0xE5534B;
constexpr uint32_t kColorSuccess = 0x6CC070;
constexpr uint32_t kColorAccent = 0xE8873A;
constexpr uint32_t kColorPlayText = 0x15171C;
constexpr uint32_t kColorWindowBg = 0x15171C;
// A binding chip and its remove button: lighter than both row colours of the
// striped binding tables, so a chip reads as one.
constexpr uint32_t kColorChip = 0x3E4556;
constexpr uint32_t kColorChipHovered = 0x4A5264;
constexpr uint32_t kColorChipConflict = 0x7A3B2E;

// The primary display's content scale; 1 when SDL reports none.
float display_scale();
// A reported content scale as the launcher uses it: 1 for 0 or less.
float usable_scale(float reported);
// A size in unscaled pixels at the given scale, truncated toward zero.
int scaled_size(int size, float scale);

bool create_window(SDL_Window*& window, SDL_Renderer*& renderer, std::string& error);
void destroy_window(SDL_Window* window, SDL_Renderer* renderer);
void apply_gui_style(float scale);
ImVec4 rgb_color(uint32_t rgb, float alpha);

}  // namespace ferrolin
