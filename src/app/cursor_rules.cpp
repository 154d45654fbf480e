// Where the keyboard's and gamepad's cursor goes on the pages, and where the
// pane that holds it scrolls. One function for each rule of the keys:
// - apply_page_focus: a page entered (by the list, the page keys, a run's
//   end) has the cursor on its first item and shows its top;
// - show_item: a key that finds an item moves to it and shows it whole, with
//   the lines that name it; moving up, or entering, from the pane's top when
//   both fit; moving down, down to the pane's end when both fit; else the
//   pane scrolls as little as it must;
// - step_when_nothing_found: a key that finds no further item its way
//   scrolls the pane one step that way (Up and Down a wheel's notch, PageUp
//   and PageDown a view less a line, Home and End to the top and the end), so
//   every line between a page's ends can be read; the cursor stays;
// - bring_back_first: while the cursor's item is not wholly in sight, a key
//   pointing towards it brings it back and goes no further;
// - press_only_shows: Enter, Space or South on an item not wholly in sight
//   bring it into sight and do nothing else;
// - keep_on_layout_change: when the layout changes around the item (the
//   footer grows, a message is written for it, its own press rewraps its
//   name) the pane moves only if the item, its message or the lines that
//   name it, when those changed, are no longer whole; a scroll of the
//   player's own past the item stays; an item handed the cursor without a
//   move is shown;
// - show_cursor_on_key: a key that moves the cursor shows it, where a rule
//   of a page moves it too;
// - step_page_pane: on the pane of a page without items, the keys step it;
// - escape_to_list: Escape steps out of a page, then into the page list;
// - keep_page_cursor: an item gone from under the cursor hands it on.
#include "app/cursor_rules.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/app.h"
#include "app/widgets.h"

namespace ferrolin {

namespace {

// The way along a pane of the move asked for in this frame: +1 towards its
// end (Down, PageDown, End), -1 towards its top (Up, PageUp, Home), 0 across
// or none. PageUp and PageDown look for their item from a page away, and
// Home and End from the content's edge, each looking back the other way.
int way_of_move() {
    const ImGuiContext& g = *GImGui;
    if (!g.NavMoveSubmitted) return 0;
    const auto way = [](ImGuiDir dir) { return dir == ImGuiDir_Down ? 1 : dir == ImGuiDir_Up ? -1 : 0; };
    if (g.NavMoveFlags & ImGuiNavMoveFlags_IsPageMove) return way(g.NavMoveClipDir);
    if (g.NavMoveFlags & ImGuiNavMoveFlags_ScrollToEdgeY) return -way(g.NavMoveDir);
    return way(g.NavMoveDir);
}

}  // namespace

bool edge_move_asked(int way) {
    const ImGuiContext& g = *GImGui;
    return way_of_move() == way && (g.NavMoveFlags & ImGuiNavMoveFlags_ScrollToEdgeY);
}

bool arrow_move_asked(int way) {
    const ImGuiContext& g = *GImGui;
    return way_of_move() == way && !(g.NavMoveFlags & (ImGuiNavMoveFlags_ScrollToEdgeY | ImGuiNavMoveFlags_IsPageMove));
}

ImGuiWindow* pane_to_step(ImGuiWindow* holder) {
    if (!holder) return nullptr;
    const auto scrolls = [](const ImGuiWindow* w) { return w->ScrollMax.y > 0.5f; };
    if (scrolls(holder)) return holder;
    // A pane drawn as part of it that scrolls on its own (the Mods page's).
    for (ImGuiWindow* pane : holder->DC.ChildWindows)
        if ((pane->ChildFlags & ImGuiChildFlags_NavFlattened) && scrolls(pane)) return pane;
    return holder;
}

namespace {

// Whether the keyboard and gamepad cursor is in this window: on one of its
// items or on an item of a child drawn as part of it.
bool cursor_in(ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    return g.NavWindow && g.NavLayer == ImGuiNavLayer_Main && g.NavWindow->RootWindowForNav == window;
}

// A key or button that would act on the item under the cursor.
bool activate_pressed() {
    const bool pad = ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad;
    return ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false) ||
           ImGui::IsKeyPressed(ImGuiKey_Space, false) || (pad && ImGui::IsKeyPressed(ImGuiKey_GamepadFaceDown, false));
}

// A pane's view in its content coordinates, as the last frame laid it out.
struct PaneView {
    float top, height, scroll, last;  // last: the farthest it scrolls
};
PaneView pane_view(const ImGuiWindow* pane) {
    const float origin = pane->DC.CursorStartPos.y + pane->Scroll.y;
    // The pane's own limit is a frame behind what the last frame drew (a
    // message just written): the limit is taken from what it drew.
    const float drawn = pane->DC.CursorMaxPos.y - pane->DC.CursorStartPos.y;
    const float last = std::max(pane->ScrollMax.y, drawn + 2 * pane->WindowPadding.y - pane->InnerRect.GetHeight());
    return {pane->InnerClipRect.Min.y - origin, pane->InnerClipRect.GetHeight(), pane->Scroll.y, std::max(last, 0.0f)};
}

// Whether the lines from top to bottom show whole at this scroll; a block
// taller than the view, as far as the view holds it.
bool wholly_in_sight(const PaneView& view, float top, float bottom, float scroll) {
    const float seen_top = view.top + scroll, seen_bottom = seen_top + view.height;
    if (bottom - top > view.height) return std::min(bottom, seen_bottom) - std::max(top, seen_top) >= view.height - 0.5f;
    return top >= seen_top - 0.5f && bottom <= seen_bottom + 0.5f;
}

float notch_of(const ImGuiWindow* pane) {
    // As the mouse wheel's.
    return std::trunc(std::min(5 * pane->FontRefSize, pane->InnerRect.GetHeight() * 0.67f));
}

float page_step_of(const ImGuiWindow* pane) {
    // The line at the view's edge is seen again at the other.
    return std::max(pane->InnerClipRect.GetHeight() - ImGui::GetTextLineHeightWithSpacing(), 1.0f);
}

// Where a key that steps the pane takes it: a notch, a view less a line,
// or the edge, by the key's way and kind.
float stepped_scroll(const ImGuiWindow* pane, int way, int flags) {
    const PaneView view = pane_view(pane);
    float scroll = view.scroll;
    if (flags & ImGuiNavMoveFlags_ScrollToEdgeY)
        scroll = way > 0 ? view.last : 0.0f;
    else if (flags & ImGuiNavMoveFlags_IsPageMove)
        scroll += way * page_step_of(pane);
    else
        scroll += way * notch_of(pane);
    return std::clamp(scroll, 0.0f, view.last);
}

}  // namespace

