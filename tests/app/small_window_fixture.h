// The launcher in the smallest windows it allows, filled with long texts,
// and what the tests of those windows read back from a frame.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "path_lines.h"
#include "known_disc.h"
#include "test_util.h"

namespace ferrolin {

using test::gui_item;
using test::gui_window;
using test::TempDir;

// What this frame drew past the edge of the window or region that holds it:
// an item reaching past a region's right edge (the regions of the launcher
// window never scroll sideways, so it would be cut), a table column whose
// content is wider than the column, and a letter cut by its clip rectangle.
inline std::vector<std::string> cut_off() {
    std::vector<std::string> found;
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* w : g.Windows) {
        if (!w->Active || w->Hidden || (w->Flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_HorizontalScrollbar)))
            continue;
        const float over = w->DC.CursorMaxPos.x - w->WorkRect.Max.x;
        if (over > 0.5f) found.push_back(std::string(w->Name) + ": an item " + std::to_string(over) + " past its edge");
    }
    for (int t = 0; t < g.Tables.GetMapSize(); ++t) {
        const ImGuiTable* table = g.Tables.TryGetMapData(t);
        if (!table || table->LastFrameActive != g.FrameCount) continue;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = table->Columns[c];
            const float over = std::max(column.ContentMaxXFrozen, column.ContentMaxXUnfrozen) - column.ClipRect.Max.x;
            if (column.IsVisibleX && over > 0.5f)
                found.push_back(std::string(table->OuterWindow->Name) + ": column " + std::to_string(c) +
                                " of a table is " + std::to_string(over) + " too narrow");
        }
    }
    // Letters, by their place in the font atlas.
    std::map<std::pair<float, float>, unsigned> letters;
    ImFontAtlasBuilder* builder = ImGui::GetIO().Fonts->Builder;
    for (int b = 0; b < builder->BakedPool.Size; ++b)
        for (const ImFontGlyph& glyph : builder->BakedPool[b].Glyphs)
            if (glyph.Visible) letters[{glyph.U0, glyph.V0}] = glyph.Codepoint;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned k = 0; k + 5 < cmd.ElemCount; k += 6) {
                const ImDrawVert& a = list->VtxBuffer[list->IdxBuffer[int(cmd.IdxOffset + k)] + cmd.VtxOffset];
                const ImDrawVert& z = list->VtxBuffer[list->IdxBuffer[int(cmd.IdxOffset + k + 2)] + cmd.VtxOffset];
                const auto letter = letters.find({a.uv.x, a.uv.y});
                if (letter == letters.end()) continue;
                const ImGuiWindow* owner = ImGui::FindWindowByName(list->_OwnerName);
                if (owner && (owner->Flags & ImGuiWindowFlags_HorizontalScrollbar)) continue;
                if (a.pos.x < cmd.ClipRect.x - 0.5f || z.pos.x > cmd.ClipRect.z + 0.5f)
                    found.push_back(std::string(list->_OwnerName) + ": the letter '" +
                                    std::string(1, char(letter->second)) + "' is cut at x " +
                                    std::to_string(int(a.pos.x)));
            }
    }
    return found;
}

// The tooltip shown in the last frame, if any.
inline ImGuiWindow* tooltip_window() {
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip)) return w;
    return nullptr;
}

// Its text, its lines joined.
inline std::string tooltip_text() {
    const ImGuiWindow* w = tooltip_window();
    if (!w) return "(no tooltip)";
    std::string text;
    for (const std::string& line : test::drawn_lines(w->Rect(), w->Name)) text += line + " ";
    return text;
}

inline constexpr const char* kAspectAbout =
    "How wide the duel field is drawn when the window is wider than the PlayStation's own picture; the cards keep "
    "their shape either way, and the counters move with the field's edges. ";

