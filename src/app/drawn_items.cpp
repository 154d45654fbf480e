// Built into the GUI's own library: the GUI calls these hooks for every item
// it adds (with IMGUI_ENABLE_TEST_ENGINE, the hooks of its item registry), so
// they link wherever the GUI does. Only ItemAdd's is used.
#include "app/drawn_items.h"

#include <utility>

namespace ferrolin {

namespace {

struct Kept {
    ImGuiID window;
    DrawnItem item;
};
struct Frames {
    const ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<Kept> now, last;
};
Frames& frames_of(const ImGuiContext* context) {
    static Frames all;
    if (all.context != context || all.frame != context->FrameCount) {
        const bool next = all.context == context && all.frame == context->FrameCount - 1;
        all.last = next ? std::move(all.now) : std::vector<Kept>{};
        all.now.clear();
        all.context = context;
        all.frame = context->FrameCount;
    }
    return all;
}

}  // namespace

void keep_drawn_items() { GImGui->TestEngineHookItems = true; }

std::vector<DrawnItem> items_drawn_last_frame(const ImGuiWindow* window) {
    std::vector<DrawnItem> items;
    for (const Kept& kept : frames_of(GImGui).last)
        if (kept.window == window->ID) items.push_back(kept.item);
    return items;
}

bool drawn_last_frame(const ImGuiWindow* window, ImGuiID id, ImRect& rect) {
    for (const Kept& kept : frames_of(GImGui).last)
        if (kept.window == window->ID && kept.item.id == id) {
            rect = kept.item.rect;
            return true;
        }
    return false;
}

void count_last_item_as_drawn() {
    ImGuiContext& g = *GImGui;
    const ImGuiWindow* window = g.CurrentWindow;
    if (!window || g.LastItemData.ID == 0 || !(g.LastItemData.ItemFlags & ImGuiItemFlags_NoNav)) return;
    ImRect rect = g.LastItemData.NavRect;
    rect.Translate(ImVec2(-window->DC.CursorStartPos.x, -window->DC.CursorStartPos.y));
    frames_of(&g).now.push_back({window->ID, {g.LastItemData.ID, g.CurrentFocusScopeId, rect}});
    // The cursor landed on it: it stays there, as on any item drawn.
    if (g.NavId == g.LastItemData.ID && g.NavWindow == window) {
        g.NavIdIsAlive = true;
        g.NavWindow->NavRectRel[g.NavLayer] = rect;
    }
}

}  // namespace ferrolin

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item_data) {
    // The window's own entry and the GUI's inner registrations come without
    // the item's data; a disabled item or one off the keys' way is none.
    const ImGuiWindow* window = ctx->CurrentWindow;
    if (id == 0 || !item_data || !window || window->DC.NavLayerCurrent != ImGuiNavLayer_Main ||
        (item_data->ItemFlags & (static_cast<int>(ImGuiItemFlags_Disabled) | ImGuiItemFlags_NoNav)))
        return;
    ImRect rect = bb;
    rect.Translate(ImVec2(-window->DC.CursorStartPos.x, -window->DC.CursorStartPos.y));
    ferrolin::frames_of(ctx).now.push_back({window->ID, {id, ctx->CurrentFocusScopeId, rect}});
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*, ImGuiItemStatusFlags) {}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
