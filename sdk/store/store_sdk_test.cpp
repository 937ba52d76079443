#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_error.h"
#include "sdk/store/store_sdk.h"

namespace store {
namespace {

class ScriptedPrompt : public LoginPrompt {
 public:
  explicit ScriptedPrompt(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  void Ask(std::function<void(std::optional<std::string>)> answer) override {
    ++asked;
    answer(answer_);
  }
  int asked = 0;

 private:
  std::optional<std::string> answer_;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("store_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(engine::Application::SetDataPath(dir_));
    engine::Log::AddSink(log_);
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    std::filesystem::remove_all(dir_);
  }

  static StoreSettings Settings(std::string preset = "") {
    StoreSettings settings{
        "abcdefghij01234567", "SecretTokenSecretTokenSecretTokenSecret1", "https://store.example", "cn", 500,
        std::move(preset)};
    return settings;
  }

  // Runs frames until the callback has been called; store calls never finish synchronously.
  template <typename T>
  StoreOutcome<T> Await(void (*call)(StoreCallback<T>)) {
    std::optional<StoreOutcome<T>> outcome;
    call([&outcome](StoreOutcome<T> result) { outcome = std::move(result); });
    EXPECT_FALSE(outcome) << "completed inside the call";
    for (int frame = 0; frame < 3 && !outcome; ++frame) engine::Engine::RunFrame();
    EXPECT_TRUE(outcome) << "never completed";
    return outcome.value_or(StoreOutcome<T>{});
  }

  static int ErrorCode(const std::exception_ptr& error) {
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

  StoreSdk::Reset();  // a new run of the program
  StoreSdk::Init(Settings());
  auto current = Await<CloudUser>(&StoreSdk::GetCurrentUser);
  ASSERT_TRUE(current.value);
  EXPECT_EQ(current.value->userName, "pawfan");
  EXPECT_EQ(current.value->objectId, login.value->objectId);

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
}

TEST_F(StoreTest, FailedLoginsRaiseStoreErrorsWithTheirCodes) {
  struct Case {
    std::optional<std::string> answer;
    int code;
  };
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
  EXPECT_FALSE(std::filesystem::exists(dir_ / "store_account.json"));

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

    AntiAddiction::Exit();
    engine::Engine::RunFrame();
    EXPECT_EQ(codes, (std::vector<int>{configured, AntiAddiction::kLoggedOut}));
    AntiAddiction::Reset();
  }
}

TEST_F(StoreTest, AntiAddictionStartUpBeforeSetUpIsAnError) {
  StoreSdk::Init(Settings());
  AntiAddiction::Startup("pawfan");
  engine::Engine::RunFrame();
  EXPECT_TRUE(log_->Contains("anti-addiction: start-up before set-up"));
}

}  // namespace
}  // namespace store
