// A walk of every page by keys in the smallest windows, in setups that
// stretch the pages (a long settings folder, a short pane, long and oddly
// named mods, each kind of run outcome, Play that cannot be used), checked
// after every key: the cursor's item and the lines that name it in sight
// with its frame, the key towards an item out of sight bringing it back, no
// key landing the wrong way, a press out of sight doing nothing, why Play
// cannot be used in sight, and every line readable by the keys both ways.
// Random keys from a seed, keyboard and gamepad, some in the same or the
// next frame. A failure names its check, page, setup, window, seed and the
// keys since the page was entered: the walk with that seed replays it
// (WQX_KEY_WALK_SEED=n; WQX_KEY_WALK_STEPS=n for a longer walk;
// WQX_KEY_WALK_TRACE=n prints the cursor and the lines in sight from key n).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/drawn_items.h"
#include "app/mods_page.h"
#include "app/widgets.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// The keys a walk presses. The gamepad has the arrows as its d-pad, Enter as
// South and Escape as East; the page keys and Home and End are the
// keyboard's alone.
enum class Key { up, down, page_up, page_down, home, end, left, right, enter, space, escape };
const char* key_name(Key k) {
    static const char* const names[] = {"Up",   "Down",  "PageUp", "PageDown", "Home",  "End",
                                        "Left", "Right", "Enter",  "Space",    "Escape"};
    return names[static_cast<int>(k)];
}
// +1 towards a pane's end, -1 towards its top, 0 across or none.
int way_of(Key k) {
    switch (k) {
    case Key::down: case Key::page_down: case Key::end: return 1;
    case Key::up: case Key::page_up: case Key::home: return -1;
    default: return 0;
    }
}
bool is_press(Key k) { return k == Key::enter || k == Key::space; }

struct Stroke {
    Key key;
    bool pad;
};
std::string stroke_name(const Stroke& s) {
    if (!s.pad) return key_name(s.key);
    switch (s.key) {
    case Key::up: return "d-pad up";
    case Key::down: return "d-pad down";
    case Key::left: return "d-pad left";
    case Key::right: return "d-pad right";
    case Key::enter: return "South";
    default: return "East";
    }
}

// One place of a walk: a page, with a Controls tab or a mod shown.
struct Stop {
    int32_t page;
    const char* tab = "";  // Controls' tab, as the page asks for it
    const char* mod = "";  // the mod the Mods page shows
};
std::string stop_name(const Stop& s) {
    std::string name = page_name(s.page);
    if (*s.tab) name += std::string(" (") + s.tab + ")";
    if (*s.mod) name += std::string(" (") + s.mod + ")";
    return name;
}
const std::vector<Stop> kEveryPage = {{Play},
                                      {Disc},
                                      {Video},
                                      {Graphics},
                                      {Audio},
                                      {Controls, "keyboard"},
                                      {Controls, "gamepad"},
                                      {Controls, "hotkeys"},
                                      {Mods, "", "duel_view"},
                                      {Mods, "", "marks"},
                                      {System}};

// What a setup is made of.
enum class Outcome { none, lines, crash, check, start, unsaved };
struct WalkSetup {
    const char* name;
    bool long_folder = false;
    bool short_pane = false;
    std::vector<Stop> stops = kEveryPage;
    Outcome outcome = Outcome::none;     // a run's outcome set on the page
    std::string game_after_probe = "";   // what a real run of the stand-in game does
    bool real_run = false;               // a run before the walk
    bool newer_settings = false;         // a settings file of schema 2
    bool no_game = false;
    const char* why_not = nullptr;       // the first words of why Play cannot be used
};

const std::string kFifty =
    "i=1; while [ $i -le 50 ]; do echo \"port: line $i of what the game printed before it ended\"; i=$((i+1)); done\n";

const WalkSetup kSetups[] = {
    {.name = "a long settings folder", .long_folder = true},
    {.name = "a game that fails and prints nothing", .game_after_probe = "exit 1\n", .real_run = true},
    {.name = "a short pane", .short_pane = true},
    {.name = "the long mod and a mod with '#' names", .stops = {{Mods, "", "duel_view"}, {Mods, "", "marks"}}},
    {.name = "Play after a run with its last lines", .stops = {{Play}}, .outcome = Outcome::lines},
    {.name = "Play after a crash with a report", .stops = {{Play}}, .outcome = Outcome::crash},
    {.name = "Play after a failed settings check", .stops = {{Play}}, .outcome = Outcome::check},
    {.name = "Play after a failed start", .stops = {{Play}}, .outcome = Outcome::start},
    {.name = "Play after settings not saved", .stops = {{Play}}, .outcome = Outcome::unsaved},
    {.name = "Play after a real crash",
     .long_folder = true,
     .stops = {{Play}},
     .game_after_probe = kFifty + "echo 'port: crash report: /home/a-player/.config/wqx-launcher/crashes/c.txt'\n"
                                  "kill -SEGV $$\n",
     .real_run = true},
    {.name = "a settings file of a newer launcher",
     .long_folder = true,
     .newer_settings = true,
     .why_not = "The settings file is from"},
    {.name = "no game found", .long_folder = true, .no_game = true, .why_not = "The game's executable"},
};

