// Where the tooltips of the keyboard's and gamepad's cursor lie in the
// smallest windows: off the item, off the lines that name it, off the
// controls the cursor goes to next; and where the mouse's lie.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/mods_page.h"
#include "app/tooltip_place.h"
#include "data/mods.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// A line drawn, without its leading blanks, and the rectangle its glyphs cover.
struct Line {
    std::string text;
    ImRect box;
};

// A marker beside a text (a mod option's "(restart)") is left out of the line.
std::vector<Line> lines_in(const ImRect& area, const std::string& only = "", const std::string& marker = "") {
    std::vector<ImRect> boxes;
    const std::vector<std::string> texts = test::drawn_lines(area, only, &boxes);
    std::vector<Line> lines;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string text = texts[i];
        const size_t at = marker.empty() ? std::string::npos : text.find(marker);
        if (at != std::string::npos) text.erase(at, marker.size());
        const size_t start = text.find_first_not_of(' ');
        lines.push_back({start == std::string::npos ? "" : text.substr(start), boxes[i]});
    }
    return lines;
}

std::string squeezed(const std::string& text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\n') s += c;
    return s;
}

// The rectangle of the lines, one after another, that begin with the text
// wrapped over them; none when no such lines were drawn.
std::optional<ImRect> text_box(const std::vector<Line>& lines, const std::string& text) {
    const std::string wanted = squeezed(text);
    for (size_t first = 0; first < lines.size(); ++first) {
        std::string spelled;
        ImRect box = lines[first].box;
        for (size_t i = first; i < lines.size() && spelled.size() < wanted.size(); ++i) {
            spelled += squeezed(lines[i].text);
            box.Add(lines[i].box);
        }
        if (!wanted.empty() && spelled.rfind(wanted, 0) == 0) return box;
    }
    return std::nullopt;
}

std::string describe(const ImRect& r) {
    std::ostringstream out;
    out << "(" << r.Min.x << "," << r.Min.y << ")-(" << r.Max.x << "," << r.Max.y << ")";
    return out.str();
}

std::string all_lines(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) text += line.text + "  " + describe(line.box) + "\n";
    return text;
}

// An item of the Controls page's Hotkeys tab, by its path inside the tab.
test::IdPath in_hotkeys(std::initializer_list<test::IdStep> rest) {
    test::IdPath path{"controls", "Hotkeys", "hotkeys"};
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
}

// Whether two rectangles share more than a rounding's worth.
bool meet(const ImRect& a, const ImRect& b) {
    return std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x) > 0.5f &&
           std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y) > 0.5f;
}

class TooltipPlaceTest : public SmallWindowTest {
protected:
    // The launcher full of long texts, the mod's options described, its
    // binding on a hotkey's key so that its chip explains the clash.
    App& start_described() {
        App& a = start_filled();
        for (ModInfo& mod : a.screens.mods)
            for (ModOption& option : mod.options) {
                if (option.id == "zoom") option.description = kZoomAbout;
                if (option.id == "corners") option.description = kCornersAbout;
            }
        for (const ModInfo& mod : a.screens.mods)
            if (const ModOption* peek = mod.id == "duel_view" ? find_option(mod, "peek") : nullptr)
                ModSettings(&a.screens.file.doc).set_option_value(mod, *peek, triggers_to_json({{"F9"}}));
        // A row of chips that wrap: its "+" and last chips on lines under its label's.
        a.screens.file.settings.input.hotkeys["save_state"] = {
            {"F5"}, {"Left Alt", "F5"}, {"Right Alt", "F5"}, {"Left GUI", "F5"}, {"Right GUI", "F5"}};
        select_mod_page(a.screens, "duel_view");
        return a;
    }

