/*
 * Checks the boot decision against a table of downloads, and the parser's error text against two
 * refused documents. The rows go through DecideBoot with the same key and the same version
 * "1.0.0", so they differ only in what was downloaded.
 */
#include "client/app/server_config.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// A successful request, so that the row's outcome hangs on the body alone.
ConfigDownload Body(std::string body) { return {true, 200, std::move(body), {}}; }

struct DecideCase {
  const char* name;
  ConfigDownload download;
  BootOutcome outcome;
  // The expected notice text, empty for the outcomes other than Notice.
  const char* notice;
};

TEST(DecideBoot, FollowsTheServerConfiguration) {
  const std::string key = "pawstore_1.0.0";
  // The rows roughly follow the order of DecideBoot's checks. The 404 row has a body that is not
  // JSON and still expects DownloadFailed, because `ok` is looked at before the body is parsed.
  const DecideCase cases[] = {
      {"failed request", {false, 0, "", "Connection refused"}, BootOutcome::DownloadFailed, ""},
      {"http error", {false, 404, "not here", "HTTP/1.1 404"}, BootOutcome::DownloadFailed, ""},
      {"not json", Body("<html>hello</html>"), BootOutcome::BadDocument, ""},
      {"json array", Body("[1,2]"), BootOutcome::BadDocument, ""},
      {"entry not an object", Body(R"({"pawstore_1.0.0": 5})"), BootOutcome::BadDocument, ""},
      {"version not a string", Body(R"({"pawstore_1.0.0": {"appVersion": 1}})"), BootOutcome::BadDocument, ""},
      {"empty object", Body("{}"), BootOutcome::NoEntry, ""},
      {"null entry", Body(R"({"pawstore_1.0.0": null})"), BootOutcome::NoEntry, ""},
      {"other platform only", Body(R"({"other_1.0.0": {"appVersion": "1.0.0", "notice": "x"}})"), BootOutcome::NoEntry,
       ""},
      {"short version string", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0", "notice": ""}})"),
       BootOutcome::VersionMismatch, ""},
      {"case differs", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0.0 ", "notice": ""}})"),
       BootOutcome::VersionMismatch, ""},
      {"empty notice", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": ""}})"), BootOutcome::Login, ""},
      {"no notice member", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "extra": [1]}})"), BootOutcome::Login,
       ""},
      {"null notice", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": null}})"), BootOutcome::Login, ""},
      {"notice", Body(R"({"pawstore_1.0.0": {"appVersion": "1.0.0", "notice": "今日维护"}})"), BootOutcome::Notice,
       "今日维护"},
      {"two platforms, same version", Body(R"({"other_1.0.0": {"appVersion": "9", "notice": "no"},
                "pawstore_1.0.0": {"appVersion": "1.0.0", "notice": "yes"}})"),
       BootOutcome::Notice, "yes"},
  };
  for (const auto& c : cases) {
    // Puts the row's name into a failure message, as the rows share the two expectations below.
    SCOPED_TRACE(c.name);
    BootDecision decision = DecideBoot(c.download, key, "1.0.0");
    EXPECT_EQ(decision.outcome, c.outcome);
    EXPECT_EQ(decision.notice, c.notice);
  }
}

TEST(ParseServerConfig, SaysWhyADocumentIsRefused) {
  std::string error;
  // The absent "appVersion" is accepted first; the object under "notice" is what fails, and the
  // error has to name that member.
  EXPECT_FALSE(ParseServerConfig(R"({"a": {"notice": {}}})", &error));
  EXPECT_NE(error.find("notice"), std::string::npos) << error;
  // `error` still holds the first refusal's text here, so the comparison also shows that it is
  // overwritten.
  EXPECT_FALSE(ParseServerConfig("{", &error));
  EXPECT_EQ(error, "the body is not JSON");
}

}  // namespace
}  // namespace app
