/*
 * Drives the page manager through its public calls and checks the back-stack, the shown pages and
 * the calls that reach each page. The fixture builds the UI root, swaps the view loader for one
 * that makes bare objects, and registers counting pages, which the manager owns while the tests
 * keep raw pointers to them. The tests open, close and release pages, running engine frames where
 * destruction, fading or updates need one. The last tests cover the disconnect event and message
 * handlers tied to a view's lifetime.
 */
#include "client/ui/ui_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/foundation/event_system.h"
#include "client/net/zo_network.h"
#include "client/ui/ui_on_destroy.h"
#include "client/ui/ui_test_support.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace ui {
namespace {

using testing::ProbePage;

// The UIFixture base is constructed before the members and the constructor body, so the layers
// exist and UIManager::Init has run when the first page is added.
class PageManager : public ::testing::Test, public testing::UIFixture {
 protected:
  PageManager() {
    // Replaced after UIFixture has loaded the real UI/ui_root. From here on a view is an empty
    // object named after its path, so the tests need no page assets.
    UIServices::Get().instantiate = [this](const std::string& path, engine::GameObject* parent) {
      // The cast gives both returns the type GameObject*; with a bare nullptr the lambda's return
      // type could not be deduced.
      if (path == "UI/missing") return static_cast<engine::GameObject*>(nullptr);
      ++viewsMade;
      return engine::GameObject::Create(path, parent);
    };
    for (const char* key : {"A", "B"}) Add(key, "UI/" + std::string(key), UIType::Normal);
    Add("P", "UI/P", UIType::Pop);
    Add("game.comm_mask", "UI/comm_mask", UIType::Pop);
    Add("game.comm_alert", "UI/comm_alert", UIType::Pop);
  }
  // Use a new key: the manager keeps the first page registered under a key, so a repeat would
  // leave the map pointing at a page the manager did not keep.
  void Add(const std::string& key, const std::string& path, UIType type) {
    auto page = std::make_unique<ProbePage>(path, type);
    // Taken before the move, which leaves the unique_ptr empty.
    pages[key] = page.get();
    manager->AddUICache(key, std::move(page));
  }
  // Bottom first, with repeats kept: opening A twice gives {"A", "A"}.
  std::vector<std::string> BackStack() const {
    std::vector<std::string> keys;
    for (UIBase* page : manager->uiCacheQueue) keys.push_back(page->pageName);
    return keys;
  }
  // Follows registration order, not the order of opening, so expected lists must be written in
  // that order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> keys;
    for (const auto& [key, page] : manager->Pages()) {
      if (page->isOpening) keys.push_back(key);
    }
    return keys;
  }

  UIManager* manager = UIManager::Instance();
  std::map<std::string, ProbePage*> pages;
  int viewsMade = 0;
};

enum class Op { Open, Close, CloseRelease, OpenWait, CloseWait, Frame };
// The key stays empty for OpenWait, CloseWait and Frame, which do not read it.
struct Step {
  Op op;
  const char* key = "";
};

// The back-stack and shown lists are compared in full, but the two count maps only for the keys
// they name; an empty map checks no counts.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> backStack;
  std::vector<std::string> shown;
  std::map<std::string, int> shows;
  std::map<std::string, int> inits;
};

