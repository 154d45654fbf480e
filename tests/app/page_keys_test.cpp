// PageUp and PageDown in the smallest windows: each press lands the cursor,
// in sight with its frame, on the farthest item within a view less a line,
// no item passes the view unseen and no line is passed over; the arrows too
// read every line of a page both ways; no key lands against its way.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cursor_rules.h"
#include "app/drawn_items.h"
#include "app/mods_page.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// An item the keys reach, in its window's content coordinates.
struct Item {
    ImGuiWindow* window;
    ImGuiID id;
    ImRect rect;
};

// A pane's view in its content coordinates, as the last frame drew it.
struct View {
    float top, bottom;
};
View view_of(const ImGuiWindow* pane) {
    const float top = pane->InnerClipRect.Min.y - pane->DC.CursorStartPos.y;
    return {top, top + pane->InnerClipRect.GetHeight()};
}
bool whole_in(const View& view, const ImRect& rect) {
    return rect.Min.y >= view.top - 0.5f && rect.Max.y <= view.bottom + 0.5f;
}

// The model of a page about two views tall: a button, 12 lines of text, a
// button, 18 lines, a button, 12 lines.
// Each line's place, in the pane's content coordinates, is kept in `lines`.
void draw_model_page(std::vector<ImRect>& lines) {
    lines.clear();
    const auto text = [&](const char* part, int n) {
        for (int i = 1; i <= n; ++i) {
            ImGui::Text("%s, line %d", part, i);
            ImRect r = last_item_rect();
            r.Translate(ImVec2(0.0f, -ImGui::GetCurrentWindow()->DC.CursorStartPos.y));
            lines.push_back(r);
        }
    };
    ImGui::Button("First");
    text("first part", 12);
    ImGui::Button("Second");
    text("second part", 18);
    ImGui::Button("Third");
    text("third part", 12);
}

class PageKeysTest : public SmallWindowTest {
protected:
    void page_key(int way) {
        press_key(way > 0 ? SDLK_PAGEDOWN : SDLK_PAGEUP, way > 0 ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP);
    }
    void arrow(int way) { press_key(way > 0 ? SDLK_DOWN : SDLK_UP, way > 0 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP); }

    // The items the keys reach in the page's panes, as the last frame drew them.
    std::vector<Item> page_items() {
        std::vector<Item> items;
        for (const char* name : {"page", "mod"})
            if (ImGuiWindow* w = gui_window(name))
                for (const DrawnItem& item : items_drawn_last_frame(w)) items.push_back({w, item.id, item.rect});
        return items;
    }
    const Item* known(const std::vector<Item>& items, ImGuiID id) {
        for (const Item& item : items)
            if (item.id == id) return &item;
        return nullptr;
    }

    // Presses the key (a page key or an arrow) one way until neither the
    // cursor nor the pane moves, checking after each press: the cursor's
    // item wholly in sight with its frame, wherever an item of its pane is;
    // never against the way; the view moved by no more than a view less a
    // line; no item passed behind the view without being seen whole on the
    // way; with `farthest`, the page key's item the farthest within a view
    // less a line. Returns which of the lines were wholly in sight at some step.
    std::vector<bool> walk(int way, bool page, bool farthest, const std::vector<ImRect>& lines = {}) {
        std::vector<bool> seen(lines.size(), false);
        std::map<ImGuiID, bool> unseen_ahead;  // items ahead of the view not yet seen whole
        const auto note = [&] {
            for (const Item& item : page_items()) {
                const View view = view_of(item.window);
                const bool ahead = way > 0 ? item.rect.Max.y > view.bottom + 0.5f : item.rect.Min.y < view.top - 0.5f;
                const bool behind = way > 0 ? item.rect.Min.y < view.top - 0.5f : item.rect.Max.y > view.bottom + 0.5f;
                if (whole_in(view, item.rect) || item.id == GImGui->NavId) {
                    unseen_ahead[item.id] = false;
                } else if (ahead) {
                    unseen_ahead[item.id] = true;
                } else if (behind && unseen_ahead[item.id]) {
                    ADD_FAILURE() << "an item passed the view unseen, at " << item.rect.Min.y;
                    unseen_ahead[item.id] = false;
                }
            }
            const View view = view_of(gui_window("page"));
            for (size_t i = 0; i < lines.size(); ++i) seen[i] = seen[i] || whole_in(view, lines[i]);
        };
        note();
        for (int i = 0; i < 80; ++i) {
            SCOPED_TRACE(std::string(page ? (way > 0 ? "PageDown " : "PageUp ") : (way > 0 ? "Down " : "Up ")) +
                         std::to_string(i + 1));
            const std::vector<Item> items = page_items();
            const ImGuiID was_on = GImGui->NavId;
            const Item* from = known(items, was_on);
            ImGuiWindow* pane = pane_to_step(GImGui->NavWindow);
            const float before = pane->Scroll.y;
            const float reach = pane->InnerClipRect.GetHeight() - (pane->FontRefSize + ImGui::GetStyle().ItemSpacing.y);
            const View seen_view = view_of(pane);
            if (page) {
                page_key(way);
            } else {
                arrow(way);
            }
            const std::vector<Item> now = page_items();
            const Item* to = known(now, GImGui->NavId);
            EXPECT_NE(to, nullptr) << "the cursor left the page's items";
            if (!to || !from) return seen;
            const bool moved = to->id != was_on;
            if (moved && to->window == from->window) {
                EXPECT_GT(way * (to->rect.GetCenter().y - from->rect.GetCenter().y), 0.0f) << "landed against its way";
            }
            EXPECT_LE(std::fabs(pane->Scroll.y - before), reach + 0.5f) << "the view passed over lines";
            const bool any_in_sight = std::any_of(now.begin(), now.end(), [&](const Item& item) {
                return item.window == GImGui->NavWindow && whole_in(view_of(item.window), item.rect);
            });
            if (moved || any_in_sight) {
                EXPECT_TRUE(cursor_item_in_sight({}, false));
            }
            if (page && farthest && moved && to->window == from->window) {
                const float edge = way > 0 ? std::max(from->rect.Max.y, seen_view.top)
                                           : std::min(from->rect.Min.y, seen_view.bottom);
                for (const Item& other : items)
                    if (other.window == to->window &&
                        way * (other.rect.GetCenter().y - to->rect.GetCenter().y) > 0.5f) {
                        EXPECT_FALSE(way > 0 ? other.rect.Max.y <= edge + reach + 0.5f
                                             : other.rect.Min.y >= edge - reach - 0.5f)
                            << "an item farther on at " << other.rect.Min.y << " lay within a view less a line";
                    }
            }
            note();
            if (!moved && std::fabs(pane->Scroll.y - before) < 0.5f) return seen;
        }
        ADD_FAILURE() << "the keys never stopped";
        return seen;
    }
    // Whether the cursor stands on the last (way +1) or the first item of its pane.
    bool on_pane_edge(int way) {
        const std::vector<Item> items = page_items();
        const Item* on = known(items, GImGui->NavId);
        if (!on) return false;
        for (const Item& item : items)
            if (item.window == on->window && way * (item.rect.Min.y - on->rect.Min.y) > 0.5f) return false;
        return true;
    }
    static std::string unseen(const std::vector<ImRect>& lines, const std::vector<bool>& seen) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!seen[i]) out += " " + std::to_string(static_cast<int>(lines[i].Min.y));
        return out;
    }
};

