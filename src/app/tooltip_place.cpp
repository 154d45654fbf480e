// Tooltips: all of their text, wrapped to a line the window holds, and where
// the tooltip of the keyboard's or gamepad's cursor lies. Its places, by
// this order of preference, each a function below:
//   off the item itself (covers_item);
//   off the lines that name it (covers_names; see name_items), the tooltip
//     made wider, up to the window's width, before it covers either;
//   off the control the cursor goes to next (covers_next_control);
//   off the footer's messages, in the height of the page's pane, and off
//     the row under the item's (covers_footer_or_next_row);
//   inside the page's pane, not beside it over the page list (leaves_pane);
//   the nearest of those alike (distance);
//   off the window's other named items, of those as near (covers_others).
// The mouse's tooltip lies at its pointer, where the GUI puts it.
#include "app/tooltip_place.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets.h"

namespace ferrolin {

namespace {

void tooltip_of_lines(const std::vector<std::string>& lines) {
    // In place of one asked for earlier in the frame, as the GUI's own does.
    if (!ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePrevious, ImGuiWindowFlags_None)) return;
    draw_lines(lines);
    ImGui::EndTooltip();
}

// A tooltip's usual width of text: 35 letters or so, less where the window
// is narrower, its own padding on both sides and a margin to the window's edges.
float usual_tooltip_width() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float most = ImGui::GetMainViewport()->WorkSize.x - 4 * style.WindowPadding.x;
    return std::max(1.0f, std::min(most, 35.0f * ImGui::GetFontSize()));
}

// The widest a tooltip's text may be: the window's width less the margins
// the GUI keeps to its edges and the tooltip's own padding.
float widest_tooltip_width() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float room = ImGui::GetMainViewport()->Size.x -
                       2 * (style.DisplaySafeAreaPadding.x + style.WindowPadding.x);
    return std::max(usual_tooltip_width(), room);
}

// All of the text, a word wider than the line broken at the line's end.
std::vector<std::string> tooltip_lines(const std::string& text, float width) {
    return wrap_lines_whole(text, width);
}

ImVec2 tooltip_size(const std::vector<std::string>& lines) {
    const ImGuiStyle& style = ImGui::GetStyle();
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    const ImVec2 drawn = ImGui::CalcTextSize(joined.c_str());
    return ImVec2(drawn.x + 2 * style.WindowPadding.x, drawn.y + 2 * style.WindowPadding.y);
}

// Whether the rectangles share more than a rounding's worth.
bool meets(const ImRect& a, const ImRect& b) {
    return std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x) > 0.5f &&
           std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y) > 0.5f;
}

bool holds(const ImRect& outer, const ImRect& inner) {
    return inner.Min.x >= outer.Min.x - 0.5f && inner.Min.y >= outer.Min.y - 0.5f &&
           inner.Max.x <= outer.Max.x + 0.5f && inner.Max.y <= outer.Max.y + 0.5f;
}

// What lies around the item in its window, on the screen as it stands now.
struct Around {
    std::vector<ImRect> names;       // the lines that name the item
    std::optional<ImRect> next;      // the control the cursor goes to next
    std::optional<ImRect> next_row;  // the row under the item's, with its names
    std::vector<ImRect> others;      // the window's other named items
    ImRect pane;                     // the page's pane that holds the window
};

// The outermost pane that holds the current window, short of the launcher's
// own window: what lies outside it (the page list, the footer and its
// messages) belongs to no item of the page.
ImRect page_pane() {
    const ImGuiWindow* pane = ImGui::GetCurrentWindow();
    while ((pane->Flags & ImGuiWindowFlags_ChildWindow) && pane->ParentWindow &&
           (pane->ParentWindow->Flags & ImGuiWindowFlags_ChildWindow))
        pane = pane->ParentWindow;
    return pane->Rect();
}

