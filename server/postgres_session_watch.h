#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "server/account_store.h"

namespace pawarena::server {

// Listens for the session claims of every server on the database, on a connection and a thread
// of its own. While the database is away it tries again every `reconnect_interval`; claims made
// meanwhile are not heard (the login that made them has already answered).
class PostgresSessionWatch : public StoreWatch {
 public:
  PostgresSessionWatch(std::string url, std::chrono::milliseconds reconnect_interval,
                       std::function<void(const SessionClaim&)> claimed, std::function<void()> back);
  ~PostgresSessionWatch() override;

 private:
  void Run();

  std::string url_;
  std::chrono::milliseconds reconnect_interval_;
  std::function<void(const SessionClaim&)> claimed_;
  std::function<void()> back_;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace pawarena::server