// A row each: the System page with and without a short pane (a footer
// message of several lines), and one so short a heading and its option fill it, Graphics with a short pane (its tabs and the
// Filter box taking the keys), the mod's own pane on the Mods page, and a
// page built like a model of two views (through the System page's hook) in a
// window of 640 x 513. From the page's first item, PageDown until the keys
// stop, on the page's last item, then PageUp back to its first; on the
// model page the arrows too, down and up. Every line of the model page is
// wholly in sight at some step each way.
TEST_F(PageKeysTest, PageKeysLandInSightAndPassNothingUnseen) {
    struct Case {
        const char* name;
        int32_t page;
        std::function<void(App&, const Smallest&)> setup;
        bool model;
    } cases[] = {
        {"System", System, [](App&, const Smallest&) {}, false},
        {"System, a short pane", System,
         [](App& a, const Smallest& size) {
             a.status = long_status(size.scale > 1.0f ? 900 : 330);
         },
         false},
        // So short that a heading and its option fill it: a step that shows
        // the option without its heading must not leave the cursor behind.
        {"System, a shorter pane", System, [](App& a, const Smallest&) { a.status = long_status(700); }, false},
        {"Graphics, a short pane", Graphics,
         [](App& a, const Smallest& size) {
             a.settings->settings.video.renderer = "gpu";
             a.status = long_status(size.scale > 1.0f ? 900 : 330);
         },
         false},
        {"Mods", Mods, [](App& a, const Smallest&) { select_mod_page(a.screens, "duel_view"); }, false},
        {"the model page", System, [](App&, const Smallest&) {}, true},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            if (c.model)
                SDL_SetWindowSize(window, static_cast<int>(640 * size.scale), static_cast<int>(513 * size.scale));
            a.steam.reset();
            std::vector<ImRect> lines;
            if (c.model) a.screens.system_hook = [&lines](float) { draw_model_page(lines); };
            c.setup(a, size);
            a.page = c.page;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            const ImGuiID first = GImGui->NavId;
            ImGuiWindow* first_window = GImGui->NavWindow;
            const auto back_to_first = [&] {
                ImGui::SetScrollY(pane_to_step(first_window), 0.0f);
                GImGui->NavWindow = first_window;
                GImGui->NavId = first;
                frames(3);
                ASSERT_TRUE(cursor_item_in_sight({}, false));
            };
            walk(+1, true, c.model);
            EXPECT_TRUE(on_pane_edge(+1)) << "PageDown stopped short of the page's last item";
            if (c.page == Mods) {
                // Each PageUp in the mod's pane lands on an item of its own:
                // the box above the pane only from the mod's first item.
                ImGuiWindow* mod = gui_window("mod");
                const ImGuiID mod_first = gui_item("mod", {"Enabled"});
                for (int i = 0; i < 40 && GImGui->NavId != first; ++i) {
                    const ImGuiID was = GImGui->NavId;
                    page_key(-1);
                    EXPECT_TRUE(cursor_item_in_sight({}, false));
                    if (GImGui->NavId == first) {
                        EXPECT_EQ(was, mod_first) << "PageUp went to the box from an item below the mod's first";
                    } else {
                        EXPECT_EQ(GImGui->NavWindow, mod);
                        EXPECT_NE(GImGui->NavId, was) << "PageUp did not move";
                    }
                }
                EXPECT_EQ(GImGui->NavId, first) << "PageUp never came back to the box";
                continue;
            }
            walk(-1, true, c.model);
            EXPECT_TRUE(on_pane_edge(-1)) << "PageUp stopped short of the page's first item";
            if (!c.model) continue;
            ASSERT_EQ(lines.size(), 42u);
            for (const bool page : {true, false}) {
                ASSERT_NO_FATAL_FAILURE(back_to_first());
                EXPECT_EQ(unseen(lines, walk(+1, page, page, lines)), "")
                    << "lines never wholly in sight on the way down by " << (page ? "PageDown" : "Down");
                EXPECT_EQ(unseen(lines, walk(-1, page, page, lines)), "")
                    << "lines never wholly in sight on the way up by " << (page ? "PageUp" : "Up");
            }
        }
    }
}

