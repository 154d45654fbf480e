// What the keyboard's and gamepad's cursor brings into sight with its item in
// the smallest windows (the lines that name a button, the message an action
// wrote), and lists and cells that keep their texts whole beside what shares
// their line.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/drawn_items.h"
#include "app/mods_page.h"
#include "data/input.h"
#include "data/mods.h"
#include "gui_driver.h"
#include "small_window_fixture.h"

namespace ferrolin {
namespace {

class CursorRulesTest : public SmallWindowTest {
protected:
    static bool in_lines(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static bool within_a_line(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // A launcher of a checked disc in this size, with no message written yet
    // and the gamepad attached when it alone is to drive it.
    App& start_quiet(const Smallest& size, bool pad_alone) {
        App& a = start_filled(true);
        use(size);
        if (pad_alone) attach_pad();
        a.run_message.clear();
        a.run_lines.clear();
        a.crash_path.clear();
        a.disc_message.clear();
        a.steam.reset();
        return a;
    }
    // The page's first item shown with the cursor, by the keyboard alone or
    // by the gamepad alone.
    void enter_page(bool pad_alone) {
        if (pad_alone) {
            pad_enter_page();
        } else {
            key_enter_page();
        }
    }
    // Moves one way until the item has the cursor, or the item left of it on
    // its line has, and then right.
    bool reach(bool pad_alone, ImGuiID item, ImGuiID beside, Move way) {
        for (int i = 0; i < 80 && GImGui->NavId != item; ++i) {
            const ImGuiID was = GImGui->NavId;
            if (was == beside) {
                step(pad_alone, move_right);
                if (GImGui->NavId != was) continue;
            }
            step(pad_alone, way);
        }
        return GImGui->NavId == item;
    }
    // Every entry of the open list the cursor stands in, each once: down
    // from the one it opened on, then up (a list's ends may wrap round).
    void walk_list(bool pad_alone, const std::function<void()>& check) {
        const ImGuiWindow* list = GImGui->NavWindow;
        std::set<ImGuiID> seen;
        for (const Move way : {move_down, move_up}) {
            for (int i = 0; i < 40 && GImGui->NavWindow == list; ++i) {
                if (seen.insert(GImGui->NavId).second) {
                    check();
                } else if (i > 0) {
                    break;
                }
                step(pad_alone, way);
            }
        }
    }
    // A name of words that fills the line a stacked check box option's name
    // has in a pane this wide, beside its box: the "Default" button the box
    // gets once ticked leaves it too short.
    std::string name_filling(float pane_width) {
        struct Ask {
            float width;
            std::string name;
        } ask{pane_width, ""};
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.UserData = &ask;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
            auto* asked = static_cast<Ask*>(h->UserData);
            const ImGuiStyle& style = ImGui::GetStyle();
            const float room = asked->width - ImGui::GetFrameHeight() - style.ItemSpacing.x;
            // Words that reach below the line, so a line cut at its foot loses letters.
            static const char* const words[] = {"gray", "jade", "pulpy", "glossy", "ply"};
            std::string name = "Glow";
            for (int i = 0; ImGui::CalcTextSize((name + " " + words[i % 5]).c_str()).x <= room; ++i)
                name += std::string(" ") + words[i % 5];
            asked->name = name;
        };
        const ImGuiID id = ImGui::AddContextHook(GImGui, &hook);
        frames(1);
        ImGui::RemoveContextHook(GImGui, id);
        return ask.name;
    }
    // Whether the text is drawn whole in the view of the pane that holds the
    // cursor: its words in order, each whole, other text between them
    // allowed (a button beside a line).
    static ::testing::AssertionResult names_in_sight(const std::string& text) {
        const ImGuiWindow* holder = GImGui->NavWindow;
        std::string shown;
        for (const std::string& line : test::drawn_lines(holder->InnerClipRect, holder->Name)) shown += line + "\n";
        size_t at = 0;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find(' ', start), text.size());
            const std::string word = text.substr(start, end - start);
            start = end + 1;
            const size_t found = shown.find(word, at);
            if (found == std::string::npos)
                return ::testing::AssertionFailure() << "\"" << text << "\" is not whole in sight: \"" << word
                                                     << "\" is missing from\n" << shown;
            at = found + word.size();
        }
        return ::testing::AssertionSuccess();
    }
    // Whether the cursor's frame is drawn around its item: the lines of the
    // cursor's colour in its window's drawing, at the item's edges.
    static ::testing::AssertionResult frame_drawn_on_cursor() {
        const ImGuiContext& g = *GImGui;
        const ImGuiWindow* holder = g.NavWindow;
        if (!holder || g.NavId == 0 || !g.NavCursorVisible)
            return ::testing::AssertionFailure() << "the cursor is hidden";
        const ImRect item = ImGui::WindowRectRelToAbs(const_cast<ImGuiWindow*>(holder), holder->NavRectRel[0]);
        ImRect around = item;
        around.Expand(8.0f);
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_NavCursor) & 0x00FFFFFFu;
        int seen = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; data && l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            if (std::string(list->_OwnerName) != holder->Name) continue;
            for (const ImDrawVert& v : list->VtxBuffer)
                if ((v.col & 0x00FFFFFFu) == colour && (v.col >> 24) != 0 && around.Contains(v.pos) &&
                    !item.Contains(v.pos))
                    ++seen;
        }
        if (seen > 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no frame is drawn around the cursor's item in " << holder->Name;
    }
    // Whether an item the cursor may stand on lies wholly in the view of the
    // pane that holds the cursor. A key that steps the pane towards an item
    // too far on for one step may leave none there, and the cursor with it.
    static bool an_item_wholly_in_sight() {
        const ImGuiWindow* holder = GImGui->NavWindow;
        if (!holder) return false;
        for (const DrawnItem& item : items_drawn_last_frame(holder)) {
            ImRect rect = item.rect;
            rect.Translate(holder->DC.CursorStartPos);
            if (rect.Min.y >= holder->InnerClipRect.Min.y - 0.5f && rect.Max.y <= holder->InnerClipRect.Max.y + 0.5f)
                return true;
        }
        return false;
    }
    // Down to the page's last item.
    void to_last_item(bool pad_alone) {
        press_till_still([&] { step(pad_alone, move_down); });
    }
};

