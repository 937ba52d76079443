#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace app::testing {

// A real HTTP server on a free loopback port, answering GETs from the test's handlers. Handlers
// may be added while it runs: they live in a table of its own under a lock, since the server's
// thread is already serving when a test adds them.
class LocalHttpServer {
 public:
  using Handler = httplib::Server::Handler;

  LocalHttpServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(req.path);
        if (it != handlers_.end()) handler = it->second;
      }
      if (handler) {
        handler(req, res);
      } else {
        res.status = 404;
      }
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Accepts queue in the backlog from the bind on; stop() needs the loop to have begun.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LocalHttpServer() {
    server_.stop();
    thread_.join();
  }
  void Get(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
  }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace app::testing