// The page list's entries in sight, each in brackets.
inline std::string list_entries() {
    const ImGuiWindow* list = gui_window("nav");
    std::string entries;
    for (const std::string& line : test::drawn_lines(list->InnerClipRect, list->Name))
        entries += "[" + line.substr(line.find_first_not_of(' ')) + "]";
    return entries;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// A footer status of at least this length, naming only a place of the
// player's: its lines do not depend on TMPDIR.
inline std::string long_status(size_t length) {
    std::string status = "cannot open /home/a-player/a folder of the player's/with names that go on for a while/"
                         "crashes: no program to open it was found (install xdg-utils)";
    while (status.size() < length) status += " and then some";
    return status;
}

// A player's home whose name is long: the Steam folders found in it are only
// shown, so it lies outside the tests' folders and keeps its shape.
inline const std::string kLongHome = "/home/a-player-whose-home-folder-has-a-rather-long-name";

// The smallest window the launcher allows, at scale 1 and at scale 1.5.
struct Smallest {
    float scale;
    int w, h;
};
inline constexpr Smallest kSmallest[] = {{1.0f, 640, 420}, {1.5f, 960, 630}};

class SmallWindowTest : public test::GuiTest {
protected:
    // Frames drawn until the game started ends (a deadline of a minute).
    void run_until_ended(App& a) {
        const Uint64 deadline = SDL_GetTicks() + 60000;
        while (a.game.process && SDL_GetTicks() < deadline) {
            a.frame();
            SDL_Delay(5);
        }
        ASSERT_EQ(a.game.process, nullptr) << "the game did not end";
    }
    // The Play page of a filled launcher with a checked disc in this size, its
    // game the script given, no run left from before, the footer saying status.
    App& start_on_play(const Smallest& size, const std::string& script, mode_t mode = 0755,
                       const std::string& status = "") {
        App& a = start_filled(true);
        use(size);
        test::write_script(game / "wqx", script, mode);
        if (!status.empty()) a.status = status;
        a.run_message.clear();
        a.run_lines.clear();
        a.crash_path.clear();
        a.page = Play;
        frames(3);
        return a;
    }
    // A launcher whose pages hold long texts: a disc in a folder whose name has
    // spaces, a game with a mod of long names, a run that failed with a crash
    // report, a failed update check that names its address, and Steam's chooser
    // with two folders and accounts of long names.
    App& start_filled(bool checked = false) {
        disc_dir = dir / "My Games/Quillmoor (USA) disc";
        make_dirs(disc_dir);
        test::write_text(path_join(disc_dir, "Quillmoor Disc.bin"), "not the disc");
        test::write_text(path_join(disc_dir, "Quillmoor Disc.cue"), "FILE \"Quillmoor Disc.bin\" BINARY\n");
        test::write_text(dir / "settings.json",
                         R"({"schema": 1, "launcher": {"updates": {"skipped": "v0.4.9-with-a-long-tag"}},
                             "disc": {"path": ")" +
                             path_join(disc_dir, "Quillmoor Disc.cue") + R"(", "sha1": ")" +
                             (checked ? test::sha1_of("not the disc") : "") + R"("}})");
        // Checked: the disc is the one the record knows.
        record.reset();
        if (checked) record.emplace("not the disc");
        test::write_text(game / "wqx", "");
        make_dirs(game / "mods/duel_view");
        const std::string about(kAspectAbout, std::strlen(kAspectAbout) - 1);  // without the joining space
        test::write_text(game / "mods/duel_view/mod.json", R"json({"schema": 1, "id": "duel_view",
          "name": "Duel view: the field, the counters and the cards as a wide screen shows them", "kind": "builtin",
          "version": "1.0.0-with-a-long-suffix", "description": "Lays the duel out for a wide window.",
          "options": [
            {"id": "aspect", "name": "Aspect ratio of the duel field when the window is wide", "type": "enum",
             "description": ")json" + about + R"json(",
             "default": "4:3", "values": [{"id": "4:3", "label": "4:3 (as the PS1 drew it, with borders)"},
                                          {"id": "16:9", "label": "16:9 (most monitors and TVs)"}]},
            {"id": "corners", "name": "Move the life-point counters to the corners", "type": "bool",
             "applies": "restart", "default": false},
            {"id": "zoom", "name": "How far the camera draws back from the field", "type": "float", "min": 0,
             "max": 2, "step": 0.05, "default": 1},
            {"id": "peek", "name": "Show the opponent's hand while this is held", "type": "binding",
             "default": [["Left Ctrl", "Left Shift", "Left Alt", "F6"]]}]})json");
        filled = AppOptions{};
        filled.game = game / "wqx";
        filled.release_repo = "a-player-with-a-long-name/quillmoor-launcher-builds";
        filled.check_updates = false;
        App& a = open(Disc, filled, false);
        a.screens.file.settings.input.hotkeys["menu"] = {{"Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter"}};
        // What is only shown names places of a player's own, which TMPDIR
        // cannot lengthen.
        a.disc_message = "Not found: /home/a-player/My Games/Quillmoor (USA) disc/Quillmoor Disc (track 2).bin";
        a.run_message = "The game stopped on a fatal error (status 1).";
        a.run_lines = {"port: a line of the game's output that is far longer than the log region is wide, as they are"};
        a.crash_path = "/home/a-player/.config/wqx-launcher/crashes/crash-2026-12-13 14.47.33 in the duel field.txt";
        a.update_check.state = UpdateFailed;
        a.update_check.error = "curl could not reach https://api.github.com/repos/"
                               "a-player-with-a-long-name/quillmoor-launcher-builds/releases/latest (exit status 6)";
        const std::string long_home = kLongHome;
        a.steam.choosing = true;
        a.steam.installs = {
            {path_join(long_home, ".local/share/Steam"), "~/.local/share/Steam",
             {{"12345", "The player who named this account long ago", false},
              {"39734494", "The player who named this account long ago", true}}},
            {path_join(long_home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"), "Flatpak",
             {{"777", "", false}}},
        };
        a.steam.install_index = 0;
        a.steam.account_index = 1;
        return a;
    }

    void use(const Smallest& size) {
        SDL_SetWindowSize(window, size.w, size.h);
        apply_gui_style(size.scale);
    }

    // What `ask` finds in the next frame, called where the GUI's font is the
    // pages' own (a frame's font is gone once the frame ends).
    void in_frame(const std::function<void()>& ask) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.UserData = const_cast<std::function<void()>*>(&ask);
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) { (*static_cast<std::function<void()>*>(h->UserData))(); };
        const ImGuiID id = ImGui::AddContextHook(GImGui, &hook);
        frames(1);
        ImGui::RemoveContextHook(GImGui, id);
    }

    // The room chips with these texts take with their remove buttons.
    std::vector<float> chip_widths(const std::vector<std::string>& texts) {
        std::vector<float> widths;
        in_frame([&] {
            widths.clear();
            for (const std::string& text : texts) widths.push_back(button_width(text.c_str()) + 2 + button_width("x"));
        });
        return widths;
    }

    // How wide the texts are drawn, in the pages' font.
    std::vector<float> text_widths(const std::vector<std::string>& texts) {
        std::vector<float> widths;
        in_frame([&] {
            widths.clear();
            for (const std::string& text : texts)
                widths.push_back(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
        });
        return widths;
    }

    TempDir game;
    std::string disc_dir;
    AppOptions filled;
    std::optional<test::KnownDiscForTest> record;
};

