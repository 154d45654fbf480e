// The real window on the offscreen driver, and an App built on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "app/window.h"
#include "test_util.h"

namespace ferrolin::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(create_window(window, renderer, error)) << error;
    }
    void TearDown() override {
        app.reset();
        destroy_window(window, renderer);
    }
    App& start(const SettingsDir& dir, const AppOptions& options = {}) {
        app.reset();
        app = std::make_unique<App>(window, renderer, dir, options);
        return *app;
    }
    App& start_in(const TempDir& folder, const AppOptions& options = {}) {
        return start(SettingsDir{folder.path(), 0, ""}, options);
    }
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) app->frame();
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<App> app;
};

}  // namespace ferrolin::test