// A page key, then Home or End in the next frame, before the page has been
// drawn where the page key left it: Home lands on the page's first item and
// End on its last, each in sight, as when pressed alone.
TEST_F(PageKeysTest, HomeOrEndInTheFrameAfterAPageKeyGoesToTheEdge) {
    const struct {
        const char* name;
        SDL_Keycode page_key, edge_key;
        SDL_Scancode page_code, edge_code;
        int way;  // of the edge key
    } cases[] = {
        {"PageUp then End", SDLK_PAGEUP, SDLK_END, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_END, +1},
        {"PageDown then Home", SDLK_PAGEDOWN, SDLK_HOME, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_HOME, -1},
    };
    for (const Smallest& size : kSmallest) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            a.page = System;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            // From the edge the page key leaves, so it lands a page away.
            for (int i = 0; i < 40 && !on_pane_edge(c.way); ++i)
                press_key(c.way > 0 ? SDLK_END : SDLK_HOME, c.way > 0 ? SDL_SCANCODE_END : SDL_SCANCODE_HOME);
            ASSERT_TRUE(on_pane_edge(c.way));
            const ImGuiID edge = GImGui->NavId;
            tap(c.page_key, c.page_code);
            frames(1);
            ASSERT_NE(GImGui->NavId, edge) << "the page key did not land in its own press";
            tap(c.edge_key, c.edge_code);
            frames(4);
            EXPECT_EQ(GImGui->NavId, edge) << "the edge key did not go back to the page's edge";
            EXPECT_TRUE(cursor_item_in_sight({}, false));
        }
    }
}

// After one run the box of the game's last lines was entered (Enter) and
// left (Escape); after the next run, Down from Copy goes on down the page,
// never back to Play above it, and its item is in sight.
TEST_F(PageKeysTest, DownAfterTheLogBoxWasEnteredAndLeftNeverGoesUp) {
    const std::string script =
        "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
        "i=1; while [ $i -le 30 ]; do echo \"port: line $i of what the game printed\"; i=$((i+1)); done\nexit 1\n";
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        App& a = start_on_play(size, script);
        ASSERT_NO_FATAL_FAILURE(key_enter_page());
        const ImGuiID play = gui_item("page", {"Play"});
        ASSERT_EQ(GImGui->NavId, play);
        step(false, move_enter);
        ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
        frames(8);
        ASSERT_FALSE(a.run_lines.empty()) << a.run_message;
        const ImGuiWindow* log = gui_window("log");
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(key_nav_to(log->ChildId, SDLK_DOWN, SDL_SCANCODE_DOWN, 10));
        press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        EXPECT_EQ(GImGui->NavWindow, log) << "Enter did not enter the box";
        press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(GImGui->NavId, log->ChildId) << "Escape did not leave the box";
        ASSERT_TRUE(key_nav_to(play, SDLK_UP, SDL_SCANCODE_UP, 10));
        step(false, move_enter);
        ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
        frames(8);
        ASSERT_EQ(GImGui->NavId, play);
        const ImGuiID copy = gui_item("page", {"Copy"});
        ASSERT_TRUE(key_nav_to(copy, SDLK_DOWN, SDL_SCANCODE_DOWN, 10));
        const ImGuiWindow* page = gui_window("page");
        const float copy_top = page->NavRectRel[0].Min.y;
        press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
        EXPECT_NE(GImGui->NavId, play) << "Down from Copy went back to Play";
        EXPECT_GE(GImGui->NavWindow->NavRectRel[0].Min.y + 0.5f, GImGui->NavWindow == page ? copy_top : 0.0f)
            << "Down from Copy landed above it";
        EXPECT_TRUE(cursor_item_in_sight({}, false));
    }
}

}  // namespace
}  // namespace ferrolin
