/*
 * Feeds pointer input to the event system over small canvases and checks what is hit and which
 * events arrive in what order. Raycast tests ask EventSystem::Raycast directly; the others queue
 * input and run a frame, since queued events are handled only as a frame runs. Recorder components
 * write "object.event" lines to one shared log, which most event tests compare as a whole, so an
 * extra event fails as surely as a lost one. Positions are canvas units and are turned into window
 * pixels before they go to the input queue. Table tests destroy their boxes and run a frame before
 * the next case.
 */
#include "engine/input/event_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/event_handlers.h"
#include "engine/input/event_trigger.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// Shared by all recorders, so it shows the order of events across objects. SetUp clears it, and
// some tests clear it again midway to look at later events alone.
std::vector<std::string> g_log;

// Takes the drag events too, so a recorded box becomes the target of a drag that starts on it.
// Give a box no recorder when its drags should go to a parent.
class Recorder : public Component,
                 public PointerEnterHandler,
                 public PointerExitHandler,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public BeginDragHandler,
                 public DragHandler,
                 public EndDragHandler,
                 public DropHandler {
 public:
  void OnPointerEnter(PointerEventData&) override { Log("enter"); }
  void OnPointerExit(PointerEventData&) override { Log("exit"); }
  void OnPointerDown(PointerEventData&) override { Log("down"); }
  void OnPointerUp(PointerEventData&) override { Log("up"); }
  void OnPointerClick(PointerEventData&) override { Log("click"); }
  void OnBeginDrag(PointerEventData&) override { Log("beginDrag"); }
  void OnDrag(PointerEventData&) override { Log("drag"); }
  void OnEndDrag(PointerEventData&) override { Log("endDrag"); }
  // Names the dragged object as well as the receiver: "b.drop<a>" is a dropped on b. With nothing
  // dragged the name is empty.
  void OnDrop(PointerEventData& d) override { Log("drop<" + (d.pointerDrag ? d.pointerDrag->name() : "") + ">"); }

 private:
  void Log(const std::string& what) { g_log.push_back(gameObject()->name() + "." + what); }
};

using Log = std::vector<std::string>;

// Keeps a dragged view under the finger, as the recruit page moves a pet.
class Follower : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  void OnBeginDrag(PointerEventData& d) override { Follow(d); }
  void OnDrag(PointerEventData& d) override { Follow(d); }
  void OnEndDrag(PointerEventData& d) override { Follow(d); }

 private:
  // Runs on begin, on each drag and on end, so the release point counts even if the pointer moved
  // after the last drag event.
  void Follow(const PointerEventData& d) {
    gameObject()->transform().SetPosition(UICamera::ScreenToWorldPoint({d.position.x, d.position.y, 100}));
  }
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    Time::SetFixedStep(0.02f);
    GameObject::Create("events")->AddComponent<EventSystem>();
    canvas_ = GameObject::Create("ui");
    canvas_->AddComponent<Canvas>();
  }
  // The window size is static, so the phone shape test would otherwise leave its last size to the
  // tests after it.
  void TearDown() override { Screen::SetSize(1920, 1080); }

  // Makes a box that can be hit, under the canvas when no parent is given. With record off it
  // still takes the hit but handles nothing, so events go on to its parent.
  GameObject* Box(const std::string& name, GameObject* parent, Vector2 position, Vector2 size, bool record = true) {
    auto* o = GameObject::Create(name, parent ? parent : canvas_);
    o->transform().SetAnchoredPosition(position);
    o->transform().SetSizeDelta(size);
    o->AddComponent<Image>();
    if (record) o->AddComponent<Recorder>();
    return o;
  }
  // Window pixel of a canvas point (the window is 1920 x 1080, so one pixel per unit).
  static Vector2 At(Vector2 canvasPoint) { return UICamera::CanvasToScreen(canvasPoint); }
  // Each of these three queues one input and runs one frame, so a test reads as one step per call.
  // Press needs no Move before it: the object under the point is entered first, then pressed.
  void Move(Vector2 p) { Input::PointerMove(At(p)), Engine::RunFrame(); }
  void Press(Vector2 p, bool touch = false) { Input::PointerDown(At(p), InputButton::Left, touch), Engine::RunFrame(); }
  void Release(Vector2 p, bool touch = false) { Input::PointerUp(At(p), InputButton::Left, touch), Engine::RunFrame(); }

  GameObject* canvas_;
};

