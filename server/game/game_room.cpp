/*
 * Runs one game as a loop of phases. StartRound opens recruiting, FinishRecruit closes it once
 * every seat still in the game has ended its turn or time is up, RunBattles fights and settles all
 * pairs at once, and FinishBattle either ends the game or queues the next round. Player input
 * comes in through Handle, Attach and Detach, which may move the phase on early. The phases share
 * one timer id, timer_, where 0 means none is pending, so a phase must cancel or clear it before
 * the next one sets its own. Random draws come from rng_ in a fixed order, which makes a game
 * repeatable from its seed.
 */
#include "server/game/game_room.h"

#include <algorithm>
#include <fstream>

#include "server/game/bot_brain.h"
#include "server/game/record_file.h"
#include "server/game/record_writer.h"
#include "server/game/recruit_messages.h"
#include "server/server_log.h"
#include "wire/Player.pb.h"
#include "wire/game_rules.h"
#include "wire/protocol.h"

namespace pawarena::server::game {
namespace {

using wire::Protocol;

// The SplitMix64 step: it spreads every input bit over the result, so close inputs such as seeds 1
// and 2 give unrelated values. The arithmetic relies on unsigned wrap-around.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

template <typename M>
bool Parse(std::string_view body, M& m) {
  return m.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

}  // namespace

// Members are built in the order the class declares them, so data_, options_ and rng_ must stay
// declared before the members that read them. The seed is read from options_, because the
// parameter has already been moved from.
GameRoom::GameRoom(uint64_t id, std::shared_ptr<const GameData> data, Scheduler& scheduler, RoomOptions options,
                   std::vector<SeatInfo> seats, Hooks hooks)
    : id_(id),
      data_(std::move(data)),
      scheduler_(scheduler),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      rng_(Mix(options_.seed)),
      recruit_(*data_, rng_, [this] { return NewGuid(); }) {
  for (auto& info : seats) {
    Seat seat;
    seat.bot = info.account.empty();
    seat.connected = !seat.bot;
    // The size is read before the seat is added, so numbering starts at 1: the first seat of room
    // 7 is "u7_1".
    seat.state.guid = "u" + std::to_string(id_) + "_" + std::to_string(seats_.size() + 1);
    seat.state.name = info.name;
    // Moved last, since the account and the name are still read from info above.
    seat.info = std::move(info);
    seats_.push_back(std::move(seat));
  }
}

GameRoom::~GameRoom() {
  // The timer callbacks capture this, so a pending one must not outlive the room.
  if (timer_) scheduler_.Cancel(timer_);
}

// Bots are skipped, so an empty account matches no seat. The pointer stays good for the life of
// the room, because seats are added only in the constructor and never removed.
GameRoom::Seat* GameRoom::Find(const std::string& account) {
  for (auto& s : seats_) {
    if (!s.bot && s.info.account == account) return &s;
  }
  return nullptr;
}

const GameRoom::Seat* GameRoom::Find(const std::string& account) const {
  return const_cast<GameRoom*>(this)->Find(account);
}

// False for an unknown account, for a player who has left, and for everyone once the game is over.
bool GameRoom::Holds(const std::string& account) const {
  const Seat* s = Find(account);
  return s && s->in_game && phase_ != Phase::Over;
}

// Still answers after the player has left, since the seat stays in the list.
const PlayerState* GameRoom::State(const std::string& account) const {
  const Seat* s = Find(account);
  return s ? &s->state : nullptr;
}

// All deliveries pass this check, so callers can build messages for any seat and those for bots,
// absent players and players who left are dropped. A farewell must therefore be sent before
// in_game is cleared.
void GameRoom::Send(Seat& seat, const Outbox& out) {
  if (seat.bot || !seat.connected || !seat.in_game || out.empty()) return;
  if (hooks_.deliver) hooks_.deliver(seat.info.account, out);
}

// A refusal is two messages: the request's own id with the error code, then a general error that
// names the request in netid. During recruiting, some requests also get the current shop or pets
// back.
void GameRoom::Refuse(Seat& seat, uint32_t id, ErrorCode code) {
  Outbox out;
  PushEmpty(out, id, static_cast<uint32_t>(code));
  ErrCode err;
  err.set_code(static_cast<uint32_t>(code));
  err.set_netid(id);
  Push(out, Protocol::S2C_ERROR_CODE, err);
  // Put back what the client changed on its own before asking.
  if (phase_ == Phase::Recruit && seat.in_game) {
    if (id == Protocol::C2S_CHESS_USEGOODS) AppendShop(seat.state, out);
    if (id == Protocol::C2S_CHESS_FORMATION || id == Protocol::C2S_PET_LEVELUP || id == Protocol::C2S_CHESS_ENDTURN) {
      AppendPets(seat.state, out);
    }
  }
  Send(seat, out);
}

void GameRoom::Start() { StartRound(); }

void GameRoom::StartRound() {
  ++round_;
  phase_ = Phase::Recruit;
  summary_.rounds = round_;
  deadline_ = scheduler_.Now() + options_.round_time;
  for (auto& seat : seats_) {
    if (!seat.in_game) continue;
    seat.play_end = false;
    seat.battle_messages.clear();
    // Recruit starts the round first, but its messages are held back so that the client gets the
    // turn start before them and the full state after them.
    Outbox live = recruit_.StartRound(seat.state, round_);
    Outbox out;
    StartTurn turn;
    turn.set_remain_time(static_cast<uint64_t>(options_.round_time.count() / 1000));
    turn.set_round(round_);
    Push(out, Protocol::S2C_CHESS_STARTTURN, turn);
    out.insert(out.end(), live.begin(), live.end());
    AppendState(seat.state, out);
    Send(seat, out);
  }
  // A second loop, so every seat has started the round before any bot acts. Bots draw from the
  // shared rng_, so changing this order changes the game a seed produces.
  for (auto& seat : seats_) {
    if (seat.in_game && seat.bot) BotBrain::PlayTurn(recruit_, seat.state, rng_);
  }
  // Set before the check below. With only bots that check runs straight into the battle, which
  // sets its own timer; setting this one afterwards would overwrite that id.
  timer_ = scheduler_.After(options_.round_time, [this] {
    timer_ = 0;
    FinishRecruit();
  });
  MaybeFinishRecruit();
}

// An absent player still counts here, so the round waits for a return until the timer fires.
void GameRoom::MaybeFinishRecruit() {
  if (phase_ != Phase::Recruit) return;
  for (const auto& seat : seats_) {
    if (seat.in_game && !seat.state.turn_ended) return;
  }
  FinishRecruit();
}

// Reached both from the timer and from the last ended turn. The phase check makes a second call do
// nothing.
void GameRoom::FinishRecruit() {
  if (phase_ != Phase::Recruit) return;
  if (timer_) scheduler_.Cancel(timer_);
  timer_ = 0;
  for (auto& seat : seats_) {
    if (!seat.in_game || seat.state.turn_ended) continue;
    if (seat.connected) {
      seat.state.turn_ended = true;  // time is up: the army stands as it is
    } else {
      BotBrain::PlayTurn(recruit_, seat.state, rng_);  // gone: a bot plays the turn
    }
  }
  RunBattles();
}

void GameRoom::RunBattles() {
  phase_ = Phase::Battle;
  std::vector<size_t> alive;
  for (size_t i = 0; i < seats_.size(); ++i) {
    if (seats_[i].in_game) alive.push_back(i);
  }
  // A Fisher-Yates shuffle on rng_: seat i - 1 swaps with one at or below it. Neighbours in the
  // result then fight each other.
  for (size_t i = alive.size(); i > 1; --i) std::swap(alive[i - 1], alive[rng_() % i]);

  // Fills one side of the battle message. The army is passed apart from the player because a
  // ghost's renamed pets are only in the separate copy. Slots count from 1, and empty ones get no
  // entry.
  auto side = [&](const PlayerState& p, uint32_t camp, const Army& army, BattlePlayer& out) {
    PlayerInfo* info = out.mutable_info();
    info->set_guid(p.guid);
    info->set_name(p.name);
    info->set_coin(p.coins);
    info->set_health(p.health);
    info->set_wins(p.wins);
    info->set_round(p.round);
    out.set_camp(camp);
    for (uint32_t s = 1; s <= kArmySlots; ++s) {
      if (!army[s]) continue;
      _Pet& pet = (*out.mutable_pets())[s];
      FillPet(*army[s], s, camp, pet);
      // The battle counts at most the cap, so a replay starts from the numbers it uses.
      pet.set_tmpatk(std::min<uint32_t>(pet.tmpatk(), kStatCap));
      pet.set_tmphealth(std::min<uint32_t>(pet.tmphealth(), kStatCap));
    }
  };

  uint32_t battle_index = 0;
  for (size_t k = 0; k < alive.size(); k += 2) {
    Seat& a = seats_[alive[k]];
    // With 7 alive, k = 0, 2 and 4 make pairs and k = 6 has no partner. Its opponent is drawn from
    // places 0 to 5, so it can't meet itself.
    const bool ghost = k + 1 >= alive.size();
    if (ghost && alive.size() < 2) break;
    // The odd one out fights a copy of another player's army.
    Seat& b = ghost ? seats_[alive[rng_() % (alive.size() - 1)]] : seats_[alive[k + 1]];
    // Copies, so that renaming a ghost's guids leaves the owner's army alone. The owner has
    // already fought its own pair by then, so a ghost shows the health and wins after that battle.
    Army enemy_army = b.state.army;
    PlayerState enemy_state = b.state;
    if (ghost) {
      for (auto& pet : enemy_army) {
        if (pet) pet->guid = "ghost_" + pet->guid;
      }
      enemy_state.guid = "ghost_" + enemy_state.guid;
    }
    ++battle_index;
    // Each battle has a seed of its own that takes nothing from rng_. For room 1, round 2, battle
    // 3 the inner input is 1000003 + 202 + 3 = 1000208; the factor 101 keeps the rounds apart, as
    // a round has far fewer battles.
    const uint64_t seed = Mix(options_.seed ^ Mix(id_ * 1000003 + round_ * 101 + battle_index));
    const std::string prefix =
        "s" + std::to_string(id_) + "_" + std::to_string(round_) + "_" + std::to_string(battle_index) + "_";
    BattleRecord record = Battle(*data_, a.state.army, enemy_army, seed, prefix).Run();
    ++summary_.battles;
    summary_.commands += record.command_count();

    BattleCmds cmds;
    for (const auto& [turn, list] : record.turns) {
      RecordCmdList& l = (*cmds.mutable_cmds())[turn];
      for (const auto& c : list) {
        RecordCmd* rc = l.add_cmds();
        rc->set_cmd(c.cmd);
        rc->set_args(c.args);
      }
    }
    BattleInfo info_a;
    side(a.state, 1, a.state.army, *info_a.mutable_player());
    side(enemy_state, 2, enemy_army, *info_a.mutable_enemy());

    // A draw changes nothing. The loss is capped at the health left, so 2 health against a cost of
    // 3 ends at 0 and does not wrap around.
    const auto settle = [&](Seat& seat, bool won, bool lost) {
      if (won) {
        ++seat.state.wins;
        if (!seat.bot && hooks_.battle_won) hooks_.battle_won(seat.info.account);
      }
      if (lost) seat.state.health -= std::min(seat.state.health, wire::DefeatCost(round_));
    };
    const bool a_won = record.winner == BattleWinner::First, b_won = record.winner == BattleWinner::Second;

    // Each side sees itself as the player; the counts shown are those before the battle.
    BattleInfo info_b;
    *info_b.mutable_player() = info_a.enemy();
    *info_b.mutable_enemy() = info_a.player();
    settle(a, a_won, b_won);
    BattleCmds mine = cmds;
    // The result from the receiver's view: 1 for a win, 2 for a defeat, 0 for a draw. The health
    // beside it is the one after settling.
    mine.set_wintype(a_won ? 1 : b_won ? 2 : 0);
    mine.set_health(a.state.health);
    Push(a.battle_messages, Protocol::S2C_CHESS_STARTOFBATTLE, info_a);
    Push(a.battle_messages, Protocol::S2C_CHESS_ENDOFBATTLE, mine);
    BattleCmds theirs = cmds;
    theirs.set_wintype(b_won ? 1 : a_won ? 2 : 0);
    if (!ghost) {
      settle(b, b_won, a_won);
      theirs.set_health(b.state.health);
      Push(b.battle_messages, Protocol::S2C_CHESS_STARTOFBATTLE, info_b);
      Push(b.battle_messages, Protocol::S2C_CHESS_ENDOFBATTLE, theirs);
    } else {
      theirs.set_health(enemy_state.health);  // a ghost's owner is not settled by this battle
    }
    // Written once the outcome and the health are known, as each side sees the battle.
    WriteRecord(battle_index, 1, info_a, mine, record.end);
    WriteRecord(battle_index, 2, info_b, theirs, record.end);
  }
  // Sent only after all battles are settled. The messages stay stored for a player who reconnects
  // during this phase.
  for (auto& seat : seats_) {
    if (seat.in_game) Send(seat, seat.battle_messages);
  }
  // As in StartRound, the timer is set before the check that may end the phase at once.
  timer_ = scheduler_.After(options_.play_end_timeout, [this] {
    timer_ = 0;
    FinishBattle();
  });
  MaybeFinishBattle();
}

// Unlike recruiting, this does not wait for absent players; bots are not waited for either.
void GameRoom::MaybeFinishBattle() {
  if (phase_ != Phase::Battle) return;
  for (const auto& seat : seats_) {
    if (seat.in_game && !seat.bot && seat.connected && !seat.play_end) return;
  }
  FinishBattle();
}

void GameRoom::FinishBattle() {
  if (phase_ != Phase::Battle) return;
  if (timer_) scheduler_.Cancel(timer_);
  timer_ = 0;
  // Players who are out or have won leave first, so the counts below cover only those who would
  // play on.
  for (auto& seat : seats_) {
    if (seat.in_game && (seat.state.out() || seat.state.won())) {
      if (seat.state.won()) summary_.winners.push_back(seat.state.name);
      Leave(seat);
    }
  }
  size_t alive = 0, humans = 0;
  for (const auto& seat : seats_) {
    alive += seat.in_game;
    humans += seat.in_game && !seat.bot;
  }
  const bool had_humans = std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.bot; });
  // A game that began with bots only has no humans at any time, so had_humans keeps the last
  // condition from ending it after one round.
  if (alive <= 1 || round_ >= options_.max_rounds || (had_humans && humans == 0)) {
    EndGame();
    return;
  }
  // Through the scheduler, so a game of bots does not nest one round inside the last.
  timer_ = scheduler_.After(std::chrono::milliseconds(0), [this] {
    timer_ = 0;
    StartRound();
  });
}

