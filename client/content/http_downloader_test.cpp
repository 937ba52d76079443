/*
 * Tests the downloader against HTTP servers running inside the test process, along with the
 * digest, signature and URL-encoding helpers. Handlers registered on a LocalServer play the good,
 * failing, stalling and slow peers, and Fetch runs one blocking download and records what its
 * callbacks reported. Handlers that block share a mutex, a condition variable and a release flag
 * with the test, which has to set the flag once the download has returned. The frame-driven test
 * runs engine frames by hand until the body arrives.
 */
#include "client/content/http_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/app/local_http_server.h"
#include "client/content/content_signature.h"
#include "client/content/http_utils.h"
#include "client/content/sha256.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/routine/routines.h"
#include "engine/testing/temp_dir.h"

namespace content {
namespace {

using LocalServer = app::testing::LocalHttpServer;

// What one transfer reported.
struct Seen {
  std::vector<std::string> texts;
  std::vector<double> percentages;
  // Optional, so that an empty body that completed differs from onComplete not being called.
  std::optional<std::vector<std::uint8_t>> body;
  // Optional for the same reason: 0 is a real failure code here.
  std::optional<int> failed;
};

// Download returns after its final callback, so the lambdas can write to the local `seen` by
// reference and it is complete when returned.
Seen Fetch(const std::string& url, const HttpOptions& options = {}) {
  Seen seen;
  ProgressEventArgsEx args;
  args.onProgress = [&](ProgressEventArgsEx& a) {
    seen.texts.push_back(a.Text);
    seen.percentages.push_back(a.Percentage);
  };
  args.onComplete = [&](std::vector<std::uint8_t> body) { seen.body = std::move(body); };
  args.onFailed = [&](int code) { seen.failed = code; };
  HttpDownloader::Download(url, args, options);
  return seen;
}

// A 3000-byte body is reported at 1024, 2048 and 3000 bytes. Whole-number division gives 34, 68
// and 100 percent, and 3000 / 1024 shows as 2KB, which is why the last two texts differ only in
// their percentage.
TEST(HttpDownloader, ReportsProgressPerKilobyteWithThePercentageOnceThereIsOne) {
  LocalServer local;
  local.Get("/3000", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(3000, 'a'), "application/octet-stream");
  });
  local.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // Twelve pieces of 1024 bytes are sent before the end is signalled, one progress report for
      // each.
      if (offset >= 12 * 1024) {
        sink.done();
        return true;
      }
      const std::string piece(1024, 'c');
      sink.write(piece.data(), piece.size());
      return true;
    });
  });
  local.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });

  Seen sized = Fetch(local.Url("/3000"));
  EXPECT_EQ(sized.texts, (std::vector<std::string>{"1KB/2KB(34%)", "2KB/2KB(68%)", "2KB/2KB(100%)"}));
  EXPECT_EQ(sized.percentages, (std::vector<double>{34, 68, 100}));
  ASSERT_TRUE(sized.body);
  EXPECT_EQ(sized.body->size(), 3000u);

  Seen unsized = Fetch(local.Url("/chunked"));
  ASSERT_EQ(unsized.texts.size(), 12u);
  // A chunked answer announces no length, so the total stays 0 and the percentage is left out.
  EXPECT_EQ(unsized.texts.back(), "12KB/0KB");
  for (double p : unsized.percentages) EXPECT_EQ(p, 0);

  // An empty body is still a success: onComplete gets zero bytes, with no progress before it.
  Seen empty = Fetch(local.Url("/empty"));
  ASSERT_TRUE(empty.body);
  EXPECT_TRUE(empty.body->empty());
  EXPECT_TRUE(empty.texts.empty());
  EXPECT_FALSE(empty.failed);
}

