/*
 * Runs the boot component in-process against a local HTTP server and checks which page or alert it
 * ends on. The fixture points the client settings at that server and registers a counting login
 * page; a test then adjusts the answer or the stored consent, calls Boot and pumps frames until a
 * page shows. Changes to the stored consent, the answer or the resource root have to come before
 * Boot, since the boot reads them as it goes. The parameterised suites cover the failed
 * configurations and the damaged table files.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <atomic>
#include <filesystem>

#include "client/app/app_init.h"
#include "client/app/client_settings.h"
#include "client/app/local_http_server.h"
#include "client/ui/comm_alert.h"
#include "client/ui/notice.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_view_loader.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/text.h"

namespace app {
namespace {

using ui::testing::ProbePage;

using ui::testing::Click;

// Each test gets its own data folder, named after the test, so a consent stored by one is not seen
// by another.
class BootFlow : public ::testing::Test, public ui::testing::UIFixture {
 protected:
  BootFlow() {
    dataDir = std::filesystem::temp_directory_path() /
              ("pawarena-boot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dataDir);
    engine::Application::SetDataPath(dataDir);
    // Drops settings held in memory from an earlier test, now that the data path points to an
    // empty folder.
    engine::SettingsStore::Reload();
    engine::Application::SetVersion("1.0.0");
    // Every frame advances game time by 1/60 s whatever the real time, so 30 frames are half a
    // second of game time.
    engine::Time::SetFixedStep(1.0f / 60);
    // The login page comes with the login work; here a bare view stands for it.
    ui::UIServices::Get().instantiate = [](const std::string& path, engine::GameObject* parent) {
      return path == "UI/game_login" ? engine::GameObject::Create("game_login", parent)
                                     : ui::InstantiateView(path, parent);
    };
    ClientSettings settings;
    settings.serverConfigUrl = http.Url("/ServerConfig.json");
    settings.configConnectTimeoutMs = 2000;
    settings.configTotalTimeoutMs = 5000;
    ClientSettings::SetCurrent(settings);
    // The handler reads status and body when a request arrives, so a test may change them up to
    // Boot. It runs outside the test's thread, hence the atomic counter.
    http.Get("/ServerConfig.json", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  ~BootFlow() override {
    // The fixed step is global state and would otherwise stay on for tests after this one.
    engine::Time::SetFixedStep(0);
    std::filesystem::remove_all(dataDir);
  }

  // What the login issue brings; here a page that counts its openings.
  void Boot() {
    ui::UIPanleName::Provide("game.game_login", [this] {
      auto login = std::make_unique<ProbePage>("UI/game_login", ui::UIType::Normal);
      // Keeps a plain pointer for the checks while the page itself is handed over; it stays null
      // until the factory has run.
      loginPage = login.get();
      return login;
    });
    auto* scene = engine::GameObject::Create("AppScene");
    scene->AddComponent<AppInit>();
  }
  template <typename T>
  T* Page(const char* key) {
    // Gives null when the key has no page or the page is of another type.
    return dynamic_cast<T*>(ui::UIManager::Instance()->Find(key));
  }
  // Frames until `done` holds; the request runs on a worker in real time.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 200000) {
    // The condition is tested before each frame and once more after the last. A condition that is
    // always false therefore runs exactly maxFrames frames, which the tests use to let time pass.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine::Engine::RunFrame();
    }
    return done();
  }
  bool AlertShown() { return Page<ui::CommAlert>("game.comm_alert")->isOpening; }
  std::string AlertText() { return ui::GetLabel(Page<ui::CommAlert>("game.comm_alert")->txt); }

  testing::LocalHttpServer http;
  std::filesystem::path dataDir;
  std::atomic<int> requests{0};
  int status = 200;
  std::string body = R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": ""}})";
  ProbePage* loginPage = nullptr;
};

TEST_F(BootFlow, FirstStartAsksForConsentThenDownloads) {
  Boot();
  RunUntil([] { return false; }, 30);
  auto* privacy = Page<ui::PrivacyPanel>("ui.privacy_panel");
  ASSERT_TRUE(privacy->isOpening);
  // Nothing may be requested before the player has agreed.
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(engine::SettingsStore::GetInt("isready"), 0);

  Click(privacy->btn_yinsi);
  EXPECT_TRUE(privacy->privacyroot->activeSelf());
  EXPECT_FALSE(privacy->alertRoot->activeSelf());
  Click(privacy->btn_close1);
  EXPECT_TRUE(privacy->alertRoot->activeSelf());

  Click(privacy->btn_yes);
  Click(privacy->btn_yes);  // a second press while the download runs
  // Reads the settings back from disk, which proves that the consent was saved and not merely held
  // in memory.
  engine::SettingsStore::Reload();
  EXPECT_EQ(engine::SettingsStore::GetInt("isready"), 1);
  ASSERT_TRUE(RunUntil([&] { return loginPage->isOpening; }));
  // The extra frames give a wrongly started second request or second opening time to show up in
  // the counts below.
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(loginPage->shows, 1);
  EXPECT_TRUE(log->Contains("OnYes"));
}

TEST_F(BootFlow, ASettingsFileThatCannotBeWrittenStillReachesTheLoginPage) {
  // The store's temporary file cannot be made where a folder of that name stands.
  std::filesystem::create_directories(dataDir / "settings.json.tmp");
  engine::SettingsStore::Reload();
  Boot();
  RunUntil([] { return false; }, 3);
  // Consent counts for this run even though saving it fails, so the download still starts.
  Click(Page<ui::PrivacyPanel>("ui.privacy_panel")->btn_yes);
  ASSERT_TRUE(RunUntil([&] { return loginPage->isOpening; }));
  EXPECT_TRUE(log->Contains("settings cannot be saved"));
  engine::SettingsStore::Reload();
  EXPECT_EQ(engine::SettingsStore::GetInt("isready"), 0);  // asked again at the next start
}

TEST_F(BootFlow, RefusingThePrivacyTermsQuits) {
  Boot();
  RunUntil([] { return false; }, 3);
  Click(Page<ui::PrivacyPanel>("ui.privacy_panel")->btn_no);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(log->Contains("OnNo"));
  EXPECT_EQ(requests, 0);
}

TEST_F(BootFlow, StoredConsentGoesStraightToTheDownload) {
  engine::SettingsStore::SetInt("isready", 1);
  Boot();
  ASSERT_TRUE(RunUntil([&] { return loginPage->isOpening; }));
  // The page was not even initialised, which is stricter than finding it closed.
  EXPECT_FALSE(Page<ui::PrivacyPanel>("ui.privacy_panel")->isInit);
  EXPECT_EQ(requests, 1);
}

TEST_F(BootFlow, NoticeLeadsToTheLoginPage) {
  engine::SettingsStore::SetInt("isready", 1);
  body = R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": "维护公告：今晚停服一小时"}})";
  Boot();
  auto* notice = Page<ui::Notice>("ui.notice");
  ASSERT_TRUE(RunUntil([&] { return notice->isOpening; }));
  EXPECT_EQ(ui::GetLabel(notice->txt_content), "维护公告：今晚停服一小时");
  EXPECT_TRUE(log->Contains("显示公告"));
  // The login page has to wait until the notice is closed.
  EXPECT_FALSE(loginPage->isOpening);
  Click(notice->btn_close1);
  EXPECT_TRUE(loginPage->isOpening);
}

// A configuration past the 1 MB cap: a valid document padded with a long notice.
const std::string kOversized =
    R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": ")" + std::string(2 << 20, 'n') + "\"}}";

// Holds the server's answer back so that the state during the request can be examined without
// depending on timing.
TEST_F(BootFlow, TheWaitMaskShowsWhileTheConfigurationRequestRuns) {
  engine::SettingsStore::SetInt("isready", 1);
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false;
  bool release = false;
  http.Get("/ServerConfig.json", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock guard(lock);
    asked = true;
    changed.notify_all();
    // Waiting releases the lock, which lets the test thread read asked and set release while the
    // handler is parked here.
    changed.wait(guard, [&] { return release; });
    res.set_content(body, "application/json");
  });
  Boot();
  // Once asked is set the request has reached the server, so the boot is surely in the middle of
  // its download.
  ASSERT_TRUE(RunUntil([&] {
    std::lock_guard guard(lock);
    return asked;
  }));
  RunUntil([] { return false; }, 5);
  auto* mask = ui::UIManager::Instance()->Find("game.comm_mask");
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->isOpening);
  // The page pointer may still be null here, as the factory need not have run.
  EXPECT_FALSE(loginPage && loginPage->isOpening);
  {
    std::lock_guard guard(lock);
    // Set under the lock so that the handler cannot miss the change between testing its condition
    // and going to sleep.
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(RunUntil([&] { return loginPage && loginPage->isOpening; }));
  EXPECT_FALSE(mask->isOpening);
}

// One way for the configuration to fail and the alert text expected for it. With refused set, no
// server answers, so status and body play no part.
struct FailureCase {
  const char* name;
  int status;
  const char* body;
  bool refused;
  const char* alert;
};

// GoogleTest finds this overload by the argument's type and prints the case by name instead of as
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BootFailure : public BootFlow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BootFailure, EndsInItsQuittingAlertAndNothingElse) {
  const FailureCase& c = GetParam();
  engine::SettingsStore::SetInt("isready", 1);
  status = c.status;
  body = c.body;
  std::unique_ptr<testing::LocalHttpServer> closed;
  if (c.refused) {
    std::string url;
    {
      // The server exists only inside this block. Its address is kept after it has gone, so
      // connecting there is refused.
      testing::LocalHttpServer gone;
      url = gone.Url("/ServerConfig.json");
    }
    ClientSettings settings = ClientSettings::Current();
    settings.serverConfigUrl = url;
    ClientSettings::SetCurrent(settings);
  }
  Boot();
  ASSERT_TRUE(RunUntil([&] { return AlertShown(); }));
  // Ten more frames would reveal a page that opens behind the alert.
  RunUntil([] { return false; }, 10);
  EXPECT_EQ(AlertText(), c.alert);
  EXPECT_TRUE(log->Contains(c.alert));
  EXPECT_FALSE(loginPage->isOpening);
  EXPECT_FALSE(Page<ui::Notice>("ui.notice")->isOpening);
  auto* alert = Page<ui::CommAlert>("game.comm_alert");
  EXPECT_TRUE(alert->bt_ok->activeSelf());
  EXPECT_FALSE(alert->bt_yes->activeSelf());
  EXPECT_FALSE(alert->bt_no->activeSelf());
  const bool mismatch = std::string(c.name) == "version_mismatch";
  // Only the version mismatch plays a sound before its alert.
  EXPECT_EQ(sounds, mismatch ? std::vector<std::string>{"anniu_button"} : std::vector<std::string>{});
  // The alert alone does not quit; the client leaves when its button is clicked.
  EXPECT_EQ(quits, 0);
  Click(alert->bt_ok);
  EXPECT_EQ(quits, 1);
  if (std::string(c.name) == "not_json") {
    EXPECT_TRUE(log->Contains("cannot be read"));
  }
}

// In version_mismatch the key "pawstore_1.0.0" is found but its appVersion "1.0" differs from
// "1.0.0", whereas missing_key has no entry of that name at all. The oversized body carries 2 <<
// 20 = 2097152 filler characters, twice the cap, in otherwise valid JSON, so its size alone makes
// it fail.
INSTANTIATE_TEST_SUITE_P(
    ServerConfiguration, BootFailure,
    ::testing::Values(FailureCase{"missing_key", 200, R"({"other_1.0.0": {"appVersion": "1.0.0"}})", false,
                                  "未发现此版本,退出游戏"},
                      FailureCase{"version_mismatch", 200, R"({"pawstore_1.0.0": {"appVersion": "1.0"}})", false,
                                  "版本号不匹配,退出游戏"},
                      FailureCase{"not_found", 404, "", false, "下载失败,退出游戏"},
                      FailureCase{"server_error", 500, "", false, "下载失败,退出游戏"},
                      FailureCase{"not_json", 200, "<html>busy</html>", false, "下载失败,退出游戏"},
                      FailureCase{"refused_connection", 200, "", true, "下载失败,退出游戏"},
                      FailureCase{"oversized", 200, kOversized.c_str(), false, "下载失败,退出游戏"}),
    [](const auto& info) { return std::string(info.param.name); });

// The content with one table file cut short or gone: the boot stops at its quitting alert
// before it asks for consent or downloads anything.
class BrokenTables : public BootFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(BrokenTables, EndInTheTablesQuittingAlert) {
  namespace fs = std::filesystem;
  const fs::path built = PAWARENA_RESOURCES_DIR;
  const fs::path root = dataDir / "resources";
  fs::create_directories(root);
  // Everything but Configs is linked rather than copied, which is quick and leaves the built
  // resources as they are.
  for (const auto& entry : fs::directory_iterator(built)) {
    if (entry.path().filename() != "Configs")
      fs::create_directory_symlink(entry.path(), root / entry.path().filename());
  }
  // A real copy, because the test damages a file in it; through a link it would damage the build's
  // own tables.
  fs::copy(built / "Configs", root / "Configs");
  const fs::path pets = root / "Configs" / "pet_tbpet.bytes";
  if (GetParam()) {
    // Half of the file remains: it can be opened but ends too early.
    fs::resize_file(pets, fs::file_size(pets) / 2);
  } else {
    fs::remove(pets);
  }
  engine::Resources::SetRoot(root);
  // Without this, tables cached from the intact folder could hide the damage.
  engine::Resources::ClearCache();
  Boot();
  const bool shown = RunUntil([&] { return AlertShown(); }, 100);
  // Restored before the assertion, because a failing ASSERT_TRUE leaves the test at once and later
  // tests would keep the damaged root.
  engine::Resources::SetRoot(built);
  engine::Resources::ClearCache();
  ASSERT_TRUE(shown);
  EXPECT_EQ(AlertText(), "配置表加载失败,退出游戏");
  EXPECT_TRUE(log->Contains("pet_tbpet"));
  EXPECT_EQ(requests.load(), 0);
  auto* privacy = Page<ui::PrivacyPanel>("ui.privacy_panel");
  EXPECT_FALSE(privacy && privacy->isOpening);
  Click(Page<ui::CommAlert>("game.comm_alert")->bt_ok);
  EXPECT_EQ(quits, 1);
}

// Bool yields false and true, named "missing" and "cut".
INSTANTIATE_TEST_SUITE_P(PetTable, BrokenTables, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "cut" : "missing"); });

}  // namespace
}  // namespace app
