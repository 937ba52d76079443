/*
 * Tests the screens around the end of a game: the game-over page, the settings panel and the
 * privacy text opened from it. Server messages go straight into NetworkBridge without a
 * connection, so the session's own handlers update the balance and the game's starting points,
 * while health, wins and rounds are written into the session directly. A page picks these up when
 * it is opened, so each test prepares the data first. Time moves only when a test runs frames,
 * which is how the count-up can be seen at both its start and its end.
 */
#include "client/pages/lobby/game_over.h"

#include <gtest/gtest.h>

#include "client/audio/audio_manager.h"
#include "client/audio/audio_volume_name.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/pages/lobby/settings_panel.h"
#include "client/session/data_manager.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/engine.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/slider.h"
#include "wire/Player.pb.h"

namespace lobby {
namespace {

using ui::UIManager;
using ui::UIPanleName;

// The pages that end a game and the settings, on their real views; the session's handlers
// registered first, as at boot.
class EndPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session::DataManager::Instance()->Init();
    session::LoginImpl::SetCurrent(nullptr);
    testing::RegisterPagesOnRealViews();
  }

  static session::PlayerData& Data() { return *session::DataManager::Instance()->playerData; }
  // Goes through the message instead of writing to Data(), so that the session's handler for
  // S2C_SKINS is part of what is tested.
  static void Points(std::uint32_t points) {
    ::Skins skins;
    skins.set_points(points);
    net::NetworkBridge::Receive(net::Protocol::S2C_SKINS, 0, net::NetworkBridge::Encode(skins));
  }
  // Success with an empty body, enough for messages where only the arrival matters to these tests.
  static void Receive(std::uint32_t id) { net::NetworkBridge::Receive(id, 0, {}); }
  // False both for a page that cannot be found and for one that is closed.
  static bool Shown(const char* key) {
    auto* page = UIManager::Instance()->Find(key);
    return page && page->isOpening;
  }
  // Counts each frame as a tenth of a second, so 1.2 seconds take about twelve frames. Adding up
  // 0.1f is not exact and may cost or add a frame, so callers should ask for a little more than
  // they need.
  static void Seconds(float s) {
    for (float t = 0; t < s; t += 0.1f) engine::Engine::RunFrame();
  }

  ui::testing::UIFixture ui_;
};

TEST_F(EndPagesTest, TheResultComesFromTheHealthFirstThenTheWins) {
  struct Case {
    std::uint32_t health, wins;
    GameOver::Result want;
    const char* banner;
  };
  // Ten wins with no health show that health decides first. The rows with 9, 10 and 11 wins lie
  // just below, on and above the number needed for a victory.
  const Case cases[] = {
      {0, 10, GameOver::Result::Defeat, "_img_ret_fail"}, {1, 10, GameOver::Result::Victory, "_img_ret_win"},
      {1, 9, GameOver::Result::Finished, "_img_ret_end"}, {0, 0, GameOver::Result::Defeat, "_img_ret_fail"},
      {7, 11, GameOver::Result::Victory, "_img_ret_win"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + " health, " + std::to_string(c.wins) + " wins");
    EXPECT_EQ(GameOver::ResultOf(c.health, c.wins), c.want);
    Data().playerInfo.set_health(c.health);
    Data().playerInfo.set_wins(c.wins);
    // Each case opens the page again, so that Refresh reads the new figures and must also hide the
    // banner of the case before.
    auto* over = UIManager::Instance()->OpenPage<GameOver>(UIPanleName::game_over);
    for (const char* banner : {"_img_ret_win", "_img_ret_fail", "_img_ret_end"}) {
      EXPECT_EQ(over->gameObject->Find(banner)->activeSelf(), std::string(banner) == c.banner) << banner;
    }
    UIManager::Instance()->ClosePage(UIPanleName::game_over);
  }
}

TEST_F(EndPagesTest, TheScreenShowsTheRoundsTheWinsAndThePointsTheGameEarned) {
  Points(120);
  // Fixes the game's start at 120 points. The C2S_NEW_GAME at 130 must not move it, so ending at
  // 150 gives +30 and not +20.
  Receive(net::Protocol::S2C_ENTER_CHESS);
  Points(130);
  Receive(net::Protocol::C2S_NEW_GAME);  // a reconnection: the game's start stays
  Points(150);
  Receive(net::Protocol::S2C_CHESS_END);
  // Written after the messages, so that no handler can change the figures before the page reads
  // them.
  Data().playerInfo.set_round(9);
  Data().playerInfo.set_wins(4);
  Data().playerInfo.set_health(2);
  auto* over = UIManager::Instance()->OpenPage<GameOver>(UIPanleName::game_over);
  EXPECT_EQ(ui::GetLabel(over->txt_rounds), "9");
  EXPECT_EQ(ui::GetLabel(over->txt_wins), "4/10");
  int lit = 0;
  for (int k = 1; k <= GameOver::kIcons; ++k)
    lit += over->block_star->Find("item_" + std::to_string(k) + "/select")->activeSelf();
  EXPECT_EQ(lit, 4);
  EXPECT_EQ(ui::GetLabel(over->txt_points_earned), "+30");
  EXPECT_EQ(ui::GetLabel(over->txt_points_total), "120") << "counting up from the game's start";
  // The extra 0.2 seconds carry the tween past its end, where the label must rest on the exact
  // balance.
  Seconds(GameOver::kCountUpSeconds + 0.2f);
  EXPECT_EQ(ui::GetLabel(over->txt_points_total), "150");

  // The next game starts from the balance it finds, also after a game whose end never came.
  UIManager::Instance()->ClosePage(UIPanleName::game_over);
  // This game starts at 150 and its end never arrives. The balance then grows to 170, and the
  // second S2C_ENTER_CHESS must take that as the new start, so the page shows +0 and not +20.
  Receive(net::Protocol::S2C_ENTER_CHESS);
  Points(170);
  Receive(net::Protocol::S2C_ENTER_CHESS);
  Receive(net::Protocol::S2C_CHESS_END);
  UIManager::Instance()->OpenPage(UIPanleName::game_over);
  // The pointer from the first open is still used, as the manager keeps the page object after
  // closing it.
  EXPECT_EQ(ui::GetLabel(over->txt_points_earned), "+0");
}

