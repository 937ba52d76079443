/*
 * Loads the sample scene, runs a few frames into a headless renderer and checks that the visible
 * texts left pixels of their own colour where their rectangles fall on screen. ForEachObject walks
 * the scene tree, and the callback projects each text's corners, clips the box to the picture and
 * counts matching pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/backend/headless/headless_renderer.h"
#include "engine/backend/test_picture.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/driver/sample_actions.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// Goes depth first, visiting an object before its children; inactive ones are visited too, so the
// callback filters them.
void ForEachObject(GameObject* object, const std::function<void(GameObject*)>& visit) {
  visit(object);
  for (int i = 0; i < object->childCount(); ++i) ForEachObject(object->GetChild(i), visit);
}

// The engine's sample view, drawn by the software renderer as `shot` would draw it.
TEST(SampleViewTest, EveryTextOfTheSampleShowsInItsRectangle) {
  Screen::SetSize(1280, 720);
  HeadlessRenderer renderer;
  Graphics::SetRenderer(&renderer);
  // A fixed step makes the three frames advance by the same time on a fast or a slow machine.
  Time::SetFixedStep(1.0f / 60);
  SampleActions::Register();
  Resources::SetRoot(std::string(PAWARENA_SOURCE_DIR) + "/assets/Resources");
  SceneManager::SetBuildScenes({"Scenes/engine_sample"});
  ASSERT_TRUE(SceneManager::LoadSceneNow(0));
  for (int i = 0; i < 3; ++i) Engine::RunFrame();
  const Picture p(renderer.CapturePng({0, 0, 1280, 720}));
  ASSERT_TRUE(p.ok());
  GameObject* root = GameObject::FindRoot("engine_sample");
  ASSERT_NE(root, nullptr);

  int checked = 0;
  ForEachObject(root, [&](GameObject* o) {
    auto* text = o->GetComponent<Text>();
    if (!text || !o->activeInHierarchy() || text->text().empty() || text->color().a < 0.99f)
      return;  // a translucent text takes its ground's colour
    // The rectangle on screen, rows from the top, kept inside the picture.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vector3& corner : o->transform().GetWorldCorners()) {
      const Vector3 s = UICamera::WorldToScreenPoint(corner);
      // Screen y counts up from the bottom, so 720 - y turns it into a picture row. Taking
      // extremes over the corners also covers a turned rectangle.
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, 720 - s.y), y1 = std::max(y1, 720 - s.y);
    }
    const int left = std::max(0, static_cast<int>(x0)), right = std::min(1280, static_cast<int>(x1));
    const int top = std::max(0, static_cast<int>(y0)), bottom = std::min(720, static_cast<int>(y1));
    // Boxes under 4 pixels after clipping are skipped, having too little room for the ink asked
    // for below.
    if (right - left < 4 || bottom - top < 4) return;
    const Color c = text->color();
    const Pixel want{static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const Pixel got = p.At(x, y);
        // The three channel differences are summed: for white text, 240 in each channel gives 45
        // and counts, 230 gives 75 and does not.
        ink += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b) < 60;
      }
    }
    EXPECT_GT(ink, 20) << o->name() << " \"" << text->text() << "\"";
    ++checked;
  });
  // Guards against passing with almost no text examined.
  EXPECT_GE(checked, 5);
  Engine::Shutdown();
}

}  // namespace
}  // namespace engine