TEST_F(PageManager, OpenAndCloseSequences) {
  // Two rows traced: A, B, close B leaves {A} and shows A a second time, so its shows are 2 while
  // its inits stay 1, the view having been kept. With B opened twice the stack is {A, B, B}, and a
  // single close takes off both entries, again leaving {A}.
  const SequenceCase cases[] = {
      {"re-open of a shown page refreshes only",
       {{Op::Open, "A"}, {Op::Open, "A"}},
       {"A", "A"},
       {"A"},
       {{"A", 1}},
       {{"A", 1}}},
      {"page over page, closing the top re-activates the one below",
       {{Op::Open, "A"}, {Op::Open, "B"}, {Op::Close, "B"}},
       {"A"},
       {"A"},
       {{"A", 2}, {"B", 1}},
       {{"A", 1}, {"B", 1}}},
      {"closing a Pop page re-activates nothing",
       {{Op::Open, "A"}, {Op::Open, "P"}, {Op::Close, "P"}},
       {"A"},
       {"A"},
       {{"A", 1}, {"P", 1}},
       {}},
      {"release and re-open runs Init again",
       {{Op::Open, "A"}, {Op::CloseRelease, "A"}, {Op::Frame}, {Op::Open, "A"}},
       {"A"},
       {"A"},
       {{"A", 2}},
       {{"A", 2}}},
      {"release and re-open in one frame keeps the new view",
       {{Op::Open, "A"}, {Op::CloseRelease, "A"}, {Op::Open, "A"}, {Op::Frame}},
       {"A"},
       {"A"},
       {{"A", 2}},
       {{"A", 2}}},
      {"wait mask opened twice opens once",
       {{Op::OpenWait}, {Op::OpenWait}},
       {},
       {"game.comm_mask"},
       {{"game.comm_mask", 1}},
       {}},
      {"wait mask closed and opened in one frame is shown",
       {{Op::OpenWait}, {Op::CloseWait}, {Op::OpenWait}},
       {},
       {"game.comm_mask"},
       {{"game.comm_mask", 2}},
       {}},
      {"a page opened twice and closed once leaves the page below on top",
       {{Op::Open, "A"}, {Op::Open, "B"}, {Op::Open, "B"}, {Op::Close, "B"}},
       {"A"},
       {"A"},
       {{"A", 2}, {"B", 1}},
       {}},
      {"a second close with release does nothing",
       {{Op::Open, "A"}, {Op::Open, "B"}, {Op::CloseRelease, "B"}, {Op::CloseRelease, "B"}, {Op::Frame}},
       {"A"},
       {"A"},
       {{"A", 2}, {"B", 1}},
       {{"B", 1}}},
      {"closing a hidden page does nothing",
       {{Op::Open, "A"}, {Op::Open, "B"}, {Op::Close, "B"}, {Op::Close, "B"}},
       {"A"},
       {"A"},
       {{"A", 2}, {"B", 1}},
       {}},
      {"an unregistered key changes nothing",
       {{Op::Open, "A"}, {Op::Open, "ui.reconnect"}, {Op::Close, "ui.reconnect"}},
       {"A"},
       {"A"},
       {{"A", 1}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& step : c.steps) {
      switch (step.op) {
        case Op::Open:
          manager->OpenPage(step.key);
          break;
        case Op::Close:
          manager->ClosePage(step.key, false);
          break;
        case Op::CloseRelease:
          manager->ClosePage(step.key, true);
          break;
        case Op::OpenWait:
          manager->OpenWaitPage();
          break;
        case Op::CloseWait:
          manager->CloseWaitPage();
          break;
        // Where a row puts its frame matters: release, frame, open and release, open, frame must
        // both end with a live view.
        case Op::Frame:
          engine::Engine::RunFrame();
          break;
      }
    }
    EXPECT_EQ(BackStack(), c.backStack);
    EXPECT_EQ(Shown(), c.shown);
    for (const auto& [key, count] : c.shows) EXPECT_EQ(pages[key]->shows, count) << key;
    for (const auto& [key, count] : c.inits) EXPECT_EQ(pages[key]->inits, count) << key;
    // Holds after every sequence and for every page: a view exists exactly while the page is
    // initialised, and its active flag matches isOpening.
    for (const auto& [key, page] : pages) {
      EXPECT_EQ(page->gameObject != nullptr, page->isInit) << key;
      if (page->gameObject) {
        EXPECT_EQ(page->gameObject->activeSelf(), page->isOpening) << key;
      }
    }
    // Back to a clean manager for the next sequence.
    for (const auto& [key, page] : pages) manager->ClosePage(key, true);
    manager->CloseWaitPage();
    // Entries still on the back-stack would otherwise count in the next sequence's comparison.
    manager->ClearUIQueue();
    // Work that the releases leave for the frame must finish here, not during the next sequence.
    engine::Engine::RunFrame();
    // Zeroed last, because the closes above can themselves call into the pages. The page objects
    // live through all the sequences, so their counts would add up; initEvents is left alone, as
    // it belongs to registration.
    for (auto& [key, page] : pages) page->shows = page->inits = page->hides = page->refreshes = 0;
  }
}

TEST_F(PageManager, ViewsGoUnderTheirLayerFilledAndOnTop) {
  manager->OpenPage("A");
  manager->OpenPage("B");
  manager->OpenPage("P");
  EXPECT_EQ(pages["A"]->gameObject->parent(), manager->mNormal);
  EXPECT_EQ(pages["P"]->gameObject->parent(), manager->mPop);
  // P sits under another layer, so B is the second of two children of mNormal. Opening A again
  // below moves it from index 0 to 1, in front of B.
  EXPECT_EQ(pages["B"]->gameObject->GetSiblingIndex(), 1);
  manager->OpenPage("A", 7);
  EXPECT_EQ(pages["A"]->gameObject->GetSiblingIndex(), 1);
  EXPECT_EQ(std::any_cast<int>(pages["A"]->lastData), 7);
  EXPECT_EQ(manager->GetUIParent(UIType::Bottom), manager->mBottom);
  EXPECT_EQ(manager->GetUIParent(UIType::Fore), manager->mFore);
  // No enumerator has the value 42; an unknown layer falls back to Normal.
  EXPECT_EQ(manager->GetUIParent(static_cast<UIType>(42)), manager->mNormal);
}

// Six frames of 0.05 make 0.3 seconds of unscaled time, by which the fade must be complete; after
// the first frame it must still be under way.
TEST_F(PageManager, PagesFadeInOnTheUnscaledClockAndTakeClicksAtOnce) {
  engine::Time::SetFixedStep(0.05f);
  engine::Time::SetTimeScale(0);  // a paused game still shows its pages
  manager->OpenPage("A");
  auto* view = pages["A"]->gameObject;
  // The bare view has nothing to draw, so it gets an image for the raycast to hit.
  auto* cover = view->AddComponent<engine::Image>();
  auto* group = view->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha(), 0);
  // Compared again after the fade, which may change the alpha but not the view's place or size.
  const engine::Rect placed = view->transform().rect();
  engine::Engine::RunFrame();
  EXPECT_EQ(engine::EventSystem::Raycast(engine::UICamera::CanvasToScreen({0, 0})), view) << "hit while faded";
  EXPECT_LT(group->alpha(), 1);
  for (int i = 0; i < 5; ++i) engine::Engine::RunFrame();
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_EQ(view->transform().rect(), placed);
  cover->SetEnabled(false);
  // Opened again, it fades again.
  manager->ClosePage("A");
  manager->OpenPage("A");
  // The plain close kept the view, so the group pointer is still valid and its alpha starts again
  // from 0.
  EXPECT_FLOAT_EQ(group->alpha(), 0);
  engine::Time::SetTimeScale(1);
}

