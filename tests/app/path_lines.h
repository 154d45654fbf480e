// How a path is drawn wrapped: its lines found among what a window drew, the
// width of the region it was wrapped in, and whether the lines show it whole
// and broken only where a path breaks, for a path of any length.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "gui_driver.h"

namespace ferrolin {

// Runs the work inside the next frame of the App, where the GUI's font and
// scale are the pages' own (text measured between frames is not).
inline void in_next_frame(App& app, std::function<void()> work) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.UserData = &work;
    hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) { (*static_cast<std::function<void()>*>(h->UserData))(); };
    const ImGuiID id = ImGui::AddContextHook(GImGui, &hook);
    app.frame();
    ImGui::RemoveContextHook(GImGui, id);
}

// Whether the drawn lines of a path, wrapped in a region this wide, show it
// whole and broken only where a path breaks: the lines joined give the
// path; each line fits the width; each line but the last ends right after a
// "/", unless the name it breaks (the piece up to the next "/") is wider
// than a whole line, and then the line is full: its next character would
// not fit (or, broken at a blank inside that name, its next word).
inline ::testing::AssertionResult path_wraps_whole(App& app, const std::vector<std::string>& lines,
                                                   const std::string& path, float width) {
    if (lines.empty()) return ::testing::AssertionFailure() << "no line of " << path << " was drawn";
    struct Break {
        std::string line, filled, name;  // the line, the line with what follows it, the name it breaks
    };
    std::vector<Break> breaks;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || path.compare(at, line.size(), line) != 0)
            return ::testing::AssertionFailure() << "line " << i + 1 << " \"" << line
                                                 << "\" does not go on with the path after \"" << path.substr(0, at)
                                                 << "\"";
        at += line.size();
        if (i + 1 == lines.size() || line.back() == '/') continue;
        const size_t name_start = path.rfind('/', at - 1) == std::string::npos ? 0 : path.rfind('/', at - 1) + 1;
        const size_t slash = path.find('/', at);
        const size_t name_end = slash == std::string::npos ? path.size() : slash + 1;
        std::string next;
        if (at < path.size() && path[at] == ' ') {
            // The blank a break drops; the next word goes with it.
            ++at;
            const size_t word_end = std::min(path.find(' ', at), name_end);
            next = " " + path.substr(at, word_end - at);
        } else {
            size_t end = at + 1;
            while (end < path.size() && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) ++end;
            next = path.substr(at, end - at);
        }
        breaks.push_back({line, line + next, path.substr(name_start, name_end - name_start)});
    }
    if (at != path.size())
        return ::testing::AssertionFailure() << "the lines end after \"" << path.substr(0, at) << "\" of " << path;
    std::vector<float> line_widths, filled_widths, name_widths;
    in_next_frame(app, [&] {
        for (const std::string& line : lines) line_widths.push_back(ImGui::CalcTextSize(line.c_str()).x);
        for (const Break& b : breaks) {
            filled_widths.push_back(ImGui::CalcTextSize(b.filled.c_str()).x);
            name_widths.push_back(ImGui::CalcTextSize(b.name.c_str()).x);
        }
    });
    for (size_t i = 0; i < lines.size(); ++i)
        if (line_widths[i] > width + 0.5f)
            return ::testing::AssertionFailure() << "the line \"" << lines[i] << "\" is " << line_widths[i]
                                                 << " wide, in a region of " << width;
    for (size_t i = 0; i < breaks.size(); ++i) {
        if (name_widths[i] <= width)
            return ::testing::AssertionFailure() << "the line \"" << breaks[i].line << "\" breaks inside \""
                                                 << breaks[i].name << "\", which a line of " << width << " holds";
        if (filled_widths[i] <= width)
            return ::testing::AssertionFailure() << "the line \"" << breaks[i].line << "\" breaks inside \""
                                                 << breaks[i].name << "\" though \"" << breaks[i].filled
                                                 << "\" fits its " << width;
    }
    return ::testing::AssertionSuccess();
}

// The width a line of text was wrapped in: the table cell its end lies in,
// or else the window's region from the line's start on.
inline float wrap_width_of(const ImGuiWindow* window, const ImRect& line) {
    const ImVec2 end(line.Max.x - 1.0f, line.GetCenter().y);
    for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
        const ImGuiTable* table = GImGui->Tables.TryGetMapData(i);
        // Only a table of the last frame: another page's keeps its old place.
        if (!table || table->LastFrameActive != GImGui->FrameCount || table->InnerWindow != window ||
            !table->OuterRect.Contains(end))
            continue;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = table->Columns[c];
            if (end.x >= column.MinX && end.x < column.MaxX) return column.WorkMaxX - column.WorkMinX;
        }
    }
    return window->WorkRect.Max.x - line.Min.x;
}

// The lines of a path among those the window drew in sight, the first
// perhaps after a label on its row, and the width it was wrapped in. No
// lines when it is not drawn whole in sight.
struct DrawnPath {
    std::vector<std::string> lines;
    float width = 0.0f;
};
inline DrawnPath drawn_path(const std::string& window_name, const std::string& path) {
    const ImGuiWindow* window = test::gui_window(window_name);
    if (!window) return {};
    std::vector<ImRect> boxes;
    const std::vector<std::string> drawn = test::drawn_lines(window->InnerClipRect, window->Name, &boxes);
    for (size_t start = 0; start < drawn.size(); ++start) {
        const std::string& first = drawn[start];
        for (size_t from = 0; from < first.size(); ++from) {
            if (first[from] != path[0] || (from > 0 && first[from - 1] != ' ')) continue;
            std::vector<std::string> lines{first.substr(from)};
            size_t at = 0;
            for (size_t i = start;;) {
                const std::string& line = lines.back();
                if (line.empty() || path.compare(at, line.size(), line) != 0) break;
                at += line.size();
                if (at == path.size()) return {lines, wrap_width_of(window, boxes[start])};
                if (path[at] == ' ') ++at;
                if (++i == drawn.size()) break;
                const std::string& next = drawn[i];
                lines.push_back(next.substr(std::min(next.size(), next.find_first_not_of(' '))));
            }
        }
    }
    return {};
}

}  // namespace ferrolin
