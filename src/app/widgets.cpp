#include "app/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

#include "app/window.h"
#include "data/paths.h"

namespace ferrolin {

bool begin_info_table(const char* id) {
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) return false;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

void info_row(const std::string& label, const std::string& value, const ImVec4* color) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextDisabled("%s", label.c_str());
    ImGui::TableSetColumnIndex(1);
    wrapped_text(value, color);
}

void info_path_row(const std::string& label, const std::string& path, const ImVec4* color) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextDisabled("%s", label.c_str());
    ImGui::TableSetColumnIndex(1);
    wrapped_path("", path, color);
}

std::string elide_path_left(const std::string& path, float room) {
    if (path.empty() || ImGui::CalcTextSize(path.c_str()).x <= room) return path;
    for (size_t cut = 1; cut < path.size(); ++cut) {
        // Never inside a UTF-8 sequence: not before a continuation byte.
        if ((static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) continue;
        std::string shown = "..." + path.substr(cut);
        if (ImGui::CalcTextSize(shown.c_str()).x <= room) return shown;
    }
    return "...";
}

void draw_path_line(const std::string& label, const std::string& path) {
    float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label.c_str()).x;
    ImGui::TextDisabled("%s%s", label.c_str(), elide_path_left(path, room).c_str());
}

std::string elide_text(const std::string& text, float width) {
    if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
    std::string t = text;
    while (!t.empty() && ImGui::CalcTextSize((t + "...").c_str()).x > width) {
        // Drop one whole UTF-8 sequence: its continuation bytes, then its lead byte.
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    }
    return t + "...";
}

namespace {

float text_width(const std::string& text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

bool is_path_word(const std::string& word) {
    return word.find("://") == std::string::npos &&
           std::any_of(word.begin(), word.end(), is_path_separator);
}

// A path's pieces, each ending right after a separator that follows a name,
// so "/home/a" is "/home/" and "a", never a lone "/".
std::vector<std::string> path_pieces(const std::string& path) {
    std::vector<std::string> pieces;
    size_t start = 0;
    bool named = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (is_path_separator(c)) {
            if (named && i + 1 < path.size()) {
                pieces.push_back(path.substr(start, i + 1 - start));
                start = i + 1;
                named = false;
            }
        } else if (c != '(' && c != '[' && c != '"' && c != '\'') {
            named = true;
        }
    }
    pieces.push_back(path.substr(start));
    return pieces;
}

bool is_address(const std::string& word) { return word.find("://") != std::string::npos; }

// An address's pieces: its scheme and host stay together in the first.
std::vector<std::string> address_pieces(const std::string& address) {
    const size_t rest = address.find("://") + 3;
    std::vector<std::string> pieces = path_pieces(address.substr(rest));
    pieces.front() = address.substr(0, rest) + pieces.front();
    return pieces;
}

// Appends the text to the line a character at a time, starting a new line
// where one would not fit: nothing is lost, and no line is left without a
// character (not even when one is wider than the width).
void fill_lines(const std::string& text, float width, std::string& line, std::vector<std::string>& lines) {
    for (size_t at = 0; at < text.size();) {
        size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        const std::string character = text.substr(at, end - at);
        const size_t kept = line.find_last_not_of(' ');
        if (text_width(line + character) > width && kept != std::string::npos) {
            line.erase(kept + 1);
            lines.push_back(line);
            line.clear();
        }
        line += character;
        at = end;
    }
}

class LineBreaker {
public:
    // keep_all: a word wider than a line goes on at the line's end and breaks
    // there, rather than being cut with "...".
    LineBreaker(float width, std::vector<std::string>& lines, bool keep_all)
        : width_(width), lines_(lines), keep_all_(keep_all) {}