// The code tells two kinds of failure apart: a server's error answer carries its own status, while
// a redirect loop, a refused connection or a body over the cap gives 0.
TEST(HttpDownloader, ErrorAnswersReachOnFailedWithTheirStatusAndFailuresWithoutOneWithZero) {
  LocalServer local;
  local.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  local.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/broken"); });
  local.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  local.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'b'), "text/plain");
  });
  // The server is destroyed when the lambda returns, which leaves a URL whose port no longer has a
  // listener.
  const std::string refused = [] {
    LocalServer gone;
    return gone.Url("/x");
  }();

  HttpOptions capped;
  // Below the 5000 bytes that /big sends, so the transfer breaks off even though the server
  // answers 200.
  capped.maxBodyBytes = 4096;
  struct Case {
    std::string url;
    HttpOptions options;
    int code;
  };
  const Case cases[] = {
      {local.Url("/missing"), {}, 404},
      {local.Url("/broken"), {}, 500},
      {local.Url("/moved"), {}, 500},
      {local.Url("/loop"), {}, 0},
      {refused, {}, 0},
      {local.Url("/big"), capped, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Seen seen = Fetch(c.url, c.options);
    EXPECT_FALSE(seen.body);
    ASSERT_TRUE(seen.failed);
    EXPECT_EQ(*seen.failed, c.code);
  }
  // The same body completes under these options, which shows that the cap caused the failure
  // above.
  EXPECT_TRUE(Fetch(local.Url("/big"), HttpOptions{15000, 0, 30000, 5000, 0, 30000}).body);
}

TEST(HttpDownloader, AServerThatStallsMidBodyFailsAfterTheStallTimeOut) {
  LocalServer local;
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  local.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
      // Only the first call sends data. Later calls block until the test releases them, so the
      // connection stays open but silent.
      if (offset == 0) {
        const std::string first(2048, 's');
        sink.write(first.data(), first.size());
        return true;
      }
      std::unique_lock guard(lock);
      released.wait(guard, [&] { return release; });
      return false;
    });
  });
  HttpOptions options;
  options.stallTimeoutMs = 300;
  const auto start = std::chrono::steady_clock::now();
  Seen seen = Fetch(local.Url("/stall"), options);
  // Taken before the handler is released, so it measures the client giving up by itself, not the
  // server ending the body.
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard guard(lock);
    // Set before the assertions: a failing ASSERT returns from the test at once and would leave
    // the handler waiting.
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(seen.failed);
  EXPECT_EQ(*seen.failed, 0);
  // The first 2048 bytes did arrive and were reported, so the failure came in the middle of the
  // body.
  EXPECT_FALSE(seen.texts.empty());
  EXPECT_LT(took, std::chrono::seconds(10));
}

// A redirect to another path on the same host is followed. One to the same server under another
// name is refused and reported with 0, as no final answer was read.
TEST(HttpDownloader, RedirectsStayOnTheHostFirstAskedAndNeverLeaveHttps) {
  LocalServer local;
  local.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("body", "text/plain"); });
  local.Get("/here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
  // The same server under another host name.
  local.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://localhost:" + std::to_string(local.port()) + "/file");
  });
  Seen here = Fetch(local.Url("/here"));
  ASSERT_TRUE(here.body);
  EXPECT_EQ(std::string(here.body->begin(), here.body->end()), "body");
  Seen away = Fetch(local.Url("/away"));
  EXPECT_FALSE(away.body);
  ASSERT_TRUE(away.failed);
  EXPECT_EQ(*away.failed, 0);

  struct Case {
    const char* from;
    const char* to;
    bool followed;
  };
  // A change of port or a step up from http to https is allowed, and host names compare without
  // regard to case. A step down to http, another host or a scheme such as ftp is refused.
  const Case cases[] = {
      {"http://a.example/x", "http://a.example:81/y", true}, {"http://a.example/x", "https://A.example/y", true},
      {"https://a.example/x", "https://a.example/y", true},  {"https://a.example/x", "http://a.example/y", false},
      {"http://a.example/x", "http://b.example/y", false},   {"http://a.example/x", "ftp://a.example/y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!HttpTransfer::RefusedRedirect(c.from, c.to), c.followed) << c.from << " -> " << c.to;
  }
}

