// Names from outside the launcher (a mod's, its options' and presets', Steam's
// folders and accounts, a path, a message) drawn as written wherever they
// stand, whatever "#" they hold: the GUI reads what follows "##" in a label or
// a preview as an id and would leave it out.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mods_page.h"
#include "app/widgets.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::IdPath;

const char* const kNames[] = {"Player##1", "Shader pack##Nine", "Quick###start", "Shader pack for C#", "##Twelve"};

// Where a place is drawn: the Mods page's list stands in a wide window only,
// its "Mod" box in a narrow one.
enum class Layout { wide, narrow, any };

struct Window {
    const char* what;
    float scale;
    int w, h;
    Layout layout;
};
const Window kWindows[] = {{"a wide window", 1.0f, 1280, 900, Layout::wide},
                           {"the smallest window", kSmallest[0].scale, kSmallest[0].w, kSmallest[0].h, Layout::narrow},
                           {"the smallest window at scale 1.5", kSmallest[1].scale, kSmallest[1].w, kSmallest[1].h,
                            Layout::narrow}};

class NamesTest : public SmallWindowTest {
public:
    // A launcher whose mod, option, value, group and preset, Steam folder
    // and accounts, settings folder and status carry the name; those read
    // from a whole pane after a word of their own, so no two show one text.
    // More presets may follow the first.
    App& start_named(const std::string& name, const Window& size, const std::vector<std::string>& more = {}) {
        std::string presets = R"({"id": "quick", "name": "Preset )" + name + R"(", "values": {"shade": "b"}})";
        for (size_t i = 0; i < more.size(); ++i)
            presets += R"(, {"id": "more)" + std::to_string(i) + R"(", "name": ")" + more[i] +
                       R"(", "values": {"shade": "a"}})";
        test::write_text(game / "wqx", "");
        make_dirs(game / "mods/named");
        test::write_text(game / "mods/named/mod.json", R"({"schema": 1, "id": "named", "name": "Mod )" + name +
                                                           R"(", "kind": "builtin", "options": [
            {"id": "shade", "name": "Option )" + name + R"(", "type": "enum", "group": "Group )" + name +
                                                           R"(", "default": "a",
             "values": [{"id": "a", "label": "Value )" + name + R"("}, {"id": "b", "label": "Other"}]},
            {"id": "keys", "name": "Keys", "type": "binding", "group": "Group )" + name + R"(",
             "default": [["Left Alt", "#"]]}],
          "presets": [)" + presets + "]}");
        settings_folder = dir / ("Saves " + name);
        make_dirs(settings_folder);
        SDL_SetWindowSize(window, size.w, size.h);
        apply_gui_style(size.scale);
        AppOptions options;
        options.game = game / "wqx";
        options.check_updates = false;
        App& a = start(SettingsDir{settings_folder, 0, ""}, options);
        a.page = Mods;
        select_mod_page(a.screens, "named");
        a.steam.choosing = true;
        a.steam.installs = {
            {path_join(dir / "home", ".local/share/Steam"), name, {{"12", name, false}, {"34", "Second", true}}},
            {path_join(dir / "home", ".steam/steam"), "Other", {{"7", name, false}}},
        };
        a.steam.install_index = 0;
        a.steam.account_index = 0;
        frames(3);
        return a;
    }

    // The text drawn inside the item, its lines joined; for an item that
    // shows its text cut with "...", the tooltip the mouse brings, which
    // holds it whole.
    std::string item_text(const std::string& in, const IdPath& path) {
        ImRect rect;
        if (!locate_in_sight(in, path, rect)) return "(not drawn)";
        const std::string text = joined(test::drawn_lines(rect, gui_window(in)->Name));
        if (text.find("...") == std::string::npos) return text;
        mouse_to(rect.GetCenter().x, rect.GetCenter().y);
        frames(3);
        const std::string tip = tooltip_text();
        mouse_to(1, 1);
        frames(2);
        return "cut: " + text + "whole: " + tip;
    }
    // The same for an entry of a box's open list; choosing it closes the list.
    std::string entry_text(const std::string& in, const IdPath& box, const IdPath& entry) {
        if (!click(in, box)) return "(no box)";
        const std::string text = item_text("##Combo_00", entry);
        click("##Combo_00", entry);
        return text;
    }
    // Everything a window shows, its lines joined.
    std::string window_text(const std::string& name) {
        frames(1);
        const ImGuiWindow* w = gui_window(name);
        if (!w) return "(no window)";
        return joined(test::drawn_lines(w->InnerClipRect, w->Name));
    }
    // A mod option's control, in the options' table or stacked without one.
    IdPath option_item(const std::string& name, const std::string& option, const IdPath& rest) {
        IdPath in_table{"optsGroup " + name, option};
        in_table.insert(in_table.end(), rest.begin(), rest.end());
        ImRect rect;
        if (locate("mod", in_table, rect)) return in_table;
        IdPath stacked{option};
        stacked.insert(stacked.end(), rest.begin(), rest.end());
        return stacked;
    }

