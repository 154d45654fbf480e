// The real window on the offscreen driver, and an App built on it.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/window.h"
#include "test_util.h"

namespace ferrolin::test {

// A text without its spaces and line breaks, as wrapping leaves it whichever
// width it had.
inline std::string squeezed(const std::string& text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\n') s += c;
    return s;
}

// Whether the text holds the part, which the GUI may have wrapped over several
// lines: both are compared without their spaces and line breaks.
inline bool holds_wrapped(const std::string& text, const std::string& part) {
    return squeezed(text).find(squeezed(part)) != std::string::npos;
}

// Whether the lines a pane shows hold the message as far as the pane holds
// it: whole, or from its start on to the pane's last line, taking half the
// pane at least (a pane scrolled to the message, not one that merely ends
// where it begins). The pane's edge may cut its last line, of which only the
// glyphs short enough are read: it may be left out.
inline bool holds_as_far_as_it_goes(const std::vector<std::string>& lines, const std::string& message,
                                    bool last_whole = false) {
    if (!last_whole && lines.size() > 1 &&
        holds_as_far_as_it_goes({lines.begin(), lines.end() - 1}, message, true))
        return true;
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    if (holds_wrapped(all, message)) return true;
    const std::string whole = squeezed(message);
    for (size_t first = 0; first < lines.size(); ++first) {
        std::string rest;
        for (size_t i = first; i < lines.size(); ++i) rest += lines[i];
        rest = squeezed(rest);
        // The line it starts on may begin with what the pane shows before it.
        for (size_t from = 0; from < rest.size() && from < squeezed(lines[first]).size(); ++from)
            if (rest.size() - from >= std::min<size_t>(whole.size(), 20) &&
                whole.compare(0, rest.size() - from, rest, from) == 0)
                return 2 * (lines.size() - first) >= lines.size();
    }
    return false;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(create_window(window, renderer, error)) << error;
        // Everything a frame draws, as text, for the frames that ask for it.
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
            if (static_cast<WindowTest*>(h->UserData)->logging) ImGui::LogToBuffer();
        };
        hook.UserData = this;
        hooks[0] = ImGui::AddContextHook(GImGui, &hook);
        hook.Type = ImGuiContextHookType_EndFramePre;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
            auto* self = static_cast<WindowTest*>(h->UserData);
            if (!self->logging) return;
            self->logged = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        };
        hooks[1] = ImGui::AddContextHook(GImGui, &hook);
        // The GUI's clock steps a sixtieth of a second a frame, however long
        // the frame took: the navigation repeats a held button after a delay
        // in its own time, so an input held for two frames would otherwise
        // move twice when a busy machine makes a frame slow.
        hook.Type = ImGuiContextHookType_NewFramePre;
        hook.Callback = [](ImGuiContext* context, ImGuiContextHook*) { context->IO.DeltaTime = 1.0f / 60.0f; };
        hooks[2] = ImGui::AddContextHook(GImGui, &hook);
    }
    void TearDown() override {
        app.reset();
        if (GImGui)
            for (ImGuiID hook : hooks) ImGui::RemoveContextHook(GImGui, hook);
        destroy_window(window, renderer);
    }
    App& start(const SettingsDir& dir, const AppOptions& options = {}) {
        app.reset();
        app = std::make_unique<App>(window, renderer, dir, options);
        return *app;
    }
    App& start_in(const TempDir& folder, const AppOptions& options = {}) {
        return start(SettingsDir{folder.path(), 0, ""}, options);
    }
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) app->frame();
    }
    void key(SDL_Keycode k, SDL_Scancode s, bool down, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.key = k;
        e.key.scancode = s;
        e.key.down = down;
        e.key.mod = mod;
        e.key.repeat = repeat;
        e.key.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
    }
    void tap(SDL_Keycode k, SDL_Scancode s) {
        key(k, s, true);
        key(k, s, false);
    }
    // Everything the GUI drew in one frame, as text.
    std::string frame_text() {
        logged.clear();  // a frame that builds no GUI draws nothing
        logging = true;
        app->frame();
        logging = false;
        return logged;
    }
    // Whether the next frame draws this text.
    bool shows(const std::string& text) { return frame_text().find(text) != std::string::npos; }
    // The same for a text drawn wrapped, perhaps over several lines.
    bool shows_wrapped(const std::string& text) { return holds_wrapped(frame_text(), text); }
    // A file dropped on the window.
    void drop(const std::string& name) {
        SDL_Event e{};
        e.type = SDL_EVENT_DROP_FILE;
        e.drop.data = name.c_str();
        e.drop.windowID = SDL_GetWindowID(window);
        app->handle_event(e);
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<App> app;
    ImGuiID hooks[3] = {};
    bool logging = false;
    std::string logged;
};

}  // namespace ferrolin::test