TEST_F(EndPagesTest, BackLeadsToTheMainPageAloneOnTheBackStack) {
  auto* over = UIManager::Instance()->OpenPage<GameOver>(UIPanleName::game_over);
  ui::testing::Click(over->bt_back);
  EXPECT_FALSE(Shown(UIPanleName::game_over));
  EXPECT_TRUE(Shown(UIPanleName::game_main));
  // Fatal on a mismatch, because back() on an empty queue is undefined.
  ASSERT_EQ(UIManager::Instance()->uiCacheQueue.size(), 1u);
  EXPECT_EQ(UIManager::Instance()->uiCacheQueue.back(), UIManager::Instance()->Find(UIPanleName::game_main));
}

TEST_F(EndPagesTest, TheSettingsShowTheStoredLevelsAndMovingASliderKeepsIt) {
  auto* audio = audio::AudioManager::Instance();
  // Set before the panel opens, to show that the slider and its text take the stored level and not
  // a fixed one.
  audio->SetVolume(audio::AudioVolumeName::SFX_VOLUME, 0.25f);
  auto* panel = UIManager::Instance()->OpenPage<SettingsPanel>(UIPanleName::settings_panel);
  ASSERT_NE(panel, nullptr);
  for (const auto& w : panel->Widgets()) EXPECT_NE(*w.member, nullptr) << w.path;
  ASSERT_EQ(panel->rows.size(), 3u);
  const auto* sfx = panel->slider_sfx->GetComponent<engine::Slider>();
  EXPECT_FLOAT_EQ(sfx->value(), 0.25f);
  EXPECT_EQ(ui::GetLabel(panel->txt_sfx), "25%");
  // This test has not set a music level, so the full level is expected.
  EXPECT_EQ(ui::GetLabel(panel->txt_music), "100%");

  // Setting the value stands in for dragging: the panel's listener must store the level, pass it
  // to the audio manager and redraw the text.
  panel->slider_music->GetComponent<engine::Slider>()->SetValue(0.4f);
  EXPECT_FLOAT_EQ(engine::SettingsStore::GetFloat(audio::AudioVolumeName::MUSIC_VOLUME, -1), 0.4f);
  EXPECT_FLOAT_EQ(audio->music_volume, 0.4f);
  EXPECT_EQ(ui::GetLabel(panel->txt_music), "40%");
  panel->slider_sound->GetComponent<engine::Slider>()->SetValue(0);
  // A level of 0 must be stored like any other. The fallback of -1 lies outside the slider's
  // range, so a missing entry cannot pass for a stored 0.
  EXPECT_FLOAT_EQ(engine::SettingsStore::GetFloat(audio::AudioVolumeName::SOUND_VOLUME, -1), 0);

  ui::testing::Click(panel->btn_close);
  EXPECT_FALSE(Shown(UIPanleName::settings_panel));
}

TEST_F(EndPagesTest, ThePrivacyTextOpensFromTheSettingsAndItsBackClosesIt) {
  auto* panel = UIManager::Instance()->OpenPage<SettingsPanel>(UIPanleName::settings_panel);
  ui::testing::Click(panel->bt_privacy);
  // Find gives the general page type, and the cast gives null if the page is missing or of another
  // type, which the next line checks along with its being open.
  auto* privacy = dynamic_cast<ui::PrivacyPanel*>(UIManager::Instance()->Find(UIPanleName::privacy_panel));
  ASSERT_TRUE(privacy && privacy->isOpening);
  EXPECT_TRUE(privacy->privacyroot->activeSelf());
  EXPECT_FALSE(privacy->alertRoot->activeSelf()) << "no consent box after the consent";
  ui::testing::Click(privacy->btn_close1);
  EXPECT_FALSE(privacy->isOpening);
  EXPECT_TRUE(Shown(UIPanleName::settings_panel));
  // Opened for the consent, as at boot, it shows the box again.
  UIManager::Instance()->OpenPage(UIPanleName::privacy_panel);
  // The same panel object is used again, so the choice made for the settings must not carry over
  // into a plain open.
  EXPECT_TRUE(privacy->alertRoot->activeSelf());
  EXPECT_FALSE(privacy->privacyroot->activeSelf());
}

}  // namespace
}  // namespace lobby
