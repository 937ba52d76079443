/*
 * Carries messages between the game and its connection. An outgoing message is counted, logged,
 * encoded and handed to ZoNetwork; an incoming body is decoded through PBReflector, counted,
 * logged, shown to the observer and then passed to the handlers of its identifier. The handler
 * table and the observer are plain statics without a lock, so they belong to the main thread,
 * while the counters and the log switch are atomics.
 */
#include "client/net/network_bridge.h"

#include <google/protobuf/util/json_util.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"

namespace net {
namespace {

// Each identifier's list is replaced whole on every change, never edited in place: a dispatch
// iterates the list it started with, so handlers that register or unregister while a message is
// dispatched change only the dispatch of later messages.
using HandlerList = std::vector<MsgHandler>;

// Allocated once and never freed, so the table stays usable while other statics are destroyed. An
// entry stays in the map with an empty list once its last handler is unregistered.
std::unordered_map<std::uint32_t, std::shared_ptr<const HandlerList>>& RspCallback() {
  static auto* map = new std::unordered_map<std::uint32_t, std::shared_ptr<const HandlerList>>();
  return *map;
}

std::atomic<bool> receiveLog{true};
std::atomic<std::uint64_t> sentCount{0};
std::atomic<std::uint64_t> receivedCount{0};
NetworkBridge::ReceiveObserver& Observer() {
  static NetworkBridge::ReceiveObserver observer;
  return observer;
}

const engine::ResetOnShutdown resetBridge{"net.NetworkBridge", [] {
                                            RspCallback().clear();
                                            receiveLog.store(true, std::memory_order_relaxed);
                                            Observer() = nullptr;
                                            sentCount = 0;
                                            receivedCount = 0;
                                          }};

void LogSend(std::uint32_t cmd) {
  // Counted before ZoNetwork sees the message, so one dropped for lack of a connection is counted
  // too.
  sentCount.fetch_add(1, std::memory_order_relaxed);
  engine::Log::Info("send cmd   {:06X}", cmd);
}

}  // namespace

void NetworkBridge::Register(std::uint32_t id, const MsgHandler& handler) {
  auto& slot = RspCallback()[id];
  auto list = slot ? std::make_shared<HandlerList>(*slot) : std::make_shared<HandlerList>();
  list->push_back(handler);
  slot = std::move(list);
}

void NetworkBridge::Unregister(std::uint32_t id, const MsgHandler& handler) {
  auto it = RspCallback().find(id);
  if (it == RspCallback().end() || !it->second) return;
  const HandlerList& current = *it->second;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] == handler) {
      auto list = std::make_shared<HandlerList>(current);
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      it->second = std::move(list);
      // The assignment above may free the list that `current` refers to, so the loop must not take
      // another step.
      return;
    }
  }
}

void NetworkBridge::Send(std::uint32_t cmd, const google::protobuf::Message& message) {
  LogSend(cmd);
  ZoNetwork::Instance()->SendMsg(cmd, Encode(message));
}

void NetworkBridge::Send(std::uint32_t cmd) {
  LogSend(cmd);
  ZoNetwork::Instance()->SendMsg(cmd, std::vector<std::uint8_t>());
}

void NetworkBridge::Receive(std::uint32_t cmd, int code, const std::vector<std::uint8_t>& bytes) {
  MessagePtr message = Decode(cmd, bytes);
  // Pings are left out of the count and the log but still reach the observer and the handlers.
  if (cmd != Protocol::C2S_PING) receivedCount.fetch_add(1, std::memory_order_relaxed);
  if (cmd != Protocol::C2S_PING && receiveLog.load(std::memory_order_relaxed)) {
    std::string json;
    if (message) {
      if (!google::protobuf::util::MessageToJsonString(*message, &json).ok()) json.clear();
    }
    engine::Log::Info("Receive {:x} -> {}", cmd, json);
  }
  if (Observer()) Observer()(cmd, message);
  auto it = RspCallback().find(cmd);
  if (it == RspCallback().end() || !it->second) return;
  // Holding the list keeps it alive when a handler replaces or clears the entry, after which `it`
  // may no longer be valid.
  const std::shared_ptr<const HandlerList> snapshot = it->second;
  for (const auto& handler : *snapshot) handler(code, message);
}

void NetworkBridge::SetReceiveObserver(ReceiveObserver observer) { Observer() = std::move(observer); }

NetworkBridge::Traffic NetworkBridge::traffic() {
  return {sentCount.load(std::memory_order_relaxed), receivedCount.load(std::memory_order_relaxed)};
}

std::vector<std::uint8_t> NetworkBridge::Encode(const google::protobuf::Message& message) {
  std::vector<std::uint8_t> bytes(message.ByteSizeLong());
  // ByteSizeLong has cached the sizes this call relies on, so the message must not change in
  // between.
  if (!bytes.empty()) message.SerializeWithCachedSizesToArray(bytes.data());
  return bytes;
}

MessagePtr NetworkBridge::Decode(std::uint32_t cmd, const std::vector<std::uint8_t>& bytes) {
  return PBReflector::MakeInstance(cmd, bytes);
}

void NetworkBridge::SetReceiveLog(bool on) { receiveLog.store(on, std::memory_order_relaxed); }

std::size_t NetworkBridge::HandlerCount(std::uint32_t id) {
  auto it = RspCallback().find(id);
  // Zero for an identifier never registered as well as for one whose list was emptied.
  return it == RspCallback().end() || !it->second ? 0 : it->second->size();
}

void NetworkBridge::Clear() { RspCallback().clear(); }

}  // namespace net