void GameRoom::EndGame() {
  for (auto& seat : seats_) {
    if (!seat.in_game) continue;
    if (summary_.winners.empty() || seat.state.wins >= kWinsToWin) {
      // Nobody reached the wins: the last ones standing share the game.
      if (std::find(summary_.winners.begin(), summary_.winners.end(), seat.state.name) == summary_.winners.end()) {
        summary_.winners.push_back(seat.state.name);
      }
    }
    Leave(seat);
  }
  // The phase and the timer are settled before the hook runs, so its owner sees a room that is
  // over with nothing pending.
  phase_ = Phase::Over;
  if (timer_) scheduler_.Cancel(timer_);
  timer_ = 0;
  if (hooks_.finished) hooks_.finished();
}

// The end message goes out while in_game is still set, or Send would drop it.
void GameRoom::Leave(Seat& seat) {
  Outbox out;
  PushEmpty(out, Protocol::S2C_CHESS_END);
  Send(seat, out);
  seat.in_game = false;
  if (!seat.bot && hooks_.left) hooks_.left(seat.info.account);
}

void GameRoom::Attach(const std::string& account) {
  Seat* seat = Find(account);
  if (!seat || !seat->in_game || phase_ == Phase::Over) return;
  seat->connected = true;
  Outbox out;
  PushEmpty(out, Protocol::C2S_NEW_GAME);
  if (phase_ == Phase::Recruit) {
    StartTurn turn;
    const auto left = std::max(std::chrono::milliseconds(0), deadline_ - scheduler_.Now());
    // Rounded up, so 39,001 ms shows as 40 s and the last half second as 1, not 0. A deadline
    // already past gives 0.
    turn.set_remain_time(static_cast<uint64_t>((left.count() + 999) / 1000));
    turn.set_round(round_);
    Push(out, Protocol::S2C_CHESS_STARTTURN, turn);
    AppendState(seat->state, out);
  } else {
    AppendState(seat->state, out);
    // A player who has already reported the replay as finished is not shown it again.
    if (!seat->play_end) out.insert(out.end(), seat->battle_messages.begin(), seat->battle_messages.end());
  }
  Send(*seat, out);
}

