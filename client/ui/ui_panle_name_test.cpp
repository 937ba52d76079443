/*
 * Checks the registration of pages at boot and the clean-up of a page's network handlers.
 * ProvideGroupPagesExcept supplies probe pages for the keys this layer doesn't build, so Init can
 * run with a full set or with one chosen gap. The start test runs each gap with strict start on
 * and off; the others look at the widget path list and at handler counts before and after a page
 * is destroyed.
 */
#include "client/ui/ui_panle_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "client/net/network_bridge.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/widget_paths.h"
#include "engine/core/application.h"

namespace ui {
namespace {

using testing::ProbePage;

// Stand-ins for the pages of the groups above this layer, except `except`.
void ProvideGroupPagesExcept(const std::string& except) {
  // Left to ProvideOwnPages inside Init: a probe provided here would come first and take the real
  // page's place.
  const std::vector<std::string> own = {UIPanleName::comm_mask, UIPanleName::comm_alert, UIPanleName::game_loading,
                                        UIPanleName::notice, UIPanleName::privacy_panel};
  const auto& notBuilt = UIPanleName::NotBuiltYet();
  for (const auto& key : UIPanleName::Keys()) {
    if (key == except || std::count(own.begin(), own.end(), key) || std::count(notBuilt.begin(), notBuilt.end(), key)) {
      continue;
    }
    // The key is captured by value because the factory runs later, inside Init.
    UIPanleName::Provide(key, [key] { return std::make_unique<ProbePage>("UI/" + key, UIType::Normal); });
  }
}

class PageRegistry : public ::testing::Test, public testing::UIFixture {
 protected:
  // The start test switches the flag off, and it belongs to the whole process, so it is set again
  // however a test ends.
  ~PageRegistry() override { engine::Application::SetStrictStart(true); }
  bool Registered(const std::string& key) { return UIManager::Instance()->Find(key) != nullptr; }
};

TEST_F(PageRegistry, AKeyThatNoGroupProvidesStopsATestStartAndIsLoggedInTheGame) {
  struct Case {
    const char* name;
    std::string unprovided;  // a registered key left without a page
    std::string unknown;     // a provided key that is not registered
    const char* fault;       // in the error line and the exception; empty: no fault
  };
  const Case cases[] = {
      {"every page there", "", "", ""},
      {"main page missing", UIPanleName::game_main, "", "no page group provides the page game.game_main"},
      {"provided under a key that is not registered", "", "game.game_mian",
       "the page game.game_mian is provided but its key is not in UIPanleName"},
  };
  for (const auto& c : cases) {
    for (const bool strict : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (strict ? ", test build" : ", game"));
      // Provisions outlive Init, so without a shutdown the full set of the first case would fill
      // the gap of the second.
      engine::Engine::Shutdown();  // no pages, no provisions
      log->Clear();
      engine::Application::SetStrictStart(strict);
      ProvideGroupPagesExcept(c.unprovided);
      if (!c.unknown.empty()) {
        UIPanleName::Provide(c.unknown, [] { return std::make_unique<ProbePage>("UI/x", UIType::Normal); });
      }
      const std::string fault = c.fault;
      if (fault.empty()) {
        EXPECT_NO_THROW(UIPanleName::Init());
        EXPECT_FALSE(log->Contains("UIPanleName:"));
      } else if (strict) {
        // A plain try block, because the text of the exception is checked too and EXPECT_THROW
        // looks only at its type.
        try {
          UIPanleName::Init();
          ADD_FAILURE() << "no error at the start";
        } catch (const std::logic_error& e) {
          EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
        }
      } else {
        EXPECT_NO_THROW(UIPanleName::Init());
        EXPECT_TRUE(log->Contains(fault));
      }
      // Whatever is missing, the rest is registered.
      EXPECT_TRUE(Registered(UIPanleName::game_login));
      // This is the last key in Keys(), well past the gap at game_main, so finding it shows that
      // Init carries on after a fault and throws only at the end.
      EXPECT_TRUE(Registered(UIPanleName::privacy_panel));
      EXPECT_TRUE(Registered(UIPanleName::game_battle));
      EXPECT_TRUE(Registered(UIPanleName::battle_main));
    }
  }
}

TEST_F(PageRegistry, WidgetPathsComeFromTheProvidedPagesTables) {
  // Init is not called here: providing the pages is enough for their paths to be listed.
  UIPanleName::ProvideOwnPages();
  const auto lines = ProvidedWidgetPaths();
  for (const char* line : {"UI/comm_alert _bt_yes", "UI/notice_panel bg/Scroll View/gonggao_1",
                           "UI/game_loading Slider", "UI/privacy_panel privacyroot/btn_back"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// A page with network handlers of its own, as the lobby's pages have.
class ListeningPage : public ProbePage {
 public:
  ListeningPage() : ProbePage("UI/listening", UIType::Normal) {}
  void InitEvent() override {
    AddMsgHandler(kFirst, &ListeningPage::OnMessage);
    AddMsgHandler(kSecond, &ListeningPage::OnMessage);
  }
  void OnMessage(int, const net::MessagePtr&) { ++heard; }

  // The test gives kFirst a second, foreign handler and leaves kSecond to the page alone.
  static constexpr std::uint32_t kFirst = 0x7F0001, kSecond = 0x7F0002;
  int heard = 0;
};

TEST_F(PageRegistry, APageUnregistersItsNetworkHandlersWhenItGoes) {
  int othersHeard = 0;
  const net::MsgHandler other = [&othersHeard](int, const net::MessagePtr&) { ++othersHeard; };
  // Belongs to no page. It shares kFirst, so a page that cleared the whole id on its way out would
  // show in the counts below.
  net::NetworkBridge::Register(ListeningPage::kFirst, other);

  // Destroyed on its own.
  {
    ListeningPage page;
    page.InitEvent();
    EXPECT_EQ(page.msgHandlerCount(), 2u);
    EXPECT_EQ(net::NetworkBridge::HandlerCount(ListeningPage::kFirst), 2u);
    // Reaches both handlers of the id, so othersHeard is 1 from here on.
    net::NetworkBridge::Receive(ListeningPage::kFirst, 0, {});
    EXPECT_EQ(page.heard, 1);
  }
  // The page was destroyed at the end of the block: kFirst drops from 2 handlers to 1 and kSecond
  // from 1 to 0.
  EXPECT_EQ(net::NetworkBridge::HandlerCount(ListeningPage::kFirst), 1u);
  EXPECT_EQ(net::NetworkBridge::HandlerCount(ListeningPage::kSecond), 0u);

  // Registered through the manager (InitEvent runs there) and gone with it.
  auto* manager = UIManager::Instance();
  manager->AddUICache("ui.listening", std::make_unique<ListeningPage>());
  EXPECT_EQ(net::NetworkBridge::HandlerCount(ListeningPage::kSecond), 1u);
  // The manager owns the page, so destroying its object has to take the page and its handlers
  // along. The frame lets the destruction take effect before the checks.
  engine::GameObject::Destroy(manager->gameObject());
  engine::Engine::RunFrame();
  EXPECT_FALSE(UIManager::HasInstance());
  EXPECT_EQ(net::NetworkBridge::HandlerCount(ListeningPage::kSecond), 0u);
  net::NetworkBridge::Receive(ListeningPage::kFirst, 0, {});
  EXPECT_EQ(othersHeard, 2);  // the other handler of the id stays
}

}  // namespace
}  // namespace ui
