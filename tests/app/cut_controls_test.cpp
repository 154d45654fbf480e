// Buttons, tabs and combo boxes whose text is wider than their pane in the
// smallest windows: each shows its text whole, or cut with a mark and whole
// in its tooltip, for the mouse resting on it and for the keyboard's and the
// gamepad's cursor on it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mods_page.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

const std::string kFaithful = "Faithful to the original release in every respect";
const std::string kFaithfulAbout = "Every option as the PlayStation release had it, its dithering and its borders.";
const std::string kModern = "Modern comfort settings for players on a wide screen";
const std::string kChord = "Right Ctrl + Right Shift + Right Alt + Keypad Enter";

// The tooltips asked for in the last frame, those hidden in favour of a later
// one too: the GUI hides its own under ours, which would still be two asks.
int tooltips_asked() {
    int shown = 0;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) ++shown;
    return shown;
}

// The marks of a cut: "...", and the one the GUI draws in a tab its bar
// shortens, the font's own ellipsis character.
std::vector<std::string> marks() {
    std::vector<std::string> found{"..."};
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        char utf8[5];
        found.emplace_back(utf8, static_cast<size_t>(ImTextCharToUtf8(utf8, font->EllipsisChar)));
    }
    return found;
}

bool marked(const std::string& text) {
    for (const std::string& mark : marks())
        if (text.find(mark) != std::string::npos) return true;
    return false;
}

// The text without its marks, in the pieces they leave.
std::vector<std::string> unmarked_pieces(std::string text) {
    for (const std::string& mark : marks())
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), "\n");
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Whether what a control shows of a text is of that text: its runs of
// letters in the text in their order. A letter whose tail a small button's
// frame clips (the "p" of "Keypad") reads as a gap.
bool of_the_text(const std::string& text, const std::string& shown) {
    size_t at = 0;
    for (size_t start = shown.find_first_not_of(" \n"); start != std::string::npos;) {
        const size_t end = std::min(shown.find_first_of(" \n", start), shown.size());
        at = text.find(shown.substr(start, end - start), at);
        if (at == std::string::npos) return false;
        at += end - start;
        start = shown.find_first_not_of(" \n", end);
    }
    return true;
}

// Whether the text holds the part exactly once, however either is wrapped:
// a tooltip shows a control's whole text, and only once.
bool once_in(const std::string& text, const std::string& part) {
    const auto squeezed = [](const std::string& t) {
        std::string s;
        for (char c : t)
            if (c != ' ' && c != '\n') s += c;
        return s;
    };
    const std::string all = squeezed(text), one = squeezed(part);
    const size_t first = all.find(one);
    return first != std::string::npos && all.find(one, first + 1) == std::string::npos;
}

class CutControlsTest : public SmallWindowTest {
protected:
    // The filled launcher with a mod of long preset names besides, on the
    // Graphics page's GPU renderer, so that its tabs take the cursor.
    App& start_with_presets() {
        make_dirs(game / "mods/classic_look");
        test::write_text(game / "mods/classic_look/mod.json", R"json({"schema": 1, "id": "classic_look",
          "name": "Classic look", "kind": "builtin",
          "options": [{"id": "dither", "name": "Dithering", "type": "bool", "default": false}],
          "presets": [
            {"id": "faithful", "name": ")json" + kFaithful + R"json(", "description": ")json" + kFaithfulAbout +
                                                               R"json(", "values": {"dither": true}},
            {"id": "modern", "name": ")json" + kModern + R"json(", "values": {"dither": false}},
            {"id": "plain", "name": "Plain", "values": {"dither": false}}]})json");
        App& a = start_filled();
        a.screens.file.settings.video.renderer = "gpu";
        a.screens.file.settings.video.filter.filter = "none";
        return a;
    }
};