Around around_item(const ImRect& item) {
    Around around;
    around.pane = page_pane();
    // The smallest area that holds the item is its row; what follows the
    // item in each area that holds it, the nearest first, is where the
    // cursor goes next (a row's last line, the rest of a section).
    std::optional<ImRect> row, row_items;
    struct Area {
        ImRect names, items;
    };
    std::vector<Area> apart;
    each_named_items([&](const ImRect& names, const ImRect& items) {
        if (holds(items, item)) {
            around.names.push_back(names);
            if (!row_items || items.GetArea() < row_items->GetArea()) {
                row_items = items;
                row = items;
                row->Add(names);
            }
            const ImRect rest(items.Min.x, item.Max.y, items.Max.x, items.Max.y);
            if (rest.GetHeight() > 0.5f && (!around.next || rest.Max.y < around.next->Max.y)) around.next = rest;
        } else if (!meets(items, item)) {
            around.others.push_back(items);
            apart.push_back({names, items});
        }
    });
    // Else the first item below.
    const bool follows = around.next.has_value();
    for (const ImRect& other : around.others)
        if (!follows && other.Min.y >= item.Max.y - 0.5f && (!around.next || other.Min.y < around.next->Min.y))
            around.next = other;
    // The row under the item's: the nearest named area below it, whole.
    const float bottom = row ? row->Max.y : item.Max.y;
    for (const Area& area : apart) {
        ImRect whole = area.items;
        whole.Add(area.names);
        if (whole.Min.y >= bottom - 0.5f && (!around.next_row || whole.Min.y < around.next_row->Min.y))
            around.next_row = whole;
    }
    return around;
}

// The rules, in their order: each counts what the place covers.
int covers_item(const ImRect& place, const ImRect& item) { return meets(place, item) ? 1 : 0; }

int covers_names(const ImRect& place, const Around& around) {
    return static_cast<int>(
        std::count_if(around.names.begin(), around.names.end(), [&](const ImRect& r) { return meets(r, place); }));
}

int covers_next_control(const ImRect& place, const Around& around) {
    return around.next && meets(*around.next, place) ? 1 : 0;
}

// Above or under the page's pane, over the footer's messages, or over the
// row under the item's, which may hold what reads as the item's own (the
// other action bound to the same chord).
int covers_footer_or_next_row(const ImRect& place, const Around& around) {
    const bool off_pane = place.Min.y < around.pane.Min.y - 0.5f || place.Max.y > around.pane.Max.y + 0.5f;
    return off_pane || (around.next_row && meets(*around.next_row, place)) ? 1 : 0;
}

int covers_others(const ImRect& place, const Around& around) {
    return static_cast<int>(
        std::count_if(around.others.begin(), around.others.end(), [&](const ImRect& r) { return meets(r, place); }));
}

// Beside the page's pane, over the page list.
int leaves_pane(const ImRect& place, const Around& around) { return holds(around.pane, place) ? 0 : 1; }

float distance(const ImRect& place, const ImRect& item) {
    const float dx = std::max({0.0f, item.Min.x - place.Max.x, place.Min.x - item.Max.x});
    const float dy = std::max({0.0f, item.Min.y - place.Max.y, place.Min.y - item.Max.y});
    return dx + dy;
}

}  // namespace

bool better_tooltip_place(const TooltipPlaceScore& a, const TooltipPlaceScore& b) {
    if (a.item != b.item) return a.item < b.item;
    if (a.names != b.names) return a.names < b.names;
    if (a.next != b.next) return a.next < b.next;
    if (a.footer != b.footer) return a.footer < b.footer;
    if (a.pane != b.pane) return a.pane < b.pane;
    if (std::fabs(a.distance - b.distance) > 0.5f) return a.distance < b.distance;
    return a.others < b.others;
}