void App::focus_page(bool show_cursor) {
    page_focus = PageFocus::page;
    page_focus_cursor = show_cursor;
    page_focus_pane = false;
}

// Called inside the "page" child before its body.
void App::apply_page_focus() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* child = ImGui::GetCurrentWindow();
    const bool new_page = page != shown_page;
    page_top = false;
    if (new_page) {
        // Entering the page again from the window's own navigation must not
        // bring back an item of the page shown before.
        shown_page = page;
        child->NavLastIds[ImGuiNavLayer_Main] = 0;
        // However it was entered (a click too), a page shows its top, not
        // the place the page before it was scrolled to.
        show_page_top();
    }
    // What the cursor stood on as the body began: an item restored to it
    // within the frame (a popup closing) has not been drawn yet.
    nav_id_at_body = cursor_in(child) ? g.NavId : 0;
    // The closed prompt gave the focus back to the item it had, if any.
    if (prompt_left_cursor && !ImGui::GetTopMostPopupModal()) {
        prompt_left_cursor = false;
        if (page_focus == PageFocus::none && cursor_in(child) && g.NavId != 0) {
            ImGui::SetNavCursorVisible(true);
        } else if (page_focus == PageFocus::none) {
            focus_page(true);
        }
    }
    // The cursor rests on the page with nothing under it (at start, after a
    // dropped file): the first key or button shows it on the first item,
    // wherever the direction pressed points.
    if (page_focus == PageFocus::none && cursor_in(child) && g.NavId == 0 &&
        (g.NavMoveSubmitted || activate_pressed())) {
        ImGui::NavMoveRequestCancel();
        focus_page(true);
    }
    switch (page_focus) {
    case PageFocus::page:
        // An open modal keeps the focus; the new page gets it once it closes.
        if (ImGui::GetTopMostPopupModal()) return;
        show_page_top();
        ImGui::FocusWindow(child);
        if (!page_focus_cursor) {
            g.NavId = 0;
            child->NavLastIds[ImGuiNavLayer_Main] = 0;
            child->NavRectRel[ImGuiNavLayer_Main] = ImRect();
            ImGui::SetNavCursorVisible(false);
            page_focus = PageFocus::none;
            break;
        }
        ImGui::NavInitWindow(child, true);
        ImGui::SetNavCursorVisible(true);
        page_entered = true;
        // A page's first frame lays out its tabs without drawing them: the
        // first item is looked for once more when they are there.
        page_focus = new_page ? PageFocus::again : PageFocus::check;
        break;
    case PageFocus::again:
        // Looked for again without leaving the item found first: the cursor
        // stays on it until the look ends.
        if (cursor_in(child) && g.NavId != 0) {
            g.NavInitRequest = true;
            g.NavInitRequestFromMove = false;
            g.NavInitResult.ID = 0;
            g.NavAnyRequest = true;
        }
        page_focus = PageFocus::check;
        break;
    case PageFocus::check:
        // The first enabled item took the cursor in the last frame, if any.
        page_focus = g.NavWindow != child || g.NavId != 0 ? PageFocus::none
                     : page_focus_pane                    ? PageFocus::pane
                                                          : PageFocus::list;
        break;
    default: break;
    }
}

