// The Play page: what the game will get, the Play button, and the last run.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/drawn_items.h"
#include "app/game.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"

#ifndef WQX_BUILD_REVISION
#define WQX_BUILD_REVISION "unknown"
#endif

namespace ferrolin {

namespace {

// The scroll of the current pane that shows the lines from top to bottom
// (screen y's of this frame), as much of them from their top as the view
// holds. from_top: with the pane's top when they fit there with it, else
// with their bottom at the view's foot; else moved as little as it must.
float scroll_showing(float top, float bottom, bool from_top) {
    const ImGuiWindow* pane = ImGui::GetCurrentWindow();
    const float margin = ImGui::GetStyle().ItemSpacing.y;
    // Where they and the view stand with the pane at its top.
    const float view_top = pane->InnerClipRect.Min.y, height = pane->InnerClipRect.GetHeight();
    top += pane->Scroll.y;
    bottom = std::min(bottom + pane->Scroll.y, top + height - 2 * margin);
    float scroll = pane->Scroll.y;
    if (from_top)
        scroll = bottom + margin <= view_top + height ? 0.0f : bottom + margin - (view_top + height);
    else if (top - margin < view_top + scroll)
        scroll = top - margin - view_top;
    else if (bottom + margin > view_top + scroll + height)
        scroll = bottom + margin - (view_top + height);
    return std::max(scroll, 0.0f);
}

}  // namespace

void App::leave_run_message(const std::string& message) {
    run_message = message;
    // The footer may grow with it (a save error) in the next frame.
    run_message_frames = 3;
}

void App::play() {
    // The update ends by relaunching the launcher, which must not leave a game behind.
    if (update_under_way()) {
        std::fprintf(stderr, "launcher: the game is not started while an update is under way\n");
        return;
    }
    run_message.clear();
    run_lines.clear();
    if (game.process) return;
    if (game_path.empty()) {
        leave_run_message("The game was not found.");
        return;
    }
    screens.dirty = true;
    save_settings_now(screens);
    if (!screens.save_error.empty()) {
        leave_run_message(not_saved_text(screens.save_error));
        return;
    }
    ProbeResult probe = probe_game(game_path, settings->path);
    if (probe.kind != 0) {
        leave_run_message(probe_message(probe));
        return;
    }
    const std::vector<std::string> args = game_arguments(game_path, *settings);
    const std::string log = prepare_run_log(settings_dir.path);
    std::string error;
    if (!game.start(args, settings_dir.path, &error, echo_game_output, log)) {
        leave_run_message(error);
        return;
    }
    crash_path.clear();
    crash_text.clear();
    run_command = game.command;
    std::fprintf(stderr, "launcher: started %s\n", run_command.c_str());
    SDL_HideWindow(window);
}

void App::poll_game() {
    if (!game.process || game.poll() != 0) return;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Enter or the gamepad's South reaches the page again without a mouse.
    focus_page(true);
    const std::string how = game_exit_text(game.exit_code);
    std::fprintf(stderr, "launcher: the game %s\n", how.c_str());
    game_version = game.version;
    if (game.exit_code == 0) return;
    run_message = "The game " + how + ".";
    const size_t keep = std::min<size_t>(40, game.lines.size());
    run_lines.assign(game.lines.end() - static_cast<std::ptrdiff_t>(keep), game.lines.end());
    run_lines_new = true;
    crash_path = game.crash_report;
    crash_text.clear();
    if (!crash_path.empty()) {
        crash_text = read_crash_report(crash_path);
        std::fprintf(stderr, "launcher: crash report: %s\n", crash_path.c_str());
    }
    page = Play;
}

std::string App::report_text() const {
    std::string r = std::string("wqx-launcher " WQX_VERSION " (") + WQX_BUILD_REVISION + ") on " + SDL_GetPlatform() + "\n";
    r += "game: " + game_path + (game_version.empty() ? "" : " (version " + game_version + ")") + "\n";
    r += "command: " + run_command + "\n";
    r += "result: " + run_message + "\n";
    if (!crash_path.empty()) {
        r += "\n--- crash report: " + crash_path + " ---\n" + crash_text;
        if (!crash_text.empty() && crash_text.back() != '\n') r += "\n";
    }
    r += "\n--- the last lines of the game's output ---\n";
    for (const std::string& line : run_lines) r += line + "\n";
    if (!game.log_path.empty()) r += "(the whole output: " + game.log_path + ")\n";
    return r;
}

void App::draw_play_page() {
    const DiscStatus state = disc_status();
    const Settings& s = settings->settings;
    const ImVec4 red = rgb_color(kColorError, 1.0f);

    ImGui::TextWrapped(
        "Quillmoor (USA, TKRV-40917) on the PC port: the game program wqx, built from the port's own source, "
        "played from your disc.");
    ImGui::Spacing();
    if (begin_info_table("play")) {
        if (s.disc.path.empty()) {
            info_row("Disc", "not chosen yet");
        } else {
            info_path_row("Disc", settings_relative_path(*settings, s.disc.path));
            info_row("Status", disc_status_text(state), state == 4 ? nullptr : &red);
        }
        info_path_row("Memory card 1",
                      s.memcard1.inserted ? settings_relative_path(*settings, s.memcard1.file) : "none");
        info_path_row("Memory card 2",
                      s.memcard2.inserted ? settings_relative_path(*settings, s.memcard2.file) : "none");
        info_path_row("Game", game_path.empty() ? "not found" : game_path, game_path.empty() ? &red : nullptr);
        ImGui::EndTable();
    }
    ImGui::Spacing();

    const bool running = game.process != nullptr;
    const bool updating = update_under_way();
    const bool enabled = state == 4 && !game_path.empty() && !running && !updating && settings->state != 3 &&
                         !settings_dir.path.empty();
    ImGui::PushStyleColor(ImGuiCol_Button, rgb_color(kColorAccent, enabled ? 0.85f : 0.35f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb_color(kColorAccent, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(kColorPlayText, 1.0f));
    ImGui::BeginDisabled(!enabled);
    const float scale = ImGui::GetStyle().FontScaleDpi;
    const float play_top = ImGui::GetCursorScreenPos().y;
    if (ImGui::Button("Play", ImVec2(200 * scale, 1.6f * ImGui::GetFrameHeight()))) play();
    ImGui::EndDisabled();
    ImGui::PopStyleColor(3);

    // Entering the page brings a greyed Play into sight with why, and with
    // the last attempt's message where the view holds them: the page's first
    // frames lay it out, so it is looked at until it shows.
    if (page_top) why_not_play_frames = enabled ? 0 : 8;
    // Where the sentence that says why ends.
    float why_end = 0.0f;
    if (!enabled) {
        const auto said = [] { return ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y; };
        if (running) {
            wrapped_text_disabled("The game is running.");
        } else if (updating) {
            wrapped_text_disabled("An update of the launcher is under way: Play waits until it is done.");
        } else if (state != 4) {
            wrapped_text_disabled("Choose and check the disc first (the Disc screen).");
        } else if (!game_path.empty() && !settings_dir.path.empty()) {
            wrapped_text_disabled("The settings file is from a newer launcher: this one does not start the game.");
        } else if (!game_path.empty()) {
            wrapped_text_disabled("There is no settings directory (the status bar says why).");
        } else {
            ImGui::TextWrapped(
                "The game's executable (%s) was not found. Put it beside the launcher, or start the launcher with "
                "--game PATH (or $%s). Looked at:",
                "wqx", "WQX_GAME");
            // The places looked at follow as far as the view holds them.
            why_end = said();
            for (const std::string& place : game_places) {
                ImGui::Bullet();
                wrapped_path("", place);
            }
        }
        if (why_end == 0.0f) why_end = said();
    }
    const float message_end = draw_last_run(play_top);
    if (!enabled && why_not_play_frames > 0) {
        ImGuiWindow* pane = ImGui::GetCurrentWindow();
        // As far down as the view holds from Play: the message's first line
        // when it fits, else why and the places after it.
        const float scroll = scroll_showing(play_top, std::max(why_end, message_end), true);
        // The frame that enters the page still stands where the page before left it.
        if (!page_top && std::fabs(pane->Scroll.y - std::min(scroll, pane->ScrollMax.y)) <= 0.5f) {
            why_not_play_frames = 0;
        } else {
            ImGui::SetScrollY(scroll);
            --why_not_play_frames;
        }
    }
}

float App::draw_last_run(float play_top) {
    if (run_message.empty()) return 0.0f;
    const float message_top = ImGui::GetCursorScreenPos().y;
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    const ImVec4 red = rgb_color(kColorError, 1.0f);
    const float first_line_end = ImGui::GetCursorScreenPos().y + ImGui::GetTextLineHeight();
    wrapped_text(run_message, &red);
    message_under_items(play_top, message_top);
    // A message Play's press just wrote comes into sight with it, as the
    // keyboard's cursor on Play brings it; a click leaves no cursor shown.
    const ImGuiContext& g = *GImGui;
    if (run_message_frames > 0) {
        --run_message_frames;
        if (!(g.NavCursorVisible && g.NavId == ImGui::GetID("Play")))
            ImGui::SetScrollY(scroll_showing(
                play_top, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y, false));
    }
    // Play names what its last press ended with: the cursor on it shows the
    // message's first line, and the buttons for its lines, with it.
    if (run_lines.empty()) {
        name_cursor_block(play_top, first_line_end);
        return first_line_end;
    }
    if (!crash_path.empty()) {
        wrapped_path("Crash report: ", crash_path);
        wrapped_text_disabled("Its last lines (Copy takes the report too):");
    } else {
        wrapped_text_disabled("Its last lines:");
    }
    ImGui::SameLine();
    wrap_if_needed(button_width("Copy"), 0.0f);
    if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(report_text().c_str());
    if (!crash_path.empty()) {
        ImGui::SameLine();
        wrap_if_needed(button_width("Open folder"), 0.0f);
        if (ImGui::SmallButton("Open folder")) {
            const std::string folder = path_dir(crash_path);
            open_place(folder, SDL_OpenURL(path_to_url(folder).c_str()));
        }
    }
    name_cursor_block(play_top, first_line_end);
    // The style draws no child borders; the output wants its frame. Its lines
    // wrap inside it, breaking a word wider than the box, so none is cut.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    // It takes the room left under it with the page at its top; else, when
    // that is short of a few lines, the room the view has under Play's block
    // seen from Play, so that Play, the message and the box's end show
    // together; else those few lines. Neither follows the page's scroll,
    // which would change the page's own height as it scrolls.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float least = 8 * ImGui::GetTextLineHeightWithSpacing() + 2 * style.WindowPadding.y;
    const float at_top = ImGui::GetContentRegionAvail().y - ImGui::GetScrollY();
    const float under_play = ImGui::GetCurrentWindow()->InnerClipRect.GetHeight() -
                             (ImGui::GetCursorScreenPos().y - play_top) - 2 * style.ItemSpacing.y;
    const float height = at_top >= least ? at_top : under_play >= least ? under_play : least;
    const bool open = ImGui::BeginChild("log", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::PopStyleVar();
    if (open) {
        ImGui::PushTextWrapPos(0.0f);
        for (const std::string& line : run_lines) ImGui::TextUnformatted(line.c_str());
        ImGui::PopTextWrapPos();
        // From the last line, also when the box was out of sight at first.
        if (ImGui::IsWindowAppearing() || run_lines_new) ImGui::SetScrollHereY(1.0f);
        run_lines_new = false;
    }
    ImGui::EndChild();
    // Out of sight since it was made, the GUI takes it for a box without
    // lines: the keys may still land on it, which brings it into sight.
    count_last_item_as_drawn();
    // Play names the box too, where the view holds them together.
    name_cursor_block(play_top, first_line_end);
    return first_line_end;
}

}  // namespace ferrolin