const char* way_name(bool pad_alone) { return pad_alone ? "the gamepad alone" : "the keyboard alone"; }

// Every item of the Steam section, in each of its states, reached down from
// the item above it and up from the item below it, by the keyboard alone
// and by the gamepad alone: the section's heading "Steam" comes into sight
// with it, as the line that names what the section's buttons act on does,
// for the whole section fits the pane.
TEST_F(CursorRulesTest, EverySteamItemShowsTheSectionsHeading) {
    struct Case {
        const char* state;
        const char* item;
        const char* subject;  // within the line that names what the buttons act on
        const char* beside;   // the item left of it on its line, if any
    } cases[] = {
        {"not in Steam", "Add to Steam", "Not in Steam", ""},
        {"in Steam", "Remove from Steam", "In Steam, for", ""},
        {"in Steam, the launcher moved", "Update shortcut", "In Steam, for", ""},
        {"in Steam, the launcher moved", "Remove from Steam", "In Steam, for", "Update shortcut"},
        {"choosing", "##steam_dir", "Add to Steam", ""},
        {"choosing", "##steam_account", "Add to Steam", ""},
        {"choosing", "Add", "Add to Steam", ""},
        {"choosing", "Cancel", "Add to Steam", "Add"},
    };
    for (const Smallest& size : kSmallest) {
        App& a = start_filled();
        use(size);
        ASSERT_NO_FATAL_FAILURE(attach_pad());
        const std::string now = "/opt/wqx/wqx-launcher.AppImage";
        a.steam.launcher_path = [&] { return now; };
        // Folders whose drawn lines the temporary folder's path cannot
        // lengthen: the section must fit the pane whole. Nothing here opens them.
        auto installs = a.steam.installs;
        for (auto& install : installs) install.dir.replace(0, dir.path().size(), "/home/player");
        for (const Case& c : cases) {
            for (const bool pad_alone : {false, true}) {
                for (const Move way : {move_down, move_up}) {
                    SCOPED_TRACE(std::string(c.item) + " " + c.state + (way == move_down ? ", reached down" : ", reached up") +
                                 " by " + way_name(pad_alone) + " at scale " + std::to_string(size.scale));
                    SteamShortcutRecord& record = a.settings->settings.launcher.steam;
                    record = SteamShortcutRecord{};
                    a.steam.reset();
                    if (std::string(c.state) == "choosing") {
                        a.steam.choosing = true;
                        a.steam.installs = installs;
                        a.steam.install_index = 0;
                        a.steam.account_index = 1;
                    } else if (std::string(c.state) != "not in Steam") {
                        record.appid = 77;
                        record.account = "39734494";
                        record.account_name = "The player who named this account long ago";
                        record.dir = "/home/player/.local/share/Steam";
                        record.exe = std::string(c.state).find("moved") != std::string::npos
                                         ? "/home/player/Downloads/wqx-launcher.AppImage"
                                         : now;
                    }
                    a.page = Play;
                    pump(3);
                    a.page = System;
                    pump(3);
                    ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
                    if (way == move_up) to_last_item(pad_alone);
                    ASSERT_TRUE(reach(pad_alone, gui_item("page", {c.item}), gui_item("page", {c.beside}), way));
                    pump(2);
                    EXPECT_TRUE(cursor_item_in_sight({}, false));
                    const std::vector<std::string> shown = cursor_pane_lines();
                    EXPECT_TRUE(in_lines(shown, "Steam")) << "the heading is out of sight:\n" << joined(shown);
                    EXPECT_TRUE(within_a_line(shown, c.subject))
                        << "\"" << c.subject << "\" is out of sight:\n" << joined(shown);
                }
            }
        }
    }
}

