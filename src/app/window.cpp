/*
 * Opens the launcher's window with its SDL renderer, puts a Dear ImGui context on top and takes it
 * all down again. One content scale, read from the primary display once SDL is running, sizes the
 * window, its minimum, the style's spacing and the font, so they stay in proportion. The window
 * and renderer go back to the caller, who passes them to the teardown, while the GUI context is
 * ImGui's global one. Styling writes into that context, so it can run only while one exists.
 */
#include "app/window.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include "app/drawn_items.h"

namespace ferrolin {

// SDL reports a failed query as 0, which would otherwise shrink every size to nothing; a NaN fails
// the comparison too and becomes 1.
float usable_scale(float reported) { return reported > 0.0f ? reported : 1.0f; }

// Needs SDL's video subsystem running: before that the query fails and the answer is 1 whatever
// the display.
float display_scale() { return usable_scale(SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay())); }

// At scale 1.25 a size of 620 gives 775, and 17 gives 21 (from 21.25).
int scaled_size(int size, float scale) { return static_cast<int>(size * scale); }

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xE8873A gives 232, 135
// and 58, about 0.91, 0.53 and 0.23. Higher bits are ignored, so opacity comes from alpha alone.
ImVec4 rgb_color(uint32_t rgb, float alpha) {
    return ImVec4(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

// On false, error names the SDL call that failed with SDL's own message, and no GUI context has
// been created.
bool create_window(SDL_Window*& window, SDL_Renderer*& renderer, std::string& error) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    const float scale = display_scale();
    window = SDL_CreateWindow("Quillmoor launcher", scaled_size(960, scale), scaled_size(620, scale),
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!window) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer) {
        error = std::string("SDL_CreateRenderer: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        // The caller's reference would otherwise still point at the destroyed window.
        window = nullptr;
        return false;
    }
    SDL_SetRenderVSync(renderer, 1);
    SDL_SetWindowMinimumSize(window, scaled_size(640, scale), scaled_size(420, scale));
    // Shown only once it has its size, minimum and place.
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The keys' rules look for their items among those drawn.
    keep_drawn_items();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Without a file name ImGui neither loads nor saves its window layout, so no imgui.ini appears
    // in the working directory.
    io.IniFilename = nullptr;
    apply_gui_style(scale);
    io.Fonts->AddFontDefault();
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    // Gamepad events come only from opened gamepads, so the backend opens all.
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_AutoAll);
    ImGui_ImplSDLRenderer3_Init(renderer);
    return true;
}

// Undoes the setup in reverse: the backends shut down while the context and renderer they use
// still exist, and the renderer goes before its window.
void destroy_window(SDL_Window* window, SDL_Renderer* renderer) {
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

void apply_gui_style(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Starting from defaults makes a repeated call safe to scale: ScaleAllSizes multiplies what it
    // finds, so sizes left from an earlier call would grow again.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);

    style.WindowPadding = ImVec2(16, 14);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.ChildRounding = 6;
    style.ChildBorderSize = 0;
    style.PopupRounding = 6;
    style.FramePadding = ImVec2(10, 6);
    style.FrameRounding = 5;
    style.ItemSpacing = ImVec2(10, 8);
    style.GrabRounding = 5;
    // A fraction of the free space, not pixels: left-aligned and vertically centred at any scale.
    style.SelectableTextAlign = ImVec2(0, 0.5f);

    struct Row {
        ImGuiCol col;
        uint32_t rgb;
        float alpha;
    };
    // Dear ImGui 1.92.2 has no CheckboxSelectedBg; its row is left out.
    static const Row rows[] = {
        {ImGuiCol_Text, 0xE8E6E3, 1.0f},
        {ImGuiCol_TextDisabled, 0x8A8F98, 1.0f},
        {ImGuiCol_WindowBg, kColorWindowBg, 1.0f},
        {ImGuiCol_ChildBg, 0x1C1F26, 1.0f},
        {ImGuiCol_PopupBg, 0x22262E, 1.0f},
        {ImGuiCol_Border, 0x2E333D, 1.0f},
        {ImGuiCol_FrameBg, 0x262A33, 1.0f},
        {ImGuiCol_FrameBgHovered, 0x2F3440, 1.0f},
        {ImGuiCol_FrameBgActive, 0x363C4A, 1.0f},
        {ImGuiCol_TitleBg, 0x22262E, 1.0f},
        {ImGuiCol_TitleBgActive, 0x2A2F39, 1.0f},
        {ImGuiCol_ScrollbarBg, 0x1C1F26, 1.0f},
        {ImGuiCol_ScrollbarGrab, 0x353B47, 1.0f},
        {ImGuiCol_CheckMark, kColorAccent, 1.0f},
        // Light text reads on these over any frame colour (contrast 4.5 or
        // more), so the grab never hides the slider's value.
        {ImGuiCol_SliderGrab, kColorAccent, 0.40f},
        {ImGuiCol_SliderGrabActive, kColorAccent, 0.45f},
        {ImGuiCol_Button, 0x2A2F39, 1.0f},
        {ImGuiCol_ButtonHovered, 0x353B47, 1.0f},
        {ImGuiCol_ButtonActive, kColorAccent, 0.85f},
        {ImGuiCol_Header, kColorAccent, 0.22f},
        {ImGuiCol_HeaderHovered, kColorAccent, 0.32f},
        {ImGuiCol_HeaderActive, kColorAccent, 0.45f},
        {ImGuiCol_Separator, 0x2E333D, 1.0f},
        {ImGuiCol_TabHovered, kColorAccent, 0.45f},
        {ImGuiCol_Tab, 0x262A33, 1.0f},
        {ImGuiCol_TabSelected, kColorAccent, 0.30f},
        {ImGuiCol_TabSelectedOverline, kColorAccent, 1.0f},
        {ImGuiCol_TabDimmed, 0x262A33, 1.0f},
        {ImGuiCol_TabDimmedSelected, kColorAccent, 0.22f},
        {ImGuiCol_TextSelectedBg, kColorAccent, 0.35f},
        {ImGuiCol_NavCursor, kColorAccent, 1.0f},
        {ImGuiCol_ModalWindowDimBg, 0x000000, 0.45f},
        // Darker stripes than the preset's light ones, on which the buttons
        // of a striped table had no visible background.
        {ImGuiCol_TableRowBgAlt, 0x000000, 0.20f},
    };
    // Colours without a row keep their value from the dark preset.
    for (const Row& row : rows) style.Colors[row.col] = rgb_color(row.rgb, row.alpha);

    // Must follow the sizes set above, which are in unscaled pixels: at scale 1.5 the frame
    // padding of 10 by 6 becomes 15 by 9. It leaves the font alone, so that gets the scale
    // separately, 17 becoming 25.5.
    style.ScaleAllSizes(scale);
    style.FontScaleDpi = scale;
    style.FontSizeBase = 17.0f;
}

}  // namespace ferrolin
