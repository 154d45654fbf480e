// The App's update side: the release check's outcome, the "Update available"
// prompt, Update now from the download to the relaunch, and the System page's
// Updates section.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "app/app.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"
#include "update/apply.h"
#include "update/update_journal.h"
#include "update/verify.h"
#include "update/version.h"

namespace ferrolin {

namespace {

constexpr char kPromptTitle[] = "Update available";
constexpr char kGameTitle[] = "Quillmoor";
constexpr double kMegabyte = 1048576.0;

// Puts the keyboard and gamepad cursor, shown, on the item just drawn, in
// place of the first item the window would choose for itself: the GUI only
// activates a visible cursor's item, so Enter and South then press this one.
void focus_last_item() {
    take_cursor();
    ImGui::SetNavCursorVisible(true);
}

}  // namespace

void App::refresh_update_plan() {
    if (settings_dir.path.empty()) {
        update_plan = UpdatePlan();
        update_plan.reason = "There is no settings directory to download the release into.";
        return;
    }
    const UpdateSystem system = update_system ? update_system() : ferrolin::update_system();
    update_plan = plan_update(system, settings_dir.path);
}

void App::note_interrupted_update() {
    const UpdateSystem system = update_system ? update_system() : ferrolin::update_system();
    const std::string& base = system.base_dir;
    const JournalState state = base.empty() ? JournalState::none : journal_state(folder_staging_path(base), base);
    update_interrupted = state == JournalState::pending || state == JournalState::damaged;
}

std::string App::update_blocker() const {
    if (update_plan.kind == 0) return update_plan.reason;
    const Release& release = update_check.release;
    if (update_check.state == UpdateNewer && !release.asset_found)
        return "The release has no " + appimage_package_name(version_text(release.version)) + " package.";
    return "";
}

bool App::can_update_itself() const { return update_blocker().empty(); }

bool App::update_under_way() const {
    return update_progress == UpdateDownloading || update_progress == UpdateInstalling;
}

void App::check_for_updates() {
    if (update_under_way()) return;
    prompt_on_result = false;
    update_check.start();
}

void App::start_update() {
    if (update_under_way() || game.process || update_check.state != UpdateNewer) return;
    refresh_update_plan();
    prompt_open = true;
    const std::string blocker = update_blocker();
    if (!blocker.empty()) {
        fail_update("This build cannot update itself. " + blocker);
        return;
    }
    const Release& release = update_check.release;
    if (release.digest.empty()) {
        fail_update("GitHub gives no SHA-256 digest for " + release.asset_name +
                    ", so a download could not be verified: nothing was downloaded or changed.");
        return;
    }
    // curl would take an address that begins with "-" as one of its options.
    if (release.download_url.compare(0, 8, "https://") != 0) {
        fail_update("The release's download address is not an https address (" + release.download_url +
                    "); nothing was downloaded or changed.");
        return;
    }
    make_dirs(settings_dir.path);
    update_message.clear();
    update_progress = UpdateDownloading;
    std::fprintf(stderr, "launcher: update: downloading %s (%lld bytes) to %s\n", release.download_url.c_str(),
                 static_cast<long long>(release.size), update_plan.download.c_str());
    update_download.start(release.download_url, update_plan.download, release.size);
}

void App::poll_update_check() {
    if (update_check.state != UpdateChecking) return;
    const UpdateState state = update_check.poll();
    if (state == UpdateChecking) return;
    const std::string detail = state == UpdateCurlMissing ? " (" + update_check.error + ")" : "";
    std::fprintf(stderr, "launcher: update check (%s): %s%s\n", update_check.slug.c_str(),
                 update_check_status_text(update_check).c_str(), detail.c_str());
    // A skipped text that is no version (a word, or nothing) never stops the offer.
    Version skipped;
    const bool offered = !parse_version(settings->settings.launcher.updates.skipped, skipped) ||
                         update_check.release.version.compare(skipped) > 0;
    // The prompt offers only what the latest check found: an offer still
    // waiting for the Play page goes when a later check ends otherwise.
    if (state != UpdateNewer && update_progress == UpdateIdle) prompt_open = false;
    if (offered && prompt_on_result && state == UpdateNewer) {
        prompt_open = true;
        if (update_now && update_blocker().empty()) {
            std::fprintf(stderr, "launcher: update: Update now, answered by %s\n", "WQX_LAUNCHER_UPDATE_NOW");
            start_update();
        }
    }
    prompt_on_result = false;
}

void App::poll_update() {
    if (update_progress == UpdateDownloading) {
        if (update_download.poll() == 1) return;
        const CurlResult& result = update_download.request.result;
        if (result.kind == 3) {
            update_progress = UpdateIdle;
        } else if (result.kind != 0) {
            fail_update("The download failed (" + result.message + "); nothing was changed.");
        } else {
            std::fprintf(stderr, "launcher: update: downloaded %lld bytes\n",
                         static_cast<long long>(update_download.bytes_done()));
            // Installing blocks the frame: the prompt says so in this one first.
            update_progress = UpdateInstalling;
        }
        return;
    }
    if (update_progress != UpdateInstalling) return;
    // Installing relaunches the launcher and quits: never under a running game.
    if (game.process) return;
    const std::string& download = update_plan.download;
    const std::string digest = "sha256:" + update_check.release.digest;
    std::string error;
    if (!verify_download(download, digest, error)) {
        fail_update("The download did not pass its check (" + error + "); nothing was changed.");
        return;
    }
    std::fprintf(stderr, "launcher: update: %s matches the release's SHA-256\n", download.c_str());
    save_settings_now(screens);
    const ApplyResult result = apply_update(update_plan, download, digest, launcher_args, true);
    // Installed, the download is gone; else the failure below removes it.
    if (result.installed) update_download.let_go();
    std::fprintf(stderr, "launcher: update: %s\n", result.message.c_str());
    note_interrupted_update();
    if (result.relaunched) {
        update_progress = UpdateIdle;
        prompt_open = false;
        quit = true;
    } else if (result.installed) {
        update_progress = UpdateFinished;
        update_message = "The update is installed: " + result.message + ".";
    } else {
        fail_update("The update did not happen: " + result.message + ".");
    }
}

void App::answer_update_prompt(int answer) {
    if (update_progress == UpdateInstalling) return;
    if (update_progress == UpdateDownloading) {
        if (answer != 0) cancel_update_download();
        return;
    }
    switch (answer) {
    case 0: start_update(); return;
    case 1: open_release_page(); break;
    case 3:
        settings->settings.launcher.updates.skipped = update_check.release.tag;
        screens.dirty = true;
        break;
    default: break;
    }
    close_update_prompt();
}

void App::cancel_update_download() {
    if (update_progress != UpdateDownloading) return;
    update_download.request.cancel();
    // The poll that sees the run end removes the file.
    while (update_download.poll() == 1) SDL_Delay(5);
    std::fprintf(stderr, "launcher: update: the download was cancelled\n");
    prompt_open = false;
    update_progress = UpdateIdle;
}

void App::fail_update(const std::string& message) {
    // Only a download of this launcher's own: the file at the name may be
    // another launcher's.
    update_download.discard();
    update_progress = UpdateFinished;
    update_message = message;
    prompt_open = true;
    std::fprintf(stderr, "launcher: update: %s\n", message.c_str());
}

void App::close_update_prompt() {
    update_progress = UpdateIdle;
    update_message.clear();
    prompt_open = false;
}

void App::open_release_page() {
    const std::string address = release_page_url(update_check);
    open_place(address, open_url_logged(address));
}

void App::draw_update_prompt() {
    if (prompt_open && !prompt_shown) {
        // An offer waits while a check runs: it may end with nothing newer.
        const bool offer = update_progress == UpdateIdle;
        const bool may_open = (!offer || (page == Play && update_check.state == UpdateNewer)) && !game.process &&
                              !screens.capture.active;
        if (may_open) {
            if (!ImGui::IsPopupOpen(kPromptTitle)) ImGui::OpenPopup(kPromptTitle);
            if (update_progress == UpdateIdle) {
                const std::string blocker = update_blocker();
                const std::string note = blocker.empty() ? "" : "; no Update now: " + blocker;
                std::fprintf(stderr, "launcher: update prompt: %s %s is available (you have %s)%s\n", kGameTitle,
                             version_text(update_check.release.version).c_str(), update_check.current_version.c_str(),
                             note.c_str());
            }
        }
    }
    if (!prompt_open && !prompt_shown) return;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(kPromptTitle, nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        prompt_shown = false;
        prompt_body = -1;
        return;
    }
    prompt_shown = true;
    // Closed since the last frame (a relaunch, an answer given outside the
    // prompt): no body of the wrong state once more.
    if (prompt_open) draw_update_prompt_body();
    if (!prompt_open) {
        // Answered by a key or a button: the cursor goes back to the page, shown.
        if (GImGui->NavCursorVisible) prompt_left_cursor = true;
        ImGui::CloseCurrentPopup();
        prompt_shown = false;
        prompt_body = -1;
    }
    ImGui::EndPopup();
}

void App::draw_update_prompt_body() {
    const Release& release = update_check.release;
    const std::string blocker = update_progress == UpdateIdle ? update_blocker() : "";
    // Each new body puts the cursor on its own choice: Update now, the
    // release page when that cannot run, Cancel, or Close.
    const int32_t body = update_progress * 2 + (blocker.empty() ? 0 : 1);
    const bool new_body = body != prompt_body;
    // The GUI does not close a modal by itself: Escape and the gamepad's East
    // are the offer's Later, the download's Cancel and the message's Close.
    // A key that came with the prompt's first frame was meant for the page
    // below, and one pressed while the install held the frame must not
    // dismiss its outcome unseen; any other new body (a refusal shown at
    // once) takes it.
    const bool stale_key = new_body && (prompt_body < 0 || prompt_body == UpdateInstalling * 2);
    prompt_body = body;
    const bool escape = !stale_key && (ImGui::IsKeyPressed(ImGuiKey_Escape, false) ||
                                       ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false));

