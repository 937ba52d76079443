#include "sdk/store/store_sdk.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/private_file.h"
#include "engine/core/reset_registry.h"
#include "sdk/store/main_thread_queue.h"
#include "sdk/store/store_error.h"
#include "sdk/store/store_service_client.h"

namespace store {
namespace {

constexpr const char* kAccountFile = "store_account.json";
constexpr const char* kCredentialsFile = "store_credentials.json";
constexpr std::size_t kMaxNameLength = 32;
// A token this close to its end is not used for a login any more.
constexpr std::int64_t kTokenMarginSeconds = 60;

struct SdkState {
  bool initialized = false;
  StoreSettings settings;
  std::shared_ptr<LoginPrompt> prompt;
};

SdkState& State() {
  static SdkState state;
  return state;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::filesystem::path AccountPath() { return engine::Application::dataPath() / kAccountFile; }
std::filesystem::path CredentialsPath() { return engine::Application::dataPath() / kCredentialsFile; }

nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return nlohmann::json();
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The account as the device keeps it, whether or not its token is still good.
std::optional<CloudUser> ReadAccount() {
  if (!std::filesystem::exists(AccountPath())) return std::nullopt;
  auto json = ReadJson(AccountPath());
  if (!json.is_object() || !json.contains("userName") || !json["userName"].is_string()) {
    engine::Log::Warning("store: {} is unreadable, no account on this device", AccountPath().string());
    return std::nullopt;
  }
  CloudUser user;
  user.userName = json["userName"].get<std::string>();
  user.objectId = json.value("objectId", std::string());
  user.accessToken = json.value("accessToken", std::string());
  user.tokenExpires = json.value("tokenExpires", std::int64_t{0});
  user.nickname = json.value("nickname", std::string());
  return user;
}

// Written to a new file (0600: it holds the token) and renamed, so a crash never leaves half an account.
void WriteAccount(const CloudUser& user) {
  const std::string text = nlohmann::json{
      {"userName", user.userName},
      {"objectId", user.objectId},
      {"accessToken", user.accessToken},
      {"tokenExpires", user.tokenExpires},
      {"nickname",
       user.nickname}}.dump(2);
  if (!engine::WritePrivateFile(AccountPath(), text)) {
    engine::Log::Error("store: cannot write {}", AccountPath().string());
  }
}

std::string RandomHex(std::size_t bytes) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned value = random() & 0xff;
    out += kHex[value >> 4];
    out += kHex[value & 15];
  }
  return out;
}

std::string NewObjectId() { return RandomHex(12); }

// The password of an account the program logs in by itself (a preset account): made once,
// kept in the data folder (0600) beside the account.
std::string PresetPassword(const std::string& account) {
  auto json = ReadJson(CredentialsPath());
  if (!json.is_object()) json = nlohmann::json::object();
  auto& passwords = json["passwords"];
  if (!passwords.is_object()) passwords = nlohmann::json::object();
  if (passwords.contains(account) && passwords[account].is_string()) return passwords[account].get<std::string>();
  passwords[account] = RandomHex(24);
  if (!engine::WritePrivateFile(CredentialsPath(), json.dump(2))) {
    engine::Log::Error("store: cannot write {}", CredentialsPath().string());
  }
  return passwords[account].get<std::string>();
}

// A name is 1 to 32 printable characters, no control characters; surrounding spaces go.
std::optional<std::string> CleanName(const std::string& raw) {
  const auto first = raw.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = raw.find_last_not_of(" \t");
  std::string name = raw.substr(first, last - first + 1);
  if (name.size() > kMaxNameLength) return std::nullopt;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  }
  return name;
}

template <typename T>
void Fail(const StoreCallback<T>& done, int code, const std::string& message) {
  MainThreadQueue::Post([done, code, message] {
    done({std::nullopt, std::make_exception_ptr(StoreError(code, message))});
  });
}

template <typename T>
bool RequireInit(const StoreCallback<T>& done) {
  if (State().initialized) return true;
  Fail(done, StoreSdk::kNotInitialized, "store SDK not initialized");
  return false;
}

using PendingAnswer = std::shared_ptr<std::future<StoreServiceAnswer>>;

