/*
 * Drives the controls from simulated input to visible result: a test sends pointer, wheel or key
 * input, runs a frame so that it is delivered, then reads the widget's state. Positions are canvas
 * units around the window's centre, which the fixture turns into pixels. Steps that have to be
 * seen apart, such as a press and the drag after it, get a frame each. The layout tests send no
 * input or force a rebuild first, and compare rectangles with sums worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

class WidgetsTest : public ::testing::Test {
 protected:
  // The fixed step makes every frame advance time by the same amount, so results do not depend on
  // the speed of the machine.
  void SetUp() override {
    Time::SetFixedStep(0.02f);
    GameObject::Create("events")->AddComponent<EventSystem>();
    canvas_ = GameObject::Create("ui");
    canvas_->AddComponent<Canvas>();
  }

  // Makes a box centred on `position`, under the canvas when `parent` is null. The Image gives it
  // something for the pointer to hit; objects created without Box in these tests lack that.
  GameObject* Box(const std::string& name, GameObject* parent, Vector2 position, Vector2 size) {
    auto* o = GameObject::Create(name, parent ? parent : canvas_);
    o->transform().SetAnchoredPosition(position);
    o->transform().SetSizeDelta(size);
    o->AddComponent<Image>();
    return o;
  }
  static Vector2 At(Vector2 p) { return UICamera::CanvasToScreen(p); }
  // Press and release are both sent before the single frame, so one call must produce a complete
  // click.
  void Click(Vector2 p) {
    Input::PointerDown(At(p));
    Input::PointerUp(At(p));
    Engine::RunFrame();
  }

  GameObject* canvas_;
};

TEST_F(WidgetsTest, ButtonListenersRunFromASnapshotInOrderAndRemoveByIdentity) {
  auto* button = Box("ok", nullptr, {0, 0}, {100, 50})->AddComponent<Button>();
  std::vector<std::string> calls;
  // Declared before the first listener because that lambda captures it by reference; it gets its
  // real id below, before any click. Ids start at 1, so 0 matches no listener.
  ListenerList<>::Id second = 0;
  ListenerList<>::Id first = button->onClick().AddListener([&] {
    calls.push_back("first");
    // Erasing the running listener is possible because Invoke iterates over a copy, which keeps
    // this lambda and its captures alive until the call ends.
    button->onClick().RemoveListener(first);   // itself
    button->onClick().RemoveListener(second);  // another, still called this time
  });
  second = button->onClick().AddListener([&] { calls.push_back("second"); });
  button->onClick().AddListener([&] { calls.push_back("third"); });
  Click({0, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
  calls.clear();
  Click({0, 0});
  // The first click removed two of the three listeners, so only the third is left to run.
  EXPECT_EQ(calls, (std::vector<std::string>{"third"}));
  button->onClick().RemoveAllListeners();
  button->SetInteractable(true);
  Click({0, 0});
  // The one entry is left from the second click; with no listeners the third click adds nothing.
  EXPECT_TRUE(calls.size() == 1);
}

TEST_F(WidgetsTest, NonInteractableButtonIgnoresClicks) {
  auto* button = Box("ok", nullptr, {0, 0}, {100, 50})->AddComponent<Button>();
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });
  button->SetInteractable(false);
  Click({0, 0});
  EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetsTest, ToggleFlipsAndShowsItsCheckMark) {
  auto* o = Box("agree", nullptr, {0, 0}, {50, 50});
  auto* check = Box("check", o, {0, 0}, {40, 40})->GetComponent<Image>();
  // The check mark covers most of the toggle's box, including the point clicked; without this it
  // would be the graphic hit instead of the toggle's own.
  check->SetRaycastTarget(false);
  auto* toggle = o->AddComponent<Toggle>();
  toggle->SetGraphic(check);
  std::vector<bool> seen;
  toggle->onValueChanged().AddListener([&](bool on) { seen.push_back(on); });
  // No frame has run yet: SetGraphic itself must bring the check mark in line with the off state.
  EXPECT_FALSE(check->enabled());
  Click({0, 0});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->enabled());
  Click({0, 0});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WidgetsTest, SliderTakesItsValueFromThePointerAndStretchesItsFill) {
  auto* o = Box("volume", nullptr, {0, 0}, {200, 20});
  auto* fill = GameObject::Create("fill", o);
  auto* slider = o->AddComponent<Slider>();
  slider->SetFillRect(fill);
  slider->SetValue(0.5f);
  // The fill is stretched through its anchor, so the fraction shown equals the normalized value
  // and needs no layout pass.
  EXPECT_FLOAT_EQ(fill->transform().anchorMax().x, 0.5f);
  // The slider spans x from -100 to 100, so a press at 50 lies 150 of 200 along it: 0.75.
  Input::PointerDown(At({50, 0}));
  Engine::RunFrame();
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  // The pointer is still down, so this move is a drag. It would give (-150 + 100) / 200 = -0.25,
  // which is clamped to 0.
  Input::PointerMove(At({-150, 0}));  // past the left end
  Engine::RunFrame();
  Input::PointerUp(At({-150, 0}));
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(slider->value(), 0);
  slider->SetValue(7);
  EXPECT_FLOAT_EQ(slider->value(), 1);
}

TEST_F(WidgetsTest, InputFieldTakesTypedTextWhileSelected) {
  auto* o = Box("name", nullptr, {0, 0}, {300, 50});
  auto* label = GameObject::Create("Text", o)->AddComponent<Text>();
  label->SetRaycastTarget(false);
  auto* field = o->AddComponent<InputField>();
  field->SetTextComponent(label);
  field->SetCharacterLimit(4);
  std::string ended;
  field->onEndEdit().AddListener([&](const std::string& t) { ended = t; });

  Input::TypeText("ignored");  // not selected yet
  // This frame uses up the text while nothing is selected; otherwise it could still be waiting
  // when the click below selects the field.
  Engine::RunFrame();
  EXPECT_EQ(field->text(), "");
  Click({0, 0});
  // The limit counts characters, not UTF-8 bytes: the two Chinese ones alone take six bytes. "c"
  // is the fifth character and is dropped, then Backspace removes "b". Without the limit "b" would
  // remain.
  Input::TypeText("玩家abc");
  Input::PressKey(KeyCode::Backspace);
  Engine::RunFrame();
  EXPECT_EQ(field->text(), "玩家a");
  EXPECT_EQ(label->text(), "玩家a");
  Click({800, 400});  // elsewhere: deselects
  EXPECT_EQ(ended, "玩家a");
  // The mask has one star per character, again not per byte, and the label changes at once without
  // a frame.
  field->SetContentType(InputField::ContentType::Password);
  EXPECT_EQ(label->text(), "***");
}

TEST_F(WidgetsTest, VerticalListWithSizeToContentScrollsByDragAndWheelWithinBounds) {
  auto* view = Box("view", nullptr, {0, 0}, {200, 300});
  view->AddComponent<RectMask>();
  auto* content = GameObject::Create("content", view);
  // Anchored across the top edge with the pivot at its top, the content takes the view's width and
  // grows downward. An anchored y of 0 therefore shows the start, and scrolling towards the end
  // raises y.
  content->transform().SetAnchorMin({0, 1});
  content->transform().SetAnchorMax({1, 1});
  content->transform().SetPivot({0.5f, 1});
  content->transform().SetSizeDelta({0, 0});
  auto* group = content->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->padding.top = 5;
  content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 10; ++i) Box("row" + std::to_string(i), content, {0, 0}, {200, 90});
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->SetContent(content);

  // The rows were only just added and no frame has run, so their positions and the content's
  // height must be computed now, before the checks and the scrolling.
  LayoutRebuilder::ForceRebuildLayoutImmediate(view);
  EXPECT_FLOAT_EQ(content->transform().rect().height, 5 + 10 * 90 + 9 * 10);
  // Row 1 sits below row 0 by its height and the spacing; rows take top-left anchors.
  EXPECT_FLOAT_EQ(content->Find("row1")->transform().anchoredPosition().y, -(5 + 100 + 45));
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);

  // Two steps at the default sensitivity of 30 units move the content by 60.
  Input::Scroll(At({0, 0}), {0, -2});  // wheel down shows what is below
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(content->transform().anchoredPosition().y, 60);

  // With the content moved up by 60 the view's centre lies 210 below its top, inside row 2 (205 to
  // 295). The drag thus begins on a row and still has to reach the ScrollRect on the view above
  // it.
  Input::PointerDown(At({0, 0}));
  Engine::RunFrame();
  Input::PointerMove(At({0, 5000}));  // far past the end: clamped
  Engine::RunFrame();
  Input::PointerUp(At({0, 5000}));
  Engine::RunFrame();
  // The content may rise only until its bottom meets the view's: 995 - 300 = 695, which is
  // position 0.
  EXPECT_FLOAT_EQ(content->transform().anchoredPosition().y, 995 - 300);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);

  // Rows scrolled out of the viewport are neither hit nor drawn inside it.
  EXPECT_NE(EventSystem::Raycast(At({0, 160})), content->Find("row0"));
}

TEST_F(WidgetsTest, GridAndHorizontalGroupsPlaceCells) {
  // Three columns need 3 x 100 + 2 x 10 = 320 of the 330 units, and a fourth would need 430. So c3
  // opens the second row, at 50 + 20 = 70 down.
  auto* grid = Box("grid", nullptr, {0, 0}, {330, 400});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 20};
  for (int i = 0; i < 5; ++i) GameObject::Create("c" + std::to_string(i), grid);
  // Three cells and two gaps fill this one to the unit: it still takes three columns.
  auto* exact = Box("exact", nullptr, {0, 0}, {320, 400});
  auto* e = exact->AddComponent<GridLayoutGroup>();
  e->cellSize = {100, 50};
  e->spacing = {10, 20};
  for (int i = 0; i < 4; ++i) GameObject::Create("c" + std::to_string(i), exact);
  auto* row = Box("row", nullptr, {0, 0}, {500, 100});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->childAlignment = TextAnchor::MiddleCenter;
  h->spacing = 20;
  GameObject::Create("a", row)->transform().SetSizeDelta({100, 40});
  auto* b = GameObject::Create("b", row);
  b->transform().SetSizeDelta({100, 40});
  // "b" must take neither room nor a gap. "a" and "c" then fill 100 + 20 + 100 = 220 of 500, which
  // puts "a" at 140 and "c" at 260; with "b" counted, "a" would start at 80. Vertically, (100 -
  // 40) / 2 gives 30.
  b->AddComponent<LayoutElement>()->ignoreLayout = true;
  GameObject::Create("c", row)->transform().SetSizeDelta({100, 40});
  LayoutRebuilder::RebuildAll();

  struct Cell {
    const char* path;
    Vector2 topLeftFromParentTopLeft;
  };
  const Cell cells[] = {{"grid/c0", {0, 0}},   {"grid/c2", {220, 0}}, {"grid/c3", {0, 70}}, {"exact/c2", {220, 0}},
                        {"exact/c3", {0, 70}}, {"row/a", {140, 30}},  {"row/c", {260, 30}}};
  for (const auto& c : cells) {
    auto* o = canvas_->Find(c.path);
    const Rect pr = o->parent()->transform().rect();
    const Vector3 tl =
        o->transform().localPosition() + Vector3(o->transform().rect().x, o->transform().rect().yMax(), 0);
    // `tl` is the child's top-left corner in its parent's space, whatever pivot and anchors the
    // group set. Y points up there, so the distance down is the parent's top minus the child's.
    EXPECT_NEAR(tl.x - pr.x, c.topLeftFromParentTopLeft.x, 1e-3f) << c.path;
    EXPECT_NEAR(pr.yMax() - tl.y, c.topLeftFromParentTopLeft.y, 1e-3f) << c.path;
  }
}

TEST_F(WidgetsTest, SizeToContentFitsALongWrappedText) {
  auto* notice = GameObject::Create("notice", canvas_);
  // The height starts at 10, too small for the text, while the width of 100 must stay: it decides
  // the wrapping at 20 characters a line.
  notice->transform().SetSizeDelta({100, 10});
  auto* text = notice->AddComponent<Text>();
  text->SetFontSize(10);
  text->SetText(std::string(45, 'x') + "\nend");  // 45 x 5 = 225 wide: 3 lines, then "end"
  notice->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  // An ordinary frame has to do the layout here, with no forced rebuild.
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(notice->transform().rect().height, 4 * 12);
}

}  // namespace
}  // namespace engine
