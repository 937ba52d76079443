/*
 * Runs a short sequence of rounds, errors and a disconnect through BotFigures and reads the file
 * back to check the totals on chosen lines. The figures live in an inner scope, so their
 * destructor has run before the last event is dispatched and the file is read. Lines parses each
 * line separately, which makes a broken line throw and fail the test.
 */
#include "client/bot/bot_figures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <thread>

#include "client/foundation/event_system.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"

namespace bot {
namespace {

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(BotFiguresTest, EachLineHoldsTheTotalsSoFar) {
  const auto file =
      std::filesystem::temp_directory_path() / ("pawarena-figures-" + std::to_string(std::random_device{}()) + ".jsonl");
  {
    BotFigures figures(file);
    figures.Round(1);
    engine::Log::Error("a fault the fleet must count");
    // Joined at once, so this error is already counted when the next Round writes its line.
    std::thread([] { engine::Log::Error("a socket error on the network thread"); }).join();
    foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);
    figures.Round(2);
    figures.Game(2);
    figures.Round(1);
    figures.End(0);
  }
  foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);  // after it is gone: not heard
  const auto lines = Lines(file);
  std::filesystem::remove(file);
  // Three rounds, one game and one end; the errors and the disconnect add no line of their own.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["event"], "round");
  EXPECT_EQ(lines[0]["round"], 1);
  EXPECT_EQ(lines[0]["errors"], 0);
  EXPECT_EQ(lines[1]["errors"], 1);
  EXPECT_EQ(lines[1]["net_errors"], 1);
  EXPECT_EQ(lines[1]["disconnections"], 1);
  EXPECT_EQ(lines[2]["event"], "game");
  EXPECT_EQ(lines[2]["games"], 1);
  const auto& last = lines[4];
  EXPECT_EQ(last["event"], "end");
  EXPECT_EQ(last["status"], 0);
  EXPECT_EQ(last["rounds"], 3);
  EXPECT_EQ(last["games_started"], 2) << "a game starts with its round 1";
  EXPECT_EQ(last["games"], 1);
  EXPECT_GT(last["resident_kb"].get<long>(), 0);
  for (const char* key : {"frames_sent", "frames_received"}) EXPECT_TRUE(last.contains(key)) << key;
}

}  // namespace
}  // namespace bot