// A mod whose names hold "#", in a group of its own and with presets.
const char* const kMarksMod = R"json({"schema": 1, "id": "marks", "name": "Marks ## for C# players###3",
  "kind": "builtin", "version": "2.0", "description": "Marks ##1 on the field, and #hash tags.",
  "options": [
    {"id": "shade", "name": "Shade##of the marks", "type": "enum", "group": "Colours", "default": "a",
     "values": [{"id": "a", "label": "Amber ##1"}, {"id": "b", "label": "Blue###2"}]},
    {"id": "glow", "name": "Glow around the # marks on the cards that the opponent holds", "type": "bool",
     "group": "Colours", "default": false},
    {"id": "size", "name": "Size###of marks", "type": "float", "min": 0, "max": 4, "step": 0.5, "default": 1,
     "group": "Colours"},
    {"id": "mark", "name": "Mark key ##", "type": "binding", "group": "Keys #2", "default": [["Left Alt", "M"]]}],
  "presets": [{"id": "p1", "name": "Preset ##Nine", "values": {"shade": "b"}},
              {"id": "p2", "name": "C# preset", "values": {"glow": true}}]})json";

// A line of a pane's text and where it stands in the pane's content.
struct Line {
    std::string text;
    float y;
};

// The state of the cursor as the player sees it between keys.
struct Seen {
    int32_t page = -1;
    ImGuiID window = 0, item = 0;
    bool on_page = false;  // the cursor stands on an item of the page
    ImRect rect;           // the item, in its window's content coordinates
    bool whole = false;    // the item wholly in sight
    int above = 0;         // -1 the item sticks out above the view, +1 below
    bool taller = false;   // the item is taller than the view
    float scroll = 0.0f;
};

// The part of the screen where what the window draws is seen: its view,
// within each pane that holds it.
ImRect seen_part(const ImGuiWindow* window) {
    ImRect part = window->InnerClipRect;
    for (const ImGuiWindow* w = window; (w->Flags & ImGuiWindowFlags_ChildWindow) && w->ParentWindow;
         w = w->ParentWindow)
        part.ClipWithFull(w->ParentWindow->InnerClipRect);
    return part;
}

// Whether the lines from top to bottom (screen y's) are wholly in sight in
// the part; a block taller than the part as far as it holds it.
bool wholly_seen(const ImRect& part, float top, float bottom) {
    const float height = part.GetHeight();
    // A pixel either way: the GUI rounds the scroll it is asked for.
    if (bottom - top > height + 1.0f) return std::min(bottom, part.Max.y) - std::max(top, part.Min.y) >= height - 1.0f;
    return top >= part.Min.y - 1.0f && bottom <= part.Max.y + 1.0f;
}

bool cursor_on_a_page_item() {
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* page = gui_window("page");
    return g.NavWindow && page && g.NavLayer == ImGuiNavLayer_Main && g.NavId != 0 &&
           g.NavWindow->RootWindowForNav == page && g.NavWindow != page->ParentWindow;
}

// On the page's pane, as on a page without an item.
bool cursor_on_page_pane() {
    const ImGuiWindow* page = gui_window("page");
    return page && GImGui->NavId == page->ChildId;
}

ImRect item_on_screen(const ImGuiWindow* window, const ImRect& rel) {
    return ImRect(rel.Min.x + window->DC.CursorStartPos.x, rel.Min.y + window->DC.CursorStartPos.y,
                  rel.Max.x + window->DC.CursorStartPos.x, rel.Max.y + window->DC.CursorStartPos.y);
}

Seen look(const App& a) {
    const ImGuiContext& g = *GImGui;
    Seen s;
    s.page = a.page;
    if (!cursor_on_a_page_item()) return s;
    ImGuiWindow* holder = g.NavWindow;
    s.on_page = true;
    s.window = holder->ID;
    s.item = g.NavId;
    s.rect = holder->NavRectRel[ImGuiNavLayer_Main];
    s.scroll = holder->Scroll.y;
    const ImRect item = item_on_screen(holder, s.rect);
    const ImRect part = seen_part(holder);
    s.taller = item.GetHeight() > part.GetHeight() + 0.5f;
    s.whole = wholly_seen(part, item.Min.y, item.Max.y);
    s.above = s.whole ? 0 : item.Min.y < part.Min.y - 0.5f ? -1 : 1;
    return s;
}

// The blocks of lines that name the cursor's item, with the item, on the
// screen: the one the page marks for the cursor to show, and each name of
// the item (an option's, a row's, a group's heading) with the item, where it
// fits the view.
struct Naming {
    const char* what;
    ImRect block;
};
std::vector<Naming> naming_blocks(ImGuiWindow* holder, const ImRect& rel, float view) {
    ImGuiContext& g = *GImGui;
    std::vector<Naming> blocks;
    const float origin = holder->DC.CursorStartPos.y;
    float top = rel.Min.y, bottom = rel.Max.y;
    if (cursor_block(holder, rel, view, top, bottom))
        blocks.push_back({"the block the page shows with it", ImRect(rel.Min.x, top + origin, rel.Max.x, bottom + origin)});
    const ImRect item = item_on_screen(holder, rel);
    ImGuiWindow* current = g.CurrentWindow;
    g.CurrentWindow = holder;
    each_named_items([&](const ImRect& names, const ImRect& items) {
        ImRect around = items;
        around.Expand(1.0f);
        if (!around.Contains(item)) return;
        const ImRect both(names.Min.x, std::min(names.Min.y, item.Min.y), names.Max.x, std::max(names.Max.y, item.Max.y));
        if (both.GetHeight() <= view + 0.5f) blocks.push_back({"a name of it (an option's, a row's, a heading)", both});
    });
    g.CurrentWindow = current;
    return blocks;
}

