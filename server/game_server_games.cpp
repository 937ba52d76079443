#include "server/game_server.h"

#include "server/server_log.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

// The game server's cosmetics requests and the start of its games.
namespace pawarena::server {

using wire::Protocol;

void GameServer::Cosmetics(Player& player, uint16_t id, std::string_view body) {
  Connection& c = *player.connection;
  ErrorCode result = ErrorCode::OK;
  try {
    if (id == Protocol::C2S_EXCHANGE) {
      ::Exchange request;
      const game::Cosmetic* offer = nullptr;
      if (request.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        for (const auto& cosmetic : data_->cosmetics) {
          if (cosmetic.id == request.id() && (cosmetic.type == 1 || cosmetic.type == 2)) offer = &cosmetic;
        }
      }
      if (!offer) {
        result = ErrorCode::Unknown;
      } else {
        switch (accounts_->Buy(player.account.id, offer->type, offer->id,
                               static_cast<uint32_t>(std::max(0, offer->cost)))) {
          case AccountStore::Purchase::Bought:
            break;
          case AccountStore::Purchase::AlreadyOwned:
            result = ErrorCode::Unknown;
            break;
          case AccountStore::Purchase::NotEnoughPoints:
            result = ErrorCode::NotEnoughMoney;
            break;
        }
      }
    } else {
      ::SkinChange request;
      const int kind = id == Protocol::C2S_CHANGE_BG ? 1 : 2;
      if (!request.ParseFromArray(body.data(), static_cast<int>(body.size())) ||
          !accounts_->Wear(player.account.id, kind, request.id())) {
        result = ErrorCode::Unknown;
      }
    }
    if (result == ErrorCode::OK) {
      if (auto fresh = accounts_->Reload(player.account)) player.account = *fresh;
    }
  } catch (const AccountStoreError& e) {
    ++counters_.store_errors;
    LogError("cosmetics of {} not saved: {}", player.account.name, e.what());
    result = ErrorCode::SysError;
  }
  // The pages redraw from the skins when the answer arrives, so the skins go first.
  if (result == ErrorCode::OK) SendSkins(player);
  c.SendRaw(id, static_cast<uint16_t>(result), {});
}

void GameServer::StartGame(uint32_t type, std::vector<std::string> accounts) {
  const uint64_t id = ++next_room_;
  std::vector<game::SeatInfo> seats;
  for (const auto& account : accounts) seats.push_back({account, account});
  for (uint32_t n = 1; seats.size() < options_.max_players; ++n) seats.push_back({"", "机器人" + std::to_string(n)});

  MatchUpdate done;
  done.set_count(static_cast<uint32_t>(seats.size()));
  done.set_max(options_.max_players);
  done.set_status(2);
  ++counters_.games_started;
  for (const auto& account : accounts) {
    Player& p = players_[account];
    if (p.match_type != 0) {
      ++counters_.match_waits;
      counters_.match_wait_ms += static_cast<uint64_t>((scheduler_->Now() - p.match_since).count());
    }
    p.match_type = 0;
    p.room = id;
    if (p.connection) {
      p.connection->Send(Protocol::S2C_MATCH_UPDATE, 0, &done);
      p.connection->SendRaw(Protocol::S2C_ENTER_CHESS, 0, {});
    }
  }
  LogInfo("game {} starts (type {}): {} players, {} bots", id, type, accounts.size(), seats.size() - accounts.size());

  game::GameRoom::Hooks hooks;
  hooks.deliver = [this](const std::string& account, const game::Outbox& out) {
    auto it = players_.find(account);
    if (it == players_.end() || !it->second.connection) return;
    for (const auto& m : out) {
      it->second.connection->Send(static_cast<uint16_t>(m.id), static_cast<uint16_t>(m.code), m.body.get());
    }
  };
  hooks.battle_won = [this](const std::string& account) {
    auto it = players_.find(account);
    if (it == players_.end()) return;
    try {
      it->second.account.points = accounts_->AddPoints(it->second.account.id, options_.points_per_win);
    } catch (const AccountStoreError& e) {
      ++counters_.store_errors;
      LogError("points of {} not saved: {}", account, e.what());
      return;
    }
    SendSkins(it->second);
  };
  hooks.left = [this, id](const std::string& account) {
    auto it = players_.find(account);
    if (it != players_.end() && it->second.room == id) it->second.room = 0;
    asio::post(io_, [this, account] { ForgetIfGone(account); });
  };
  hooks.finished = [this, id] {
    LogInfo("game {} is over", id);
    ++counters_.games_finished;
    // Not from inside the room's own call.
    asio::post(io_, [this, id] {
      rooms_.erase(id);
      std::vector<std::string> gone;
      for (auto& [account, player] : players_) {
        if (player.room != id) continue;
        player.room = 0;
        gone.push_back(account);
      }
      for (const auto& account : gone) ForgetIfGone(account);
    });
  };
  game::RoomOptions room_options = options_.room;
  room_options.seed = options_.room.seed + id;
  auto room = std::make_unique<game::GameRoom>(id, data_, *scheduler_, room_options, std::move(seats), hooks);
  auto* started = room.get();
  rooms_[id] = std::move(room);
  started->Start();
}

}  // namespace pawarena::server
