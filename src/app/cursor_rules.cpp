// Where the keyboard's and gamepad's cursor goes on the pages, and where the
// pane that holds it scrolls. One function for each rule of the keys:
// - apply_page_focus: a page entered (by the list, the page keys, a run's
//   end) has the cursor on its first item and shows its top;
// - show_item: a key that finds an item moves to it and shows it whole, with
//   the lines that name it; moving up, or entering, from the pane's top when
//   both fit; moving down, down to the pane's end when both fit; else the
//   pane scrolls as little as it must. An arrow's or a page key's landing
//   goes to the edge only within a view less a line of where the view stood,
//   so it passes over no line (the line at the view's far edge is seen again
//   at its near one);
// - page_key_lands: PageUp and PageDown are judged here, not by the GUI,
//   from the items each window drew in the last frame (drawn_items.h): the
//   key lands, in its own press, on the farthest item in its way within a
//   view less a line, passing over no item that is not seen whole before or
//   after; with none within that, the pane steps a view less a line (not past
//   an item not yet seen whole) and the key lands on the first item the step
//   brings wholly into sight, if any. In a pane drawn as part of the page
//   (the mod's own) the keys move among its items, PageDown from the box
//   above it too; PageUp leaves it only from its first item;
// - keep_the_way: Down, PageDown and End never land above the item they
//   left in the same pane, nor Up, PageUp and Home below it;
// - step_towards_far_item: an arrow whose item lies so far on that showing
//   it would pass over lines steps the pane towards it instead, as a page
//   key that finds nothing within reach;
// - edge_key_lands: Home or End the GUI found no item for, while the pane
//   drew some further that way, lands on the farthest;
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
// - land_in_sight: a cursor a step left behind the view, with no item in
//   sight then, goes to the nearest item the page draws in sight since (a
//   press just before the key enabled or moved them);
// - show_cursor_on_key: a key that moves the cursor shows it, where a rule
//   of a page moves it too;
// - step_page_pane: on the pane of a page without items, the keys step it;
// - step_entered_box: inside a box without items (the game's last lines),
//   Up and Down step it a wheel's notch;
// - escape_to_list: Escape steps out of a page, then into the page list;
// - keep_page_cursor: an item gone from under the cursor hands it on.
#include "app/cursor_rules.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "app/drawn_items.h"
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

// The pane's view with the scroll it takes in this frame: one asked for
// already (a landing just shown) applies as the pane begins.
PaneView next_view(ImGuiWindow* pane) {
    PaneView view = pane_view(pane);
    if (pane->ScrollTarget.y < FLT_MAX) {
        // As the GUI takes it (edge snapping aside).
        const float decoration = pane->DecoOuterSizeY1 + pane->DecoInnerSizeY1 + pane->DecoOuterSizeY2;
        const float scroll = pane->ScrollTarget.y - pane->ScrollTargetCenterRatio.y * (pane->SizeFull.y - decoration);
        view.scroll = std::clamp(std::round(scroll), 0.0f, view.last);
    }
    return view;
}

// Whether the lines from top to bottom begin (way > 0) or end (way < 0)
// less than a line of text from the view as it stands: no line can lie
// wholly between, so a move that shows them whole hides none for good,
// however far it goes (one cut at the view's edge shows whole on the way back).
bool joins_view(const PaneView& view, float top, float bottom, int way) {
    const float seen_top = view.top + view.scroll, seen_bottom = seen_top + view.height;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    return way > 0 ? top < seen_bottom + line : way < 0 && bottom > seen_top - line;
}

