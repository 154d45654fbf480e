// A tooltip's lines as the GUI draws them, in the smallest windows, for the
// keyboard's cursor and for the mouse: the whole text, broken between words,
// a word broken inside itself only where it is wider than a whole line.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mods_page.h"
#include "data/mods.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// The text's words, one space between each two: how a text broken into lines
// reads with its lines joined by single spaces.
std::string one_spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\n') {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "  [" + line + "]\n";
    return all;
}

// A name whose first word is wider than a tooltip's line, in both smallest windows.
const std::string kLongWord = "Duel-view-for-the-field-the-counters-and-the-cards-as-a-wide-screen-shows-them";

const std::string kZoomAbout =
    "Zero lets you skip at once; two draws the camera back until the whole field and both hands are in sight.";
const std::string kCornersAbout =
    "Moved, the counters stay clear of the cards that the duel lays out in the middle of the field.";
const std::string kWideChoice = "4:3 (as the PS1 drew it, with borders at both sides of a wide screen)";
const std::string kPreset = "Faithful to the original release in every respect";
const std::string kPresetAbout = "Every option as the PlayStation release had it, its dithering and its borders.";
const std::string kAccount = "The player who named this account long ago and never once thought of renaming it";

class TooltipLinesTest : public SmallWindowTest {
protected:
    // The launcher full of long texts: the mod's options described, its
    // choice wider than its box, its binding on a hotkey's key, and a mod of
    // a preset whose name is wider than its row.
    App& start_described() {
        make_dirs(game / "mods/classic_look");
        test::write_text(game / "mods/classic_look/mod.json", R"json({"schema": 1, "id": "classic_look",
          "name": "Classic look", "kind": "builtin",
          "options": [{"id": "dither", "name": "Dithering", "type": "bool", "default": false}],
          "presets": [{"id": "faithful", "name": ")json" + kPreset + R"json(", "description": ")json" +
                                                            kPresetAbout + R"json(", "values": {"dither": true}}]})json");
        App& a = start_filled();
        for (ModInfo& mod : a.screens.mods)
            for (ModOption& option : mod.options) {
                if (option.id == "zoom") option.description = kZoomAbout;
                if (option.id == "corners") option.description = kCornersAbout;
                if (option.id == "aspect") option.values[0].label = kWideChoice;
            }
        for (const ModInfo& mod : a.screens.mods)
            if (const ModOption* peek = mod.id == "duel_view" ? find_option(mod, "peek") : nullptr)
                ModSettings(&a.screens.file.doc).set_option_value(mod, *peek, triggers_to_json({{"F9"}}));
        a.screens.file.settings.video.renderer = "gpu";
        a.screens.file.settings.video.filter.filter = "none";
        select_mod_page(a.screens, "duel_view");
        return a;
    }

    // The tooltip's lines as drawn, each without its leading blanks.
    static std::vector<std::string> tooltip_lines() {
        const ImGuiWindow* tip = tooltip_window();
        if (!tip) return {};
        std::vector<std::string> lines;
        for (const std::string& line : test::drawn_lines(tip->Rect(), tip->Name)) {
            const size_t start = line.find_first_not_of(' ');
            lines.push_back(start == std::string::npos ? "" : line.substr(start));
        }
        return lines;
    }

    // Whether the lines read as the text: joined with single spaces, the
    // pieces of a word broken over lines joined without one; and whether each
    // word broken so is wider than the widest line drawn (no line of the
    // tooltip could hold it whole).
    ::testing::AssertionResult read_whole(const std::vector<std::string>& drawn, const std::string& text,
                                          std::vector<std::string>* broken_words = nullptr) {
        const std::string wanted = one_spaced(text);
        if (drawn.empty()) return ::testing::AssertionFailure() << "no tooltip";
        std::vector<std::string> lines;
        for (const std::string& line : drawn) lines.push_back(one_spaced(line));
        std::string read = lines[0];
        std::vector<std::string> broken;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t at = read.size();
            // Where the text goes on with no space, the line ended inside a word.
            if (at > 0 && at < wanted.size() && wanted[at] != ' ' && wanted.compare(0, at, read) == 0) {
                const size_t before = wanted.rfind(' ', at - 1);
                const size_t start = before == std::string::npos ? 0 : before + 1;
                broken.push_back(wanted.substr(start, std::min(wanted.find(' ', at), wanted.size()) - start));
                read += lines[i];
            } else {
                read += " " + lines[i];
            }
        }
        if (read != wanted)
            return ::testing::AssertionFailure() << "the lines\n" << listed(drawn) << "read\n  " << read << "\nnot\n  "
                                                 << wanted;
        if (broken_words) *broken_words = broken;
        if (broken.empty()) return ::testing::AssertionSuccess();
        std::vector<std::string> measured = lines;
        measured.insert(measured.end(), broken.begin(), broken.end());
        const std::vector<float> widths = text_widths(measured);
        const float widest = *std::max_element(widths.begin(), widths.begin() + static_cast<long>(lines.size()));
        for (size_t i = 0; i < broken.size(); ++i)
            if (widths[lines.size() + i] <= widest)
                return ::testing::AssertionFailure() << "\"" << broken[i] << "\" (" << widths[lines.size() + i]
                                                     << " wide) is broken, though a line of the tooltip is " << widest
                                                     << " wide:\n" << listed(drawn);
        return ::testing::AssertionSuccess();
    }
};

