// The recruit page: a frame while a pet is dragged over the army row, and one shop update.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/pages/page_groups.h"
#include "client/pages/recruit/game_battle.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_components.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_view_loader.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/driver/script_driver.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"

namespace {

// Drives the recruit page with no server: messages are encoded and handed to
// NetworkBridge::Receive as if they had arrived. OpenPage tears down the engine, sets up services,
// session handlers and pages in that order, feeds in one round's state and runs three frames
// before it looks the page up. One benchmark then times a pointer move and a frame per iteration,
// the other a shop message. The pets share the same stats and differ in guid, name, id and slot.
_Pet MakePet(const std::string& guid, std::uint32_t id, std::uint32_t slot) {
  _Pet pet;
  pet.set_guid(guid);
  pet.set_id(id);
  pet.set_name("pet" + guid);
  pet.set_atk(3);
  pet.set_health(4);
  pet.set_tmpatk(3);
  pet.set_tmphealth(4);
  pet.set_level(2);
  pet.set_experience(1);
  pet.set_skill(2003);
  pet.set_slot(slot);
  return pet;
}

// `round` changes the guids and names but not ids or slots: round 1 gives pets "s11" to "s15" and
// goods "g11" and "g12", round 2 starts at "s21".
ShopAll FullShop(int round) {
  ShopAll all;
  for (std::uint32_t k = 1; k <= 5; ++k)
    (*all.mutable_pets())[k] = MakePet("s" + std::to_string(round * 10 + k), 1000 + k, k);
  for (std::uint32_t k = 1; k <= 2; ++k)
    (*all.mutable_goods())[k] = MakePet("g" + std::to_string(round * 10 + k), 2000 + k, k);
  return all;
}

template <typename M>
void Receive(std::uint32_t id, const M& message) {
  // Encoding first means the receiving side decodes the message as it would one from the socket.
  net::NetworkBridge::Receive(id, 0, net::NetworkBridge::Encode(message));
}

// The page shown with a full army, shop and goods, as in the middle of a round.
recruit::GameBattle* OpenPage() {
  // The benchmark library may call a benchmark function several times to settle its iteration
  // count, so what an earlier call left is torn down first.
  engine::Engine::Shutdown();
  engine::Time::SetFixedStep(1.0f / 60);
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  auto& services = ui::UIServices::Get();
  services.instantiate = [](const std::string& path, engine::GameObject* parent) {
    return content::KoLoader::Instance()->Instantiate(path, parent);
  };
  services.playEffect = [](const std::string&) {};
  ui::RegisterUIComponents();
  ui::InstantiateView("UI/ui_root", nullptr);
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  ui::UIManager::Instance()->Init();
  config::TableManager::Instance()->Init();
  // The session's handlers first, as at boot.
  auto* data = session::DataManager::Instance();
  // A new object, so coins, army and shop of an earlier call do not carry over.
  data->playerData = std::make_unique<session::PlayerData>();
  data->InitEvent();
  net::Protocol::InitProtoMsg();
  foundation::Timer::Instance();
  pages::ProvideAllPages();
  ui::UIPanleName::Init();

  StartTurn turn;
  turn.set_remain_time(600);
  turn.set_round(3);
  Receive(net::Protocol::S2C_CHESS_STARTTURN, turn);
  PlayerInfo info;
  info.set_guid("me");
  info.set_coin(10);
  info.set_round(3);
  Receive(net::Protocol::S2C_PLAYER_INFO, info);
  PlayerPets army;
  for (std::uint32_t k = 1; k <= 5; ++k) (*army.mutable_pets())[k] = MakePet("a" + std::to_string(k), 1000 + k, k);
  Receive(net::Protocol::S2C_PLAYER_PETS, army);
  Receive(net::Protocol::S2C_SHOP_UPDATE, FullShop(0));
  for (int i = 0; i < 3; ++i) engine::Engine::RunFrame();
  // Null if the page is not found or is of another type; both callers check for it.
  return dynamic_cast<recruit::GameBattle*>(ui::UIManager::Instance()->Find(ui::UIPanleName::game_battle));
}

void BM_DragOverArmyRow(benchmark::State& state) {
  auto* page = OpenPage();
  // The drag starts on shop item 1, so that slot must hold a pet.
  if (!page || !page->shop.At(1)) {
    state.SkipWithError("no recruit page");
    return;
  }
  auto at = [&](int k) {
    return engine::ScriptDriver::ScreenCentre(page->block_army->Find("item" + std::to_string(k)));
  };
  const auto from = engine::ScriptDriver::ScreenCentre(page->block_shop->Find("item1"));
  // The press gets a frame of its own and the move to army item 1 another, so the drag is under
  // way before timing starts.
  engine::Input::PointerMove(from);
  engine::Input::PointerDown(from);
  engine::Engine::RunFrame();
  engine::Input::PointerMove(at(1));
  engine::Engine::RunFrame();
  int step = 0;
  for (auto _ : state) {
    // Across the row and back, a few units a frame, entering and leaving placeholders.
    const int k = 1 + (step / 8) % 5;
    const auto p = at(k);
    // The offset from the item's centre goes from -48 to +36 in steps of 12.
    engine::Input::PointerMove({p.x + static_cast<float>(step % 8) * 12 - 48, p.y});
    engine::Engine::RunFrame();
    ++step;
  }
  // If the selection was lost, the timed frames were not drag frames and the figure is void.
  if (page->shop.selected != 1) state.SkipWithError("the drag did not hold");
  state.SetLabel("time column = microseconds per frame");
  engine::Input::PointerUp(at(1));
  engine::Engine::RunFrame();
  engine::Engine::Shutdown();
}
BENCHMARK(BM_DragOverArmyRow)->Unit(benchmark::kMicrosecond);

void BM_ShopUpdateRefresh(benchmark::State& state) {
  auto* page = OpenPage();
  if (!page) {
    state.SkipWithError("no recruit page");
    return;
  }
  // Encoded outside the loop, so an iteration times the receiving side alone.
  const auto a = net::NetworkBridge::Encode(FullShop(1));
  const auto b = net::NetworkBridge::Encode(FullShop(2));
  bool flip = false;
  for (auto _ : state) {
    // Alternates two shops so each message brings guids other than those shown. The first is round
    // 2, which also differs from OpenPage's round 0.
    net::NetworkBridge::Receive(net::Protocol::S2C_SHOP_UPDATE, 0, flip ? a : b);
    flip = !flip;
  }
  state.SetLabel("decode, session and page refresh; time column = microseconds per message");
  engine::Engine::Shutdown();
}
BENCHMARK(BM_ShopUpdateRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
