// Drives the real App as a player would: the mouse on an item, the keyboard's
// and a virtual gamepad's navigation, typing into a field; and reads back
// settings.json.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/json.h"
#include "test_util.h"
#include "window_fixture.h"

namespace ferrolin::test {

// Decodes a PNG file into RGBA rows.
inline bool decode_png(const std::string& path, int& w, int& h, std::vector<unsigned char>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return true;
}

// A frame as a picture. The offscreen driver's drawing surface keeps the
// window's first size, so pictures are taken at it.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    uint32_t rgb(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
        const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    // Whether some pixel of the rectangle has exactly this colour.
    bool has(const ImRect& r, uint32_t colour) const {
        for (int y = std::max(0, int(r.Min.y)); y < std::min(h, int(r.Max.y)); ++y)
            for (int x = std::max(0, int(r.Min.x)); x < std::min(w, int(r.Max.x)); ++x)
                if (rgb(x, y) == colour) return true;
        return false;
    }
};

// The contrast ratio of two colours as WCAG defines it: 1 for equal colours,
// 21 for black on white; text wants 4.5 or more.
inline double relative_luminance(uint32_t rgb) {
    const auto channel = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}
inline double contrast_ratio(uint32_t a, uint32_t b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the last frame drew as text inside the area, read back from its glyphs,
// one entry per row from the top: what a player sees once the text is wrapped
// and clipped. A glyph that a clip rectangle cuts into is left out; a gap
// between glyphs reads as spaces. With a window's name, only what that window
// drew. With `boxes`, the rectangle each line's glyphs cover, line by line.
inline std::vector<std::string> drawn_lines(const ImRect& area, const std::string& only = "",
                                            std::vector<ImRect>* boxes = nullptr) {
    struct Known {
        const ImFontGlyph* glyph;
        float space;  // the advance of a space in its font
    };
    std::map<std::pair<float, float>, Known> by_corner;
    ImFontAtlasBuilder* builder = ImGui::GetIO().Fonts->Builder;
    for (int b = 0; b < builder->BakedPool.Size; ++b) {
        ImFontBaked& baked = builder->BakedPool[b];
        const ImFontGlyph* space = baked.FindGlyphNoFallback(' ');
        for (const ImFontGlyph& g : baked.Glyphs)
            if (g.Visible) by_corner[{g.U0, g.V0}] = {&g, space ? space->AdvanceX : 0.0f};
    }
    struct Drawn {
        float x, y, advance, space;
        unsigned int codepoint;
        ImRect box;
    };
    std::vector<Drawn> drawn;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        if (!only.empty() && only != list->_OwnerName) continue;
        // Each vertex's clip rectangle, from the command that draws it.
        std::vector<ImVec4> clip(static_cast<size_t>(list->VtxBuffer.Size), ImVec4(0, 0, -1, -1));
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned int k = 0; k < cmd.ElemCount; ++k) {
                const size_t v = list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)] + cmd.VtxOffset;
                if (v < clip.size()) clip[v] = cmd.ClipRect;
            }
        const ImVector<ImDrawVert>& v = list->VtxBuffer;
        for (int i = 0; i + 3 < v.Size; ++i) {
            const auto found = by_corner.find({v[i].uv.x, v[i].uv.y});
            if (found == by_corner.end()) continue;
            const ImFontGlyph& g = *found->second.glyph;
            if (v[i + 1].uv.x != g.U1 || v[i + 1].uv.y != g.V0 || v[i + 2].uv.x != g.U1 || v[i + 2].uv.y != g.V1)
                continue;
            const ImVec2 a = v[i].pos, z = v[i + 2].pos;
            const ImVec4& c = clip[static_cast<size_t>(i)];
            if (a.x < c.x || a.y < c.y || z.x > c.z || z.y > c.w) continue;
            if (!area.Contains(ImRect(a, z))) continue;
            const float scale = g.Y1 > g.Y0 ? (z.y - a.y) / (g.Y1 - g.Y0) : 1.0f;
            drawn.push_back({a.x - g.X0 * scale, a.y - g.Y0 * scale, g.AdvanceX * scale, found->second.space * scale,
                             g.Codepoint, ImRect(a, z)});
        }
    }
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& p, const Drawn& q) {
        const float py = std::round(p.y), qy = std::round(q.y);
        return py != qy ? py < qy : p.x < q.x;
    });
    std::vector<std::string> lines;
    if (boxes) boxes->clear();
    float row = -1e9f, end = 0.0f;
    for (const Drawn& d : drawn) {
        if (boxes && std::round(d.y) != row) boxes->push_back(d.box);
        if (boxes) boxes->back().Add(d.box);
        if (std::round(d.y) != row) {
            lines.emplace_back();
            row = std::round(d.y);
        } else if (d.space > 0.0f) {
            lines.back().append(static_cast<size_t>(std::max(0.0f, std::round((d.x - end) / d.space))), ' ');
        }
        char utf8[5];
        lines.back().append(utf8, static_cast<size_t>(ImTextCharToUtf8(utf8, d.codepoint)));
        end = d.x + d.advance;
    }
    return lines;
}

