#include "app/app.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/controls_page.h"
#include "app/cursor_rules.h"
#include "app/game.h"
#include "app/mods_page.h"
#include "app/option_pages.h"
#include "app/png.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"

namespace ferrolin {

const char* page_name(int32_t page) {
    static const char* const names[] = {"Play", "Disc", "Video", "Graphics", "Audio", "Controls", "Mods", "System"};
    return page >= 0 && page < 8 ? names[page] : "?";
}

std::string not_saved_text(const std::string& save_error) { return "The settings could not be saved: " + save_error; }

App::App(SDL_Window* window_, SDL_Renderer* renderer_, const SettingsDir& settings_dir_, const AppOptions& options)
    : window(window_), renderer(renderer_), settings(&screens.file), settings_dir(settings_dir_) {
    const char* base = SDL_GetBasePath();
    const std::string launcher_dir = base ? path_strip_slash(base) : "";
    game_path = find_game(options.game, launcher_dir, game_places);
    echo_game_output = options.echo_game_output;
    const std::string user_mods = settings_dir.path.empty() ? "" : mods_dir(settings_dir.path);
    const std::string game_mods = game_path.empty() ? "" : path_join(path_dir(game_path), "mods");
    reset_settings_screens(screens, settings_dir, game_mods, user_mods, !game_path.empty());
    SDL_strlcpy(path_field, settings->settings.disc.path.c_str(), sizeof path_field);
    open_url = options.open_url;
    update_check.reset(options.release_repo, options.version);
    launcher_args = options.launcher_args;
    update_system = options.update_system;
    update_now = options.update_now;
    note_interrupted_update();
    if (!update_check.slug.empty()) {
        refresh_update_plan();
        if (options.check_updates && settings->settings.launcher.updates.check) {
            update_check.start();
            prompt_on_result = true;
        }
    }
    steam.set_up(options.steam, settings, [this] { on_settings_changed(); });
    screens.system_hook = [this](float column) { draw_system_extras(column); };
    screens.opened = [this](const std::string& what, bool opened) { open_place(what, opened); };
    switch (disc_status()) {
    case 0:
    case 1: page = Disc; break;
    case 2:
        page = Disc;
        if (has_disc_record()) start_disc_check(settings_relative_path(*settings, settings->settings.disc.path));
        break;
    default: break;
    }
}

DiscStatus App::disc_status() const {
    if (disc_check.state == 1) return 3;
    const std::string& path = settings->settings.disc.path;
    if (path.empty()) return 0;
    std::string bin, error;
    if (!cue_sheets.bin_path(settings_relative_path(*settings, path), bin, error)) return 1;
    int64_t size = file_size(bin);
    if (size < 0) return 1;
    return disc_record_matches(settings->settings.disc.sha1, static_cast<uint64_t>(size)) ? 4 : 2;
}

void App::handle_event(const SDL_Event& event) {
    // What the input prompt takes goes nowhere else.
    if (feed_input_capture(screens, event)) return;
    ImGui_ImplSDL3_ProcessEvent(&event);
    if (event.type == SDL_EVENT_QUIT) quit = true;
    if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && event.window.windowID == SDL_GetWindowID(window))
        quit = true;
    note_page_key(event);
    // A file dropped while the game runs is not taken, nor while the input
    // prompt is open: leaving its page would keep the capture recording
    // with no prompt on screen.
    if (event.type == SDL_EVENT_DROP_FILE && event.drop.data && !game.process && !screens.capture.active) {
        page = Disc;
        focus_page(false);
        choose_disc(event.drop.data);
    }
}

