/*
 * Drives the client's pages in a loop until the wanted games are over, the engine quits, an alert
 * blocks the way or nothing changes for too long. Play lets Act make one move, then compares the
 * text from Situation with the previous one to restart or run on the stall time. Act chooses by
 * the page that can be reached; on the recruit page it hands over to Recruit, which asks the
 * policy for an action and turns it into a driver script. NoteRound and the return to the main
 * page feed the figures.
 */
#include "client/bot/bot_player.h"

#include <fmt/format.h>
#include <google/protobuf/util/json_util.h>

#include <unistd.h>

#include <deque>
#include <fstream>
#include <memory>
#include <thread>

#include "client/net/network_bridge.h"
#include "client/net/zo_network.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/ui/text.h"

namespace bot {
namespace {

// Well below the default stall limit of 60 s, so matching again gets its turn before the bot gives
// up.
constexpr auto kMatchPatience = std::chrono::seconds(15);
using ui::UIPanleName;

// The last messages the client received, for the report of a stalled bot.
class ReceivedTail {
 public:
  void Add(std::uint32_t cmd, const net::MessagePtr& message) {
    frames_.emplace_back(cmd, message);
    // The ninth message pushes out the oldest. Messages are held by pointer and turned into text
    // only when a report is asked for.
    if (frames_.size() > 8) frames_.pop_front();
  }
  std::string Joined() const {
    std::string out;
    for (const auto& [cmd, message] : frames_) {
      std::string json;
      // A null message or a failed conversion leaves the text empty, but the command number is
      // still listed.
      if (message && !google::protobuf::util::MessageToJsonString(*message, &json).ok()) json.clear();
      out += fmt::format("\n  {:x} -> {}", cmd, json.substr(0, 150));
    }
    return out;
  }