// A pane just taller than the line naming what the Steam chooser acts on
// together with the chooser's buttons, but shorter than that with the
// section's heading: the combo box for the folder, reached down by the
// keyboard alone and by the gamepad alone, shows the whole chooser down to
// its buttons rather than the heading and the box alone.
TEST_F(CursorRulesTest, AWholeBlockIsShownRatherThanTheStartOfATallerOne) {
    // A folder whose path takes many lines, so the chooser is taller than
    // the smallest window's pane.
    std::string folder = dir.path();
    for (int i = 0; i < 20; ++i) folder += "/steam-library-folder-" + std::to_string(i);
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            SCOPED_TRACE(std::string(way_name(pad_alone)) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            a.steam.installs[0].dir = folder;
            a.page = System;
            frames(3);
            ImGuiWindow* page = gui_window("page");
            // The lines from the chooser's first to its buttons', and the
            // heading above them, each in sight with the buttons' line at
            // the pane's bottom.
            const auto in_sight_with_the_buttons = [&](bool& subject, bool& heading) {
                ImRect cancel;
                ASSERT_TRUE(locate("page", {"Cancel"}, cancel));
                ImGui::SetScrollY(page, page->Scroll.y + cancel.Max.y - page->InnerClipRect.Max.y + 1.0f);
                frames(2);
                std::vector<std::string> lines;
                for (const std::string& line : test::drawn_lines(page->InnerClipRect, page->Name))
                    lines.push_back(line.substr(line.find_first_not_of(' ')));
                ASSERT_TRUE(within_a_line(lines, "Cancel")) << joined(lines);
                subject = within_a_line(lines, "Add to Steam");
                heading = in_lines(lines, "Steam");
            };
            bool subject = false, heading = false;
            ASSERT_NO_FATAL_FAILURE(in_sight_with_the_buttons(subject, heading));
            ASSERT_FALSE(subject) << "the chooser was meant to be taller than the pane";
            // The window made taller until the chooser fits the pane whole,
            // then until the heading does too; the fixture's window lies
            // halfway between.
            int height = size.h, fits = 0;
            while (!heading && height < size.h + 2000) {
                height += 2;
                SDL_SetWindowSize(window, size.w, height);
                frames(2);
                ASSERT_NO_FATAL_FAILURE(in_sight_with_the_buttons(subject, heading));
                if (subject && !fits) fits = height;
            }
            ASSERT_TRUE(fits && heading);
            SDL_SetWindowSize(window, size.w, (fits + height) / 2);
            frames(2);
            ASSERT_NO_FATAL_FAILURE(in_sight_with_the_buttons(subject, heading));
            ASSERT_TRUE(subject && !heading) << "the chooser was meant to fit the pane without the heading";
            // Started again in that window, the cursor not yet shown.
            start_filled().steam.installs[0].dir = folder;
            apply_gui_style(size.scale);
            if (pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            app->page = System;
            pump(3);
            ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
            ASSERT_TRUE(step_to(pad_alone, gui_item("page", {"##steam_dir"}), move_down, 80));
            frames(2);
            EXPECT_TRUE(cursor_item_in_sight({}, false));
            const std::vector<std::string> shown = cursor_pane_lines();
            EXPECT_TRUE(within_a_line(shown, "Add to Steam")) << joined(shown);
            EXPECT_TRUE(within_a_line(shown, "Cancel")) << "the chooser's end is out of sight:\n" << joined(shown);
            app.reset();
            pad.reset();
        }
    }
}

