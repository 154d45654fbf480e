// What the pages ask of the keyboard's and gamepad's cursor rules (the rules
// themselves are the App's, in cursor_rules.cpp).
#pragma once

struct ImGuiWindow;

namespace ferrolin {

// Home (way -1) or End (way +1) asked for in this frame.
bool edge_move_asked(int way);
// An arrow or the d-pad asked for a move this way in this frame.
bool arrow_move_asked(int way);
// The pane the keys step for an item of this window: the window when it
// scrolls, else a pane drawn as part of it that does.
ImGuiWindow* pane_to_step(ImGuiWindow* holder);

}  // namespace ferrolin