    // The keyboard's cursor shown on the item, as a move of the cursor onto
    // it leaves it; then the pane scrolled to show the item in its middle,
    // so that there is room around the item and what names it for a place
    // off both, however far a long folder's path spreads them (or at its
    // foot or its top, as a move down or up leaves it, the room all on one
    // side of it).
    enum class At { middle, top, foot };
    void cursor_onto(const std::string& in, const test::IdPath& path, At at = At::middle) {
        ImRect rect;
        ASSERT_TRUE(locate_in_sight(in, path, rect)) << "the item was not drawn";
        ImGuiContext& g = *GImGui;
        g.NavCursorVisible = true;
        g.NavHighlightItemUnderNav = true;
        frames(4);
        ASSERT_EQ(g.NavId, test::gui_item(in, path));
        ImGuiWindow* pane = g.NavWindow;
        const ImRect item = cursor_rect(), view = pane->InnerClipRect;
        const float off_middle = at == At::foot ? item.Max.y - view.Max.y
                                 : at == At::top ? item.Min.y - view.Min.y
                                                 : item.GetCenter().y - view.GetCenter().y;
        ImGui::SetScrollY(pane, pane->Scroll.y + off_middle);
        frames(4);
        ASSERT_EQ(g.NavId, test::gui_item(in, path));
        ASSERT_TRUE(g.NavCursorVisible);
    }

    // The rectangle of the cursor's item in the last frame.
    static ImRect cursor_rect() {
        ImGuiWindow* holder = GImGui->NavWindow;
        return ImGui::WindowRectRelToAbs(holder, holder->NavRectRel[0]);
    }

    static constexpr const char* kZoomAbout =
        "Zero lets you skip at once; two draws the camera back until the whole field and both hands are in sight.";
    static constexpr const char* kCornersAbout =
        "Moved, the counters stay clear of the cards that the duel lays out in the middle of the field.";
};

// The order of the places' rules: a place worse by one rule loses to one
// worse by every rule after it; places alike in all are neither better;
// distances within half a pixel are alike.
TEST(TooltipPlaceOrder, AnEarlierRuleOutweighsEveryLaterOne) {
    using Worsen = std::function<void(TooltipPlaceScore&)>;
    const std::vector<std::pair<const char*, Worsen>> rules = {
        {"over the item", [](TooltipPlaceScore& s) { s.item = 1; }},
        {"over its names", [](TooltipPlaceScore& s) { s.names = 1; }},
        {"over the next control", [](TooltipPlaceScore& s) { s.next = 1; }},
        {"over the footer or the next row", [](TooltipPlaceScore& s) { s.footer = 1; }},
        {"beside the page's pane", [](TooltipPlaceScore& s) { s.pane = 1; }},
        {"farther", [](TooltipPlaceScore& s) { s.distance = 40.0f; }},
        {"over another named item", [](TooltipPlaceScore& s) { s.others = 2; }},
    };
    for (size_t i = 0; i < rules.size(); ++i) {
        TooltipPlaceScore worse, later;
        rules[i].second(worse);
        for (size_t j = i + 1; j < rules.size(); ++j) rules[j].second(later);
        EXPECT_TRUE(better_tooltip_place(later, worse)) << rules[i].first << " outweighs every later rule";
        EXPECT_FALSE(better_tooltip_place(worse, later)) << rules[i].first;
        EXPECT_FALSE(better_tooltip_place(worse, worse)) << rules[i].first << ", alike";
    }
    TooltipPlaceScore near, nearly;
    nearly.distance = 0.4f;
    near.others = 1;
    EXPECT_TRUE(better_tooltip_place(nearly, near)) << "as near, off the other items";
}