bool App::frame(const std::string& picture_path) {
    poll_disc_check();
    poll_game();
    poll_update_check();
    poll_update();
    take_dialog_answer();
    update_input_capture(screens);
    // A hidden window (the game runs) is seen by nobody: building and drawing
    // its GUI would only take time from the game. A picture asked for is drawn.
    if (picture_path.empty() && hidden()) {
        autosave_settings(screens);
        return true;
    }
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    remember_cursor_item();
    ImGui::NewFrame();
    keep_cursor_item();
    draw();
    ImGui::Render();
    autosave_settings(screens);

    ImGuiIO& io = ImGui::GetIO();
    SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    SDL_SetRenderDrawColorFloat(renderer, bg.x, bg.y, bg.z, 1.0f);
    SDL_RenderClear(renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
    if (!picture_path.empty()) {
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        if (!shot || !save_png(shot, picture_path.c_str()))
            status = "screenshot " + picture_path + ": " + SDL_GetError();
        SDL_DestroySurface(shot);
    }
    ++frames_presented;
    return SDL_RenderPresent(renderer);
}

void App::shutdown() { save_settings_now(screens); }

void App::on_settings_changed() {
    screens.dirty = true;
    save_settings_now(screens);
}

void App::draw_system_extras(float column) {
    if (!update_check.slug.empty()) draw_updates_section(column);
    steam.draw(column);
}

std::string App::status_text() const { return status.empty() ? screens.save_error : status; }

void App::cycle_page(int step) { page = (page + step + 8) % 8; }

void App::open_place(const std::string& what, bool opened) {
    if (opened) {
        if (!open_failure.empty() && status == open_failure) status.clear();
        open_failure.clear();
        return;
    }
    // The desktop's opener is xdg-open: without it SDL's own words say nothing
    // a player can act on.
    const char* folders = SDL_getenv_unsafe("PATH");
    const std::string why = path_search("xdg-open", folders ? folders : "").empty()
                                ? "no program to open it was found (install xdg-utils)"
                                : SDL_GetError();
    open_failure = status = "cannot open " + what + ": " + why;
}

bool App::open_url_logged(const std::string& address) {
    std::fprintf(stderr, "launcher: opening %s\n", address.c_str());
    if (open_url) {
        open_url(address);
        return true;
    }
    return SDL_OpenURL(address.c_str());
}

bool App::busy() const {
    return disc_check.state == 1 || game.process != nullptr || update_check.state == UpdateChecking ||
           update_under_way();
}

bool App::hidden() const { return SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN; }

uint32_t App::wait_ms() const {
    // The game must never wait for the launcher to read its output: while
    // it keeps coming it is read again at once, and just after a burst only
    // briefly waited for, since a writer held up by the full pipe may be
    // about to go on.
    if (game.process && game.output_came) return 0;
    // The GUI takes a key's press and its release in separate frames: a burst
    // of keys (a macro, a chord tool) is taken frame after frame, not one
    // frame a wait, so a key pressed after it is not held back.
    if (!hidden() && !GImGui->InputEventsQueue.empty()) return 0;
    if (game.process && game.burst_ticks && SDL_GetTicks() - game.burst_ticks < 20) return 1;
    return busy() ? 100 : 250;
}

void App::note_page_key(const SDL_Event& event) {
    // Counted as the events come: the GUI takes a key's press and its
    // release in separate frames, so chords sent one frame apart (a macro, a
    // key remapper, a controller's chord) would otherwise fall behind.
    if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat || event.key.windowID != SDL_GetWindowID(window)) return;
    const SDL_Keymod mods = event.key.mod;
    if (!(mods & SDL_KMOD_CTRL) || (mods & (SDL_KMOD_SHIFT | SDL_KMOD_ALT | SDL_KMOD_GUI))) return;
    if (event.key.key == SDLK_PAGEDOWN) page_key_steps.push_back(+1);
    if (event.key.key == SDLK_PAGEUP) page_key_steps.push_back(-1);
}

void App::draw_page_keys() {
    // The route makes the page keys the owner of PageDown and PageUp while
    // Ctrl is held, so the navigation never also takes a chord for its own
    // PageDown or PageUp (a jump to the panel's last or first item, which
    // the next Enter would then press).
    const ImGuiID owner = ImGui::GetID("##page_keys");
    ImGui::SetShortcutRouting(ImGuiMod_Ctrl | ImGuiKey_PageDown, ImGuiInputFlags_RouteGlobal, owner);
    ImGui::SetShortcutRouting(ImGuiMod_Ctrl | ImGuiKey_PageUp, ImGuiInputFlags_RouteGlobal, owner);
    // The update prompt is modal: no page turns behind it; and typing in a
    // field never turns the page.
    if (ImGui::IsAnyItemActive() || ImGui::GetTopMostPopupModal()) {
        page_key_steps.clear();
        return;
    }
    // The backend feeds gamepad buttons every frame, also while the input
    // prompt takes their events: a shoulder held for a binding never turns pages.
    const bool pad_free = !screens.capture.active && !screens.pad_used;
    int step = 0;
    if (!page_key_steps.empty()) {
        // One step a frame; a second chord of the same frame waits for the next.
        step = page_key_steps.front();
        page_key_steps.erase(page_key_steps.begin());
    } else if (pad_free && ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false)) {
        step = +1;
    } else if (pad_free && ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false)) {
        step = -1;
    }
    if (step == 0) return;
    cycle_page(step);
    focus_page(true);
}

