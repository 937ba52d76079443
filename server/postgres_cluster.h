#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pawarena::server {

// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, the server listening
// only on a Unix socket in that folder, run as an unprivileged user when the caller is root (as
// CI is). Throws std::runtime_error when a step fails, with the server's log in the message.
class PostgresCluster {
 public:
  // Creates and starts a new cluster; Stop()s and removes it when destroyed. Not `durable`: no
  // fsync, as tests need no crash safety.
  static std::unique_ptr<PostgresCluster> Create(bool durable = false);
  // A cluster already running in `dir` (started by another process), left running.
  static std::unique_ptr<PostgresCluster> Attach(const std::filesystem::path& dir);
  // The cluster of this test program: the one named by $PAWARENA_TEST_POSTGRES (a file holding
  // the folder of a cluster CTest started for every case), else one created at the first call.
  static PostgresCluster& Shared();
  ~PostgresCluster();

  void Start();
  void Stop();
  // Stops it and removes its folder.
  void Remove();
  // Leaves it running past this object (for another process to Attach).
  void Keep() { owned_ = false; }
  // A new, empty database; its URL.
  std::string CreateDatabase();
  std::string Url(const std::string& database) const;
  // The first value of a query's answer ("" when there is none), for checks a test makes.
  static std::string Value(const std::string& url, const char* sql);
  const std::filesystem::path& dir() const { return dir_; }

 private:
  PostgresCluster(std::filesystem::path dir, bool owned, bool durable = false)
      : dir_(std::move(dir)), owned_(owned), durable_(durable) {}
  void Run(const std::vector<std::string>& args) const;

  std::filesystem::path dir_;
  bool owned_;
  bool durable_;
  bool running_ = false;
};

}  // namespace pawarena::server