// The scroll that shows the item whole with the lines that name it (and with
// its message, as far as the pane holds it): way < 0 from the pane's top
// when it fits there, way > 0 down to the pane's end when it fits there,
// else as little as it must. A step's landing (an arrow's, a page key's)
// goes to the edge only within a view less a line of where the view stood,
// so that it passes over no line: the line at the view's far edge is seen
// again at its near one.
float shown_scroll(const ImGuiWindow* holder, const ImRect& item, int way, bool with_message, bool step,
                   const PaneView& view) {
    float top = item.Min.y, bottom = item.Max.y;
    cursor_block(holder, item, view.height, top, bottom);
    ItemMessage message;
    if (with_message && item_message(holder, item, message))
        bottom = std::max(bottom, std::min(message.bottom, top + view.height));
    const auto shows = [&](float scroll) { return wholly_in_sight(view, top, bottom, scroll); };
    const auto near = [&](float scroll) {
        return !step || joins_view(view, top, bottom, way) ||
               std::fabs(scroll - view.scroll) <= page_step_of(holder) + 0.5f;
    };
    float scroll = view.scroll;
    if (way < 0 && shows(0.0f) && near(0.0f)) {
        scroll = 0.0f;
    } else if (way > 0 && view.last > 0.0f && shows(view.last) && near(view.last)) {
        scroll = view.last;
    } else if (!shows(scroll)) {
        const float spare = view.height - (bottom - top);
        const float margin = std::clamp(spare / 2, 0.0f, ImGui::GetStyle().ItemSpacing.y);
        scroll = top < view.top + scroll || spare < 0.0f ? top - margin - view.top
                                                          : bottom + margin - (view.top + view.height);
    }
    return std::clamp(scroll, 0.0f, view.last);
}

// Whether the item at `to` lies further along the pane from `from` the way
// given: +1 below it, -1 above it (not beside it on its line).
bool further_along(const ImRect& from, const ImRect& to, int way) {
    const float ahead = way * (to.GetCenter().y - from.GetCenter().y);
    return ahead > 0.5f && (way > 0 ? to.Min.y >= from.Min.y - 0.5f : to.Max.y <= from.Max.y + 0.5f);
}

// How far apart two items stand across the pane: 0 when they share a column.
float apart_across(const ImRect& a, const ImRect& b) { return std::max({0.0f, b.Min.x - a.Max.x, a.Min.x - b.Max.x}); }

// A page key asked for in this frame: +1 PageDown, -1 PageUp, else 0.
int page_key_asked() {
    const ImGuiContext& g = *GImGui;
    return g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_IsPageMove) ? way_of_move() : 0;
}

// An item a page key may land on, with what a landing shows with it.
struct PageStop {
    DrawnItem item;
    float top, bottom;
};

