// What the pages ask of the keyboard's and gamepad's cursor rules (the rules
// themselves are the App's, in cursor_rules.cpp).
#pragma once

struct ImGuiWindow;

namespace ferrolin {

// The way along a pane of the move asked for in this frame: +1 towards its
// end (Down, PageDown, End), -1 towards its top (Up, PageUp, Home), 0 across
// or none. PageUp and PageDown look for their item from a page away, and
// Home and End from the content's edge, each looking back the other way.
int way_of_move();
// Home (way -1) or End (way +1) asked for in this frame.
bool edge_move_asked(int way);
// An arrow or the d-pad asked for a move this way in this frame.
bool arrow_move_asked(int way);
// How far a pane steps: a wheel's notch, and a view less a line.
float notch_of(const ImGuiWindow* pane);
float page_step_of(const ImGuiWindow* pane);
// The pane the keys step for an item of this window: the window when it
// scrolls, else a pane drawn as part of it that does.
ImGuiWindow* pane_to_step(ImGuiWindow* holder);

}  // namespace ferrolin
