/*
 * Shows how the battle ended and leads on from it. Refresh takes the outcome from the session's
 * battle record, brings the player info up to date, picks the banner and starts the icons popping
 * in pairs. A click tells the server that the show is over, and the server's messages settle what
 * follows: a new turn closes the battle page and the settlement, while the end of the game sets
 * isCloseRoom, which lets a click go on to the game-over screen. Hiding the page clears that flag
 * and drops the timer group.
 */
#include "client/pages/battle/battle_settle.h"

#include <memory>

#include <fmt/format.h>

#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/pages/common/give_up.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/zo_trigger.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace battle {
namespace {

// Accepts null, so a widget or icon that was not found is passed over.
void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

}  // namespace

std::vector<ui::WidgetBinding> BattleSettle::Widgets() {
  return {{"_block_star", &block_star},
          {"_block_health", &block_health},
          {"_img_ret_win", &img_ret_win},
          {"_img_ret_fail", &img_ret_fail},
          {"_img_ret_draw", &img_ret_draw},
          {"_img_face", &img_face},
          {"hint", &hint}};
}

void BattleSettle::Init() {}

void BattleSettle::InitEvent() {
  uievents[common::kGameGivenUp] = foundation::EventDispatcher(this, &BattleSettle::OnGameGivenUp);
  AddMsgHandler(net::Protocol::S2C_CHESS_STARTTURN, &BattleSettle::S2C_CHESS_STARTTURN);
  AddMsgHandler(net::Protocol::S2C_CHESS_ENDOFBATTLE, &BattleSettle::S2C_CHESS_ENDOFBATTLE);
  AddMsgHandler(net::Protocol::S2C_CHESS_END, &BattleSettle::S2C_CHESS_END);
}

void BattleSettle::RemoveEvent() {}

engine::GameObject* BattleSettle::Icon(engine::GameObject* row, int k) const {
  return row ? row->Find(fmt::format("item_{}", k)) : nullptr;
}

void BattleSettle::Refresh(const std::any&) {
  ui::ZoTrigger::Click(gameObject, [this](engine::PointerEventData&) { OnClick(); });
  auto& data = *session::DataManager::Instance()->playerData;
  PlayerInfo& info = data.playerInfo;
  HideBanners();
  // The health after the battle is the server's; the player info still holds the one before.
  info.set_health(data.battleCmds.health());
  // 2 is a defeat, 1 a win, 0 a draw; another value shows no banner. This has to run before the
  // icon loop, which reads the wins: with 3 before a win, stars 1 to 4 light up.
  switch (data.battleCmds.wintype()) {
    case 2:
      ui::PlaySoundEffect("zhandou_defeat");
      SetShown(img_ret_fail, true);
      break;
    case 1:
      ui::PlaySoundEffect("zhandou_win");
      info.set_wins(info.wins() + 1);
      SetShown(img_ret_win, true);
      break;
    case 0:
      SetShown(img_ret_draw, true);
      break;
    default:
      break;
  }
  // With a health of 7, icons 1 to 7 show their "select" child and 8 to 10 do not. A count above
  // ten simply lights the whole row.
  for (int k = 1; k <= kIcons; ++k) {
    const auto lit = static_cast<std::uint32_t>(k);
    for (auto [row, count] : {std::pair{block_star, info.wins()}, std::pair{block_health, info.health()}}) {
      auto* icon = Icon(row, k);
      if (!icon) continue;
      // A pop still running from an earlier refresh would go on scaling the icon up after it is
      // set to zero here.
      engine::tween::Tweens::Kill(&icon->transform());
      icon->transform().SetLocalScale({0, 0, 0});
      SetShown(icon->Find("select"), lit <= count);
    }
  }
  // The tap hint pulses, so the way on is seen.
  if (auto* text = hint ? hint->GetComponent<engine::Text>() : nullptr) {
    // Stopping the old pulse and restoring full alpha makes the new one swing between 1 and 0.6,
    // wherever the last was cut off.
    engine::tween::Tweens::Kill(text);
    text->SetColor(text->color().WithAlpha(1));
    engine::tween::Fade(*text, kHintLowAlpha, kHintPulse).SetLoops(-1, engine::tween::LoopType::Yoyo).SetLink(hint);
  }
  if (img_face) {
    if (auto* image = img_face->GetComponent<engine::Image>()) {
      if (auto sprite = content::KoLoader::Instance()->GetSprite("12045", "face")) image->SetSprite(sprite);
    }
  }
  // A refresh of a shown settlement starts the pairs again rather than adding a second run.
  foundation::Timer::DeleteGroup(popGroup_);
  popGroup_ = foundation::Timer::NewGroup();
  // The count is shared with the callback so that it lasts from one call to the next. Call k pops
  // icon k of both rows and returns true for 1 to 9, then false at 10 after the last pair. A pop
  // takes 0.3 against an interval of 0.06, so about five pairs are growing at once.
  auto fired = std::make_shared<int>(0);
  foundation::Timer::AddToGroup(popGroup_, kPopInterval, kPopInterval, [this, fired] {
    const int k = ++*fired;
    for (auto* row : {block_star, block_health}) {
      if (auto* icon = Icon(row, k)) engine::tween::ScaleTo(icon->transform(), {1, 1, 1}, kPopDuration);
    }
    return k < kIcons;
  });
}

