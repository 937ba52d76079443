#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MHD_Connection;
struct MHD_Daemon;

namespace pawarena::server {

class ContentRoot;
class HttpGuard;

// Fault injection that the admin endpoints reach. Each returns false when the account
// has no connection.
struct AdminHooks {
  std::function<bool(const std::string& account)> drop;
  std::function<bool(const std::string& account, int seconds)> mute;
  std::function<std::string()> metrics;  // the Prometheus text of GET /metrics
};

// What one host may take of the HTTP side. Tests pass small values.
struct HttpLimits {
  size_t max_body = 64 * 1024;                        // beyond it: 413 before the body is read
  size_t max_header_count = 64;                       // beyond it: 431
  size_t max_header_bytes = 16 * 1024;                // request line and headers; beyond it: 431
  std::chrono::milliseconds header_deadline{10'000};  // from a connection's start or its last answer
  unsigned idle_timeout_seconds = 30;                 // no byte either way for this long closes it
  unsigned max_connections_per_address = 16;
  unsigned max_connections = 1024;
  unsigned threads = 4;
};

struct HttpListenerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8080;                              // 0 picks a free port
  std::filesystem::path server_config;               // served as "/ServerConfig.json"
  std::optional<std::filesystem::path> content_dir;  // every other GET path
  bool admin = false;
  // With admin on: where the run's admin token is written (mode 0600).
  std::filesystem::path admin_token_file = "server-data/admin_token";
  HttpLimits limits;
};

struct HttpRequest {
  std::string method;
  std::string path;
  std::string remote;  // the peer's address
  std::map<std::string, std::string> query;
  std::string body;
  std::string Param(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain";
  std::string body;
};

// The HTTP side of the reference server (libmicrohttpd, its own threads): the server
// configuration, the content folder, routes others register (the store's service), and with
// admin on, the fault-injection endpoints. Every route registered as admin needs the run's
// token (`Authorization: Bearer TOKEN`, else 401), a loopback caller and no `Origin` header
// (else 403). Handlers run on the listener's threads.
class HttpListener {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  enum class Access { Public, Admin };

  HttpListener(HttpListenerOptions options, AdminHooks hooks);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Before Start. `method` is "GET" or "POST"; the path is matched whole.
  void Route(const std::string& method, const std::string& path, Access access, Handler handler);

  // Binds and starts serving; false when the port cannot be bound or the admin token not written.
  bool Start();
  void Stop();
  uint16_t port() const { return bound_port_; }
  const std::string& admin_token() const { return admin_token_; }

 private:
  struct RouteEntry {
    std::string method;
    std::string path;
    Access access;
    Handler handler;
  };
  friend class HttpExchange;

  void AdminRoutes();
  bool WriteAdminToken();
  std::optional<HttpResponse> RefuseAdmin(MHD_Connection* connection, const HttpRequest& request) const;
  const RouteEntry* Find(const std::string& method, const std::string& path) const;

  HttpListenerOptions options_;
  AdminHooks hooks_;
  std::unique_ptr<ContentRoot> content_;
  std::vector<RouteEntry> routes_;
  std::string admin_token_;
  std::unique_ptr<HttpGuard> guard_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t bound_port_ = 0;
};

}  // namespace pawarena::server
