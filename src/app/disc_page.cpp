// The Disc page: choosing the disc dump, the check's outcome and the file dialog.
#include <imgui.h>

#include <cstdio>

#include "app/app.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"

namespace ferrolin {

namespace {

const SDL_DialogFileFilter kDiscFilters[] = {
    {"Disc image (.cue, .bin)", "cue;bin"},
    {"All files", "*"},
};

// Where neither a desktop portal nor zenity can be used, SDL names its hint
// and its drivers, which tells a player nothing; SDL 3.2 says "File dialog
// driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER are
// ...)", or "SDL not built with dialog support" for a build without any.
std::string dialog_error_text(const std::string& sdl_error) {
    if (SDL_strcasestr(sdl_error.c_str(), "dialog driver unsupported") ||
        SDL_strcasestr(sdl_error.c_str(), "not built with dialog support"))
        return "no file dialog program was found (install zenity)";
    // The sentence goes on after it.
    std::string text = sdl_error;
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

const char* const kNoDiscRecord =
    "This launcher was built without the disc's record, so it cannot accept a disc (see Building for players in "
    "the README).";

}  // namespace

// The callback owns one reference to the shared state, so a late answer
// finds it alive even when the App is gone.
void SDLCALL on_file_dialog_result(void* userdata, const char* const* files, int) {
    auto* shared = static_cast<std::shared_ptr<FileDialogState>*>(userdata);
    {
        FileDialogState& state = **shared;
        std::lock_guard<std::mutex> lock(state.dialog_mutex);
        state.dialog_done = true;
        if (!files) {
            state.dialog_error = SDL_GetError();
        } else if (files[0]) {
            state.dialog_path = files[0];
        }
    }
    delete shared;
}

void App::choose_disc(const std::string& text) {
    std::string path = text;
    while (!path.empty() && std::string(" \t\r\n").find(path.back()) != std::string::npos) path.pop_back();
    size_t lead = path.find_first_not_of(" \t");
    path.erase(0, lead == std::string::npos ? path.size() : lead);
    if (path.size() > 1 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front())
        path = path.substr(1, path.size() - 2);
    if (path.empty()) return;
    if (!path_is_absolute(path)) {
        if (char* cwd = SDL_GetCurrentDirectory()) {
            path = path_join(cwd, path);
            SDL_free(cwd);
        }
    }
    SDL_strlcpy(path_field, path.c_str(), sizeof path_field);
    disc_message.clear();
    std::string bin, error;
    if (!cue_bin_path(path, bin, error)) {
        disc_message = error;
        disc_message_ok = false;
        return;
    }
    if (!is_file(bin)) {
        // A folder (or anything else that is there) is not missing.
        disc_message = (is_dir(bin) || is_special_file(bin) ? "Not a .cue or .bin file: " : "Not found: ") + bin;
        disc_message_ok = false;
        return;
    }
    if (!has_disc_record()) {
        disc_message = kNoDiscRecord;
        disc_message_ok = false;
        return;
    }
    start_disc_check(path);
}

void App::start_disc_check(const std::string& path) {
    disc_check.start(path);
    // A check whose thread could not be made has failed already; no poll
    // will see it end, so its error is shown here.
    if (disc_check.state == 3) {
        disc_message = disc_check.error_text();
        disc_message_ok = false;
    }
}

void App::poll_disc_check() {
    const int32_t before = disc_check.state;
    const int32_t after = disc_check.poll();
    if (before != 1 || after == 1) return;
    Settings& s = settings->settings;
    const bool stored = !s.disc.path.empty() && settings_relative_path(*settings, s.disc.path) == disc_check.path;
    if (after == 2) {
        if (settings_relative_path(*settings, s.disc.path) != disc_check.path) s.disc.path = disc_check.path;
        s.disc.sha1 = disc_check.sha1_text();
        s.launcher.last_dir = path_dir(disc_check.path);
        screens.dirty = true;
        const char* label = known_disc_label(s.disc.sha1);
        disc_message = std::string("This is ") + (label ? label : "the disc") + ".";
        disc_message_ok = true;
    } else if (after == 3) {
        disc_message = disc_check.error_text();
        disc_message_ok = false;
        // A failed check of the stored disc withdraws its checked state.
        if (stored && !s.disc.sha1.empty()) {
            s.disc.sha1.clear();
            screens.dirty = true;
        }
    } else if (after == 4) {
        disc_message = "Check cancelled.";
        disc_message_ok = false;
    }
}

void App::open_file_dialog() {
    const Settings& s = settings->settings;
    std::string folder = s.launcher.last_dir;
    if (folder.empty() && !s.disc.path.empty()) folder = path_dir(settings_relative_path(*settings, s.disc.path));
    {
        std::lock_guard<std::mutex> lock(dialog->dialog_mutex);
        dialog->dialog_path.clear();
        dialog->dialog_open = true;
        dialog->dialog_done = false;
        dialog->dialog_error.clear();
    }
    // Not under the lock: without a portal SDL answers at once, on this thread.
    SDL_ShowOpenFileDialog(on_file_dialog_result, new std::shared_ptr<FileDialogState>(dialog), window, kDiscFilters,
                           2, folder.empty() ? nullptr : folder.c_str(), false);
}

void App::take_dialog_answer() {
    std::lock_guard<std::mutex> lock(dialog->dialog_mutex);
    if (!dialog->dialog_done) return;
    dialog->dialog_open = false;
    dialog->dialog_done = false;
    if (!dialog->dialog_error.empty()) {
        disc_message = "The file dialog is not available: " + dialog_error_text(dialog->dialog_error) +
                       ". Drag the .cue or .bin onto this window, or type its path above.";
        disc_message_ok = false;
    } else if (!dialog->dialog_path.empty()) {
        // Still under the dialog's lock: starting the check takes the check's
        // own lock after it, the one order the two are ever taken in.
        choose_disc(dialog->dialog_path);
    }
}

void App::draw_disc_page() {
    const DiscStatus state = disc_status();
    const Settings& s = settings->settings;
    const std::string stored = s.disc.path.empty() ? "" : settings_relative_path(*settings, s.disc.path);
    const ImVec4 red = rgb_color(kColorError, 1.0f);

    wrapped_text("Your own dump of the USA disc: a .cue whose first FILE line names the .bin, or the .bin itself. "
                 "Nothing is unpacked or copied.");
    ImGui::Spacing();
    if (begin_info_table("disc")) {
        info_path_row("Disc", s.disc.path.empty() ? "not chosen yet" : stored);
        info_row("Status", disc_status_text(state), state <= 2 ? &red : nullptr);
        ImGui::EndTable();
    }
    if (!has_disc_record() && disc_message != kNoDiscRecord) {
        ImGui::Spacing();
        wrapped_text(kNoDiscRecord, &red);
    }
    ImGui::Spacing();
    if (disc_check.state == 1) {
        wrapped_text_disabled("Checking " + disc_check.path);
        const float fraction = disc_check.progress();
        char overlay[64];
        std::snprintf(overlay, sizeof overlay, "SHA-1 %.0f%%", fraction * 100.0);
        ImGui::ProgressBar(fraction, ImVec2(-1, 0), overlay);
        if (ImGui::Button("Cancel")) disc_check.cancel_check();
        return;
    }
    bool open;
    {
        std::lock_guard<std::mutex> lock(dialog->dialog_mutex);
        open = dialog->dialog_open;
    }
    const float items_top = ImGui::GetCursorScreenPos().y;
    ImGui::BeginDisabled(open);
    if (ImGui::Button("Choose a file...")) open_file_dialog();
    ImGui::EndDisabled();
    if (state == 2 || (state == 4 && !s.disc.path.empty())) {
        ImGui::SameLine();
        if (ImGui::Button(state == 2 ? "Check" : "Check again")) choose_disc(stored);
    }
    ImGui::Spacing();
    // The narrowest window at scale 1.5 cannot hold it on one line.
    wrapped_text_disabled("Or drag the .cue (or the .bin) onto this window, or type its path:");
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("Use this path").x -
                            2 * style.FramePadding.x - style.ItemSpacing.x);
    bool enter = ImGui::InputTextWithHint("##path", "/path/to/Quillmoor.cue", path_field, sizeof path_field,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if (ImGui::Button("Use this path") || enter) choose_disc(path_field);
    if (!disc_message.empty()) {
        const float message_top = ImGui::GetCursorScreenPos().y;
        ImGui::Spacing();
        const ImVec4 colour = disc_message_ok ? rgb_color(kColorSuccess, 1.0f) : red;
        wrapped_text(disc_message, &colour);
        // The path's buttons and field wrote it.
        message_under_items(items_top, message_top);
    }
}

}  // namespace ferrolin
