#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_error.h"
#include "sdk/store/store_sdk.h"
#include "server/local_store_service.h"

namespace store {
namespace {

// Answers with the name (none: cancel) and `password`.
class ScriptedPrompt : public LoginPrompt {
 public:
  explicit ScriptedPrompt(std::optional<std::string> name, std::string password = "pass-word-1")
      : name_(std::move(name)), password_(std::move(password)) {}
  void Ask(std::function<void(std::optional<StoreCredentials>)> answer) override {
    ++asked;
    answer(name_ ? std::optional<StoreCredentials>(StoreCredentials{*name_, password_, ""}) : std::nullopt);
  }
  int asked = 0;

 private:
  std::optional<std::string> name_;
  std::string password_;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("store_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(engine::Application::SetDataPath(dir_));
    engine::Log::AddSink(log_);
    service_ = std::make_unique<pawarena::server::LocalStoreService>();
    ASSERT_TRUE(service_->started());
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    engine::Engine::Shutdown();
    service_.reset();
    std::filesystem::remove_all(dir_);
  }

  StoreSettings Settings(std::string preset = "") const {
    StoreSettings settings{"abcdefghij01234567", "SecretTokenSecretTokenSecretTokenSecret1", service_->url(), "cn", 500,
                           std::move(preset)};
    return settings;
  }

  // Runs frames until the callback has been called (a store login waits for the service);
  // store calls never finish synchronously.
  template <typename T>
  StoreOutcome<T> Await(void (*call)(StoreCallback<T>)) {
    std::optional<StoreOutcome<T>> outcome;
    call([&outcome](StoreOutcome<T> result) { outcome = std::move(result); });
    EXPECT_FALSE(outcome) << "completed inside the call";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!outcome && std::chrono::steady_clock::now() < give_up) engine::Engine::RunFrame();
    EXPECT_TRUE(outcome) << "never completed";
    return outcome.value_or(StoreOutcome<T>{});
  }

  static int ErrorCode(const std::exception_ptr& error) {
    // 0 covers both no error and an exception of another type, so neither can match one of the
    // store's codes, which start at 40001.
    if (!error) return 0;
    try {
      std::rethrow_exception(error);
    } catch (const StoreError& e) {
      return e.code();
    } catch (...) {}
    return 0;
  }

