/*
 * Plays recorded battles one after the other on the battle page and remembers whether their ends
 * matched. Start fills one shared state, builds the UI and managers that a replay needs and calls
 * PlayNext, which stages a record and opens the page. When the page reports the end, OnReplayEnd
 * compares it with the record and has a timer call PlayNext again, until no record is left.
 */
#include "client/app/replay_boot.h"

#include <memory>

#include "client/app/boot_managers.h"
#include "client/content/ko_loader.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/pages/battle/battle_main.h"
#include "client/pages/page_groups.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_components.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/resources/resources.h"
#include "engine/view/view_asset.h"

namespace app {

namespace {

// `next` is the index of the record to play next, not of the one on the page. `status` goes from 0
// to 1 on a failure and returns to 0 only through Start.
struct ReplayState {
  std::vector<battle::ReplayRecord> records;
  std::size_t next = 0;
  bool quitAtEnd = true;
  int status = 0;
};

ReplayState& State() {
  static ReplayState state;
  return state;
}

// Declared ahead because OnReplayEnd and PlayNext refer to each other.
void PlayNext();

void OnReplayEnd(battle::BattleMain& page) {
  auto& state = State();
  // PlayNext has already moved `next` on: while the first record plays, `next` is 1 and its record
  // is at index 0.
  const auto& record = state.records[state.next - 1];
  const auto lines = battle::CompareReplayEnd(page, record);
  for (const auto& line : lines) engine::Log::Error("replay {}: {}", record.file.string(), line);
  if (!lines.empty()) state.status = 1;
  if (lines.empty()) engine::Log::Info("replay {}: the end matches the record", record.file.string());
  // The delay leaves the settlement on screen for 1.5 seconds, as PlayNext begins by closing it.
  foundation::Timer::Add(ReplayBoot::kSettlementShown, [] {
    PlayNext();
    return false;
  });
}

void PlayNext() {
  auto& state = State();
  auto* manager = ui::UIManager::Instance();
  manager->ClosePage(ui::UIPanleName::battle_settle);
  if (state.next >= state.records.size()) {
    engine::Log::Info("replay: {} records played", state.records.size());
    if (state.quitAtEnd) engine::Engine::Quit();
    return;
  }
  const auto& record = state.records[state.next++];
  engine::Log::Info("replay {}", record.file.string());
  battle::StageReplay(record);
  auto* page = dynamic_cast<battle::BattleMain*>(manager->Find(ui::UIPanleName::battle_main));
  // The cast gives null both for a missing page and for one of another type. No end callback could
  // then move the replay on, so the engine quits even if `quitAtEnd` is off.
  if (!page) {
    engine::Log::Error("replay: no battle page");
    state.status = 1;
    engine::Engine::Quit();
    return;
  }
  page->onReplayEnd = OnReplayEnd;
  // As after the server's end-of-battle message: the settlement follows the replay.
  page->canOpenSettle = true;
  // Opened last, so that the staged record, the callback and the settlement flag are in place
  // before the page starts.
  manager->OpenPage(ui::UIPanleName::battle_main);
}

}  // namespace

// One bad file refuses the whole set, and records keep the order of the paths. `error` must not be
// null, since the empty case writes to it unchecked.
std::optional<std::vector<battle::ReplayRecord>> ReplayBoot::Load(const std::vector<std::string>& paths,
                                                                  std::string* error) {
  std::vector<battle::ReplayRecord> records;
  for (const auto& path : paths) {
    for (const auto& file : battle::ReplayFiles(path)) {
      auto record = battle::LoadReplayRecord(file, error);
      if (!record) return std::nullopt;
      records.push_back(std::move(*record));
    }
  }
  if (records.empty()) {
    *error = "no battle record in " + (paths.empty() ? std::string("nothing") : paths.front());
    return std::nullopt;
  }
  return records;
}

void ReplayBoot::Start(std::vector<battle::ReplayRecord> records, bool quitAtEnd) {
  auto& state = State();
  // Replaces the whole state, so a second Start begins at the first record with status 0.
  state = {std::move(records), 0, quitAtEnd, 0};
  // As the game's scene holds it: built under its own name, which the page manager looks for.
  if (auto root = engine::Resources::Load<engine::ViewAsset>("UI/ui_root")) {
    ui::RegisterUIComponents();
    root->Build(nullptr);
  }
  if (!engine::EventSystem::current()) {
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }
  foundation::Loom::Instance()->Init();
  if (!BootManagers::InitTables()) engine::Log::Warning("replay: config tables missing; hats are not shown");
  session::DataManager::Instance()->Init();
  BootManagers::InitAudio();
  ui::UIManager::Instance()->Init();
  foundation::Timer::Instance()->Init();
  // PlayNext asks the page manager for the battle page at once, so the manager and its pages have
  // to be set up by then.
  pages::ProvideAllPages();
  ui::UIPanleName::Init();
  net::Protocol::InitProtoMsg();
  PlayNext();
}

// Also 1 when the battle page was not found. Read before the last record has ended, it covers only
// the records compared so far.
int ReplayBoot::Status() { return State().status; }

}  // namespace app
