// Tooltips: the text wrapped so that all of it shows, at the mouse's pointer
// or off the item the keyboard's or gamepad's cursor stands on.
#pragma once

#include <string>

namespace ferrolin {

// A tooltip with the text wrapped to the window's width, so the GUI can place
// it inside the window however long the text; off the item the keyboard's or
// gamepad's cursor stands on (see show_tooltip_off_item), at the mouse's
// pointer otherwise.
void show_tooltip(const std::string& text);
// The same off the last item, inside the window, placed by the order that
// tooltip_place.cpp begins with.
void show_tooltip_off_item(const std::string& text);

// What a place for that tooltip covers, by the rules of that order: how many
// of each, whether it leaves the page's pane, how far it lies from the item.
struct TooltipPlaceScore {
    int item = 0, names = 0, next = 0, footer = 0, others = 0, pane = 0;
    float distance = 0.0f;
};
// Whether the place scored `a` is better than `b`: the first rule in which
// they differ decides.
bool better_tooltip_place(const TooltipPlaceScore& a, const TooltipPlaceScore& b);

}  // namespace ferrolin