// The cursor on each kind of control that explains itself in a tooltip, in
// both smallest windows: the tooltip meets neither the control nor the lines
// that name it (a mod option's name, a row's label, the Steam folder's box
// and line above the account's box, the section's subject and heading), nor,
// in Steam's chooser, the Add and Cancel buttons the cursor goes to next.
TEST_F(TooltipPlaceTest, TheCursorsTooltipLiesOffItsItemAndWhatNamesIt) {
    App& a = start_described();
    const std::string folder = a.steam.installs[0].dir;
    ASSERT_GE(a.steam.installs.size(), 2u) << "the chooser was meant to show a folder's box";
    struct Case {
        const char* what;
        int32_t page;
        const char* tab;
        const char* in;
        test::IdPath item;
        std::string tip;    // a part of the tooltip's text
        std::string names;  // the text naming the item: an option's name, a row's label
        bool under = false;  // the item stands on a line under its row's label
    } cases[] = {
        {"a slider", Mods, "", "mod", {"zoom", "##v"}, kZoomAbout, "How far the camera draws back from the field"},
        {"a choice box", Mods, "", "mod", {"aspect", "##v"}, kAspectAbout,
         "Aspect ratio of the duel field when the window is wide"},
        {"a check box", Mods, "", "mod", {"corners", "##v"}, kCornersAbout,
         "Move the life-point counters to the corners"},
        {"a binding's chip", Mods, "", "mod", {"peek", "0", "##chip"}, "Also bound to",
         "Show the opponent's hand while this is held"},
        {"a binding's remove button", Mods, "", "mod", {"peek", "0", "x"}, "Remove F9",
         "Show the opponent's hand while this is held"},
        {"a hotkey's +", Controls, "hotkeys", "page", in_hotkeys({"menu", "+"}), "Add a key, a gamepad input", "Menu"},
        {"a hotkey's remove button", Controls, "hotkeys", "page", in_hotkeys({"menu", "0", "x"}),
         "Remove Right Ctrl + Right Shift", "Menu"},
        {"a hotkey's +, a row with one key", Controls, "hotkeys", "page", in_hotkeys({"fullscreen", "+"}),
         "Add a key, a gamepad input", "Fullscreen"},
        {"a hotkey's + under its label", Controls, "hotkeys", "page", in_hotkeys({"save_state", "+"}),
         "Add a key, a gamepad input", "Save state", true},
        {"a hotkey's remove button under its label", Controls, "hotkeys", "page",
         in_hotkeys({"save_state", "4", "x"}), "Remove Right GUI + F5", "Save state", true},
        {"Steam's account box", System, "", "page", {"##steam_account"},
         "The player who named this account long ago (39734494)", ""},
    };
    for (const Smallest& size : kSmallest) {
        use(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(size.scale));
            a.page = c.page;
            a.screens.controls_tab_request = c.tab;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(cursor_onto(c.in, c.item));
            const ImGuiWindow* tip = tooltip_window();
            ASSERT_NE(tip, nullptr) << "no tooltip";
            EXPECT_TRUE(test::holds_wrapped(tooltip_text(), c.tip)) << tooltip_text();
            const ImRect place = tip->Rect();
            const ImRect item = cursor_rect();
            EXPECT_FALSE(meet(place, item)) << "the tooltip " << describe(place) << " covers the item " << describe(item);

            // What names the item, read from what the frame drew.
            std::vector<std::pair<std::string, ImRect>> naming;
            const ImGuiWindow* holder = gui_window(c.in);
            if (c.page == Mods) {
                const std::vector<Line> lines = lines_in(holder->InnerClipRect, holder->Name, "(restart)");
                const std::optional<ImRect> name = text_box(lines, c.names);
                ASSERT_TRUE(name) << all_lines(lines);
                naming.emplace_back("the option's name", *name);
            } else if (c.page == Controls) {
                // The row's label, alone in the table's first column.
                const ImGuiTable* table = ImGui::TableFindByID(test::gui_item("page", in_hotkeys({})));
                ASSERT_NE(table, nullptr);
                const ImRect column(table->Columns[0].MinX, holder->InnerClipRect.Min.y, table->Columns[0].MaxX,
                                    holder->InnerClipRect.Max.y);
                const std::vector<Line> lines = lines_in(column, holder->Name);
                const std::optional<ImRect> label = text_box(lines, c.names);
                ASSERT_TRUE(label) << all_lines(lines);
                naming.emplace_back("the row's label", *label);
                if (c.under) {
                    ASSERT_GE(item.Min.y, label->Max.y) << "the row's chips were meant to wrap";
                }
            } else {
                // The folder's line, however many lines its path wraps onto
                // and however many of them are in sight, between the folder's
                // box and the account's; the subject and the heading when in
                // sight. All start where the account's box does but the heading.
                const ImRect above(item.Min.x - 1.0f, holder->InnerClipRect.Min.y, holder->InnerClipRect.Max.x,
                                   item.Min.y);
                std::optional<ImRect> line;
                for (const Line& l : lines_in(above, holder->Name)) {
                    if (l.text.rfind("~", 0) != 0 && squeezed(folder).find(squeezed(l.text)) != std::string::npos) {
                        if (!line) line = l.box;
                        line->Add(l.box);
                    }
                    if (l.text == "Add to Steam") naming.emplace_back("the subject", l.box);
                }
                ASSERT_TRUE(line) << all_lines(lines_in(above, holder->Name));
                naming.emplace_back("the folder's line", *line);
                for (const Line& l : lines_in(holder->InnerClipRect, holder->Name))
                    if (l.text == "Steam") naming.emplace_back("the heading", l.box);
            }
            for (const auto& [what, r] : naming)
                EXPECT_FALSE(meet(place, r)) << "the tooltip " << describe(place) << " covers " << what << " "
                                             << describe(r);

            // Nor the control the cursor goes to next, where Down finds one
            // in the same pane; nor, in Steam's chooser, the folder's box, Add
            // and Cancel: compared in the pane's content, which may scroll
            // with the move.
            ImGuiWindow* pane = GImGui->NavWindow;
            const ImGuiID on = GImGui->NavId;
            ImRect in_pane = place;
            in_pane.Translate(ImVec2(-pane->DC.CursorStartPos.x, -pane->DC.CursorStartPos.y));
            press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
            if (GImGui->NavId != on && GImGui->NavWindow == pane) {
                const ImRect next = pane->NavRectRel[0];
                EXPECT_FALSE(meet(in_pane, next)) << "the tooltip " << describe(in_pane) << " covers the next control "
                                                  << describe(next) << " in the pane's content";
            }
            for (const char* other : c.page == System ? std::vector<const char*>{"##steam_dir", "Add", "Cancel"}
                                                      : std::vector<const char*>{}) {
                ImRect r;
                ASSERT_TRUE(locate("page", {other}, r)) << other;
                const ImRect drawn = pane->NavRectRel[0];
                EXPECT_FALSE(meet(in_pane, drawn)) << "the tooltip " << describe(in_pane) << " covers " << other << " "
                                                   << describe(drawn) << " in the pane's content";
            }
        }
    }
}

