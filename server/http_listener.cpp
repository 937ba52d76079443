#include "server/http_listener.h"

#include <httplib.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "server/content_root.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

bool IsLoopback(const std::string& address) {
  return address == "::1" || address.rfind("127.", 0) == 0 || address == "::ffff:127.0.0.1";
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ContentType(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".zip") return "application/zip";
  if (ext == ".png") return "image/png";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

HttpListener::HttpListener(HttpListenerOptions options, AdminHooks hooks)
    : options_(std::move(options)), hooks_(std::move(hooks)), server_(std::make_unique<httplib::Server>()) {
  // Without the library's SO_REUSEPORT, so a second server on the same port fails to start
  // instead of silently sharing its connections.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  if (options_.content_dir) content_ = std::make_unique<ContentRoot>(*options_.content_dir);
  Routes();
}

HttpListener::~HttpListener() { Stop(); }

void HttpListener::Routes() {
  server_->Get("/ServerConfig.json", [this](const httplib::Request&, httplib::Response& res) {
    auto body = ReadFile(options_.server_config);
    if (!body) {
      res.status = 404;
      return;
    }
    res.set_content(*body, "application/json");
  });

  // An admin endpoint, registered before the content folder's catch-all would take its path.
  if (options_.admin) {
    server_->Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
      if (!IsLoopback(req.remote_addr)) {
        res.status = 403;
        return;
      }
      res.set_content(hooks_.metrics ? hooks_.metrics() : std::string(), "text/plain; version=0.0.4");
    });
  }

  server_->Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::filesystem::path> file;
    if (content_) file = content_->Resolve(req.matches[1].str());
    std::optional<std::string> body = file ? ReadFile(*file) : std::nullopt;
    if (!body) {
      res.status = 404;
      return;
    }
    res.set_content(std::move(*body), ContentType(*file).c_str());
  });

  if (!options_.admin) return;

  auto account_of = [](const httplib::Request& req) { return req.get_param_value("account"); };
  // The handlers take the body themselves: a POST without a length and without a body (curl -X
  // POST) is an empty body, where the library would wait for the connection to end.
  auto skip_body = [](const httplib::Request& req, const httplib::ContentReader& read) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      read([](const char*, size_t) { return true; });
    }
  };
  server_->Post("/admin/drop", [this, account_of, skip_body](const httplib::Request& req, httplib::Response& res,
                                                             const httplib::ContentReader& read) {
    skip_body(req, read);
    if (!IsLoopback(req.remote_addr)) {
      res.status = 403;
      return;
    }
    const std::string account = account_of(req);
    if (account.empty()) {
      res.status = 400;
      res.set_content("account missing\n", "text/plain");
      return;
    }
    bool found = hooks_.drop && hooks_.drop(account);
    res.status = found ? 200 : 404;
    res.set_content(found ? "dropped\n" : "no such player\n", "text/plain");
  });
  server_->Post("/admin/mute", [this, account_of, skip_body](const httplib::Request& req, httplib::Response& res,
                                                             const httplib::ContentReader& read) {
    skip_body(req, read);
    if (!IsLoopback(req.remote_addr)) {
      res.status = 403;
      return;
    }
    const std::string account = account_of(req);
    const std::string text = req.get_param_value("seconds");
    int seconds = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (account.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 3600) {
      res.status = 400;
      res.set_content("account and seconds (0 to 3600) needed\n", "text/plain");
      return;
    }
    bool found = hooks_.mute && hooks_.mute(account, seconds);
    res.status = found ? 200 : 404;
    res.set_content(found ? "muted\n" : "no such player\n", "text/plain");
  });
}

bool HttpListener::Start() {
  int port = options_.port == 0 ? server_->bind_to_any_port(options_.host.c_str())
                                : (server_->bind_to_port(options_.host.c_str(), options_.port) ? options_.port : -1);
  if (port <= 0) {
    LogError("http listener cannot bind {}:{}", options_.host, options_.port);
    return false;
  }
  bound_port_ = static_cast<uint16_t>(port);
  listen_ended_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listen_ended_ = true;
  });
  // stop() only takes effect once the loop runs, so wait for it before reporting success.
  while (!server_->is_running() && !listen_ended_) std::this_thread::yield();
  LogInfo("http listening on {}:{}", options_.host, bound_port_);
  return true;
}

void HttpListener::Stop() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

}  // namespace pawarena::server