// Every kind of control with a text wider than its pane can be (a preset's
// button, first in its row and alone on a line of its own; a tab; a combo
// box; a binding's button), in both smallest windows, the cursor moved onto
// it by the keyboard alone and by the gamepad alone, then the mouse resting
// on it: the control shows its text whole, or cut with a mark, and then a
// single tooltip holds the whole text.
TEST_F(CutControlsTest, ACutControlIsMarkedAndWholeInItsTooltip) {
    struct Case {
        const char* what;
        int32_t page;
        const char* tab;  // the Controls page's tab shown
        const char* mod;  // the mod shown on the Mods page
        const char* pane;
        test::IdPath item;
        std::vector<test::IdPath> beside;  // items the walk down may land on instead, left or right of it
        Move then;
        std::string whole;
        std::string tip;  // what its tooltip holds when it is cut
        bool meant_cut;   // cut in one of the smallest windows at least
    } cases[] = {
        {"a preset first in its row", Mods, "", "classic_look", "mod", {"faithful", "##preset"}, {}, move_right,
         kFaithful, kFaithful + "\n" + kFaithfulAbout, true},
        {"a preset on a line of its own", Mods, "", "classic_look", "mod", {"modern", "##preset"}, {}, move_right,
         kModern, kModern, true},
        {"the Graphics page's first tab", Graphics, "", "", "page", {"filters", "###filter_3d"}, {}, move_right,
         "Polygon battles and fusions", "Polygon battles and fusions", true},
        {"the Graphics page's second tab", Graphics, "", "", "page", {"filters", "###filter_2d"},
         {{"filters", "###filter_3d"}}, move_right, "The duel field and the menus", "The duel field and the menus",
         true},
        {"the Controls page's tab", Controls, "keyboard", "", "page", {"controls", "Gamepad"},
         {{"controls", "Keyboard"}}, move_right, "Gamepad", "Gamepad", false},
        {"the Graphics page's filter box", Graphics, "", "", "page", {"filters", "###filter_3d", "filter_3d", "##filter"},
         {}, move_right, "None (the PS1's pixels)", "None (the PS1's pixels)", true},
        {"the mod picker", Mods, "", "duel_view", "page", {"##mod"}, {}, move_right,
         "Duel view: the field, the counters and the cards as a wide screen shows them",
         "Duel view: the field, the counters and the cards as a wide screen shows them", true},
        {"a mod's choice box", Mods, "", "duel_view", "mod", {"aspect", "##v"}, {}, move_right,
         "4:3 (as the PS1 drew it, with borders)", std::string(kAspectAbout) + "4:3 (as the PS1 drew it, with borders)",
         true},
        {"Steam's folder box", System, "", "", "page", {"##steam_dir"}, {}, move_right, "~/.local/share/Steam",
         "~/.local/share/Steam", false},
        {"Steam's account box", System, "", "", "page", {"##steam_account"}, {}, move_right,
         "The player who named this account long ago (39734494)",
         "The player who named this account long ago (39734494)", true},
        {"a binding's chip", Controls, "hotkeys", "", "page", {"controls", "Hotkeys", "hotkeys", "menu", "0", "##chip"},
         {{"controls", "Hotkeys", "hotkeys", "menu", "0", "x"},
          {"controls", "Hotkeys", "hotkeys", "menu", "+"},
          {"controls", "Hotkeys", "hotkeys", "menu", "Default"}},
         move_left, kChord, kChord, true},
    };
    std::vector<bool> cut_seen(std::size(cases), false);
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            for (size_t n = 0; n < std::size(cases); ++n) {
                const Case& c = cases[n];
                SCOPED_TRACE(std::string(c.what) + (pad_alone ? ", the gamepad alone" : ", the keyboard alone") +
                             " at scale " + std::to_string(size.scale));
                App& a = start_with_presets();
                use(size);
                if (pad_alone && !pad) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                a.page = c.page;
                a.screens.controls_tab_request = c.tab;
                if (c.mod[0]) select_mod_page(a.screens, c.mod);
                frames(3);
                const std::vector<std::string> cut = cut_off();
                EXPECT_TRUE(cut.empty()) << joined(cut);
                const ImGuiID target = test::gui_item(c.pane, c.item);
                std::vector<ImGuiID> beside;
                for (const test::IdPath& path : c.beside) beside.push_back(test::gui_item(c.pane, path));

                // Down the page to it (or up, for one above the first item), or to an item
                // beside it and then across.
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(pad_enter_page());
                } else {
                    ASSERT_NO_FATAL_FAILURE(key_enter_page());
                }
                for (const Move way : {move_down, move_up}) {
                    for (Standing last; GImGui->NavId != target && standing() != last;) {
                        last = standing();
                        const bool across = std::find(beside.begin(), beside.end(), last.item) != beside.end();
                        step(pad_alone, across ? c.then : way);
                    }
                }
                ASSERT_EQ(GImGui->NavId, target) << "the cursor did not reach it";
                frames(3);
                ASSERT_TRUE(GImGui->NavCursorVisible);
                ImGuiWindow* holder = GImGui->NavWindow;
                const ImRect rect = ImGui::WindowRectRelToAbs(holder, holder->NavRectRel[0]);
                // A small button's letters reach past its frame, as far as the line's spacing.
                ImRect letters = rect;
                letters.Expand(ImVec2(0.0f, ImGui::GetStyle().ItemSpacing.y / 2));
                std::string shown;
                for (const std::string& line : test::drawn_lines(letters, holder->Name)) shown += line + "\n";
                if (test::holds_wrapped(shown, c.whole)) continue;
                cut_seen[n] = true;
                EXPECT_TRUE(marked(shown)) << "cut with no mark: " << shown;
                for (const std::string& piece : unmarked_pieces(shown))
                    EXPECT_TRUE(of_the_text(c.whole, piece)) << "\"" << piece << "\" is not of the text";
                EXPECT_TRUE(once_in(tooltip_text(), c.tip)) << "by the cursor: " << tooltip_text();
                EXPECT_EQ(tooltips_asked(), 1) << "by the cursor";

                // The mouse moved, off every item: the cursor still shows on it, and so does the tooltip.
                mouse_to(1, 1);
                frames(1);
                mouse_to(2, 2);
                frames(3);
                ASSERT_FALSE(GImGui->NavHighlightItemUnderNav) << "the mouse did not count as moved";
                ASSERT_TRUE(GImGui->NavCursorVisible && GImGui->NavId == target);
                EXPECT_TRUE(once_in(tooltip_text(), c.tip)) << "by the cursor: " << tooltip_text();
                EXPECT_EQ(tooltips_asked(), 1) << "by the cursor";

                // The mouse alone resting on it, for as long as the GUI waits
                // before a tooltip of its own.
                ImGui::SetNavCursorVisible(false);
                mouse_to(rect.GetCenter().x, rect.GetCenter().y);
                frames(60);
                EXPECT_TRUE(once_in(tooltip_text(), c.tip)) << "by the mouse: " << tooltip_text();
                EXPECT_EQ(tooltips_asked(), 1) << "by the mouse";
                mouse_to(1, 1);
                frames(2);
            }
        }
    }
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ(cut_seen[n], cases[n].meant_cut) << cases[n].what << (cases[n].meant_cut ? " was meant to be cut"
                                                                                         : " was meant to be whole");
}