// A description of some 850 letters: in both smallest windows, taller than
// the room above and below its control in the pane's middle, and at the
// pane's foot taller at scale 1.5 than the room above its name unless the
// tooltip is made wider.
std::string long_about() {
    std::string about;
    for (int i = 1; about.size() < 850; ++i)
        about += "Step " + std::to_string(i) + " draws the camera a little further back, and the cards, the counters "
                 "and the field's edges follow it. ";
    about.resize(about.rfind(' ', 850));
    return about;
}

// A name whose first word is wider than a tooltip's line.
const std::string kLongWord =
    "Duel-view-for-the-field-the-counters-and-the-cards-as-a-wide-screen-shows-them";

// Where room is short, in both smallest windows (and a wide mod list as
// tall), the cursor on an item at the middle or the foot of its pane: its
// tooltip holds its whole text, meets neither the item nor the lines that
// name it, and where such a place is free it lies in the page's pane, off the
// footer and its red message, and off the row under the item's.
TEST_F(TooltipPlaceTest, WhereRoomIsShortTheTooltipStaysInThePaneWhole) {
    const std::string chord = "Right Ctrl + Right Shift + Right Alt + Keypad Enter";
    struct Case {
        const char* what;
        int32_t page;
        const char* tab;
        const char* in;
        test::IdPath item;
        std::string tip;                 // the tooltip's whole text
        std::vector<std::string> names;  // the lines that name the item
        std::string next_row;            // the label of the row under the item's
        bool in_pane;                    // a place in the page's pane is free
        std::function<void(App&)> set;
        bool tab_bar = false;  // the Graphics page's tab bar names the item
        bool wide = false;     // in a window wide enough for the mod list
        At at = At::middle;    // where in its pane the item stands
    } cases[] = {
        {"a remove button of the last row", Controls, "hotkeys", "page", in_hotkeys({"menu", "0", "x"}),
         "Remove Escape", {"Menu"}, "", true,
         [](App& a) { a.screens.file.settings.input.hotkeys.erase("menu"); }},
        {"a slider above the next option's name", Mods, "", "mod", {"zoom", "##v"}, "Zero skips at once.",
         {"How far the camera draws back from the field"}, "Show the opponent's hand", true,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 for (ModOption& option : mod.options)
                     if (option.id == "zoom") option.description = "Zero skips at once.";
         }},
        {"the last control of a pane over a red footer", Mods, "", "mod", {"peek", "+"},
         "Add a key, a gamepad input or a chord (up to 4 inputs held together)",
         {"Show the opponent's hand while this is held"}, "", true,
         [](App& a) { a.screens.save_error = "the settings folder is read only"; }},
        {"a cut chord's chip over the row of the same chord", Controls, "hotkeys", "page",
         in_hotkeys({"load_state", "0", "##chip"}), chord, {"Load state"}, "Menu", true,
         [](App& a) {
             a.screens.file.settings.input.hotkeys["load_state"] = {
                 {"Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter"}};
         }},
        {"the Graphics page's filter box", Graphics, "", "page", {"filters", "###filter_3d", "filter_3d", "##filter"},
         "None (the PS1's pixels)", {}, "", true,
         [](App& a) {
             a.screens.file.settings.video.renderer = "gpu";
             a.screens.file.settings.video.filter.filter = "none";
         },
         true},
        {"a check box under its group's heading", Mods, "", "mod", {"corners", "##v"}, kCornersAbout,
         {"Move the life-point counters to the corners", "Counters"}, "How far", true,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 for (ModOption& option : mod.options)
                     if (option.id == "corners" || option.id == "zoom") option.group = "Counters";
         }},
        {"a data mod's check box under its heading", Mods, "", "modlist", {"hd_pack", "##on"}, "Off", {"Data mods"},
         "", true,
         [](App& a) {
             ModInfo pack;
             pack.id = "hd_pack";
             pack.name = "HD pack";
             pack.kind = "data";
             pack.dir = "/home/a-player/.local/share/wqx/mods/hd_pack";
             a.screens.mods.push_back(pack);
         },
         false, true},
        {"a slider described at length", Mods, "", "mod", {"zoom", "##v"}, long_about(),
         {"How far the camera draws back from the field"}, "", false,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 for (ModOption& option : mod.options)
                     if (option.id == "zoom") option.description = long_about();
         },
         false, false, At::foot},
        {"a cut box whose name has a word wider than a line", Mods, "", "page", {"##mod"}, kLongWord + " and more",
         {}, "", true,
         [](App& a) {
             for (ModInfo& mod : a.screens.mods)
                 if (mod.id == "duel_view") mod.name = kLongWord + " and more";
         }},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(size.scale));
            App& a = start_described();
            c.set(a);
            use(size);
            if (c.wide) SDL_SetWindowSize(window, 2 * size.w, size.h);
            a.page = c.page;
            a.screens.controls_tab_request = c.tab;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(cursor_onto(c.in, c.item, c.at));
            const ImGuiWindow* tip = tooltip_window();
            ASSERT_NE(tip, nullptr) << "no tooltip";
            EXPECT_TRUE(test::holds_wrapped(tooltip_text(), c.tip)) << tooltip_text();
            const ImRect place = tip->Rect();
            const ImRect item = cursor_rect();
            EXPECT_FALSE(meet(place, item)) << "the tooltip " << describe(place) << " covers the item " << describe(item);

            // The naming lines, read where they stand: a row's label alone
            // in the table's first column.
            const ImGuiWindow* holder = gui_window(c.in);
            ImRect area = holder->InnerClipRect;
            if (c.page == Controls) {
                const ImGuiTable* table = ImGui::TableFindByID(test::gui_item("page", in_hotkeys({})));
                ASSERT_NE(table, nullptr);
                area = ImRect(table->Columns[0].MinX, area.Min.y, table->Columns[0].MaxX, area.Max.y);
            }
            const std::vector<Line> lines = lines_in(area, holder->Name, "(restart)");
            std::vector<std::pair<std::string, ImRect>> naming;
            for (const std::string& name : c.names) {
                const std::optional<ImRect> box = text_box(lines, name);
                ASSERT_TRUE(box) << name << " not found in\n" << all_lines(lines);
                naming.emplace_back(name, *box);
            }
            if (c.tab_bar) {
                const ImGuiTabBar* bar = GImGui->TabBars.GetByKey(test::gui_item("page", {"filters"}));
                ASSERT_NE(bar, nullptr);
                naming.emplace_back("the tab bar", bar->BarRect);
            }
            for (const auto& [what, r] : naming)
                EXPECT_FALSE(meet(place, r)) << "the tooltip " << describe(place) << " covers " << what << " "
                                             << describe(r);
            if (!c.in_pane) continue;

            // In the pane's height, off the footer; inside the pane whenever
            // the pane is as wide as the tooltip.
            const ImRect pane = gui_window("page")->Rect();
            EXPECT_TRUE(place.Min.y >= pane.Min.y - 0.5f && place.Max.y <= pane.Max.y + 0.5f)
                << "the tooltip " << describe(place) << " leaves the page's pane " << describe(pane) << " for the footer";
            if (place.GetWidth() <= pane.GetWidth()) {
                EXPECT_TRUE(pane.Contains(place)) << "the tooltip " << describe(place) << " lies beside the page's pane "
                                                  << describe(pane);
            }
            // The nearest such place: against the item or a line naming it
            // (whose glyphs lie inside the line's frame).
            ImRect reach = place;
            reach.Expand(ImGui::GetFrameHeight() / 2 + ImGui::GetStyle().ItemSpacing.y / 2);
            bool near = meet(reach, item);
            std::string names;
            for (const auto& [what, r] : naming) {
                near = near || meet(reach, r);
                names += " " + what + " " + describe(r);
            }
            EXPECT_TRUE(near) << "the tooltip " << describe(place) << " lies far from the item " << describe(item)
                              << " and its names:" << names;
            if (!c.next_row.empty()) {
                const std::optional<ImRect> label = text_box(lines, c.next_row);
                ASSERT_TRUE(label) << c.next_row << " not found in\n" << all_lines(lines);
                const ImRect row(pane.Min.x, label->Min.y, pane.Max.x, label->Max.y);
                EXPECT_FALSE(meet(place, row)) << "the tooltip " << describe(place) << " covers the next row "
                                               << describe(row);
            }
        }
    }
}

