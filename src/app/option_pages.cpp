/*
 * Draws the settings pages with Dear ImGui, reading the values in screens.file.settings anew each
 * frame. The widgets edit those values in place and set screens.dirty when something changed; this
 * code does not write the settings file itself. Each page measures its label column, draws the
 * saved note and greys its settings while the file is read only. The graphics page hands each of
 * its two filter tabs to the shared filter editor, which works on whichever FilterSettings it is
 * given. Begin and End, Push and Pop calls must stay paired on every path, as ImGui keeps them on
 * stacks.
 */
#include "app/option_pages.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"

namespace ferrolin {

namespace {

// Radio buttons on one text member; a click marks the settings changed.
void radio_row(SettingsScreens& screens, std::string& member, std::initializer_list<RadioChoice> choices,
               float column) {
    // The qualified name reaches the shared widget rather than this wrapper of the same name.
    if (ferrolin::radio_row(member, choices, column)) screens.dirty = true;
}

// The finished text is passed as the slider's format: it holds no percent sign, so ImGui shows it
// as it is. A value of 3 reads "x3  (960 x 720)". It is built before the slider takes input, so
// during a drag it trails the value by one frame.
void scale_slider(SettingsScreens& screens, const char* id, int& value, int lo, int hi) {
    char text[64];
    std::snprintf(text, sizeof text, "x%d  (%d x %d)", value, 320 * value, 240 * value);
    if (ImGui::SliderInt(id, &value, lo, hi, text, ImGuiSliderFlags_AlwaysClamp)) screens.dirty = true;
}

struct FilterChoice {
    const char* label;
    const char* value;
    const char* help;
};

// The value strings are what FilterSettings stores and what the editor compares with, so changing
// one orphans settings saved with it. The first entry doubles as the fallback for an unknown name.
// The editor's loops count to a literal 5, which must follow any change in the number of entries.
const FilterChoice kFilters[] = {
    {"None (the PS1's pixels)", "none", "Each pixel of the picture as a block of whole window pixels, as it is."},
    {"Sharp", "sharp",
     "Sharp bilinear: every pixel the same size where the window is not a whole multiple of the picture (a "
     "Resolution that does not divide the window), with a one-pixel blend at the edges between them."},
    {"Scanlines", "scanlines",
     "Sharp, with each of the PS1's lines darker towards its edges, as on a TV. Needs a window at least twice as tall "
     "as the picture's lines."},
    {"CRT", "crt",
     "A TV: the lines as glowing beams, the screen's red, green and blue stripes, and a curved screen if you want one. "
     "Softer than the others."},
    {"Smooth (2D)", "smooth",
     "Rounds the stair steps of the pixel art (xBR). It always smooths the x1 picture, so the Resolution does not "
     "apply to it."},
};

void percent_slider(SettingsScreens& screens, const char* label, const char* id, int& value, float column) {
    row_label(label, column);
    ImGui::SetNextItemWidth(slider_width(column));
    if (ImGui::SliderInt(id, &value, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp)) screens.dirty = true;
}

}  // namespace

void draw_video_page(SettingsScreens& screens) {
    const float column = label_column();
    screens.draw_saved_note();
    ImGui::BeginDisabled(screens.read_only());
    auto& v = screens.file.settings.video;

    row_label("Window size", column);
    ImGui::SetNextItemWidth(slider_width(column));
    scale_slider(screens, "##scale", v.scale, 1, 16);

    row_label("Fullscreen", column);
    if (ImGui::Checkbox("##fullscreen", &v.fullscreen)) screens.dirty = true;
    ImGui::SameLine();
    // The text is measured before it is drawn, since the wrap has to be settled while the cursor
    // still stands after the checkbox.
    wrap_if_needed(ImGui::CalcTextSize("(F11 in the game, by default)").x, column);
    wrapped_text_disabled("(F11 in the game, by default)");

    row_label("Scaling", column);
    radio_row(screens, v.scaling, {{"Fit", "fit"}, {"Integer", "integer"}, {"Stretch", "stretch"}}, column);
    help_text("Fit: as large as the screen allows. Integer: every line the same height, with black bars where the "
              "screen is not a whole multiple. Stretch: the whole screen, out of shape.",
              column);

    // Built by hand instead of with row_label, so that the label is dimmed and can carry a
    // tooltip. The alignment call brings the bare text level with the framed widgets beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("Menu size");
    if (!screens.show_notes && ImGui::IsItemHovered())
        show_tooltip("The in-game menu's: Auto fits it to the game's window");
    ImGui::SameLine(column);
    radio_row(screens, v.menu_size, {{"Smaller", "smaller"}, {"Auto", "auto"}, {"Larger", "larger"}}, column);
    ImGui::EndDisabled();
}

void draw_audio_page(SettingsScreens& screens) {
    const float column = label_column();
    screens.draw_saved_note();
    ImGui::BeginDisabled(screens.read_only());
    row_label("Mute", column);
    if (ImGui::Checkbox("##mute", &screens.file.settings.audio.mute)) screens.dirty = true;
    help_text("No sound: the game leaves the audio device closed.", column);
    ImGui::EndDisabled();
}

void draw_filter_editor(SettingsScreens& screens, FilterSettings& filter, const char* id, float column) {
    // Both filter tabs use the same widget names, such as "##filter"; the pushed id keeps their
    // ImGui state apart.
    ImGui::PushID(id);
    // A stored name that matches no entry is shown as the first one, but the setting keeps it
    // until the user picks something.
    int current = 0;
    for (int i = 0; i < 5; ++i)
        if (filter.filter == kFilters[i].value) current = i;

    row_label("Filter", column);
    // Measured over all the labels, so the combo keeps its width whichever filter is chosen.
    float widest = 0.0f;
    for (const FilterChoice& choice : kFilters) widest = std::max(widest, combo_width(choice.label));
    if (begin_cut_combo("##filter", kFilters[current].label, fitted_combo_width(widest, value_room()))) {
        for (int i = 0; i < 5; ++i) {
            if (list_entry(kFilters[i].label, i == current)) {
                filter.filter = kFilters[i].value;
                screens.dirty = true;
            }
        }
        ImGui::EndCombo();
    }
    // Tested after the combo, so a new choice brings its sliders in the same frame: one for
    // "scanlines", three for "crt". The help below still goes by the index found at the start and
    // follows a frame later.
    if (filter.filter == "scanlines" || filter.filter == "crt")
        percent_slider(screens, "Scanlines", "##crt_scanlines", filter.scanlines, column);
    if (filter.filter == "crt") {
        percent_slider(screens, "Mask", "##crt_mask", filter.mask, column);
        percent_slider(screens, "Curvature", "##crt_curvature", filter.curvature, column);
    }
    help_text(kFilters[current].help, column);
    ImGui::PopID();
}

void draw_graphics_page(SettingsScreens& screens) {
    const float column = label_column();
    screens.draw_saved_note();
    ImGui::BeginDisabled(screens.read_only());
    auto& v = screens.file.settings.video;
    // Read before the radio buttons, so a click on them changes the help and the greying below
    // from the next frame on.
    const bool gpu = v.renderer == "gpu";

    row_label("Renderer", column);
    radio_row(screens, v.renderer, {{"Software", "software"}, {"GPU (experimental)", "gpu"}}, column);
    screens.draw_restart_marker(column);
    help_text(gpu ? "SDL_GPU (Vulkan; Direct3D 12 on Windows). Without a usable GPU the game falls back to Software."
                  : "The PS1's picture as it drew it. The settings below need the GPU renderer.",
              column);
    ImGui::Spacing();

    // Nested in the read-only block: ImGui keeps items disabled if an outer block is, so a false
    // here does not enable them again.
    ImGui::BeginDisabled(!gpu);
    row_label("Resolution", column);
    ImGui::SetNextItemWidth(slider_width(column));
    scale_slider(screens, "##internal_scale", v.internal_scale, 1, 8);
    screens.draw_restart_marker(column);
    help_text("x1 is the Software picture, pixel for pixel; above it the game is drawn at that resolution, without "
              "dithering, in 8-bit colour.",
              column);

    // The slider above has already run, so dragging it from x1 to x2 frees this row in the same
    // frame.
    ImGui::BeginDisabled(v.internal_scale < 2);
    row_label("3D vertices", column);
    radio_row(screens, v.subpixel, {{"Sub-pixel", "on"}, {"Perspective", "perspective"}, {"PS1 pixels", "off"}},
              column);
    help_text(v.internal_scale < 2
                  ? "Above Resolution x1 only: at x1 the 3D steps a whole PS1 pixel at a time."
                  : "Sub-pixel: the 3D moves smoothly. Perspective: also textured perspective-correct (not the PS1's "
                    "look). PS1 pixels: the 3D steps a whole PS1 pixel at a time.",
              column);
    ImGui::EndDisabled();

    ImGui::Spacing();
    if (ImGui::BeginTabBar("filters")) {
        // CurrentTabBar is only set between BeginTabBar and EndTabBar, so the bar's rectangle is
        // taken here for name_items below.
        const ImRect bar = GImGui->CurrentTabBar->BarRect;
        struct Tab {
            const char* id;
            const char* text;
            FilterSettings* filter;
        } tabs[] = {{"filter_3d", "polygon battles and fusions", &v.filter},
                    {"filter_2d", "the duel field and the menus", &v.scene_2d}};
        // The index is also the meaning of scene_on_screen and graphics_tab_request: 0 is the 3D
        // filter, 1 the 2D one.
        for (int index = 0; index < 2; ++index) {
            std::string label = tabs[index].text;
            // Only an ASCII letter is raised, so the first byte of a multi-byte UTF-8 character
            // stays whole. "the duel field and the menus" becomes "The duel field and the menus".
            if (!label.empty() && std::isalpha(static_cast<unsigned char>(label[0])) &&
                static_cast<unsigned char>(label[0]) < 0x80)
                label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            if (gpu && index == screens.scene_on_screen) label += " (on screen)";
            // ImGui takes the tab's identity from "###" onwards, so "###filter_3d" remains the
            // same tab when " (on screen)" comes or goes; otherwise the selection would be lost
            // with the name.
            label += std::string("###") + tabs[index].id;
            ImGuiTabItemFlags flags = index == screens.graphics_tab_request ? ImGuiTabItemFlags_SetSelected : 0;
            // Without the GPU renderer the tabs take no input: their names are
            // dimmed as the labels of the rows above are.
            if (!gpu) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            const bool open = begin_cut_tab(label.c_str(), flags);
            if (!gpu) ImGui::PopStyleColor();
            if (open) {
                const ImVec2 top = ImGui::GetCursorScreenPos();
                draw_filter_editor(screens, *tabs[index].filter, tabs[index].id, column);
                // The tabs name the filter's rows under them.
                name_items(bar, drawn_since(top));
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
        // A request selects its tab once; -1 matches neither index. Left set, it would force that
        // tab again each frame. It is cleared only when the bar was drawn, so it waits until then.
        screens.graphics_tab_request = -1;
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

void draw_system_page(SettingsScreens& screens) {
    const float column = label_column();
    screens.draw_saved_note();
    Settings& s = screens.file.settings;

    // This block covers the memory cards alone. What follows stays usable with a read-only file,
    // including the button that opens the directory.
    ImGui::BeginDisabled(screens.read_only());
    section_heading("Memory cards");
    if (screens.show_notes) {
        ImGui::TextDisabled("(restart)");
        if (ImGui::IsItemHovered()) show_tooltip("Takes effect when the game starts again");
    }
    MemoryCardSlot* slots[] = {&s.memcard1, &s.memcard2};
    for (int i = 0; i < 2; ++i) {
        MemoryCardSlot& slot = *slots[i];
        // Keeps "##in" and "##file" of the two slots apart.
        ImGui::PushID(i);
        char label[16];
        std::snprintf(label, sizeof label, "Slot %d", i + 1);
        row_label(label, column);
        if (ImGui::Checkbox("##in", &slot.inserted)) screens.dirty = true;
        ImGui::SameLine();
        // Unticking a slot greys its file name but keeps it, so ticking it again brings the same
        // card back.
        ImGui::BeginDisabled(!slot.inserted);
        char file[512];
        // Refilled from the setting each frame; the copy holds at most 511 bytes and its
        // terminator.
        SDL_strlcpy(file, slot.file.c_str(), sizeof file);
        ImGui::SetNextItemWidth(-1);
        // An emptied field is not stored. Deleting "a.mcd" from its end stores "a.mc" and so on
        // down to "a", which then remains the slot's file.
        if (ImGui::InputText("##file", file, sizeof file) && file[0]) {
            slot.file = file;
            screens.dirty = true;
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    help_text("A .mcd card image, relative to the settings directory; the game creates a formatted card when the file "
              "is missing. Unticked: no card in the slot.",
              column);
    ImGui::EndDisabled();

    // The hook is optional and is given the label column so that its rows can line up with these.
    if (screens.system_hook) screens.system_hook(column);

    section_heading("Settings file");
    if (begin_info_table("where")) {
        info_path_row("Directory", screens.dir.path.empty() ? "(none)" : screens.dir.path);
        info_row("Chosen by", settings_dir_source_name(screens.dir.source));
        const ImVec4 red = rgb_color(kColorError, 1.0f);
        // States 2 and 3 are shown in red, as the user's own settings are either not in use or
        // cannot be changed here.
        switch (screens.file.state) {
        case 0: info_row("File", "not written yet (the defaults)"); break;
        case 1: info_row("File", "read"); break;
        case 2: info_row("File", "unreadable: the defaults are used", &red); break;
        case 3: info_row("File", "from a newer launcher: read only", &red); break;
        default: break;
        }
        ImGui::EndTable();
    }
    for (const std::string& warning : screens.file.warnings) {
        ImGui::Bullet();
        wrapped_text(warning);
    }
    // The path is tested first, so without a directory the button is not drawn at all.
    if (!screens.dir.path.empty() && ImGui::Button("Open the directory")) {
        const bool opened = SDL_OpenURL(path_to_url(screens.dir.path).c_str());
        // The callback, when set, hears of failure as well as success, with the path that was
        // tried.
        if (screens.opened) screens.opened(screens.dir.path, opened);
    }
}

}  // namespace ferrolin