void GameRoom::Detach(const std::string& account) {
  Seat* seat = Find(account);
  if (!seat) return;
  seat->connected = false;
  // The missing player may be the last one the battle phase waits for. In recruiting this does
  // nothing: the turn is played by a bot when time runs out.
  MaybeFinishBattle();
}

// Giving up works in both running phases, a play-end report counts only in battle, and everything
// else needs the recruit phase. Requests from unknown players or those who left get no answer.
void GameRoom::Handle(const std::string& account, uint32_t id, std::string_view body) {
  Seat* seat_ptr = Find(account);
  if (!seat_ptr || !seat_ptr->in_game || phase_ == Phase::Over) return;
  Seat& seat = *seat_ptr;
  PlayerState& p = seat.state;

  if (id == Protocol::C2S_CHESS_GIVEUP) {
    Outbox out;
    PushEmpty(out, Protocol::C2S_CHESS_GIVEUP);
    // Answered before in_game is cleared, for the same reason as in Leave.
    Send(seat, out);
    seat.in_game = false;
    if (hooks_.left) hooks_.left(account);
    size_t alive = 0, humans = 0;
    for (const auto& s : seats_) {
      alive += s.in_game;
      humans += s.in_game && !s.bot;
    }
    if (alive <= 1 || humans == 0) {
      EndGame();
    } else {
      // The others may have been waiting only for this player. Each call checks its own phase, so
      // both can be made.
      MaybeFinishRecruit();
      MaybeFinishBattle();
    }
    return;
  }
  if (id == Protocol::C2S_CHESS_PLAY_END) {
    if (phase_ == Phase::Battle) {
      seat.play_end = true;
      MaybeFinishBattle();
    }
    return;  // no answer is expected
  }
  if (phase_ != Phase::Recruit) {
    Refuse(seat, id, ErrorCode::Unknown);
    return;
  }

  ActionResult result;
  bool parsed = true;
  if (id == Protocol::C2S_CHESS_BUY || id == Protocol::C2S_CHESS_FREEZE || id == Protocol::C2S_CHESS_USEGOODS ||
      id == Protocol::C2S_PET_LEVELUP) {
    Shopping r;
    parsed = Parse(body, r);
    if (parsed) {
      result = id == Protocol::C2S_CHESS_BUY        ? recruit_.Buy(p, r)
               : id == Protocol::C2S_CHESS_FREEZE   ? recruit_.Freeze(p, r)
               : id == Protocol::C2S_CHESS_USEGOODS ? recruit_.UseGoods(p, r)
                                                    : recruit_.Merge(p, r);
    }
  } else if (id == Protocol::C2S_CHESS_SELL) {
    PlayerPet r;
    parsed = Parse(body, r);
    if (parsed) result = recruit_.Sell(p, r);
  } else if (id == Protocol::C2S_CHESS_ROLL) {
    result = recruit_.Roll(p);
  } else if (id == Protocol::C2S_CHESS_FORMATION || id == Protocol::C2S_CHESS_ENDTURN) {
    PetsFormation r;
    parsed = Parse(body, r);
    if (parsed) {
      result = id == Protocol::C2S_CHESS_ENDTURN ? recruit_.EndTurn(p, r) : recruit_.Formation(p, r, id);
    }
  } else {
    result.error = ErrorCode::Unknown;
  }
  // A body that does not parse never reaches recruit_, so the player's state is unchanged.
  if (!parsed) result.error = ErrorCode::Unknown;
  if (result.error != ErrorCode::OK) {
    Refuse(seat, id, result.error);
    return;
  }
  // The answer goes out first, so the client gets it before any battle messages that ending the
  // turn sets off.
  Send(seat, result.out);
  if (id == Protocol::C2S_CHESS_ENDTURN) MaybeFinishRecruit();
}

// Writes one camp's view, for example "game1_round2_battle3_camp1.json". Without a record
// directory it does nothing. A failure is only logged and the game goes on; an error creating the
// directory is not checked here, as the write then fails too.
void GameRoom::WriteRecord(uint32_t battle, uint32_t camp, const BattleInfo& info, const BattleCmds& cmds,
                           const std::vector<EndPet>& end) {
  if (!options_.record_dir) return;
  std::error_code ec;
  std::filesystem::create_directories(*options_.record_dir, ec);
  const auto path =
      *options_.record_dir / ("game" + std::to_string(id_) + "_round" + std::to_string(round_) + "_battle" +
                              std::to_string(battle) + "_camp" + std::to_string(camp) + ".json");
  const std::string text = BattleFileText(info, cmds, end);
  if (!text.empty() && WriteNewFile(path, text)) return;
  LogError("cannot write battle record {}", path.string());
}

}  // namespace pawarena::server::game