// A message under an item, then a second one, longer, under the same item
// (Play's run message, the disc's, Steam's), with the cursor on the item
// by the keyboard alone and by the gamepad alone: each comes into sight
// whole with the item.
TEST_F(CursorRulesTest, ASecondLongerMessageComesIntoSightWithItsItem) {
    const std::string longer =
        "A second message, longer than the first, that the same item wrote after it: it wraps onto several lines "
        "and ends below the first.";
    struct Case {
        int32_t page;
        test::IdPath item;
        std::string App::*message;  // none: Steam's
    } cases[] = {
        {Play, {"Play"}, &App::run_message},
        {Disc, {"##path"}, &App::disc_message},
        {System, {"Add to Steam"}, nullptr},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(page_name(c.page)) + " by " + way_name(pad_alone) + " at scale " +
                             std::to_string(size.scale));
                App& a = start_quiet(size, pad_alone);
                ASSERT_FALSE(HasFatalFailure());
                std::string& message = c.message ? a.*c.message : a.steam.message;
                a.page = c.page;
                pump(3);
                ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
                ASSERT_TRUE(step_to(pad_alone, gui_item("page", c.item), move_down, 80));
                for (const std::string& text : {std::string("A first message."), longer}) {
                    message = text;
                    pump(3);
                    EXPECT_EQ(GImGui->NavId, gui_item("page", c.item));
                    EXPECT_TRUE(cursor_item_in_sight({}, false)) << text;
                    const std::string shown = joined(cursor_pane_lines());
                    EXPECT_TRUE(test::holds_wrapped(shown, text)) << "\"" << text << "\" is not whole in sight:\n"
                                                                  << shown;
                }
                app.reset();
                pad.reset();
            }
        }
    }
}

// Play pressed by the keyboard alone and by the gamepad alone, with a game
// that cannot run: the run message it writes comes into sight with the
// button.
TEST_F(CursorRulesTest, PlaysRunMessageComesIntoSightWithTheButton) {
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            SCOPED_TRACE(std::string(way_name(pad_alone)) + " at scale " + std::to_string(size.scale));
            App& a = start_quiet(size, pad_alone);
            ASSERT_FALSE(HasFatalFailure());
            a.page = Play;
            pump(3);
            ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
            ASSERT_TRUE(step_to(pad_alone, gui_item("page", {"Play"}), move_down, 20));
            step(pad_alone, move_enter);
            pump(3);
            ASSERT_FALSE(a.run_message.empty()) << "Play wrote nothing";
            EXPECT_TRUE(cursor_item_in_sight({}, false));
            const std::string shown = joined(cursor_pane_lines());
            EXPECT_TRUE(test::holds_wrapped(shown, a.run_message))
                << "\"" << a.run_message << "\" is not whole in sight:\n" << shown;
            app.reset();
            pad.reset();
        }
    }
}

