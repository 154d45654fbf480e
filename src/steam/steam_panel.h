// The System page's Steam section.
#pragma once

#include <functional>

#include "data/settings.h"
#include "steam/steam_hooks.h"

namespace ferrolin {

class SteamPanel {
public:
    void set_up(const SteamHooks& hooks, SettingsFile* settings, std::function<void()> on_changed);
    void draw(float column);

    SteamHooks hooks;
    SettingsFile* settings = nullptr;
    std::function<void()> on_changed;
};

}  // namespace ferrolin