TEST_F(EventSystemTest, RaycastTakesTheTopmostGraphicWithItsFlagOn) {
  struct Case {
    std::string name;
    std::function<void(GameObject* front)> change;
    Vector2 point;
    std::string hit;
  };
  const Case cases[] = {
      {"later sibling on top", [](GameObject*) {}, {0, 0}, "front"},
      {"flag off lets the pointer through",
       [](GameObject* f) { f->GetComponent<Image>()->SetRaycastTarget(false); },
       {0, 0},
       "backChild"},
      {"alpha 0 still blocks", [](GameObject* f) { f->GetComponent<Image>()->SetAlpha(0); }, {0, 0}, "front"},
      {"inactive never hit", [](GameObject* f) { f->SetActive(false); }, {0, 0}, "backChild"},
      {"outside the front, inside the back", [](GameObject*) {}, {150, 150}, "back"},
      {"outside everything", [](GameObject*) {}, {900, 500}, ""},
  };
  for (const auto& c : cases) {
    // Centred on one point, back reaches 200 units out, front 100 and backChild 50. So (0, 0) lies
    // in all three, (150, 150) in back alone and (900, 500) in none.
    auto* back = Box("back", nullptr, {0, 0}, {400, 400}, false);
    Box("backChild", back, {0, 0}, {100, 100}, false);
    auto* front = Box("front", nullptr, {0, 0}, {200, 200}, false);
    c.change(front);
    GameObject* hit = EventSystem::Raycast(At(c.point));
    EXPECT_EQ(hit ? hit->name() : "", c.hit) << c.name;
    GameObject::Destroy(back);
    GameObject::Destroy(front);
    // Lets the destroyed boxes go, so they can't be hit in the next case, which uses the same
    // names.
    Engine::RunFrame();
  }
}

TEST_F(EventSystemTest, LaterCanvasIsOnTop) {
  Box("low", nullptr, {0, 0}, {100, 100}, false);
  auto* overlay = GameObject::Create("overlay");
  overlay->AddComponent<Canvas>()->SetSortingOrder(5);
  auto* mask = GameObject::Create("mask", overlay);
  // Anchors at opposite corners with a size delta of zero stretch the mask over its whole canvas.
  mask->transform().SetAnchorMin({0, 0});
  mask->transform().SetAnchorMax({1, 1});
  mask->transform().SetSizeDelta({0, 0});
  mask->AddComponent<Image>()->SetAlpha(0);
  EXPECT_EQ(EventSystem::Raycast(At({0, 0})), mask);
}

// At every phone shape a press lands on what is drawn under the finger, corners included (the
// top-right control of a 19.5:9 window lies beyond the 1920-wide reference), and a dragged view
// ends where the finger lifts.
TEST_F(EventSystemTest, RaycastAndDragLandUnderTheFingerAtEveryPhoneShape) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{2340, 1080}, {1920, 1080}, {1440, 1080}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    Screen::SetSize(c.width, c.height);
    // Here s is window pixels per canvas unit, so distances given in units are multiplied by it to
    // get pixels.
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height), s = UICamera::scaleFactor();
    // Anchored to the top right corner, with its centre 100 units in from both edges; at 120 units
    // wide it covers 40 to 160 units from each.
    auto* corner = Box("corner", nullptr, {-100, -100}, {120, 120}, false);
    corner->transform().SetAnchorMin({1, 1});
    corner->transform().SetAnchorMax({1, 1});
    // Anchored to the bottom left corner, so its centre is at 200 * s pixels whatever the window's
    // shape.
    auto* card = Box("card", nullptr, {200, 200}, {150, 150}, false);
    card->transform().SetAnchorMin({0, 0});
    card->transform().SetAnchorMax({0, 0});
    card->AddComponent<Follower>();
    Engine::RunFrame();

    GameObject* hit = EventSystem::Raycast({w - 100 * s, h - 100 * s});
    EXPECT_EQ(hit, corner) << name << ": the corner control, 100 units in from the window's corner";
    EXPECT_EQ(EventSystem::Raycast({200 * s, 200 * s}), card) << name;

    // The target is a share of the window and not of the canvas: for 1440 x 1080 it is pixel (864,
    // 324).
    const Vector2 from{200 * s, 200 * s}, to{w * 0.6f, h * 0.3f};
    Input::PointerMove(from);
    Input::PointerDown(from);
    Engine::RunFrame();
    // The first step already goes a quarter of the way, far past the drag threshold, so the card
    // follows from there on.
    for (float t : {0.25f, 0.5f, 1.0f}) {
      Input::PointerMove(from + (to - from) * t);
      Engine::RunFrame();
    }
    Input::PointerUp(to);
    Engine::RunFrame();
    const Vector3 at = UICamera::WorldToScreenPoint(card->transform().position());
    // Half a pixel allows for rounding on the way from screen to world and back.
    EXPECT_NEAR(at.x, to.x, 0.5f) << name << ": the card ends under the finger";
    EXPECT_NEAR(at.y, to.y, 0.5f) << name;
    EXPECT_EQ(EventSystem::Raycast(to), card) << name;
    GameObject::Destroy(corner);
    GameObject::Destroy(card);
    Engine::RunFrame();
  }
}