    void word(const std::string& w) {
        if (line_.empty() && w.empty()) return;  // no spaces at a line's start
        // A blank past the line's end is where the line breaks, not a line of its own.
        if (w.empty() && !fits(joined(w))) return;
        if (fits(joined(w))) {
            line_ = joined(w);
        } else if (is_path_word(w)) {
            pieces(w, path_pieces(w));
        } else if (is_address(w) && !fits(w)) {
            pieces(w, address_pieces(w));
        } else if (keep_all_ && !fits(w)) {
            if (!line_.empty()) line_ += " ";
            fill_lines(w, width_, line_, lines_);
        } else {
            next_line();
            line_ = fits(w) ? w : elide_text(w, width_);
        }
    }
    void end_paragraph() {
        lines_.push_back(line_);
        line_.clear();
    }

private:
    bool fits(const std::string& text) const { return text_width(text) <= width_; }
    std::string joined(const std::string& w) const { return line_.empty() ? w : line_ + " " + w; }
    // The blanks where a line breaks go with the break.
    void next_line() {
        const size_t kept = line_.find_last_not_of(' ');
        line_.erase(kept == std::string::npos ? 0 : kept + 1);
        if (!line_.empty()) end_paragraph();
    }
    // A path (or an address) that does not fit the rest of the line goes
    // whole on the next one; a longer one fills the lines piece by piece. A
    // piece wider than a line starts a line and breaks inside itself at its end.
    void pieces(const std::string& whole, const std::vector<std::string>& parts) {
        if (!line_.empty() && fits(whole)) {
            next_line();
            line_ = whole;
            return;
        }
        bool first = true;
        for (const std::string& piece : parts) {
            const std::string candidate = first ? joined(piece) : line_ + piece;
            if (fits(candidate)) {
                line_ = candidate;
            } else if (fits(piece)) {
                next_line();
                line_ = piece;
            } else {
                next_line();
                fill_lines(piece, width_, line_, lines_);
            }
            first = false;
        }
    }

    float width_;
    std::vector<std::string>& lines_;
    bool keep_all_;
    std::string line_;
};

std::vector<std::string> wrap_words(const std::string& text, float width, bool keep_all) {
    std::vector<std::string> lines;
    LineBreaker breaker(width, lines, keep_all);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && text[i] != '\n') continue;
        std::string word = text.substr(start, i - start);
        if (!word.empty() && word.back() == '\r') word.pop_back();
        breaker.word(word);
        if (i == text.size() || text[i] == '\n') breaker.end_paragraph();
        start = i + 1;
    }
    return lines;
}

}  // namespace

std::vector<std::string> wrap_lines(const std::string& text, float width) { return wrap_words(text, width, false); }

std::vector<std::string> wrap_lines_whole(const std::string& text, float width) {
    return wrap_words(text, width, true);
}

std::vector<std::string> wrap_path_lines(const std::string& label, const std::string& path, float width) {
    std::vector<std::string> lines;
    std::string line = label;
    const auto fits = [&](const std::string& text) { return text_width(text) <= width; };
    for (const std::string& piece : path_pieces(path)) {
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        // A label alone on its line ends without its blank.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line = piece;
        if (fits(piece)) continue;
        // A name wider than a whole line: only now at its spaces, and a word
        // wider than a line at the line's end.
        std::vector<std::string> words = wrap_words(piece, width, true);
        line = words.back();
        words.pop_back();
        lines.insert(lines.end(), words.begin(), words.end());
    }
    lines.push_back(line);
    return lines;
}

void draw_lines(const std::vector<std::string>& lines, const ImVec4* color) {
    std::string shown;
    for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
    // One block, its lines as close as the GUI's own wrapping sets them; the
    // GUI must not wrap it again.
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, *color);
    ImGui::PushTextWrapPos(-1.0f);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    if (color) ImGui::PopStyleColor();
}

void wrapped_path(const std::string& label, const std::string& path, const ImVec4* color) {
    draw_lines(wrap_path_lines(label, path, ImGui::GetContentRegionAvail().x), color);
}

bool checkbox_wrapped(const char* label, bool* value) {
    // The box with no text of its own, under the label's id whatever the width.
    ImGui::PushID(label);
    bool changed = ImGui::Checkbox("##box", value);
    ImGui::PopID();
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::AlignTextToFramePadding();
    wrapped_text(std::string(label, ImGui::FindRenderedTextEnd(label)));
    // The label takes a click as a check box's own does.
    if (ImGui::IsItemClicked() && !(ImGui::GetItemFlags() & ImGuiItemFlags_Disabled)) {
        *value = !*value;
        changed = true;
    }
    return changed;
}

