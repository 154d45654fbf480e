#include "steam/steam_panel.h"

namespace ferrolin {

void SteamPanel::set_up(const SteamHooks& hooks_, SettingsFile* settings_, std::function<void()> on_changed_) {
    hooks = hooks_;
    settings = settings_;
    on_changed = std::move(on_changed_);
}

// Adding the launcher to Steam is not part of this build yet; the section stays empty.
void SteamPanel::draw(float) {}

}  // namespace ferrolin
