#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sdk/store/store_settings.h"

namespace app {

// Deployment settings of "client.json". The store token is a secret: never log it.
struct ClientSettings {
  std::string serverHost = "127.0.0.1";
  int serverPort = 15521;
  std::string serverConfigUrl = "http://127.0.0.1:8080/ServerConfig.json";
  std::string platform = "pawstore";
  std::string hotfixBaseUrl = "http://127.0.0.1:8080/content/";
  // The content publisher's Ed25519 public key (64 hexadecimal digits): only server manifests
  // it signed are installed. Empty: none is.
  std::string contentPublicKey;
  std::string storeClientId = "pawarena-local";
  std::string storeClientToken;
  std::string storeServerUrl = "http://127.0.0.1:8080/store";
  std::string storeRegion = "cn";
  std::string crashAppId = "0a1b2c3d4e";
  // What the store stand-in's anti-addiction check reports (500: play allowed).
  int antiAddictionResult = 500;
  // When set, the store login takes this account without asking (--account).
  std::string storeAccount;
  long configConnectTimeoutMs = 15000;
  long configTotalTimeoutMs = 30000;
  // How long the game server may leave a login unanswered.
  int loginTimeoutMs = 15000;
  // A configuration body past this fails like a broken download.
  long long configMaxBytes = 1 << 20;
  // The game loads its content from the asset bundles of the data folder instead of the
  // built-in store.
  bool loadFromBundles = false;

  static const ClientSettings& Current();
  static void SetCurrent(ClientSettings settings);
};

// What the store SDK starts with.
store::StoreSettings StoreSettingsOf(const ClientSettings& settings);

// Reads the settings file; members that are absent keep their defaults. Nothing (with the
// reason in `error`) when the file cannot be read or a member has the wrong type.
std::optional<ClientSettings> LoadClientSettings(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace app