// The plain box takes the hit but has no handler, so down, up and click all climb to its parent.
TEST_F(EventSystemTest, ClickGoesToTheFirstHandlerUpTheChain) {
  auto* parent = Box("parent", nullptr, {0, 0}, {300, 300});
  Box("plain", parent, {0, 0}, {100, 100}, false);
  Press({0, 0});
  Release({0, 0});
  EXPECT_EQ(g_log, (Log{"parent.enter", "parent.down", "parent.up", "parent.click"}));
}

// The distance is measured from the press, not from the last move: 9 units start nothing, 11 do.
// The frame that begins the drag also sends the first drag event. Item lies under the pointer at
// the release, so it gets the drop of itself.
TEST_F(EventSystemTest, DragStartsAfterTenCanvasUnitsAndStillClicksOnTheSameObject) {
  Box("item", nullptr, {0, 0}, {300, 300});
  Press({0, 0});
  Move({9, 0});
  EXPECT_EQ(g_log, (Log{"item.enter", "item.down"}));
  Move({11, 0});
  Move({20, 0});
  Release({20, 0});
  EXPECT_EQ(g_log, (Log{"item.enter", "item.down", "item.beginDrag", "item.drag", "item.drag", "item.up", "item.click",
                        "item.drop<item>", "item.endDrag"}));
}

TEST_F(EventSystemTest, DropGoesToTheObjectUnderThePointerAndEnterExitWorkWhileDragging) {
  auto* a = Box("a", nullptr, {-300, 0}, {100, 100});
  Box("b", nullptr, {300, 0}, {100, 100});
  Press({-300, 0});
  // Moves 50 units, enough to begin the drag before the log is cleared; the list below therefore
  // has no beginDrag.
  Move({-250, 0});
  // The dragged view lets the pointer through, as slot views do.
  a->GetComponent<Image>()->SetRaycastTarget(false);
  g_log.clear();
  Move({300, 0});
  // Over empty canvas: b is left and nothing entered, yet a still gets its drag events, as they go
  // to the dragged object wherever the pointer is.
  Move({0, 200});
  Move({300, 10});
  Release({300, 10});
  // In each frame exit and enter come before the drag. There is no a.click, since the release is
  // over b.
  EXPECT_EQ(g_log, (Log{"a.exit", "b.enter", "a.drag", "b.exit", "a.drag", "b.enter", "a.drag", "a.up", "b.drop<a>",
                        "a.endDrag"}));
}

TEST_F(EventSystemTest, AGroupThatBlocksNoRaycastsLetsItsWholeSubtreeThrough) {
  struct Case {
    std::string name;
    std::function<void(CanvasGroup&)> change;
    std::string hit;
  };
  const Case cases[] = {
      {"group blocking", [](CanvasGroup&) {}, "label"},
      {"group not blocking", [](CanvasGroup& g) { g.SetBlocksRaycasts(false); }, "under"},
      {"disabled group switches nothing",
       [](CanvasGroup& g) {
         g.SetBlocksRaycasts(false);
         g.SetEnabled(false);
       },
       "label"},
  };
  for (const auto& c : cases) {
    auto* under = Box("under", nullptr, {0, 0}, {300, 300}, false);
    // The group goes on view, while the topmost hit is label one level down, so the cases show
    // that the setting reaches the children.
    auto* view = Box("view", nullptr, {0, 0}, {200, 200}, false);
    Box("label", view, {0, 0}, {100, 100}, false);
    c.change(*view->AddComponent<CanvasGroup>());
    GameObject* hit = EventSystem::Raycast(At({0, 0}));
    EXPECT_EQ(hit ? hit->name() : "", c.hit) << c.name;
    GameObject::Destroy(under);
    GameObject::Destroy(view);
    Engine::RunFrame();
  }
}

TEST_F(EventSystemTest, ADraggedViewInAPassThroughGroupDropsOnThePlaceholderBeneathAnotherView) {
  auto* from = Box("from", nullptr, {-300, 0}, {100, 100});
  auto* target = Box("target", nullptr, {300, 0}, {100, 100});
  // Views over both placeholders, each with graphics that would take hits on their own.
  for (auto* placeholder : {from, target}) {
    // Made after both placeholders and larger than they are, 120 against 100, so each view would
    // take every hit meant for its placeholder if its group blocked raycasts.
    auto* view = Box("view", nullptr, placeholder->transform().anchoredPosition(), {120, 120}, false);
    Box("icon", view, {0, 0}, {80, 80}, false);
    view->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
  }
  Press({-300, 0});
  Move({-250, 0});
  Move({300, 0});
  Release({300, 0});
  // Looks for single entries, because this test is about who gets the drop and not about the full
  // order.
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "target.enter"), g_log.end());
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "target.drop<from>"), g_log.end());
  EXPECT_EQ(g_log.back(), "from.endDrag");
}