void wrapped_text(const std::string& text, const ImVec4* color, float width) {
    const float room = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    draw_lines(wrap_lines(text, room), color);
}

void wrapped_text_disabled(const std::string& text, float width) {
    const ImVec4 dimmed = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    wrapped_text(text, &dimmed, width);
}

float combo_preview_room(float combo_width) {
    return combo_width - ImGui::GetFrameHeight() - 2 * ImGui::GetStyle().FramePadding.x;
}

void section_heading(const char* text) {
    ImGui::Spacing();
    ImGui::TextColored(rgb_color(kColorAccent, 1.0f), "%s", text);
}

float button_width(const char* text) {
    return ImGui::CalcTextSize(text, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float button_width_as_written(const std::string& text) {
    return text_width(text) + 2 * ImGui::GetStyle().FramePadding.x;
}

float combo_width(const char* text) {
    return ImGui::CalcTextSize(text, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
}

float combo_width_as_written(const std::string& text) {
    return button_width_as_written(text) + ImGui::GetFrameHeight();
}

namespace {

// The usual width of a slider or a combo box.
float usual_value_width() { return 260.0f * ImGui::GetStyle().FontScaleDpi; }

}  // namespace

float fitted_combo_width(float widest_need, float room) {
    return std::min(room, std::max(usual_value_width(), widest_need));
}

void wrap_if_needed(float width_needed, float indent) {
    if (width_needed > ImGui::GetContentRegionAvail().x) {
        // Back to the line's start first: a new line ended where the same
        // line left the cursor, perhaps past the edge, would count as content
        // reaching that far.
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        window->DC.CursorPos.x = window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x;
        ImGui::NewLine();
        if (indent > 0) ImGui::SetCursorPosX(indent);
    }
}

ImVec2 choice_width(const char* text) {
    ImVec2 size = ImGui::CalcTextSize(text, nullptr, true);
    return ImVec2(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + size.x, size.y);
}

bool draw_binding_chip(const std::string& text, const std::string& also_bound, const char* id,
                       const std::string& whole) {
    ImGui::PushID(id);
    ImGui::PushStyleColor(ImGuiCol_Button, rgb_color(kColorChip, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb_color(kColorChipHovered, 1.0f));
    const bool conflict = !also_bound.empty();
    if (conflict) ImGui::PushStyleColor(ImGuiCol_Button, rgb_color(kColorChipConflict, 1.0f));
    small_button_as_written("##chip", text);
    if (conflict) ImGui::PopStyleColor();
    // A chip cut to its cell has its whole text in the tooltip.
    const bool cut = !whole.empty() && whole != text;
    if ((conflict || cut) && mouse_or_cursor_on_last_item()) {
        if (cut && conflict) {
            show_tooltip(whole + "\nAlso bound to " + also_bound);
        } else if (cut) {
            show_tooltip(whole);
        } else {
            show_tooltip("Also bound to " + also_bound);
        }
    }
    ImGui::SameLine(0.0f, 2.0f);
    bool removed = ImGui::SmallButton("x");
    if (ImGui::IsItemHovered()) show_tooltip("Remove " + (whole.empty() ? text : whole));
    ImGui::PopStyleColor(2);
    ImGui::PopID();
    ImGui::SameLine();
    return removed;
}

bool mouse_or_cursor_on_last_item() {
    return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) || cursor_rests_on_last_item();
}

bool cursor_rests_on_last_item() {
    return GImGui->NavCursorVisible && cursor_on_last_item() && !ImGui::IsItemActive();
}

ImRect last_item_rect() { return GImGui->LastItemData.Rect; }

void whole_in_tooltip(const std::string& shown, const std::string& whole) {
    if (shown != whole && mouse_or_cursor_on_last_item()) show_tooltip(whole);
}

bool button_in_room(const char* id, const std::string& text, float room, const std::string& about) {
    std::string tip = about;
    std::string shown = text;
    if (button_width_as_written(text) > room) {
        shown = elide_text(text, room - 2 * ImGui::GetStyle().FramePadding.x);
        tip = text + (about.empty() ? "" : "\n" + about);
    }
    const bool pressed = button_as_written(id, shown);
    if (!tip.empty() && mouse_or_cursor_on_last_item()) show_tooltip(tip);
    return pressed;
}

bool begin_cut_combo(const char* id, const std::string& preview, float width, ImGuiComboFlags flags) {
    const std::string shown = elide_text(preview, combo_preview_room(width));
    ImGui::SetNextItemWidth(width);
    const bool open = begin_combo_as_written(id, shown, flags);
    if (!open) whole_in_tooltip(shown, preview);
    return open;
}

bool begin_cut_tab(const char* label, ImGuiTabItemFlags flags) {
    // Ours alone: the GUI's own would show for the mouse only, after a wait.
    const ImGuiID tab = ImGui::GetID(label);  // before the open tab's id scope
    const bool open = ImGui::BeginTabItem(label, nullptr, flags | ImGuiTabItemFlags_NoTooltip);
    if (ImGui::GetItemID() != tab) return open;  // the bar drew no tab
    // The bar gives the name the tab's width less its frame padding.
    const float room = ImGui::GetItemRectSize().x - 2 * ImGui::GetStyle().FramePadding.x;
    const std::string name(label, ImGui::FindRenderedTextEnd(label));
    if (ImGui::CalcTextSize(name.c_str()).x > room && mouse_or_cursor_on_last_item()) show_tooltip(name);
    return open;
}

bool list_entry(const char* label, bool chosen, ImGuiSelectableFlags flags) {
    const bool clicked = ImGui::Selectable(label, chosen, flags);
    if (chosen) ImGui::SetItemDefaultFocus();
    return clicked;
}

bool whole_list_entry(const std::string& text, float room, bool chosen, ImGuiSelectableFlags flags) {
    std::string shown;
    for (const std::string& line : wrap_path_lines("", text, room)) shown += (shown.empty() ? "" : "\n") + line;
    return list_entry_as_written("###entry", shown, chosen, flags);
}

namespace {

ImVec2 size_as_written(const std::string& text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size());
}

ImVec2 moved(const ImVec2& point, const ImVec2& by, float times = 1.0f) {
    return ImVec2(point.x + times * by.x, point.y + times * by.y);
}

// The text, all of it, where the GUI would have drawn a label: from `at`,
// placed in the room up to `end` by `align`, clipped to `clip`, in the list
// of the window it belongs to; logged as the GUI logs its labels.
void draw_as_written(ImDrawList* list, const ImVec2& at, const ImVec2& end, const std::string& text,
                     const ImVec2& align, const ImRect& clip) {
    const char* begin = text.data();
    const char* stop = begin + text.size();
    const ImVec2 size = size_as_written(text);
    ImGui::RenderTextClippedEx(list, at, end, begin, stop, &size, align, &clip);
    if (GImGui->LogEnabled) ImGui::LogRenderedText(&at, begin, stop);
}

bool button_of_text(const char* id, const std::string& text, bool small) {
    ImGuiContext& g = *GImGui;
    if (ImGui::GetCurrentWindow()->SkipItems) return false;
    // SmallButton's shape: no padding above and below, on the text's base line.
    const float padding_y = g.Style.FramePadding.y;
    if (small) g.Style.FramePadding.y = 0.0f;
    const ImVec2 padding = g.Style.FramePadding;
    const ImGuiButtonFlags flags = small ? ImGuiButtonFlags_AlignTextBaseLine : 0;
    const bool pressed = ImGui::ButtonEx(id, moved(size_as_written(text), padding, 2.0f), flags);
    g.Style.FramePadding.y = padding_y;
    // Out of sight too, as the GUI draws a label: the clip rectangle drops
    // it, and a log of the frame still takes it.
    const ImRect box = g.LastItemData.Rect;
    if (g.LogEnabled) ImGui::LogSetNextTextDecoration("[", "]");
    draw_as_written(ImGui::GetWindowDrawList(), moved(box.Min, padding), moved(box.Max, padding, -1.0f), text,
                    g.Style.ButtonTextAlign, box);
    return pressed;
}

}  // namespace

bool button_as_written(const char* id, const std::string& text) { return button_of_text(id, text, false); }

bool small_button_as_written(const char* id, const std::string& text) { return button_of_text(id, text, true); }

bool selectable_as_written(const char* id, const std::string& text, bool selected, ImGuiSelectableFlags flags,
                           const ImVec2& size) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 text_size = size_as_written(text);
    ImVec2 item(size.x != 0.0f ? size.x : text_size.x, size.y != 0.0f ? size.y : text_size.y);
    // The text's width counts in the layout, as a label's does, and the
    // entry still spans the room when no width was asked for.
    if (size.x == 0.0f) flags |= ImGuiSelectableFlags_SpanAvailWidth;
    ImVec2 at = window->DC.CursorPos;
    at.y += window->DC.CurrLineTextBaseOffset;
    const bool pressed = ImGui::Selectable(id, selected, flags, item);
    const ImRect box = g.LastItemData.Rect;
    const ImVec2 end(std::min(box.Max.x, window->WorkRect.Max.x), at.y + item.y);
    // A disabled entry's text is dimmed, as the GUI dims its own.
    ImGui::BeginDisabled((flags & ImGuiSelectableFlags_Disabled) != 0);
    draw_as_written(window->DrawList, at, end, text, g.Style.SelectableTextAlign, box);
    ImGui::EndDisabled();
    return pressed;
}

bool list_entry_as_written(const char* id, const std::string& text, bool chosen, ImGuiSelectableFlags flags) {
    const bool clicked = selectable_as_written(id, text, chosen, flags);
    if (chosen) ImGui::SetItemDefaultFocus();
    return clicked;
}

bool begin_combo_as_written(const char* id, const std::string& preview, ImGuiComboFlags flags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The box draws no preview of its own; the rectangle it leaves for one
    // is set only when the box is drawn.
    g.ComboPreviewData.PreviewRect = ImRect();
    const ImVec2 padding = g.Style.FramePadding;
    const bool open = ImGui::BeginCombo(id, nullptr, flags | ImGuiComboFlags_CustomPreview);
    const ImRect room = g.ComboPreviewData.PreviewRect;
    g.ComboPreviewData.PreviewRect = ImRect();
    if (room.GetWidth() > 0.0f) {
        // In the box's window, also when its list has opened over it.
        if (g.LogEnabled) ImGui::LogSetNextTextDecoration("{", "}");
        const ImVec2 at = moved(room.Min, padding);
        draw_as_written(window->DrawList, at, room.Max, preview, ImVec2(0, 0), ImRect(at, room.Max));
    }
    return open;
}

void separator_text_as_written(const std::string& text) {
    if (ImGui::GetCurrentWindow()->SkipItems) return;
    ImGui::SeparatorTextEx(0, text.data(), text.data() + text.size(), 0.0f);
}

bool begin_scrolling_pane(const char* id, const ImVec2& size, ImGuiChildFlags flags) {
    // Whether the pane scrolls in this frame, decided before it begins: its
    // begin measures the content the last frame drew against the size it
    // takes now, and draws the bar then. Both are known here, so the bar
    // never stays a frame behind the pane's own limit.
    const ImGuiWindow* parent = ImGui::GetCurrentWindow();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const float height = ImTrunc(ImGui::CalcItemSize(size, room.x, room.y).y);
    char name[512];
    std::snprintf(name, sizeof name, "%s/%s_%08X", parent->Name, id, ImGui::GetID(id));
    const ImGuiWindow* pane = ImGui::FindWindowByName(name);
    const bool scrolls =
        pane && ImTrunc(pane->DC.CursorMaxPos.y - pane->DC.CursorStartPos.y) + 2 * pane->WindowPadding.y > height;
    const ImGuiCol bar[] = {ImGuiCol_ScrollbarBg, ImGuiCol_ScrollbarGrab, ImGuiCol_ScrollbarGrabHovered,
                            ImGuiCol_ScrollbarGrabActive};
    if (!scrolls)
        for (const ImGuiCol col : bar) ImGui::PushStyleColor(col, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    const bool open = ImGui::BeginChild(id, size, flags, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // The panes inside it draw their own bars as they need.
    if (!scrolls) ImGui::PopStyleColor(IM_ARRAYSIZE(bar));
    return open;
}

void draw_saved_note() {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(kColorAccent, 1.0f));
    ImGui::TextWrapped(
        "Changes are saved as you make them and apply at once, except those marked (restart), which take effect when "
        "the game starts again.");
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void draw_restart_marker(float indent) {
    ImGui::SameLine();
    wrap_if_needed(ImGui::CalcTextSize("(restart)").x, indent);
    ImGui::TextDisabled("(restart)");
    if (ImGui::IsItemHovered()) show_tooltip("Takes effect when the game starts again");
}

bool radio_row(std::string& member, std::initializer_list<RadioChoice> choices, float column) {
    bool changed = false;
    bool first = true;
    for (const RadioChoice& c : choices) {
        if (!first) {
            ImGui::SameLine();
            wrap_if_needed(choice_width(c.label).x, column);
        }
        first = false;
        if (ImGui::RadioButton(c.label, member == c.value)) {
            member = c.value;
            changed = true;
        }
    }
    return changed;
}

bool cursor_on_last_item() {
    const ImGuiContext& g = *GImGui;
    return g.NavId != 0 && g.NavId == g.LastItemData.ID;
}

void hand_cursor_to(ImGuiID id) {
    const bool shown = GImGui->NavCursorVisible;
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    ImGui::SetNavCursorVisible(shown);
}

bool take_cursor() {
    ImGuiContext& g = *GImGui;
    if (g.LastItemData.ID == 0 || (g.LastItemData.ItemFlags & ImGuiItemFlags_Disabled)) return false;
    hand_cursor_to(g.LastItemData.ID);
    // Drawn already: no first item is looked for in its place.
    g.NavIdIsAlive = true;
    g.NavInitRequest = false;
    g.NavInitResult.ID = 0;
    return true;
}

void take_cursor_if(bool& handed) {
    if (handed && take_cursor()) handed = false;
}

namespace {

// What names the items of one frame, kept for the next: a landing is taken
// before the pages draw, with the layout the player saw, and a tooltip is
// placed before what follows its item is drawn.
struct Drawn {
    std::vector<std::pair<ImGuiID, CursorBlock>> blocks;
    std::vector<std::pair<ImGuiID, ItemMessage>> messages;
    // The lines that name items and where those items lie, in the window's
    // content coordinates.
    struct Named {
        ImGuiID window;
        ImRect names, items;
    };
    std::vector<Named> named;
};
struct NamedBlocks {
    const ImGuiContext* context = nullptr;
    int frame = -1;
    Drawn now, last;
};
NamedBlocks& named_blocks() {
    static NamedBlocks all;
    if (all.context != GImGui || all.frame != ImGui::GetFrameCount()) {
        const bool next = all.context == GImGui && all.frame == ImGui::GetFrameCount() - 1;
        all.last = next ? std::move(all.now) : Drawn{};
        all.now = Drawn{};
        all.context = GImGui;
        all.frame = ImGui::GetFrameCount();
    }
    return all;
}

// What the last frame drew.
const Drawn& last_frame() { return named_blocks().last; }
// What this frame has drawn so far.
Drawn& this_frame() { return named_blocks().now; }

// The current window's content origin (a screen y), and the bottom of what
// it has drawn so far in its content coordinates.
struct DrawnSoFar {
    ImGuiID window;
    float origin, bottom;
};
DrawnSoFar drawn_so_far() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float origin = window->DC.CursorStartPos.y;
    return {window->ID, origin, window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y - origin};
}

}  // namespace

void name_items(const ImRect& names, const ImRect& items) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 origin = window->DC.CursorStartPos;
    ImRect naming = names, named = items;
    naming.Translate(ImVec2(-origin.x, -origin.y));
    named.Translate(ImVec2(-origin.x, -origin.y));
    this_frame().named.push_back({window->ID, naming, named});
}

ImRect drawn_since(const ImVec2& top_left) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float bottom = window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y;
    return ImRect(top_left, ImVec2(std::max(top_left.x, window->WorkRect.Max.x), std::max(top_left.y, bottom)));
}