void App::show_page_top() {
    ImGui::SetScrollY(0.0f);
    page_top = true;
}

// Called in the launcher window before its panes. Escape (or East) steps
// out of a page onto its pane; once more, from the panes or from the list,
// it goes into the list, on the shown page's entry, rather than leaving the
// cursor on nothing or on the list's frame.
void App::escape_to_list() {
    ImGuiContext& g = *GImGui;
    const bool pad = ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad;
    const bool escape =
        ImGui::IsKeyPressed(ImGuiKey_Escape, false) || (pad && ImGui::IsKeyPressed(ImGuiKey_NavGamepadCancel, false));
    if (!escape || ImGui::GetTopMostPopupModal() || g.NavLayer != ImGuiNavLayer_Main) return;
    if (g.NavWindow != ImGui::GetCurrentWindow()) return;
    if (g.NavId == 0 || g.NavId == ImGui::GetID("nav")) {
        page_focus = PageFocus::list;
        page_focus_cursor = true;
    }
}

// Before the GUI's new frame, which may move its record of the item (Home
// and End put it at the content's edge, the gamepad into the view).
void App::remember_cursor_item() {
    ImGuiContext& g = *GImGui;
    seen_item = {};
    if (g.NavId == 0 || !g.NavWindow || g.NavLayer != ImGuiNavLayer_Main) return;
    const ImRect& r = g.NavWindow->NavRectRel[ImGuiNavLayer_Main];
    seen_item = {g.NavWindow->ID, g.NavId, r.Min.x, r.Min.y, r.Max.x, r.Max.y};
}

// After the GUI's new frame. A gamepad move from an item wider than its
// window's view (an entry of the page list, a field as wide as the page), or
// out of sight, forgets the item while it looks for the next: a move that
// finds none (Down on the last one) would leave the cursor on nothing. It
// keeps the item until one is found.
void App::keep_cursor_item() {
    ImGuiContext& g = *GImGui;
    if (seen_item.item != 0 && g.NavId == 0 && g.NavMoveSubmitted && g.NavWindow &&
        g.NavWindow->ID == seen_item.window && g.NavInputSource == ImGuiInputSource_Gamepad)
        g.NavId = seen_item.item;
}

// Called in the launcher window before its panes, so the scroll it asks for
// applies in this frame, as a move's own does, and the next move starts from
// where the item now stands. A move is asked for in one frame and found (or
// not) in the next.
void App::follow_cursor() {
    ImGuiContext& g = *GImGui;
    show_cursor_on_key();
    const AskedMove asked = asked_move;
    const CursorView seen = cursor_view;
    cursor_view = CursorView{};
    follow_cursor(asked, seen);
    asked_move = {};
    if (g.NavMoveSubmitted) asked_move = {way_of_move(), static_cast<int>(g.NavMoveFlags), g.NavId};
}

// The GUI shows the cursor when a key's move lands, but not when a rule of a
// page takes the move over (Down from the Mods page's "Mod" box to the mod's
// first item): after a click hid the cursor (one on a pane's scroll bar
// strip), the key's landing would go unframed. Any key that asks a move
// shows it.
void App::show_cursor_on_key() {
    ImGuiContext& g = *GImGui;
    if (g.NavMoveSubmitted && !(g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi) && g.NavId != 0 && !g.NavCursorVisible)
        ImGui::SetNavCursorVisible(true);
}