// The mouse resting on an item shows the item's tooltip at the pointer,
// also where the keyboard's cursor was left on the item and hidden: the
// pointer moved within the item takes the tooltip along, and off the item
// the tooltip goes.
TEST_F(TooltipPlaceTest, AMouseUsersTooltipFollowsThePointer) {
    App& a = start_described();
    struct Case {
        const char* what;
        int32_t page;
        const char* tab;
        const char* in;
        test::IdPath item;
        std::string tip;
    } cases[] = {
        {"a cut choice", Mods, "", "mod", {"aspect", "##v"}, "4:3 (as the PS1 drew it, with borders)"},
        {"a hotkey's +", Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "+"},
         "Add a key, a gamepad input"},
        {"a hotkey's remove button", Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "0", "x"},
         "Remove Right Ctrl + Right Shift"},
    };
    for (const Smallest& size : kSmallest) {
        use(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(size.scale));
            a.page = c.page;
            a.screens.controls_tab_request = c.tab;
            frames(3);
            // The cursor left on the item, hidden.
            ImRect item;
            ASSERT_TRUE(locate_in_sight(c.in, c.item, item));
            ASSERT_EQ(GImGui->NavId, test::gui_item(c.in, c.item));
            ASSERT_FALSE(GImGui->NavCursorVisible);
            std::vector<ImVec2> places;
            // The pointer stands on whole pixels.
            const float moved = std::floor(item.GetHeight() / 3);
            for (const float down : {0.0f, moved}) {
                mouse_to(std::floor(item.Min.x) + 2.0f, std::floor(item.Min.y) + 2.0f + down);
                frames(3);
                const ImGuiWindow* tip = tooltip_window();
                ASSERT_NE(tip, nullptr) << "no tooltip";
                EXPECT_TRUE(test::holds_wrapped(tooltip_text(), c.tip)) << tooltip_text();
                places.push_back(tip->Pos);
            }
            EXPECT_NEAR(places[1].y - places[0].y, moved, 0.5f)
                << "the pointer moved down by " << moved << ", the tooltip from " << places[0].y << " to "
                << places[1].y;
            // Off the item the tooltip goes, though the hidden cursor stays on it.
            mouse_to(1, 1);
            frames(3);
            EXPECT_EQ(tooltip_window(), nullptr) << "the tooltip follows the pointer off its item: " << tooltip_text();
        }
    }
}