namespace {

// Off the item and off its names.
bool clear(const TooltipPlaceScore& score) { return score.item == 0 && score.names == 0; }

struct Placed {
    ImVec2 at;
    TooltipPlaceScore score;
};

// Where a tooltip of this size goes to lie off the item (see the order above).
Placed place_off_item(const ImRect& item, const ImVec2& size) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* view = ImGui::GetMainViewport();
    // Off the window's edges by as much as the GUI keeps its own tooltips.
    const ImVec2 margin = style.DisplaySafeAreaPadding;
    const ImVec2 least(view->Pos.x + margin.x, view->Pos.y + margin.y);
    const ImVec2 most(std::max(least.x, view->Pos.x + view->Size.x - margin.x - size.x),
                      std::max(least.y, view->Pos.y + view->Size.y - margin.y - size.y));
    const ImVec2 gap(style.ItemSpacing.x / 2, style.ItemSpacing.y / 2);
    const Around around = around_item(item);

    // Beside, above and under the item and each of those, at the item's
    // left, at its right, or clear of the naming lines on either side; and
    // against the pane's edges.
    std::vector<float> xs{item.Min.x, item.Max.x - size.x, item.Max.x + gap.x, item.Min.x - gap.x - size.x,
                          around.pane.Min.x, around.pane.Max.x - size.x};
    std::vector<float> ys{item.Min.y - gap.y - size.y, item.Max.y + gap.y, item.Min.y, item.Max.y - size.y,
                          around.pane.Min.y, around.pane.Max.y - size.y};
    const auto beside = [&](const ImRect& r) {
        xs.push_back(r.Max.x + gap.x);
        xs.push_back(r.Min.x - gap.x - size.x);
        ys.push_back(r.Min.y - gap.y - size.y);
        ys.push_back(r.Max.y + gap.y);
    };
    for (const ImRect& r : around.names) beside(r);
    if (around.next) beside(*around.next);
    if (around.next_row) beside(*around.next_row);

    // The best by the order, the first found where two are alike.
    Placed best{least, {}};
    bool found = false;
    for (const float y : ys)
        for (const float x : xs) {
            const ImVec2 at(std::clamp(x, least.x, most.x), std::clamp(y, least.y, most.y));
            const ImRect place(at, ImVec2(at.x + size.x, at.y + size.y));
            const TooltipPlaceScore score{covers_item(place, item),
                                          covers_names(place, around),
                                          covers_next_control(place, around),
                                          covers_footer_or_next_row(place, around),
                                          covers_others(place, around),
                                          leaves_pane(place, around),
                                          distance(place, item)};
            if (!found || better_tooltip_place(score, best.score)) {
                best = {at, score};
                found = true;
            }
        }
    return best;
}

}  // namespace

void show_tooltip(const std::string& text) {
    // The keyboard's or gamepad's cursor on the item: the GUI would put the
    // tooltip over part of it.
    if (GImGui->NavCursorVisible && cursor_on_last_item()) {
        show_tooltip_off_item(text);
        return;
    }
    tooltip_of_lines(tooltip_lines(text, usual_tooltip_width()));
}

void show_tooltip_off_item(const std::string& text) {
    const ImRect item = last_item_rect();
    // Made wider, and so shorter, step by step up to the window's width when
    // it finds no place off the item and its names.
    const float usual = usual_tooltip_width(), widest = widest_tooltip_width();
    const float step = std::max(2.0f * ImGui::GetFontSize(), (widest - usual) / 8.0f);
    std::vector<std::string> lines;
    Placed placed{};
    for (float width = usual;; width = std::min(widest, width + step)) {
        std::vector<std::string> wrapped = tooltip_lines(text, width);
        const Placed here = place_off_item(item, tooltip_size(wrapped));
        if (lines.empty() || (here.score.item < placed.score.item ||
                              (here.score.item == placed.score.item && here.score.names < placed.score.names))) {
            lines = std::move(wrapped);
            placed = here;
        }
        if (clear(placed.score) || width >= widest) break;
    }
    ImGui::SetNextWindowPos(placed.at);
    tooltip_of_lines(lines);
}

}  // namespace ferrolin