void App::follow_cursor(const AskedMove& asked, const CursorView& seen) {
    ImGuiContext& g = *GImGui;
    // A page just entered lays out for a few frames: its items are looked
    // for again once its tabs are drawn.
    if (page_focus != PageFocus::none) return;
    const bool entered = page_entered;
    page_entered = false;
    ImGuiWindow* holder = g.NavWindow;
    if (g.NavId == 0 || !g.NavCursorVisible || !holder || g.NavLayer != ImGuiNavLayer_Main ||
        holder->RootWindowForNav->ChildId != ImGui::GetID("page")) {
        scrolled_on = {};
        return;
    }
    // The item as the player saw it, in the pane's content coordinates.
    ImRect item = holder->NavRectRel[ImGuiNavLayer_Main];
    if (seen_item.window == holder->ID && seen_item.item == g.NavId)
        item = ImRect(seen_item.x0, seen_item.y0, seen_item.x1, seen_item.y1);
    const PaneView view = pane_view(holder);
    ItemMessage message;
    const bool has_message = item_message(holder, item, message);
    // The lines that name the item, however tall: its own press may rewrap them.
    float names_top = item.Min.y, names_bottom = item.Max.y;
    cursor_block(holder, item, FLT_MAX, names_top, names_bottom);
    cursor_view = {holder->ID,  g.NavId,     item.Min.y, item.Max.y, holder->InnerClipRect.GetWidth(),
                   view.height, has_message ? message.bottom : 0.0f, names_top, names_bottom};

    const bool moved_to = g.NavJustMovedToId != 0 && g.NavJustMovedToId == g.NavId;
    const bool page_move = asked.flags & ImGuiNavMoveFlags_IsPageMove;
    // The key found no other item (a page key may land on its own item).
    const bool stayed = asked.way != 0 && asked.from == g.NavId && (!moved_to || page_move);
    const bool landed = moved_to && !stayed;
    const bool still_on = scrolled_on.window == holder->ID && scrolled_on.item == g.NavId && !moved_to && !entered;
    if (!still_on) scrolled_on = {};

    // This frame's own key, judged by what the player saw; not while the
    // last frame's move is being shown.
    if (asked.way == 0 && !moved_to && !entered) {
        if (press_only_shows(holder, item) || bring_back_first(holder, item)) {
            scrolled_on = {};
            return;
        }
    }
    if (stayed) {
        step_when_nothing_found(holder, item, asked);
    } else if (entered) {
        show_item(holder, item, -1, false);
    } else if (landed) {
        // A page key scrolls as the GUI has it, but for showing the pane's
        // edge with the item where both fit: its landing is no single step.
        show_item(holder, item, asked.way < 0 ? -1 : 1, false, page_move);
    } else if (!still_on && !g.NavMoveSubmitted && cursor_view != seen) {
        // The lines that name the item moved about it: its own press rewrapped them.
        const auto moved = [&](float now, float was) { return std::fabs((now - item.Min.y) - (was - seen.top)) > 0.5f; };
        const bool names_changed =
            seen.item == g.NavId && (moved(names_top, seen.names_top) || moved(names_bottom, seen.names_bottom));
        keep_on_layout_change(holder, item, seen.item != g.NavId, names_changed);
    }
}

// way < 0: from the pane's top when the item fits there with it; way > 0:
// down to the pane's end when it fits there; else, unless edges_only, as
// little as it must. What
// names the item comes with it (see name_cursor_block), and with_message its
// message as far as the pane holds it.
void App::show_item(ImGuiWindow* holder, const ImRect& item, int way, bool with_message, bool edges_only) {
    const PaneView view = pane_view(holder);
    float top = item.Min.y, bottom = item.Max.y;
    cursor_block(holder, item, view.height, top, bottom);
    ItemMessage message;
    if (with_message && item_message(holder, item, message))
        bottom = std::max(bottom, std::min(message.bottom, top + view.height));
    const auto shows = [&](float scroll) { return wholly_in_sight(view, top, bottom, scroll); };
    float scroll = view.scroll;
    if (way < 0 && shows(0.0f)) {
        scroll = 0.0f;
    } else if (way > 0 && view.last > 0.0f && shows(view.last)) {
        scroll = view.last;
    } else if (!edges_only && !shows(scroll)) {
        const float spare = view.height - (bottom - top);
        const float margin = std::clamp(spare / 2, 0.0f, ImGui::GetStyle().ItemSpacing.y);
        scroll = top < view.top + scroll || spare < 0.0f ? top - margin - view.top
                                                          : bottom + margin - (view.top + view.height);
    }
    ImGui::SetScrollY(holder, std::clamp(scroll, 0.0f, view.last));
}

