/*
 * Loads the client's settings from a JSON file and keeps one process-wide ClientSettings.
 * LoadClientSettings only builds and returns a value; the shared one changes when a caller hands a
 * value to SetCurrent, and until then Current yields the defaults. StoreSettingsOf picks out the
 * part that the store takes.
 */
#include "client/app/client_settings.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/reset_registry.h"

namespace app {
namespace {

std::mutex g_lock;
ClientSettings& Stored() {
  static ClientSettings settings;
  return settings;
}

// Assigns the defaults into the same object, so a reference obtained from Current stays bound and
// shows the defaults afterwards.
const engine::ResetOnShutdown resetSettings{"app.ClientSettings", [] {
                                              std::lock_guard lock(g_lock);
                                              Stored() = ClientSettings{};
                                            }};

// A missing or null entry leaves the field's default. A value of the wrong kind, such as
// "server_port": "not a number", makes get throw, which LoadClientSettings catches.
template <typename T>
void Read(const nlohmann::json& document, const char* name, T& field) {
  if (auto it = document.find(name); it != document.end() && !it->is_null()) field = it->get<T>();
}

}  // namespace

const ClientSettings& ClientSettings::Current() {
  std::lock_guard lock(g_lock);
  return Stored();
}

void ClientSettings::SetCurrent(ClientSettings settings) {
  std::lock_guard lock(g_lock);
  Stored() = std::move(settings);
}

store::StoreSettings StoreSettingsOf(const ClientSettings& settings) {
  store::StoreSettings store;
  store.clientId = settings.storeClientId;
  store.clientToken = settings.storeClientToken;
  store.serverUrl = settings.storeServerUrl;
  store.region = settings.storeRegion;
  store.antiAddictionResult = settings.antiAddictionResult;
  store.presetAccount = settings.storeAccount;
  return store;
}

// Writes error only on failure and accepts a null pointer for it.
std::optional<ClientSettings> LoadClientSettings(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path.string();
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed or empty text comes back as a discarded value, so it
  // shares the failure below with valid JSON that is no object, such as [1].
  nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    if (error) *error = path.string() + " is not a JSON object";
    return std::nullopt;
  }
  // Filled apart from the shared settings: if a later entry throws, the fields already read are
  // dropped with it and the caller gets none.
  ClientSettings settings;
  try {
    Read(document, "server_host", settings.serverHost);
    Read(document, "server_port", settings.serverPort);
    Read(document, "server_config_url", settings.serverConfigUrl);
    Read(document, "platform", settings.platform);
    Read(document, "hotfix_base_url", settings.hotfixBaseUrl);
    Read(document, "content_public_key", settings.contentPublicKey);
    Read(document, "store_client_id", settings.storeClientId);
    Read(document, "store_client_token", settings.storeClientToken);
    Read(document, "store_server_url", settings.storeServerUrl);
    Read(document, "store_region", settings.storeRegion);
    Read(document, "crash_app_id", settings.crashAppId);
    Read(document, "anti_addiction_result", settings.antiAddictionResult);
    Read(document, "store_account", settings.storeAccount);
    Read(document, "config_connect_timeout_ms", settings.configConnectTimeoutMs);
    Read(document, "config_total_timeout_ms", settings.configTotalTimeoutMs);
    Read(document, "login_timeout_ms", settings.loginTimeoutMs);
    Read(document, "config_max_bytes", settings.configMaxBytes);
    Read(document, "load_from_bundles", settings.loadFromBundles);
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = path.string() + ": " + e.what();
    return std::nullopt;
  }
  return settings;
}

}  // namespace app
