/*
 * Keeps running totals for the bot and appends them to a file as JSON, one line for each call of
 * Round, Game or End. Those calls raise their counters, a log sink counts error lines as they are
 * logged, and a listener counts disconnect events; Write then joins these with the network traffic
 * and the process's memory. Sink and listener are registered only when a file is named, and the
 * destructor removes both.
 */
#include "client/bot/bot_figures.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "client/foundation/event_system.h"
#include "client/net/network_bridge.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"

namespace bot {

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  // statm counts in pages: 2560 resident pages of 4096 bytes give 2560 * 4 = 10240 kB. If the file
  // cannot be read, `resident` is still 0 and so is the result.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Error lines of the engine log: the main thread's, and the network threads' (a lost
// connection's socket errors, which a drop by the server brings about).
class BotFigures::ErrorCount : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    if (line.level != engine::LogLevel::Error) return;
    ++(std::this_thread::get_id() == main ? count : net);
  }
  // Whichever thread builds the sink counts as the main one, so BotFigures must be constructed
  // there.
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> net{0};
};

BotFigures::BotFigures(const std::filesystem::path& file) {
  if (file.empty()) return;
  out_.open(file, std::ios::app);
  if (!out_) engine::Log::Error("bot: cannot write its figures to {}", file.string());
  errors_ = std::make_shared<ErrorCount>();
  engine::Log::AddSink(errors_);
  foundation::EventSystem::AddListener(net::ZoNetwork::kDisconnectEvent,
                                       foundation::EventDispatcher(this, &BotFigures::OnDisconnect));
}

BotFigures::~BotFigures() {
  // Null means no file was named and nothing was registered.
  if (!errors_) return;
  engine::Log::RemoveSink(errors_);
  foundation::EventSystem::RemoveListener(net::ZoNetwork::kDisconnectEvent,
                                          foundation::EventDispatcher(this, &BotFigures::OnDisconnect));
}

void BotFigures::OnDisconnect(foundation::EventParams) { ++disconnections_; }

void BotFigures::Round(std::uint32_t round) {
  ++rounds_;
  if (round == 1) ++gamesStarted_;
  Write("round", "round", round);
}

void BotFigures::Game(std::uint32_t rounds) {
  ++games_;
  Write("game", "rounds_played", rounds);
}

void BotFigures::End(int status) { Write("end", "status", status); }

void BotFigures::Write(const char* event, const char* key, long long value) {
  // An open file also means that errors_ is set, so the reads below need no null check.
  if (!out_.is_open()) return;
  const auto traffic = net::NetworkBridge::traffic();
  const nlohmann::json line = {{"event", event},
                               {key, value},
                               {"rounds", rounds_},
                               {"games_started", gamesStarted_},
                               {"games", games_},
                               {"frames_sent", traffic.sent},
                               {"frames_received", traffic.received},
                               {"errors", errors_->count.load()},
                               {"net_errors", errors_->net.load()},
                               {"disconnections", disconnections_},
                               {"resident_kb", ResidentKb()}};
  // One whole line at a time, so a reader never sees half of one.
  out_ << line.dump() + "\n" << std::flush;
}

}  // namespace bot