// One step of an item's ID path: a label or a PushID(int).
struct IdStep {
    IdStep(const char* s) : text(s) {}
    IdStep(const std::string& s) : text(s) {}
    IdStep(int n) : number(n), is_number(true) {}
    std::string text;
    int number = 0;
    bool is_number = false;
};
using IdPath = std::vector<IdStep>;

// A window by the last part of its name: a child "page" is "<parent>/page_<id>".
inline ImGuiWindow* gui_window(const std::string& name) {
    for (ImGuiWindow* w : GImGui->Windows) {
        const std::string full = w->Name;
        if (full == name) return w;
        const size_t slash = full.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string last = full.substr(slash + 1);
        if (last.size() == name.size() + 9 && last.compare(0, name.size() + 1, name + "_") == 0) return w;
    }
    return nullptr;
}

inline ImGuiID gui_item(const std::string& window, const IdPath& path) {
    ImGuiWindow* w = gui_window(window);
    if (!w) return 0;
    ImGuiID id = w->ID;
    for (const IdStep& step : path)
        id = step.is_number ? ImHashData(&step.number, sizeof step.number, id) : ImHashStr(step.text.c_str(), 0, id);
    return id;
}

class GuiTest : public WindowTest {
protected:
    void TearDown() override {
        app.reset();
        pad.reset();
        WindowTest::TearDown();
    }

    // The App on the given page, in a window with room for every row unless
    // it keeps its first size.
    App& open(int32_t page, const AppOptions& options = {}, bool roomy = true) {
        if (roomy) SDL_SetWindowSize(window, 1280, 900);
        App& a = start_in(dir, options);
        a.page = page;
        frames(2);
        return a;
    }

