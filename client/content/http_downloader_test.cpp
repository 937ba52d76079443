#include "client/app/http_get.h"

#include <gtest/gtest.h>

#include "client/app/local_http_server.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace app {
namespace {

using LocalServer = testing::LocalHttpServer;

TEST(HttpGet, ReadsBodiesAndReportsStatusErrors) {
  LocalServer local;
  local.Get("/ServerConfig.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"a":1})", "application/json");
  });
  local.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  local.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/ServerConfig.json");
  });

  struct Case {
    const char* path;
    bool ok;
    long status;
    const char* body;
  };
  const Case cases[] = {
      {"/ServerConfig.json", true, 200, R"({"a":1})"},
      {"/moved", true, 200, R"({"a":1})"},
      {"/missing", false, 404, nullptr},
      {"/broken", false, 500, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpGetResult result = HttpGet(local.Url(c.path));
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.status, c.status);
    if (c.body) {
      EXPECT_EQ(result.body, c.body);
    }
    EXPECT_EQ(result.error.empty(), c.ok) << result.error;
  }
}

TEST(HttpGet, RefusedConnectionIsAnError) {
  std::string url;
  {
    LocalServer local;
    url = local.Url("/ServerConfig.json");
  }
  HttpGetResult result = HttpGet(url, {1000, 2000});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.error.empty());
}

TEST(HttpGet, ServerThatNeverAnswersEndsAtTheTotalTimeOut) {
  LocalServer local;
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  local.Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock guard(lock);
    released.wait(guard, [&] { return release; });
    res.set_content("late", "text/plain");
  });
  HttpGetResult result = HttpGet(local.Url("/hang"), {1000, 200});
  {
    std::lock_guard guard(lock);
    release = true;
  }
  released.notify_all();
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("timed out"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace app
