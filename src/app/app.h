// The launcher's one application object: its state, the events, the frames
// and the pages.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/disc.h"
#include "app/game.h"
#include "app/screens.h"
#include "data/settings_dir.h"
#include "steam/steam_panel.h"
#include "update/curl_request.h"
#include "update/release_check.h"
#include "update/update_plan.h"

struct ImGuiWindow;
struct ImRect;

namespace ferrolin {

enum Page : int32_t { Play = 0, Disc, Video, Graphics, Audio, Controls, Mods, System };

// The open-file dialog's answer. The dialog may answer after the App is gone,
// so the App and the pending callback share it.
struct FileDialogState {
    std::mutex dialog_mutex;
    bool dialog_open = false;
    bool dialog_done = false;
    std::string dialog_path;
    std::string dialog_error;
};

// The dialog's callback; its user data is a heap-made std::shared_ptr to the
// state, which the callback deletes, so the state lives until the answer came.
void SDLCALL on_file_dialog_result(void* userdata, const char* const* files, int filter);

const char* page_name(int32_t page);
// A save error as the player reads it: it says the change is not kept.
std::string not_saved_text(const std::string& save_error);

// Where Update now stands.
enum UpdateProgress : int32_t {
    UpdateIdle = 0,
    UpdateDownloading,
    UpdateInstalling,  // the download is complete; it is checked and installed in the next frame
    UpdateFinished,    // ended with update_message
};

class App {
public:
    App(SDL_Window* window, SDL_Renderer* renderer, const SettingsDir& settings_dir, const AppOptions& options);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void handle_event(const SDL_Event& event);
    // One whole frame, saved as a PNG picture when a path is given; returns
    // whether presenting succeeded.
    bool frame(const std::string& picture_path = {});
    void shutdown();
    void on_settings_changed();
    void draw_system_extras(float column);
    std::string status_text() const;
    void cycle_page(int step);
    void draw_status_bar();
    bool open_url_logged(const std::string& address);
    // Whether a background job runs, so the loop polls it more often.
    bool busy() const;
    // How long the loop may wait for an event before the next frame: 250 ms,
    // 100 while busy, and less while the game's output flows.
    uint32_t wait_ms() const;
    // The window is hidden while the game runs: nobody sees it.
    bool hidden() const;

    void choose_disc(const std::string& text);
    void poll_disc_check();
    void open_file_dialog();
    DiscStatus disc_status() const;

    void play();
    void poll_game();
    std::string report_text() const;

    void refresh_update_plan();
    // Whether a folder update was cut short and no start could undo it.
    void note_interrupted_update();
    // Why Update now cannot run; empty when it can.
    std::string update_blocker() const;
    bool can_update_itself() const;
    // A download or an installation runs: no game may start.
    bool update_under_way() const;
    void check_for_updates();
    void start_update();
    void poll_update_check();
    void poll_update();
    // 0 Update now, 1 Release page, 2 Later or Close, 3 Skip this version.
    void answer_update_prompt(int answer);
    void cancel_update_download();
    void fail_update(const std::string& message);
    void draw_update_prompt();
    void draw_updates_section(float column);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SettingsScreens screens;
    SettingsFile* settings = nullptr;
    SettingsDir settings_dir;
    int32_t page = Play;
    bool quit = false;
    uint64_t frames_presented = 0;  // a hidden window presents none
    std::string status;
    DiscCheck disc_check;
    std::string disc_message;
    bool disc_message_ok = false;
    char path_field[1024] = {};
    std::shared_ptr<FileDialogState> dialog = std::make_shared<FileDialogState>();
    std::string game_path;
    bool echo_game_output = true;
    std::vector<std::string> game_places;
    GameProcess game;
    std::string run_message;
    std::vector<std::string> run_lines;
    bool run_lines_new = false;  // their box is to show its end once it is drawn
    std::string crash_path;
    std::string crash_text;
    std::string run_command;
    std::string game_version;
    UpdateCheck update_check;
    bool prompt_on_result = false;  // the running check may open the prompt
    bool prompt_open = false;       // the prompt is wanted
    bool prompt_shown = false;      // its window is open now
    std::function<void(const std::string&)> open_url;
    UpdatePlan update_plan;
    // Holds its file's lock from its start until the install has run.
    CurlDownload update_download;
    UpdateProgress update_progress = UpdateIdle;
    std::string update_message;
    bool update_interrupted = false;
    std::vector<std::string> launcher_args;
    std::function<UpdateSystem()> update_system;
    bool update_now = false;
    SteamPanel steam;

private:
    // After a page change the keyboard and the gamepad go on from the new
    // page's first item, or from its entry in the list when it has none
    // (from its pane when Right in the list entered it).
    enum class PageFocus { none, page, again, check, list, pane };
    void focus_page(bool show_cursor);
    void apply_page_focus();
    // The page pane, and a pane of the page's own, go to their top.
    void show_page_top();
    void keep_page_cursor();
    void escape_to_list();
    // The keys' rules for the cursor's item and the pane that holds it (cursor_rules.cpp).
    struct AskedMove {
        int way = 0, flags = 0;
        uint32_t from = 0;  // the item the cursor stood on
    };
    // The item under the cursor and what lies around it as the last frame
    // laid them out: when they change, the item comes back into sight.
    struct CursorView {
        uint32_t window = 0, item = 0;
        float top = 0.0f, bottom = 0.0f, view_w = 0.0f, view_h = 0.0f, message_bottom = 0.0f;
        float names_top = 0.0f, names_bottom = 0.0f;  // the lines that name it, with it
        bool operator==(const CursorView&) const = default;
    };
    void remember_cursor_item();
    void keep_cursor_item();
    void follow_cursor();
    void show_cursor_on_key();
    void follow_cursor(const AskedMove& asked, const CursorView& seen);
    void show_item(ImGuiWindow* holder, const ImRect& item, int way, bool with_message, bool step = false);
    void step_when_nothing_found(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked);
    bool keep_the_way(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked);
    bool step_towards_far_item(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked);
    void page_key_lands(ImGuiWindow* holder, const ImRect& item, int way);
    bool page_key_leaves_pane(ImGuiWindow* holder, const ImRect& item);
    void land_on(ImGuiWindow* pane, uint32_t item, uint32_t focus_scope, const ImRect& rect, float scroll);
    CursorView cursor_view_of(ImGuiWindow* holder, uint32_t item, const ImRect& rect) const;
    bool bring_back_first(ImGuiWindow* holder, const ImRect& item);
    bool press_only_shows(ImGuiWindow* holder, const ImRect& item);
    bool land_in_sight(ImGuiWindow* holder, const ImRect& item);
    bool edge_key_lands(ImGuiWindow* holder, const ImRect& item, int way);
    void keep_on_layout_change(ImGuiWindow* holder, const ImRect& item, bool handed, bool names_changed,
                               const CursorView& seen);
    void step_page_pane();
    void step_entered_box();
    void note_page_key(const SDL_Event& event);