// The mouse on the line that says which account a chooser of one account
// adds the game for, cut short, in the smallest windows: its tooltip, the
// account whole, lies off the line and off the Add and Cancel buttons under
// it, wherever the pointer rests on the line.
TEST_F(TooltipPlaceTest, TheSteamAccountLinesTooltipStaysOffAddAndCancel) {
    App& a = start_filled();
    const std::string name = "The player who named this account long ago and never once thought of renaming it";
    a.steam.installs[0].accounts = {{"39734494", name, true}};
    a.steam.account_index = 0;
    a.page = System;
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        use(size);
        frames(3);
        ImRect add;
        ASSERT_TRUE(locate_in_sight("page", {"Add"}, add));
        // The line near the pane's top, with the room for a tooltip under it.
        ImGuiWindow* page = gui_window("page");
        std::optional<ImRect> line = text_box(lines_in(page->InnerClipRect, page->Name), "For The");
        ASSERT_TRUE(line) << all_lines(lines_in(page->InnerClipRect, page->Name));
        ImGui::SetScrollY(page, page->Scroll.y + line->Min.y - page->InnerClipRect.Min.y - ImGui::GetFontSize());
        frames(3);
        ImRect cancel;
        ASSERT_TRUE(locate("page", {"Add"}, add));
        ASSERT_TRUE(locate("page", {"Cancel"}, cancel));
        const std::vector<Line> lines = lines_in(page->InnerClipRect, page->Name);
        line = text_box(lines, "For The");
        ASSERT_TRUE(line) << all_lines(lines);
        EXPECT_FALSE(test::holds_wrapped(all_lines(lines), name)) << "meant to be cut";
        for (float x = line->Min.x + 1.0f; x < line->Max.x; x += ImGui::GetFontSize()) {
            mouse_to(x, line->GetCenter().y);
            frames(3);
            const ImGuiWindow* tip = tooltip_window();
            ASSERT_NE(tip, nullptr) << "no tooltip with the pointer at " << x;
            EXPECT_TRUE(test::holds_wrapped(tooltip_text(), name + " (39734494)")) << tooltip_text();
            const ImRect place = tip->Rect();
            for (const auto& [what, r] : {std::pair<const char*, ImRect>{"the line", *line}, {"Add", add},
                                          {"Cancel", cancel}})
                EXPECT_FALSE(meet(place, r)) << "with the pointer at " << x << ", the tooltip " << describe(place)
                                             << " covers " << what << " " << describe(r);
        }
        mouse_to(1, 1);
        frames(2);
    }
}

}  // namespace
}  // namespace ferrolin
