#include "sdk/store/store_sdk.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "sdk/store/main_thread_queue.h"
#include "sdk/store/store_error.h"

namespace store {
namespace {

constexpr const char* kAccountFile = "store_account.json";
constexpr std::size_t kMaxNameLength = 32;

struct SdkState {
  bool initialized = false;
  StoreSettings settings;
  std::shared_ptr<LoginPrompt> prompt;
};

SdkState& State() {
  static SdkState state;
  return state;
}

std::filesystem::path AccountPath() { return engine::Application::dataPath() / kAccountFile; }

std::optional<CloudUser> ReadAccount() {
  std::ifstream in(AccountPath());
  if (!in) return std::nullopt;
  auto json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object() || !json.contains("userName") || !json["userName"].is_string()) {
    engine::Log::Warning("store: {} is unreadable, no account on this device", AccountPath().string());
    return std::nullopt;
  }
  CloudUser user;
  user.userName = json["userName"].get<std::string>();
  user.objectId = json.value("objectId", std::string());
  return user;
}

// Written to a temporary file and renamed, so a crash never leaves half an account.
void WriteAccount(const CloudUser& user) {
  const auto path = AccountPath();
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"userName", user.userName}, {"objectId", user.objectId}}.dump(2);
    if (!out) {
      engine::Log::Error("store: cannot write {}", temp.string());
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) engine::Log::Error("store: cannot write {}: {}", path.string(), error.message());
}

std::string NewObjectId() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(24, '0');
  for (char& c : id) c = kHex[random() % 16];
  return id;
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

void FinishLogin(const StoreCallback<CloudUser>& done, const std::optional<std::string>& raw) {
  if (!raw) {
    Fail(done, StoreSdk::kLoginCancelled, "login cancelled");
    return;
  }
  auto name = CleanName(*raw);
  if (!name) {
    Fail(done, StoreSdk::kBadAccountName, "account name must be 1 to 32 printable characters");
    return;
  }
  auto user = ReadAccount();
  if (!user || user->userName != *name) user = CloudUser{*name, NewObjectId()};
  WriteAccount(*user);
  MainThreadQueue::Post([done, user] { done({user, nullptr}); });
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
  MainThreadQueue::Post([done = std::move(done), user] { done({user, nullptr}); });
}

void StoreSdk::Login(StoreCallback<CloudUser> done) {
  if (!RequireInit(done)) return;
  auto& s = State();
  if (!s.settings.presetAccount.empty()) {
    FinishLogin(done, s.settings.presetAccount);
    return;
  }
  if (!s.prompt) {
    Fail(done, kNoLoginScreen, "no store login screen");
    return;
  }
  s.prompt->Ask([done](std::optional<std::string> name) { FinishLogin(done, name); });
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
  std::string profile = nlohmann::json{{"name", user->userName}, {"openid", user->objectId}, {"avatar", ""}}.dump();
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