    ImGui::Text("%s %s is available (you have %s).", kGameTitle, version_text(release.version).c_str(),
                update_check.current_version.c_str());
    const float width = 34 * ImGui::GetFontSize();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    switch (update_progress) {
    case UpdateIdle: {
        if (!blocker.empty()) {
            wrapped_text("This build cannot update itself. " + blocker, nullptr, width);
            ImGui::TextDisabled("The release page has its packages and what changed.");
            ImGui::Spacing();
        } else {
            wrapped_text_disabled(
                "Update now downloads " + release.asset_name + ", checks it and restarts the launcher.", width);
            ImGui::Spacing();
            const bool update = ImGui::Button("Update now");
            if (new_body) focus_last_item();
            if (update) answer_update_prompt(0);
        }
        const bool page = ImGui::Button("Release page");
        if (new_body && !blocker.empty()) focus_last_item();
        if (page) answer_update_prompt(1);
        ImGui::SameLine();
        if (ImGui::Button("Later") || escape) answer_update_prompt(2);
        ImGui::SameLine();
        if (ImGui::Button("Skip this version")) answer_update_prompt(3);
        break;
    }
    case UpdateDownloading: {
        wrapped_text_disabled("Downloading " + release.asset_name, width);
        char overlay[64];
        std::snprintf(overlay, sizeof overlay, "%.1f of %.1f MB", update_download.bytes_done() / kMegabyte,
                      update_download.expected_size / kMegabyte);
        ImGui::ProgressBar(update_download.progress(), ImVec2(width, 0), overlay);
        const bool cancel = ImGui::Button("Cancel");
        if (new_body) focus_last_item();
        if (cancel || escape) cancel_update_download();
        break;
    }
    case UpdateInstalling: ImGui::TextDisabled("Checking the download and installing it..."); break;
    default:
        const ImVec4 red = rgb_color(kColorError, 1.0f);
        wrapped_text(update_message, &red, width);
        ImGui::TextDisabled(
            "The installed launcher is unchanged unless this says otherwise; the release page has the packages.");
        ImGui::Spacing();
        if (ImGui::Button("Release page")) answer_update_prompt(1);
        ImGui::SameLine();
        const bool close = ImGui::Button("Close");
        if (new_body) focus_last_item();
        if (close || escape) answer_update_prompt(2);
        break;
    }
    ImGui::PopTextWrapPos();
}

