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

}  // namespace ferrolin