TEST_F(EventSystemTest, AGroupThatIsNotInteractableSwitchesItsControlsOff) {
  auto* panel = Box("panel", nullptr, {0, 0}, {300, 300}, false);
  auto* button = Box("button", panel, {0, 0}, {100, 100}, false);
  int clicks = 0;
  auto* b = button->AddComponent<Button>();
  b->onClick().AddListener([&] { ++clicks; });
  auto* group = panel->AddComponent<CanvasGroup>();
  // The group is on the panel, not on the button, so the button has to ask its parents. Switching
  // the group on again brings the click back with nothing changed on the button.
  group->SetInteractable(false);
  Press({0, 0});
  Release({0, 0});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->IsInteractable());
  group->SetInteractable(true);
  Press({0, 0});
  Release({0, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, MovingOntoAChildDoesNotExitItsParentAndTouchExitsAfterRelease) {
  auto* parent = Box("parent", nullptr, {0, 0}, {400, 400});
  Box("child", parent, {100, 100}, {100, 100});
  // The parent reaches 200 units out and the child covers 50 to 150 on both axes, so this point is
  // on the parent alone.
  Move({-100, -100});
  Move({100, 100});
  Move({-100, -100});
  // The parent stays entered while the pointer is on its child, so it is neither left nor entered
  // a second time.
  EXPECT_EQ(g_log, (Log{"parent.enter", "child.enter", "child.exit"}));
  g_log.clear();
  Press({100, 100}, true);
  Release({100, 100}, true);
  // The moves had left the parent entered, so only the child is entered here. A lifted finger is
  // over nothing, so both are left, the child first.
  EXPECT_EQ(g_log, (Log{"child.enter", "child.down", "child.up", "child.click", "child.exit", "parent.exit"}));
}

TEST_F(EventSystemTest, ReleaseElsewhereIsNoClickAndDestroyedTargetsAreForgotten) {
  auto* a = Box("a", nullptr, {-300, 0}, {100, 100});
  Box("b", nullptr, {300, 0}, {100, 100});
  Press({-300, 0});
  // The pressed object goes away between press and release. The release over b then enters b, but
  // gives it no up or click, since b never took the press, and nothing more is sent to a.
  GameObject::Destroy(a);
  Engine::RunFrame();
  Release({300, 0});
  EXPECT_EQ(g_log, (Log{"a.enter", "a.down", "b.enter"}));
}

TEST_F(EventSystemTest, ButtonInsideADraggedListLosesItsClick) {
  auto* list = Box("list", nullptr, {0, 0}, {600, 600});
  auto* item = Box("item", list, {0, 0}, {100, 100}, false);
  // The list handles drags; the button only clicks.
  int clicks = 0;
  item->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
  Press({0, 0});
  // Far enough for a drag, which goes to the list, as the item has no drag handler. The release is
  // back on the button and still gives no click, unlike a drag of the pressed object itself.
  Move({0, 50});
  Release({0, 0});
  EXPECT_EQ(clicks, 0);
  Press({0, 0});
  Release({0, 0});
  EXPECT_EQ(clicks, 1);
  // The second press doesn't move, so it adds no drag to the first.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "list.beginDrag"), 1);
}

TEST_F(EventSystemTest, EventTriggerEntriesFireByKindNumber) {
  auto* o = Box("o", nullptr, {0, 0}, {100, 100}, false);
  auto* trigger = o->AddComponent<EventTrigger>();
  std::vector<int> fired;
  // The kind is given as a bare number, which has to be the same as PointerClick for the removal
  // below to find it.
  trigger->Add(static_cast<EventTriggerType>(4), [&](BaseEventData&) { fired.push_back(4); });
  trigger->Add(EventTriggerType::PointerDown, [&](BaseEventData&) { fired.push_back(2); });
  trigger->Add(EventTriggerType::PointerClick, [&](BaseEventData&) { fired.push_back(40); });
  // Two entries answer to a click, and only the one added first goes. The later one stays and adds
  // 40 after the press has added 2.
  EXPECT_TRUE(trigger->RemoveFirst(EventTriggerType::PointerClick));
  EXPECT_FALSE(trigger->RemoveFirst(EventTriggerType::Drop));
  Press({0, 0});
  Release({0, 0});
  EXPECT_EQ(fired, (std::vector<int>{2, 40}));
}

}  // namespace
}  // namespace engine