// A body that keeps coming, a byte at a time, fails once a window passes below the minimum
// rate; a steady one at the same limits completes.
TEST(HttpDownloader, ATransferBelowTheMinimumRateFails) {
  LocalServer local;
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  local.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, "application/octet-stream", [&](size_t, size_t, httplib::DataSink& sink) {
      std::unique_lock guard(lock);
      // The wait sets the pace as well as the exit: it times out after 10 ms and a byte is sent,
      // or it sees the release and ends the body.
      if (changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return release; })) return false;
      sink.write("t", 1);
      return true;
    });
  });
  local.Get("/steady", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100000, 's'), "application/octet-stream");
  });
  HttpOptions options;
  // Over a 200 ms window this asks for about 205 bytes. The trickle sends at most about 20 in that
  // time, so it fails although data never stops coming.
  options.minBytesPerSecond = 1024;
  options.rateWindowMs = 200;
  Seen trickle = Fetch(local.Url("/trickle"), options);
  {
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(trickle.failed);
  EXPECT_EQ(*trickle.failed, 0);
  // Sent without pauses, 100000 bytes stay well above the rate, so the limits themselves do not
  // break a normal download.
  EXPECT_TRUE(Fetch(local.Url("/steady"), options).body);
}

TEST(HttpDownloader, ToAFileStreamsAndDigestsTheBodyAndLeavesNoFileOnFailure) {
  LocalServer local;
  const std::string body(300000, 'z');
  local.Get("/body", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/plain"); });
  engine::testing::TempDir dir;
  const auto path = dir.path() / "download";
  auto ok = HttpDownloader::DownloadToFile(local.Url("/body"), path, {});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.size, 300000);
  // The digest made while streaming must match both the digest of the source text and that of the
  // file on disk, so a chunk lost or written twice would show.
  EXPECT_EQ(ok.sha256, Sha256::Of(body));
  EXPECT_EQ(Sha256::OfFile(path), ok.sha256);
  HttpOptions capped;
  // One byte short of the body, the tightest cap that must still fail.
  capped.maxBodyBytes = body.size() - 1;
  // Both failures reuse the path of the finished download, so they also show that an earlier file
  // does not survive a failed one.
  for (const auto& [url, options] :
       {std::pair{local.Url("/none"), HttpOptions{}}, std::pair{local.Url("/body"), capped}}) {
    auto failed = HttpDownloader::DownloadToFile(url, path, options);
    EXPECT_FALSE(failed.ok) << url;
    EXPECT_FALSE(failed.error.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// Fixed values are needed here: the download test compares Sha256 only with itself and would not
// notice an error that was the same on both sides.
TEST(Sha256, MatchesTheReferenceDigests) {
  EXPECT_EQ(Sha256::Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256::Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A line break after the signature is tolerated, as when it is read from a text file, but one
// extra space in the signed text is not. Another key pair's public key, an empty signature and an
// empty key fail verification, and a malformed secret key yields no signature.
TEST(ContentSignature, VerifiesOnlyTheSignedBytesUnderItsKey) {
  const auto keys = ContentSignature::Generate();
  const auto signature = ContentSignature::Sign("manifest", keys.secretHex);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(ContentSignature::Verify("manifest", *signature + "\n", keys.publicHex));
  EXPECT_FALSE(ContentSignature::Verify("manifest ", *signature, keys.publicHex));
  EXPECT_FALSE(ContentSignature::Verify("manifest", *signature, ContentSignature::Generate().publicHex));
  EXPECT_FALSE(ContentSignature::Verify("manifest", "", keys.publicHex));
  EXPECT_FALSE(ContentSignature::Verify("manifest", *signature, ""));
  EXPECT_FALSE(ContentSignature::Sign("manifest", "not a key"));
}

TEST(HttpDownloader, TheFrameDrivenVariantCallsBackOnTheMainThread) {
  LocalServer local;
  local.Get("/body", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(200000, 'm'), "application/octet-stream");
  });
  engine::Engine::Shutdown();
  auto args = std::make_shared<ProgressEventArgsEx>();
  const auto mainThread = std::this_thread::get_id();
  bool offMain = false;
  int progress = 0;
  std::optional<std::size_t> size;
  args->onProgress = [&](ProgressEventArgsEx& a) {
    ++progress;
    offMain |= std::this_thread::get_id() != mainThread;
    // The routine reports only when the count has changed from its starting value of 0, so a
    // report with no bytes would be an error.
    EXPECT_GT(a.BytesReceived, 0);
  };
  args->onComplete = [&](std::vector<std::uint8_t> body) {
    offMain |= std::this_thread::get_id() != mainThread;
    size = body.size();
  };
  struct Owner : engine::Component {};
  auto* owner = engine::GameObject::Create("owner")->AddComponent<Owner>();
  engine::Routines::Start(HttpDownloader::DownloadFileAsync(local.Url("/body"), args), owner);
  // The routine moves on only while frames run, so the loop drives it until onComplete sets the
  // size. The deadline turns a hang into a failed assertion.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!size && std::chrono::steady_clock::now() < deadline) engine::Engine::RunFrame();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 200000u);
  // No exact count can be expected, since many chunks may arrive between two frames and are then
  // reported together.
  EXPECT_GE(progress, 1);
  EXPECT_FALSE(offMain);
  // The final figures are reported even if the worker finishes between frames: 200000 / 1024 is
  // 195 in whole kilobytes.
  EXPECT_EQ(args->Text, "195KB/195KB(100%)");
  engine::Engine::Shutdown();
}

TEST(HttpDownloader, TheBlockingVariantGivesTheStatusAndTheBodyOnlyFor200) {
  LocalServer local;
  local.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
  HttpResult ok = HttpDownloader::DownloadFile(local.Url("/ok"));
  EXPECT_EQ(ok.code, 200);
  ASSERT_TRUE(ok.data);
  EXPECT_EQ(std::string(ok.data->begin(), ok.data->end()), "fine");
  HttpResult missing = HttpDownloader::DownloadFile(local.Url("/nope"));
  EXPECT_EQ(missing.code, 404);
  EXPECT_FALSE(missing.data);
  const std::string refused = [] {
    LocalServer gone;
    return gone.Url("/x");
  }();
  // Without an answer DownloadFile returns its HttpResult untouched, and that starts out with code
  // 403. A caller therefore cannot tell this case from a real 403 by the code alone.
  EXPECT_EQ(HttpDownloader::DownloadFile(refused).code, 403);
}

// A space becomes a plus sign, and other escaped bytes become lower-case hex, one escape per UTF-8
// byte, so the Chinese character gives three.
TEST(HttpUtils, EncodesFormStyle) {
  EXPECT_EQ(HttpUtils::UrlEncode(std::string("a b&c")), "a+b%26c");
  EXPECT_EQ(HttpUtils::UrlEncode(std::string("Safe-_.!*()09az")), "Safe-_.!*()09az");
  EXPECT_EQ(HttpUtils::UrlEncode(std::string("宠")), "%e5%ae%a0");
  EXPECT_EQ(HttpUtils::UrlEncode(std::optional<std::string>()), std::nullopt);
  // The byte variant takes an offset and a count. A count of 0 gives no value, as an absent string
  // does; offset 1 with count 2 below encodes just the space and the y.
  EXPECT_EQ(HttpUtils::UrlEncode(std::vector<std::uint8_t>{'a', 'b'}, 0, 0), std::nullopt);
  EXPECT_EQ(HttpUtils::UrlEncode(std::vector<std::uint8_t>{'x', ' ', 'y'}, 1, 2),
            (std::vector<std::uint8_t>{'+', 'y'}));
  EXPECT_EQ(HttpUtils::IntToHex(11), 'b');
}

}  // namespace
}  // namespace content
