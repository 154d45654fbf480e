// The items each window drew in the last frame that the keyboard's and
// gamepad's cursor can stand on, where the keys' own rules look for the next.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace ferrolin {

struct DrawnItem {
    ImGuiID id = 0, focus_scope = 0;
    ImRect rect;  // in its window's content coordinates, as the cursor's own
};

// Starts keeping them for the current GUI context (once, after it is made).
void keep_drawn_items();
// The enabled items of the window's main layer, in the order drawn.
std::vector<DrawnItem> items_drawn_last_frame(const ImGuiWindow* window);
// Where the window drew the item in the last frame; false when it did not.
bool drawn_last_frame(const ImGuiWindow* window, ImGuiID id, ImRect& rect);
// Counts the item just drawn as one the cursor can stand on although the GUI
// did not: a box of lines that scrolls on its own, whose window the GUI
// skipped while out of sight, not knowing yet that it scrolls.
void count_last_item_as_drawn();

}  // namespace ferrolin
