#pragma once

#include <map>
#include <optional>
#include <string>

namespace app {

// What the configuration request ended with. `ok` is false on a network failure, an HTTP
// error status or an oversized body; `error` then says which.
struct ConfigDownload {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
};

// One entry of "ServerConfig.json".
struct VersionData {
  std::string appVersion;
  std::string notice;
};

// Key to entry; a member whose value is null is kept as an absent entry.
using ServerConfig = std::map<std::string, std::optional<VersionData>>;

// Reads the server-configuration document. Nothing when it is not a JSON object of
// objects with string "appVersion" and "notice" members; `error` says why.
std::optional<ServerConfig> ParseServerConfig(const std::string& text, std::string* error = nullptr);

// Where the boot goes once the configuration request has completed.
enum class BootOutcome { DownloadFailed, BadDocument, NoEntry, VersionMismatch, Login, Notice };

struct BootDecision {
  BootOutcome outcome = BootOutcome::DownloadFailed;
  std::string notice;  // the notice text for BootOutcome::Notice
  std::string detail;  // the request's or the parser's error text, for the log
};

BootDecision DecideBoot(const ConfigDownload& download, const std::string& key, const std::string& appVersion);

}  // namespace app
