/*
 * Checks how anchors, pivot, offsets, scale and rotation turn into a local rectangle and world
 * corners. Every test builds on the same canvas root, so an expected world point is the distance
 * from the canvas centre in canvas units divided by 100, at depth 100 unless z is moved. A table
 * covers single placements; the other tests cover setting a world position, both ways of changing
 * the parent, and cached results after a parent changes.
 */
#include "engine/core/rect_transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {
namespace {

// Applies to both units in use: 0.001 canvas units for local rectangles, but 0.1 canvas units for
// world points, since those are 100 times smaller.
constexpr float kEps = 1e-3f;

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, kEps) << what << " y";
  EXPECT_NEAR(actual.z, expected.z, kEps) << what << " z";
}

class RectTransformTest : public ::testing::Test {
 protected:

  // A 1920 x 1080 root placed like a canvas: world = canvas units / 100 at z = 100.
  GameObject* MakeCanvasRoot() {
    // At scale 0.01 the 1920 x 1080 rectangle spans -9.6 to 9.6 by -5.4 to 5.4 in world units,
    // centred on the origin.
    auto* root = GameObject::Create("canvas");
    root->transform().SetRootPlacement(Matrix4x4::TRS({0, 0, 100}, {}, {0.01f, 0.01f, 0.01f}), {1920, 1080});
    return root;
  }
};

// One row of the placement table: a setup step and the rectangle and two opposite corners it must
// produce. Two corners are enough to reveal mirroring and rotation as well as position and size.
struct PlacementCase {
  std::string name;
  bool onParent;  // under a 400 x 200 parent at the centre, else straight on the canvas
  // Receives the parent in every row, even where the child sits beside it on the canvas; only the
  // rotated row changes it.
  std::function<void(RectTransform& parent, RectTransform& child)> place;
  Rect rect;        // the child's local rectangle
  Vector3 corner0;  // world bottom left
  Vector3 corner2;  // world top right
};

