/*
 * Tests the bridge by feeding encoded bodies straight into Receive, with no connection open, and
 * checking which handlers ran, in what order and with which message. Recorder handlers append to
 * the fixture's two vectors, and a memory sink captures the log lines that several tests compare.
 * One test queues its messages through Loom instead, to check how an exception from a handler
 * reaches the drain.
 */
#include "client/net/network_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/foundation/loom.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "wire/Player.pb.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encoded(const google::protobuf::Message& message) { return NetworkBridge::Encode(message); }

// Records every call with the object it was made on, like a page's handler method would.
struct Recorder {
  std::string name;
  // Both vectors belong to the fixture, so all recorders of a test write into one sequence and the
  // order between them can be compared.
  std::vector<std::string>* calls;
  std::vector<MessagePtr>* seen;
  void OnMessage(int code, const MessagePtr& message) {
    calls->push_back(name + ":" + std::to_string(code));
    seen->push_back(message);
  }
  // A fresh but equal delegate on each call, so a test can unregister without keeping the one it
  // registered. It is bound to `this`, so the recorder must stay where it is while registered.
  MsgHandler handler() { return MsgHandler(this, &Recorder::OnMessage); }
};

class NetworkBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test; repeats do no harm because PBReflector keeps the first registration
    // of an identifier.
    Protocol::InitProtoMsg();
    engine::Log::AddSink(sink);
  }
  void TearDown() override {
    engine::Log::RemoveSink(sink);
  }
  Recorder Make(std::string name) { return Recorder{std::move(name), &calls, &seen}; }

  std::shared_ptr<engine::MemoryLogSink> sink = std::make_shared<engine::MemoryLogSink>();
  std::vector<std::string> calls;
  std::vector<MessagePtr> seen;
};

TEST_F(NetworkBridgeTest, HandlersRunInRegistrationOrderWithOneMessageObject) {
  Recorder session = Make("session"), page = Make("page"), other = Make("other");
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, session.handler());
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, page.handler());
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, session.handler());  // twice: called twice
  NetworkBridge::Register(Protocol::S2C_SHOP_UPDATE, other.handler());

  PlayerInfo info;
  info.set_coin(10);
  NetworkBridge::Receive(Protocol::S2C_PLAYER_INFO, 3, Encoded(info));

  EXPECT_EQ(calls, (std::vector<std::string>{"session:3", "page:3", "session:3"}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_EQ(dynamic_cast<const PlayerInfo&>(*seen[0]).coin(), 10u);

  // Unregister removes the first equal entry only; a handler of another object stays.
  calls.clear();
  NetworkBridge::Unregister(Protocol::S2C_PLAYER_INFO, session.handler());
  NetworkBridge::Unregister(Protocol::S2C_PLAYER_INFO, other.handler());
  NetworkBridge::Unregister(Protocol::S2C_ENTER_GAME, session.handler());  // no list: nothing happens
  // Of session, page, session only the first entry has gone. `other` uses the same method on a
  // different object, so it matched nothing.
  NetworkBridge::Receive(Protocol::S2C_PLAYER_INFO, 0, {});
  EXPECT_EQ(calls, (std::vector<std::string>{"page:0", "session:0"}));
}

TEST_F(NetworkBridgeTest, BodiesDecodeAsTheirRegisteredType) {
  struct Case {
    std::uint32_t cmd;
    Bytes body;
    const char* type;  // nullptr: the handlers get no message
  };
  Skins skins;
  skins.add_hats(7);
  PlayerPets pets;
  pets.set_guid("enemy");
  // A body that fails to parse would still yield a message, so nullptr here shows that the
  // identifier has no registered type; the malformed bytes of S2C_ENTER_CHESS and C2S_CHESS_GIVEUP
  // are never parsed.
  const std::vector<Case> cases = {
      {Protocol::S2C_SKINS, Encoded(skins), "Skins"},   {Protocol::S2C_OPPONENT_PET, Encoded(pets), "PlayerPets"},
      {Protocol::C2S_NEW_GAME, Encoded(pets), nullptr}, {Protocol::S2C_ENTER_CHESS, {0xff, 0xff, 0xff}, nullptr},
      {Protocol::S2C_CHESS_END, {}, nullptr},           {Protocol::C2S_CHESS_ROLL, Encoded(skins), nullptr},
      {Protocol::C2S_CHESS_GIVEUP, {0x08}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    MessagePtr got;
    bool called = false;
    // The handler stays registered after this turn with references to its locals, so each case
    // needs an identifier of its own.
    NetworkBridge::Register(c.cmd, MsgHandler([&](int code, const MessagePtr& message) {
                              called = true;
                              EXPECT_EQ(code, 0);
                              got = message;
                            }));
    NetworkBridge::Receive(c.cmd, 0, c.body);
    ASSERT_TRUE(called);
    if (c.type) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->GetDescriptor()->name(), c.type);
    } else {
      EXPECT_EQ(got, nullptr);
    }
  }
  const MessagePtr decoded = NetworkBridge::Decode(Protocol::S2C_SKINS, Encoded(skins));
  auto* decodedSkins = dynamic_cast<Skins*>(decoded.get());
  ASSERT_NE(decodedSkins, nullptr);
  EXPECT_EQ(decodedSkins->hats(0), 7u);
}

