// Arbitrary bytes as the body of the server-configuration download. The parser either gives a
// configuration or says why not; the boot's decision agrees with it, and an accepted document
// gives the same decision when written back out and read again.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "client/app/server_config.h"

namespace {

std::string WriteBack(const app::ServerConfig& config) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, entry] : config) {
    if (!entry) {
      document[key] = nullptr;
      continue;
    }
    document[key] = {{"appVersion", entry->appVersion}, {"notice", entry->notice}};
  }
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto config = app::ParseServerConfig(body, &error);
  if (!config && error.empty()) __builtin_trap();

  app::ConfigDownload download;
  download.ok = true;
  download.status = 200;
  download.body = body;
  const std::string key = "pawstore";
  const app::BootDecision decision = app::DecideBoot(download, key, "1.0.1");
  if ((decision.outcome == app::BootOutcome::BadDocument) != !config) __builtin_trap();
  if (decision.outcome == app::BootOutcome::Notice && decision.notice.empty()) __builtin_trap();
  if (!config) return 0;

  // Keys and texts that are not valid UTF-8 cannot be written back as they are.
  const std::string again = WriteBack(*config);
  if (again.find("\xEF\xBF\xBD") != std::string::npos) return 0;
  download.body = again;
  const app::BootDecision second = app::DecideBoot(download, key, "1.0.1");
  if (second.outcome != decision.outcome || second.notice != decision.notice) __builtin_trap();
  return 0;
}
