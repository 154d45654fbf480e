// Small drawing helpers that give every page the same shapes.
#pragma once

#include <imgui.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/tooltip_place.h"

struct ImGuiWindow;
struct ImRect;

namespace ferrolin {

bool begin_info_table(const char* id);
void info_row(const std::string& label, const std::string& value, const ImVec4* color = nullptr);
// An info row whose value is a path, wrapped as one (see wrap_path_lines).
void info_path_row(const std::string& label, const std::string& path, const ImVec4* color = nullptr);
void draw_path_line(const std::string& label, const std::string& path);
// The text, or its beginning and "...", fitting the width; never splits a UTF-8 sequence.
std::string elide_text(const std::string& text, float width);
// The path cut from the left with "..." so it fits the room; the file name stays visible.
std::string elide_path_left(const std::string& path, float room);
// The lines of a text at this width. Lines break at spaces and, inside a path
// (a word with "/" or "\", not "://"), only right after a separator, so no
// name is split at its dots; an address wider than a whole line breaks after
// its slashes too, its scheme and host kept together; any other word stays
// whole. A piece of a path or an address wider than a whole line breaks
// inside itself at the line's end, losing nothing; any other word that wide
// is cut at its right end with "...". A line feed always breaks.
std::vector<std::string> wrap_lines(const std::string& text, float width);
// The same, but a word wider than a whole line goes on at the line's end and
// breaks there: nothing is lost (a tooltip's text, shown nowhere else whole).
std::vector<std::string> wrap_lines_whole(const std::string& text, float width);
// The text in those lines, wrapped at the room left on the line (or at the
// width given), in the colour (the text colour when none); each line starts
// where the first did.
void wrapped_text(const std::string& text, const ImVec4* color = nullptr, float width = 0.0f);
// Lines already wrapped, as one block, in the colour (the text colour when none).
void draw_lines(const std::vector<std::string>& lines, const ImVec4* color = nullptr);
void wrapped_text_disabled(const std::string& text, float width = 0.0f);
// A label and a path as one text: the path breaks only right after a "/" or
// "\", never at a space inside a name, unless a name is wider than a line; a
// word of it wider than a line breaks at the line's end. Nothing is lost.
std::vector<std::string> wrap_path_lines(const std::string& label, const std::string& path, float width);
void wrapped_path(const std::string& label, const std::string& path, const ImVec4* color = nullptr);
// A check box whose label wraps beside it when the line is too short for it.
bool checkbox_wrapped(const char* label, bool* value);
// The room for the preview of a combo box this wide: less its arrow button
// and its frame padding.
float combo_preview_room(float combo_width);
void section_heading(const char* text);
float button_width(const char* text);
// The width of a button showing this text as written (button_as_written).
float button_width_as_written(const std::string& text);
// The width a combo box needs to show this choice whole: the text, its frame
// padding on both sides and the arrow button.
float combo_width(const char* text);
// The same for a choice shown as written (begin_combo_as_written).
float combo_width_as_written(const std::string& text);
// A combo box as wide as its widest choice needs, at least the usual width,
// but never more than the room left.
float fitted_combo_width(float widest_need, float room);
void wrap_if_needed(float width_needed, float indent);
ImVec2 choice_width(const char* text);
// whole: the chip's text before it was cut to fit, shown in its tooltip.
bool draw_binding_chip(const std::string& text, const std::string& also_bound, const char* id,
                       const std::string& whole = "");
// Whether the mouse rests on the last item (disabled or not), or the
// keyboard's or gamepad's cursor is shown on it while it is not in use: when
// its tooltip shows, so a player without a mouse reads it too.
bool mouse_or_cursor_on_last_item();
// The keyboard's or gamepad's cursor alone: shown on the last item, not in use.
bool cursor_rests_on_last_item();
// Where the last item was drawn, on the screen.
ImRect last_item_rect();
// The whole text in the last item's tooltip when it was shown cut.
void whole_in_tooltip(const std::string& shown, const std::string& whole);
// A button showing the text as written, cut with "..." to the room when it
// is wider: then its tooltip has the whole text, then `about`; else `about`
// alone. Its id is `id` in the current id scope, however much of it shows.
bool button_in_room(const char* id, const std::string& text, float room, const std::string& about = "");
// A combo box this wide whose preview is the text as written, cut with "..."
// when the box is too narrow for it, and then whole in its tooltip while it
// is closed.
// True while it is open, as ImGui::BeginCombo.
bool begin_cut_combo(const char* id, const std::string& preview, float width, ImGuiComboFlags flags = 0);
// A tab of the current tab bar, which shortens it with "..." when the tabs
// do not all fit: then its tooltip, the only one, has the whole name.
// True when it is the open tab, as ImGui::BeginTabItem.
bool begin_cut_tab(const char* label, ImGuiTabItemFlags flags = 0);
// The lines that name the items drawn beside or under them (an option's name
// and its control, a row's label and its chips, a box and the box whose
// choices depend on it), and where those items lie: rectangles of the screen
// in this frame, in the current window. The items of one call may hold those
// of another, each with its own names.
void name_items(const ImRect& names, const ImRect& items);
// Where the items drawn since the cursor stood at `top_left` lie: from there
// to the room's right edge and down to the last of them.
ImRect drawn_since(const ImVec2& top_left);
// Each of what name_items kept for the current window in the last frame and
// in this one so far, on the screen as it stands now.
void each_named_items(const std::function<void(const ImRect& names, const ImRect& items)>& take);
// One entry of an open list, marked when it is the chosen one; the list
// opens with the keyboard and gamepad cursor on its chosen entry, so an Enter
// right away keeps the choice.
bool list_entry(const char* label, bool chosen, ImGuiSelectableFlags flags = 0);
// The same with the text whole, on as many lines as it needs in the room:
// nothing is cut, so no tooltip lies over the entries below it. Its id
// ("###entry" in the current id scope) is the same however the text wraps.
bool whole_list_entry(const std::string& text, float room, bool chosen, ImGuiSelectableFlags flags = 0);
// A pane that scrolls its content up and down (end it with ImGui::EndChild).
// Its scroll bar's room is kept whether or not the content scrolls, so the
// width the content wraps to never changes with it; the bar itself is drawn
// only while there is something to scroll, else it would read as more below.
bool begin_scrolling_pane(const char* id, const ImVec2& size, ImGuiChildFlags flags = ImGuiChildFlags_None);

// Items that show a text from outside the launcher (a mod's, a player's, a
// path) as written: the GUI would take what follows "##" in a label or a
// preview for the item's id and leave it out. Their id is `id` in the
// current id scope, never the text, so it stays whatever the text holds.
bool button_as_written(const char* id, const std::string& text);
bool small_button_as_written(const char* id, const std::string& text);
// A selectable of this size; a width of 0 spans the room left, as the GUI's own does.
bool selectable_as_written(const char* id, const std::string& text, bool selected, ImGuiSelectableFlags flags = 0,
                           const ImVec2& size = ImVec2(0, 0));
// list_entry with its text as written.
bool list_entry_as_written(const char* id, const std::string& text, bool chosen, ImGuiSelectableFlags flags = 0);
// BeginCombo with its preview as written.
bool begin_combo_as_written(const char* id, const std::string& preview, ImGuiComboFlags flags = 0);
void separator_text_as_written(const std::string& text);
void draw_saved_note();
void draw_restart_marker(float indent);

// When the item under the keyboard and gamepad cursor goes away (its press
// replaced it or removed its row), the cursor is handed on to what replaced
// it, shown or hidden as it was.
// Whether the cursor stands on the item just drawn.
bool cursor_on_last_item();
// Puts the cursor on the item just drawn; false when that item is disabled.
bool take_cursor();
// take_cursor when handed is set; handed is cleared once the cursor is taken,
// so the first enabled item of several takes it.
void take_cursor_if(bool& handed);
// Puts the cursor on the item of this id in the current window, which is
// drawn in this frame or the next.
void hand_cursor_to(ImGuiID id);

// Items drawn together with what names them (a stacked option: its name,
// its control, its Default button), from `top` (a screen y taken before
// them) to the cursor's line now; the name's first line ends at
// `first_line_end`. The cursor landing on one of them brings the block into
// sight with it.
void name_cursor_block(float top, float first_line_end);
// The same ending at `bottom` (a screen y) rather than at the cursor's line:
// a heading with the first of the items it names.
void name_cursor_block(float top, float first_line_end, float bottom);
// A button's subject (the lines that name what it acts on) is such a block
// too; blocks may nest, a section's heading around its subject line.
struct CursorBlock {
    float top = 0.0f, first_line_end = 0.0f, bottom = 0.0f;
};
// What to show with the item at this rectangle, of the blocks drawn in the
// last frame in this window that hold it and of the lines that name it there
// (name_items) from them down to it (all in the window's content
// coordinates): the tallest that fits this height whole, else the start of
// a block down to its first line's end and the item. False, and top and bottom
// untouched, when none fits.
bool cursor_block(const ImGuiWindow* window, const ImRect& item, float height, float& top, float& bottom);
// A message just drawn for the items above it, which an action of theirs
// writes: the items from `items_top` to `message_top` (screen y's taken
// before the items and before the message). When the message appears or
// changes, the item with the cursor brings it into sight with it.
void message_under_items(float items_top, float message_top);
// The message, drawn in the last frame in this window, for the item at this
// rectangle (all in the window's content coordinates).
struct ItemMessage {
    float items_top = 0.0f, message_top = 0.0f, bottom = 0.0f;
};
bool item_message(const ImGuiWindow* window, const ImRect& item, ItemMessage& message);

// A label in the dimmed colour, with the widget to follow at the label column.
void row_label(const char* label, float column);
// A help text under its row, indented to the label column, wrapped and dimmed.
void help_text(const char* text, float column);
struct RadioChoice {
    const char* label;
    const char* value;
};
// Radio buttons on one text member, wrapping under the value column; true
// when one was clicked (the member then holds its value).
bool radio_row(std::string& member, std::initializer_list<RadioChoice> choices, float column);
// The label column of the option pages.
float label_column();
// The room for a row's widget, called at the label column.
float value_room();
float slider_width(float column);

}  // namespace ferrolin