void App::draw() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    draw_page_keys();
    escape_to_list();
    follow_cursor();
    step_page_pane();
    step_entered_box();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The footer takes the lines its message wraps to; the panes give them up.
    const std::vector<std::vector<std::string>> messages = footer_messages(ImGui::GetContentRegionAvail().x);
    float footer = ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y;
    for (size_t i = 0; i < messages.size(); ++i)
        footer += (messages[i].size() - 1) * ImGui::GetFontSize() + (i ? ImGui::GetTextLineHeightWithSpacing() : 0.0f);
    const float scale = style.FontScaleDpi;

    ImGui::BeginChild("nav", ImVec2(190 * scale, -footer), ImGuiChildFlags_None);
    draw_sidebar();
    ImGui::EndChild();
    ImGui::SameLine();
    // A pane keeps its scroll bar's room whether or not the bar shows: a bar
    // that came and went would change the width the page wraps to, and with
    // it the height that decides the bar, from one frame to the next. The
    // Mods page scrolls in a pane of its own, which keeps that room instead:
    // the page pane has no bar, nor one for a frame after a taller page.
    if (page == Mods)
        ImGui::BeginChild("page", ImVec2(0, -footer), ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoScrollbar);
    else
        begin_scrolling_pane("page", ImVec2(0, -footer), ImGuiChildFlags_AlwaysUseWindowPadding);
    ImGui::PushFont(nullptr, style.FontSizeBase * 1.45f);
    ImGui::TextUnformatted(page_name(page));
    ImGui::PopFont();
    ImGui::Separator();
    ImGui::Spacing();
    apply_page_focus();
    switch (page) {
    case Play: draw_play_page(); break;
    case Disc: draw_disc_page(); break;
    case Video: draw_video_page(screens); break;
    case Graphics: draw_graphics_page(screens); break;
    case Audio: draw_audio_page(screens); break;
    case Controls: draw_controls_page(screens); break;
    case Mods: draw_mods_page(screens, page_top); break;
    case System: draw_system_page(screens); break;
    default: break;
    }
    keep_page_cursor();
    ImGui::EndChild();
    if (page_focus == PageFocus::pane) {
        // A page without an item, entered by Right from the list: the cursor
        // stands on its pane, where the keys scroll it.
        ImGui::FocusWindow(ImGui::GetCurrentWindow());
        page_focus = take_cursor() ? PageFocus::none : PageFocus::list;
        if (page_focus == PageFocus::none && page_focus_cursor) ImGui::SetNavCursorVisible(true);
    }

    ImGui::Spacing();
    draw_footer(messages);
    draw_update_prompt();
    ImGui::End();
}

void App::draw_sidebar() {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::Spacing();
    ImGui::PushFont(nullptr, style.FontSizeBase * 1.25f);
    ImGui::TextColored(rgb_color(kColorAccent, 1.0f), "  %s", "WQX");
    ImGui::PopFont();
    ImGui::TextDisabled("  PC port launcher");
    ImGui::Spacing();
    ImGui::Spacing();
    // Right from the list enters the page shown, as the page stands to its right.
    const bool pad = ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad;
    if (GImGui->NavWindow == ImGui::GetCurrentWindow() && GImGui->NavLayer == ImGuiNavLayer_Main &&
        (ImGui::IsKeyPressed(ImGuiKey_RightArrow, false) ||
         (pad && ImGui::IsKeyPressed(ImGuiKey_GamepadDpadRight, false)))) {
        ImGui::NavMoveRequestCancel();
        focus_page(true);
        page_focus_pane = true;
    }
    for (int32_t p = 0; p < 8; ++p) {
        std::string label = std::string("  ") + page_name(p);
        if (ImGui::Selectable(label.c_str(), page == p, 0, ImVec2(0, 1.35f * ImGui::GetFrameHeight()))) {
            page = p;
            // Chosen with Enter or South: the keys go on in the page. A
            // click leaves the cursor on the entry.
            if (GImGui->NavActivateId == ImGui::GetItemID()) focus_page(true);
        }
        // The shown page's entry stays in view when the list is too short for
        // all, also once the window's size or scale has changed.
        const ImVec2 list_size = ImGui::GetWindowSize();
        if (page == p && (list_shows_page != page || list_size.x != list_shown_w || list_size.y != list_shown_h)) {
            ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
            list_shows_page = page;
            list_shown_w = list_size.x;
            list_shown_h = list_size.y;
        }
        if (page == p && page_focus == PageFocus::list) {
            // A page without an enabled item: the cursor waits on its entry.
            ImGui::FocusWindow(ImGui::GetCurrentWindow());
            take_cursor();
            if (page_focus_cursor) ImGui::SetNavCursorVisible(true);
            page_focus = PageFocus::none;
        }
    }
}

// The status, else the save error, wrapped after its words and slashes; a
// save error the status hides follows on lines of its own.
std::vector<std::vector<std::string>> App::footer_messages(float width) const {
    std::vector<std::vector<std::string>> messages;
    const std::string& error = screens.save_error;
    // A status that merely repeats the save error reads as one.
    if (!status.empty()) messages.push_back(wrap_lines(status == error ? not_saved_text(error) : status, width));
    if (!error.empty() && error != status) messages.push_back(wrap_lines(not_saved_text(error), width));
    return messages;
}

void App::draw_footer(const std::vector<std::vector<std::string>>& messages) {
    const ImVec4 red = rgb_color(kColorError, 1.0f);
    if (!messages.empty()) {
        for (const std::vector<std::string>& lines : messages) draw_lines(lines, &red);
    } else if (!settings_dir.path.empty()) {
        draw_path_line("Settings: ", settings->path.empty() ? path_join(settings_dir.path, "settings.json")
                                                            : settings->path);
    } else {
        ImGui::TextColored(red, "No settings directory: %s", settings_dir.error.c_str());
    }
}

void App::draw_status_bar() { draw_footer(footer_messages(ImGui::GetContentRegionAvail().x)); }


}  // namespace ferrolin
