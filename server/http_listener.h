#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace pawarena::server {

class ContentRoot;

// Fault injection that the admin endpoints reach. Each returns false when the account
// has no connection.
struct AdminHooks {
  std::function<bool(const std::string& account)> drop;
  std::function<bool(const std::string& account, int seconds)> mute;
  std::function<std::string()> metrics;  // the Prometheus text of GET /metrics
};

struct HttpListenerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8080;                              // 0 picks a free port
  std::filesystem::path server_config;               // served as "/ServerConfig.json"
  std::optional<std::filesystem::path> content_dir;  // every other GET path
  bool admin = false;
};

// The HTTP side of the reference server: the server configuration, the content folder and,
// with admin on, the fault-injection endpoints (loopback callers only).
class HttpListener {
 public:
  HttpListener(HttpListenerOptions options, AdminHooks hooks);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds and starts serving on a thread of its own; false when the port cannot be bound.
  bool Start();
  void Stop();
  uint16_t port() const { return bound_port_; }

 private:
  void Routes();

  HttpListenerOptions options_;
  AdminHooks hooks_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ContentRoot> content_;
  std::thread thread_;
  uint16_t bound_port_ = 0;
  std::atomic<bool> listen_ended_{false};
};

}  // namespace pawarena::server