// Two kinds of failure differ for the caller. An unregistered key or an empty path returns null
// and skips the callback; a view that cannot be made still returns the page and runs the callback.
// Neither a non-null result nor the callback therefore proves that the page is shown.
TEST_F(PageManager, FailuresLogAndLeaveTheBackStack) {
  Add("empty", "", UIType::Normal);
  Add("gone", "UI/missing", UIType::Normal);
  int callbacks = 0;
  auto callback = [&] { ++callbacks; };

  EXPECT_EQ(manager->OpenPage("ui.reconnect", {}, callback), nullptr);
  EXPECT_TRUE(log->Contains("找不到ui.reconnect的实例"));
  EXPECT_EQ(manager->OpenPage("empty", {}, callback), nullptr);
  EXPECT_TRUE(log->Contains("uiPath 为空"));
  EXPECT_EQ(callbacks, 0);

  EXPECT_EQ(manager->OpenPage("gone", {}, callback), pages["gone"]);
  EXPECT_TRUE(log->Contains("UIBase.ShowPanel----Path Not Found：UI/missing"));
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(pages["gone"]->isOpening);
  EXPECT_TRUE(manager->uiCacheQueue.empty());

  // A second registration under a taken key changes nothing: the first page keeps its path and its
  // InitEvent is not run again.
  manager->AddUICache("A", std::make_unique<ProbePage>("UI/other", UIType::Normal));
  EXPECT_EQ(manager->Find("A")->uiPath, "UI/A");
  EXPECT_EQ(pages["A"]->initEvents, 1);
  EXPECT_EQ(manager->OpenPage<ProbePage>("A"), pages["A"]);
}