// The Graphics page's tabs, cut short in both smallest windows, with the GPU
// renderer and with Software, which takes no input on them: the mouse resting
// on one brings its whole name, and only its name, in a single tooltip, at
// once and for as long as it rests there.
TEST_F(CutControlsTest, ACutTabIsWholeInTheMousesTooltip) {
    const struct {
        const char* id;
        std::string whole;
    } tabs[] = {{"###filter_3d", "Polygon battles and fusions"}, {"###filter_2d", "The duel field and the menus"}};
    for (const Smallest& size : kSmallest) {
        for (const char* renderer : {"gpu", "software"}) {
            for (const auto& tab : tabs) {
                SCOPED_TRACE(tab.whole + " with " + renderer + " at scale " + std::to_string(size.scale));
                App& a = start_with_presets();
                a.screens.file.settings.video.renderer = renderer;
                use(size);
                a.page = Graphics;
                frames(3);
                ImRect rect;
                ASSERT_TRUE(locate_in_sight("page", {"filters", tab.id}, rect));
                std::string shown;
                for (const std::string& line : test::drawn_lines(rect, gui_window("page")->Name)) shown += line + "\n";
                EXPECT_FALSE(test::holds_wrapped(shown, tab.whole)) << "meant to be cut: " << shown;
                // The pointer comes from elsewhere in the window.
                mouse_to(1, 1);
                frames(1);
                mouse_to(rect.GetCenter().x, rect.GetCenter().y);
                // Not after the GUI's wait for a tooltip of its own; the name
                // alone, without the tab's id that its label holds after "###".
                for (const int wait : {3, 60}) {
                    frames(wait);
                    EXPECT_EQ(test::squeezed(tooltip_text()), test::squeezed(tab.whole)) << tooltip_text();
                    EXPECT_EQ(tooltips_asked(), 1);
                }
                mouse_to(1, 1);
                frames(2);
            }
        }
    }
}

// The preset row in the smallest windows: the presets in their order, a
// name wider than the row cut to a line of its own, a short one after it.
TEST_F(CutControlsTest, PresetsKeepTheirOrderWhenCut) {
    App& a = start_with_presets();
    select_mod_page(a.screens, "classic_look");
    a.page = Mods;
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        use(size);
        frames(3);
        std::vector<ImRect> buttons;
        for (const test::IdPath& path : std::vector<test::IdPath>{
                 {"faithful", "##preset"}, {"modern", "##preset"}, {"plain", "##preset"}}) {
            ImRect rect;
            ASSERT_TRUE(locate("mod", path, rect)) << path.front().text;
            buttons.push_back(rect);
        }
        const ImRect pane = gui_window("mod")->WorkRect;
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_LE(buttons[i].Max.x, pane.Max.x + 0.5f) << "preset " << i + 1 << " past the pane's edge";
            if (i == 0) continue;
            // Reading order: on a lower line, or further right on the same one.
            const bool lower = buttons[i].Min.y >= buttons[i - 1].Max.y;
            const bool right = buttons[i].Min.y == buttons[i - 1].Min.y && buttons[i].Min.x > buttons[i - 1].Max.x;
            EXPECT_TRUE(lower || right) << "preset " << i + 1 << " comes before preset " << i;
        }
        // The long ones each take a line; the short one follows the last.
        EXPECT_GE(buttons[1].Min.y, buttons[0].Max.y);
        EXPECT_GE(buttons[2].Min.y, buttons[1].Max.y);
    }
}

}  // namespace
}  // namespace ferrolin
