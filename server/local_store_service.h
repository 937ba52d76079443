#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "server/http_listener.h"
#include "server/server_log.h"
#include "server/store_service.h"

namespace pawarena::server {

// The store's real service on a free loopback port, its accounts in a new folder of its own:
// for tests of the client's store login. Hashes with little memory, so tests stay quick.
class LocalStoreService {
 public:
  LocalStoreService() : dir_(NewDir()), service_(StoreServiceOptions{.data_dir = dir_, .hash_memory = 1u << 20}) {
    SetLogQuiet(true);
    HttpListenerOptions http;
    http.port = 0;
    listener_ = std::make_unique<HttpListener>(http, AdminHooks{});
    service_.ServeOn(*listener_);
    started_ = listener_->Start();
  }

  ~LocalStoreService() {
    listener_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool started() const { return started_; }
  // The address the client's store settings take (serverUrl).
  std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_->port()) + "/store"; }
  StoreService& service() { return service_; }

 private:
  static std::filesystem::path NewDir() {
    static int made = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("pawarena-store-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(dir);
    return dir;
  }

  std::filesystem::path dir_;
  StoreService service_;
  std::unique_ptr<HttpListener> listener_;
  bool started_ = false;
};

}  // namespace pawarena::server
