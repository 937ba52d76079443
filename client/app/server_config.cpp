/*
 * Turns the downloaded configuration text into a map of entries and derives the boot outcome from
 * it. DecideBoot checks in a fixed order, the download, the document, the entry, its version and
 * last its notice, and returns at the first check that settles the matter. Parsing is strict for
 * the whole document: one malformed entry refuses it, even when the key asked for belongs to
 * another entry.
 */
#include "client/app/server_config.h"

#include <nlohmann/json.hpp>

namespace app {
namespace {

bool ReadStringMember(const nlohmann::json& entry, const char* name, std::string& out, std::string& error) {
  auto it = entry.find(name);
  // A missing or null member counts as success and leaves `out` untouched, here the empty string
  // of a fresh VersionData.
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = std::string("member \"") + name + "\" is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<ServerConfig> ParseServerConfig(const std::string& text, std::string* error) {
  std::string why;
  auto fail = [&](std::string reason) -> std::optional<ServerConfig> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  // With exceptions off, a syntax error comes back as a discarded value, so that is tested before
  // the type.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return fail("the body is not JSON");
  if (!document.is_object()) return fail("the body is not a JSON object");

  ServerConfig config;
  for (auto& [key, value] : document.items()) {
    if (value.is_null()) {
      config.emplace(key, std::nullopt);
      continue;
    }
    if (!value.is_object()) return fail("entry \"" + key + "\" is not an object");
    VersionData data;
    if (!ReadStringMember(value, "appVersion", data.appVersion, why) ||
        !ReadStringMember(value, "notice", data.notice, why)) {
      return fail("entry \"" + key + "\": " + why);
    }
    config.emplace(key, std::move(data));
  }
  return config;
}

BootDecision DecideBoot(const ConfigDownload& download, const std::string& key, const std::string& appVersion) {
  BootDecision decision;
  if (!download.ok) {
    decision.outcome = BootOutcome::DownloadFailed;
    decision.detail = download.error;
    return decision;
  }
  std::string error;
  auto config = ParseServerConfig(download.body, &error);
  if (!config) {
    decision.outcome = BootOutcome::BadDocument;
    decision.detail = error;
    return decision;
  }
  auto it = config->find(key);
  // A missing key and a null entry both end as NoEntry; end() has to be ruled out before the entry
  // is looked at.
  if (it == config->end() || !it->second) {
    decision.outcome = BootOutcome::NoEntry;
    return decision;
  }
  // Plain string equality: "1.0" does not match "1.0.0", nor does a version with a trailing space.
  if (it->second->appVersion != appVersion) {
    decision.outcome = BootOutcome::VersionMismatch;
    decision.detail = it->second->appVersion;
    return decision;
  }
  if (it->second->notice.empty()) {
    decision.outcome = BootOutcome::Login;
  } else {
    decision.outcome = BootOutcome::Notice;
    decision.notice = it->second->notice;
  }
  return decision;
}

}  // namespace app