// Looks at the store service's answer once a frame until it is there.
void AwaitService(const StoreCallback<CloudUser>& done, const PendingAnswer& pending, const std::string& account) {
  MainThreadQueue::Post([done, pending, account] {
    if (pending->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      AwaitService(done, pending, account);
      return;
    }
    const StoreServiceAnswer answer = pending->get();
    if (!answer.ok) {
      const int code = answer.status == 0 ? StoreSdk::kServiceUnreachable : StoreSdk::kLoginRefused;
      done({std::nullopt, std::make_exception_ptr(StoreError(code, answer.message))});
      return;
    }
    auto user = ReadAccount();
    if (!user || user->userName != account) {
      user = CloudUser{};
      user->userName = account;
      user->objectId = NewObjectId();
    }
    user->accessToken = answer.token;
    user->tokenExpires = answer.expires;
    user->nickname = answer.nickname;
    WriteAccount(*user);
    done({user, nullptr});
  });
}

void FinishLogin(const StoreCallback<CloudUser>& done, const std::optional<StoreCredentials>& raw) {
  if (!raw) {
    Fail(done, StoreSdk::kLoginCancelled, "login cancelled");
    return;
  }
  auto name = CleanName(raw->account);
  if (!name) {
    Fail(done, StoreSdk::kBadAccountName, "account name must be 1 to 32 printable characters");
    return;
  }
  StoreCredentials credentials{*name, raw->password, raw->nickname};
  auto pending = std::make_shared<std::future<StoreServiceAnswer>>(
      std::async(std::launch::async, &LoginAtStoreService, State().settings.serverUrl, std::move(credentials)));
  AwaitService(done, pending, *name);
}

}  // namespace

void StoreSdk::Init(StoreSettings settings) {
  auto& s = State();
  s.settings = std::move(settings);
  s.initialized = true;
  engine::Log::Info("store: started for client {} in region {}", s.settings.clientId, s.settings.region);
}

bool StoreSdk::isInitialized() { return State().initialized; }

const StoreSettings& StoreSdk::settings() { return State().settings; }

void StoreSdk::SetLoginPrompt(std::shared_ptr<LoginPrompt> prompt) { State().prompt = std::move(prompt); }

void StoreSdk::GetCurrentUser(StoreCallback<CloudUser> done) {
  if (!RequireInit(done)) return;
  auto user = ReadAccount();
  // Without a token that is still good the device's account must log in again.
  if (user && (user->accessToken.empty() || user->tokenExpires <= Now() + kTokenMarginSeconds)) user.reset();
  MainThreadQueue::Post([done = std::move(done), user] { done({user, nullptr}); });
}

void StoreSdk::Login(StoreCallback<CloudUser> done) {
  if (!RequireInit(done)) return;
  auto& s = State();
  if (!s.settings.presetAccount.empty()) {
    const auto name = CleanName(s.settings.presetAccount).value_or(s.settings.presetAccount);
    FinishLogin(done, StoreCredentials{name, PresetPassword(name), ""});
    return;
  }
  if (!s.prompt) {
    Fail(done, kNoLoginScreen, "no store login screen");
    return;
  }
  s.prompt->Ask([done](std::optional<StoreCredentials> answer) { FinishLogin(done, answer); });
}

void StoreSdk::Logout() {
  std::error_code error;
  std::filesystem::remove(AccountPath(), error);
}

void StoreSdk::FetchProfile(StoreCallback<std::string> done) {
  if (!RequireInit(done)) return;
  auto user = ReadAccount();
  if (!user) {
    Fail(done, kNotLoggedIn, "no account logged in");
    return;
  }
  std::string profile = nlohmann::json{
      {"name", user->userName},
      {"nickname", user->nickname},
      {"openid", user->objectId},
      {"avatar", ""}}.dump();
  MainThreadQueue::Post([done = std::move(done), profile] { done({profile, nullptr}); });
}

void StoreSdk::Pump() { MainThreadQueue::RunPending(); }

void StoreSdk::Reset() {
  State() = SdkState{};
  MainThreadQueue::Clear();
}

namespace {
const engine::ResetOnShutdown resetStore{"store.StoreSdk", &StoreSdk::Reset};
}  // namespace

}  // namespace store