// Every kind of control and text that explains itself in a tooltip, in both
// smallest windows, the keyboard's cursor on it and then the mouse resting
// on it (a label's tooltip is the mouse's alone, a description the cursor's
// alone): the lines drawn read as the tooltip's whole text, broken between
// words; the word of a mod's name and of an option's name wider than a whole
// line is broken, and whole in what it reads as.
TEST_F(TooltipLinesTest, ATooltipBreaksBetweenWordsAndLosesNothing) {
    const std::string chord = "Right Ctrl + Right Shift + Right Alt + Keypad Enter";
    const test::IdPath hotkeys{"controls", "Hotkeys", "hotkeys"};
    const auto in_hotkeys = [&](std::initializer_list<test::IdStep> rest) {
        test::IdPath path = hotkeys;
        path.insert(path.end(), rest.begin(), rest.end());
        return path;
    };
    struct Case {
        const char* what;
        int32_t page;
        const char* tab;  // the Controls page's tab shown
        const char* mod;  // the mod shown on the Mods page
        const char* in;
        test::IdPath item;  // with a label, an item that brings it into sight
        std::string label;  // the drawn text the mouse rests on, else the item
        std::string tip;
        bool cursor, mouse;  // whose tooltip it is
        std::function<void(App&)> set = nullptr;
        bool wider_word = false;  // kLongWord in it is wider than a whole line
    } cases[] = {
        {"a hotkey's +", Controls, "hotkeys", "", "page", in_hotkeys({"menu", "+"}), "",
         "Add a key, a gamepad input or a chord (up to 4 inputs held together)", true, true},
        {"a hotkey's remove button", Controls, "hotkeys", "", "page", in_hotkeys({"menu", "0", "x"}), "",
         "Remove " + chord, true, true},
        {"a cut chip", Controls, "hotkeys", "", "page", in_hotkeys({"menu", "0", "##chip"}), "", chord, true, true},
        {"a hotkey's label", Controls, "hotkeys", "", "page", in_hotkeys({"menu", "+"}), "Menu",
         "Opens the in-game menu (the game pauses); again returns to the game", false, true},
        {"a key's +", Controls, "keyboard", "", "page", {"controls", "Keyboard", "keys", "up", "+"}, "", "Add a key",
         true, true},
        {"the second player's label", Controls, "gamepad", "", "page", {"controls", "Gamepad"}, "Player 2",
         "The gamepad that drives the second pad, for two-player games", false, true},
        {"a slider", Mods, "", "duel_view", "mod", {"zoom", "##v"}, "", kZoomAbout, true, false},
        {"an option's name", Mods, "", "duel_view", "mod", {"zoom", "##v"},
         "How far the camera", kZoomAbout, false, true},
        {"a cut choice box", Mods, "", "duel_view", "mod", {"aspect", "##v"}, "",
         std::string(kAspectAbout) + "\n" + kWideChoice, true, true},
        {"a check box", Mods, "", "duel_view", "mod", {"corners", "##v"}, "", kCornersAbout, true, false},
        {"an option's restart marker", Mods, "", "duel_view", "mod", {"corners", "##v"}, "(restart)",
         "Changing it in the game takes effect at the next start", false, true},
        {"a binding's chip that clashes", Mods, "", "duel_view", "mod", {"peek", "0", "##chip"}, "",
         "Also bound to the hotkey Load state", true, true},
        {"a binding's remove button", Mods, "", "duel_view", "mod", {"peek", "0", "x"}, "", "Remove F9", true, true},
        {"the cut mod box", Mods, "", "duel_view", "page", {"##mod"}, "",
         "Duel view: the field, the counters and the cards as a wide screen shows them", true, true},
        {"the mod box, a word of its name wider than a line", Mods, "", "duel_view", "page", {"##mod"}, "",
         "The " + kLongWord + " mod", true, true,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 if (mod.id == "duel_view") mod.name = "The " + kLongWord + " mod";
         },
         true},
        {"an option's name, a word of it wider than a line", Mods, "", "duel_view", "mod", {"zoom", "##v"}, "Camera",
         "Camera " + kLongWord + "\n" + kZoomAbout, false, true,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 for (ModOption& option : mod.options)
                     if (option.id == "zoom") option.name = "Camera " + kLongWord;
         },
         true},
        {"a cut preset", Mods, "", "classic_look", "mod", {"faithful", "##preset"}, "", kPreset + "\n" + kPresetAbout,
         true, true},
        {"the cut filter box", Graphics, "", "", "page", {"filters", "###filter_3d", "filter_3d", "##filter"}, "",
         "None (the PS1's pixels)", true, true},
        {"a cut tab", Graphics, "", "", "page", {"filters", "###filter_3d"}, "", "Polygon battles and fusions", true,
         true},
        {"Steam's account box", System, "", "", "page", {"##steam_account"}, "",
         "The player who named this account long ago (39734494)", true, true},
        {"Steam's line of one account", System, "", "", "page", {"Add"}, "For The", kAccount + " (39734494)", false,
         true,
         [](App& a) {
             a.steam.installs[0].accounts = {{"39734494", kAccount, true}};
             a.steam.account_index = 0;
         }},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(size.scale));
            App& a = start_described();
            if (c.set) c.set(a);
            use(size);
            a.page = c.page;
            a.screens.controls_tab_request = c.tab;
            if (c.mod[0]) select_mod_page(a.screens, c.mod);
            mouse_to(1, 1);
            frames(3);
            ImRect item;
            ASSERT_TRUE(locate_in_sight(c.in, c.item, item)) << "the item was not drawn";
            const auto check = [&](const std::string& by) {
                std::vector<std::string> broken;
                EXPECT_TRUE(read_whole(tooltip_lines(), c.tip, &broken)) << by;
                if (c.wider_word) {
                    EXPECT_NE(std::find(broken.begin(), broken.end(), kLongWord), broken.end())
                        << by << ", meant to be broken:\n" << listed(tooltip_lines());
                }
            };

            if (c.cursor) {
                ImGuiContext& g = *GImGui;
                g.NavCursorVisible = true;
                g.NavHighlightItemUnderNav = true;
                frames(4);
                ASSERT_EQ(g.NavId, test::gui_item(c.in, c.item));
                ASSERT_TRUE(g.NavCursorVisible);
                check("by the cursor");
            }
            if (!c.mouse) continue;
            // Where the item lies now, the cursor hidden, as after a move of the mouse.
            ASSERT_TRUE(locate_in_sight(c.in, c.item, item));
            ImVec2 spot = item.GetCenter();
            if (!c.label.empty()) {
                // The middle of the label, where its line shows it.
                const ImGuiWindow* holder = gui_window(c.in);
                std::vector<ImRect> boxes;
                const std::vector<std::string> lines =
                    test::drawn_lines(holder->InnerClipRect, holder->Name, &boxes);
                size_t line = 0, at = std::string::npos;
                for (; line < lines.size() && at == std::string::npos; ++line) at = lines[line].find(c.label);
                ASSERT_NE(at, std::string::npos) << c.label << " not drawn in\n" << listed(lines);
                --line;
                const size_t start = lines[line].find_first_not_of(' ');
                const std::vector<float> widths = text_widths({lines[line].substr(start, at - start), c.label});
                spot = ImVec2(boxes[line].Min.x + widths[0] + widths[1] / 2, boxes[line].GetCenter().y);
            }
            mouse_to(spot.x, spot.y);
            frames(3);
            check("by the mouse at " + std::to_string(spot.x) + "," + std::to_string(spot.y));
            mouse_to(1, 1);
            frames(2);
        }
    }
}

}  // namespace
}  // namespace ferrolin