    void draw();
    void draw_sidebar();
    std::vector<std::vector<std::string>> footer_messages(float width) const;
    void draw_footer(const std::vector<std::vector<std::string>>& messages);
    void draw_page_keys();
    void draw_play_page();
    // play_top: where the Play button, whose press writes the run's message, begins.
    // Where the message's first line ends (a screen y), 0 without one.
    float draw_last_run(float play_top);
    // A message of Play's written in this frame: shown with Play also when
    // no keyboard cursor stands on it (a click).
    void leave_run_message(const std::string& message);
    void draw_disc_page();
    void start_disc_check(const std::string& path);
    void take_dialog_answer();
    void close_update_prompt();
    void open_release_page();
    // After a button asked the desktop to open a folder or a page: a failure
    // goes to the footer ("cannot open " + what + why).
    void open_place(const std::string& what, bool opened);
    void draw_update_prompt_body();

    // At start the cursor rests on the start page, shown at the first key.
    PageFocus page_focus = PageFocus::page;
    bool page_focus_cursor = false;
    bool page_focus_pane = false;  // a page without an item takes the cursor on its pane
    int32_t shown_page = -1;
    int32_t list_shows_page = -1;  // the page list was scrolled to its entry
    float list_shown_w = 0.0f, list_shown_h = 0.0f;  // at this size of the list
    bool page_entered = false;     // the cursor was put on the page's first item
    bool page_top = false;         // the page is shown from its top in this frame
    int why_not_play_frames = 0;   // frames left to bring greyed Play and why into sight
    int run_message_frames = 0;    // frames left to bring a message Play just wrote into sight
    AskedMove asked_move;  // in the last frame
    // The cursor's item as the player last saw it, in its pane's content coordinates.
    struct SeenItem {
        uint32_t window = 0, item = 0;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    SeenItem seen_item;
    // A key stepped this pane past the item: the scroll stays as the player
    // put it until the cursor moves.
    struct ScrolledOn {
        uint32_t window = 0, item = 0;
    };
    ScrolledOn scrolled_on;
    CursorView cursor_view;
    uint32_t nav_id_at_body = 0;
    bool updates_cursor_moves = false;  // Forget was pressed with the cursor on it
    bool prompt_left_cursor = false;    // the prompt was answered with the cursor shown  // the GUI's id of the item under the cursor
    // Page-key chords not yet taken, +1 for the next page and -1 for the previous.
    std::vector<int> page_key_steps;
    // What the prompt showed in the last frame: a new body puts the
    // keyboard and gamepad cursor on its own first choice.
    int32_t prompt_body = -1;
    // The pages ask for the disc's state every frame.
    mutable CueSheetCache cue_sheets;
    std::string open_failure;  // the footer's status it set, cleared by the next success
};

}  // namespace ferrolin