void App::step_when_nothing_found(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked) {
    ImGuiWindow* pane = pane_to_step(holder);
    const float scroll = stepped_scroll(pane, asked.way, asked.flags);
    ImGui::SetScrollY(pane, scroll);
    // Stepped past the item: a layout change leaves the scroll as the player put it.
    if (pane == holder && !wholly_in_sight(pane_view(holder), item.Min.y, item.Max.y, scroll))
        scrolled_on = {holder->ID, GImGui->NavId};
}

bool App::bring_back_first(ImGuiWindow* holder, const ImRect& item) {
    const int way = way_of_move();
    const PaneView view = pane_view(holder);
    if (way == 0 || wholly_in_sight(view, item.Min.y, item.Max.y, view.scroll)) return false;
    const int towards = item.Min.y < view.top + view.scroll - 0.5f ? -1 : 1;
    if (way != towards) return false;
    ImGui::NavMoveRequestCancel();
    holder->NavRectRel[ImGuiNavLayer_Main] = item;
    show_item(holder, item, way, false);
    return true;
}

bool App::press_only_shows(ImGuiWindow* holder, const ImRect& item) {
    ImGuiContext& g = *GImGui;
    const PaneView view = pane_view(holder);
    if (g.NavActivatePressedId == 0 || g.NavActivatePressedId != g.NavId ||
        wholly_in_sight(view, item.Min.y, item.Max.y, view.scroll))
        return false;
    g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = 0;
    show_item(holder, item, 0, false);
    return true;
}

// The layout changed around the item the cursor stays on (the pane's size,
// the item's place, a message written for it, its name rewrapped): the pane
// moves only when the item, its message as far as the pane holds it, or the
// lines that name it when those changed, are no longer whole, and then shows
// them with what names the item. An item handed the cursor without a move
// (its button replaced) is shown as a landing is.
void App::keep_on_layout_change(ImGuiWindow* holder, const ImRect& item, bool handed, bool names_changed) {
    const PaneView view = pane_view(holder);
    float top = item.Min.y, bottom = item.Max.y;
    if (names_changed) cursor_block(holder, item, view.height, top, bottom);
    ItemMessage message;
    if (item_message(holder, item, message)) bottom = std::max(bottom, std::min(message.bottom, top + view.height));
    if (!handed && wholly_in_sight(view, top, bottom, view.scroll)) return;
    show_item(holder, item, 0, !handed);
}

// Called in the launcher window before its panes. With the cursor on the
// page's pane (a page without an item, entered by Right from the list or by
// Escape), the keys that would move it along the pane step it instead, as
// they step a page at its edge; Left goes on to the list. The Mods page
// steps its own pane.
void App::step_page_pane() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* launcher = ImGui::GetCurrentWindow();
    const int way = way_of_move();
    if (way == 0 || g.NavWindow != launcher || g.NavLayer != ImGuiNavLayer_Main || g.NavId != ImGui::GetID("page") ||
        ImGui::GetTopMostPopupModal())
        return;
    ImGuiWindow* page_pane = nullptr;
    for (ImGuiWindow* w : g.Windows)
        if (w->ParentWindow == launcher && w->ChildId == g.NavId) page_pane = w;
    if (!page_pane) return;
    ImGuiWindow* pane = pane_to_step(page_pane);
    const int flags = g.NavMoveFlags;
    ImGui::NavMoveRequestCancel();
    ImGui::SetScrollY(pane, stepped_scroll(pane, way, flags));
}

// Called inside the "page" child after its body.
void App::keep_page_cursor() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* child = ImGui::GetCurrentWindow();
    // The item under the shown cursor went away (its button was replaced,
    // its row removed): the cursor goes to the page's first item rather than
    // staying on nothing for the next key to move from.
    if (page_focus == PageFocus::none && g.NavCursorVisible && cursor_in(child) && g.NavId != 0 &&
        g.NavId == nav_id_at_body && !g.NavIdIsAlive && !g.NavInitRequest)
        focus_page(true);
}
}  // namespace ferrolin