// The open list of the Steam chooser's folders and of its accounts, each
// entry long enough to wrap and the list long enough to scroll: every entry
// the cursor reaches, walked down by the keyboard alone and by the gamepad
// alone, is in sight whole, none of it under the list's scroll bar.
TEST_F(CursorRulesTest, AnOpenListThatScrollsShowsEachEntryWhole) {
    // Names of words and names of one word wider than a line, which fills
    // its lines to their ends.
    const std::vector<std::string> names = {
        "The player who named this account long ago and kept the name since",
        "Aplayerwhosenamehasnoblankinitanywhereandgoesonwellpastthewidthofthelist",
        "Another player with a name of many short words in it, as some are",
        "Yetanotherplayerwithanamethatisonewordlongerthananylineofthelistholds",
        "A player",
        "Thelastplayerofthelistwithanamethatnolineholdswholeatthesmallestsize",
    };
    const std::string home = dir / "home/player";
    std::vector<SteamInstall> installs;
    std::vector<SteamAccount> accounts;
    std::vector<std::string> folder_labels, account_labels;
    for (size_t i = 0; i < names.size(); ++i) {
        accounts.push_back({std::to_string(1000 + i), names[i], i == 0});
        account_labels.push_back(names[i] + " (" + std::to_string(1000 + i) + ")");
        std::string label = "~/" + names[i] + "/Steam";
        std::replace(label.begin(), label.end(), ' ', '-');
        folder_labels.push_back(label);
        installs.push_back({home + "/" + std::to_string(i), label, {{"1", "", true}}});
    }
    struct Case {
        const char* list;
        bool folders;
    } cases[] = {{"##steam_dir", true}, {"##steam_account", false}};
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(c.list) + " by " + way_name(pad_alone) + " at scale " +
                             std::to_string(size.scale));
                App& a = start_filled();
                use(size);
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                a.steam.installs = installs;
                a.steam.installs[0].accounts = accounts;
                a.steam.install_index = 0;
                a.steam.account_index = 0;
                a.page = System;
                pump(3);
                ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
                ASSERT_TRUE(step_to(pad_alone, gui_item("page", {c.list}), move_down, 80));
                step(pad_alone, move_enter);
                pump(2);
                ImGuiWindow* list = GImGui->NavWindow;
                ASSERT_TRUE(list && (list->Flags & ImGuiWindowFlags_Popup)) << "the list did not open";
                ASSERT_TRUE(list->ScrollbarY) << "the list was meant to scroll";
                size_t seen = 0;
                walk_list(pad_alone, [&] {
                    ++seen;
                    const ImRect entry = ImGui::WindowRectRelToAbs(list, list->NavRectRel[0]);
                    const std::vector<std::string> lines = test::drawn_lines(entry, list->Name);
                    const std::vector<std::string>& labels = c.folders ? folder_labels : account_labels;
                    const bool whole = std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
                        return test::holds_wrapped(joined(lines), label);
                    });
                    EXPECT_TRUE(whole) << "an entry is not whole in sight:\n" << joined(lines);
                    const std::vector<std::string> cut = cut_off();
                    EXPECT_TRUE(cut.empty()) << joined(cut);
                });
                EXPECT_EQ(seen, names.size()) << "not every entry was reached";
                app.reset();
                pad.reset();
            }
        }
    }
}