// The items of the pane further along from `from` (all of them without
// one), nearest first; an item's neighbour on its line by how far across.
std::vector<PageStop> page_stops(const ImGuiWindow* pane, const ImRect* from, int way, float view_height) {
    std::vector<PageStop> stops;
    for (const DrawnItem& item : items_drawn_last_frame(pane)) {
        if (item.id == GImGui->NavId || (from && !further_along(*from, item.rect, way))) continue;
        PageStop stop{item, item.rect.Min.y, item.rect.Max.y};
        cursor_block(pane, item.rect, view_height, stop.top, stop.bottom);
        stops.push_back(stop);
    }
    const ImRect at = from ? *from : ImRect();
    std::stable_sort(stops.begin(), stops.end(), [&](const PageStop& a, const PageStop& b) {
        const float ya = way > 0 ? a.item.rect.Min.y : -a.item.rect.Max.y;
        const float yb = way > 0 ? b.item.rect.Min.y : -b.item.rect.Max.y;
        if (std::fabs(ya - yb) > 0.5f) return ya < yb;
        return from && apart_across(at, a.item.rect) < apart_across(at, b.item.rect);
    });
    return stops;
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
    // The window's record is of another item when the cursor is bound for
    // it (a focus asked for in the last frame): none is better than that.
    if (g.NavWindow->NavLastIds[ImGuiNavLayer_Main] != g.NavId) return;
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
    // for again once its tabs are drawn. The item the last look found is
    // shown in the frame it takes the cursor, not one later.
    if (page_focus != PageFocus::none && !(page_focus == PageFocus::check && g.NavId != 0)) return;
    const bool entered = page_entered;
    page_entered = false;
    ImGuiWindow* holder = g.NavWindow;
    if (g.NavId == 0 || !holder || g.NavLayer != ImGuiNavLayer_Main ||
        holder->RootWindowForNav->ChildId != ImGui::GetID("page")) {
        scrolled_on = {};
        return;
    }
    // The item as the player saw it, in the pane's content coordinates: the
    // GUI's record is moved by Home, End and the gamepad as they are asked
    // for, before their move lands (Up then End in the next frame).
    ImRect item = holder->NavRectRel[ImGuiNavLayer_Main];
    if (seen_item.window == holder->ID && seen_item.item == g.NavId) {
        item = ImRect(seen_item.x0, seen_item.y0, seen_item.x1, seen_item.y1);
    } else {
        drawn_last_frame(holder, g.NavId, item);
    }
    if (!g.NavCursorVisible) {
        // A page key after a click: the cursor shows where the key lands.
        scrolled_on = {};
        if (const int way = page_key_asked()) page_key_lands(holder, item, way);
        return;
    }
    cursor_view = cursor_view_of(holder, g.NavId, item);

    const bool moved_to = g.NavJustMovedToId != 0 && g.NavJustMovedToId == g.NavId;
    // The key found no other item.
    const bool stayed = asked.way != 0 && asked.from == g.NavId && !moved_to;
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
    if (still_on && asked.way == 0 && !g.NavMoveSubmitted && land_in_sight(holder, item)) {
        scrolled_on = {};
    } else if (stayed) {
        if (!(asked.flags & ImGuiNavMoveFlags_ScrollToEdgeY) || !edge_key_lands(holder, item, asked.way))
            step_when_nothing_found(holder, item, asked);
    } else if (entered) {
        show_item(holder, item, -1, false);
    } else if (landed) {
        // Home and End go to the edge at once; an arrow's landing is a step.
        const bool edge = asked.flags & ImGuiNavMoveFlags_ScrollToEdgeY;
        if (!keep_the_way(holder, item, asked) && (edge || !step_towards_far_item(holder, item, asked)))
            show_item(holder, item, asked.way < 0 ? -1 : 1, false, !edge);
    } else if (!still_on && !g.NavMoveSubmitted && cursor_view != seen) {
        // The lines that name the item moved about it: its own press rewrapped them.
        const auto moved = [&](float now, float was) { return std::fabs((now - item.Min.y) - (was - seen.top)) > 0.5f; };
        const bool names_changed =
            seen.item == g.NavId && (moved(cursor_view.names_top, seen.names_top) ||
                                  moved(cursor_view.names_bottom, seen.names_bottom));
        keep_on_layout_change(holder, item, seen.item != g.NavId, names_changed, seen);
    }
    // This frame's page key, from where the cursor now stands.
    if (const int way = page_key_asked()) {
        holder = g.NavWindow;
        item = holder->NavRectRel[ImGuiNavLayer_Main];
        if (!moved_to && seen_item.window == holder->ID && seen_item.item == g.NavId) {
            item = ImRect(seen_item.x0, seen_item.y0, seen_item.x1, seen_item.y1);
        } else {
            drawn_last_frame(holder, g.NavId, item);
        }
        page_key_lands(holder, item, way);
    }
}

App::CursorView App::cursor_view_of(ImGuiWindow* holder, uint32_t id, const ImRect& item) const {
    const PaneView view = pane_view(holder);
    ItemMessage message;
    const bool has_message = item_message(holder, item, message);
    // The lines that name the item, however tall: its own press may rewrap them.
    float names_top = item.Min.y, names_bottom = item.Max.y;
    cursor_block(holder, item, FLT_MAX, names_top, names_bottom);
    return {holder->ID,  id,   item.Min.y, item.Max.y, holder->InnerClipRect.GetWidth(),
            view.height, has_message ? message.bottom : 0.0f, names_top, names_bottom};
}

// way < 0: from the pane's top when the item fits there with it; way > 0:
// down to the pane's end when it fits there; else as little as it must (see
// shown_scroll). What names the item comes with it (see name_cursor_block),
// and with_message its message as far as the pane holds it.
void App::show_item(ImGuiWindow* holder, const ImRect& item, int way, bool with_message, bool step) {
    ImGui::SetScrollY(holder, shown_scroll(holder, item, way, with_message, step, pane_view(holder)));
}