// Whether the cursor's item lies wholly inside the visible part of every
// pane that holds it, with the page's heading whenever both fit (once the page
// is entered and after a move up); and on a stacked mod option's control,
// whether the option's name begins in sight.
inline ::testing::AssertionResult cursor_item_in_sight(const std::map<ImGuiID, std::string>& names, bool heading) {
    const ImGuiContext& g = *GImGui;
    ImGuiWindow* holder = g.NavWindow;
    if (!holder || g.NavId == 0 || !g.NavCursorVisible || !g.NavIdIsAlive)
        return ::testing::AssertionFailure() << "no cursor shown on an item";
    const ImRect item = ImGui::WindowRectRelToAbs(holder, holder->NavRectRel[0]);
    for (ImGuiWindow* w = holder; w && (w->Flags & ImGuiWindowFlags_ChildWindow); w = w->ParentWindow) {
        const ImRect& view = w->InnerClipRect;
        if (item.Min.y < view.Min.y - 0.5f || item.Max.y > view.Max.y + 0.5f)
            return ::testing::AssertionFailure() << "the item at " << item.Min.y << ".." << item.Max.y
                                                 << " is outside " << view.Min.y << ".." << view.Max.y << " of "
                                                 << w->Name;
    }
    const ImGuiWindow* page = gui_window("page");
    if (heading && holder == page && page->Scroll.y > 0.5f && item.Max.y + page->Scroll.y <= page->InnerClipRect.Max.y)
        return ::testing::AssertionFailure() << "the page is scrolled by " << page->Scroll.y
                                             << " though its heading and the item fit together";
    const auto name = names.find(g.NavId);
    if (name != names.end()) {
        bool shown = false;
        for (const std::string& line : test::drawn_lines(holder->InnerClipRect, holder->Name))
            shown |= line.substr(line.find_first_not_of(' ')).rfind(name->second, 0) == 0;
        if (!shown)
            return ::testing::AssertionFailure() << "the option's name \"" << name->second << "...\" is out of sight";
    }
    return ::testing::AssertionSuccess();
}

// The lines the pane that holds the cursor's item shows, each without its
// leading blanks.
inline std::vector<std::string> cursor_pane_lines() {
    const ImGuiWindow* holder = GImGui->NavWindow;
    std::vector<std::string> lines;
    if (!holder) return lines;
    for (const std::string& line : test::drawn_lines(holder->InnerClipRect, holder->Name)) {
        const size_t text = line.find_first_not_of(' ');
        lines.push_back(text == std::string::npos ? "" : line.substr(text));
    }
    return lines;
}

// Whether the pane that holds the cursor's item is scrolled to its end (or
// to its top), as a key that finds no more items that way leaves it.
inline ::testing::AssertionResult cursor_pane_at_edge(bool end) {
    const ImGuiWindow* holder = GImGui->NavWindow;
    if (!holder) return ::testing::AssertionFailure() << "no cursor";
    const float edge = end ? holder->ScrollMax.y : 0.0f;
    if (std::fabs(holder->Scroll.y - edge) <= 0.5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << holder->Name << " is scrolled to " << holder->Scroll.y << ", not to its "
                                         << (end ? "end, " : "top, ") << edge;
}

}  // namespace ferrolin