// Every line a window drew in the last frame, each wholly seen, with its
// place in the window's content.
std::vector<Line> seen_lines(const ImGuiWindow* window) {
    std::vector<ImRect> boxes;
    const std::vector<std::string> texts = test::drawn_lines(seen_part(window), window->Name, &boxes);
    std::vector<Line> lines;
    for (size_t i = 0; i < texts.size() && i < boxes.size(); ++i) {
        const size_t start = texts[i].find_first_not_of(' ');
        if (start == std::string::npos) continue;
        lines.push_back({texts[i].substr(start), boxes[i].Min.y - window->DC.CursorStartPos.y});
    }
    return lines;
}

// A frame's height at the style's font size, between frames.
float frame_height() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return style.FontSizeBase * style.FontScaleDpi + 2 * style.FramePadding.y;
}

size_t glyphs(const std::string& text) { return text.size() - std::count(text.begin(), text.end(), ' '); }
// Whether a reading is of the line, but for glyphs the view's edge cut.
bool part_of(const std::string& part, const std::string& whole) {
    size_t at = 0;
    for (const char c : part) {
        if (c == ' ') continue;
        at = whole.find(c, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

// Two readings of a line within this of each other are at one place: the
// top of what is read of a line depends on its glyphs (a line of dashes
// starts lower than one of capitals), and lines stand a font's size apart.
float same_place() { return 0.6f * ImGui::GetStyle().FontSizeBase * ImGui::GetStyle().FontScaleDpi; }

// The panes of the page whose lines the keys are to bring into sight: the
// page's, and a pane of its own drawn as part of it (the Mods page's).
std::vector<ImGuiWindow*> page_panes() {
    std::vector<ImGuiWindow*> panes;
    ImGuiWindow* page = gui_window("page");
    if (!page) return panes;
    panes.push_back(page);
    for (ImGuiWindow* w : page->DC.ChildWindows)
        if (w->Active && (w->ChildFlags & ImGuiChildFlags_NavFlattened)) panes.push_back(w);
    return panes;
}

class KeyWalk : public SmallWindowTest {
protected:
    const WalkSetup& setup() const { return *walk_setup; }
    const Smallest& size() const { return walk_size; }

    // The launcher as the setup has it, on the page it opens on.
    App& start_setup() {
        const WalkSetup& s = setup();
        start_filled(true);
        app.reset();
        make_dirs(game / "mods/marks");
        test::write_text(game / "mods/marks/mod.json", kMarksMod);
        starts = dir / "starts";
        test::write_script(game / "wqx",
                           "echo started >> \"" + starts + "\"\n"
                           "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n" +
                               (s.game_after_probe.empty() ? "exit 0\n" : s.game_after_probe));
        std::string folder = dir.path();
        if (s.long_folder) {
            folder = dir / "Quillmoor settings, kept in a folder whose name goes on and on as a player may name "
                           "one, far past the width of the smallest window";
            make_dirs(folder);
            test::write_text(path_join(folder, "settings.json"), test::read_text(dir / "settings.json"));
        }
        settings_file = path_join(folder, "settings.json");
        if (s.newer_settings) {
            std::string text = test::read_text(settings_file);
            text.replace(text.find("\"schema\": 1"), 11, "\"schema\": 2");
            test::write_text(settings_file, text);
        }
        AppOptions options;
        options.game = s.no_game ? game / "missing/wqx" : game / "wqx";
        options.check_updates = false;
        App& a = start(SettingsDir{folder, 0, ""}, options);
        SDL_SetWindowSize(window, size().w, size().h);
        apply_gui_style(size().scale);
        if (s.no_game)
            a.game_places = {"/home/a-player/.local/bin/wqx-launcher.AppImage.home/wqx",
                             "/home/a-player/Games/Quillmoor (USA)/port-sdl/wqx"};
        a.status = s.short_pane ? long_status(700) : "";
        switch (s.outcome) {
        case Outcome::none: break;
        case Outcome::lines:
            a.run_message = "The game stopped on a fatal error (status 1).";
            for (int i = 1; i <= 40; ++i) a.run_lines.push_back("port: line " + std::to_string(i) + " of the game's output");
            break;
        case Outcome::crash:
            a.run_message = "The game crashed (signal 11, Segmentation fault).";
            a.run_lines = {"port: a line of the game's output that is far longer than the log region is wide"};
            a.crash_path = "/home/a-player/.config/wqx-launcher/crashes/crash-2026-12-13 14.47.33 in the duel.txt";
            break;
        case Outcome::check:
            a.run_message = "The game does not accept the settings file:";
            for (int i = 1; i <= 60; ++i)
                a.run_message += "\nsettings: member " + std::to_string(i) + " is not one this build reads";
            break;
        case Outcome::start:
            a.run_message = "The game could not be started: /home/a-player/Games/Quillmoor (USA)/port-sdl/wqx: "
                            "Permission denied (it is not marked as a program; chmod +x makes it one)";
            break;
        case Outcome::unsaved:
            a.run_message = not_saved_text("cannot write /home/a-player/.config/wqx-launcher/settings.json.tmp: "
                                           "Read-only file system");
            break;
        }
        frames(4);
        return a;
    }

    // Frames until the game started by a press has ended and the window
    // shows again.

    // A disc check is a thread of its own: the walk waits for its end, and
    // for the cursor handed on as its button goes (the check may have ended
    // within the keys' frames), rather than judge a page
    // whose layout changes between two frames as the thread happens to run
    // (a key in the frame of the press still meets the check running).
    void wait_for_disc_check(App& a) {
        const Uint64 deadline = SDL_GetTicks() + 60000;
        const auto on_an_item = [] { return GImGui->NavId == 0 || GImGui->NavIdIsAlive; };
        if (a.disc_check.state != 1 && on_an_item()) return;
        while (a.disc_check.state == 1 && SDL_GetTicks() < deadline) {
            a.frame();
            SDL_Delay(2);
        }
        ASSERT_NE(a.disc_check.state, 1) << "the disc check did not end";
        // Settled: the cursor and the panes stay put for a few frames.
        int still = 0;
        for (std::vector<float> was = scrolls(); still < 4 && SDL_GetTicks() < deadline;) {
            frames(1);
            const std::vector<float> now = scrolls();
            still = now == was && on_an_item() ? still + 1 : 0;
            was = now;
        }
        ASSERT_EQ(still, 4) << "the page did not settle after the disc check";
    }

    std::string saved() const { return test::exists(settings_file) ? test::read_text(settings_file) : "(absent)"; }
    std::string started() const { return test::exists(starts) ? test::read_text(starts) : ""; }

    // Keys pressed, alone or two together (in the same frame, or one frame
    // apart), then the frames the GUI needs to settle.
    void press_keys(const std::vector<Stroke>& strokes, int gap) {
        const auto set = [&](const Stroke& s, bool down) {
            if (s.pad) {
                pad->button(pad_button(s.key), down);
            } else {
                key(keycode(s.key), scancode(s.key), down);
            }
        };
        if (gap == 0) {
            for (const Stroke& s : strokes) set(s, true);
            pump(1);
            for (const Stroke& s : strokes) set(s, false);
        } else {
            for (size_t i = 0; i < strokes.size(); ++i) {
                if (i > 0) set(strokes[i - 1], false);
                set(strokes[i], true);
                pump(1);
            }
            set(strokes.back(), false);
        }
        pump(3);
    }
    static SDL_GamepadButton pad_button(Key k) {
        switch (k) {
        case Key::up: return SDL_GAMEPAD_BUTTON_DPAD_UP;
        case Key::down: return SDL_GAMEPAD_BUTTON_DPAD_DOWN;
        case Key::left: return SDL_GAMEPAD_BUTTON_DPAD_LEFT;
        case Key::right: return SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
        case Key::enter: return SDL_GAMEPAD_BUTTON_SOUTH;
        default: return SDL_GAMEPAD_BUTTON_EAST;
        }
    }
    static SDL_Keycode keycode(Key k) {
        static const SDL_Keycode codes[] = {SDLK_UP,   SDLK_DOWN,  SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_HOME,  SDLK_END,
                                            SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_SPACE,    SDLK_ESCAPE};
        return codes[static_cast<int>(k)];
    }
    static SDL_Scancode scancode(Key k) {
        static const SDL_Scancode codes[] = {
            SDL_SCANCODE_UP,   SDL_SCANCODE_DOWN,  SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN,
            SDL_SCANCODE_HOME, SDL_SCANCODE_END,   SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
            SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE};
        return codes[static_cast<int>(k)];
    }

    // ---- The checks, each on what the player saw before and after a key.

    // The cursor's item and the lines that name it wholly in sight with its
    // frame; an item taller than the view as far as it holds it; unless no
    // item of its pane is wholly in sight (a key stepping through text).
    // names: the lines that name it too; not after a key that only stepped
    // the pane on past the item (nothing more its way), which may take a
    // tall block's other lines out while the item stays.
    AssertionResult cursor_in_sight(bool names = true) {
        const ImGuiContext& g = *GImGui;
        if (!cursor_on_a_page_item()) return AssertionSuccess();
        if (!g.NavCursorVisible) return AssertionFailure() << "the cursor's frame is not drawn";
        if (!g.NavIdIsAlive) return AssertionFailure() << "the cursor stands on an item no longer drawn";
        ImGuiWindow* holder = g.NavWindow;
        const ImRect part = seen_part(holder);
        const ImRect item = item_on_screen(holder, holder->NavRectRel[ImGuiNavLayer_Main]);
        const bool item_whole = wholly_seen(part, item.Min.y, item.Max.y);
        if (!item_whole) {
            // Of the items the pane draws now, where they now stand: a press
            // may have replaced or moved them.
            const std::vector<DrawnItem> drawn = items_drawn_last_frame(holder);
            const bool other_in_sight = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnItem& d) {
                if (d.id == g.NavId) return false;
                const ImRect r = item_on_screen(holder, d.rect);
                return r.GetHeight() <= part.GetHeight() && wholly_seen(part, r.Min.y, r.Max.y);
            });
            if (!other_in_sight) return AssertionSuccess();
            return AssertionFailure() << "the cursor's item at " << item.Min.y << ".." << item.Max.y
                                      << " is not wholly in sight in " << part.Min.y << ".." << part.Max.y
                                      << ", while another item of its pane is";
        }
        if (!names) return AssertionSuccess();
        for (const Naming& n : naming_blocks(holder, holder->NavRectRel[ImGuiNavLayer_Main], part.GetHeight()))
            if (!wholly_seen(part, n.block.Min.y, n.block.Max.y))
                return AssertionFailure() << "the lines that name the cursor's item (" << n.what << "), "
                                          << n.block.Min.y << ".." << n.block.Max.y << ", are not wholly in sight in "
                                          << part.Min.y << ".." << part.Max.y << ":\n"
                                          << joined(test::drawn_lines(part, holder->Name));
        return AssertionSuccess();
    }

    // While the cursor's item was out of sight, the key towards it brought it
    // back, the cursor staying on it.
    static AssertionResult key_towards_brings_back(const Stroke& s, const Seen& before, const Seen& after) {
        if (!before.on_page || before.whole || before.taller || way_of(s.key) != before.above)
            return AssertionSuccess();
        if (after.item != before.item) return AssertionFailure() << "the key towards the item moved the cursor on";
        if (!after.whole) return AssertionFailure() << "the key towards the item left it out of sight";
        return AssertionSuccess();
    }

    // Down, PageDown and End never land above the item they left in the same
    // pane, nor Up, PageUp and Home below.
    static AssertionResult lands_its_way(const Stroke& s, const Seen& before, const Seen& after) {
        const int way = way_of(s.key);
        if (way == 0 || !before.on_page || !after.on_page || after.window != before.window ||
            after.item == before.item)
            return AssertionSuccess();
        const float from = before.rect.GetCenter().y, to = after.rect.GetCenter().y;
        if (way > 0 ? to >= from - 0.5f : to <= from + 0.5f) return AssertionSuccess();
        return AssertionFailure() << "it landed " << (way > 0 ? "above" : "below") << " the item it left (" << to
                                  << " from " << from << ")";
    }

    // A press on an item not wholly in sight starts nothing and writes
    // nothing, nor turns the page.
    AssertionResult press_out_of_sight_does_nothing(const Stroke& s, const Seen& before, const Seen& after,
                                                    const std::string& saved_before,
                                                    const std::string& started_before) const {
        if (!is_press(s.key) || !before.on_page || before.whole) return AssertionSuccess();
        if (saved() != saved_before) return AssertionFailure() << "the press wrote settings.json";
        if (started() != started_before || app->game.process) return AssertionFailure() << "the press started the game";
        if (after.page != before.page) return AssertionFailure() << "the press turned the page";
        if (app->screens.capture.active) return AssertionFailure() << "the press started a capture";
        return AssertionSuccess();
    }

    // The greyed Play and the line that says why it cannot be used in sight.
    AssertionResult why_play_cannot_be_used_in_sight() const {
        const char* why = setup().why_not;
        if (!why || app->page != Play) return AssertionSuccess();
        const ImGuiWindow* page = gui_window("page");
        const ImRect part = seen_part(page);
        std::vector<ImRect> boxes;
        const std::vector<std::string> lines = test::drawn_lines(part, page->Name, &boxes);
        bool play = false, reason = false;
        const float half = 0.8f * frame_height();  // Play's height is 1.6 frames
        for (size_t i = 0; i < lines.size() && i < boxes.size(); ++i) {
            const size_t start = lines[i].find_first_not_of(' ');
            const std::string text = start == std::string::npos ? "" : lines[i].substr(start);
            const float middle = boxes[i].GetCenter().y;
            // The page's heading says "Play" too, at the top of the page.
            const bool heading = boxes[i].Min.y - page->DC.CursorStartPos.y < 2 * frame_height();
            if (text == "Play" && !heading && wholly_seen(part, middle - half, middle + half)) play = true;
            if (text.rfind(why, 0) == 0) reason = true;
        }
        if (play && reason) return AssertionSuccess();
        return AssertionFailure() << (play ? "" : "the greyed Play ") << (play || reason ? "" : "and ")
                                  << (reason ? "" : std::string("\"") + why + "...\" ")
                                  << "not in sight as the Play page shows:\n"
                                  << joined(lines);
    }

    // Every line the page's panes draw, read with each pane scrolled through
    // by a view less a line; the panes are left where they were.
    std::vector<std::pair<ImGuiID, Line>> every_line() {
        // A line at the view's edge is read without its glyphs the edge
        // cuts: of the readings at one place the longest is the whole line.
        std::vector<std::pair<ImGuiID, Line>> all;
        const auto add = [&](ImGuiWindow* pane) {
            for (const Line& l : seen_lines(pane)) {
                const auto have = std::find_if(all.begin(), all.end(), [&](const auto& h) {
                    return h.first == pane->ID && std::fabs(h.second.y - l.y) < same_place() &&
                           (part_of(l.text, h.second.text) || part_of(h.second.text, l.text));
                });
                if (have == all.end()) {
                    all.push_back({pane->ID, l});
                } else if (glyphs(l.text) > glyphs(have->second.text)) {
                    have->second = l;
                }
            }
        };
        std::vector<std::pair<ImGuiWindow*, float>> were;
        for (ImGuiWindow* pane : page_panes()) were.push_back({pane, pane->Scroll.y});
        for (ImGuiWindow* pane : page_panes()) {
            const float step = std::max(pane->InnerClipRect.GetHeight() / 3, 8.0f);
            for (float at = 0.0f;; at += step) {
                ImGui::SetScrollY(pane, at);
                frames(2);
                for (ImGuiWindow* p : page_panes()) add(p);
                if (at >= pane->ScrollMax.y) break;
            }
            ImGui::SetScrollY(pane, 0.0f);
            frames(2);
        }
        for (const auto& [pane, scroll] : were) ImGui::SetScrollY(pane, scroll);
        frames(2);
        return all;
    }
    // The lines of those never seen.
    static AssertionResult every_line_seen(const std::vector<std::pair<ImGuiID, Line>>& all,
                                           const std::vector<std::pair<ImGuiID, Line>>& seen) {
        std::string unseen;
        for (const auto& [pane, l] : all) {
            const bool was_seen = std::any_of(seen.begin(), seen.end(), [&](const auto& s) {
                return s.first == pane && s.second.text == l.text && std::fabs(s.second.y - l.y) < same_place();
            });
            if (!was_seen) unseen += "  \"" + l.text + "\" at " + std::to_string(static_cast<int>(l.y)) + "\n";
        }
        if (unseen.empty()) return AssertionSuccess();
        return AssertionFailure() << "lines never wholly in sight:\n" << unseen;
    }

    // ---- The walker.

    void fail(const std::string& check, const AssertionResult& why) {
        // The first of each check on each page: one page's fault does not
        // hide another's.
        auto& first = failures[check + " on " + where];
        if (first.count++ > 0) return;
        first.message = check + " failed at key " + std::to_string(keys_pressed) + " on " + where + ", " + setup().name + ", " + std::to_string(size().w) + "x" +
                        std::to_string(size().h) + " at scale " + std::to_string(size().scale).substr(0, 3) +
                        ", seed " + std::to_string(seed) + "; the keys since the page was entered: " + keys_since +
                        "\n" + why.message();
    }
    void note(const std::vector<Stroke>& strokes, int gap) {
        std::string group;
        for (size_t i = 0; i < strokes.size(); ++i)
            group += (i ? (gap == 0 ? "+" : " then ") : "") + stroke_name(strokes[i]);
        keys_since += (keys_since.empty() ? "" : ", ") + group;
        ++keys_pressed;
    }

    // The pane moved the arrow's way by no more than a notch of the wheel,
    // as the keys step a pane when they find nothing further.
    static bool arrow_stepped_on(Key k, const Seen& before, const Seen& after) {
        const ImGuiWindow* pane = GImGui->NavWindow;
        const int way = way_of(k);
        if ((k != Key::up && k != Key::down) || !pane || after.window != before.window) return false;
        const float moved = way * (after.scroll - before.scroll);
        const float notch = std::trunc(std::min(5 * pane->FontRefSize, pane->InnerRect.GetHeight() * 0.67f));
        return moved > 0.5f && moved <= notch + 0.5f;
    }

    void trace(const App& a, const Seen& after) const {
        const ImGuiContext& g = *GImGui;
        std::fprintf(stderr, "key %d (%s): page %d, item %08x at %.1f..%.1f, scroll %.1f, %s\n", keys_pressed,
                     keys_since.c_str(), a.page, g.NavId, after.rect.Min.y, after.rect.Max.y, after.scroll,
                     after.whole ? "whole" : "not whole");
        if (g.NavWindow) std::fprintf(stderr, "%s\n", joined(test::drawn_lines(seen_part(g.NavWindow), g.NavWindow->Name)).c_str());
    }

    // One group of keys and every check after it.
    void step(App& a, const std::vector<Stroke>& strokes, int gap = 0) {
        const Seen before = look(a);
        const bool capturing = a.screens.capture.active;
        const std::string saved_before = saved(), started_before = started();
        note(strokes, gap);
        press_keys(strokes, gap);
        if (a.game.process) {
            ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
            frames(8);
        }
        if (a.disc_check.state == 1 || before.page == Disc || a.page == Disc) {
            ASSERT_NO_FATAL_FAILURE(wait_for_disc_check(a));
        }
        const Seen after = look(a);
        if (trace_from >= 0 && keys_pressed >= trace_from) trace(a, after);
        if (after.page != before.page) {
            where = page_name(a.page);
            keys_since.clear();
        }
        if (capturing || a.screens.capture.active) return;
        // Stepped on past the item: its names may have left with the step,
        // and stay out while the cursor stays.
        if (after.item != stepped_past) stepped_past = 0;
        if (strokes.size() == 1 && way_of(strokes.front().key) != 0 && before.on_page && before.whole &&
            after.item == before.item && after.scroll != before.scroll)
            stepped_past = after.item;
        // Two keys, the last an arrow that found no item further its way
        // (Right then Down on the last row, PageDown then Down onto a box
        // the GUI skips out of sight): the pane stepped a notch past the
        // item the first key landed on.
        if (strokes.size() > 1 && after.on_page && after.whole &&
            arrow_stepped_on(strokes.back().key, before, after))
            stepped_past = after.item;
        const bool stepped_on = stepped_past != 0;
        if (AssertionResult r = cursor_in_sight(!stepped_on); !r) fail("the cursor in sight", r);
        if (after.page == Play && before.page != Play)
            if (AssertionResult r = why_play_cannot_be_used_in_sight(); !r) fail("why Play cannot be used in sight", r);
        if (strokes.size() > 1) return;
        const Stroke& s = strokes.front();
        if (AssertionResult r = key_towards_brings_back(s, before, after); !r) fail("the key towards it brings it back", r);
        if (AssertionResult r = lands_its_way(s, before, after); !r) fail("the key lands its way", r);
        if (AssertionResult r = press_out_of_sight_does_nothing(s, before, after, saved_before, started_before); !r)
            fail("a press out of sight does nothing", r);
    }

    // The state the keys move: the cursor, and where each pane is scrolled.
    static std::vector<float> scrolls() {
        std::vector<float> at = {static_cast<float>(GImGui->NavId)};
        for (const ImGuiWindow* pane : page_panes()) at.push_back(pane->Scroll.y);
        return at;
    }
    // A key pressed until nothing more moves, the lines seen on the way kept.
    void sweep(App& a, Key k, std::vector<std::pair<ImGuiID, Line>>& seen) {
        int still = 0;
        for (int i = 0; i < 150 && still < 2 && a.page == stop.page; ++i) {
            const std::vector<float> was = scrolls();
            step(a, {{k, false}});
            for (ImGuiWindow* pane : page_panes())
                for (const Line& l : seen_lines(pane)) seen.push_back({pane->ID, l});
            still = scrolls() == was ? still + 1 : 0;
        }
    }

    // To the stop's page by the page keys (the gamepad's shoulders), with
    // its tab or mod shown.
    void go_to(App& a) {
        std::string chords;
        // A list left open, a field being typed into, a key being waited
        // for: closed first.
        for (int i = 0; i < 3 && (a.screens.capture.active || GImGui->OpenPopupStack.Size > 0 || GImGui->ActiveId);
             ++i) {
            chords += std::string(chords.empty() ? "" : ", ") + "Escape";
            press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        }
        for (int i = 0; i < 8 && a.page != stop.page; ++i) {
            const bool by_pad = rng() % 2;
            chords += std::string(chords.empty() ? "" : ", ") + (by_pad ? "R1" : "Ctrl+PageDown");
            if (by_pad) {
                press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
            } else {
                press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
            }
            frames(2);
        }
        ASSERT_EQ(a.page, stop.page) << "the page keys did not turn the page: " << chords << "; the cursor in "
                                     << (GImGui->NavWindow ? GImGui->NavWindow->Name : "none") << ", the file dialog "
                                     << (a.dialog->dialog_open ? "open" : "closed") << ", an update prompt "
                                     << (a.prompt_shown ? "shown" : "not shown") << ", the active item " << GImGui->ActiveId;
        if (*stop.tab) a.screens.controls_tab_request = stop.tab;
        if (*stop.mod) select_mod_page(a.screens, stop.mod);
        frames(3);
        where = stop_name(stop);
        keys_since = "(" + chords + "; then the tab or mod shown)";
        if (stop.page == Play)
            if (AssertionResult r = why_play_cannot_be_used_in_sight(); !r) fail("why Play cannot be used in sight", r);
    }

    // A random group: mostly one key, sometimes two in the same frame or
    // one frame apart; the gamepad's where it has the key, half the time.
    void random_step(App& a) {
        static const Key weighted[] = {Key::up,     Key::up,        Key::down,  Key::down,  Key::down,
                                       Key::page_up, Key::page_down, Key::page_down, Key::home, Key::end,
                                       Key::left,   Key::right,     Key::enter, Key::space, Key::escape};
        const auto one = [&] {
            const Key k = weighted[rng() % std::size(weighted)];
            const bool pad_has = k == Key::up || k == Key::down || k == Key::left || k == Key::right ||
                                 k == Key::enter || k == Key::escape;
            return Stroke{k, pad_has && rng() % 2 == 0};
        };
        const unsigned kind = rng() % 10;
        if (kind < 8) {
            step(a, {one()});
        } else {
            step(a, {one(), one()}, static_cast<int>(kind - 8));
        }
    }

    void walk(unsigned walk_seed, int steps) {
        seed = walk_seed;
        rng.seed(seed);
        App& a = start_setup();
        ASSERT_NO_FATAL_FAILURE(attach_pad());
        where = page_name(a.page);
        if (a.page == Play)
            if (AssertionResult r = why_play_cannot_be_used_in_sight(); !r) fail("why Play cannot be used in sight", r);
        if (setup().real_run) {
            a.page = Play;
            frames(3);
            step(a, {{Key::down, false}});
            step(a, {{Key::enter, false}});
            ASSERT_FALSE(a.run_message.empty()) << "the run left no message";
        }
        for (const Stop& s : setup().stops) {
            stop = s;
            ASSERT_NO_FATAL_FAILURE(go_to(a));
            // A page without an item: its pane takes the cursor from the list.
            for (int i = 0; i < 2 && !cursor_on_a_page_item() && !cursor_on_page_pane(); ++i)
                step(a, {{Key::right, false}});
            const auto all = every_line();
            for (const std::vector<Key>& ways : {std::vector<Key>{Key::down, Key::up}, {Key::page_down, Key::page_up}}) {
                std::vector<std::pair<ImGuiID, Line>> seen;
                for (ImGuiWindow* pane : page_panes())
                    for (const Line& l : seen_lines(pane)) seen.push_back({pane->ID, l});
                for (const Key k : ways) sweep(a, k, seen);
                if (a.page != stop.page) continue;
                if (AssertionResult r = every_line_seen(all, seen); !r)
                    fail(std::string("every line seen by ") + key_name(ways[0]) + " and " + key_name(ways[1]), r);
            }
            for (int i = 0; i < steps; ++i) random_step(a);
        }
    }

    struct Failure {
        int count = 0;
        std::string message;
    };
    std::map<std::string, Failure> failures;
    std::mt19937 rng;
    unsigned seed = 0;
    Stop stop{Play};
    std::string where, keys_since, settings_file, starts;
    int keys_pressed = 0;
    int trace_from = -1;  // the key from which the walk prints what it sees
    ImGuiID stepped_past = 0;  // the item a key stepped the pane on past
    const WalkSetup* walk_setup = &kSetups[0];
    Smallest walk_size = kSmallest[0];
};

class KeyWalkTest : public KeyWalk, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Each check of the walk fails on what it is there to catch: a check that
// cannot fail would let the walk pass whatever the keys do.
using KeyWalkChecks = KeyWalk;

TEST_F(KeyWalkChecks, EachCheckFailsOnWhatItIsThereFor) {
    // On what a player saw before and after a key.
    Seen low;  // an item below the view
    low.on_page = true;
    low.window = 9;
    low.item = 1;
    low.rect = ImRect(0, 500, 100, 520);
    low.above = 1;
    Seen high = low;  // another, in sight
    high.item = 2;
    high.rect = ImRect(0, 100, 100, 120);
    high.whole = true;
    high.above = 0;
    Seen low_back = low;
    low_back.whole = true;
    low_back.above = 0;
    EXPECT_FALSE(key_towards_brings_back({Key::down, false}, low, high)) << "moved on";
    EXPECT_FALSE(key_towards_brings_back({Key::page_down, false}, low, low)) << "left out of sight";
    EXPECT_TRUE(key_towards_brings_back({Key::down, true}, low, low_back));
    EXPECT_TRUE(key_towards_brings_back({Key::up, false}, low, high)) << "not the key towards it";
    EXPECT_FALSE(lands_its_way({Key::down, false}, low_back, high));
    EXPECT_FALSE(lands_its_way({Key::page_down, false}, low_back, high));
    EXPECT_FALSE(lands_its_way({Key::home, false}, high, low_back));
    EXPECT_TRUE(lands_its_way({Key::end, false}, high, low_back));
    EXPECT_TRUE(lands_its_way({Key::up, false}, low_back, high));
    EXPECT_FALSE(every_line_seen({{1, {"a line", 10}}}, {{1, {"a line", 40}}, {2, {"a line", 10}}}));
    EXPECT_TRUE(every_line_seen({{1, {"a line", 10}}}, {{1, {"a line", 10.5f}}}));

    // On the window: an item out of sight while another is in sight, its
    // frame not drawn, its naming lines cut, a press that wrote, Play
    // and why out of sight.
    walk_setup = &kSetups[10];  // a settings file of a newer launcher, with a long folder
    App& a = start_setup();
    ASSERT_EQ(a.page, Play);
    a.status = long_status(2000);
    frames(3);
    EXPECT_FALSE(why_play_cannot_be_used_in_sight()) << "a pane too short for Play";
    walk_setup = &kSetups[0];
    App& b = start_setup();
    b.page = System;
    frames(3);
    ImGuiWindow* page = gui_window("page");
    ASSERT_GT(page->ScrollMax.y, 0.0f);
    press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(cursor_in_sight()) << "press " << i;
        const Standing last = standing();
        press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
        if (standing() == last) break;
    }
    ImGui::SetScrollY(page, 0.0f);
    frames(2);
    EXPECT_FALSE(cursor_in_sight()) << "the last item out of sight below the first";
    ImGui::SetScrollY(page, page->ScrollMax.y);
    frames(2);
    ASSERT_TRUE(cursor_in_sight());
    GImGui->NavCursorVisible = false;
    EXPECT_FALSE(cursor_in_sight()) << "the frame not drawn";
    GImGui->NavCursorVisible = true;
    Seen out = look(b);
    out.whole = false;
    EXPECT_FALSE(press_out_of_sight_does_nothing({Key::enter, false}, out, look(b), "written before", started()));
    EXPECT_TRUE(press_out_of_sight_does_nothing({Key::enter, false}, out, look(b), saved(), started()));
    // A group's heading above the option the cursor is on, scrolled away.
    b.page = Mods;
    select_mod_page(b.screens, "marks");
    frames(3);
    press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    bool cut = false;
    for (int i = 0; i < 20 && !cut; ++i) {
        press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
        ASSERT_TRUE(cursor_on_a_page_item());
        ImGuiWindow* holder = GImGui->NavWindow;
        const ImRect part = seen_part(holder);
        const ImRect item = item_on_screen(holder, holder->NavRectRel[0]);
        for (const Naming& n : naming_blocks(holder, holder->NavRectRel[0], part.GetHeight())) {
            if (n.block.Min.y > item.Min.y - 4.0f || !wholly_seen(part, item.Min.y, item.Max.y)) continue;
            ImGui::SetScrollY(holder, holder->Scroll.y + item.Min.y - part.Min.y);
            frames(2);
            cut = true;
            break;
        }
    }
    ASSERT_TRUE(cut) << "no option of the mod's with a name above it";
    EXPECT_FALSE(cursor_in_sight()) << "the lines that name the item scrolled away";
}