void BattleSettle::OnShow() { isSend = false; }

void BattleSettle::OnClick() {
  // Play-end goes out once per showing, however often the player clicks while waiting; OnShow
  // rearms it.
  if (!isSend) {
    net::NetworkBridge::Send(net::Protocol::C2S_CHESS_PLAY_END);
    isSend = true;
  }
  // Tested after the send, so if the end of the game is already known, a single click both reports
  // play-end and moves on.
  if (isCloseRoom) {
    // The game is over: the battle pages close (their frame step, clicks and time scale with
    // them) and the game-over screen leads back to the main page.
    auto* manager = ui::UIManager::Instance();
    for (const char* page :
         {ui::UIPanleName::battle_setting, ui::UIPanleName::battle_main, ui::UIPanleName::battle_settle}) {
      manager->ClosePage(page);
    }
    manager->ClearUIQueue();
    manager->OpenPage(ui::UIPanleName::game_over);
  }
}

void BattleSettle::OnHide() {
  HideBanners();
  isCloseRoom = false;
  // The timer's callback holds `this`, so it must not run on once the page is hidden, even with
  // pops still to come.
  foundation::Timer::DeleteGroup(popGroup_);
}

// Refresh calls this before choosing a banner, so that the last battle's result does not stay up
// beside the new one.
void BattleSettle::HideBanners() {
  SetShown(img_ret_win, false);
  SetShown(img_ret_fail, false);
  SetShown(img_ret_draw, false);
}

void BattleSettle::S2C_CHESS_STARTTURN(int, const net::MessagePtr&) {
  // A game that ended while the settlement was hidden must not send the next game's first
  // click to the main page.
  isCloseRoom = false;
  // While the settlement is not open, a new turn only resets the flag; closing the battle page
  // from here belongs to a settlement on show.
  if (!isOpening) return;
  HideBanners();
  auto* manager = ui::UIManager::Instance();
  manager->ClosePage(ui::UIPanleName::battle_main);
  manager->ClosePage(ui::UIPanleName::battle_settle);
}

void BattleSettle::OnGameGivenUp(foundation::EventParams) {
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_settle);
}

void BattleSettle::S2C_CHESS_ENDOFBATTLE(int, const net::MessagePtr&) {}

// Only noted here: the result stays on screen until the player clicks, and OnClick acts on the
// flag.
void BattleSettle::S2C_CHESS_END(int, const net::MessagePtr&) { isCloseRoom = true; }

}  // namespace battle
