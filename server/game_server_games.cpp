#include "server/game_server.h"

#include <variant>

#include "server/server_log.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

// The game server's cosmetics requests and the start of its games.
namespace pawarena::server {

using wire::Protocol;

void GameServer::Cosmetics(Player& player, uint16_t id, std::string_view body) {
  const game::Cosmetic* offer = nullptr;
  uint32_t wear = 0;
  bool readable = false;
  if (id == Protocol::C2S_EXCHANGE) {
    ::Exchange request;
    if (request.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
      for (const auto& cosmetic : data_->cosmetics) {
        if (cosmetic.id == request.id() && (cosmetic.type == 1 || cosmetic.type == 2)) offer = &cosmetic;
      }
    }
    readable = offer != nullptr;
  } else {
    ::SkinChange request;
    readable = request.ParseFromArray(body.data(), static_cast<int>(body.size()));
    wear = request.id();
  }
  if (!readable) {
    player.connection->SendRaw(id, static_cast<uint16_t>(ErrorCode::Unknown), {});
    return;
  }
  struct Done {
    ErrorCode result = ErrorCode::OK;
    std::optional<Account> fresh;
    std::string error;
  };
  const std::shared_ptr<Connection> c = player.connection;
  held_.Hold(*c);  // later frames wait for the answer
  OnStore(
      [this, id, offer, wear, account = player.account] {
        Done done;
        try {
          if (offer) {
            switch (accounts_->Buy(account.id, offer->type, offer->id, static_cast<uint32_t>(std::max(0, offer->cost)))) {
              case AccountStore::Purchase::Bought:
                break;
              case AccountStore::Purchase::AlreadyOwned:
                done.result = ErrorCode::Unknown;
                break;
              case AccountStore::Purchase::NotEnoughPoints:
                done.result = ErrorCode::NotEnoughMoney;
                break;
            }
          } else if (!accounts_->Wear(account.id, id == Protocol::C2S_CHANGE_BG ? 1 : 2, wear)) {
            done.result = ErrorCode::Unknown;
          }
          if (done.result == ErrorCode::OK) done.fresh = accounts_->Reload(account);
        } catch (const AccountStoreError& e) {
          done.result = ErrorCode::SysError;
          done.error = e.what();
        }
        return done;
      },
      [this, id, weak = std::weak_ptr(c)](Done done) {
        auto c = weak.lock();
        if (!c) return;
        Player* player = PlayerOf(*c);
        if (!player) {
          ServeHeld(c);  // replaced meanwhile: what it sent next is refused as before a login
          return;
        }
        if (!done.error.empty()) {
          ++counters_.store_errors;
          LogError("cosmetics of {} not saved: {}", player->account.name, done.error);
        }
        if (done.fresh) player->account = std::move(*done.fresh);
        // The pages redraw from the skins when the answer arrives, so the skins go first.
        if (done.result == ErrorCode::OK) SendSkins(*player);
        c->SendRaw(id, static_cast<uint16_t>(done.result), {});
        ServeHeld(c);
      });
}

void GameServer::StartGame(uint32_t type, std::vector<std::string> accounts) {
  const uint64_t id = ++next_room_;
  std::vector<game::SeatInfo> seats;
  for (const auto& account : accounts) seats.push_back({account, players_[account].nickname});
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
    OnStore(
        [this, id = it->second.account.id]() -> std::variant<uint32_t, std::string> {
          try {
            return accounts_->AddPoints(id, options_.points_per_win);
          } catch (const AccountStoreError& e) {
            return std::string(e.what());
          }
        },
        [this, account](std::variant<uint32_t, std::string> points) {
          if (auto* error = std::get_if<std::string>(&points)) {
            ++counters_.store_errors;
            LogError("points of {} not saved: {}", account, *error);
            return;
          }
          auto it = players_.find(account);
          if (it == players_.end()) return;
          it->second.account.points = std::get<uint32_t>(points);
          SendSkins(it->second);
        });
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