  std::filesystem::path dir_;
  std::shared_ptr<engine::MemoryLogSink> log_ = std::make_shared<engine::MemoryLogSink>();
  std::unique_ptr<pawarena::server::LocalStoreService> service_;
};

TEST_F(StoreTest, LoginKeepsTheAccountOnTheDeviceAcrossRestarts) {
  StoreSdk::Init(Settings());
  auto none = Await<CloudUser>(&StoreSdk::GetCurrentUser);
  EXPECT_FALSE(none.failed());
  EXPECT_FALSE(none.value);

  auto prompt = std::make_shared<ScriptedPrompt>("  pawfan  ");
  StoreSdk::SetLoginPrompt(prompt);
  auto login = Await<CloudUser>(&StoreSdk::Login);
  ASSERT_TRUE(login.value);
  EXPECT_EQ(StoreSdk::GetUserName(*login.value), "pawfan");
  EXPECT_EQ(prompt->asked, 1);
  EXPECT_FALSE(login.value->accessToken.empty());
  EXPECT_FALSE(login.value->nickname.empty());
  EXPECT_NE(login.value->nickname, "pawfan") << "other players never see the login name";

  StoreSdk::Reset();  // a new run of the program
  StoreSdk::Init(Settings());
  auto current = Await<CloudUser>(&StoreSdk::GetCurrentUser);
  ASSERT_TRUE(current.value);
  EXPECT_EQ(current.value->userName, "pawfan");
  EXPECT_EQ(current.value->objectId, login.value->objectId);
  EXPECT_EQ(current.value->accessToken, login.value->accessToken);

  StoreSdk::Logout();
  EXPECT_FALSE(Await<CloudUser>(&StoreSdk::GetCurrentUser).value);
}

TEST_F(StoreTest, PresetAccountSkipsTheLoginScreen) {
  StoreSdk::Init(Settings("tester"));
  auto prompt = std::make_shared<ScriptedPrompt>("other");
  StoreSdk::SetLoginPrompt(prompt);
  auto login = Await<CloudUser>(&StoreSdk::Login);
  ASSERT_TRUE(login.value);
  EXPECT_EQ(login.value->userName, "tester");
  EXPECT_EQ(prompt->asked, 0);
  // Its password was made once and is kept for the next login, which the store accepts.
  const std::string credentials = ReadAll(dir_ / "store_credentials.json");
  EXPECT_NE(credentials.find("tester"), std::string::npos);
  StoreSdk::Logout();
  auto again = Await<CloudUser>(&StoreSdk::Login);
  ASSERT_TRUE(again.value) << "the kept password logs in again";
  EXPECT_EQ(ReadAll(dir_ / "store_credentials.json"), credentials);
}

TEST_F(StoreTest, AccountAndCredentialsAreThePlayersAloneAndHoldNoSecretInTheLog) {
  StoreSdk::Init(Settings("tester"));
  auto login = Await<CloudUser>(&StoreSdk::Login);
  ASSERT_TRUE(login.value);
  for (const char* file : {"store_account.json", "store_credentials.json"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
  const std::string credentials = ReadAll(dir_ / "store_credentials.json");
  const auto quote = credentials.rfind('"', credentials.rfind('"') - 1);
  const std::string password = credentials.substr(quote + 1, credentials.rfind('"') - quote - 1);
  ASSERT_EQ(password.size(), 48u);
  EXPECT_FALSE(log_->Contains(password));
  EXPECT_FALSE(log_->Contains(login.value->accessToken));
}

TEST_F(StoreTest, AWrongPasswordIsRefusedByTheStore) {
  StoreSdk::Init(Settings());
  StoreSdk::SetLoginPrompt(std::make_shared<ScriptedPrompt>("pawfan", "first-password"));
  ASSERT_TRUE(Await<CloudUser>(&StoreSdk::Login).value);
  StoreSdk::Logout();
  StoreSdk::SetLoginPrompt(std::make_shared<ScriptedPrompt>("pawfan", "another-password"));
  auto refused = Await<CloudUser>(&StoreSdk::Login);
  EXPECT_FALSE(refused.value);
  EXPECT_EQ(ErrorCode(refused.error), StoreSdk::kLoginRefused);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "store_account.json"));
}

TEST_F(StoreTest, FailedLoginsRaiseStoreErrorsWithTheirCodes) {
  struct Case {
    std::optional<std::string> answer;
    int code;
  };
  // A cancel and an empty answer are different cases with different codes. Three spaces count as a
  // bad name, just like 33 letters or a line break in the middle.
  const Case cases[] = {
      {std::nullopt, StoreSdk::kLoginCancelled}, {"", StoreSdk::kBadAccountName},
      {"   ", StoreSdk::kBadAccountName},        {std::string(33, 'a'), StoreSdk::kBadAccountName},
      {"bad\nname", StoreSdk::kBadAccountName},
  };
  StoreSdk::Init(Settings());
  for (const auto& c : cases) {
    StoreSdk::SetLoginPrompt(std::make_shared<ScriptedPrompt>(c.answer));
    auto login = Await<CloudUser>(&StoreSdk::Login);
    EXPECT_FALSE(login.value);
    EXPECT_EQ(ErrorCode(login.error), c.code) << c.answer.value_or("(cancel)");
  }
  // Checked after all five attempts: a refused login must leave nothing on the device.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "store_account.json"));

  // With neither a prompt nor a preset account, Login has no source for a name.
  StoreSdk::SetLoginPrompt(nullptr);
  EXPECT_EQ(ErrorCode(Await<CloudUser>(&StoreSdk::Login).error), StoreSdk::kNoLoginScreen);
}

TEST_F(StoreTest, CallsBeforeStartUpFail) {
  EXPECT_EQ(ErrorCode(Await<CloudUser>(&StoreSdk::GetCurrentUser).error), StoreSdk::kNotInitialized);
}

TEST_F(StoreTest, UnreadableAccountFileMeansNoAccount) {
  std::ofstream(dir_ / "store_account.json") << "{ not json";
  StoreSdk::Init(Settings());
  auto current = Await<CloudUser>(&StoreSdk::GetCurrentUser);
  EXPECT_FALSE(current.failed());
  EXPECT_FALSE(current.value);
  EXPECT_TRUE(log_->Contains("store_account.json is unreadable"));
}

TEST_F(StoreTest, TheClientTokenNeverReachesTheLog) {
  StoreSdk::Init(Settings("tester"));
  Await<CloudUser>(&StoreSdk::Login);
  // Finding the client id shows that the log did capture the start-up; without it, the check for
  // the missing token would pass on an empty log.
  EXPECT_TRUE(log_->Contains("abcdefghij01234567"));
  EXPECT_FALSE(log_->Contains("SecretToken"));
}

TEST_F(StoreTest, AntiAddictionReportsTheConfiguredResult) {
  for (int configured : {500, 1030, 9002}) {
    auto settings = Settings();
    settings.antiAddictionResult = configured;
    StoreSdk::Init(settings);
    std::vector<int> codes;
    AntiAddiction::Init({"abcdefghij01234567", true, true},
                        [&codes](int code, const std::string&) { codes.push_back(code); });
    AntiAddiction::Startup("pawfan");
    EXPECT_TRUE(codes.empty()) << "reported inside the call";
    engine::Engine::RunFrame();
    EXPECT_EQ(codes, std::vector<int>{configured});
    EXPECT_EQ(AntiAddiction::currentUser(), "pawfan");

    // Exit reports on a later frame too and adds to the same list, so the 1030 round ends with
    // 1030 followed by kLoggedOut.
    AntiAddiction::Exit();
    engine::Engine::RunFrame();
    EXPECT_EQ(codes, (std::vector<int>{configured, AntiAddiction::kLoggedOut}));
    // The callback refers to codes, which ends with this round, so the reset comes first.
    AntiAddiction::Reset();
  }
}

TEST_F(StoreTest, AntiAddictionStartUpBeforeSetUpIsAnError) {
  StoreSdk::Init(Settings());
  // No callback has been given yet, so the test looks for the complaint in the log.
  AntiAddiction::Startup("pawfan");
  engine::Engine::RunFrame();
  EXPECT_TRUE(log_->Contains("anti-addiction: start-up before set-up"));
}

}  // namespace
}  // namespace store