void each_named_items(const std::function<void(const ImRect& names, const ImRect& items)>& take) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 origin = window->DC.CursorStartPos;
    for (const Drawn* drawn : {&last_frame(), static_cast<const Drawn*>(&this_frame())})
        for (const Drawn::Named& named : drawn->named) {
            if (named.window != window->ID) continue;
            ImRect names = named.names, items = named.items;
            names.Translate(origin);
            items.Translate(origin);
            take(names, items);
        }
}

void name_cursor_block(float top, float first_line_end) {
    const DrawnSoFar at = drawn_so_far();
    this_frame().blocks.push_back({at.window, {top - at.origin, first_line_end - at.origin, at.bottom}});
}

void name_cursor_block(float top, float first_line_end, float bottom) {
    const DrawnSoFar at = drawn_so_far();
    this_frame().blocks.push_back({at.window, {top - at.origin, first_line_end - at.origin, bottom - at.origin}});
}

bool cursor_block(const ImGuiWindow* window, const ImRect& item, float height, float& top, float& bottom) {
    // What may come whole with the item: the blocks that hold it, and the
    // lines that name it (a row's label beside its chips, a group's heading
    // over its options) from them to it.
    std::vector<std::pair<float, float>> whole;
    const CursorBlock* start = nullptr;
    for (const auto& [id, drawn] : last_frame().blocks) {
        if (id != window->ID || item.Min.y < drawn.top - 0.5f || item.Max.y > drawn.bottom + 0.5f) continue;
        const float end = std::max(drawn.bottom, item.Max.y);
        if (end - drawn.top <= height)
            whole.emplace_back(drawn.top, end);
        else if (!start && std::max(drawn.first_line_end, item.Max.y) - drawn.top <= height)
            start = &drawn;
    }
    for (const Drawn::Named& named : last_frame().named) {
        ImRect around = named.items;
        around.Expand(1.0f);
        if (named.window != window->ID || !around.Contains(item)) continue;
        const float from = std::min(named.names.Min.y, item.Min.y), to = std::max(named.names.Max.y, item.Max.y);
        if (to - from <= height) whole.emplace_back(from, to);
    }
    if (!whole.empty()) {
        // The tallest, with each of the others that still fits with it: a
        // heading over the option and the option's own name rewrapped under
        // its box both show.
        std::stable_sort(whole.begin(), whole.end(),
                         [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
        top = whole[0].first;
        bottom = whole[0].second;
        for (const auto& [from, to] : whole) {
            const float t = std::min(top, from), b = std::max(bottom, to);
            if (b - t <= height) top = t, bottom = b;
        }
        return true;
    }
    if (!start) return false;
    top = start->top;
    bottom = std::max(start->first_line_end, item.Max.y);
    return true;
}

void message_under_items(float items_top, float message_top) {
    const DrawnSoFar at = drawn_so_far();
    this_frame().messages.push_back(
        {at.window, {items_top - at.origin, message_top - at.origin, at.bottom}});
}

bool item_message(const ImGuiWindow* window, const ImRect& item, ItemMessage& message) {
    for (const auto& [id, drawn] : last_frame().messages) {
        if (id != window->ID || item.Min.y < drawn.items_top - 0.5f || item.Max.y > drawn.message_top + 0.5f)
            continue;
        message = drawn;
        return true;
    }
    return false;
}

void row_label(const char* label, float column) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", label);
    ImGui::SameLine(column);
}

void help_text(const char* text, float column) {
    ImGui::SetCursorPosX(column);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", text);
    ImGui::PopTextWrapPos();
}

float label_column() {
    return std::min(0.34f * ImGui::GetContentRegionAvail().x, 150.0f * ImGui::GetStyle().FontScaleDpi);
}

float value_room() { return ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x; }

float slider_width(float column) {
    // Called at the label column, so what is left already starts there.
    (void)column;
    return std::min(value_room(), usual_value_width());
}

}  // namespace ferrolin
