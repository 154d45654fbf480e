// Tooltips: their text wrapped to a line the window holds, and where the
// tooltip of the keyboard's or gamepad's cursor lies. Its places, by this
// order of preference:
//   off the item itself;
//   off the lines that name it (see name_items);
//   off the control the cursor goes to next;
//   off the window's other named items;
//   the nearest of those alike.
// The mouse's tooltip lies at its pointer, where the GUI puts it.
#include "app/tooltip_place.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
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

std::vector<std::string> tooltip_lines(const std::string& text) {
    // The tooltip's own padding on both sides, and a margin to the window's edges.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float most = ImGui::GetMainViewport()->WorkSize.x - 4 * style.WindowPadding.x;
    return wrap_lines(text, std::max(1.0f, std::min(most, 35.0f * ImGui::GetFontSize())));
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

ImVec2 place_off_item(const ImRect& item, const ImVec2& size) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* view = ImGui::GetMainViewport();
    // Off the window's edges by as much as the GUI keeps its own tooltips.
    const ImVec2 margin = style.DisplaySafeAreaPadding;
    const ImVec2 least(view->Pos.x + margin.x, view->Pos.y + margin.y);
    const ImVec2 most(std::max(least.x, view->Pos.x + view->Size.x - margin.x - size.x),
                      std::max(least.y, view->Pos.y + view->Size.y - margin.y - size.y));
    const ImVec2 gap(style.ItemSpacing.x / 2, style.ItemSpacing.y / 2);

    // The lines that name the item, what follows it in the areas they name,
    // and the other items of its window, on the screen as they stand now.
    std::vector<ImRect> names, follows, others;
    each_named_items([&](const ImRect& naming, const ImRect& items) {
        if (holds(items, item)) {
            names.push_back(naming);
            const ImRect rest(items.Min.x, item.Max.y, items.Max.x, items.Max.y);
            if (rest.GetHeight() > 0.5f) follows.push_back(rest);
        } else if (!meets(items, item)) {
            others.push_back(items);
        }
    });
    // Where the cursor goes next: what follows the item in the smallest
    // area that holds it (a row's last line), else the first item below.
    const ImRect* next = nullptr;
    for (const ImRect& rest : follows)
        if (!next || rest.Max.y < next->Max.y) next = &rest;
    for (const ImRect& other : others)
        if (follows.empty() && other.Min.y >= item.Max.y - 0.5f && (!next || other.Min.y < next->Min.y))
            next = &other;

    // Beside, above and under the item and each of those, at the item's
    // left, at its right, or clear of the naming lines on either side.
    std::vector<float> xs{item.Min.x, item.Max.x - size.x, item.Max.x + gap.x, item.Min.x - gap.x - size.x};
    std::vector<float> ys{item.Min.y - gap.y - size.y, item.Max.y + gap.y, item.Min.y};
    const auto around = [&](const ImRect& r) {
        xs.push_back(r.Max.x + gap.x);
        xs.push_back(r.Min.x - gap.x - size.x);
        ys.push_back(r.Min.y - gap.y - size.y);
        ys.push_back(r.Max.y + gap.y);
    };
    for (const ImRect& r : names) around(r);
    if (next) around(*next);

    // By this order: off the item, off the lines that name it, off the
    // control the cursor goes to next, off the window's other items; the
    // nearest of those alike, the first found where they are as near.
    struct Score {
        int item, names, next, others;
        float distance;
        bool operator<(const Score& o) const {
            if (item != o.item) return item < o.item;
            if (names != o.names) return names < o.names;
            if (next != o.next) return next < o.next;
            if (others != o.others) return others < o.others;
            return distance < o.distance - 0.5f;
        }
    };
    const auto count = [](const std::vector<ImRect>& rects, const ImRect& place) {
        return static_cast<int>(std::count_if(rects.begin(), rects.end(),
                                              [&](const ImRect& r) { return meets(r, place); }));
    };
    ImVec2 best = least;
    bool found = false;
    Score best_score{};
    for (const float y : ys)
        for (const float x : xs) {
            const ImVec2 at(std::clamp(x, least.x, most.x), std::clamp(y, least.y, most.y));
            const ImRect place(at, ImVec2(at.x + size.x, at.y + size.y));
            const float dx = std::max({0.0f, item.Min.x - place.Max.x, place.Min.x - item.Max.x});
            const float dy = std::max({0.0f, item.Min.y - place.Max.y, place.Min.y - item.Max.y});
            const Score score{meets(place, item) ? 1 : 0, count(names, place), next && meets(*next, place) ? 1 : 0,
                              count(others, place), dx + dy};
            if (!found || score < best_score) {
                best = at;
                best_score = score;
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
    tooltip_of_lines(tooltip_lines(text));
}

void show_tooltip_off_item(const std::string& text) {
    const std::vector<std::string> lines = tooltip_lines(text);
    const ImGuiStyle& style = ImGui::GetStyle();
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    const ImVec2 drawn = ImGui::CalcTextSize(joined.c_str());
    const ImVec2 size(drawn.x + 2 * style.WindowPadding.x, drawn.y + 2 * style.WindowPadding.y);
    ImGui::SetNextWindowPos(place_off_item(last_item_rect(), size));
    tooltip_of_lines(lines);
}

}  // namespace ferrolin