// A page key (the GUI's own move cancelled) lands on the farthest item in
// its way within a view less a line of the item, or of the view's edge when
// the item lies behind it, and shows it with the lines that name it; every
// item it passes over is seen whole before or after. Where none lies within
// that, the pane steps a view less a line, but not past the near edge of an
// item not yet seen whole, and the key lands on the first item the step
// brings wholly into sight; with none, the cursor stays.
void App::page_key_lands(ImGuiWindow* holder, const ImRect& item, int way) {
    ImGui::NavMoveRequestCancel();
    ImGuiWindow* pane = holder;
    PaneView view = next_view(pane);
    std::vector<PageStop> stops = page_stops(pane, &item, way, view.height);
    // Where the reach is measured from: the item, or the view's edge.
    float from = way > 0 ? std::max(item.Max.y, view.top + view.scroll)
                         : std::min(item.Min.y, view.top + view.scroll + view.height);
    if (stops.empty()) {
        if (way < 0 && page_key_leaves_pane(holder, item)) return;
        // A pane that does not scroll above one drawn as part of it that does
        // (the Mods page's box above the mod's own): the key goes on in that
        // pane, PageDown onto its items from the top of its view.
        pane = pane_to_step(holder);
        view = next_view(pane);
        if (way > 0 && pane != holder) {
            stops = page_stops(pane, nullptr, way, view.height);
            from = view.top + view.scroll;
        }
    }
    const float reach = page_step_of(pane);
    const auto whole = [&](const PageStop& stop, float scroll) {
        return wholly_in_sight(view, stop.top, stop.bottom, scroll);
    };
    for (size_t i = stops.size(); i-- > 0;) {
        const PageStop& stop = stops[i];
        const bool within = whole(stop, view.scroll) || (way > 0 ? stop.bottom <= from + reach + 0.5f
                                                                  : stop.top >= from - reach - 0.5f);
        if (!within) continue;
        const float scroll = shown_scroll(pane, stop.item.rect, way, false, true, view);
        if (std::fabs(scroll - view.scroll) > reach + 0.5f) continue;
        bool passes_one = false;
        for (size_t j = 0; j < i && !passes_one; ++j)
            passes_one = !whole(stops[j], view.scroll) && !whole(stops[j], scroll);
        if (passes_one) continue;
        land_on(pane, stop.item.id, stop.item.focus_scope, stop.item.rect, scroll);
        return;
    }
    float scroll = std::clamp(view.scroll + way * reach, 0.0f, view.last);
    const float seen_top = view.top + view.scroll, seen_bottom = seen_top + view.height;
    for (const PageStop& stop : stops) {
        if (way > 0 ? stop.top < seen_top - 0.5f : stop.bottom > seen_bottom + 0.5f) continue;
        const float spare = view.height - (stop.bottom - stop.top);
        const float margin = std::clamp(spare / 2, 0.0f, ImGui::GetStyle().ItemSpacing.y);
        if (way > 0) scroll = std::max(view.scroll, std::min(scroll, stop.top - margin - view.top));
        if (way < 0) scroll = std::min(view.scroll, std::max(scroll, stop.bottom + margin - view.top - view.height));
        break;
    }
    // An item the step would bring into sight without the lines that name
    // it (a heading above it on the way up, its help below it on the way
    // down): the step stops short of it rather than leave the cursor behind
    // while it shows; the next key lands on it with them.
    for (const PageStop& stop : stops) {
        if (whole(stop, scroll)) break;
        const ImRect& r = stop.item.rect;
        // Cut by more than the scroll's rounding, and so little that the
        // next step shows the lines that name it with it; one cut by less
        // shows as whole.
        const float cut = 2.0f;
        const float seen_top = view.top + scroll;
        if (r.Min.y < seen_top - cut || r.Max.y > seen_top + view.height + cut) continue;
        const float short_of = way < 0 ? std::ceil(r.Min.y + cut - view.top)
                                       : std::floor(r.Max.y - cut - view.top - view.height);
        if (way * (short_of - view.scroll) > 0.5f && way * (scroll - short_of) > 0.0f) scroll = short_of;
        break;
    }
    for (const PageStop& stop : stops) {
        if (!whole(stop, scroll)) continue;
        land_on(pane, stop.item.id, stop.item.focus_scope, stop.item.rect, scroll);
        return;
    }
    ImGui::SetScrollY(pane, scroll);
    if (pane == holder && !wholly_in_sight(view, item.Min.y, item.Max.y, scroll))
        scrolled_on = {holder->ID, GImGui->NavId};
}