protected:
    std::string settings_folder;
};

struct Place {
    const char* what;
    Layout layout;
    // What the place shows, and the text it should hold whole.
    std::function<std::string(NamesTest&, App&, const std::string&)> shown;
    std::function<std::string(const std::string&)> expected;
};

std::string with(const char* word, const std::string& name) { return std::string(word) + " " + name; }

TEST_F(NamesTest, NamesAreDrawnAsWritten) {
    const std::vector<Place> places = {
        {"the mod's heading", Layout::any,
         [](NamesTest&, App&, const std::string&) {
             const ImGuiWindow* pane = gui_window("mod");
             if (!pane) return std::string("(no pane)");
             const std::vector<std::string> lines = test::drawn_lines(pane->InnerClipRect, pane->Name);
             return lines.empty() ? std::string("(nothing)") : lines.front();
         },
         [](const std::string& name) { return with("Mod", name); }},
        {"the mod list's entry", Layout::wide,
         [](NamesTest& t, App&, const std::string&) { return t.item_text("modlist", {"named", "###name"}); },
         [](const std::string& name) { return with("Mod", name); }},
        {"the Mod box's preview", Layout::narrow,
         [](NamesTest& t, App&, const std::string&) { return t.item_text("page", {"##mod"}); },
         [](const std::string& name) { return with("Mod", name); }},
        {"the Mod box's open list", Layout::narrow,
         [](NamesTest& t, App&, const std::string&) { return t.entry_text("page", {"##mod"}, {0, "###entry"}); },
         [](const std::string& name) { return with("Mod", name); }},
        {"the preset's button", Layout::any,
         [](NamesTest& t, App&, const std::string&) { return t.item_text("mod", {"quick", "##preset"}); },
         [](const std::string& name) { return with("Preset", name); }},
        {"the options' group", Layout::any,
         [](NamesTest& t, App&, const std::string&) { return t.window_text("mod"); },
         [](const std::string& name) { return with("Group", name); }},
        {"the option's name", Layout::any,
         [](NamesTest& t, App&, const std::string& name) {
             // In sight with its control.
             t.item_text("mod", t.option_item(name, "shade", {"##v"}));
             return t.window_text("mod");
         },
         [](const std::string& name) { return with("Option", name); }},
        {"the value in the option's box", Layout::any,
         [](NamesTest& t, App&, const std::string& name) {
             return t.item_text("mod", t.option_item(name, "shade", {"##v"}));
         },
         [](const std::string& name) { return with("Value", name); }},
        {"the value in the option's open list", Layout::any,
         [](NamesTest& t, App&, const std::string& name) {
             return t.entry_text("mod", t.option_item(name, "shade", {"##v"}), {0, "###entry"});
         },
         [](const std::string& name) { return with("Value", name); }},
        {"a key's chip", Layout::any,
         [](NamesTest& t, App&, const std::string& name) {
             return t.item_text("mod", t.option_item(name, "keys", {"0", "##chip"}));
         },
         [](const std::string&) { return std::string("Left Alt + #"); }},
        {"the Steam folder's box", Layout::any,
         [](NamesTest& t, App& a, const std::string&) {
             a.page = System;
             return t.item_text("page", {"##steam_dir"});
         },
         [](const std::string& name) { return name; }},
        {"the Steam folder's open list", Layout::any,
         [](NamesTest& t, App& a, const std::string&) {
             a.page = System;
             return t.entry_text("page", {"##steam_dir"}, {0, "###entry"});
         },
         [](const std::string& name) { return name; }},
        {"the Steam account's box", Layout::any,
         [](NamesTest& t, App& a, const std::string&) {
             a.page = System;
             return t.item_text("page", {"##steam_account"});
         },
         [](const std::string& name) { return name + " (12)"; }},
        {"the Steam account's open list", Layout::any,
         [](NamesTest& t, App& a, const std::string&) {
             a.page = System;
             return t.entry_text("page", {"##steam_account"}, {0, "###entry"});
         },
         [](const std::string& name) { return name + " (12)"; }},
        {"the folder's one account", Layout::any,
         [](NamesTest& t, App& a, const std::string&) {
             a.page = System;
             a.steam.install_index = 1;
             // In sight with the button it names the account for.
             t.item_text("page", {"Add"});
             return t.window_text("page");
         },
         [](const std::string& name) { return "For " + name + " (7)"; }},
        {"the footer's settings file", Layout::any,
         [](NamesTest& t, App&, const std::string&) { return t.window_text("##launcher"); },
         [](const std::string& name) { return path_join(with("Saves", name), "settings.json"); }},
        {"the footer's status", Layout::any,
         [](NamesTest& t, App& a, const std::string& name) {
             a.status = with("Status", name);
             return t.window_text("##launcher");
         },
         [](const std::string& name) { return with("Status", name); }},
    };
    for (const char* name : kNames) {
        for (const Window& size : kWindows) {
            for (const Place& place : places) {
                if (place.layout != Layout::any && place.layout != size.layout) continue;
                SCOPED_TRACE(std::string(place.what) + " of \"" + name + "\" in " + size.what);
                App& a = start_named(name, size);
                const std::string shown = place.shown(*this, a, name);
                EXPECT_TRUE(test::holds_wrapped(shown, place.expected(name))) << shown;
            }
        }
    }
}