int env_number(const char* name, int otherwise) {
    const char* value = SDL_getenv(name);
    return value && *value ? std::atoi(value) : otherwise;
}

TEST_P(KeyWalkTest, EveryKeyKeepsTheCursorsPromises) {
    const int steps = env_number("WQX_KEY_WALK_STEPS", 20);
    trace_from = env_number("WQX_KEY_WALK_TRACE", -1);
    const unsigned seed = static_cast<unsigned>(
        env_number("WQX_KEY_WALK_SEED", 1000 * (std::get<0>(GetParam()) + 1) + 100 * std::get<1>(GetParam()) + 1));
    walk_setup = &kSetups[std::get<0>(GetParam())];
    walk_size = kSmallest[std::get<1>(GetParam())];
    walk(seed, steps);
    for (const auto& [check, f] : failures)
        ADD_FAILURE() << f.message << (f.count > 1 ? "\n(and " + std::to_string(f.count - 1) + " more times)" : "");
    RecordProperty("keys", keys_pressed);
}

std::string walk_name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    std::string name;
    for (const char c : std::string(kSetups[std::get<0>(info.param)].name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + (std::get<1>(info.param) == 0 ? "_640x420" : "_960x630");
}

INSTANTIATE_TEST_SUITE_P(EverySetup, KeyWalkTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kSetups))),
                                            ::testing::Range(0, 2)),
                         walk_name);

}  // namespace
}  // namespace ferrolin