 private:
  std::deque<std::pair<std::uint32_t, net::MessagePtr>> frames_;
};

// Kept outside the bot, so the receive observer captures no `this` and may outlive the bot that
// set it.
ReceivedTail& Received() {
  static ReceivedTail tail;
  return tail;
}

// Null until the manager and its player data exist, so callers check before reading.
const session::PlayerData* Data() {
  auto* manager = session::DataManager::Instance();
  return manager ? manager->playerData.get() : nullptr;
}

// Shown, and in front: a press at its centre lands on it.
bool Reachable(const char* path) {
  auto* o = engine::ScriptDriver::Resolve(path);
  if (!o || o->isDestroying() || !o->activeInHierarchy()) return false;
  // The hit may be a child of the wanted object, so its parents are searched too. A page lying in
  // front has another chain of parents and gives false.
  for (auto* hit = engine::EventSystem::Raycast(engine::ScriptDriver::ScreenCentre(o)); hit; hit = hit->parent()) {
    if (hit == o) return true;
  }
  return false;
}

std::string TextAt(const char* path) {
  auto* o = engine::ScriptDriver::Resolve(path);
  auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
  return t ? t->text() : std::string();
}

// Copies only the ids per slot. offerHeld is not part of the player data; Recruit fills it in.
RecruitView ViewOf(const session::PlayerData& data) {
  RecruitView view;
  view.coins = data.playerInfo.coin();
  for (const auto& [slot, pet] : data.armyPet) view.army[slot] = pet.id();
  for (const auto& [slot, pet] : data.shop) view.shop[slot] = pet.id();
  for (const auto& [slot, goods] : data.food) view.food[slot] = goods.id();
  return view;
}

}  // namespace

BotPlayer::BotPlayer(BotOptions options)
    : options_(options), policy_(options.seed), figures_(options.figuresFile) {
  // Now() uses the clock unchecked, so it has to be set before Run.
  if (!options_.clock) options_.clock = net::ZoNetwork::Instance()->scheduler();
  driver_.SetErrorCheck(false);
  // The bot waits on pages, never on log lines: a tail of them would only grow with the games.
  engine::ScriptDriver::SetLogTailLimits(0, 0);
  net::NetworkBridge::SetReceiveObserver(
      [](std::uint32_t cmd, const net::MessagePtr& message) { Received().Add(cmd, message); });
}

// Each exit status of Play passes through here, so the figures get their end line for 0, 3 and 4
// alike.
int BotPlayer::Run() {
  const int status = Play();
  figures_.End(status);
  return status;
}

int BotPlayer::Play() {
  engine::Log::Info("bot: playing with seed {}{}", options_.seed,
                    options_.games ? fmt::format(", {} game(s)", options_.games) : std::string());
  // The clock may already have run for a while; the stall time starts with the first look.
  lastChange_ = Now();
  for (;;) {
    if (engine::Engine::hasQuit()) return 0;
    const Step step = Act();
    if (step == Step::Done) return 0;
    if (step == Step::Stuck) return 4;
    const std::string now = Situation();
    if (now != lastSituation_) {
      lastSituation_ = now;
      // A pause comes only after 200 ms without change, so a lively page is looked at again at
      // once. With the defaults each further look sleeps 10 ms, until a change restarts the time
      // or 60 s have passed.
      lastChange_ = Now();
    } else if (Now() - lastChange_ > std::chrono::milliseconds(200)) {
      // Waiting on the server: with a fixed step the frames would spin a core for nothing.
      std::this_thread::sleep_for(options_.idlePause);
    }
    if (Now() - lastChange_ > std::chrono::duration<float>(options_.stallSeconds)) {
      engine::Log::Error("bot: nothing changed for {} s; pages open: {}; last frames:{}", options_.stallSeconds,
                         OpenPages(), Received().Joined());
      return 3;
    }
  }
}

// The order of the checks is the priority: the first page that matches gets one move, and the next
// call looks afresh. The give-up answers must stand before the general alert check, which would
// take the same confirmation for an alert the bot cannot answer and end the run.
BotPlayer::Step BotPlayer::Act() {
  // Pages stay open beneath the one in front; what counts is what a finger would reach.
  if (givingUp_ && Reachable("game.comm_alert:_bt_yes")) {
    Do("click game.comm_alert:_bt_yes\nwait 0.2\n");
    return Step::Going;
  }
  if (givingUp_ && Reachable("game.game_setting:_bt_giveup")) {
    Do("click game.game_setting:_bt_giveup\nwait 0.2\n");
    return Step::Going;
  }
  if (Reachable("game.comm_alert:")) {
    engine::Log::Error("bot: an alert it cannot answer: \"{}\"; pages open: {}", TextAt("game.comm_alert:_txt"),
                       OpenPages());
    return Step::Stuck;
  }
  if (Reachable("game.game_over:bg/_bt_back")) {
    // The points count up into the balance first.
    Do("wait 1.2\n");
    Shot("bot_game_over.png");
    Do("click game.game_over:bg/_bt_back\nwait 0.2\n");
    return Step::Going;
  }
  if (Reachable("game.battle_settle:")) {
    // The icons pop in; the next round's start may close the page meanwhile.
    Do("wait 0.8\n");
    if (!Reachable("game.battle_settle:")) return Step::Going;
    Shot("bot_settlement.png");
    Do("click game.battle_settle:\nwait 0.3\n");
    return Step::Going;
  }
  if (Reachable("game.battle_main:")) {
    Do("wait 0.2\n");
    // Some blows into the fight.
    if (options_.shots && round_ >= 2 && !taken_.count("bot_battle.png")) {
      Do("wait 1.5\n");
      if (Reachable("game.battle_main:")) Shot("bot_battle.png");
    }
    return Step::Going;
  }
  if (Reachable("game.game_battle:_bt_turn")) {
    inGame_ = true;
    // The match was found, so the next visit to the main page may press the arena button without
    // the 10 s delay.
    arenaPressed_.reset();
    // Recruit returns false without player data or when its script fails; the wait lets frames
    // pass before the next look.
    if (!Recruit()) Do("wait 0.1\n");
    return Step::Going;
  }
  if (Reachable("game.game_main:select_mode/_bt_arena")) {
    // A game counts as over when the main page shows after a recruit page, given-up games
    // included. round_ goes back to 0 so that a game ending in round 1 does not hide the round 1
    // of the next one from NoteRound.
    if (inGame_) {
      inGame_ = false;
      givingUp_ = false;
      ++gamesDone_;
      const auto* data = Data();
      engine::Log::Info("bot: game {} over after {} rounds: wins {}, health {}, points {}; resident {} kB", gamesDone_,
                        round_, data ? data->playerInfo.wins() : 0, data ? data->playerInfo.health() : 0,
                        data ? data->charSkins.points() : 0, ResidentKb());
      figures_.Game(round_);
      round_ = 0;
    }
    // Both reasons to stop are tested only on the main page, so a running game is played to its
    // end first.
    if (options_.games && gamesDone_ >= options_.games) return Step::Done;
    if (options_.finish && options_.finish->load()) return Step::Done;
    // Between a full match and the recruit page the arena button is back for a moment.
    if (arenaPressed_ && Now() - *arenaPressed_ < std::chrono::seconds(10)) {
      Do("wait 0.1\n");
      return Step::Going;
    }
    Do("click game.game_main:select_mode/_bt_arena\nwait 0.2\n");
    arenaPressed_ = Now();
    return Step::Going;
  }
  if (Reachable("ui.notice:bg/btn_back")) {
    Do("click ui.notice:bg/btn_back\nwait 0.2\n");
    return Step::Going;
  }
  if (Reachable("ui.privacy_panel:alert/_bt_yes")) {
    Do("click ui.privacy_panel:alert/_bt_yes\nwait 0.2\n");
    return Step::Going;
  }
  // A match that never comes (the server forgot it across a reconnection): leave and ask again,
  // as a player would once the countdown has long run out.
  if (Reachable("game.game_main:versus_match_panel/btn_back") && Now() - lastChange_ > kMatchPatience) {
    engine::Log::Info("bot: no game after the match countdown; matching again");
    Do("click game.game_main:versus_match_panel/btn_back\nwait 0.2\n");
    return Step::Going;
  }
  // The wait mask, the loading screen, the reconnect overlay, a turn ended: the game is busy.
  Do("wait 0.1\n");
  return Step::Going;
}

bool BotPlayer::Recruit() {
  const auto* data = Data();
  if (!data) return false;
  // Must come first: it renews round_, the action count and offerHeld_, which the steps below
  // read.
  NoteRound();
  if (round_ >= 2 && !data->armyPet.empty()) Shot("bot_recruit.png");
  // From this round on the bot only opens the menu; Act then presses the give-up button and
  // confirms. givingUp_ holds until the main page is back.
  if (options_.giveUpRound && round_ >= static_cast<std::uint32_t>(options_.giveUpRound)) {
    if (!givingUp_) engine::Log::Info("bot: giving up in round {}", round_);
    givingUp_ = true;
    return Do("click game.game_battle:_bt_menu\nwait 0.2\n");
  }
  RecruitView view = ViewOf(*data);
  view.offerHeld = offerHeld_;
  const RecruitAction action = policy_.Next(view, actionsThisTurn_);
  // Counted whether or not the move had an effect, so a turn in which the server refuses
  // everything still reaches the policy's bound and ends.
  ++actionsThisTurn_;
  using K = RecruitAction::Kind;
  // A freeze leaves its offer selected; a drag, a roll or a new turn lets go of it.
  offerHeld_ = action.kind == K::Freeze;
  switch (action.kind) {
    case K::Buy:
      return Do(fmt::format("drag game.game_battle:_block_shop/item{} game.game_battle:_block_army/item{}\nwait 0.1\n",
                            action.from, action.to));
    case K::UseGoods:
      return Do(fmt::format("drag game.game_battle:_block_food/item{} game.game_battle:_block_army/item{}\nwait 0.1\n",
                            action.from, action.to));
    case K::Merge:
      return Do(fmt::format("drag game.game_battle:_block_army/item{} game.game_battle:_block_army/item{}\nwait 0.1\n",
                            action.from, action.to));
    case K::Sell:
      // Selling takes two presses: the first selects the pet, the second sells the selection.
      return Do(fmt::format("click game.game_battle:_block_army/item{}\nclick game.game_battle:_bt_sell\nwait 0.1\n",
                            action.from));
    case K::Freeze:
      return Do(fmt::format("click game.game_battle:_block_shop/item{}\nclick game.game_battle:_bt_freeze\nwait 0.1\n",
                            action.from));
    case K::Roll:
      return Do("click game.game_battle:_bt_roll\nwait 0.1\n");
    case K::EndTurn:
      return Do("click game.game_battle:_bt_turn\nwait 0.1\n");
  }
  return false;
}

// Called on each look at the recruit page, but acts only when the round number differs, so a round
// is logged and counted once.
void BotPlayer::NoteRound() {
  const auto* data = Data();
  if (!data || data->playerInfo.round() == round_) return;
  round_ = data->playerInfo.round();
  actionsThisTurn_ = 0;
  offerHeld_ = false;
  engine::Log::Info("bot: round {}: coins {}, health {}, wins {}, army {}", round_, data->playerInfo.coin(),
                    data->playerInfo.health(), data->playerInfo.wins(), data->armyPet.size());
  figures_.Round(round_);
}

void BotPlayer::Shot(const std::string& file) {
  // insert reports whether the name is new, so a second request for the same file ends here.
  if (!options_.shots || !taken_.insert(file).second) return;
  // Pages fade in over 0.2 s: the shot waits for the page to stand whole.
  Do("wait 0.3\nshot " + file + "\n");
}

bool BotPlayer::Do(const std::string& script) { return driver_.RunText(script) == 0; }

std::string BotPlayer::OpenPages() const {
  std::string out;
  for (const auto& [key, page] : ui::UIManager::Instance()->Pages()) {
    if (!page || !page->isOpening) continue;
    const bool shown = page->gameObject && page->gameObject->activeInHierarchy();
    // Hidden pages stay in the list with a mark, so hiding or showing one also counts as a change
    // for Situation.
    out += (out.empty() ? "" : ", ") + key + (shown ? "" : " (hidden)");
  }
  return out.empty() ? "none" : out;
}

// Whatever should count as progress has to be in this text, since Play compares nothing else.
std::string BotPlayer::Situation() const {
  const auto* data = Data();
  std::string s = OpenPages();
  if (data) {
    s += fmt::format("|{}|{}|{}|{}|{}", data->playerInfo.round(), data->playerInfo.coin(), data->armyPet.size(),
                     data->shop.size(), data->battleCmds.cmds_size());
    // The guids reveal new offers even when the number of offers stays the same.
    for (const auto& [slot, pet] : data->shop) s += pet.guid();
  }
  // A countdown that is still running changes the text, which keeps a long wait for a match from
  // looking like a stall.
  s += TextAt("game.game_battle:_txt_matchCountDown");
  s += TextAt("game.game_main:versus_match_panel/txt_matchCountDown");
  return s;
}

}  // namespace bot