TEST_F(NetworkBridgeTest, ReceiveLogLineInLowerCaseHexWithJsonButNeverForPing) {
  ShopAll shop;
  (*shop.mutable_pets())[1].set_id(1201);
  NetworkBridge::Receive(Protocol::S2C_SHOP_UPDATE, 0, Encoded(shop));
  NetworkBridge::Receive(Protocol::S2C_CHESS_END, 0, {});
  NetworkBridge::Receive(Protocol::C2S_PING, 0, {});

  std::vector<std::string> lines;
  for (const auto& line : sink->Lines()) lines.push_back(line.text);
  // Map keys become JSON strings, hence "1" for key 1. S2C_CHESS_END has no body type, so nothing
  // follows its arrow, and the ping leaves no line.
  EXPECT_EQ(lines, (std::vector<std::string>{R"(Receive 1104 -> {"pets":{"1":{"id":1201}}})", "Receive 1225 -> "}));

  sink->Clear();
  NetworkBridge::SetReceiveLog(false);
  NetworkBridge::Receive(Protocol::S2C_SHOP_UPDATE, 0, Encoded(shop));
  // The switch is a static of the bridge, not part of the fixture, so it is turned back on here.
  NetworkBridge::SetReceiveLog(true);
  EXPECT_FALSE(sink->Contains("Receive"));
}

TEST_F(NetworkBridgeTest, ChangesMadeDuringADispatchApplyFromTheNextMessage) {
  Recorder late = Make("late");
  Recorder second = Make("second");
  MsgHandler first([&](int, const MessagePtr&) {
    calls.push_back("first");
    NetworkBridge::Register(Protocol::S2C_CHESS_END, late.handler());
    NetworkBridge::Unregister(Protocol::S2C_CHESS_END, second.handler());
  });
  NetworkBridge::Register(Protocol::S2C_CHESS_END, first);
  NetworkBridge::Register(Protocol::S2C_CHESS_END, second.handler());

  // The table goes from first, second to first, second, late and then to first, late, while this
  // dispatch keeps walking first, second.
  NetworkBridge::Receive(Protocol::S2C_CHESS_END, 0, {});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second:0"}));

  calls.clear();
  // Without this, `first` would run again and register `late` a second time.
  NetworkBridge::Unregister(Protocol::S2C_CHESS_END, first);
  NetworkBridge::Receive(Protocol::S2C_CHESS_END, 0, {});
  EXPECT_EQ(calls, (std::vector<std::string>{"late:0"}));
}

TEST_F(NetworkBridgeTest, AThrowingHandlerEndsThatDispatchAndTheLoomDrainLogsIt) {
  Recorder before = Make("before"), after = Make("after");
  NetworkBridge::Register(Protocol::S2C_CHESS_END, before.handler());
  NetworkBridge::Register(Protocol::S2C_CHESS_END,
                          MsgHandler([](int, const MessagePtr&) { throw std::runtime_error("page broke"); }));
  NetworkBridge::Register(Protocol::S2C_CHESS_END, after.handler());

  foundation::Loom::In([] { NetworkBridge::Receive(Protocol::S2C_CHESS_END, 0, {}); });
  foundation::Loom::In([] { NetworkBridge::Receive(Protocol::S2C_CHESS_END, 1, {}); });
  foundation::Loom::Drain();
  // The exception skips `after` and ends this drain as well, so the second queued message waits
  // for the next one.
  EXPECT_EQ(calls, (std::vector<std::string>{"before:0"}));
  EXPECT_TRUE(sink->Contains("page broke"));

  foundation::Loom::Drain();  // the next frame is still delivered
  EXPECT_EQ(calls, (std::vector<std::string>{"before:0", "before:1"}));
}

TEST_F(NetworkBridgeTest, SendLogsTheIdentifierInSixUpperCaseHexDigitsAndDropsWhenNotConnected) {
  Shopping buy;
  buy.set_slot(2);
  // Logged as 001305, the identifier 0x1305 padded to six digits. The line is written before
  // ZoNetwork is asked, so it appears even for a message that is dropped.
  NetworkBridge::Send(Protocol::C2S_CHESS_BUY, buy);
  NetworkBridge::Send(Protocol::C2S_CHESS_GIVEUP);

  std::vector<std::string> lines;
  for (const auto& line : sink->Lines()) lines.push_back(line.text);
  // Nothing is connected: no frame is built, so no console line follows.
  EXPECT_EQ(lines, (std::vector<std::string>{"send cmd   001305", "send cmd   001321"}));
}

TEST_F(NetworkBridgeTest, EncodeWritesOnlyFieldsAwayFromTheirDefault) {
  Login login;
  login.set_account("tapuser");
  login.set_channel("tap");
  // 0x0a is field 1 with wire type 2, followed by length 7; 0x2a is 5 * 8 + 2, field 5 with the
  // same wire type and length 3. Unset fields leave no bytes.
  EXPECT_EQ(Encoded(login), (Bytes{0x0a, 7, 't', 'a', 'p', 'u', 's', 'e', 'r', 0x2a, 3, 't', 'a', 'p'}));
  EXPECT_TRUE(Encoded(MatchCancel()).empty());
}

}  // namespace
}  // namespace net
