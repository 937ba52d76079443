// What the client benchmarks share: a local server-configuration host and a headless client
// process whose log lines are read as they come.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/app/local_http_server.h"
#include "engine/core/application.h"
#include "engine/settings/settings_store.h"

extern char** environ;

namespace bench {

// Serves ServerConfig.json admitting this build's version, with no notice, and the packaged
// content's manifest as the content server's, so the update page has nothing to fetch.
class ConfigServer {
 public:
  ConfigServer() {
    for (const std::string file : {"abversion", "abversion.sig"}) {
      std::ifstream in(std::string(PAWARENA_STREAMING_DIR) + "/" + file);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      http_.Get("/content/Android/" + file, [text](const httplib::Request&, httplib::Response& res) {
        res.set_content(text, "application/json");
      });
    }
    const std::string key = std::string(PAWARENA_PLATFORM_TAG) + "_" + PAWARENA_VERSION;
    http_.Get("/ServerConfig.json",
              [body = "{\"" + key + "\": {\"appVersion\": \"" + PAWARENA_VERSION + "\", \"notice\": \"\"}}"](
                  const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
  }
  std::string Url() const { return http_.Url("/ServerConfig.json"); }
  std::string HotfixUrl() const { return http_.Url("/content/"); }

 private:
  app::testing::LocalHttpServer http_;
};

// A pawarena process with its standard output and error on a pipe; ended when destroyed.
class ClientProcess {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ClientProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), PAWARENA_CLIENT);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    started_ = Clock::now();
    const int spawned = posix_spawn(&pid_, PAWARENA_CLIENT, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      pid_ = 0;
      return;
    }
    out_ = out[0];
  }
  ~ClientProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  Clock::time_point started() const { return started_; }

  // What follows the text last waited for, up to the end of its line (as far as it was read).
  std::string RestOfLine() const {
    const auto end = seen_.find('\n', searched_);
    return seen_.substr(searched_, end == std::string::npos ? std::string::npos : end - searched_);
  }

  // Waits for the process to end by itself and reads what it used; true when it exited cleanly.
  // Its output is read to the end first, so that it cannot block on a full pipe.
  bool Reap(rusage* usage) {
    char buffer[4096];
    while (out_ >= 0 && read(out_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    if (pid_ <= 0 || wait4(pid_, &status, 0, usage) != pid_) return false;
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t pid() const { return pid_; }

  // Reads on until a line containing `text` came (the moment it was read), or the output ended.
  std::optional<Clock::time_point> WaitFor(const std::string& text) {
    if (out_ < 0) return std::nullopt;
    char buffer[4096];
    while (true) {
      const auto found = seen_.find(text, searched_);
      if (found != std::string::npos) {
        searched_ = found + text.size();
        return Clock::now();
      }
      searched_ = seen_.size() >= text.size() ? seen_.size() - text.size() + 1 : searched_;
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  Clock::time_point started_;
  std::string seen_;
  std::size_t searched_ = 0;
};

// Stores the player's consent in `dataDir` and gives the arguments of a headless client with its
// data there that plays against the game server on this machine's `port` as `account`.
inline std::vector<std::string> LocalClientArgs(const ConfigServer& config, const std::filesystem::path& dataDir,
                                                int port, const std::string& account) {
  engine::Application::SetDataPath(dataDir);
  engine::SettingsStore::SetInt("isready", 1);
  return {"--headless", "--data-dir", dataDir.string(), "--config-url", config.Url(), "--hotfix-url",
          config.HotfixUrl(), "--server", "127.0.0.1", "--port", std::to_string(port), "--account", account};
}

inline long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace bench