// The narrow form's list of mods, open, with names of every length and
// mods on, off and unusable: each entry's first line ends in its state,
// apart from the name, and the name's lines hold it whole.
TEST_F(CursorRulesTest, AModListEntryWrapsShortOfItsState) {
    const std::vector<std::string> names = {
        "Lights",
        "Card backs drawn at twice the size, with every suit's colours as the arcade cabinet showed them",
        "Fieldtexturesforeveryduelfieldofthegameredrawnathighresolutionwithoutablank",
        "A mod whose manifest is broken, with a long name all the same",
    };
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            SCOPED_TRACE(std::string(way_name(pad_alone)) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            if (pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            for (size_t i = 0; i < names.size(); ++i) {
                ModInfo mod;
                mod.id = "mod_" + std::to_string(i);
                mod.name = names[i];
                mod.kind = "builtin";
                if (i + 1 == names.size()) mod.error = "mod.json: options: an entry is not an object";
                a.screens.mods.push_back(mod);
            }
            // Every other mod on, the game's own among them.
            std::map<std::string, std::string> states;  // by name
            for (size_t i = 0; i < a.screens.mods.size(); ++i) {
                const ModInfo& mod = a.screens.mods[i];
                ModSettings(&a.screens.file.doc).set_mod_enabled(mod.id, i % 2 == 0);
                states[mod.name] = !mod.error.empty() ? "cannot be used" : i % 2 == 0 ? "on" : "off";
            }
            select_mod_page(a.screens, "duel_view");
            a.page = Mods;
            pump(3);
            ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
            ASSERT_TRUE(step_to(pad_alone, gui_item("page", {"##mod"}), move_down, 10));
            step(pad_alone, move_enter);
            pump(2);
            ImGuiWindow* list = GImGui->NavWindow;
            ASSERT_TRUE(list && (list->Flags & ImGuiWindowFlags_Popup)) << "the list did not open";
            std::map<std::string, int> checked;
            walk_list(pad_alone, [&] {
                const ImRect entry = ImGui::WindowRectRelToAbs(list, list->NavRectRel[0]);
                const std::vector<std::string> lines = test::drawn_lines(entry, list->Name);
                ASSERT_FALSE(lines.empty());
                std::string rest;
                for (size_t i = 1; i < lines.size(); ++i) rest += " " + lines[i];
                bool known = false;
                for (const auto& [name, state] : states) {
                    const std::string& first = lines.front();
                    // "<the name's first line> <a blank or more> <state>"
                    if (first.size() < state.size() + 2 ||
                        first.compare(first.size() - state.size(), state.size(), state) != 0)
                        continue;
                    const std::string before = first.substr(0, first.size() - state.size());
                    if (before.back() != ' ') continue;
                    if (!test::holds_wrapped(before + rest, name) || !test::holds_wrapped(name, before + rest)) continue;
                    known = true;
                    ++checked[name];
                }
                EXPECT_TRUE(known) << "an entry is not its name beside its state:\n" << joined(lines);
            });
            for (const auto& [name, state] : states) EXPECT_EQ(checked[name], 1) << name;
            app.reset();
            pad.reset();
        }
    }
}

// Every binding table in the smallest windows with every row changed from
// its default: each row's "Default" button ends at its cell's end.
TEST_F(CursorRulesTest, ADefaultButtonEndsAtItsCellsEnd) {
    struct Place {
        const char* tab;
        test::IdPath table;
    } places[] = {{"keyboard", {"controls", "Keyboard", "keys"}},
                  {"gamepad", {"controls", "Gamepad", "pad"}},
                  {"hotkeys", {"controls", "Hotkeys", "hotkeys"}}};
    for (const Smallest& size : kSmallest) {
        App& a = start_filled();
        use(size);
        Settings& s = a.screens.file.settings;
        std::vector<std::string> rows;
        for (const PadButton& button : pad_buttons()) {
            s.input.keyboard[button.id] = {"Right Shift"};
            s.input.gamepad[button.id] = {default_gamepad("l1").front()};
        }
        for (const HotkeyAction& action : hotkey_actions()) s.input.hotkeys[action.id] = {{"F9"}};
        a.page = Controls;
        for (const Place& place : places) {
            a.screens.controls_tab_request = place.tab;
            frames(3);
            std::vector<std::string> ids;
            if (std::string(place.tab) == "hotkeys") {
                for (const HotkeyAction& action : hotkey_actions()) ids.push_back(action.id);
            } else {
                for (const PadButton& button : pad_buttons()) ids.push_back(button.id);
            }
            for (const std::string& id : ids) {
                SCOPED_TRACE(std::string(place.tab) + " " + id + " at scale " + std::to_string(size.scale));
                test::IdPath path = place.table;
                path.push_back(id);
                path.push_back("Default");
                ImRect button;
                ASSERT_TRUE(locate_in_sight("page", path, button));
                const ImGuiTable* table = ImGui::TableFindByID(gui_item("page", place.table));
                ASSERT_NE(table, nullptr);
                EXPECT_NEAR(button.Max.x, table->Columns[1].WorkMaxX, 1.0f);
            }
        }
    }
}

