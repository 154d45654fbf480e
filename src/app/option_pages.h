// The Video, Audio, Graphics and System pages.
#pragma once

#include "app/screens.h"

namespace ferrolin {

void draw_video_page(SettingsScreens& screens);
void draw_audio_page(SettingsScreens& screens);
void draw_graphics_page(SettingsScreens& screens);
void draw_filter_editor(SettingsScreens& screens, FilterSettings& filter, const char* id, float column);
void draw_system_page(SettingsScreens& screens);

}  // namespace ferrolin