TEST_F(PageManager, ShownPagesUpdateWithTheScaledStep) {
  engine::Time::SetFixedStep(0.1f);
  manager->OpenPage("A");
  manager->OpenPage("P");
  manager->ClosePage("P");
  for (int i = 0; i < 3; ++i) engine::Engine::RunFrame();
  engine::Time::SetTimeScale(0);
  engine::Engine::RunFrame();
  // Three frames of 0.1 at normal scale give 0.3, and the fourth adds 0 because the scale is 0.
  // The tolerance covers float rounding.
  EXPECT_NEAR(pages["A"]->updated, 0.3f, 1e-5);
  // P was closed before the first frame, so no step ever reached it.
  EXPECT_EQ(pages["P"]->updated, 0);
  engine::Time::SetFixedStep(0);
}

TEST_F(PageManager, AViewDestroyedFromOutsideReleasesItsPage) {
  manager->OpenPage("A");
  manager->OpenPage("B");
  // Goes round ClosePage, so the page has to learn from the destruction itself that its view is
  // gone; a stale pointer would break the next open.
  engine::GameObject::Destroy(pages["B"]->gameObject);
  engine::Engine::RunFrame();
  EXPECT_FALSE(pages["B"]->isInit);
  EXPECT_EQ(pages["B"]->gameObject, nullptr);
  EXPECT_EQ(Shown(), std::vector<std::string>{"A"});
  manager->OpenPage("B");
  // The new view needs Init to run again, hence 2.
  EXPECT_EQ(pages["B"]->inits, 2);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The page is looked up at each event: the first dispatch finds none and only logs, and the
// listener is still there for the second, after the page was added.
TEST_F(PageManager, LostConnectionOpensTheReconnectPage) {
  foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);
  EXPECT_TRUE(log->Contains("找不到ui.reconnect的实例"));
  Add("ui.reconnect", "UI/reconnect", UIType::Pop);
  foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);
  EXPECT_TRUE(pages["ui.reconnect"]->isOpening);
}

// A page with one handler of each kind, counting the calls and what the view handler saw.
class HandlerPage : public ProbePage {
 public:
  HandlerPage() : ProbePage("UI/H", UIType::Normal) {}
  static constexpr std::uint32_t kAlways = 0x7001, kView = 0x7002;
  // Runs inside AddUICache, before a view exists, so OnAlways must not rely on one.
  void InitEvent() override {
    AddMsgHandler(kAlways, &HandlerPage::OnAlways);
    AddViewHandler(kView, &HandlerPage::OnView);
  }
  void OnAlways(int, const net::MessagePtr&) { ++always; }
  void OnView(int, const net::MessagePtr&) {
    ++view;
    // Once false it stays false, so a single call without a view fails the test at the end.
    viewSawItsView = viewSawItsView && gameObject && inits > 0;
  }
  int always = 0, view = 0;
  bool viewSawItsView = true;
};

// Each step sends one message of each kind. OnAlways ends at 5 calls and OnView at 3: shown,
// hidden with its view kept, and opened again. The release step acts on a page that is already
// hidden and must still stop OnView.
TEST_F(PageManager, ViewHandlersRunOnlyWhileTheViewIsBuiltOthersFromRegistrationOn) {
  auto owned = std::make_unique<HandlerPage>();
  auto* page = owned.get();
  manager->AddUICache("H", std::move(owned));
  struct Case {
    const char* name;
    std::function<void()> step;
    bool viewCalled;
  };
  const std::vector<Case> cases = {
      {"registered, never opened", [] {}, false},
      {"shown", [&] { manager->OpenPage<UIBase>("H"); }, true},
      {"hidden by a plain close: the view is kept", [&] { manager->ClosePage("H", false); }, true},
      {"released", [&] { manager->ClosePage("H", true); }, false},
      {"opened again with a new view", [&] { manager->OpenPage<UIBase>("H"); }, true},
  };
  int always = 0, view = 0;
  for (const auto& c : cases) {
    c.step();
    net::NetworkBridge::Receive(HandlerPage::kAlways, 0, {});
    net::NetworkBridge::Receive(HandlerPage::kView, 0, {});
    // No frame runs between Receive and this check, so the handlers must be called within Receive.
    EXPECT_EQ(page->always, ++always) << c.name;
    if (c.viewCalled) ++view;
    EXPECT_EQ(page->view, view) << c.name;
  }
  EXPECT_TRUE(page->viewSawItsView);
}

}  // namespace
}  // namespace ui