// The cursor a step left behind the view while no item was in sight: the
// page's items drawn since the step (a press just before the key enabled or
// moved them) show one wholly, so the cursor goes to it, the one nearest
// the item it left.
bool App::land_in_sight(ImGuiWindow* holder, const ImRect& item) {
    const PaneView view = pane_view(holder);
    if (wholly_in_sight(view, item.Min.y, item.Max.y, view.scroll)) return false;
    const int way = item.Min.y < view.top + view.scroll ? 1 : -1;
    // Nearest first: from the view's top when the item lies above it.
    const std::vector<PageStop> stops = page_stops(holder, nullptr, way, view.height);
    for (const PageStop& stop : stops) {
        if (!wholly_in_sight(view, stop.item.rect.Min.y, stop.item.rect.Max.y, view.scroll)) continue;
        land_on(holder, stop.item.id, stop.item.focus_scope, stop.item.rect,
                shown_scroll(holder, stop.item.rect, way, false, true, view));
        return true;
    }
    return false;
}

// Home or End that the GUI found no item for while the pane drew some
// further that way (asked in the frame after a page key's landing moved
// the view): it lands on the farthest, as the GUI's own would.
bool App::edge_key_lands(ImGuiWindow* holder, const ImRect& item, int way) {
    const PaneView view = pane_view(holder);
    const std::vector<PageStop> stops = page_stops(holder, &item, way, view.height);
    if (stops.empty()) return false;
    const DrawnItem& last = stops.back().item;
    land_on(holder, last.id, last.focus_scope, last.rect, shown_scroll(holder, last.rect, way, false, false, view));
    return true;
}

// PageUp on the first item of a pane drawn as part of the page (the mod's
// own) goes on to the nearest item above the pane, and the pane shows its
// top when that is within a step.
bool App::page_key_leaves_pane(ImGuiWindow* holder, const ImRect& item) {
    ImGuiWindow* outer = holder->ParentWindow;
    if (!(holder->ChildFlags & ImGuiChildFlags_NavFlattened) || !outer) return false;
    // The pane's place in the outer window's content coordinates.
    const float pane_top = holder->Pos.y - outer->DC.CursorStartPos.y;
    const float across = holder->DC.CursorStartPos.x - outer->DC.CursorStartPos.x;
    const ImRect above(item.Min.x + across, pane_top, item.Max.x + across, pane_top);
    const std::vector<PageStop> stops = page_stops(outer, &above, -1, pane_view(outer).height);
    if (stops.empty()) return false;
    const PageStop& stop = stops.front();
    const PaneView view = next_view(holder);
    if (view.scroll <= page_step_of(holder) + 0.5f) ImGui::SetScrollY(holder, 0.0f);
    land_on(outer, stop.item.id, stop.item.focus_scope, stop.item.rect,
            shown_scroll(outer, stop.item.rect, -1, false, true, next_view(outer)));
    return true;
}

// The cursor put on the item, in this frame, with its frame drawn, and the
// pane scrolled to show it.
void App::land_on(ImGuiWindow* pane, uint32_t id, uint32_t focus_scope, const ImRect& rect, float scroll) {
    ImGuiContext& g = *GImGui;
    if (g.NavWindow != pane) ImGui::SetNavWindow(pane);
    ImGui::SetNavID(id, ImGuiNavLayer_Main, focus_scope, rect);
    g.NavCursorVisible = g.NavHighlightItemUnderNav = true;
    ImGui::SetScrollY(pane, scroll);
    scrolled_on = {};
    // Shown as it is: the next frame sees no change to follow.
    cursor_view = cursor_view_of(pane, id, rect);
}

