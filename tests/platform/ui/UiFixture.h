/*
 * Builds a small UI tree in code for tests. Element adds an object with a rect under the canvas or
 * a given parent, Wake then wakes the canvas object, and Frame advances the engine by a fixed
 * step. The scene, canvas object and canvas are references into what the engine holds, so they
 * must not be used beyond its life.
 */
#pragma once
// A headless engine with a UI system and one screen canvas (reference 1080 x 1920, matched by height), on which tests
// build elements in code.

#include "platform/core/Engine.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace uitest {

constexpr float kFrame = 1.0f / 60.0f;

// The defaults give a 100 x 100 box centred on its parent.
struct RectSettings {
    platform::Vec2 anchorMin{0.5f, 0.5f};
    platform::Vec2 anchorMax{0.5f, 0.5f};
    platform::Vec2 pivot{0.5f, 0.5f};
    platform::Vec2 anchoredPosition{0.0f, 0.0f};
    platform::Vec2 sizeDelta{100.0f, 100.0f};
};

class UiFixture : public ::testing::Test {
protected:
    platform::Engine engine;
    // Members are built in declaration order, so the UI system exists before the canvas is added.
    platform::UiSystem ui{engine};
    platform::Scene &scene = engine.GetScene();
    platform::SceneObject &canvasObject = scene.CreateObject("Canvas");
    platform::UiCanvas &canvas = *canvasObject.Add<platform::UiCanvas>();

    platform::UiRect &Element(const char *name, const RectSettings &settings, platform::SceneObject *parent = nullptr) {
        platform::SceneObject &object = scene.CreateObject(name, parent ? parent : &canvasObject);
        platform::UiRect &rect = *object.Add<platform::UiRect>();
        rect.anchorMin = settings.anchorMin;
        rect.anchorMax = settings.anchorMax;
        rect.pivot = settings.pivot;
        rect.anchoredPosition = settings.anchoredPosition;
        rect.sizeDelta = settings.sizeDelta;
        return rect;
    }
    void Wake() { scene.Wake({&canvasObject}); }
    void Frame() { engine.RunFrame(kFrame); }
};

} // namespace uitest