// The measures of texts as written are the room their items take: the part
// after a "##" counts, and a box as wide as its measure shows its choice whole.
TEST_F(NamesTest, MeasuresAsWrittenAreTheRoomTaken) {
    const std::string text = "Reset##the rest an id would hide";
    float measured = 0, button = 0, small = 0;
    App& a = open(System, {}, false);
    a.screens.system_hook = [&](float) {
        measured = button_width_as_written(text);
        button_as_written("##big", text);
        button = ImGui::GetItemRectSize().x;
        small_button_as_written("##small", text);
        small = ImGui::GetItemRectSize().x;
        ImGui::SetNextItemWidth(combo_width_as_written(text));
        if (begin_combo_as_written("##box", text)) ImGui::EndCombo();
    };
    frames(2);
    EXPECT_FLOAT_EQ(measured, button);
    EXPECT_FLOAT_EQ(measured, small);
    for (const char* item : {"##big", "##small", "##box"}) {
        const std::string shown = item_text("page", {item});
        EXPECT_TRUE(test::holds_wrapped(shown, text)) << item << ": " << shown;
    }
}

// A row of buttons makes room for their whole names, the part after a "##"
// too: a button that would not fit beside the one before starts a line.
TEST_F(NamesTest, PresetButtonsMakeRoomForTheWholeName) {
    const std::vector<std::string> more = {"Calm##a quiet start", "Slow###a long start"};
    for (const Window& size : kWindows) {
        SCOPED_TRACE(size.what);
        start_named("Plain", size, more);
        for (size_t i = 0; i < more.size(); ++i) {
            const std::string shown = item_text("mod", {"more" + std::to_string(i), "##preset"});
            EXPECT_TRUE(test::holds_wrapped(shown, more[i])) << shown;
            const std::vector<std::string> cut = cut_off();
            EXPECT_TRUE(cut.empty()) << joined(cut);
        }
    }
}

}  // namespace
}  // namespace ferrolin