void App::draw_updates_section(float column) {
    Settings::Launcher::Updates& updates = settings->settings.launcher.updates;
    const bool busy = update_under_way();
    // Forget goes away once pressed: the cursor on it goes to the section's buttons.
    bool hand_on = updates_cursor_moves;
    updates_cursor_moves = false;
    section_heading("Updates");

    row_label("At start", column);
    ImGui::BeginDisabled(screens.read_only());
    if (checkbox_wrapped("Check for updates when the launcher starts", &updates.check)) screens.dirty = true;
    ImGui::EndDisabled();

    row_label("Version", column);
    ImGui::TextUnformatted(update_check.current_version.c_str());

    row_label("Last check", column);
    std::string last = update_check_status_text(update_check);
    SDL_DateTime at;
    if (update_check.checked_at != 0 && update_check.state != UpdateChecking &&
        SDL_TimeToDateTime(update_check.checked_at, &at, true)) {
        char time[32];
        std::snprintf(time, sizeof time, " (at %02d:%02d)", at.hour, at.minute);
        last += time;
    }
    ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    if (update_check.state == UpdateCurlMissing || update_check.state == UpdateFailed)
        colour = rgb_color(kColorError, 1.0f);
    else if (update_check.state == UpdateNewer)
        colour = rgb_color(kColorAccent, 1.0f);
    wrapped_text(last, &colour);

    if (!updates.skipped.empty()) {
        row_label("Skipped", column);
        wrapped_text(updates.skipped + " (not offered again; a newer release is)");
        ImGui::SameLine();
        wrap_if_needed(button_width("Forget"), column);
        ImGui::BeginDisabled(screens.read_only());
        if (ImGui::SmallButton("Forget")) {
            updates.skipped.clear();
            screens.dirty = true;
            updates_cursor_moves = cursor_on_last_item();
        }
        ImGui::EndDisabled();
    }

    const std::string blocker = update_blocker();
    if (update_check.state == UpdateNewer && !blocker.empty()) {
        row_label("Update", column);
        wrapped_text_disabled("This build cannot update itself. " + blocker);
    }

    if (update_interrupted) {
        ImGui::SetCursorPosX(column);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(rgb_color(kColorAccent, 1.0f), "%s",
                           "The last update was interrupted and could not be undone: the install may be damaged. Get "
                           "the release from its page.");
        ImGui::PopTextWrapPos();
    }

    ImGui::SetCursorPosX(column);
    if (update_check.state == UpdateNewer && blocker.empty()) {
        ImGui::BeginDisabled(busy);
        if (ImGui::Button("Update now")) start_update();
        take_cursor_if(hand_on);
        ImGui::EndDisabled();
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(busy || update_check.state == UpdateChecking);
    // A check asked for here never opens the prompt.
    if (ImGui::Button("Check now")) check_for_updates();
    take_cursor_if(hand_on);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Release page")) open_release_page();
    take_cursor_if(hand_on);
}

}  // namespace ferrolin