TEST_F(RectTransformTest, PlacementTable) {
  const PlacementCase cases[] = {
      {"centre anchors, centre pivot",
       false,
       [](RectTransform&, RectTransform& c) {
         // The pivot lies at (100, 50) and half the size is (100, 50), so the corners fall on (0,
         // 0) and (200, 100) canvas units.
         c.SetAnchoredPosition({100, 50});
         c.SetSizeDelta({200, 100});
       },
       {-100, -50, 200, 100},
       {0, 0, 100},
       {2, 1, 100}},
      {"bottom-left anchor and pivot",
       false,
       [](RectTransform&, RectTransform& c) {
         // The pivot sits on the canvas corner (-960, -540); adding the size gives (-768, -432),
         // or (-7.68, -4.32) in world units.
         c.SetAnchorMin({0, 0});
         c.SetAnchorMax({0, 0});
         c.SetPivot({0, 0});
         c.SetSizeDelta({192, 108});
       },
       {0, 0, 192, 108},
       {-9.6f, -5.4f, 100},
       {-7.68f, -4.32f, 100}},
      {"stretched with offsets",
       false,
       [](RectTransform&, RectTransform& c) {
         c.SetAnchorMin({0, 0});
         c.SetAnchorMax({1, 1});
         c.SetSizeDelta({0, 0});
         c.SetAnchoredPosition({0, 0});
         // Offsets are measured from the matching anchor corners: the width is 1920 - 10 - 30 =
         // 1880 and the height 1080 - 20 - 40 = 1020. The lower left corner is (-960 + 10, -540 +
         // 20) = (-950, -520).
         c.SetOffsetMin({10, 20});
         c.SetOffsetMax({-30, -40});
       },
       {-940, -510, 1880, 1020},
       {-9.5f, -5.2f, 100},
       {9.3f, 5.0f, 100}},
      {"top-right anchor, pivot top right",
       false,
       [](RectTransform&, RectTransform& c) {
         c.SetAnchorMin({1, 1});
         c.SetAnchorMax({1, 1});
         c.SetPivot({1, 1});
         // Moves the pivot inward from (960, 540) to (950, 530). With the pivot at the top right,
         // the rectangle extends left and down to (850, 480).
         c.SetAnchoredPosition({-10, -10});
         c.SetSizeDelta({100, 50});
       },
       {-100, -50, 100, 50},
       {8.5f, 4.8f, 100},
       {9.5f, 5.3f, 100}},
      {"mirrored by negative x scale",
       true,
       [](RectTransform&, RectTransform& c) {
         c.SetSizeDelta({200, 100});
         // The local rectangle is unaffected by scale, but its left edge at -100 lands at +100, so
         // corner 0 is on the right in world space.
         c.SetLocalScale({-1, 1, 1});
       },
       {-100, -50, 200, 100},
       {1, -0.5f, 100},
       {-1, 0.5f, 100}},
      {"parent scaled 2 and rotated 90",
       true,
       [](RectTransform& p, RectTransform& c) {
         // Scale applies before rotation. Corner 0 is (100 - 10, -5) = (90, -5) in the parent,
         // (180, -10) after scaling and (10, 180) after the quarter turn, which is (0.1, 1.8) in
         // world units.
         p.SetLocalScale({2, 2, 1});
         p.SetLocalEulerAngles({0, 0, 90});
         c.SetAnchoredPosition({100, 0});
         c.SetSizeDelta({20, 10});
       },
       {-10, -5, 20, 10},
       {0.1f, 1.8f, 100},
       {-0.1f, 2.2f, 100}},
      {"anchored z moves the depth",
       false,
       [](RectTransform&, RectTransform& c) {
         // Depth is scaled like the other axes: 100 - 500 * 0.01 = 95.
         c.SetAnchoredPosition3D({0, 0, -500});
         c.SetSizeDelta({100, 100});
       },
       {-50, -50, 100, 100},
       {-0.5f, -0.5f, 95},
       {0.5f, 0.5f, 95}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto* canvas = MakeCanvasRoot();
    auto* parent = GameObject::Create("parent", canvas);
    parent->transform().SetSizeDelta({400, 200});
    auto* child = GameObject::Create("child", tc.onParent ? parent : canvas);
    tc.place(parent->transform(), child->transform());
    const Rect r = child->transform().rect();
    EXPECT_NEAR(r.x, tc.rect.x, kEps);
    EXPECT_NEAR(r.y, tc.rect.y, kEps);
    EXPECT_NEAR(r.width, tc.rect.width, kEps);
    EXPECT_NEAR(r.height, tc.rect.height, kEps);
    auto corners = child->transform().GetWorldCorners();
    ExpectNear(corners[0], tc.corner0, "corner 0");
    ExpectNear(corners[2], tc.corner2, "corner 2");
    // The inverse takes every world corner back to the local rectangle.
    ExpectNear(child->transform().InverseTransformPoint(corners[2]), {r.xMax(), r.yMax(), 0}, "inverse");
    Engine::Shutdown();
  }
}

TEST_F(RectTransformTest, SetPositionPlacesInWorldUnderAnyParent) {
  auto* canvas = MakeCanvasRoot();
  auto* parent = GameObject::Create("parent", canvas);
  parent->transform().SetAnchoredPosition({300, -200});
  parent->transform().SetLocalScale({0.5f, 0.5f, 1});
  parent->transform().SetLocalEulerAngles({0, 0, 30});
  auto* child = GameObject::Create("child", parent);
  // The parent is moved, scaled and rotated, so the setter has to undo the whole chain above the
  // child. A depth of 100 keeps the target in the canvas plane.
  child->transform().SetPosition({1.25f, 2.5f, 100});
  ExpectNear(child->transform().position(), {1.25f, 2.5f, 100}, "world");
}

TEST_F(RectTransformTest, ReparentKeepingWorldPlacement) {
  auto* canvas = MakeCanvasRoot();
  auto* a = GameObject::Create("a", canvas);
  a->transform().SetAnchoredPosition({-400, 100});
  auto* b = GameObject::Create("b", canvas);
  b->transform().SetAnchoredPosition({500, -300});
  // Equal x and y scales keep the result exact: the item can cancel them with a local scale of 0.5
  // and a turn of -45 degrees, whereas unequal ones could require a skew.
  b->transform().SetLocalScale({2, 2, 1});
  b->transform().SetLocalEulerAngles({0, 0, 45});
  auto* item = GameObject::Create("item", a);
  item->transform().SetAnchoredPosition({10, 20});
  const Vector3 before = item->transform().position();
  const auto cornersBefore = item->transform().GetWorldCorners();

  item->transform().SetParent(&b->transform(), true);

  EXPECT_EQ(item->parent(), b);
  ExpectNear(item->transform().position(), before, "position");
  auto corners = item->transform().GetWorldCorners();
  // The position alone would not show a changed rotation or size; the four corners do.
  for (int i = 0; i < 4; ++i) ExpectNear(corners[i], cornersBefore[i], "corner " + std::to_string(i));
}

TEST_F(RectTransformTest, ReparentKeepingLocalPlacementBecomesLastChild) {
  auto* canvas = MakeCanvasRoot();
  auto* a = GameObject::Create("a", canvas);
  auto* b = GameObject::Create("b", canvas);
  // Takes index 0, so finding the item at index 1 proves that it was appended.
  GameObject::Create("first", b);
  auto* item = GameObject::Create("item", a);
  auto& t = item->transform();
  t.SetAnchorMin({0.2f, 0.3f});
  t.SetAnchorMax({0.4f, 0.5f});
  t.SetPivot({0, 1});
  t.SetAnchoredPosition3D({5, 6, 7});
  t.SetSizeDelta({11, 12});
  t.SetLocalEulerAngles({0, 0, 15});
  t.SetLocalScale({-1, 2, 1});

  t.SetParent(&b->transform(), false);

  EXPECT_EQ(b->GetChild(1), item);
  // Compared exactly, without tolerance, because the stored fields must come through the move
  // untouched.
  EXPECT_EQ(t.anchorMin(), (Vector2{0.2f, 0.3f}));
  EXPECT_EQ(t.anchorMax(), (Vector2{0.4f, 0.5f}));
  EXPECT_EQ(t.pivot(), (Vector2{0, 1}));
  EXPECT_EQ(t.anchoredPosition3D(), (Vector3{5, 6, 7}));
  EXPECT_EQ(t.sizeDelta(), (Vector2{11, 12}));
  EXPECT_EQ(t.localEulerAngles(), (Vector3{0, 0, 15}));
  EXPECT_EQ(t.localScale(), (Vector3{-1, 2, 1}));
}

TEST_F(RectTransformTest, ChangesOfAParentReachCachedChildren) {
  auto* canvas = MakeCanvasRoot();
  auto* parent = GameObject::Create("parent", canvas);
  auto* child = GameObject::Create("child", parent);
  // This read fills the child's cached placement, without which the checks below could not catch a
  // stale one.
  ExpectNear(child->transform().position(), {0, 0, 100}, "before");
  parent->transform().SetAnchoredPosition({100, 0});
  ExpectNear(child->transform().position(), {1, 0, 100}, "after a move");
  parent->transform().SetSizeDelta({1000, 1000});
  child->transform().SetAnchorMin({0, 0});
  child->transform().SetAnchorMax({0, 0});
  // The parent's centre is at (100, 0) and half its new size is 500, so its lower left corner,
  // where the child is now anchored, is (-400, -500) canvas units.
  ExpectNear(child->transform().position(), {-4, -5, 100}, "after a resize");
}

}  // namespace
}  // namespace engine