// A mod whose options stand in groups under their headings; "glow"'s name
// is given by the test.
const char* const kGroupedMod = R"({"schema": 1, "id": "grouped", "name": "Card table", "kind": "builtin",
  "options": [
    {"id": "speed", "name": "How fast the cards are dealt", "type": "float", "min": 0, "max": 2, "step": 0.1,
     "default": 1},
    {"id": "tint", "name": "Tint the duel field", "type": "bool", "group": "Colours", "default": false},
    {"id": "border", "name": "The border drawn around the field", "type": "enum", "group": "Colours",
     "default": "dark", "values": [{"id": "dark", "label": "Dark"}, {"id": "light", "label": "Light"}]},
    {"id": "glow", "name": "Glow", "type": "bool", "group": "Colours", "default": false},
    {"id": "hand", "name": "How many cards the hand shows", "type": "int", "group": "Hand", "min": 1, "max": 9,
     "default": 5}]})";

// The Mods page with a short mod pane (a long footer message), by the
// keyboard alone and by the gamepad alone, in both smallest windows. After
// every key, and after the change its own press makes, the cursor's item and
// the lines that name it are whole in the pane's view, with the cursor's
// frame drawn on the item:
// - a group's first option, reached down and reached up, with the group's
//   heading ("Colours");
// - a check box ticked, whose "Default" button then narrows its name, which
//   rewraps to one more line under the box;
// - Down after a click that hid the cursor: just off the foot of the pane's
//   scroll bar strip (on the page, which takes the focus with the cursor on
//   the "Mod" box), and on the strip's end (on the pane).
TEST_F(CursorRulesTest, TheCursorsItemAndTheLinesThatNameItStayInSightWithItsFrame) {
    enum class Act { reach_down, reach_up, tick, click_off_strip, click_strip_end };
    struct Row {
        const char* what;
        Act act;
    } rows[] = {
        {"the group's first option reached down", Act::reach_down},
        {"the group's first option reached up", Act::reach_up},
        {"a check box ticked", Act::tick},
        {"Down after a click off the strip's foot", Act::click_off_strip},
        {"Down after a click on the strip's end", Act::click_strip_end},
    };
    ASSERT_TRUE(make_dirs(game / "mods/grouped"));
    test::write_text(game / "mods/grouped/mod.json", kGroupedMod);
    for (const Smallest& size : kSmallest) {
        for (const Row& row : rows) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(row.what) + " by " + way_name(pad_alone) + " at scale " +
                             std::to_string(size.scale));
                App& a = start_filled();
                use(size);
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                a.status = long_status(600);
                a.page = Mods;
                select_mod_page(a.screens, "grouped");
                frames(3);
                ImGuiWindow* pane = gui_window("mod");
                ASSERT_NE(pane, nullptr);
                // Glow's name fills its line beside its check box, to the
                // width the "Default" button takes once the box is ticked.
                ModOption* glow = nullptr;
                std::map<ImGuiID, std::vector<std::string>> names;  // the lines that name each item
                for (ModInfo& mod : a.screens.mods)
                    for (ModOption& option : mod.options)
                        if (mod.id == "grouped") {
                            if (option.id == "glow") {
                                glow = &option;
                                option.name = name_filling(pane->WorkRect.GetWidth());
                            }
                            names[gui_item("mod", {option.id, "##v"})] = {option.name};
                        }
                ASSERT_NE(glow, nullptr);
                const ImGuiID tint = gui_item("mod", {"tint", "##v"}), glow_box = gui_item("mod", {"glow", "##v"});
                names[tint].insert(names[tint].begin(), "Colours");
                frames(2);
                std::string keys;
                const auto check = [&](const std::string& key) {
                    keys += key + " ";
                    // A press's change is laid out in the next frame, and the
                    // scroll it asks for applies in the one after.
                    pump(2);
                    SCOPED_TRACE("after " + keys);
                    if (!an_item_wholly_in_sight()) return;
                    ASSERT_TRUE(cursor_item_in_sight({}, false));
                    EXPECT_TRUE(frame_drawn_on_cursor());
                    const auto named = names.find(GImGui->NavId);
                    if (named == names.end()) return;
                    for (const std::string& name : named->second) EXPECT_TRUE(names_in_sight(name));
                };
                const auto key = [&](Move m) {
                    static const char* const key_names[] = {"Up", "Down", "Left", "Right", "Enter", "Escape"};
                    step(pad_alone, m);
                    check(key_names[m]);
                };
                ASSERT_NO_FATAL_FAILURE(enter_page(pad_alone));
                ASSERT_NO_FATAL_FAILURE(check("Down"));
                ASSERT_EQ(GImGui->NavId, gui_item("page", {"##mod"}));
                const auto down_to = [&](ImGuiID item) {
                    for (int i = 0; i < 10 && GImGui->NavId != item; ++i) key(move_down);
                    ASSERT_EQ(GImGui->NavId, item);
                };
                // A click that hides the cursor, the mouse left where it clicked.
                const auto click_at = [&](float x, float y) {
                    mouse_to(x, y);
                    pump(1);
                    mouse_button(true);
                    pump(1);
                    mouse_button(false);
                    pump(2);
                    keys += "(a click) ";
                    ASSERT_FALSE(GImGui->NavCursorVisible) << "the click was meant to hide the cursor";
                };
                const ImRect strip = ImGui::GetWindowScrollbarRect(pane, ImGuiAxis_Y);
                switch (row.act) {
                case Act::reach_down:
                    ASSERT_NO_FATAL_FAILURE(down_to(tint));
                    break;
                case Act::reach_up:
                    if (pad_alone) {
                        ASSERT_NO_FATAL_FAILURE(down_to(gui_item("mod", {"hand", "##v"})));
                    } else {
                        press_key(SDLK_END, SDL_SCANCODE_END);
                        check("End");
                    }
                    for (int i = 0; i < 10 && GImGui->NavId != tint; ++i) key(move_up);
                    ASSERT_EQ(GImGui->NavId, tint);
                    break;
                case Act::tick: {
                    ASSERT_NO_FATAL_FAILURE(down_to(glow_box));
                    // The name on one line beside the box, then on two.
                    const auto name_line = [&] {
                        for (const std::string& line : cursor_pane_lines())
                            if (line.rfind("Glow ", 0) == 0) return line;
                        return std::string();
                    };
                    const std::string last_word = glow->name.substr(glow->name.rfind(' ') + 1);
                    ASSERT_NE(name_line().find(" " + last_word), std::string::npos) << joined(cursor_pane_lines());
                    if (pad_alone) {
                        press(SDL_GAMEPAD_BUTTON_SOUTH);
                        check("South");
                    } else {
                        press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
                        check("Space");
                    }
                    ASSERT_TRUE(ModSettings(&a.screens.file.doc).mod_option_is_set("grouped", *glow));
                    EXPECT_EQ(name_line().find(" " + last_word), std::string::npos)
                        << "the name was meant to rewrap:\n" << joined(cursor_pane_lines());
                    break;
                }
                case Act::click_off_strip:
                    // A pixel past the strip's foot: the page's own.
                    ASSERT_GT(strip.GetWidth(), 0.0f);
                    ASSERT_NO_FATAL_FAILURE(click_at(strip.GetCenter().x, strip.Max.y + 1.0f));
                    key(move_down);
                    key(move_down);
                    break;
                case Act::click_strip_end:
                    // Past the bar's rounded end, on the pane.
                    ASSERT_GT(strip.GetWidth(), 0.0f);
                    ASSERT_NO_FATAL_FAILURE(click_at(strip.GetCenter().x, strip.Max.y - 1.0f));
                    key(move_down);
                    key(move_down);
                    break;
                }
                app.reset();
                pad.reset();
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