// An arrow whose item lies so far on that showing it would move the view
// by more than a view less a line, passing over lines: the cursor stays and
// the pane steps a notch towards it, as for a key that found nothing; a
// later press lands on it once it is that near.
bool App::step_towards_far_item(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked) {
    ImGuiContext& g = *GImGui;
    if (seen_item.window != holder->ID || seen_item.item != asked.from || asked.from == 0) return false;
    const PaneView view = pane_view(holder);
    const float scroll = shown_scroll(holder, item, asked.way, false, true, view);
    if (std::fabs(scroll - view.scroll) <= page_step_of(holder) + 0.5f) return false;
    float top = item.Min.y, bottom = item.Max.y;
    cursor_block(holder, item, view.height, top, bottom);
    if (joins_view(view, top, bottom, asked.way)) return false;
    const ImRect from(seen_item.x0, seen_item.y0, seen_item.x1, seen_item.y1);
    ImGui::SetNavID(asked.from, ImGuiNavLayer_Main, g.NavFocusScopeId, from);
    cursor_view = cursor_view_of(holder, asked.from, from);
    // The GUI's scroll to the landing it made goes with it.
    holder->ScrollTarget.y = FLT_MAX;
    // As a page key that finds nothing within reach: the pane steps and the
    // cursor goes to an item the step brings wholly into sight, so it is not
    // left behind the view's edge while another item shows.
    page_key_lands(holder, from, asked.way);
    return true;
}

// Down, PageDown and End never put the cursor on an item above the one it
// left in the same pane, nor Up, PageUp and Home on one below: the GUI's
// choice is undone and the key steps the pane as one that found nothing.
bool App::keep_the_way(ImGuiWindow* holder, const ImRect& item, const AskedMove& asked) {
    ImGuiContext& g = *GImGui;
    if (seen_item.window != holder->ID || seen_item.item != asked.from || asked.from == 0) return false;
    const ImRect from(seen_item.x0, seen_item.y0, seen_item.x1, seen_item.y1);
    if (!further_along(from, item, -asked.way)) return false;
    ImGui::SetNavID(asked.from, ImGuiNavLayer_Main, g.NavFocusScopeId, from);
    cursor_view = cursor_view_of(holder, asked.from, from);
    step_when_nothing_found(holder, from, asked);
    return true;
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
// them with what names the item. What the player's own scroll (the wheel, the
// scroll bar) had left out stays out: the GUI lays out lines scrolled above
// the window a pixel apart from where it lays them out below, so a scroll is
// itself a change of layout. An item handed the cursor without a move (its
// button replaced) is shown as a landing is.
void App::keep_on_layout_change(ImGuiWindow* holder, const ImRect& item, bool handed, bool names_changed,
                                const CursorView& seen) {
    const PaneView view = pane_view(holder);
    if (!handed) {
        float top = item.Min.y, bottom = item.Max.y;
        if (names_changed) cursor_block(holder, item, view.height, top, bottom);
        ItemMessage message;
        if (item_message(holder, item, message)) bottom = std::max(bottom, std::min(message.bottom, top + view.height));
        if (wholly_in_sight(view, top, bottom, view.scroll)) return;
        // The item with the message it had, laid out as before the change,
        // at the scroll the player has now put; a message written since is
        // one the player has not scrolled from.
        const PaneView before{view.top, seen.view_h, view.scroll, 0.0f};
        const float before_bottom = seen.message_bottom > 0.0f
                                        ? std::max(seen.bottom, std::min(seen.message_bottom, seen.top + seen.view_h))
                                        : seen.bottom;
        if (!wholly_in_sight(before, seen.top, before_bottom, view.scroll)) return;
    }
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

// Called in the launcher window before its panes. Inside a box of a page
// that has no item and scrolls (the game's last lines, entered), Up and
// Down step it a wheel's notch. The GUI's own step grows with the time
// since the last frame, which the launcher's waits for events make anything
// from nothing to more than the box shows.
void App::step_entered_box() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* box = g.NavWindow;
    const int way = way_of_move();
    if (way == 0 || !box || g.NavLayer != ImGuiNavLayer_Main || !(box->Flags & ImGuiWindowFlags_ChildWindow) ||
        box->DC.NavLayersActiveMask != 0 || !box->DC.NavWindowHasScrollY ||
        (g.NavMoveFlags & (ImGuiNavMoveFlags_ScrollToEdgeY | ImGuiNavMoveFlags_IsPageMove)))
        return;
    const ImGuiID page_id = ImGui::GetID("page");
    bool in_page = false;
    for (const ImGuiWindow* w = box->ParentWindow; w && !in_page; w = w->ParentWindow) in_page = w->ChildId == page_id;
    if (!in_page) return;
    ImGui::SetScrollY(box, stepped_scroll(box, way, g.NavMoveFlags));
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
