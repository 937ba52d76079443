// The battle page replaying a record: the cost of one frame, and how much faster than real time
// a record plays headless on fixed steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/pages/battle/battle_main.h"
#include "client/pages/page_groups.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_components.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "engine/view/view_asset.h"

namespace {

// Plays a staged fifty-turn battle record on the battle page without real-time waiting. Boot
// brings up the engine, interface and session data; Start then writes the record into the shared
// player data and opens the page over it. RunFrame advances the game by the fixed step until
// Playing turns false. One benchmark times single frames and restarts the record whenever it ends,
// the other times whole records.
constexpr int kTurns = 50;
constexpr float kStep = 1.0f / 60;

_Pet Pet(const std::string& guid, std::uint32_t camp, std::uint32_t slot) {
  _Pet p;
  p.set_guid(guid);
  // Ids do not overlap between camps: slots 1 to 5 give 1007 to 1011 for camp 1 and 1012 to 1016
  // for camp 2.
  p.set_id(1001 + slot + camp * 5);
  p.set_name(guid);
  p.set_tmpatk(10);
  p.set_tmphealth(50);
  p.set_level(1 + slot % 3);
  p.set_experience(slot % 2);
  p.set_skill(slot == 3 ? 2005 : 0);
  p.set_slot(slot);
  p.set_camp(camp);
  return p;
}

// Ten pets, fifty turns: each turn two skills with effects on several pets, the front pets'
// attack and both hurts, a shield on the last turns.
void StageRecord() {
  // Requires playerData to exist, which Boot sees to.
  auto& data = *session::DataManager::Instance()->playerData;
  data.armyPet.clear();
  data.enemyPet.clear();
  for (std::uint32_t s = 1; s <= 5; ++s) {
    // The commands below name pets by these guids, a1 to a5 and b1 to b5, so a change here must be
    // made in their JSON too.
    data.armyPet[s] = Pet(fmt::format("a{}", s), 1, s);
    data.enemyPet[s] = Pet(fmt::format("b{}", s), 2, s);
  }
  data.camp = 1;
  BattleCmds cmds;
  auto add = [](RecordCmdList& list, const char* name, std::string args) {
    auto* c = list.add_cmds();
    c->set_cmd(name);
    c->set_args(std::move(args));
  };
  for (int t = 1; t <= kTurns; ++t) {
    // Turns are keyed from 1. Indexing the map creates the turn's empty list, which the calls to
    // add then fill in playing order.
    auto& list = (*cmds.mutable_cmds())[static_cast<std::uint32_t>(t)];
    add(list, "skill", R"({"from":"a2","targets":["a1","a3","a4"],"effs":[[4,1],[5,1]]})");
    add(list, "skill", R"({"from":"b2","targets":["b1","b5"],"effs":[[12,9005,1],[13,1]]})");
    add(list, "attack", R"({"from":"a1","to":"b1"})");
    add(list, "hurt", R"({"to":"b1","num":-1})");
    add(list, "hurt", R"({"to":"a1","num":-1})");
    // Turns 10, 20, 30, 40 and 50 get a sixth command, making 255 in the whole record.
    if (t % 10 == 0) add(list, "shield", R"({"from":"a3","to":"a3","times":2})");
  }
  data.battleCmds = cmds;
}

void Boot() {
  // Drops whatever an earlier benchmark left in the engine, so both start from the same state.
  engine::Engine::Shutdown();
  // With no sinks left, log output does not weigh on the frame times.
  engine::Log::ClearSinks();
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  ui::RegisterUIComponents();
  ui::UIServices::Get().instantiate = [](const std::string& path, engine::GameObject* parent) {
    return content::KoLoader::Instance()->Instantiate(path, parent);
  };
  if (auto root = engine::Resources::Load<engine::ViewAsset>("UI/ui_root")) root->Build(nullptr);
  ui::UIManager::Instance()->Init();
  session::DataManager::Instance();
  // The session manager may survive an earlier Boot, so existing player data is kept; StageRecord
  // overwrites the parts it uses.
  if (!session::DataManager::Instance()->playerData) {
    session::DataManager::Instance()->playerData = std::make_unique<session::PlayerData>();
  }
  net::Protocol::InitProtoMsg();
  foundation::Timer::Instance()->Init();
  pages::ProvideAllPages();
  ui::UIPanleName::Init();
}

battle::BattleMain* Start() {
  StageRecord();
  auto* manager = ui::UIManager::Instance();
  manager->ClosePage(ui::UIPanleName::battle_settle);
  auto* page = manager->OpenPage<battle::BattleMain>(ui::UIPanleName::battle_main);
  // Set on the opened page before any frame runs, so the end of the record should not bring the
  // settle page into the measurement.
  page->canOpenSettle = false;
  return page;
}

// Both conditions must clear: the page may stop updating while entities are still listed, and
// those frames count as well.
bool Playing(const battle::BattleMain& page) { return page.isUpdate || !page.entityList.empty(); }

void BM_ReplayFrame(benchmark::State& state) {
  engine::Time::SetFixedStep(kStep);
  Boot();
  auto* page = Start();
  std::int64_t frames = 0, replays = 0;
  for (auto _ : state) {
    // Restarting happens with the timer paused, so staging and opening the page stay out of the
    // time per frame.
    if (!Playing(*page)) {
      state.PauseTiming();
      page = Start();
      ++replays;
      state.ResumeTiming();
    }
    engine::Engine::RunFrame();
    ++frames;
  }
  // The replay figure counts restarts, so a run that ends within its first record shows 0.
  state.SetLabel(fmt::format("{} turns, 10 pets; {} frames over {} replays; time column = microseconds per frame",
                             kTurns, frames, replays));
  engine::Engine::Shutdown();
}
BENCHMARK(BM_ReplayFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplaySpeed(benchmark::State& state) {
  engine::Time::SetFixedStep(kStep);
  Boot();
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    auto* page = Start();
    const float begin = engine::Time::time();
    // The clock starts after Start, so times_real_time covers the frames alone, while the
    // benchmark's own time column includes opening the page.
    const auto start = std::chrono::steady_clock::now();
    while (Playing(*page)) engine::Engine::RunFrame();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gameSeconds += engine::Time::time() - begin;
  }
  state.counters["game_s_per_replay"] = gameSeconds / static_cast<double>(state.iterations());
  // For example, 120 game seconds played in 0.5 wall seconds give 240.
  state.counters["times_real_time"] = gameSeconds / wallSeconds;
  state.SetLabel(
      fmt::format("{} turns, 10 pets, fixed steps of 1/60 s; time column = milliseconds per replay", kTurns));
  engine::Engine::Shutdown();
}
BENCHMARK(BM_ReplaySpeed)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