    // Where the item was drawn in the last frame: the navigation keeps the
    // rectangle of the item it stands on. False when it was not drawn.
    bool locate(const std::string& in, const IdPath& path, ImRect& rect) {
        ImGuiContext& g = *GImGui;
        ImGuiWindow* w = gui_window(in);
        if (!w) return false;
        g.NavWindow = w;
        g.NavId = gui_item(in, path);
        g.NavLayer = ImGuiNavLayer_Main;
        g.NavCursorVisible = false;
        frames(1);
        if (!g.NavIdIsAlive || g.NavId != gui_item(in, path) || !g.NavWindow) return false;
        rect = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[g.NavLayer]);
        return true;
    }
    // As locate, with the item scrolled into sight first when its window
    // holds it out of sight.
    bool locate_in_sight(const std::string& in, const IdPath& path, ImRect& rect) {
        if (!locate(in, path, rect)) return false;
        ImGuiWindow* holder = GImGui->NavWindow;
        if (holder->InnerClipRect.Contains(rect)) return true;
        ImGui::ScrollToRectEx(holder, rect, ImGuiScrollFlags_KeepVisibleCenterY);
        frames(2);
        return locate(in, path, rect);
    }
    void mouse_to(float x, float y) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
    }
    // The mouse over (x, y) and the wheel turned there by notches (up for
    // more than 0); the frames that take it are the caller's.
    void wheel_at(float x, float y, float notches) {
        mouse_to(x, y);
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.y = notches;
        e.wheel.mouse_x = x;
        e.wheel.mouse_y = y;
        e.wheel.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
    }
    void mouse_button(bool down) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.down = down;
        e.button.clicks = 1;
        const ImVec2 at = ImGui::GetIO().MousePos;
        e.button.x = at.x;
        e.button.y = at.y;
        e.button.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
    }
    // A mouse click at a point of the item (0..1 across), as a player gives
    // it: a disabled item takes none. An item its window has scrolled out of
    // sight is scrolled to first, as a player would. False when the item was
    // not drawn.
    bool click(const std::string& in, const IdPath& path, float across = 0.5f) {
        ImRect rect;
        if (!locate_in_sight(in, path, rect)) return false;
        mouse_to(rect.Min.x + across * rect.GetWidth(), rect.GetCenter().y);
        frames(1);
        mouse_button(true);
        frames(1);
        mouse_button(false);
        frames(1);
        mouse_to(1, 1);  // off the item, so its tooltip goes
        frames(2);
        return true;
    }
    // What a frame draws with the mouse resting on the item (its tooltip).
    std::string hover_text(const std::string& in, const IdPath& path) {
        ImRect rect;
        if (!locate(in, path, rect)) {
            ADD_FAILURE() << "the item to hover over was not drawn in " << in;
            return "(not drawn)";
        }
        mouse_to(rect.GetCenter().x, rect.GetCenter().y);
        frames(3);
        const std::string text = frame_text();
        mouse_to(1, 1);
        frames(2);
        return text;
    }
    // Opens a field or a slider for typing, as Enter or the gamepad's input
    // button opens it: with its text selected.
    void start_typing(const std::string& in, const IdPath& path) {
        const ImGuiID id = gui_item(in, path);
        ASSERT_NE(id, 0u) << "no such window";
        ImGui::ActivateItemByID(id);
        GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        frames(1);
        ASSERT_EQ(GImGui->ActiveId, id) << "the field did not become active";
    }
    // Typing into a field or a slider, then Enter.
    void type_into(const std::string& in, const IdPath& path, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(start_typing(in, path));
        text_input(text);
        tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
        frames(2);
    }
    void text_input(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.text = text.c_str();
        e.text.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
        frames(1);
    }

    // The keyboard: one key press at a time, as the GUI takes a key's press
    // and release in separate frames.
    void press_key(SDL_Keycode k, SDL_Scancode sc) {
        tap(k, sc);
        frames(2);
    }
    // A key pressed with Ctrl held, as the page keys are.
    void press_ctrl_key(SDL_Keycode k, SDL_Scancode sc) {
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
        frames(1);
        key(k, sc, true, SDL_KMOD_LCTRL);
        frames(1);
        key(k, sc, false, SDL_KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
        frames(2);
    }
    // Where the keys stand: the cursor's item and how far each pane that
    // holds it is scrolled. A key towards an item too far on steps the pane
    // over the lines between (a long path) and leaves the cursor where it
    // was: a walk to a page's end goes on while either changes.
    struct Standing {
        ImGuiID item = 0;
        std::vector<float> scrolls;
        bool operator==(const Standing&) const = default;
    };
    static Standing standing() {
        Standing s{GImGui->NavId, {}};
        for (const ImGuiWindow* w = GImGui->NavWindow; w; w = w->ParentWindow) s.scrolls.push_back(w->Scroll.y);
        return s;
    }
    // Presses until one changes nothing, or most presses; how many changed something.
    template <class Press>
    int press_till_still(Press press, int most = 80) {
        int changed = 0;
        for (Standing last = standing(); changed < most; ++changed) {
            press();
            const Standing now = standing();
            if (now == last) break;
            last = now;
        }
        return changed;
    }
    bool key_nav_to(ImGuiID id, SDL_Keycode k, SDL_Scancode sc, int most = 40) {
        for (int i = 0; i < most && GImGui->NavId != id; ++i) press_key(k, sc);
        return GImGui->NavId == id;
    }
    // Whether the cursor is shown on an item of the page.
    static bool cursor_on_page() {
        const ImGuiContext& g = *GImGui;
        return g.NavCursorVisible && g.NavId != 0 && g.NavIdIsAlive && g.NavWindow &&
               g.NavWindow->RootWindowForNav == gui_window("page");
    }
    // The first arrow press shows the cursor, resting on the page shown,
    // on its first item.
    void key_enter_page() {
        press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
        ASSERT_TRUE(cursor_on_page());
    }
    // From the page out to the page list, as the keys go there: Escape to the
    // window's two panes, Left to the list's, Enter into it.
    void key_to_list() {
        press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        press_key(SDLK_LEFT, SDL_SCANCODE_LEFT);
        ASSERT_EQ(GImGui->NavId, gui_window("nav")->ChildId);
        press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
    }

    // A virtual gamepad whose events reach the App through SDL's queue.
    void attach_pad() {
        pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        pump(3);
    }
    void pump(int n = 1) {
        for (int i = 0; i < n; ++i) {
            SDL_UpdateJoysticks();
            SDL_PumpEvents();
            SDL_Event e;
            while (SDL_PollEvent(&e)) app->handle_event(e);
            app->frame();
        }
    }
    void button(SDL_GamepadButton b, bool down) {
        pad->button(b, down);
        pump(2);
    }
    void press(SDL_GamepadButton b) {
        button(b, true);
        button(b, false);
    }
    void axis(SDL_GamepadAxis a, Sint16 value) {
        pad->axis(a, value);
        pump(2);
    }
    bool nav_gamepad_on() const { return ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad; }
    // Moves the gamepad's navigation with one direction until the item has it.
    bool pad_nav_to(ImGuiID id, SDL_GamepadButton direction, int most = 40) {
        for (int i = 0; i < most && GImGui->NavId != id; ++i) press(direction);
        return GImGui->NavId == id;
    }
    // The first d-pad press shows the cursor on the page's first item.
    void pad_enter_page() {
        press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
        ASSERT_TRUE(cursor_on_page());
    }
    // From the page out to the page list: East, left, South.
    void pad_to_list() {
        press(SDL_GAMEPAD_BUTTON_EAST);
        press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
        ASSERT_EQ(GImGui->NavId, gui_window("nav")->ChildId);
        press(SDL_GAMEPAD_BUTTON_SOUTH);
        ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
    }

    // One move by the keyboard alone or by the gamepad alone, the same way.
    enum Move { move_up, move_down, move_left, move_right, move_enter, move_back };
    void step(bool pad_alone, Move m) {
        static const SDL_GamepadButton buttons[] = {SDL_GAMEPAD_BUTTON_DPAD_UP,    SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                    SDL_GAMEPAD_BUTTON_DPAD_LEFT,  SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
                                                    SDL_GAMEPAD_BUTTON_SOUTH,      SDL_GAMEPAD_BUTTON_EAST};
        static const SDL_Keycode keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_ESCAPE};
        static const SDL_Scancode codes[] = {SDL_SCANCODE_UP,    SDL_SCANCODE_DOWN,   SDL_SCANCODE_LEFT,
                                             SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE};
        if (pad_alone) {
            press(buttons[m]);
        } else {
            press_key(keys[m], codes[m]);
        }
    }
    // Moves one way until the item has the cursor.
    bool step_to(bool pad_alone, ImGuiID id, Move m, int most = 40) {
        for (int i = 0; i < most && GImGui->NavId != id; ++i) step(pad_alone, m);
        return GImGui->NavId == id;
    }

    // A member of settings.json as it was last written, or "(absent)".
    std::string saved_at(std::initializer_list<const char*> keys) {
        if (!exists(dir / "settings.json")) return "(absent)";
        std::string error;
        const std::string file = read_text(dir / "settings.json");
        const Json doc = json_parse(file, &error);
        EXPECT_EQ(error, "") << file;
        const Json* at = &doc;
        for (const char* key : keys) {
            at = at->is_object() ? at->find(key) : nullptr;
            if (!at) return "(absent)";
        }
        std::string text = at->dump();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // The next frame, as a picture.
    Picture picture() {
        const std::string path = shots / "frame.png";
        app->frame(path);
        Picture p;
        EXPECT_TRUE(decode_png(path, p.w, p.h, p.px)) << path;
        return p;
    }

    TempDir dir, shots;
    std::unique_ptr<VirtualPad> pad;
};

}  // namespace ferrolin::test
